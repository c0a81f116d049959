#include "fieldpicker.h"

#include "struct.h"

#include <QMouseEvent>
#include <QTextEdit>

namespace {

// The bytes a line shows, and its text when it was marked, to notice later edits. The text
// document owns it and moves it with its line when lines above are added or removed.
struct FieldLine : QTextBlockUserData
{
    FieldLine(quint64 offset, quint64 size, uint text_hash)
        : offset(offset), size(size), text_hash(text_hash)
    {
    }

    quint64 offset;
    quint64 size;
    uint text_hash;
};

} // namespace

FieldPicker::FieldPicker(QTextEdit *text_edit) : QObject(text_edit), text_edit(text_edit)
{
    text_edit->viewport()->installEventFilter(this);
}

void FieldPicker::mark_lines(const Struct *tree)
{
    QTextBlock line = text_edit->document()->begin();
    mark_struct(tree, 0, &line);
}

// Follows the layout of Struct::write: an opening line, the members' lines, a closing line.
// Indenting adds spaces to a line, never a line, so fields are rendered without it here.
void FieldPicker::mark_struct(const Struct *structure, quint64 offset, QTextBlock *line)
{
    mark(line, 1, offset, structure->size());
    for (const StructStatement *member : structure->statements) {
        if (const auto *nested = dynamic_cast<const Struct *>(member))
            mark_struct(nested, offset, line);
        else
            mark(line, line_count(member->to_string(0)), offset, member->size());
        offset += member->size();
    }
    *line = line->next();
}

void FieldPicker::mark(QTextBlock *line, int count, quint64 offset, quint64 size)
{
    for (int i = 0; i < count && line->isValid(); ++i) {
        line->setUserData(new FieldLine(offset, size, qHash(line->text())));
        *line = line->next();
    }
}

bool FieldPicker::bytes_of(const QTextBlock &line, quint64 *offset, quint64 *size)
{
    const auto *field = static_cast<const FieldLine *>(line.userData());
    if (!field || field->size == 0 || qHash(line.text()) != field->text_hash)
        return false;
    *offset = field->offset;
    *size = field->size;
    return true;
}

// A text edit ends a line at a line feed, a carriage return (once for the pair of both), a
// paragraph separator, and the marks U+FDD0 and U+FDD1 that it keeps for frames.
int FieldPicker::line_count(const QString &text)
{
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        const bool pair = c == '\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n');
        const bool ends_line =
            c == '\n' || c == '\r' || c == QChar::ParagraphSeparator || c == 0xfdd0 || c == 0xfdd1;
        if (ends_line && !pair)
            ++count;
    }
    return count;
}

bool FieldPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        quint64 offset = 0;
        quint64 size = 0;
        if (press->button() == Qt::LeftButton &&
            bytes_of(text_edit->cursorForPosition(press->pos()).block(), &offset, &size))
            emit field_clicked(offset, size);
    }
    return QObject::eventFilter(watched, event);
}

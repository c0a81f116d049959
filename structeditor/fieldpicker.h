#ifndef FIELDPICKER_H
#define FIELDPICKER_H

#include <QObject>
#include <QTextBlock>

class Struct;
class QTextEdit;

// Tells which bytes a clicked line of a structure's text shows: a field's line its field's
// bytes, a structure's opening line the whole structure. A closing line, a line the user has
// changed since and a field of size 0 tell nothing.
class FieldPicker : public QObject
{
    Q_OBJECT

public:
    // Watches clicks on text_edit, which must outlive this object.
    explicit FieldPicker(QTextEdit *text_edit);

    // Marks each line of the text edit with the bytes it shows. The text edit holds
    // tree->to_string(0), set just before.
    void mark_lines(const Struct *tree);

    // The marked bytes of the line, counted from the structure's first byte; false when the
    // line shows none.
    static bool bytes_of(const QTextBlock &line, quint64 *offset, quint64 *size);

signals:
    // offset counts from the structure's first byte; size is at least 1.
    void field_clicked(quint64 offset, quint64 size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mark_struct(const Struct *structure, quint64 offset, QTextBlock *line);
    static void mark(QTextBlock *line, int count, quint64 offset, quint64 size);
    // How many lines a text edit makes of text, which ends with a line feed.
    static int line_count(const QString &text);

    QTextEdit *text_edit;
};

#endif

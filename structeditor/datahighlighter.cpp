#include "datahighlighter.h"

DataHighlighter::DataHighlighter(QTextDocument *parent) : QSyntaxHighlighter(parent)
{
    QTextCharFormat quoted_format;
    quoted_format.setForeground(Qt::darkBlue);
    highlighting_rules.append({QRegExp("\".*\";"), quoted_format});

    QTextCharFormat name_format;
    name_format.setForeground(Qt::blue);
    name_format.setFontItalic(true);
    // Anchored, so that each search tries only the line's start: unanchored, every later
    // position was tried again to the line's end, which took minutes on long lines. A match
    // starts at the line's start in either form.
    highlighting_rules.append({QRegExp("^.+(?=:)"), name_format});

    QTextCharFormat number_format;
    number_format.setForeground(Qt::black);
    number_format.setFontWeight(QFont::Bold);
    highlighting_rules.append({QRegExp("\\d+"), number_format});
}

void DataHighlighter::highlightBlock(const QString &text)
{
    // Later rules win where matches overlap, so digits stay black and bold everywhere.
    for (const HighlightingRule &rule : qAsConst(highlighting_rules)) {
        int index = rule.pattern.indexIn(text);
        while (index >= 0) {
            const int length = rule.pattern.matchedLength();
            setFormat(index, length, rule.format);
            index = rule.pattern.indexIn(text, index + length);
        }
    }
    setCurrentBlockState(0);
}

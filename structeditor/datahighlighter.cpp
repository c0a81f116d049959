#include "datahighlighter.h"

DataHighlighter::DataHighlighter(QTextDocument *parent) : QSyntaxHighlighter(parent)
{
    QTextCharFormat quoted_format;
    quoted_format.setForeground(Qt::darkBlue);
    // From the line's first quotation mark to its last "; as ".*"; finds it, but anchored:
    // unanchored, each quotation mark with no "; after it was tried to the line's end, which
    // took minutes on a line of many. The text before the first quotation mark is matched
    // but not coloured: the colour starts at the capture.
    highlighting_rules.append({QRegExp("^[^\"]*(\".*\";)"), quoted_format, 1});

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
            const int start = rule.pattern.pos(rule.capture);
            const int end = index + rule.pattern.matchedLength();
            setFormat(start, end - start, rule.format);
            index = rule.pattern.indexIn(text, end);
        }
    }
    setCurrentBlockState(0);
}

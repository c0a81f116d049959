#include "syntaxhighlighter.h"

SyntaxHighlighter::SyntaxHighlighter(QTextDocument *parent) : QSyntaxHighlighter(parent)
{
    keyword_format.setForeground(Qt::darkBlue);
    keyword_format.setFontWeight(QFont::Bold);
    const QStringList keyword_patterns = {"\\bint\\b", "\\buint\\b", "\\bstruct\\b", "\\barray\\b",
                                          "\\bstring\\b"};
    for (const QString &pattern : keyword_patterns)
        highlighting_rules.append({QRegExp(pattern), keyword_format});

    number_format.setForeground(Qt::black);
    number_format.setFontWeight(QFont::Bold);
    highlighting_rules.append({QRegExp("[0-9]+"), number_format});

    single_line_comment_format.setForeground(Qt::gray);
    highlighting_rules.append({QRegExp("//[^\n]*"), single_line_comment_format});

    multi_line_comment_format.setForeground(Qt::red);

    comment_start_expression = QRegExp("/\\*");
    comment_end_expression = QRegExp("\\*/");
}

void SyntaxHighlighter::highlightBlock(const QString &text)
{
    for (const HighlightingRule &rule : qAsConst(highlighting_rules)) {
        int index = rule.pattern.indexIn(text);
        while (index >= 0) {
            const int length = rule.pattern.matchedLength();
            setFormat(index, length, rule.format);
            index = rule.pattern.indexIn(text, index + length);
        }
    }
    setCurrentBlockState(OutsideComment);

    int start = 0;
    if (previousBlockState() != InsideComment)
        start = comment_start_expression.indexIn(text);
    while (start >= 0) {
        // Searching from the comment's own start lets "/*/" close itself.
        const int end = comment_end_expression.indexIn(text, start);
        int length;
        if (end == -1) {
            setCurrentBlockState(InsideComment);
            length = text.length() - start;
        } else {
            length = end - start + comment_end_expression.matchedLength();
        }
        setFormat(start, length, multi_line_comment_format);
        start = comment_start_expression.indexIn(text, start + length);
    }
}

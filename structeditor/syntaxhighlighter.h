#ifndef SYNTAXHIGHLIGHTER_H
#define SYNTAXHIGHLIGHTER_H

#include <QRegExp>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

// Colours a structure description while it is typed: keywords, digit runs, line comments
// and block comments that may run over several lines.
class SyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit SyntaxHighlighter(QTextDocument *parent);

protected:
    void highlightBlock(const QString &text) override;

private:
    struct HighlightingRule
    {
        QRegExp pattern;
        QTextCharFormat format;
    };

    // Block states: whether a line ends inside an unterminated block comment.
    enum { OutsideComment = 0, InsideComment = 1 };

    QVector<HighlightingRule> highlighting_rules;
    QRegExp comment_start_expression;
    QRegExp comment_end_expression;
    QTextCharFormat keyword_format;
    QTextCharFormat single_line_comment_format;
    QTextCharFormat multi_line_comment_format;
    QTextCharFormat number_format;
};

#endif // SYNTAXHIGHLIGHTER_H

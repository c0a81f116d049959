#ifndef DATAHIGHLIGHTER_H
#define DATAHIGHLIGHTER_H

#include <QRegExp>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

// Colours the decoded values of a structure: quoted values, field names and digit runs.
class DataHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit DataHighlighter(QTextDocument *parent);

protected:
    void highlightBlock(const QString &text) override;

private:
    struct HighlightingRule
    {
        QRegExp pattern;
        QTextCharFormat format;
        // Each match gets the format from the start of this capture to the match's end; 0
        // gives it to the whole match.
        int capture = 0;
    };

    QVector<HighlightingRule> highlighting_rules;
};

#endif // DATAHIGHLIGHTER_H

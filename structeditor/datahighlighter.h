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
        // The capture of each match that gets the format; 0 for the whole match.
        int capture = 0;
    };

    QVector<HighlightingRule> highlighting_rules;
};

#endif // DATAHIGHLIGHTER_H

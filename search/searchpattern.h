#ifndef SEARCHPATTERN_H
#define SEARCHPATTERN_H

#include <QByteArray>
#include <QString>

// The bytes a search looks for, and whether ASCII letters must match in case.
class SearchPattern
{
public:
    // Reads text as hexadecimal byte pairs (spaces anywhere between digits are ignored) or,
    // when hex is false, as its UTF-8 bytes. Returns the message that refuses the text, or
    // an empty string when *pattern was set.
    static QString parse(const QString &text, bool hex, bool match_case, SearchPattern *pattern);

    QByteArray bytes;
    bool match_case = true;

    bool all_zero() const;
    // Whether matching must fold ASCII case: case does not matter and there are letters.
    bool folds() const;
    // Whether data holds exactly the pattern, as a search compares it.
    bool matches(const QByteArray &data) const;
};

// ASCII letters in lower case, every other byte as it is.
char fold_case(char c);
void fold_case(char *data, qint64 length);

#endif

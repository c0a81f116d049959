#ifndef PARSER_H
#define PARSER_H

#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <memory>

class NumericStatement;
class StringStatement;
class Struct;
class StructStatement;
class TestLexer;

namespace RDParser {

// Reads a structure description into a statement tree: a lexer with one character of
// lookahead and a recursive-descent parser with one token of lookahead.
class Parser
{
public:
    // Token kinds. The numbers are fixed; kind_names holds their display names.
    enum TokenKind {
        Identifier = 0,
        OpenBrace = 1,
        CloseBrace = 2,
        OpenParen = 3,
        CloseParen = 4,
        OpenBracket = 5,
        CloseBracket = 6,
        Number = 7,
        StringKeyword = 8,
        ArrayKeyword = 9,
        StructKeyword = 10,
        IntKeyword = 11,
        UintKeyword = 12,
        Semicolon = 13,
        Comma = 14,
        Colon = 15,
        End = 16,
        Unknown = 17
    };

    // Structures nest at most this many levels deep, the top level counting as one.
    static constexpr int max_depth = 1000;

    Parser();

    // Parses `text` into a new tree owned by the caller. Text after the final semicolon
    // is ignored. Throws ParserException at the first token that does not fit, after
    // releasing every statement it created. Each call starts again at line 1.
    Struct *parse(const QString &text);

private:
    friend class ::TestLexer;

    void next_token();
    bool read_char(QChar *c);
    QChar peek_char() const;
    bool is_token_end(QChar c) const;
    int classify(const QString &text) const;

    void expect(int kind, QString *text = nullptr);
    std::unique_ptr<Struct> parse_struct();
    std::unique_ptr<StructStatement> parse_statement();
    void parse_numeric_size(NumericStatement *statement);
    void parse_string_size(StringStatement *statement);
    [[noreturn]] void fail(const QString &reason) const;

    int current_kind = End;
    QString current_text;
    QString input;
    // Index of the next character of `input` to read.
    int position = 0;
    QRegularExpression number_pattern;
    QRegularExpression identifier_pattern;
    quint32 line = 1;
    // Counts every read, even one past the end, and restarts at each line feed.
    quint32 offset = 0;
    QMap<int, QString> kind_names;
    QMap<QString, int> name_kinds;
    // How many parse_struct calls are open.
    int depth = 0;
};

} // namespace RDParser

#endif // PARSER_H

#include "parser.h"

#include "numericstatement.h"
#include "parserexception.h"
#include "stringstatement.h"
#include "struct.h"

namespace RDParser {

namespace {

bool is_word(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool is_punctuation(QChar c)
{
    return c.isPunct() && c != QLatin1Char('_');
}

} // namespace

Parser::Parser()
    : number_pattern(QStringLiteral("\\d+")), identifier_pattern(QStringLiteral("^[a-zA-Z_]\\w+"))
{
    const char *const names[] = {
        "<identifier>", "{",      "}",   "(",    ")", "[", "]", "<number>", "string",
        "array",        "struct", "int", "uint", ";", ",", ":", "",         "<unknown>"};
    for (int kind = Identifier; kind <= Unknown; ++kind)
        kind_names.insert(kind, QString::fromLatin1(names[kind]));
    for (auto it = kind_names.cbegin(); it != kind_names.cend(); ++it)
        name_kinds.insert(it.value(), it.key());
}

Struct *Parser::parse(const QString &text)
{
    // Each description is read afresh, so one parser may serve several.
    input = text;
    position = 0;
    line = 1;
    offset = 0;
    depth = 0;
    next_token();
    return parse_struct().release();
}

void Parser::next_token()
{
    QString text;
    QChar c;
    bool got = read_char(&c);
    while (got && c.isSpace()) {
        if (c == QLatin1Char('\n')) {
            ++line;
            offset = 0;
        }
        got = read_char(&c);
    }
    while (got) {
        text.append(c);
        if (is_token_end(c))
            break;
        got = read_char(&c);
    }
    current_kind = classify(text);
    current_text = text;
}

bool Parser::read_char(QChar *c)
{
    ++offset;
    if (position >= input.size()) {
        *c = QChar();
        return false;
    }
    *c = input.at(position++);
    return true;
}

QChar Parser::peek_char() const
{
    return position < input.size() ? input.at(position) : QChar();
}

bool Parser::is_token_end(QChar c) const
{
    const QChar n = peek_char();
    return is_word(c) != is_word(n) || c.isSpace() != n.isSpace() || is_punctuation(c) ||
           is_punctuation(n);
}

int Parser::classify(const QString &text) const
{
    const int kind = name_kinds.value(text, Unknown);
    if (kind != Unknown)
        return kind;
    if (number_pattern.match(text).hasMatch())
        return Number;
    if (identifier_pattern.match(text).hasMatch())
        return Identifier;
    return Unknown;
}

void Parser::expect(int kind, QString *text)
{
    if (current_kind != kind)
        fail(QLatin1String("expected '") + kind_names.value(kind) + QLatin1Char('\''));
    if (text)
        *text = current_text;
    next_token();
}

std::unique_ptr<Struct> Parser::parse_struct()
{
    // Each level costs stack; a deep enough nesting would otherwise overflow it.
    if (depth == max_depth)
        fail(QStringLiteral("nested deeper than %1 levels").arg(max_depth));
    ++depth;
    auto structure = std::make_unique<Struct>();
    expect(StructKeyword);
    expect(OpenBrace);
    while (current_kind != CloseBrace)
        structure->statements.append(parse_statement().release());
    expect(CloseBrace);
    expect(Identifier, &structure->name);
    expect(Semicolon);
    --depth;
    return structure;
}

std::unique_ptr<StructStatement> Parser::parse_statement()
{
    switch (current_kind) {
    case StringKeyword:
    case ArrayKeyword: {
        auto statement = std::make_unique<StringStatement>();
        statement->is_array = current_kind == ArrayKeyword;
        next_token();
        parse_string_size(statement.get());
        expect(Identifier, &statement->name);
        expect(Semicolon);
        return statement;
    }
    case UintKeyword:
    case IntKeyword: {
        auto statement = std::make_unique<NumericStatement>();
        statement->is_unsigned = current_kind == UintKeyword;
        next_token();
        parse_numeric_size(statement.get());
        expect(Identifier, &statement->name);
        expect(Semicolon);
        return statement;
    }
    default:
        return parse_struct();
    }
}

void Parser::parse_numeric_size(NumericStatement *statement)
{
    expect(OpenParen);
    QString count;
    if (current_kind == Number) {
        count = current_text;
        next_token();
    }
    // A count that does not convert (4x, or above 2^32 - 1) gives 0, not an error.
    statement->length = count.toUInt(nullptr, 10);
    expect(CloseParen);
}

void Parser::parse_string_size(StringStatement *statement)
{
    expect(OpenBracket);
    if (current_kind == Colon) {
        next_token();
        expect(Identifier, &statement->length_field);
    } else {
        QString count;
        expect(Number, &count);
        statement->length = count.toUInt(nullptr, 10);
    }
    expect(CloseBracket);
}

void Parser::fail(const QString &reason) const
{
    throw ParserException(QLatin1String("Got '") + current_text + QLatin1String("' at line:") +
                          QString::number(line) + QLatin1String(" offset: ") +
                          QString::number(offset) + QLatin1Char(' ') + reason + QLatin1Char('\n'));
}

} // namespace RDParser

#include "parserexception.h"

namespace RDParser {

ParserException::ParserException(const QString &message) : message(message) {}

ParserException::~ParserException() = default;

void ParserException::raise() const
{
    throw *this;
}

ParserException *ParserException::clone() const
{
    return new ParserException(*this);
}

} // namespace RDParser

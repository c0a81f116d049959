#ifndef PARSEREXCEPTION_H
#define PARSEREXCEPTION_H

#include <QException>
#include <QString>

namespace RDParser {

// The one error of the structure language. Catchers read `message`; what() does not carry it.
class ParserException : public QException
{
public:
    explicit ParserException(const QString &message);
    ~ParserException() override;

    void raise() const override;
    ParserException *clone() const override;

    // The complete error text, ending with a line feed.
    QString message;
};

} // namespace RDParser

#endif // PARSEREXCEPTION_H

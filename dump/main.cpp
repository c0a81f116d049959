#include "jsonwriter.h"
#include "parser.h"
#include "parserexception.h"
#include "struct.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

namespace {

using Offset = quint64;

// The exit statuses besides success: the description does not parse, or it cannot be
// applied (arguments, files, sizes).
constexpr int parse_failed = 1;
constexpr int cannot_apply = 2;

int fail(const QString &what)
{
    std::fputs(qUtf8Printable(QLatin1String("kestrix-dump: ") + what + QLatin1Char('\n')), stderr);
    return cannot_apply;
}

// Decimal digits, or 0x or 0X and hexadecimal digits: no sign, no spaces, below 2^64.
bool parse_offset(const QString &text, Offset *offset)
{
    // \z rather than $, which would also match before a final line feed.
    static const QRegularExpression form(
        QStringLiteral("\\A(?:0[xX](?<hex>[0-9A-Fa-f]+)|(?<decimal>[0-9]+))\\z"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const QString hex = match.captured(QStringLiteral("hex"));
    *offset = hex.isEmpty() ? match.captured(QStringLiteral("decimal")).toULongLong(&ok, 10)
                            : hex.toULongLong(&ok, 16);
    return ok;
}

// Reads the description from the file at `path`, or from standard input for "-".
QString read_description(const QString &path, QByteArray *text)
{
    QFile file(path);
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : file.open(QIODevice::ReadOnly);
    if (!opened)
        return QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    *text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    return QString();
}

// Reads `size` bytes from `offset` on into `bytes`, which holds zeros, so that the bytes
// at or past the end of the file stay zero.
QString read_data(QFile *file, Offset offset, char *bytes, quint64 size)
{
    // Bytes past the end stay zero without a seek, which file systems refuse far beyond
    // the end. A device reports size 0, so it is read whatever the offset.
    const bool regular = QFileInfo(*file).isFile();
    if (offset > Offset(std::numeric_limits<qint64>::max()) ||
        (regular && offset >= Offset(file->size())))
        return QString();
    if (!file->seek(qint64(offset)))
        return QStringLiteral("cannot seek to offset %1 in %2").arg(offset).arg(file->fileName());
    quint64 done = 0;
    while (done < size) {
        const qint64 got = file->read(bytes + done, qint64(size - done));
        if (got < 0)
            return QStringLiteral("cannot read %1: %2").arg(file->fileName(), file->errorString());
        if (got == 0)
            break;
        done += quint64(got);
    }
    return QString();
}

bool write_text(QIODevice *out, const Struct &tree)
{
    const QByteArray text = tree.to_string(0).toUtf8();
    return out->write(text) == text.size();
}

// Writes the tree's text, or its JSON document, to standard output.
QString write_output(const Struct &tree, Offset offset, bool json)
{
    QFile out;
    const bool written =
        out.open(stdout, QIODevice::WriteOnly) &&
        (json ? JsonWriter(&out).write_document(tree, offset) : write_text(&out, tree)) &&
        out.flush();
    if (!written)
        return QStringLiteral("cannot write standard output: %1").arg(out.errorString());
    return QString();
}

int dump(const QString &description_path, const QString &data_path, Offset offset, bool json)
{
    QByteArray description;
    if (const QString error = read_description(description_path, &description); !error.isEmpty())
        return fail(error);

    std::unique_ptr<Struct> tree;
    try {
        tree.reset(RDParser::Parser().parse(QString::fromUtf8(description)));
    } catch (const RDParser::ParserException &exception) {
        std::fputs(qUtf8Printable(exception.message), stderr);
        return parse_failed;
    }
    const quint64 size = tree->size();
    if (tree->too_large())
        return fail(QStringLiteral("the structure covers %1 bytes, too many to apply (a field "
                                   "may cover less than 2^31 bytes, the whole less than 2^32)")
                        .arg(size));
    // The JSON gives each node's absolute offset, which must not wrap around.
    if (size > 0 && offset > std::numeric_limits<Offset>::max() - (size - 1))
        return fail(QStringLiteral("the structure's %1 bytes at offset %2 run past offset 2^64 - 1")
                        .arg(size)
                        .arg(offset));

    QFile data(data_path);
    // Read-only, so that a missing file is not created; unbuffered, so that no byte beyond
    // the structure is read ahead.
    if (!data.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("cannot open %1: %2").arg(data_path, data.errorString()));
    if (data.isSequential())
        return fail(QStringLiteral("cannot seek in %1: not a regular file").arg(data_path));
    std::unique_ptr<char[]> bytes(new char[size]());
    if (const QString error = read_data(&data, offset, bytes.get(), size); !error.isEmpty())
        return fail(error);
    tree->set_data(bytes.get());
    bytes.reset();

    if (const QString error = write_output(*tree, offset, json); !error.isEmpty())
        return fail(error);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrix-dump"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRIX_VERSION));

    QCommandLineParser arguments;
    arguments.setApplicationDescription(
        QStringLiteral("Applies a structure description to a file and writes the values of "
                       "its fields, as text or as JSON."));
    arguments.addHelpOption();
    arguments.addVersionOption();
    const QCommandLineOption offset_option(
        QStringLiteral("offset"),
        QStringLiteral("Apply the structure at byte offset N: decimal digits, or 0x and "
                       "hexadecimal digits. Default 0."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption json_option(
        QStringLiteral("json"),
        QStringLiteral("Write one JSON document: offset, size and root. Every node has kind, "
                       "name, offset and size; a struct adds members. A field adds hex and "
                       "text; an int or uint of 1, 2, 4 or 8 bytes then adds value_le and "
                       "value_be, its bytes read little-endian and big-endian as a whole "
                       "number (two's complement for int); a string with a length reference "
                       "adds length_field."));
    arguments.addOptions({offset_option, json_option});
    arguments.addPositionalArgument(QStringLiteral("DESCRIPTION"),
                                    QStringLiteral("The structure description, - for standard "
                                                   "input."));
    arguments.addPositionalArgument(QStringLiteral("DATAFILE"),
                                    QStringLiteral("The file to decode. It is only read."));

    // process() alone would end with status 1 on bad arguments, and 1 means a parse error
    // of the description here. Once parse() accepts them, process() only answers --help,
    // --help-all and --version.
    if (!arguments.parse(QCoreApplication::arguments()))
        return fail(arguments.errorText());
    arguments.process(application);
    const QStringList paths = arguments.positionalArguments();
    if (paths.size() != 2)
        return fail(QStringLiteral("expected DESCRIPTION and DATAFILE; see --help"));
    Offset offset = 0;
    if (!parse_offset(arguments.value(offset_option), &offset))
        return fail(QStringLiteral("--offset takes decimal digits, or 0x and hexadecimal "
                                   "digits, below 2^64"));
    try {
        return dump(paths.at(0), paths.at(1), offset, arguments.isSet(json_option));
    } catch (const std::bad_alloc &) {
        // The bytes of a tree may take up to 4 GiB, and its text several times more.
        return fail(QStringLiteral("not enough memory"));
    }
}

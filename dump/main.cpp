#include "argumentbytes.h"
#include "descriptionlimit.h"
#include "inputfile.h"
#include "jsonwriter.h"
#include "offsetargument.h"
#include "parser.h"
#include "parserexception.h"
#include "standardstreams.h"
#include "struct.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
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

// Names from the command line may hold line feeds and bytes that are not UTF-8; they show
// as \xNN.
int fail(const QString &what)
{
    const QString line = QLatin1String("kestrix-dump: ") + one_line(what) + QLatin1Char('\n');
    std::fputs(line.toUtf8().constData(), stderr);
    return cannot_apply;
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
    InputFile description_file;
    QString error = description_file.open_description(description_path);
    if (error.isEmpty())
        error = description_file.read_all(&description, description_limit);
    if (!error.isEmpty())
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

    // Read-only, so that a missing file is not created; read with plain reads of the covered
    // bytes, so that no byte beyond the structure is read ahead.
    InputFile data;
    if (const QString error = data.open_data(data_path); !error.isEmpty())
        return fail(error);
    std::unique_ptr<char[]> bytes(new char[size]());
    if (const QString error = data.read_at(offset, bytes.get(), size); !error.isEmpty())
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
    const StandardStreams streams;
    if (streams.output_closed)
        return fail(QStringLiteral("standard output is closed"));
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrix-dump"));
    // --version writes the name, then this; help2man puts the lines after the first in the
    // manual page's COPYRIGHT section.
    QCoreApplication::setApplicationVersion(
        QStringLiteral(KESTRIX_VERSION "\n"
                       "Copyright (c) 2026 Kestrix developers.\n"
                       "Free software under the MIT licence, with no warranty."));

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
                                    QStringLiteral("The file to decode, a regular file or a "
                                                   "block device. It is only read."));

    // Not QCoreApplication::arguments(), which decodes names lossily.
    QStringList texts;
    for (int i = 0; i < argc; ++i)
        texts << argument_text(argv[i]);
    // process() alone would end with status 1 on bad arguments, and 1 means a parse error
    // of the description here. Once parse() accepts them, process() only answers --help,
    // --help-all and --version.
    if (!arguments.parse(texts))
        return fail(arguments.errorText());
    arguments.process(texts);
    const QStringList paths = arguments.positionalArguments();
    if (paths.size() != 2)
        return fail(QStringLiteral("expected DESCRIPTION and DATAFILE; see --help"));
    if (paths.at(0) == QLatin1String("-") && streams.input_closed)
        return fail(QStringLiteral("standard input is closed"));
    Offset offset = 0;
    if (!parse_offset_argument(arguments.value(offset_option), &offset))
        return fail(QStringLiteral("--offset takes decimal digits, or 0x and hexadecimal "
                                   "digits, below 2^64"));
    try {
        return dump(paths.at(0), paths.at(1), offset, arguments.isSet(json_option));
    } catch (const std::bad_alloc &) {
        // The bytes of a tree may take up to 4 GiB, and its text several times more.
        return fail(QStringLiteral("not enough memory"));
    }
}

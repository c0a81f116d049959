#include "dumprun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Decodes each shipped example with kestrix-dump against a small file built here byte by
// byte, and checks the decoded values and the notes in examples/README.md.
class TestExamples : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void program_headers_as_records_data();
    void program_headers_as_records();
    void notes_match_data();
    void notes_match();

private:
    QTemporaryDir dir;
};

// One expected value: the key `key` of the field at `field`, e.g. "e_ident.ei_class".
struct Check
{
    QString field;
    QString key;
    QJsonValue value;
};
using Checks = QVector<Check>;
Q_DECLARE_METATYPE(Checks)

// `value` as `size` bytes, least significant first.
static QByteArray le(quint64 value, int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char(value >> (8 * i));
    return bytes;
}

// `value` as `size` bytes, most significant first.
static QByteArray be(quint64 value, int size)
{
    QByteArray bytes = le(value, size);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// The header of a position-independent x86-64 executable for Linux, in either byte order.
static QByteArray elf_header(bool big_endian)
{
    const auto number = big_endian ? be : le;
    return QByteArray("\x7f"
                      "ELF") +
           char(2) + char(big_endian ? 2 : 1) + char(1) + char(3) + char(0) + QByteArray(7, 0) +
           number(3, 2) + number(0x3e, 2) + number(1, 4) + number(0x61d0, 8) + number(64, 8) +
           number(0x3a58, 8) + number(0, 4) + number(64, 2) + number(56, 2) + number(13, 2) +
           number(64, 2) + number(31, 2) + number(30, 2);
}

// One program header of the table the ELF header above points to, at e_phoff 64: entry
// `index` of 13, with values that differ between entries and fill all the bytes of some.
struct ProgramHeader
{
    quint64 type, flags, offset, vaddr, paddr, filesz, memsz, align;
};

static ProgramHeader program_header(int index)
{
    const quint64 k = quint64(index);
    return {index == 0  ? 6
            : index < 5 ? 1
                        : 0x6474e550 + k,
            4 | (k & 3),
            0x1000 * k,
            0xffffffff80000000 + 0x1000 * k,
            0x1000 * k + 1,
            0x38 * k,
            index == 12 ? ~quint64(0) : 0x40 * k,
            quint64(1) << (k % 13)};
}

static QByteArray program_header_bytes(const ProgramHeader &entry, bool big_endian)
{
    const auto number = big_endian ? be : le;
    return number(entry.type, 4) + number(entry.flags, 4) + number(entry.offset, 8) +
           number(entry.vaddr, 8) + number(entry.paddr, 8) + number(entry.filesz, 8) +
           number(entry.memsz, 8) + number(entry.align, 8);
}

// kestrix-dump's JSON fields below `node`, by the path of names below the root joined with
// dots.
static QMap<QString, QJsonObject> fields(const QJsonObject &node, const QString &prefix = {})
{
    QMap<QString, QJsonObject> found;
    for (const QJsonValue &member : node.value("members").toArray()) {
        const QJsonObject object = member.toObject();
        const QString path = prefix + object.value("name").toString();
        if (object.contains("members"))
            found.insert(fields(object, path + '.'));
        else
            found.insert(path, object);
    }
    return found;
}

// The fields of the example applied to the data file; none when kestrix-dump fails.
static QMap<QString, QJsonObject> decode(const QString &example, const QString &data_path)
{
    const DumpRun run = run_dump({"--json", KESTRIX_EXAMPLES "/" + example, data_path});
    if (run.status != 0) {
        qWarning("kestrix-dump: status %d: %s", run.status, run.err.constData());
        return {};
    }
    return fields(QJsonDocument::fromJson(run.out).object().value("root").toObject());
}

void TestExamples::decodes_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Checks>("checks");

    QTest::newRow("ELF, little-endian") << "elf64-header.desc" << elf_header(false)
                                        << Checks{{"e_ident.ei_magic", "hex", "7F454C46"},
                                                  {"e_ident.ei_class", "value_le", 2},
                                                  {"e_ident.ei_data", "value_le", 1},
                                                  {"e_ident.ei_osabi", "value_le", 3},
                                                  {"e_ident.ei_pad", "size", 7},
                                                  {"e_type", "value_le", 3},
                                                  {"e_machine", "value_le", 0x3e},
                                                  {"e_entry", "offset", 24},
                                                  {"e_entry", "hex", "D061000000000000"},
                                                  {"e_entry", "text", QString(QChar(0xfffd)) + 'a'},
                                                  {"e_entry", "value_le", 0x61d0},
                                                  {"e_phoff", "value_le", 64},
                                                  {"e_shoff", "value_le", 0x3a58},
                                                  {"e_phentsize", "value_le", 56},
                                                  {"e_phnum", "value_le", 13},
                                                  {"e_shnum", "value_le", 31},
                                                  {"e_shstrndx", "offset", 62},
                                                  {"e_shstrndx", "value_le", 30}};
    QTest::newRow("ELF, big-endian") << "elf64-header.desc" << elf_header(true)
                                     << Checks{{"e_ident.ei_data", "value_le", 2},
                                               {"e_machine", "value_be", 0x3e},
                                               {"e_entry", "hex", "00000000000061D0"},
                                               {"e_entry", "value_be", 0x61d0},
                                               {"e_shstrndx", "value_be", 30}};

    const ProgramHeader load = program_header(3);
    QTest::newRow("ELF program header")
        << "elf64-program-header.desc" << program_header_bytes(load, false)
        << Checks{{"p_type", "value_le", 1},
                  {"p_flags", "offset", 4},
                  {"p_flags", "value_le", 7},
                  {"p_offset", "value_le", 0x3000},
                  {"p_vaddr", "hex", "00300080FFFFFFFF"},
                  {"p_paddr", "value_le", 0x3001},
                  {"p_filesz", "value_le", 0xa8},
                  {"p_memsz", "offset", 40},
                  {"p_memsz", "value_le", 0xc0},
                  {"p_align", "offset", 48},
                  {"p_align", "value_le", 8}};

    const QByteArray ihdr = QByteArray("IHDR") + be(64, 4) + be(48, 4) + char(8) + char(6) +
                            char(0) + char(0) + char(0);
    QTest::newRow("PNG") << "png-ihdr.desc"
                         << QByteArray("\x89PNG\r\n\x1a\n") + be(13, 4) + ihdr + be(0xa14b7c1f, 4)
                         << Checks{{"signature", "hex", "89504E470D0A1A0A"},
                                   {"ihdr.length", "value_be", 13},
                                   {"ihdr.chunk_type", "text", "IHDR"},
                                   {"ihdr.width", "offset", 16},
                                   {"ihdr.width", "value_be", 64},
                                   {"ihdr.height", "value_be", 48},
                                   {"ihdr.bit_depth", "value_be", 8},
                                   {"ihdr.colour_type", "value_be", 6},
                                   {"ihdr.interlace_method", "value_be", 0},
                                   {"ihdr.crc", "offset", 29},
                                   {"ihdr.crc", "value_be", qint64(0xa14b7c1f)}};

    // "hello\n" stored under the name hello.txt, changed on 2024-03-15 at 13:24:20.
    QTest::newRow("ZIP") << "zip-local-header.desc"
                         << le(0x04034b50, 4) + le(20, 2) + le(0, 2) + le(0, 2) + le(0x6b0a, 2) +
                                le(0x586f, 2) + le(0x363a3020, 4) + le(6, 4) + le(6, 4) + le(9, 2) +
                                le(0, 2) + "hello.txt" + "hello\n"
                         << Checks{{"signature", "hex", "504B0304"},
                                   {"signature", "value_le", 0x04034b50},
                                   {"version_needed", "value_le", 20},
                                   {"compression", "value_le", 0},
                                   {"mod_time", "value_le", 13 * 2048 + 24 * 32 + 20 / 2},
                                   {"mod_date", "value_le", (2024 - 1980) * 512 + 3 * 32 + 15},
                                   {"crc", "value_le", 0x363a3020},
                                   {"compressed_size", "value_le", 6},
                                   {"uncompressed_size", "value_le", 6},
                                   {"file_name_length", "offset", 26},
                                   {"file_name_length", "value_le", 9},
                                   {"extra_field_length", "value_le", 0},
                                   {"file_name", "offset", 30},
                                   {"file_name", "size", 0},
                                   {"file_name", "length_field", "file_name_length"},
                                   {"extra_field", "length_field", "extra_field_length"}};

    // 4 × 2 pixels of 24 bits, top row first: rows of 12 bytes, which need no padding.
    QByteArray pixels;
    for (int i = 0; i < 8; ++i)
        pixels += QByteArray("\x20\x40\x80");
    QTest::newRow("BMP") << "bmp-headers.desc"
                         << QByteArray("BM") + le(54 + 24, 4) + le(0, 2) + le(0, 2) + le(54, 4) +
                                le(40, 4) + le(4, 4) + le(quint64(-2), 4) + le(1, 2) + le(24, 2) +
                                le(0, 4) + le(24, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) +
                                le(0, 4) + pixels
                         << Checks{{"file_header.file_type", "text", "BM"},
                                   {"file_header.file_size", "value_le", 78},
                                   {"file_header.reserved_b", "value_le", 0},
                                   {"file_header.pixel_offset", "value_le", 54},
                                   {"info_header.header_size", "offset", 14},
                                   {"info_header.header_size", "value_le", 40},
                                   {"info_header.width", "kind", "int"},
                                   {"info_header.width", "value_le", 4},
                                   {"info_header.height", "hex", "FEFFFFFF"},
                                   {"info_header.height", "value_le", -2},
                                   {"info_header.planes", "value_le", 1},
                                   {"info_header.bits_per_pixel", "value_le", 24},
                                   {"info_header.image_size", "value_le", 24},
                                   {"info_header.x_pixels_per_metre", "value_le", 2835},
                                   {"info_header.colours_important", "offset", 50},
                                   {"info_header.colours_important", "value_le", 0}};

    // Four stereo frames of 16-bit samples at 44.1 kHz.
    QTest::newRow("WAV") << "wav-header.desc"
                         << QByteArray("RIFF") + le(36 + 16, 4) + "WAVE" + "fmt " + le(16, 4) +
                                le(1, 2) + le(2, 2) + le(44100, 4) + le(176400, 4) + le(4, 2) +
                                le(16, 2) + "data" + le(16, 4) + QByteArray(16, '\x11')
                         << Checks{{"riff.chunk_id", "text", "RIFF"},
                                   {"riff.chunk_size", "value_le", 52},
                                   {"riff.form_type", "text", "WAVE"},
                                   {"format.chunk_id", "text", "fmt "},
                                   {"format.chunk_size", "value_le", 16},
                                   {"format.audio_format", "value_le", 1},
                                   {"format.channels", "value_le", 2},
                                   {"format.sample_rate", "value_le", 44100},
                                   {"format.byte_rate", "value_le", 176400},
                                   {"format.block_align", "value_le", 4},
                                   {"format.bits_per_sample", "value_le", 16},
                                   {"data.chunk_id", "offset", 36},
                                   {"data.chunk_id", "text", "data"},
                                   {"data.chunk_size", "value_le", 16}};
}

void TestExamples::decodes()
{
    QFETCH(QString, example);
    QFETCH(QByteArray, data);
    QFETCH(Checks, checks);

    const QMap<QString, QJsonObject> found = decode(example, write_file(dir, "data", data));
    QVERIFY(!found.isEmpty());
    for (const Check &check : checks) {
        const QJsonValue value = found.value(check.field).value(check.key);
        const QByteArray shown = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        QVERIFY2(value == check.value, qPrintable(check.field + ' ' + check.key + ": " + shown));
    }
}

void TestExamples::program_headers_as_records_data()
{
    QTest::addColumn<bool>("big_endian");

    QTest::newRow("little-endian") << false;
    QTest::newRow("big-endian") << true;
}

// The header gives e_phoff and e_phnum; the program header description at e_phoff with
// e_phnum records gives every entry of the table the fixture holds, one CSV row each.
void TestExamples::program_headers_as_records()
{
    QFETCH(bool, big_endian);

    QByteArray file = elf_header(big_endian);
    for (int i = 0; i < 13; ++i)
        file += program_header_bytes(program_header(i), big_endian);
    // Bytes that are not a whole entry, as the section data that follows would be.
    file += QByteArray(30, '\xee');
    const QString path = write_file(dir, "elf", file);

    const QMap<QString, QJsonObject> header = decode("elf64-header.desc", path);
    const QString order = big_endian ? "value_be" : "value_le";
    const QString phoff = QString::number(header.value("e_phoff").value(order).toInt());
    const QString phnum = QString::number(header.value("e_phnum").value(order).toInt());
    QCOMPARE(phoff, QString("64"));
    QCOMPARE(phnum, QString("13"));

    QByteArray expected =
        "#,offset,p_type,p_flags,p_offset,p_vaddr,p_paddr,p_filesz,p_memsz,p_align\r\n";
    for (int i = 0; i < 13; ++i) {
        const ProgramHeader entry = program_header(i);
        QByteArrayList cells{QByteArray::number(i), QByteArray::number(64 + 56 * i)};
        for (quint64 value : {entry.type, entry.flags, entry.offset, entry.vaddr, entry.paddr,
                              entry.filesz, entry.memsz, entry.align})
            cells << QByteArray::number(value);
        expected += cells.join(',') + "\r\n";
    }
    const QString example = KESTRIX_EXAMPLES "/elf64-program-header.desc";
    const DumpRun rows = run_dump({"--csv", "--byte-order", big_endian ? "be" : "le", "--records",
                                   phnum, "--offset", phoff, example, path});
    QCOMPARE(rows.err, QByteArray());
    QCOMPARE(rows.out, expected);
    QCOMPARE(rows.status, 0);

    // All the records to the end are the 13 entries: the 30 bytes after them are no whole
    // record.
    const DumpRun all = run_dump({"--csv", "--byte-order", big_endian ? "be" : "le", "--records",
                                  "all", "--offset", phoff, example, path});
    QCOMPARE(all.out, expected);
}

// Each table row of the notes, "| offset | `field` | bytes | order | meaning |", against the
// example's fields: the same fields in the same places, and a byte order for just those
// numbers whose two readings differ.
void TestExamples::notes_match_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<QStringList>("rows");

    QFile notes(KESTRIX_EXAMPLES "/README.md");
    QVERIFY(notes.open(QIODevice::ReadOnly | QIODevice::Text));
    QString example;
    QStringList rows;
    QStringList described;
    const auto add_row = [&] {
        if (example.isEmpty())
            return;
        QTest::newRow(qPrintable(example)) << example << rows;
        described << example;
    };
    const QRegularExpression heading("^## .*`([a-z0-9-]+\\.desc)`$");
    while (!notes.atEnd()) {
        const QString line = QString::fromUtf8(notes.readLine()).trimmed();
        const QRegularExpressionMatch match = heading.match(line);
        if (match.hasMatch()) {
            add_row();
            example = match.captured(1);
            rows.clear();
        } else if (line.startsWith("| ") && line.at(2).isDigit()) {
            rows << line;
        }
    }
    add_row();
    described.sort();
    QCOMPARE(described, QDir(KESTRIX_EXAMPLES).entryList({"*.desc"}, QDir::Files, QDir::Name));
}

void TestExamples::notes_match()
{
    QFETCH(QString, example);
    QFETCH(QStringList, rows);

    QMap<QString, QJsonObject> found = decode(example, write_file(dir, "data", QByteArray()));
    QVERIFY(!found.isEmpty());
    for (const QString &row : rows) {
        const QStringList cells = row.split(" | ");
        QVERIFY2(cells.size() == 5, qPrintable(row));
        const QString field = QString(cells.at(1)).remove('`');
        const QJsonObject object = found.take(field);
        QVERIFY2(!object.isEmpty(), qPrintable(row));
        QCOMPARE(object.value("offset").toInt(), cells.at(0).mid(2).toInt());
        QCOMPARE(object.value("size").toInt(), cells.at(2).toInt());
        const bool two_readings = object.contains("value_le") && object.value("size") != 1;
        QVERIFY2(two_readings == (cells.at(3) != "-"), qPrintable(row));
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.keys().join(' ')));
}

QTEST_GUILESS_MAIN(TestExamples)
#include "tst_examples.moc"

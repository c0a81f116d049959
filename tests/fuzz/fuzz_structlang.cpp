// Arbitrary bytes as a structure description: parse it and, when it parses, size the tree,
// fill it and render it, as the structure editor does on Apply; then lay out a record and
// show every field's value as the Structure Table does, with the record cut where the input
// ends, as a file may end within it.
//
// The input is split by FuzzedDataProvider: a description (read as UTF-8) first, then the
// bytes the fields take. A seed without backslashes is a description whole.

#include "parser.h"
#include "parserexception.h"
#include "recordlayout.h"
#include "struct.h"
#include "valuetext.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Trees may declare up to 4 GiB. Allocating that much per input would spend the run on
// memory rather than on the parser, so larger trees are parsed and sized but not filled.
static const quint64 max_filled_size = 1 << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::string description = provider.ConsumeRandomLengthString();
    const QString text = QString::fromUtf8(description.data(), int(description.size()));

    std::unique_ptr<Struct> tree;
    try {
        RDParser::Parser parser;
        tree.reset(parser.parse(text));
    } catch (const RDParser::ParserException &exception) {
        if (!exception.message.endsWith('\n'))
            __builtin_trap();
        return 0;
    }
    if (tree->too_large() || tree->size() > max_filled_size)
        return 0;

    // Bytes past the input's end are zero, as past a file's end.
    std::vector<char> bytes = provider.ConsumeBytes<char>(size_t(tree->size()));
    const QByteArray held(bytes.data(), int(bytes.size()));
    bytes.resize(size_t(tree->size()));
    tree->set_data(bytes.data());
    const QString rendered = tree->to_string(0);
    if (!rendered.endsWith(QLatin1String("};\n")))
        __builtin_trap();

    const RecordLayout layout(*tree);
    for (int leaf : layout.leaves()) {
        const LayoutField &field = layout.fields().at(leaf);
        const QByteArray field_bytes = held.mid(int(field.offset), int(field.size));
        for (Endian endian : {Endian::Little, Endian::Big}) {
            for (NumberBase base : {NumberBase::Decimal, NumberBase::Hex}) {
                // Only a field of no bytes has an empty value.
                if (value_text(field, field_bytes, endian, base).isEmpty() != (field.size == 0))
                    __builtin_trap();
            }
        }
        hex_bytes(field_bytes, field.size);
    }
    return 0;
}

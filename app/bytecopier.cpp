#include "bytecopier.h"

#include "hexwidget.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMainWindow>
#include <QStatusBar>

namespace {

// The length of the valid UTF-8 sequence at data[0], or 0 when none starts there:
// overlong forms, surrogates and code points above U+10FFFF are not valid.
int valid_sequence(const uchar *data, int left)
{
    const uchar first = data[0];
    if (first < 0x80)
        return 1;
    int length;
    uint lowest, code;
    if ((first & 0xE0) == 0xC0) {
        length = 2, lowest = 0x80, code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, lowest = 0x800, code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, lowest = 0x10000, code = first & 0x07;
    } else {
        return 0;
    }
    if (length > left)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((data[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (data[i] & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

ByteCopier::ByteCopier(QMainWindow *window, HexWidget *hex_widget)
    : QObject(window), window(window), hex_widget(hex_widget)
{
}

bool ByteCopier::can_copy() const
{
    const ByteRange *selection = hex_widget->selection;
    return hex_widget->file && selection->active && selection->first() < selection->size;
}

QString ByteCopier::hex_text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString ByteCopier::utf8_text(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const int size = bytes.size();
    QString text;
    text.reserve(size);
    int i = 0;
    while (i < size) {
        // A run of valid sequences is decoded in one call.
        int end = i;
        while (end < size) {
            const int length = valid_sequence(data + end, size - end);
            if (length == 0)
                break;
            end += length;
        }
        text += QString::fromUtf8(bytes.constData() + i, end - i);
        if (end < size)
            text += QChar(QChar::ReplacementCharacter);
        i = end + 1;
    }
    return text;
}

void ByteCopier::copy_hex()
{
    const QByteArray bytes = selected_bytes();
    if (!bytes.isNull())
        QApplication::clipboard()->setText(hex_text(bytes));
}

void ByteCopier::copy_text()
{
    const QByteArray bytes = selected_bytes();
    if (!bytes.isNull())
        QApplication::clipboard()->setText(utf8_text(bytes));
}

QByteArray ByteCopier::selected_bytes()
{
    // The size now: bytes the file no longer holds are not copied.
    const qint64 size = hex_widget->file_size();
    if (!can_copy())
        return QByteArray();
    const ByteRange *selection = hex_widget->selection;
    const qint64 first = qint64(selection->first());
    const qint64 length = qint64(qMin(selection->last(), quint64(size) - 1)) - first + 1;
    if (length > copy_limit) {
        window->statusBar()->showMessage(
            tr("The selection holds more than 16 MiB: nothing was copied."), 5000);
        return QByteArray();
    }
    QByteArray bytes = hex_widget->source.read(first, length);
    if (bytes.size() != length) {
        window->statusBar()->showMessage(tr("The selection could not be read: nothing was copied."),
                                         5000);
        return QByteArray();
    }
    window->statusBar()->showMessage(
        length == 1 ? tr("1 byte copied.") : tr("%1 bytes copied.").arg(length), 3000);
    return bytes;
}

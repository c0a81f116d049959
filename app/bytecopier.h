#ifndef BYTECOPIER_H
#define BYTECOPIER_H

#include <QByteArray>
#include <QObject>
#include <QString>

class HexWidget;
class QMainWindow;

// Copy as Hex and Copy as Text: the selected bytes, read from the file when copying, go to
// the clipboard. A selection of more than copy_limit bytes is refused in the status bar.
class ByteCopier : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 copy_limit = qint64(16) << 20;

    // Both must outlive this object; window owns it.
    ByteCopier(QMainWindow *window, HexWidget *hex_widget);

    // True when the selection holds a byte of the file.
    bool can_copy() const;

    // "4E 45 45 44": each byte as two upper-case hex digits, one space between bytes.
    static QString hex_text(const QByteArray &bytes);
    // The bytes as UTF-8; each byte that starts no valid sequence becomes U+FFFD.
    static QString utf8_text(const QByteArray &bytes);

public slots:
    void copy_hex();
    void copy_text();

private:
    // The selected bytes of the file; null after telling the user why nothing is copied.
    QByteArray selected_bytes();

    QMainWindow *window;
    HexWidget *hex_widget;
};

#endif

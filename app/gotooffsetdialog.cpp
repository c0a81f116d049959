#include "gotooffsetdialog.h"
#include "ui_gotooffsetdialog.h"

#include "dialogmessage.h"
#include "readouttext.h"

GoToOffsetDialog::GoToOffsetDialog(QWidget *parent) : QDialog(parent), ui(new Ui::GoToOffsetDialog)
{
    ui->setupUi(this);
}

GoToOffsetDialog::~GoToOffsetDialog()
{
    delete ui;
}

void GoToOffsetDialog::ask(qint64 size)
{
    file_size = size;
    show_message(QString());
    ui->offset_edit->selectAll();
    ui->offset_edit->setFocus();
    open();
}

void GoToOffsetDialog::accept()
{
    qint64 offset = 0;
    const QString refusal = parse_offset(ui->offset_edit->text(), file_size, &offset);
    if (!refusal.isEmpty()) {
        show_message(refusal);
        return;
    }
    QDialog::accept();
    emit offset_chosen(offset);
}

void GoToOffsetDialog::show_message(const QString &message)
{
    show_dialog_message(this, ui->message_label, message);
}

// The value of c as a digit of base 10 or 16, or -1.
static int digit_value(QChar c, int base)
{
    const char ch = c.toLatin1();
    int digit = -1;
    if (ch >= '0' && ch <= '9')
        digit = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
        digit = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
        digit = ch - 'A' + 10;
    return digit < base ? digit : -1;
}

// Reads digits of base 10 or 16 into *value. False when there is none or a character is
// no such digit; *too_large tells that the number does not fit 64 bits.
static bool read_digits(const QStringRef &digits, int base, quint64 *value, bool *too_large)
{
    *value = 0;
    *too_large = false;
    for (const QChar c : digits) {
        const int digit = digit_value(c, base);
        if (digit < 0)
            return false;
        if (*value > (~quint64(0) - quint64(digit)) / quint64(base))
            *too_large = true;
        else
            *value = *value * quint64(base) + quint64(digit);
    }
    return !digits.isEmpty();
}

QString GoToOffsetDialog::parse_offset(const QString &typed, qint64 file_size, qint64 *offset)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return tr("Type an offset: in hexadecimal with 0x, or in decimal.");
    const bool negative = text.startsWith('-');
    QStringRef digits = text.midRef(negative ? 1 : 0);
    int base = 10;
    if (digits.startsWith("0x", Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.mid(2);
    }
    quint64 value = 0;
    bool too_large = false;
    if (!read_digits(digits, base, &value, &too_large))
        return tr("\"%1\" is not an offset: type it in hexadecimal with 0x, or in decimal.")
            .arg(text);
    if (negative && (value > 0 || too_large))
        return tr("An offset cannot be negative.");
    if (file_size <= 0)
        return tr("The file is empty: it has no byte to go to.");
    if (too_large || value >= quint64(file_size))
        return tr("%1 lies past the end of the file, whose offsets run from 0x0 to %2.")
            .arg(text, hex_and_decimal(quint64(file_size) - 1));
    *offset = qint64(value);
    return QString();
}

#ifndef READOUTLABEL_H
#define READOUTLABEL_H

#include <QLabel>
#include <QStringList>

// A status bar readout that never asks for width: its text is the richest of its forms, and
// it paints whichever form the room it is given holds (see StatusReadouts).
class ReadoutLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ReadoutLabel(QWidget *parent = nullptr);

    // The ways to write the readout, richest first; none clears it.
    void set_forms(const QStringList &forms);
    int form_count() const { return forms.size(); }
    // The width that form i needs; 0 for a form it does not have.
    int form_width(int i) const;
    // Paints form i, elided to the label's width when it does not fit.
    void show_form(int i);
    QString shown_text() const { return shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void forms_changed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList forms;
    QString shown;
};

#endif

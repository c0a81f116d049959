#ifndef DATAVISUALIZER_H
#define DATAVISUALIZER_H

#include <QDialog>

class DataHighlighter;
class FieldPicker;
class Struct;

namespace Ui {
class DataVisualizer;
}

// Shows the decoded values of the structure last applied, and owns its tree.
class DataVisualizer : public QDialog
{
    Q_OBJECT

public:
    explicit DataVisualizer(QWidget *parent);
    ~DataVisualizer() override;

    // Takes ownership of `tree`, releases the one shown before and shows the new text.
    void set_struct(Struct *tree);

    // Tells the bytes of a clicked line of the text.
    FieldPicker *field_picker;

private:
    Ui::DataVisualizer *ui;
    Struct *current_struct = nullptr;
    DataHighlighter *highlighter;
};

#endif // DATAVISUALIZER_H

#include "datavisualizer.h"
#include "ui_datavisualizer.h"

#include "datahighlighter.h"
#include "fieldpicker.h"
#include "struct.h"

DataVisualizer::DataVisualizer(QWidget *parent) : QDialog(parent), ui(new Ui::DataVisualizer)
{
    ui->setupUi(this);
    ui->status_panel->setPlainText(QStringLiteral("test"));
    highlighter = new DataHighlighter(ui->text_display->document());
    field_picker = new FieldPicker(ui->text_display);
    connect(ui->buttonBox, SIGNAL(accepted()), this, SLOT(close()));
}

DataVisualizer::~DataVisualizer()
{
    delete ui;
    delete current_struct;
}

void DataVisualizer::set_struct(Struct *tree)
{
    delete current_struct;
    current_struct = tree;
    ui->text_display->setText(current_struct->to_string(0));
    field_picker->mark_lines(current_struct);
}

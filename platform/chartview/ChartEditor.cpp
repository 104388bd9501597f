/*
 * Builds a dialog whose controls write straight into the model of a chart view. A control's signal
 * changes the model, then Changed counts the change and refreshes the view; Reload goes the other
 * way and fills the controls from the model. The list row is the series index, so the list must be
 * reloaded whenever series move or go. FLoading is set while code fills the controls, to keep
 * those signals from being taken for edits.
 */
#include "platform/chartview/ChartEditor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/chartview/ChartView.h"
#include "platform/prompts/UserPrompts.h"

// View is kept by reference and has to outlive the dialog. Prompts may be null; the colour and
// delete buttons then do nothing.
TChartEditor::TChartEditor(TChartView& View, IUserPrompts* Prompts, QWidget* Parent)
    : QDialog(Parent), FView(View), FPrompts(Prompts) {
  setObjectName("ChartEditor");
  setWindowTitle("Chart Editor");
  // The dialog deletes itself when closed, so it must be created with new, and a pointer to it is
  // dead after that.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* Layout = new QVBoxLayout(this);
  auto* Form = new QFormLayout;
  edtChartTitle = new QLineEdit(this);
  Form->addRow("Title", edtChartTitle);
  Layout->addLayout(Form);
  lstSeries = new QListWidget(this);
  Layout->addWidget(lstSeries);
  auto* Series = new QFormLayout;
  edtSeriesTitle = new QLineEdit(this);
  spnLineWidth = new QSpinBox(this);
  spnLineWidth->setRange(0, 50);
  Series->addRow("Series title", edtSeriesTitle);
  Series->addRow("Line width", spnLineWidth);
  Layout->addLayout(Series);
  auto* Buttons = new QHBoxLayout;
  btnColor = new QPushButton("Color...", this);
  btnUp = new QPushButton("Up", this);
  btnDown = new QPushButton("Down", this);
  btnDelete = new QPushButton("Delete", this);
  auto* Close = new QPushButton("Close", this);
  for (QPushButton* B : {btnColor, btnUp, btnDown, btnDelete, Close}) Buttons->addWidget(B);
  Layout->addLayout(Buttons);

  // textEdited comes from typing and not from setText, so Reload does not write the title back. An
  // edit replaces a title of several lines by a single line.
  connect(edtChartTitle, &QLineEdit::textEdited, this, [this](const QString& T) {
    FView.Model().SetTitle(T.toStdString());
    Changed();
  });
  connect(lstSeries, &QListWidget::currentRowChanged, this, [this](int Row) {
    if (Row < 0 || static_cast<size_t>(Row) >= FView.Model().SeriesCount()) return;
    // setValue fires valueChanged as well. Without the flag, selecting a series of width 60 would
    // store 50, the spin box's upper limit.
    FLoading = true;
    const TChartSeries& S = FView.Model().Series(static_cast<size_t>(Row));
    edtSeriesTitle->setText(QString::fromStdString(S.Title));
    spnLineWidth->setValue(S.LineWidth);
    FLoading = false;
  });
  connect(lstSeries, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
    const int Row = lstSeries->row(Item);
    if (FLoading || Row < 0 || static_cast<size_t>(Row) >= FView.Model().SeriesCount()) return;
    // Visibility is stored as transparency, so a series at 40 percent that is hidden and shown
    // again comes back at 0.
    FView.Model().Series(static_cast<size_t>(Row)).Transparency = Item->checkState() == Qt::Checked ? 0 : 100;
    Changed();
  });
  connect(edtSeriesTitle, &QLineEdit::textEdited, this, [this](const QString& T) {
    if (const int Row = Current(); Row >= 0) {
      FView.Model().Series(static_cast<size_t>(Row)).Title = T.toStdString();
      // Setting the row's text fires itemChanged, whose handler would otherwise reset the series'
      // transparency from the check mark.
      FLoading = true;
      lstSeries->item(Row)->setText(T);
      FLoading = false;
      Changed();
    }
  });
  connect(spnLineWidth, &QSpinBox::valueChanged, this, [this](int W) {
    if (const int Row = Current(); Row >= 0 && !FLoading) {
      FView.Model().Series(static_cast<size_t>(Row)).LineWidth = W;
      Changed();
    }
  });
  connect(btnColor, &QPushButton::clicked, this, [this] {
    const int Row = Current();
    if (Row < 0 || !FPrompts) return;
    TChartSeries& S = FView.Model().Series(static_cast<size_t>(Row));
    // kSeriesColor is a marker and not a colour to show, so the dialog starts from black.
    uint32_t Color = S.Color == kSeriesColor ? kBlack : S.Color;
    if (!FPrompts->ColorDialog(Color)) return;
    S.Color = Color;
    Changed();
  });
  auto Move = [this](int By) {
    const int Row = Current();
    const int To = Row + By;
    if (Row < 0 || To < 0 || static_cast<size_t>(To) >= FView.Model().SeriesCount()) return;
    FView.Model().MoveSeries(static_cast<size_t>(Row), static_cast<size_t>(To));
    // Reload selects row 0, so the moved series is selected again afterwards; pressing Up
    // repeatedly thus keeps moving the same one.
    Reload();
    lstSeries->setCurrentRow(To);
    Changed();
  };
  connect(btnUp, &QPushButton::clicked, this, [Move] { Move(-1); });
  connect(btnDown, &QPushButton::clicked, this, [Move] { Move(1); });
  connect(btnDelete, &QPushButton::clicked, this, [this] {
    const int Row = Current();
    if (Row < 0) return;
    // Copied before the question, for its text.
    const std::string Title = FView.Model().Series(static_cast<size_t>(Row)).Title;
    if (!FPrompts || !FPrompts->AskYesNo("Delete series \"" + Title + "\"?")) return;
    FView.Model().RemoveSeries(static_cast<size_t>(Row));
    Reload();
    Changed();
  });
  connect(Close, &QPushButton::clicked, this, &QDialog::close);
  Reload();
}

void TChartEditor::Reload() {
  FLoading = true;
  const TChartModel& M = FView.Model();
  edtChartTitle->setText(QString::fromStdString(M.TitleText()));
  lstSeries->clear();
  for (size_t I = 0; I < M.SeriesCount(); ++I) {
    auto* Item = new QListWidgetItem(QString::fromStdString(M.Series(I).Title), lstSeries);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    Item->setCheckState(M.Series(I).Transparency >= 100 ? Qt::Unchecked : Qt::Checked);
  }
  FLoading = false;
  // Comes after the flag is cleared and the list refilled: the row change it fires fills the
  // series title and width fields.
  if (M.SeriesCount() > 0) lstSeries->setCurrentRow(0);
}

// Gives -1 when no row is selected or the model has fewer series than the list, so the handlers
// can index the model with a result of 0 or more.
int TChartEditor::Current() const {
  const int Row = lstSeries->currentRow();
  return Row >= 0 && static_cast<size_t>(Row) < FView.Model().SeriesCount() ? Row : -1;
}

void TChartEditor::Changed() {
  FView.Model().Touch();
  FView.Refresh();
}

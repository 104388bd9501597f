#pragma once
// A small editor of a chart view's look, opened beside the chart (never
// modal): the chart title, and per series its title, whether it is shown,
// its colour, line width and place in the order; a series is deleted after a
// question. Changes act on the chart at once and last until the chart's
// owner restyles its series.
//
//   auto* E = new TChartEditor(View, Prompts, &Window);
//   E->show();

#include <QDialog>

class IUserPrompts;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TChartView;

class TChartEditor : public QDialog {
 public:
  TChartEditor(TChartView& View, IUserPrompts* Prompts, QWidget* Parent = nullptr);

  QLineEdit* edtChartTitle = nullptr;
  QListWidget* lstSeries = nullptr;  // checked: shown
  QLineEdit* edtSeriesTitle = nullptr;
  QSpinBox* spnLineWidth = nullptr;
  QPushButton* btnColor = nullptr;
  QPushButton* btnUp = nullptr;
  QPushButton* btnDown = nullptr;
  QPushButton* btnDelete = nullptr;

  // Fills the list from the chart again.
  void Reload();

 private:
  int Current() const;
  void Changed();
  TChartView& FView;
  IUserPrompts* FPrompts;
  bool FLoading = false;
};

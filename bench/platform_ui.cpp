// The window layer's costs: filling a 60 x 30 grid through the cell API with
// one offscreen repaint, a grid of 10,000 to 230,000 rows filled, repainted
// and scrolled a page down, a 230,000-row grid's scroll bar dragged to the
// middle and back to the top (each jump with its repaint), saving and loading the state of a window with 300
// named actions, and printing a grid of 60 rows to a PDF file.
#include "platform/ini/IniFile.h"
#include "platform/ui/FormState.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/TestEnvironment.h"
#include "bench/BenchApp.h"

#include <QAction>
#include <QApplication>
#include <QPrinter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <string>

namespace {

QApplication& App() { return BenchApp("bench_platform_ui", false); }

void BM_GridFillAndRepaint(benchmark::State& State) {
  App();
  TStringGrid Grid;
  Grid.SetColCount(60);
  Grid.SetRowCount(30);
  Grid.resize(1600, 1000);
  Grid.SetDrawCellHandler([](int C, int R, const TCellState&, TCellLook& L) {
    if ((C + R) % 3 == 0) L.Background = 0x00FFFF;
  });
  QImage Target(Grid.size(), QImage::Format_RGB32);
  int Pass = 0;
  for (auto _ : State) {
    ++Pass;
    for (int R = 0; R < 30; ++R)
      for (int C = 0; C < 60; ++C) Grid.SetCell(C, R, std::to_string(R * 100 + C + Pass));
    Grid.render(&Target);
  }
  State.SetItemsProcessed(State.iterations() * 1800);
}
BENCHMARK(BM_GridFillAndRepaint)->Unit(benchmark::kMillisecond);

// A grid filled with Rows rows of 12 columns and repainted once, as a
// window shows a long table: the cost should follow the rows, not grow
// faster than they do.
// Rows rows of 12 columns below the titles, a text in every 97th row.
void FillLongGrid(TStringGrid& Grid, int Rows) {
  Grid.resize(1200, 800);
  Grid.SetDefaultRowHeight(18);
  Grid.SetColCount(12);
  Grid.SetRowCount(Rows + 1);
  for (int R = 1; R <= Rows; R += 97)
    for (int C = 0; C < 12; ++C) Grid.SetCell(C, R, std::to_string(R * 100 + C));
}

void BM_GridFillManyRows(benchmark::State& State) {
  App();
  const int Rows = static_cast<int>(State.range(0));
  for (auto _ : State) {
    TStringGrid Grid;
    FillLongGrid(Grid, Rows);
    QImage Target(Grid.size(), QImage::Format_RGB32);
    Grid.render(&Target);
    Grid.SetTopRow(1 + Grid.VisibleRowCount());
    Grid.render(&Target);
  }
  State.SetItemsProcessed(State.iterations() * Rows);
}
BENCHMARK(BM_GridFillManyRows)->Arg(10000)->Arg(60000)->Arg(230000)->Unit(benchmark::kMillisecond);

// The scroll bar of a grid of 230,000 rows (the Database page's largest
// table) dragged from the top to the middle and back, each jump repainted:
// a jump should cost what the rows shown cost.
void BM_GridScrollBarJump(benchmark::State& State) {
  App();
  constexpr int kRows = 230000;
  TStringGrid Grid;
  FillLongGrid(Grid, kRows);
  QImage Target(Grid.size(), QImage::Format_RGB32);
  Grid.render(&Target);
  QScrollBar* Bar = nullptr;
  for (QScrollBar* B : Grid.findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly))
    if (B->orientation() == Qt::Vertical) Bar = B;
  for (auto _ : State) {
    for (const int To : {kRows / 2, 1}) {
      Bar->setValue(To);
      Grid.render(&Target);
    }
  }
  State.counters["top row"] = Grid.TopRow();
  State.SetItemsProcessed(State.iterations() * 2);
}
BENCHMARK(BM_GridScrollBarJump)->Unit(benchmark::kMillisecond);

void BM_FormState300Actions(benchmark::State& State) {
  App();
  QWidget Window;
  Window.setObjectName("frmMain");
  for (int I = 0; I < 300; ++I) {
    auto* A = new QAction(&Window);
    A->setObjectName(QString("mnuOption%1").arg(I));
    A->setCheckable(true);
    A->setChecked(I % 2 == 0);
  }
  const std::string File = TestRootFolder() + "/home/bench_state.ini";
  for (auto _ : State) {
    IniFile Ini(File);
    SaveFormState(Window, Ini, true);
    IniFile Back(File);
    LoadFormState(Window, Back);
  }
}
BENCHMARK(BM_FormState300Actions)->Unit(benchmark::kMillisecond);

void BM_PrintStringGrid60RowsToPdf(benchmark::State& State) {
  App();
  TStringGrid Grid;
  Grid.SetColCount(12);
  Grid.SetRowCount(61);
  for (int R = 0; R < 61; ++R)
    for (int C = 0; C < 12; ++C) Grid.SetCell(C, R, R == 0 ? "Col" + std::to_string(C) : std::to_string(R * 7 + C));
  const std::string File = TestRootFolder() + "/home/bench_grid.pdf";
  for (auto _ : State) {
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(File));
    TPrinterJob Job(Printer);
    Job.BeginDoc("Grid");
    benchmark::DoNotOptimize(PrintStringGrid(Job, Grid, "Laps", 0, 0, false, 3, false));
    Job.EndDoc();
  }
}
BENCHMARK(BM_PrintStringGrid60RowsToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

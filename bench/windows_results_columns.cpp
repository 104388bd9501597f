// The results grid's columns for a field of 60 cars with 300 laps each:
// the texts of every key and title form, every column written into an
// offscreen grid, and a refresh of a typical 30-column layout. Figures per
// cell and per grid.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "windows/results/ResultColumns.h"
#include "windows/results/core/ResultText.h"
#include "model/CompetitorRecords.h"
#include "model/LiveModel.h"
#include "bench/ResultsField.h"

namespace {

using namespace results_field;

QApplication* App() {
  static int argc = 1;
  static char name[] = "bench_windows_results_columns";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

// Every fixed key and the title forms with every section name.
std::vector<std::string> AllTitles() {
  std::vector<std::string> titles;
  for (const TResultColumnKey& key : ResultColumnKeys()) titles.emplace_back(key.Key);
  for (const char* form : {"1stFTime", "3rdFTime", "LAP_100", "LRank_100", "QRank_1", "TOP_5", "TOP_10%"})
    titles.emplace_back(form);
  for (const TSectionData& section : TrackData.SectionList)
    for (const char* prefix : {"", "BL_", "BLD_", "BS_", "BSD_"}) titles.push_back(prefix + section.Name);
  return titles;
}

// A typical layout of 30 columns.
std::vector<std::string> TypicalTitles() {
  return {"P",      "Nr",  "Name", "CLASS", "PIC",   "Laps",  "LapTime", "FastTime", "Diff",     "Gap",
          "Gap2Us", "LTR", "Pits", "LSP",   "LST",   "STINT", "ThisPit", "Tire",     "TireLaps", "BestSpeed",
          "S1",     "S2",  "S3",   "S4",    "BL_S1", "BS_S4", "TOP_5",   "1stFTime", "Proj.",    "Status"};
}

// One column as the grid's row update finds it: a key or a form, looked up
// once per refresh.
struct TColumn {
  const TResultColumnKey* Key = nullptr;
  TResultTitleForm Form;
};

std::vector<TColumn> Columns(const std::vector<std::string>& titles) {
  std::vector<TColumn> columns;
  for (const std::string& title : titles) {
    TColumn column;
    column.Key = FindResultColumnKey(title);
    if (!column.Key) column.Form = MatchResultColumnForm(title);
    columns.push_back(column);
  }
  return columns;
}

void WriteGrid(TStringGrid& grid, const std::vector<TColumn>& columns, const TResultColumnOptions& options) {
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    const TCompetitorInfo& car = LiveCompetitors[i];
    for (size_t col = 0; col < columns.size(); ++col) {
      if (columns[col].Key)
        RenderResultColumn(*columns[col].Key, int32_t(col), int32_t(i) + 1, car, LiveSession, &grid, options);
      else
        RenderResultColumnForm(columns[col].Form, int32_t(col), int32_t(i) + 1, car, LiveSession, &grid, options);
    }
  }
}

void CellCounters(benchmark::State& state, size_t cells) {
  state.counters["cell"] =
      benchmark::Counter(double(cells), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["cells"] = double(cells);
}

// The texts alone, without a grid.
void BM_ColumnTexts(benchmark::State& state) {
  BuildField();
  const std::vector<TColumn> columns = Columns(AllTitles());
  const TResultColumnOptions options;
  for (auto _ : state) {
    for (const TCompetitorInfo& car : LiveCompetitors)
      for (const TColumn& column : columns) {
        std::string text = column.Key ? column.Key->Text(car, LiveSession, options)
                                      : ResultFormText(column.Form, car, LiveSession, options);
        benchmark::DoNotOptimize(text);
      }
  }
  CellCounters(state, LiveCompetitors.size() * columns.size());
}
BENCHMARK(BM_ColumnTexts)->Unit(benchmark::kMillisecond);

// Every column into a grid: with default drawing every cell is stored; with
// the program drawing the grid only the cells in a 1920 x 1080 view are.
void BM_AllColumnsIntoGrid(benchmark::State& state) {
  App();
  BuildField();
  const std::vector<std::string> titles = AllTitles();
  const std::vector<TColumn> columns = Columns(titles);
  TStringGrid grid;
  grid.SetColCount(int(titles.size()));
  grid.SetRowCount(kCars + 1);
  for (size_t c = 0; c < titles.size(); ++c) grid.SetCell(int(c), 0, titles[c]);
  SetGridDefaultDrawing(grid, state.range(0) != 0);
  grid.resize(1920, 1080);
  grid.show();
  QApplication::processEvents();
  const TResultColumnOptions options;
  for (auto _ : state) WriteGrid(grid, columns, options);
  CellCounters(state, LiveCompetitors.size() * columns.size());
  state.SetLabel(state.range(0) ? "default drawing" : "program drawing");
}
BENCHMARK(BM_AllColumnsIntoGrid)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A refresh of 60 cars in 30 typical columns, program drawing, every cell
// in view.
void BM_Refresh60Cars30Columns(benchmark::State& state) {
  App();
  BuildField();
  const std::vector<std::string> titles = TypicalTitles();
  const std::vector<TColumn> columns = Columns(titles);
  TStringGrid grid;
  grid.SetColCount(int(titles.size()));
  grid.SetRowCount(kCars + 1);
  for (size_t c = 0; c < titles.size(); ++c) grid.SetCell(int(c), 0, titles[c]);
  SetGridDefaultDrawing(grid, false);
  grid.SetDefaultColWidth(60);
  grid.SetDefaultRowHeight(16);
  grid.resize(30 * 61 + 40, 61 * 17 + 40);
  grid.show();
  QApplication::processEvents();
  const TResultColumnOptions options;
  for (auto _ : state) {
    WriteGrid(grid, columns, options);
    state.PauseTiming();
    // The next refresh finds changed times, as a live session does.
    LiveSession.ElapsedSeconds += 0.5;
    state.ResumeTiming();
  }
  CellCounters(state, LiveCompetitors.size() * columns.size());
}
BENCHMARK(BM_Refresh60Cars30Columns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

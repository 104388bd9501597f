// A scoreboard's result table every 500 ms: 60 rows of 70 fields, most of
// them under generated names (labels a feed gives), emptied, filled again
// and read in the order of a second index.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "windows/frame/core/FrameCore.h"
#include "windows/frame/core/ResultTable.h"

namespace {

void BM_ResultTableRefill60x70(benchmark::State& State) {
  TResultTable R(ResultTableName("_Scoreboard_0"));
  std::vector<TResultField> Fields;
  Fields.emplace_back("Car", DbFieldType::Text, 8);
  Fields.emplace_back("Position", DbFieldType::Int32);
  for (int F = 2; F < 70; ++F) Fields.emplace_back("Seg " + std::to_string(F) + " ±", DbFieldType::Float);
  R.Define(Fields, {{"Primary", "Car", DbIndexPrimary}, {"ByPosition", "Position"}});
  DbTable& T = R.Table();
  std::vector<int> Columns;
  for (const TResultField& F : Fields) Columns.push_back(T.ColumnIndex(R.SqlName(F.Label)));
  R.SetIndex("ByPosition");
  int Pass = 0;
  for (auto _ : State) {
    R.Empty();
    for (int Row = 0; Row < 60; ++Row) {
      T.Insert();
      T.SetAt(Columns[0], DbValue(std::to_string(Row + 1)));
      T.SetAt(Columns[1], DbValue(int64_t((Row * 37 + Pass) % 60)));
      for (size_t F = 2; F < Columns.size(); ++F) T.SetAt(Columns[F], DbValue(double(Row) + double(F) / 100.0));
      T.Post();
    }
    double Sum = 0;
    for (T.First(); !T.Eof(); T.Next()) Sum += T.Field(Columns.back()).AsFloat();
    benchmark::DoNotOptimize(Sum);
    ++Pass;
  }
}
BENCHMARK(BM_ResultTableRefill60x70)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

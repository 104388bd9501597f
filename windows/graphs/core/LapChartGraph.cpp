#include "windows/graphs/core/LapChartGraph.h"

#include <algorithm>

#include "common/Tokens.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"

namespace {

std::string Trimmed(const std::string& S) {
  const size_t B = S.find_first_not_of(" \t\r\n");
  if (B == std::string::npos) return {};
  const size_t E = S.find_last_not_of(" \t\r\n");
  return S.substr(B, E - B + 1);
}

}  // namespace

void StyleLapChart(TChartModel& Chart) {
  Chart.SetTitle("Lap Chart");
  TChartAxis& Bottom = Chart.Axis(TAxisSide::Bottom);
  Bottom.Title = "Lap";
  Bottom.Increment = 1;  // whole laps
  TChartAxis& Left = Chart.Axis(TAxisSide::Left);
  Left.Title = "Position";
  Left.Inverted = true;
  Chart.MarginLeft = 15;
  Chart.MarginTop = 22;
  Chart.MarginRight = 15;
  Chart.MarginBottom = 22;
}

std::vector<std::string> LapChartCarsOfAnswer(const std::string& Answer) {
  std::string Line = Trimmed(Answer);
  std::replace(Line.begin(), Line.end(), ' ', ',');
  std::vector<std::string> Out;
  while (true) {
    const std::string Number = Trimmed(NextToken(Line, ","));
    if (Number.empty()) break;
    Out.push_back(Number);
  }
  return Out;
}

std::string LapChartSeriesName(const std::string& Number) { return "Car_" + Trimmed(Number); }

std::string LapChartPositionsSql(bool ClassPositions) {
  const char* Rank = ClassPositions ? "ClassRank" : "Rank";
  return std::string("SELECT Number, ") + Rank + " AS P, Laps AS LAP FROM SessionLog WHERE Number = ?1 AND " + Rank +
         " > 0 ORDER BY Laps";
}

struct TLapChartLines::TLine {
  std::string Name;
  std::string Number;
  bool ClassPositions = false;
  std::unique_ptr<DbQuery> Query;
};

TLapChartLines::TLapChartLines(TChartModel& Chart) : FChart(Chart) {}
TLapChartLines::~TLapChartLines() = default;

bool TLapChartLines::Shows(const std::string& Number) const {
  const std::string Name = LapChartSeriesName(Number);
  return std::any_of(FLines.begin(), FLines.end(), [&](const auto& L) { return L->Name == Name; });
}

bool TLapChartLines::Add(const std::string& Number, bool ClassPositions, uint32_t Color, DbDatabase* Db) {
  FChart.Axis(TAxisSide::Left).Automatic = true;
  if (Shows(Number)) return false;
  auto Line = std::make_unique<TLine>();
  Line->Number = Trimmed(Number);
  Line->Name = LapChartSeriesName(Number);
  Line->ClassPositions = ClassPositions;
  Line->Query = std::make_unique<DbQuery>(Db, LapChartPositionsSql(ClassPositions));
  Line->Query->SetParam(1, DbValue(Line->Number));
  TChartSeries& S = FChart.AddSeries(TSeriesKind::Line);
  S.LineWidth = 3;
  S.PointsVisible = false;
  if (Color != kSeriesColor) S.Color = Color;
  FLines.push_back(std::move(Line));
  Load(*FLines.back(), FLines.size() - 1, Db);
  return true;
}

void TLapChartLines::Load(TLine& Line, size_t Index, DbDatabase* Db) {
  if (!Db || Index >= FChart.SeriesCount()) return;
  TChartSeries& S = FChart.Series(Index);
  if (Line.Query->Database() != Db) {
    // Another session database: the statement and its number again.
    Line.Query->SetDatabase(Db);
    Line.Query->SetSQL(LapChartPositionsSql(Line.ClassPositions));
    Line.Query->SetParam(1, DbValue(Line.Number));
  }
  S.Clear();
  try {
    Line.Query->ForEachRow([&S](const DbRowView& Row) { S.Add(Row.AsFloat(2), Row.AsFloat(1)); });
  } catch (const std::exception&) {
    // No SessionLog table yet (a database being made): an empty line.
    S.Clear();
  }
}

void TLapChartLines::Refresh(DbDatabase* Db) {
  if (!Db) return;
  // The chart editor may have deleted or moved lines: a line is found by
  // its place, as long as the chart still has one there.
  for (size_t I = 0; I < FLines.size(); ++I) Load(*FLines[I], I, Db);
}

void TLapChartLines::Clear() {
  while (FChart.SeriesCount() > 0) FChart.RemoveSeries(FChart.SeriesCount() - 1);
  FLines.clear();
}

const std::string& TLapChartLines::Name(size_t Index) const { return FLines.at(Index)->Name; }
bool TLapChartLines::ClassPositions(size_t Index) const { return FLines.at(Index)->ClassPositions; }

std::vector<std::string> LapChartAllCars(const std::vector<TLapChartCandidate>& Order, size_t ClassCount,
                                         const std::function<std::optional<bool>(const std::string&)>& ClassItem,
                                         bool Exclude, const std::string& TeamClass) {
  std::vector<std::string> Out;
  for (const TLapChartCandidate& C : Order) {
    if (ClassCount > 1 && ClassItem) {
      const std::optional<bool> Checked = ClassItem(C.ClassName);
      if (Checked && !*Checked) continue;
    }
    if (Exclude && !TeamClass.empty() && C.ClassName != TeamClass) continue;
    Out.push_back(C.Number);
  }
  return Out;
}

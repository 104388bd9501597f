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

// What a line's points were read from, so that a refresh reads only the
// rows added since: the database and its open, the table's stamp of writes
// other than appends (and the file's version, which commits of other
// connections change), the highest row id there was, and the series as the
// line left it.
struct TLapChartRead {
  DbDatabase* Db = nullptr;
  uint64_t Generation = 0;
  uint64_t Stamp = 0;
  int64_t DataVersion = 0;
  int64_t LastId = -1;  // none read yet
  const TChartSeries* Series = nullptr;
  size_t Points = 0;
  TChartPoint Last;
};

struct TLapChartLines::TLine {
  std::string Name;
  std::string Number;
  bool ClassPositions = false;
  std::unique_ptr<DbQuery> Query;
  std::unique_ptr<DbQuery> Since;  // the rows after a row id, in the line's order
  TLapChartRead Read;
};

namespace {

// The rows after ?2 up to ?3 by row id: the unary + keeps the number's
// index out, so the statement visits the new rows only.
std::string LapChartPositionsSinceSql(bool ClassPositions) {
  const char* Rank = ClassPositions ? "ClassRank" : "Rank";
  return std::string("SELECT Number, ") + Rank + " AS P, Laps AS LAP FROM SessionLog WHERE rowid > ?2 AND rowid <= ?3 AND +Number = ?1 AND " +
         Rank + " > 0 ORDER BY Laps, rowid";
}

int64_t IntOf(DbDatabase& Db, const char* Sql) {
  int64_t Out = 0;
  DbQuery Q(&Db, Sql);
  Q.ForEachRow([&Out](const DbRowView& Row) { Out = static_cast<int64_t>(Row.AsFloat(0)); });
  return Out;
}

// The stamp of SessionLog's writes other than appends, in whichever schema
// the session keeps it.
uint64_t RewritesOfSessionLog(const DbDatabase& Db) {
  return Db.RewriteStamp("main.sessionlog") + Db.RewriteStamp("temp.sessionlog");
}

}  // namespace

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
  S.Title = Line->Number;  // the legend names the car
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
    Line.Since.reset();
    Line.Read = {};
  }
  TLapChartRead Now;
  Now.Db = Db;
  Now.Generation = Db->Generation();
  Now.Stamp = RewritesOfSessionLog(*Db);
  Now.Series = &S;
  try {
    Now.DataVersion = IntOf(*Db, "PRAGMA data_version");
    Now.LastId = IntOf(*Db, "SELECT MAX(rowid) FROM SessionLog");
  } catch (const std::exception&) {
    // No SessionLog table yet (a database being made): an empty line.
    S.Clear();
    Line.Read = {};
    return;
  }
  const TLapChartRead& Was = Line.Read;
  // The rows read before still stand and the series holds what the line
  // put there: only the rows added since are read, unless one of them
  // belongs before the line's last lap.
  bool Added = Was.LastId >= 0 && Was.Db == Db && Was.Generation == Now.Generation && Was.Stamp == Now.Stamp &&
               Was.DataVersion == Now.DataVersion && Was.Series == &S && S.Count() == Was.Points &&
               (S.Count() == 0 || (S.Points().back().X == Was.Last.X && S.Points().back().Y == Was.Last.Y));
  if (Added && Now.LastId > Was.LastId) {
    if (!Line.Since) {
      Line.Since = std::make_unique<DbQuery>(Db, LapChartPositionsSinceSql(Line.ClassPositions));
      Line.Since->SetParam(1, DbValue(Line.Number));
    }
    Line.Since->SetParam(2, DbValue(Was.LastId));
    Line.Since->SetParam(3, DbValue(Now.LastId));
    std::vector<std::pair<double, double>> New;
    try {
      Line.Since->ForEachRow([&New](const DbRowView& Row) { New.emplace_back(Row.AsFloat(2), Row.AsFloat(1)); });
    } catch (const std::exception&) {
      New.clear();
      Added = false;
    }
    if (!New.empty() && S.Count() > 0 && New.front().first < S.Points().back().X) Added = false;
    if (Added)
      for (const auto& [Lap, Position] : New) S.Add(Lap, Position);
  }
  if (!Added) {
    S.Clear();
    try {
      Line.Query->ForEachRow([&S](const DbRowView& Row) { S.Add(Row.AsFloat(2), Row.AsFloat(1)); });
    } catch (const std::exception&) {
      S.Clear();
      Line.Read = {};
      return;
    }
  }
  Now.Points = S.Count();
  if (S.Count() > 0) Now.Last = S.Points().back();
  Line.Read = Now;
}

void TLapChartLines::Refresh(DbDatabase* Db) {
  if (!Db) return;
  // The chart editor may have deleted or moved lines: a line is found by
  // its place, as long as the chart still has one there.
  for (size_t I = 0; I < FLines.size(); ++I) Load(*FLines[I], I, Db);
}

bool TLapChartLines::Remove(const std::string& Number) {
  const std::string Name = LapChartSeriesName(Number);
  for (size_t I = 0; I < FLines.size(); ++I) {
    if (FLines[I]->Name != Name) continue;
    // The series at the line's place, as long as the chart still has one there.
    if (I < FChart.SeriesCount()) FChart.RemoveSeries(I);
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(I));
    FChart.Axis(TAxisSide::Left).Automatic = true;
    return true;
  }
  return false;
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

TLapChartChecks::TChange TLapChartChecks::Follow(const std::vector<std::string>& Checked) {
  TChange Out;
  std::set<std::string> Now;
  for (const std::string& Car : Checked) {
    const std::string Number = Trimmed(Car);
    if (Number.empty() || !Now.insert(Number).second) continue;
    if (!FSeen.count(Number)) {
      Out.Add.push_back(Number);
      FByCheck.insert(Number);
    }
  }
  for (const std::string& Number : FSeen)
    if (!Now.count(Number) && FByCheck.erase(Number)) Out.Remove.push_back(Number);
  FSeen = std::move(Now);
  return Out;
}

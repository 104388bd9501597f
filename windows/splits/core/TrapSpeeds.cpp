/*
 * Computes the speed of each car or driver through the track's speed traps and serves the result
 * as a sortable grid. FormShow drives the work: it builds the table when needed, collects rows
 * from the model, ranks them per trap, writes them and sets the column layout. FillGrid then walks
 * the table in its current order and formats the cells, so FormShow has to run first. The table,
 * the trap lists, the layout, the sort state and the check marks are shared between these calls.
 * Both passes restrict themselves to the team car's class when other classes are excluded.
 */
#include "windows/splits/core/TrapSpeeds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "common/TimeText.h"
#include "windows/splits/core/GroupFields.h"
#include "windows/splits/core/SplitTexts.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/ModelView.h"

namespace {

using TOpt = std::optional<int64_t>;
using TOptF = std::optional<double>;

using splits::Fixed;
using splits::StartsWith;
using splits::Trimmed;

// The four-iterator form of std::equal also compares lengths, so a prefix does not match. The
// casts matter because tolower is undefined for negative char values.
bool EqualNoCase(const std::string& A, const std::string& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
    return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
  });
}

// The number of time units per millisecond. Values below 1 count as 1, so dividing by the result
// is always possible.
double FactorOf(const TSessionInfo& S) { return S.TimeFactor >= 1 ? S.TimeFactor : 1; }

}  // namespace

// A trap takes part only if it has a name, that name is a section of the track, and the section
// has a positive length, since a speed cannot be had without one.
std::vector<TTrapInfo> TrapsTakingPart(const TModelView& Model) {
  std::vector<TTrapInfo> Out;
  const auto& Traps = Model.Track().SpeedTraps;
  const auto& List = Model.Track().SectionList;
  for (size_t I = 0; I < Traps.size(); ++I) {
    const std::string& Name = Traps[I].Name;
    if (Name.empty()) continue;
    const int32_t P = FindSection(Name);
    if (P < 0 || P >= static_cast<int32_t>(List.size())) continue;
    const TSectionData& S = List[static_cast<size_t>(P)];
    if (!(S.Length > 0)) continue;
    // The second member is the index in the track's own trap list, not in Out. Skipped traps
    // therefore leave gaps, and the field names made from it do not shift.
    Out.push_back({Name, static_cast<int32_t>(I), P, S.Length, S.SectionType.find('P') != std::string::npos});
  }
  return Out;
}

// Miles per hour from a time that counts K units per millisecond. 0.1 miles in 2000 with K 1 gives
// 0.1 / 2000 * 3600000 = 180, and 20000 with K 10 gives the same.
double TrapSpeed(double Miles, int64_t TimeMs, double K) {
  if (TimeMs <= 0) return 0;
  return Miles / static_cast<double>(TimeMs) * 3600000.0 * K;
}

// These five names take the trap's track index: index 3 gives "Delta3", "SR3", "S3_Lap" and so on.
// Build, WriteRows and FillGrid must all use them, or columns are not found.
std::string TrapDeltaField(int32_t I) { return "Delta" + std::to_string(I); }
std::string TrapRankField(int32_t I) { return "SR" + std::to_string(I); }
std::string TrapLapField(int32_t I) { return "S" + std::to_string(I) + "_Lap"; }
std::string TrapElapsedField(int32_t I) { return "S" + std::to_string(I) + "_ElapsedTime"; }
std::string TrapTodField(int32_t I) { return "S" + std::to_string(I) + "_TOD"; }

std::string TrapCaption(bool ShowByDrivers, bool Floating, const std::string& SessionCode, double ElapsedSeconds) {
  const std::string Short = ShowByDrivers ? "F2 - Driver Trap Speeds" : "F2 - Trap Speeds";
  // The session and time are added only for a floating window with some time elapsed; otherwise
  // the short caption stands alone.
  if (!Floating || !(ElapsedSeconds > 0)) return Short;
  return Short + " [" + SessionCode + " at " + FormatSeconds(ElapsedSeconds, true, 3) + "]";
}

// Builds Titles and TrapOfCol side by side: every title has an entry that is the index into
// L.Traps, or -1 for a column outside the trap groups.
TTrapLayout TrapTitleRow(const std::vector<TTrapInfo>& TakingPart, size_t SpeedTrapCount, const TTrapChecks& Checks,
                         bool HasTopSpeed) {
  TTrapLayout L;
  L.Titles = {"", "P", "Nr", "Class", "Driver", "Best Time"};
  // With a single trap the top speed would repeat that trap's speed, so the column appears only
  // for several traps or when sorting by it.
  if ((Checks.SortByTopSpeed || SpeedTrapCount > 1) && HasTopSpeed) {
    L.TopSpeedCol = static_cast<int32_t>(L.Titles.size());
    L.Titles.push_back("TopSpeed");
  }
  L.TrapOfCol.assign(L.Titles.size(), -1);
  for (const TTrapInfo& T : TakingPart) {
    if (T.Pit && !Checks.ShowPitTraps) continue;
    const int32_t Index = static_cast<int32_t>(L.Traps.size());
    L.Traps.push_back(T);
    // The empty string stands for the trap's name, which heads the group. FillGrid writes its six
    // cells in exactly this order.
    for (const char* Title : {"", "Delta", "R", "Lap", "Elapsed", "TOD"}) {
      L.Titles.push_back(*Title ? std::string(Title) : T.Name);
      L.TrapOfCol.push_back(Index);
    }
  }
  if (Checks.ShowByDrivers) {
    L.RatingCol = static_cast<int32_t>(L.Titles.size());
    L.Titles.push_back("Rating");
    L.TrapOfCol.push_back(-1);
  }
  if (Checks.Engine) {
    L.EngineCol = static_cast<int32_t>(L.Titles.size());
    L.Titles.push_back("Engine");
    L.TrapOfCol.push_back(-1);
  }
  return L;
}

// A width of 0 hides a column. The Lap, Elapsed and TOD columns stay in the layout when switched
// off, so column numbers do not depend on those check marks.
std::vector<int32_t> TrapColumnWidths(const std::vector<std::string>& Titles, const TTrapChecks& Checks,
                                      const std::function<int32_t(const std::string&)>& TextWidth,
                                      int32_t DriverWidth, bool RatingShown) {
  const auto W4 = [&](const std::string& S) { return TextWidth(S) + 4; };
  const int32_t Default = W4("0000.000");
  // At least six entries, so the fixed widths below can be set even when there are fewer titles.
  std::vector<int32_t> W(std::max<size_t>(Titles.size(), 6), Default);
  W[0] = 0;
  W[1] = W4("XX");
  W[2] = W4("XXXX");
  W[3] = W4("XXXXX");
  W[4] = std::max(TextWidth("XXXXXXXXXXXXXXX"), DriverWidth) + 4;
  W[5] = W4("0:00.000");
  for (size_t C = 6; C < Titles.size(); ++C) {
    const std::string& T = Titles[C];
    if (T == "R") W[C] = W4("XX");
    else if (T == "Lap") W[C] = Checks.IncludeLap ? W4("XXX") : 0;
    else if (T == "Elapsed") W[C] = Checks.IncludeElapsedTime ? W4("00:00:00.0000") : 0;
    else if (T == "TOD") W[C] = Checks.IncludeTOD ? W4("00:00:00.0000") : 0;
    else if (T == "Rating") W[C] = RatingShown ? Default : 0;
  }
  return W;
}

// Any of a trap's six columns sorts by the trap's time field, which carries the trap's name.
// Column 0 gives no field, and columns such as Rating and Engine fall back to "Rank".
std::string TrapSortFieldOf(const TTrapLayout& Layout, int32_t Col) {
  static const char* Fixed[] = {"", "Rank", "Nr", "Class", "Driver", "LapTime"};
  if (Col < 0) return {};
  if (Col <= 5) return Fixed[Col];
  if (Col == Layout.TopSpeedCol) return "TopSpeed";
  if (Col < static_cast<int32_t>(Layout.TrapOfCol.size())) {
    const int32_t T = Layout.TrapOfCol[static_cast<size_t>(Col)];
    if (T >= 0) return Layout.Traps[static_cast<size_t>(T)].Name;
  }
  return "Rank";
}

// One row while it is being computed, before it goes to the table. An empty optional means that no
// value was set, which differs from the 0 a driver row uses for a missing time.
struct TTrapSpeeds::TRow {
  struct TTrap {
    TOpt Time, Rank, Lap, Elapsed, Tod;
    TOptF Delta;
  };
  TOpt Rank, LapTime;
  std::string Nr, Class, Rating, Engine, Driver;
  double TopSpeed = 0;
  // Has the same length and order as FTraps, so one index serves both.
  std::vector<TTrap> Traps;  // by FTraps
};

TTrapSpeeds::TTrapSpeeds() = default;
TTrapSpeeds::~TTrapSpeeds() = default;

// Without a table FillGrid returns only the title row, and the next FormShow builds afresh.
void TTrapSpeeds::ClearData() { FTable.reset(); }

// An empty result means no class filter. That is also the outcome when classes are excluded but
// the team car has no class name.
std::string TTrapSpeeds::TeamClass(const TModelView& Model) const {
  return Checks.ExcludeOtherClasses ? Model.TeamCar().ClassName : std::string();
}

// Defines the table from the track: fixed fields first, then six fields and an index for each
// trap. It writes no rows; FormShow does that afterwards.
void TTrapSpeeds::Build(const TModelView& Model) {
  std::vector<TResultField> Fields = {
      {"IDX", DbFieldType::AutoInc},     {"Rank", DbFieldType::Int32},      {"Nr", DbFieldType::Text, 4},
      {"Class", DbFieldType::Text, 20},  {"Rating", DbFieldType::Text, 10}, {"Engine", DbFieldType::Text, 20},
      {"Driver", DbFieldType::Text, 80}, {"LapTime", DbFieldType::Int32},   {"TopSpeed", DbFieldType::Float}};
  std::vector<TResultIndex> Indexes = {
      {"Rank", "Rank"}, {"LapTime", "LapTime"}, {"TopSpeed", "TopSpeed", DbIndexDescending}};
  const auto Taken = [&](const std::string& Label) {
    return std::any_of(Fields.begin(), Fields.end(), [&](const TResultField& F) { return EqualNoCase(F.Label, Label); });
  };
  const auto IndexTaken = [&](const std::string& Name) {
    return std::any_of(Indexes.begin(), Indexes.end(), [&](const TResultIndex& X) { return EqualNoCase(X.Name, Name); });
  };
  FTraps.clear();
  // FTrackTraps keeps every trap taking part, while FTraps keeps just those that got fields.
  // FormShow compares the former with the track, so a trap dropped below does not cause a rebuild
  // on each call.
  FTrackTraps = TrapsTakingPart(Model);
  for (const TTrapInfo& T : FTrackTraps) {
    // The comparison ignores case, so a trap called "rank" is left out as well.
    if (Taken(T.Name)) continue;  // a trap named like a field of the table
    Fields.push_back({T.Name, DbFieldType::Int32});
    for (const auto& [Label, Type] : {std::pair{TrapDeltaField(T.I), DbFieldType::Float},
                                      std::pair{TrapRankField(T.I), DbFieldType::Int32},
                                      std::pair{TrapLapField(T.I), DbFieldType::Int32},
                                      std::pair{TrapElapsedField(T.I), DbFieldType::Int32},
                                      std::pair{TrapTodField(T.I), DbFieldType::Int64}})
      if (!Taken(Label)) Fields.push_back({Label, Type});
    if (!IndexTaken(T.Name)) Indexes.push_back({T.Name, T.Name});
    FTraps.push_back(T);
  }
  FTable = std::make_unique<TResultTable>(ResultTableName("TrapSpeed"));
  FTable->Define(Fields, Indexes);
}

bool TTrapSpeeds::RowCar(const TModelView& Model, const TCompetitorInfo& Car) const {
  return SplitRowCar(Model, Car, Checks.ShowAll, Choices, TeamClass(Model));
}

// Makes one row per car, or with ShowByDrivers one row per car and driver text gathered over the
// laps. Ranks within traps and deltas are left for FormShow, which needs all rows at hand.
void TTrapSpeeds::CollectRows(const TModelView& Model, std::vector<TRow>& Rows) const {
  const double K = FactorOf(Model.ViewSession());
  const size_t N = FTraps.size();
  // A driver's row by car number and driver text.
  std::unordered_map<std::string, size_t> DriverRows;
  for (const TCompetitorInfo& Car : Model.ViewCompetitors()) {
    if (!RowCar(Model, Car)) continue;
    // The rank shown is the class rank when other classes are excluded, so it counts from the top
    // of the class.
    const int64_t Rank = Checks.ExcludeOtherClasses ? Car.ClassRank : Car.Rank;
    if (Checks.ShowByDrivers) {
      for (size_t L = 0; L < Car.LapTimes.size(); ++L) {
        const TLapTimes& Lap = Car.LapTimes[L];
        if (Trimmed(Lap.Driver).empty()) continue;
        const std::string Rating = Choices.Rating ? Choices.Rating(Lap.Driver) : std::string();
        // The rating filter works on the lap's driver, so one car may have some drivers shown and
        // others not.
        if (Choices.RatingCounts && !Choices.RatingCounts(Rating)) continue;
        // The line break keeps the parts apart: car "1" with driver "2A" and car "12" with driver
        // "A" would otherwise share a key.
        const std::string Key = Car.Number + '\n' + Lap.Driver;
        auto Found = DriverRows.find(Key);
        // Gives the lap's entry for a trap, or null when the lap has no such section or no
        // positive time there.
        const auto Entry = [&](const TTrapInfo& T) -> const TSectionTimes* {
          const size_t P = static_cast<size_t>(T.P);
          if (P >= Lap.Sections.size() || Lap.Sections[P].SectionTime <= 0) return nullptr;
          return &Lap.Sections[P];
        };
        // The first counted lap of a driver creates the row, and later laps only improve it.
        if (Found == DriverRows.end()) {
          TRow R;
          R.Rank = Rank;
          R.Nr = Car.Number;
          R.Class = Car.ClassName;
          R.Driver = Lap.Driver;
          R.Rating = Rating;
          R.LapTime = Lap.LapTime;
          R.Traps.resize(N);
          for (size_t I = 0; I < N; ++I) {
            auto& S = R.Traps[I];
            S.Delta = 0.0;
            if (const TSectionTimes* E = Entry(FTraps[I])) {
              S.Time = E->SectionTime;
              S.Lap = static_cast<int64_t>(L);
              S.Elapsed = E->ElapsedTime;
              S.Tod = E->TOD;
              const double V = TrapSpeed(FTraps[I].Length, E->SectionTime, K);
              if (R.TopSpeed == 0 || R.TopSpeed < V) R.TopSpeed = V;
            } else {
              // Zeros mark a trap without a time yet. Ranking skips them, FillGrid shows them
              // blank, and a later lap may replace them.
              S.Time = S.Lap = S.Elapsed = S.Tod = 0;
            }
          }
          // The position is stored before the push, while Rows.size() is still the new row's
          // index. An index is used because growing the vector would invalidate pointers to rows.
          DriverRows.emplace(Key, Rows.size());
          Rows.push_back(std::move(R));
          continue;
        }
        TRow& R = Rows[Found->second];
        for (size_t I = 0; I < N; ++I) {
          const TSectionTimes* E = Entry(FTraps[I]);
          if (!E) continue;
          auto& S = R.Traps[I];
          // Only a strictly faster pass replaces the stored one, so equal times keep the earlier
          // lap. Time, lap, elapsed time and time of day must change together, as they describe
          // one pass.
          if (!S.Time || *S.Time == 0 || *S.Time > E->SectionTime) {
            S.Time = E->SectionTime;
            S.Lap = static_cast<int64_t>(L);
            S.Elapsed = E->ElapsedTime;
            S.Tod = E->TOD;
            const double V = TrapSpeed(FTraps[I].Length, E->SectionTime, K);
            if (R.TopSpeed == 0 || R.TopSpeed < V) R.TopSpeed = V;
          }
        }
        // A missing best lap takes whatever this lap has. After that only a positive and shorter
        // time replaces it: 0 then 92000 then 91500 ends at 91500.
        if (!R.LapTime || *R.LapTime == 0) R.LapTime = Lap.LapTime;
        else if (Lap.LapTime >= 1 && Lap.LapTime < *R.LapTime) R.LapTime = Lap.LapTime;
      }
      continue;
    }
    // Unranked cars get no row here. The test uses the overall rank even when the class rank is
    // shown.
    if (Car.Rank <= 0) continue;
    TRow R;
    R.Rank = Rank;
    R.Nr = Car.Number;
    R.Class = Car.ClassName;
    R.Engine = Car.Engine;
    // A slash in either name, or an empty last name, brings both name parts into the cell;
    // otherwise the last name is enough.
    R.Driver = (Car.LastName.empty() || (Car.FirstName + Car.LastName).find('/') != std::string::npos)
                   ? Car.FirstName + " " + Car.LastName
                   : Car.LastName;
    R.Traps.resize(N);
    for (size_t I = 0; I < N; ++I) {
      const TTrapInfo& T = FTraps[I];
      const size_t P = static_cast<size_t>(T.P);
      auto& S = R.Traps[I];
      if (Checks.IncludeInvalidatedLaps) {
        // Every pass of every lap, whatever its status: the fastest counts,
        // an equal one keeps the earlier lap.
        for (const TLapTimes& Lap : Car.LapTimes) {
          if (P >= Lap.Sections.size()) continue;
          const TSectionTimes& E = Lap.Sections[P];
          if (E.SectionTime <= 0) continue;
          if (!S.Time || E.SectionTime < *S.Time) {
            S.Time = E.SectionTime;
            S.Lap = E.Lap;
            S.Elapsed = E.ElapsedTime;
            S.Tod = E.TOD;
          }
        }
      } else if (P < Car.BestSectors.Sections.size()) {
        const TSectionTimes& E = Car.BestSectors.Sections[P];
        // The optimal lap keeps an hour for a section it has no time for.
        if (E.SectionTime < 1 || static_cast<double>(E.SectionTime) >= 3600000 * K) {
          S.Time = kSplitNoTime;
          S.Delta = 0.0;
          S.Lap = S.Elapsed = S.Tod = 0;
        } else {
          S.Time = E.SectionTime;
          S.Lap = E.Lap;
          S.Elapsed = E.ElapsedTime;
          S.Tod = E.TOD;
        }
      }
      // The no-time value is kept out of the top speed, since it would otherwise count as a slow
      // but real pass.
      if (S.Time && *S.Time > 0 && *S.Time != kSplitNoTime) {
        const double V = TrapSpeed(T.Length, *S.Time, K);
        if (R.TopSpeed == 0 || R.TopSpeed < V) R.TopSpeed = V;
      }
    }
    R.LapTime = Program.TowFilter ? Car.BestLap.LapTime : Car.FastTime;
    Rows.push_back(std::move(R));
  }
}

// The steps depend on each other: the table must exist before rows are collected by FTraps, ranks
// must be set before the rows are written, and the layout must match the traps just built.
TTrapOutcome TTrapSpeeds::FormShow(const TModelView& Model, bool Refresh) {
  TTrapOutcome Out;
  // The table is made again on a refresh and whenever the track's traps are
  // no longer those it was made for (a new track definition gained, lost or
  // moved a trap), so the next display update after the track record shows
  // them.
  if (!FTable || Refresh || TrapsTakingPart(Model) != FTrackTraps) {
    Build(Model);
    Out.Built = true;
  }
  std::vector<TRow> Rows;
  CollectRows(Model, Rows);

  // Ranks and deltas per trap: the fastest row first, equal times in row
  // order; 999999 ranks after every real time.
  const std::string Team = TeamClass(Model);
  const double K = FactorOf(Model.ViewSession());
  for (size_t I = 0; I < FTraps.size(); ++I) {
    std::vector<size_t> Ranked;
    for (size_t R = 0; R < Rows.size(); ++R) {
      const TOpt& T = Rows[R].Traps[I].Time;
      // With a class filter only the team's class is ranked and supplies the best time, so rows of
      // other classes stay without a rank.
      if (T && *T > 0 && (Team.empty() || Rows[R].Class == Team)) Ranked.push_back(R);
    }
    std::stable_sort(Ranked.begin(), Ranked.end(),
                     [&](size_t A, size_t B) { return *Rows[A].Traps[I].Time < *Rows[B].Traps[I].Time; });
    const int64_t Best = Ranked.empty() ? 0 : *Rows[Ranked.front()].Traps[I].Time;
    for (size_t P = 0; P < Ranked.size(); ++P) {
      auto& S = Rows[Ranked[P]].Traps[I];
      S.Rank = static_cast<int64_t>(P + 1);
      // The delta leaves out the trap's length, which FillGrid multiplies in. Best 2000 and time
      // 2500 with K 1 give (0.0004 - 0.0005) * 3600000 = -360; over 0.1 miles that is 36 mph
      // slower.
      S.Delta = Best < 1 ? 0.0 : (1.0 / static_cast<double>(*S.Time) - 1.0 / static_cast<double>(Best)) * 3600000.0 * K;
    }
  }
  WriteRows(Rows);
  Layout = TrapTitleRow(FTraps, Model.Track().SpeedTraps.size(), Checks, FTable->HasField("TopSpeed"));

  size_t Shown = 0;
  for (const TRow& R : Rows)
    if (Team.empty() || R.Class == Team) ++Shown;
  Out.Rows = Shown;
  // If no row would show, "Show All" is switched on and the work is repeated. ShowAll is then
  // true, so this happens at most once, and ShowAllChecked tells the caller that the check mark
  // changed.
  if (Shown == 0 && !Checks.ShowAll) {
    Checks.ShowAll = true;
    const TTrapOutcome Again = FormShow(Model, false);
    Out.Rows = Again.Rows;
    Out.ShowAllChecked = true;
  }
  return Out;
}

// Replaces the whole content of the table with the given rows. It needs the table from Build and
// ends by putting the chosen sort order in place.
void TTrapSpeeds::WriteRows(const std::vector<TRow>& Rows) {
  FTable->Empty();
  FTable->SetIndex("");
  DbTable& T = FTable->Table();
  const auto Col = [&](const std::string& Label) { return T.ColumnIndex(FTable->SqlName(Label)); };
  const int CRank = Col("Rank"), CNr = Col("Nr"), CClass = Col("Class"), CRating = Col("Rating"),
            CEngine = Col("Engine"), CDriver = Col("Driver"), CLap = Col("LapTime"), CTop = Col("TopSpeed");
  std::vector<TGroupColumns> Cols;
  for (const TTrapInfo& X : FTraps)
    Cols.push_back(GroupColumnsOf(Col, X.Name, true, TrapDeltaField(X.I), TrapRankField(X.I), TrapLapField(X.I),
                                  TrapElapsedField(X.I), TrapTodField(X.I)));
  const auto Put = [&](int C, const TOpt& V) { PutIf(T, C, V); };
  for (const TRow& R : Rows) {
    T.Insert();
    Put(CRank, R.Rank);
    T.SetAt(CNr, DbValue(R.Nr));
    T.SetAt(CClass, DbValue(R.Class));
    T.SetAt(CRating, DbValue(R.Rating));
    T.SetAt(CEngine, DbValue(R.Engine));
    T.SetAt(CDriver, DbValue(R.Driver));
    Put(CLap, R.LapTime);
    T.SetAt(CTop, DbValue(R.TopSpeed));
    for (size_t I = 0; I < R.Traps.size() && I < Cols.size(); ++I) PutGroup(T, Cols[I], R.Traps[I]);
    T.Post();
  }
  ApplySort();
}

void TTrapSpeeds::ApplySort() {
  if (!FTable) return;
  // With SortByTopSpeed the top speed leads and the user's field only breaks ties. Sort itself is
  // left alone, so that field is still there once the option goes off.
  const TSortState Keys = Checks.SortByTopSpeed ? TSortState{"TopSpeed DESC", Sort.SortField} : Sort;
  std::vector<DbIndexColumn> Sql;
  for (DbIndexColumn C : SortIndexColumns(Keys)) {
    // The sort keys carry labels, whereas the index needs the table's own column names. A key
    // without such a name is dropped, and if none remain the "Rank" index is used.
    C.Field = FTable->SqlName(C.Field);
    if (!C.Field.empty()) Sql.push_back(C);
  }
  try {
    if (Sql.empty()) FTable->SetIndex("Rank");
    else FTable->Table().SetIndexName(FTable->Table().FindOrCreateIndex(Sql));
  } catch (const std::exception&) {
    // The order stays as it was.
  }
}

bool TTrapSpeeds::TitleDoubleClick(int32_t Col) {
  const std::string Field = TrapSortFieldOf(Layout, Col);
  if (!FTable || Field.empty()) return false;
  if (!FTable->SelectSort(Sort, Field)) return false;
  // Has to be cleared before ApplySort, or top speed would stay the leading key and the clicked
  // column would decide only ties.
  Checks.SortByTopSpeed = false;
  ApplySort();
  return true;
}

// Turns the table into text cells, with the titles as the first row. The row order is the one
// ApplySort selected, so a new sort needs only another call of this, not of FormShow.
TTrapGrid TTrapSpeeds::FillGrid(const TModelView& Model) {
  TTrapGrid G;
  G.Cells.push_back(Layout.Titles);
  if (!FTable || !FTable->Defined()) return G;
  // A shown trap without a field: the table is made again from the track.
  for (const TTrapInfo& T : Layout.Traps) {
    if (!FTable->HasField(T.Name)) {
      // FormShow replaces Layout, which this loop is walking, so the function must return without
      // touching T again. The new layout lists just the traps that Build gave fields.
      FormShow(Model, true);
      G = FillGrid(Model);
      G.RecomputeAsked = true;
      return G;
    }
  }
  const TSessionInfo& View = Model.ViewSession();
  const TSessionInfo& Live = Model.LiveSession();
  const double K = FactorOf(View);
  // Elapsed times and times of day are scaled by the live session, whereas lap and trap times use
  // the viewed one.
  const double KLive = FactorOf(Live);
  // Kilometres per mile, since lengths and stored speeds are in miles.
  const double F = View.Metric ? 1.609344 : 1.0;
  const int Dt = std::min<int>(View.Decimals, Program.ReportDigits);
  const int Ds = std::min<int>(Program.ReportDigits, 3);
  const std::string Team = TeamClass(Model);
  DbTable& T = FTable->Table();
  TRowFields Get(*FTable);
  const auto Int = &TRowFields::Int;
  const size_t Width = Layout.Titles.size();
  // Highest column written so far, from which the column count is taken at the end. It starts at
  // 4, the last identity column.
  int32_t Last = 4;
  for (T.First(); !T.Eof(); T.Next()) {
    if (!Team.empty() && Get("Class").AsString() != Team) continue;
    std::vector<std::string> Row(Width);
    // All cells go through here so that Last stays right. Blank texts count too, which is why
    // empty trap groups are still written.
    const auto Put = [&](size_t C, std::string Text) {
      if (C >= Row.size()) Row.resize(C + 1);
      Row[C] = std::move(Text);
      Last = std::max(Last, static_cast<int32_t>(C));
    };
    const char* Identity[] = {"IDX", "Rank", "Nr", "Class", "Driver"};
    for (size_t C = 0; C < 5; ++C) {
      const DbValue V = Get(Identity[C]);
      Put(C, V.IsNull() ? std::string() : V.AsString());
    }
    const TOpt L = Int(Get("LapTime"));
    std::string Best;
    // Times of an hour or thereabouts stand for no lap and give an empty cell, as do null and
    // zero.
    if (L && *L > 0 && static_cast<double>(*L) < 3599999 * K) {
      const double S = static_cast<double>(*L) / 1000 / K;
      Best = Program.ShowMinutes ? FormatSeconds(S, true, Dt) : Fixed(S, Dt);
    }
    Put(5, Best);
    if (Layout.TopSpeedCol >= 0) {
      const DbValue V = Get("TopSpeed");
      const double Top = V.IsNull() ? 0 : V.AsFloat();
      Put(static_cast<size_t>(Layout.TopSpeedCol), Top > 0 ? Fixed(F * Top, Ds) : std::string());
    }
    for (size_t C = 0; C < Layout.TrapOfCol.size(); ++C) {
      const int32_t Ti = Layout.TrapOfCol[C];
      // Only the first column of a group is handled, and it fills all six. Without the comparison
      // with the previous column, each of the six would start a group of its own.
      if (Ti < 0 || (C > 0 && Layout.TrapOfCol[C - 1] == Ti)) continue;  // a trap's first column
      const TTrapInfo& X = Layout.Traps[static_cast<size_t>(Ti)];
      const TOpt Time = Int(Get(X.Name));
      if (!(Time && *Time > 0 && *Time < kSplitNoTime)) {
        for (size_t O = 0; O < 6; ++O) Put(C + O, {});
        continue;
      }
      const DbValue D = Get(TrapDeltaField(X.I));
      // The same formula as TrapSpeed with the metric factor added: 0.1 miles in 2000 with K 1
      // gives 180, or 289.68 in metric before rounding to Ds digits.
      Put(C, Fixed(F * X.Length / static_cast<double>(*Time) * 3600000 * K, Ds));
      Put(C + 1, Fixed(F * X.Length * (D.IsNull() ? 0 : D.AsFloat()), Ds));
      const TOpt Rank = Int(Get(TrapRankField(X.I)));
      Put(C + 2, Rank ? std::to_string(*Rank) : "N/A");
      const TOpt Lap = Int(Get(TrapLapField(X.I)));
      Put(C + 3, Lap ? std::to_string(*Lap) : std::string());
      const TOpt E = Int(Get(TrapElapsedField(X.I)));
      Put(C + 4, E ? FormatSeconds(static_cast<double>(*E) / 1000 / KLive, true, Live.Decimals) : std::string());
      const TOpt Td = Int(Get(TrapTodField(X.I)));
      Put(C + 5, Td ? FormatSeconds(static_cast<double>(*Td) / 1000 / KLive, true, Live.Decimals) : std::string());
    }
    if (Layout.RatingCol >= 0) {
      const std::string R = Get("Rating").AsString();
      // One row with a rating is enough to set this; TrapColumnWidths takes such a flag and gives
      // the column no width when it is false.
      if (!R.empty()) G.RatingShown = true;
      Put(static_cast<size_t>(Layout.RatingCol), R);
    }
    if (Layout.EngineCol >= 0) Put(static_cast<size_t>(Layout.EngineCol), Get("Engine").AsString());
    G.Cells.push_back(std::move(Row));
    ++G.Rows;
  }
  // With no rows only the five identity columns are reported, although the title row holds more.
  G.ColCount = G.Rows == 0 ? 5 : Last + 1;
  return G;
}

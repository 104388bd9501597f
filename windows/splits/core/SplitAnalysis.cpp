/*
 * Works out each car's or driver's section times, ranks and deltas, keeps them in a result table
 * and formats that table as grid text. FormShow builds the table from the track's sections when
 * needed, gathers rows from the live model or the database, ranks them and has WriteRows store
 * them. FillGrid then reads the table in its sort order, so FormShow must come first. A database
 * read can be done in steps before FormShow: JoinDatabaseCars, BeginDatabaseRead, then
 * ReadDatabaseRow until nothing is pending. Sections are matched by index across names, fields and
 * title groups, so these must come from the same build.
 */
#include "windows/splits/core/SplitAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "common/TimeText.h"
#include "windows/splits/core/GroupFields.h"
#include "windows/splits/core/SplitTexts.h"
#include "model/Classes.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "platform/db/DbQuery.h"
#include "model/CompetitorRecords.h"
#include "model/ModelView.h"

namespace {

using TOpt = std::optional<int64_t>;

using splits::Fixed;
using splits::StartsWith;
using splits::Trimmed;

// A section's type is a set of letters, so one section can belong to several kinds at once.
bool HasTypeLetter(const std::string& Type, char Letter) { return Type.find(Letter) != std::string::npos; }

}  // namespace

// No reading gives the no-time mark instead of a division by zero, and one reading is returned
// exactly. In the default rounding mode halves go to the even number: a sum of 5 over 2 readings
// gives 2, a sum of 3 gives 2.
int64_t TSplitLogSection::Time() const {
  if (Count == 0) return kSplitNoTime;
  if (Count == 1) return Sum;
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(Sum) / Count));
}

// Opens, reads and closes the query. It expects the fastest times first, as LogSql orders them.
// Without Average it sums every row up to the first null, so a single best time depends on the
// query returning one row.
TSplitLogSection SplitReadSectionTimes(DbQuery& Query, bool Average, double AverageCount) {
  TSplitLogSection S;
  Query.Open();
  const int N = Query.RecordCount();
  // Four columns mean the query also gives lap, elapsed time and time of day. Each row read
  // replaces them where it has a value, so with several rows the last one read decides.
  const bool Where = Query.FieldCount() >= 4;
  const double Limit = std::nearbyint(AverageCount);
  int Position = 0;
  for (Query.First(); !Query.Eof(); Query.Next()) {
    const DbValue& T = Query.Field(0);
    if (T.IsNull()) break;
    ++Position;
    S.Sum += T.AsInt64();
    ++S.Count;
    if (Where) {
      const auto Take = [](const DbValue& V, std::optional<int64_t>& Into) {
        if (!V.IsNull()) Into = V.AsInt64();
      };
      Take(Query.Field(1), S.Lap);
      Take(Query.Field(2), S.Elapsed);
      Take(Query.Field(3), S.Tod);
    }
    if (Average) {
      // Up to 1 the count is a share of the rows, above 1 a number of rows. The test follows the
      // addition, so the row that reaches the limit is included: 10 rows at 0.25 give 2.5, and the
      // loop stops at position 3 with three times summed.
      if (AverageCount <= 1 ? Position > N * AverageCount : Position >= Limit) break;
    }
  }
  Query.Close();
  return S;
}

// Field names use the section's index from zero, not its name: section 0 has Delta0, SR0 and
// S0_Lap. Definition, writing and reading all go through these helpers, so a changed name stays
// consistent.
std::string SplitDeltaField(int32_t I) { return "Delta" + std::to_string(I); }
std::string SplitRankField(int32_t I) { return "SR" + std::to_string(I); }
std::string SplitLapField(int32_t I) { return "S" + std::to_string(I) + "_Lap"; }
std::string SplitElapsedField(int32_t I) { return "S" + std::to_string(I) + "_ElapsedTime"; }
std::string SplitTodField(int32_t I) { return "S" + std::to_string(I) + "_TOD"; }

// The checks are tried in a fixed order, so the driver view wins over the rolling lap and that
// over the averages. A count up to 1 is shown as a percentage: 0.2 reads as 20%, while 5 reads as
// 5 splits.
std::string SplitCaption(const TSplitChecks& Checks, double AverageCount, bool Floating, const std::string& SessionCode,
                         double ElapsedSeconds) {
  std::string Prefix, Short;
  if (Checks.ShowByDrivers) {
    Short = "F1 - Driver Best Splits Lap Analysis";
    Prefix = Short + " [";
  } else if (Checks.BestRollingLap) {
    Short = "F1 - Best Rolling Lap Analysis";
    Prefix = Short + " [";
  } else if (Checks.AverageTimes) {
    Short = "F1 - Average Best";
    const double Shown = std::nearbyint(AverageCount <= 1 ? AverageCount * 100 : AverageCount);
    Prefix = "F1 - Average Best " + Fixed(Shown, 0) + (AverageCount <= 1 ? "% Splits Analysis [" : " Splits Analysis [");
  } else {
    Short = "F1 - Best Splits Analysis";
    Prefix = Short + " [";
  }
  // A docked window, or a session without elapsed time, gets the short text without the session
  // part.
  if (!Floating || !(ElapsedSeconds > 0)) return Short;
  return Prefix + SessionCode + " at " + FormatSeconds(ElapsedSeconds, true, 3) + "]";
}

// Lays out eight fixed columns, one group of equal size per section, then "Rating" and "Engine".
// FillGrid computes its columns from the same numbers: three sections of six columns end at column
// 25, so "Rating" is column 26.
TSplitTitles SplitTitleRow(const std::vector<std::string>& SectionNames, const TSplitChecks& Checks,
                           const TSplitProgram& Program) {
  TSplitTitles T;
  const std::string Delta = Program.DeltaPercentage ? "Delta %" : "Delta";
  T.Titles = {"", "Pos", "Nr", "Class", "Driver", "Theoretical", Delta, Program.DeltaPercentage ? "FL-OL %" : "FL-OL"};
  T.FirstSectionCol = 8;
  T.SectionColumns = Checks.AverageTimes ? 7 : 6;
  for (const std::string& Name : SectionNames) {
    if (Checks.SortBySections) {
      T.Titles.insert(T.Titles.end(), {"Nr", Name, Delta});
    } else {
      // The rank title takes up to two characters after the name's first, so "S1" gives "R1" and
      // "S12A" gives "R12". SplitColumnWidths recognises rank columns by the leading "R".
      T.Titles.insert(T.Titles.end(), {Name, Delta, "R" + (Name.size() > 1 ? Name.substr(1, 2) : std::string())});
    }
    if (Checks.AverageTimes) {
      T.Titles.insert(T.Titles.end(), {"Top 5", "Top 10", "SD", "Median"});
    } else {
      T.Titles.insert(T.Titles.end(), {"Lap", "Elapsed", "TOD"});
    }
  }
  T.Titles.push_back("Rating");
  T.Titles.push_back("Engine");
  return T;
}

std::string SplitTitleText(const std::vector<std::string>& Titles, int32_t Col, const TSplitChecks& Checks,
                           int32_t FirstSectionCol, int32_t SectionColumns, bool UseAlternateSectionNames,
                           const TTrackSectionNames& Sections) {
  if (Col < 0 || Col >= static_cast<int32_t>(Titles.size())) return {};
  const std::string& T = Titles[static_cast<size_t>(Col)];
  if (!UseAlternateSectionNames || Col < FirstSectionCol || SectionColumns <= 0) return T;
  // The section's own column of its group: the first, or the second after
  // "Nr" when sorted by sections.
  const int32_t Offset = (Col - FirstSectionCol) % SectionColumns;
  // With groups of six from column 8, column 14 has offset 0 and names the second section. Sorted
  // by sections that place holds "Nr", and the name is at column 15, offset 1.
  if (Offset != (Checks.SortBySections ? 1 : 0)) return T;
  // A missing or empty alias falls back to the section's own name.
  for (size_t I = 0; I < Sections.Names.size(); ++I)
    if (Sections.Names[I] == T) return I < Sections.Aliases.size() && !Sections.Aliases[I].empty() ? Sections.Aliases[I] : T;
  return T;
}

// Works in two passes: first a width for each title from a sample text, then the section groups,
// where hidden sections and unchecked columns are set to 0. A width of 0 is how a column is
// hidden; the columns themselves stay, so the column arithmetic elsewhere still holds.
std::vector<int32_t> SplitColumnWidths(const std::vector<std::string>& Titles, const TSplitChecks& Checks,
                                       int32_t FirstSectionCol, int32_t SectionColumns,
                                       const std::function<int32_t(const std::string&)>& FindSectionOf,
                                       const std::vector<std::string>& SectionNames,
                                       const std::vector<std::string>& SectionTypes,
                                       const std::function<int32_t(const std::string&)>& TextWidth) {
  std::vector<int32_t> W(Titles.size(), 0);
  for (size_t C = 0; C < Titles.size(); ++C) {
    const std::string& T = Titles[C];
    std::string Sample = "000.000";
    // The order of these tests matters: "Rating" must be met before the test for a leading "R", or
    // it would get the narrow rank sample.
    if (T == "P" || T == "Pos") Sample = "XX";
    else if (T == "Theoretical") Sample = "000.0000";
    else if (T == "Driver") Sample = std::string(16, 'X');
    else if (T == "Rating") Sample = Checks.ShowByDrivers ? std::string(10, 'X') : std::string();
    else if (T == "Class") Sample = "XXXXX";
    else if (T == "Elapsed" || T == "TOD") Sample = "00:00:00.0000";
    else if (T == "Nr" || StartsWith(T, "R") || StartsWith(T, "Lap")) Sample = "000";
    W[C] = Sample.empty() ? 0 : TextWidth(Sample) + 4;
  }
  // The section groups: each starts at the column naming its section (the
  // "Nr" column before it in the sorted layout).
  const auto SectionShown = [&](int32_t S) {
    if (S < 0 || S >= static_cast<int32_t>(SectionNames.size())) return true;
    if (Checks.HideSectionTimes || SectionNames[S] == "LAP") return false;
    const std::string& Type = S < static_cast<int32_t>(SectionTypes.size()) ? SectionTypes[S] : std::string();
    return (Checks.StandardSections && HasTypeLetter(Type, 'S')) ||
           (Checks.IntermediateSections && HasTypeLetter(Type, 'I')) ||
           (Checks.PitSections && HasTypeLetter(Type, 'P')) || (Checks.SpeedTraps && HasTypeLetter(Type, 'T')) ||
           (Checks.LogicalSections && HasTypeLetter(Type, 'L')) ||
           (Checks.CustomSections && HasTypeLetter(Type, 'C'));
  };
  int32_t Current = -1, GroupStart = -1;
  const int32_t Count = static_cast<int32_t>(Titles.size());
  for (int32_t C = FirstSectionCol; C < Count; ++C) {
    const std::string& T = Titles[C];
    int32_t Found = -1;
    if (Checks.SortBySections) {
      if (T == "Nr" && C + 1 < Count) Found = FindSectionOf(Titles[C + 1]);
    } else if (!StartsWith(T, "Lap")) {
      Found = FindSectionOf(T);
    }
    // A new group can start only once the current one is full. From a start at 8 with six columns
    // the next start is 14 at the earliest, so a title inside a group that happens to match a
    // section does not split it.
    if (Found >= 0 && (GroupStart < 0 || C >= GroupStart + SectionColumns)) {
      Current = Found;
      GroupStart = C;
    }
    const bool InGroup = GroupStart >= 0 && C < GroupStart + SectionColumns;
    if (!InGroup) continue;  // "Rating", "Engine" keep their widths
    // A hidden section hides its whole group, whatever the column checks say.
    if (!SectionShown(Current)) {
      W[C] = 0;
      continue;
    }
    if (Checks.HideDeltas && StartsWith(T, "Delta")) W[C] = 0;
    if ((StartsWith(T, "Lap") && (!Checks.IncludeLap || Checks.AverageTimes)) ||
        (StartsWith(T, "Elapsed") && (!Checks.IncludeElapsedTime || Checks.AverageTimes)) ||
        (StartsWith(T, "TOD") && (!Checks.IncludeTOD || Checks.AverageTimes)))
      W[C] = 0;
    if (StartsWith(T, "Top 5") || StartsWith(T, "Top 10") || StartsWith(T, "SD") || StartsWith(T, "Median")) W[C] = 0;
    // The group's first column is exempt: there a leading "R" can belong to the section's own
    // name.
    if (Checks.HideSectionRank && StartsWith(T, "R") && C != GroupStart) W[C] = 0;
  }
  for (size_t C = 0; C < Titles.size(); ++C)
    if (Titles[C].empty() || Titles[C] == "IDX") W[C] = 0;
  return W;
}

// One result row before it is stored. An empty optional means no value, which differs from a
// stored 0. The defaulted comparison covers all the fields, and FormShow and WriteRows use it to
// skip unchanged rows, so a field added here takes part in that by itself.
struct TSplitAnalysis::TRow {
  struct TSec {
    TOpt Time, Delta, Rank, Lap, Elapsed, Tod;
    bool operator==(const TSec&) const = default;
  };
  std::string No, Class, Rating, Driver, Engine;
  TOpt Rank, LapTime, FLapTime, DeltaLap, DeltaFL2OL;
  std::vector<TSec> Sec;
  bool operator==(const TRow&) const = default;
};

TSplitAnalysis::TSplitAnalysis() = default;
TSplitAnalysis::~TSplitAnalysis() = default;

// An empty result means no class filter; the callers test for that before they compare classes.
std::string TSplitAnalysis::TeamClass(const TModelView& Model) const {
  return Checks.ExcludeOtherClasses ? Model.TeamCar().ClassName : std::string();
}

namespace {

// The result table's fields and indexes for the track's sections Names;
// Own: which section's time has a field of its own (a name that an earlier
// field already takes, without regard to case, has none).
struct TSplitFields {
  std::vector<TResultField> Fields;
  std::vector<TResultIndex> Indexes;
  std::vector<bool> Own;
};

// Builds the field list in order, and each name is checked against those before it. A second
// section called "S1", or one called "rank", gets no time field of its own, but its delta, rank
// and lap fields still exist because they are named by index.
TSplitFields SplitFieldsOf(const std::vector<std::string>& Names) {
  TSplitFields Out;
  Out.Fields = {{"IDX", DbFieldType::AutoInc},     {"Rank", DbFieldType::Int32},     {"No", DbFieldType::Text, 4},
                {"Class", DbFieldType::Text, 20},  {"Rating", DbFieldType::Text, 10}, {"Driver", DbFieldType::Text, 80},
                {"LapTime", DbFieldType::Int32},   {"FLapTime", DbFieldType::Int32}, {"DeltaLap", DbFieldType::Int32},
                {"DeltaFL2OL", DbFieldType::Int32}, {"Engine", DbFieldType::Text, 20}};
  Out.Indexes = {{"Rank", "Rank"}, {"LapTime", "LapTime"}};
  auto& Fields = Out.Fields;
  const auto Taken = [&](const std::string& Label) {
    return std::any_of(Fields.begin(), Fields.end(), [&](const TResultField& F) {
      return std::equal(F.Label.begin(), F.Label.end(), Label.begin(), Label.end(),
                        [](char A, char B) { return std::tolower(static_cast<unsigned char>(A)) ==
                                                    std::tolower(static_cast<unsigned char>(B)); });
    });
  };
  for (size_t I = 0; I < Names.size(); ++I) {
    const int32_t Ix = static_cast<int32_t>(I);
    const std::string& Name = Names[I];
    Out.Own.push_back(!Taken(Name));
    if (Out.Own.back()) {
      Fields.push_back({Name, DbFieldType::Int32});
      Out.Indexes.push_back({Name, Name});
    }
    for (const auto& [Label, Type] : {std::pair{SplitDeltaField(Ix), DbFieldType::Int32},
                                      std::pair{SplitRankField(Ix), DbFieldType::Int32},
                                      std::pair{SplitLapField(Ix), DbFieldType::Int32},
                                      std::pair{SplitElapsedField(Ix), DbFieldType::Int32},
                                      std::pair{SplitTodField(Ix), DbFieldType::Int64}})
      if (!Taken(Label)) Fields.push_back({Label, Type});
  }
  return Out;
}

}  // namespace

// Replaces the table and, with it, the section names and the own-field flags, which must stay the
// same length and order. The remembered rows are dropped because they described the old table.
void TSplitAnalysis::Build(const TModelView& Model) {
  FSections.clear();
  for (const TSectionData& S : Model.Track().SectionList) FSections.push_back(S.Name);
  TSplitFields F = SplitFieldsOf(FSections);
  FOwnField = F.Own;
  FTable = std::make_unique<TResultTable>("FastestSplits");
  FTable->Define(F.Fields, F.Indexes);
  FWritten.reset();
}

// The cheap tests on number, laps and selection come first. The class rule is asked only when the
// session has more than one class, and an empty Team lets every class pass.
bool SplitRowCar(const TModelView& Model, const TCompetitorInfo& Car, bool ShowAll, const TSplitChoices& Choices,
                 const std::string& Team) {
  if (StartsWith(Car.Number, "P") || StartsWith(Car.Number, "UN")) return false;
  if (Car.Laps == 0) return false;
  if (!ShowAll && !Car.Selected) return false;
  if (Model.ClassList().size() > 1 && Choices.ClassShown && !Choices.ClassShown(Car.ClassName)) return false;
  if (!Team.empty() && Car.ClassName != Team) return false;
  return true;
}

bool TSplitAnalysis::RowCar(const TModelView& Model, const TCompetitorInfo& Car) const {
  return SplitRowCar(Model, Car, Checks.ShowAll, Choices, TeamClass(Model));
}

// Gathers rows from the live model in one of three ways: the best sections of each driver over the
// car's laps, averages from the section log, or the car's stored best sections or rolling lap.
// Ranks and deltas still missing afterwards are worked out by FormShow.
void TSplitAnalysis::CollectRows(const TModelView& Model, std::vector<TRow>& Rows) const {
  const ArrayOfCompetitors& Cars = Model.ViewCompetitors();
  const size_t NSec = FSections.size();
  // An average of several times belongs to no single lap, so lap, elapsed time and time of day are
  // then left out.
  const bool KeepWhere = !(Checks.AverageTimes && AverageCount > 1);
  const auto Valid = [&](int32_t Index) { return Index >= 0 && Index < static_cast<int32_t>(Cars.size()); };
  // The averages read the section log, one query per row and section.
  std::optional<DbQuery> AverageLog;
  // One query object serves all the cars, with new values bound for each section. Without a
  // database it stays empty and the averaged section times have no value.
  if (Checks.AverageTimes && !Checks.BestRollingLap && !Checks.ShowByDrivers && SessionDb)
    AverageLog.emplace(SessionDb, LogSql());
  for (const TCompetitorInfo& Car : Cars) {
    if (!RowCar(Model, Car)) continue;
    if (Checks.ShowByDrivers) {
      // Laps are counted from index 1, and the last is limited by both the lap count and the
      // stored laps: 12 laps with 10 entries stop at index 9.
      const int32_t Last = std::min<int32_t>(Car.Laps, static_cast<int32_t>(Car.LapTimes.size()) - 1);
      for (int32_t L = 1; L <= Last; ++L) {
        const TLapTimes& Lap = Car.LapTimes[static_cast<size_t>(L)];
        if (Trimmed(Lap.Driver).empty()) continue;
        const std::string Rating = Choices.Rating ? Choices.Rating(Lap.Driver) : std::string();
        if (Choices.RatingCounts && !Choices.RatingCounts(Rating)) continue;
        // A row belongs to a car and driver together, so a driver who shared two cars gets two
        // rows.
        auto It = std::find_if(Rows.begin(), Rows.end(),
                               [&](const TRow& R) { return R.No == Car.Number && R.Driver == Lap.Driver; });
        if (It == Rows.end()) {
          TRow R;
          R.No = Car.Number;
          R.Class = Car.ClassName;
          R.Driver = Lap.Driver;
          R.Rating = Rating;
          R.FLapTime = Lap.LapTime;
          R.Engine = Car.Engine;
          R.Sec.resize(NSec);
          for (size_t I = 0; I < NSec; ++I) {
            auto& S = R.Sec[I];
            const bool Has = I < Lap.Sections.size();
            // A section the lap lacks starts at 0, which the merge below treats as no time yet, so
            // the first real time replaces it.
            S.Time = Has ? Lap.Sections[I].SectionTime : 0;
            S.Delta = 0;
            S.Rank = 0;
            if (KeepWhere) {
              S.Lap = L;
              if (Has) {
                S.Elapsed = Lap.Sections[I].ElapsedTime;
                S.Tod = Lap.Sections[I].TOD;
              }
            }
          }
          Rows.push_back(std::move(R));
          continue;
        }
        for (size_t I = 0; I < NSec && I < Lap.Sections.size(); ++I) {
          const TSectionTimes& E = Lap.Sections[I];
          auto& S = It->Sec[I];
          // Only positive times compete, and the comparison is strict, so of two equal times the
          // earlier lap is kept.
          if (E.SectionTime <= 0) continue;
          if (!S.Time || *S.Time == 0 || *S.Time > E.SectionTime) {
            S.Time = E.SectionTime;
            if (KeepWhere) {
              S.Lap = L;
              S.Elapsed = E.ElapsedTime;
              S.Tod = E.TOD;
            }
          }
        }
        // A missing or zero best lap takes this lap's time; after that only a faster lap of at
        // least 1 replaces it.
        if (!It->FLapTime || *It->FLapTime == 0) It->FLapTime = Lap.LapTime;
        else if (Lap.LapTime >= 1 && Lap.LapTime < *It->FLapTime) It->FLapTime = Lap.LapTime;
      }
      continue;
    }
    if (Car.Rank <= 0) continue;
    TRow R;
    // When other classes are excluded the position within the class is used, so the shown ranks
    // count only that class.
    R.Rank = Checks.ExcludeOtherClasses ? Car.ClassRank : Car.Rank;
    R.No = Car.Number;
    R.Class = Car.ClassName;
    R.Engine = Car.Engine;
    // The last name alone is shown, unless it is empty or the name holds a slash, where both parts
    // are needed.
    R.Driver = (Car.LastName.empty() || (Car.FirstName + Car.LastName).find('/') != std::string::npos)
                   ? Car.FirstName + " " + Car.LastName
                   : Car.LastName;
    const TLapTimes& Source = Checks.BestRollingLap ? Car.BestRollingLap : Car.BestSectors;
    if (Checks.AverageTimes && !Checks.BestRollingLap) {
      // The averaged view has no lap time yet. FormShow sums the averaged sections later and takes
      // this best lap to work out the difference.
      R.FLapTime = Car.BestLap.LapTime;
    } else {
      // The session's best sectors are the default reference. A chosen P1 or compare car with a
      // valid index comes before the class best used when other classes are excluded. With a
      // source of 81,000, a reference of 80,500 and a best lap of 81,400 the two deltas are 500
      // and 400.
      int64_t Ref = Model.SessionBestSectors().LapTime;
      const auto& Cls = Model.ClassList();
      const TCompetitorInfo& Team = Model.TeamCar();
      const auto Lap = [&](int32_t Index) {
        return Checks.BestRollingLap ? Cars[static_cast<size_t>(Index)].BestRollingLap.LapTime
                                     : Cars[static_cast<size_t>(Index)].BestSectors.LapTime;
      };
      if (Checks.VsP1 && Valid(P1Index)) {
        Ref = Lap(P1Index);
      } else if (Checks.VsCar && Valid(CompareCarIndex)) {
        Ref = Lap(CompareCarIndex);
      } else if (Checks.ExcludeOtherClasses && Team.ClassIndex >= 0 &&
                 Team.ClassIndex < static_cast<int32_t>(Cls.size()) && Car.ClassIndex >= 0 &&
                 Car.ClassIndex < static_cast<int32_t>(Cls.size())) {
        Ref = Cls[static_cast<size_t>(Car.ClassIndex)].BestSectors.LapTime;
      }
      R.LapTime = Source.LapTime;
      R.DeltaLap = Source.LapTime - Ref;
      R.DeltaFL2OL = Car.BestLap.LapTime - Source.LapTime;
    }
    R.Sec.resize(NSec);
    if (Checks.AverageTimes && !Checks.BestRollingLap) {
      if (AverageLog) LogSections(*AverageLog, Car.Number, nullptr, FSections, FOwnField, R);
    } else {
      for (size_t I = 0; I < NSec; ++I) {
        // The position is looked up by name, because the names date from the last Build. A section
        // that is not found, or lies past the source's end, leaves its values empty.
        const int32_t P = FindSection(FSections[I]);
        if (P < 0 || P >= static_cast<int32_t>(Source.Sections.size())) continue;
        const TSectionTimes& E = Source.Sections[static_cast<size_t>(P)];
        auto& S = R.Sec[I];
        if (E.SectionTime < 1) {
          // FillGrid shows only times below this mark, so the cell stays blank although the row
          // has a value.
          S.Time = kSplitNoTime;
          if (!Checks.BestRollingLap) S.Lap = S.Elapsed = S.Tod = 0;
        } else {
          S.Time = E.SectionTime;
          S.Lap = E.Lap;
          S.Elapsed = E.ElapsedTime;
          S.Tod = E.TOD;
        }
      }
    }
    Rows.push_back(std::move(R));
  }
}

// The text changes with the checks, and LogSections must bind just the parameters it contains: the
// driver only in the database's driver view, the limit only for counts above 1 outside the single
// best search. Change the conditions in both places together.
std::string TSplitAnalysis::LogSql() const {
  // Values are bound: ?1 car, ?2 section, ?3 the green status, ?4 the
  // driver, ?5 the row limit.
  std::string Sql = Checks.UseDatabase ? "SELECT SectionTime, Lap, ElapsedTime, TOD FROM SectionLog"
                                       : "SELECT SectionTime FROM SectionLog";
  Sql += " WHERE Number = ?1 AND Section = ?2 AND SectionTime > 0 AND TrackStatus = ?3";
  if (Checks.UseDatabase) {
    Sql += " AND Lap IS NOT NULL";
    if (Checks.ShowByDrivers) Sql += " AND Driver = ?4";
  }
  // The fastest times come first, so a limit picks the best ones. A count up to 1 sets no limit
  // here, because the share needs the full number of rows.
  Sql += " ORDER BY SectionTime ASC";
  if (Checks.UseDatabase && !Checks.AverageTimes) Sql += " LIMIT 1";
  else if (AverageCount > 1) Sql += " LIMIT ?5";
  return Sql;
}

// Fills one row's sections with one query run per section. The query must come from LogSql under
// the same checks and average count; Names, Own and the row's sections are walked by the same
// index, up to the shortest.
void TSplitAnalysis::LogSections(DbQuery& Query, const std::string& Number, const std::string* Driver,
                                 const std::vector<std::string>& Names, const std::vector<bool>& Own,
                                 TRow& Row) const {
  const bool Limited = (!Checks.UseDatabase || Checks.AverageTimes) && AverageCount > 1;
  const bool KeepWhere = Checks.UseDatabase && !(Checks.AverageTimes && AverageCount > 1);
  for (size_t I = 0; I < Names.size() && I < Own.size() && I < Row.Sec.size(); ++I) {
    // A section without its own time field is not read, as its time could not be stored.
    if (!Own[I]) continue;
    // The query is used again for each section, so the last section's values are cleared before
    // the new ones are bound.
    Query.ClearParams();
    Query.SetParam(1, DbValue(Number));
    Query.SetParam(2, DbValue(Names[I]));
    Query.SetParam(3, DbValue(std::string("G")));
    if (Driver) Query.SetParam(4, DbValue(*Driver));
    if (Limited) Query.SetParam(5, DbValue(static_cast<int64_t>(std::nearbyint(AverageCount))));
    const TSplitLogSection L = SplitReadSectionTimes(Query, Checks.AverageTimes, AverageCount);
    auto& S = Row.Sec[I];
    S.Time = L.Time();
    if (KeepWhere) {
      if (L.Lap) S.Lap = L.Lap;
      if (L.Elapsed) S.Elapsed = L.Elapsed;
      if (L.Tod) S.Tod = L.Tod;
    }
  }
}

// The numbers are collected before the feed lock is taken, so the lock is not held while the
// database is read. A database read looks the cars up in the live list, so this belongs before it.
void TSplitAnalysis::JoinDatabaseCars() const {
  if (!Checks.UseDatabase || !SessionDb) return;
  std::vector<std::string> Numbers;
  DbQuery Q(SessionDb, Checks.ShowByDrivers ? "SELECT DISTINCT Number FROM SessionLog ORDER BY Number"
                                            : "SELECT DISTINCT Number FROM Competitors ORDER BY Number");
  Q.ForEachRow([&](const DbRowView& R) {
    if (!R.IsNull(0)) Numbers.push_back(R.Field(0).AsString());
  });
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  for (const std::string& N : Numbers) FindCompetitor(N, -1, true);
}

// Carries a database read across several calls. Its sources are fixed when the read begins, Next
// counts those already taken, and the finished rows wait here until FillFromDatabase collects
// them.
struct TSplitAnalysis::TDbRead {
  struct TSource {
    std::string Number, Driver, Class;
  };
  // The track's sections when the read began, and which have a field.
  std::vector<std::string> Names;
  std::vector<bool> Own;
  std::vector<TSource> Sources;
  size_t Next = 0;
  std::vector<TRow> Rows;
};

// Starts a new read and drops one that was under way. Without a database the source list stays
// empty, so the read counts as finished and yields no rows.
void TSplitAnalysis::BeginDatabaseRead() {
  FDbRead = std::make_unique<TDbRead>();
  TDbRead& D = *FDbRead;
  {
    TModelReadGuard G;
    for (const TSectionData& S : G.View().Track().SectionList) D.Names.push_back(S.Name);
  }
  D.Own = SplitFieldsOf(D.Names).Own;
  if (Progress) Progress("Updating using database...");
  if (!SessionDb) return;
  DbQuery Q(SessionDb, Checks.ShowByDrivers ? "SELECT DISTINCT Number, Driver, Class FROM SessionLog ORDER BY Number, Driver"
                                            : "SELECT DISTINCT Number, Class FROM Competitors ORDER BY Number");
  // The two queries place the class differently, third with drivers and second without, so the
  // field numbers follow the same check.
  Q.ForEachRow([&](const DbRowView& R) {
    TDbRead::TSource S;
    S.Number = R.Field(0).AsString();
    if (Checks.ShowByDrivers) {
      S.Driver = R.Field(1).AsString();
      S.Class = R.Field(2).AsString();
    } else {
      S.Class = R.Field(1).AsString();
    }
    D.Sources.push_back(std::move(S));
  });
}

bool TSplitAnalysis::DatabaseReadPending() const { return FDbRead && FDbRead->Next < FDbRead->Sources.size(); }

// Handles one car, or one car and driver, per call and returns whether more are waiting. A source
// that is filtered out returns the same answer, so false means the end and not a skipped row.
bool TSplitAnalysis::ReadDatabaseRow() {
  if (!DatabaseReadPending()) return false;
  TDbRead& D = *FDbRead;
  // The position moves on before the filters run; otherwise a skipped source would be met again at
  // the next call.
  const TDbRead::TSource& Src = D.Sources[D.Next++];
  TRow R;
  R.No = Src.Number;
  R.Class = Src.Class;
  const bool OwnDriver = Checks.ShowByDrivers && !Src.Driver.empty();
  {
    // The cars joined the live list before the read (JoinDatabaseCars);
    // here the list is only read.
    TModelReadGuard G;
    // The model is locked only for the filters and the driver names, and released before the
    // queries run. Car can be null when the number is not in the live list; such a row passes only
    // with "show all" on.
    const TModelView& Model = G.View();
    const TCompetitorInfo* Car = Model.ViewCar(Model.FindLiveCar(Src.Number));
    const std::string Team = TeamClass(Model);
    if (StartsWith(Src.Number, "P") || StartsWith(Src.Number, "UN")) return DatabaseReadPending();
    if (!Checks.ShowAll && !(Car && Car->Selected)) return DatabaseReadPending();
    if (Choices.ClassShown && !Choices.ClassShown(Src.Class)) return DatabaseReadPending();
    if (!Team.empty() && Src.Class != Team) return DatabaseReadPending();
    if (!OwnDriver && Car) {
      if (Car->Drivers.size() <= 1) {
        R.Driver = Car->DriverName;
      } else {
        // Several drivers are joined with slashes and none in front, as in "A/B/C".
        for (size_t K = 0; K < Car->Drivers.size(); ++K) R.Driver += (K ? "/" : "") + Car->Drivers[K].DisplayName;
      }
    }
  }
  if (Progress)
    Progress(Checks.ShowByDrivers ? "Updating " + Src.Class + " Car " + Src.Number + " (" + Src.Driver + ") using database..."
                                  : "Updating " + Src.Class + " Car " + Src.Number + " using database...");
  if (OwnDriver) {
    R.Driver = Src.Driver;
    R.Rating = Choices.Rating ? Choices.Rating(Src.Driver) : std::string();
  }
  R.Sec.resize(D.Names.size());
  // The queries live for one row: between rows the database may be closed.
  if (SessionDb) {
    DbQuery Engine(SessionDb, "SELECT Engine FROM Competitors WHERE Class = ?1 AND Number = ?2 LIMIT 1");
    Engine.SetParams({DbValue(Src.Class), DbValue(Src.Number)});
    Engine.ForEachRow([&](const DbRowView& E) { R.Engine = E.Field(0).AsString(); });
    DbQuery Log(SessionDb, LogSql());
    LogSections(Log, Src.Number, Checks.ShowByDrivers ? &Src.Driver : nullptr, D.Names, D.Own, R);
  }
  D.Rows.push_back(std::move(R));
  return DatabaseReadPending();
}

// Finishes whatever is left of the read, from the beginning if none was started, and takes it
// over, so the next refresh starts a new one.
void TSplitAnalysis::FillFromDatabase(std::vector<TRow>& Rows) {
  if (!FDbRead) BeginDatabaseRead();
  while (ReadDatabaseRow()) {
  }
  const std::unique_ptr<TDbRead> D = std::move(FDbRead);
  // The sections as the read found them, placed by name in the table's.
  for (TRow& R : D->Rows) {
    // The track may have changed between the read and the table. If the read knew S1 and S2 and
    // the table has S1, S1a and S2, the first and last keep their values and S1a stays empty.
    std::vector<TRow::TSec> Sec(FSections.size());
    for (size_t I = 0; I < FSections.size(); ++I) {
      const auto At = std::find(D->Names.begin(), D->Names.end(), FSections[I]);
      const size_t K = static_cast<size_t>(At - D->Names.begin());
      if (At != D->Names.end() && K < R.Sec.size()) Sec[I] = R.Sec[K];
    }
    R.Sec = std::move(Sec);
    Rows.push_back(std::move(R));
  }
}

// Does a whole refresh in order: table and titles, reference cars, rows, lap ranks, section ranks,
// writing. Refresh forces a new table; otherwise the old one is kept and only its rows change. Lap
// ranks must precede section ranks, because the "Vs. P1" delta looks for the row ranked 1.
TSplitOutcome TSplitAnalysis::FormShow(const TModelView& Model, bool Refresh) {
  TSplitOutcome Out;
  // The database's rows were read in the caller's steps.
  const bool Stepped = Checks.UseDatabase && FDbRead && !DatabaseReadPending();
  // A count of zero or below means none was chosen, and the program's number of laps takes its
  // place.
  if (Checks.AverageTimes && AverageCount <= 0) AverageCount = Program.LapsToAverage;
  if (!FTable || Refresh) {
    Build(Model);
    const TSplitTitles T = SplitTitleRow(FSections, Checks, Program);
    Titles = T.Titles;
    FirstSectionCol = T.FirstSectionCol;
    SectionColumns = T.SectionColumns;
    Out.Built = true;
  } else if (Titles.size() > 7) {
    // The program-wide "Delta %" changed since the titles were written.
    const bool HasPct = std::find(Titles.begin(), Titles.end(), "Delta %") != Titles.end();
    if (HasPct != Program.DeltaPercentage) {
      Titles[7] = Program.DeltaPercentage ? "FL-OL %" : "FL-OL";
      for (std::string& T : Titles)
        if (T == (Program.DeltaPercentage ? "Delta" : "Delta %")) T = Program.DeltaPercentage ? "Delta %" : "Delta";
    }
  }
  // The "Vs. P1" reference and the compare car.
  const std::string Team = TeamClass(Model);
  const auto& Cls = Model.ClassList();
  const int32_t TeamClassIndex = Model.TeamCar().ClassIndex;
  if (!Team.empty()) {
    // Within a class P1 is that class's leader; without a filter it is entry 1 of the running
    // order, so at least two entries are needed. If neither exists the index is -1 and the
    // reference falls back.
    P1Index = TeamClassIndex >= 0 && TeamClassIndex < static_cast<int32_t>(Cls.size())
                  ? Cls[static_cast<size_t>(TeamClassIndex)].LeaderIndex
                  : -1;
  } else {
    const auto& Order = Model.ViewOrder();
    P1Index = Order.size() >= 2 ? Order[1].CompetitorIndex : -1;
  }
  // The car is looked up again by its number at each refresh, since its index in the list can
  // change.
  if (!CompareCarText.empty()) CompareCarIndex = Model.FindLiveCar(CompareCarText);

  std::vector<TRow> Rows;
  if (Checks.UseDatabase) FillFromDatabase(Rows);
  else CollectRows(Model, Rows);
  const size_t NSec = FSections.size();
  // These rows bring no finished lap time from the model, so their theoretical lap is summed from
  // the sections and ranked here.
  const bool Summed = Checks.ShowByDrivers || (Checks.AverageTimes && !Checks.BestRollingLap) || Checks.UseDatabase;
  std::vector<size_t> Order(Rows.size());
  if (Summed) {
    const auto& List = Model.Track().SectionList;
    for (TRow& R : Rows) {
      int64_t Sum = 0;
      for (size_t I = 0; I < NSec && I < List.size(); ++I) {
        // Only sections of type S add up to the lap; the other kinds may overlap them and would be
        // counted twice.
        if (!HasTypeLetter(List[I].SectionType, 'S')) continue;
        // One missing section makes the whole sum 0: 25,000, none and 30,000 give 0 and not a
        // false lap of 55,000.
        if (!R.Sec[I].Time || *R.Sec[I].Time <= 0) {
          Sum = 0;
          break;
        }
        Sum += *R.Sec[I].Time;
      }
      R.LapTime = Sum;
      if (Sum < 1) R.DeltaFL2OL = 0;
      else if (R.FLapTime) R.DeltaFL2OL = *R.FLapTime - Sum;
    }
    std::vector<size_t> Ranked;
    for (size_t K = 0; K < Rows.size(); ++K)
      if (Team.empty() || Model.TeamCar().Number.empty() || Rows[K].Class == Team) Ranked.push_back(K);
    // The lap times can be read without a test because the loop above gave each row one. The
    // stable sort leaves equal laps in row order, so the same input gives the same ranks.
    std::stable_sort(Ranked.begin(), Ranked.end(),
                     [&](size_t A, size_t B) { return *Rows[A].LapTime < *Rows[B].LapTime; });
    const int64_t Ref = Ranked.empty() ? 0 : *Rows[Ranked.front()].LapTime;
    for (size_t P = 0; P < Ranked.size(); ++P) {
      Rows[Ranked[P]].DeltaLap = *Rows[Ranked[P]].LapTime - Ref;
      Rows[Ranked[P]].Rank = static_cast<int64_t>(P + 1);
    }
  }
  // Section ranks and deltas: equal times take positions in row order.
  for (size_t I = 0; I < NSec; ++I) {
    std::vector<size_t> Ranked;
    for (size_t K = 0; K < Rows.size(); ++K) {
      const TOpt& T = Rows[K].Sec[I].Time;
      // Rows without a time, or of another class, get no rank or delta for this section.
      if (T && *T > 0 && (Team.empty() || Rows[K].Class == Team)) Ranked.push_back(K);
    }
    std::stable_sort(Ranked.begin(), Ranked.end(),
                     [&](size_t A, size_t B) { return *Rows[A].Sec[I].Time < *Rows[B].Sec[I].Time; });
    // The fastest row is the default reference. Times of 20,100, 20,300 and 20,300 get ranks 1, 2
    // and 3 and deltas 0, 200 and 200.
    int64_t Ref = Ranked.empty() ? 0 : *Rows[Ranked.front()].Sec[I].Time;
    // Searches only the rows ranked in this section. If the chosen car has no time here the
    // fastest stays the reference; if it has, faster rows get a negative delta.
    const auto RefOf = [&](const std::function<bool(const TRow&)>& Pick) -> std::optional<int64_t> {
      for (size_t K : Ranked)
        if (Pick(Rows[K])) return *Rows[K].Sec[I].Time;
      return std::nullopt;
    };
    if (Checks.VsP1) {
      if (auto V = RefOf([](const TRow& R) { return R.Rank && *R.Rank == 1; })) Ref = *V;
    } else if (Checks.VsCar && !CompareCarText.empty() && CompareCarIndex >= 0) {
      if (auto V = RefOf([&](const TRow& R) { return R.No == CompareCarText; })) Ref = *V;
    }
    for (size_t P = 0; P < Ranked.size(); ++P) {
      auto& S = Rows[Ranked[P]].Sec[I];
      S.Rank = static_cast<int64_t>(P + 1);
      S.Delta = *S.Time - Ref;
    }
  }
  // A refresh whose rows are those the table holds writes nothing (a lap
  // or a position that moved no best section of any row).
  if (Out.Built || !FWritten || *FWritten != Rows) {
    // After a build there is nothing to compare with, so all rows are inserted. The copy kept
    // below is what the next refresh compares against.
    WriteRows(Rows, Out.Built ? nullptr : FWritten.get());
    FWritten = std::make_unique<std::vector<TRow>>(Rows);
  }
  Out.Rows = Rows.size();
  // An empty result with "show all" off would leave a blank window, so the check is turned on and
  // the rows are gathered once more. With the check now on this cannot repeat.
  if (Rows.empty() && !Checks.ShowAll) {
    Checks.ShowAll = true;
    Out.ShowAllChecked = true;
    if (Stepped) {
      // The caller reads the database again, in its steps.
      Out.ReadAgain = true;
    } else {
      // The table is already the right one, so the second run does not ask for a new build; Built
      // keeps the value of the first.
      const TSplitOutcome Again = FormShow(Model, false);
      Out.Rows = Again.Rows;
    }
  }
  return Out;
}

// Stores the rows, by changing only those that differ from Held or by emptying the table and
// inserting all. Held must be what the table contains, in the same order, because rows are matched
// by position alone.
void TSplitAnalysis::WriteRows(const std::vector<TRow>& Rows, const std::vector<TRow>* Held) {
  DbTable& T = FTable->Table();
  // As many rows as the table holds: only the rows that changed are written
  // again, each in its place (the order of equal keys is the rows' order).
  const bool InPlace = Held && !Rows.empty() && Held->size() == Rows.size();
  if (!InPlace) FTable->Empty();
  // The sort index is put aside while writing: the record number below must mean the row's place
  // as inserted, and a changed key must not move a record under the loop. ApplySort brings the
  // order back.
  FTable->SetIndex("");
  // The table does not hold what Held says, so everything is written again. The call passes no
  // held rows and therefore cannot come back here.
  if (InPlace && T.RecordCount() != static_cast<int>(Rows.size())) {
    WriteRows(Rows, nullptr);
    return;
  }
  // Column numbers looked up once a refresh: a row sets every field.
  const auto Col = [&](const std::string& Label) { return T.ColumnIndex(FTable->SqlName(Label)); };
  const int CRank = Col("Rank"), CNo = Col("No"), CClass = Col("Class"), CRating = Col("Rating"),
            CDriver = Col("Driver"), CEngine = Col("Engine"), CLap = Col("LapTime"), CFLap = Col("FLapTime"),
            CDelta = Col("DeltaLap"), CFlOl = Col("DeltaFL2OL");
  std::vector<TGroupColumns> Sec;
  for (size_t I = 0; I < FSections.size(); ++I) {
    const int32_t Ix = static_cast<int32_t>(I);
    // A section without its own time field gets column -1 for the time, which the writing below
    // skips.
    Sec.push_back(GroupColumnsOf(Col, FSections[I], FOwnField[I], SplitDeltaField(Ix), SplitRankField(Ix),
                                 SplitLapField(Ix), SplitElapsedField(Ix), SplitTodField(Ix)));
  }
  // A new row leaves a value it lacks to the field; a row written again
  // empties it.
  const auto Put = [&](int C, const TOpt& V) {
    if (!InPlace)
      PutIf(T, C, V);
    else if (C >= 0)
      T.SetAt(C, V ? DbValue(*V) : DbValue());
  };
  for (size_t K = 0; K < Rows.size(); ++K) {
    const TRow& R = Rows[K];
    if (InPlace) {
      if (R == (*Held)[K]) continue;
      // Record numbers start at 1 and rows at 0, so row 4 is record 5.
      T.SetRecNo(static_cast<int>(K) + 1);
      T.Edit();
    } else {
      T.Insert();
    }
    Put(CRank, R.Rank);
    T.SetAt(CNo, DbValue(R.No));
    T.SetAt(CClass, DbValue(R.Class));
    T.SetAt(CRating, DbValue(R.Rating));
    T.SetAt(CDriver, DbValue(R.Driver));
    T.SetAt(CEngine, DbValue(R.Engine));
    Put(CLap, R.LapTime);
    Put(CFLap, R.FLapTime);
    Put(CDelta, R.DeltaLap);
    Put(CFlOl, R.DeltaFL2OL);
    for (size_t I = 0; I < R.Sec.size() && I < Sec.size(); ++I) {
      const auto& G = R.Sec[I];
      const TGroupColumns& C = Sec[I];
      for (const auto& [Column, Value] : {std::pair{C.Time, &G.Time}, std::pair{C.Delta, &G.Delta},
                                          std::pair{C.Rank, &G.Rank}, std::pair{C.Lap, &G.Lap},
                                          std::pair{C.Elapsed, &G.Elapsed}, std::pair{C.Tod, &G.Tod}})
        Put(Column, *Value);
    }
    T.Post();
  }
  ApplySort();
}

// Turns the chosen sort into the table's own field names. Fields this table lacks, such as a
// section of another track, are dropped, and when none is left the order is by rank. The table
// must exist.
void TSplitAnalysis::ApplySort() {
  std::vector<DbIndexColumn> Sql;
  for (DbIndexColumn C : SortIndexColumns(Sort)) {
    C.Field = FTable->SqlName(C.Field);
    if (!C.Field.empty()) Sql.push_back(C);
  }
  if (Sql.empty()) {
    FTable->SetIndex("Rank");
    return;
  }
  FTable->Table().SetIndexName(FTable->Table().FindOrCreateIndex(Sql));
}

// Returns false without changing the sort when there is no table or no field name.
bool TSplitAnalysis::SelectSort(const std::string& Field) {
  if (!FTable || Field.empty()) return false;
  return FTable->SelectSort(Sort, Field);
}

// Answers from the last FillGrid, not from the table. For a car with several driver rows it gives
// the time of the first row shown, and nothing when the car or section is unknown.
std::optional<int64_t> TSplitAnalysis::FilledTime(const std::string& No, const std::string& Section) const {
  const auto It = FFilled.find(No);
  if (It == FFilled.end()) return std::nullopt;
  for (size_t I = 0; I < FSections.size() && I < It->second.size(); ++I)
    if (FSections[I] == Section) return It->second[I];
  return std::nullopt;
}

// Turns the table into text in its present order, with the titles in row 0. It counts the matching
// records, makes sure the table fits the track, then formats row by row. The deltas come from the
// table, while the percentage and lap speed deltas also need the reference from the model.
TSplitGrid TSplitAnalysis::FillGrid(const TModelView& Model) {
  TSplitGrid G;
  FFilled.clear();
  G.Cells.push_back(Titles);
  if (!FTable || !FTable->Defined()) {
    RefillCount = 0;
    return G;
  }
  const ArrayOfCompetitors& Cars = Model.ViewCompetitors();
  const auto Valid = [&](int32_t Index) { return Index >= 0 && Index < static_cast<int32_t>(Cars.size()); };
  if (!CompareCarText.empty()) CompareCarIndex = Model.FindLiveCar(CompareCarText);
  const std::string Team = TeamClass(Model);
  if (!Team.empty()) {
    const auto& Cls = Model.ClassList();
    const int32_t Ci = Model.TeamCar().ClassIndex;
    P1Index = Ci >= 0 && Ci < static_cast<int32_t>(Cls.size()) ? Cls[static_cast<size_t>(Ci)].LeaderIndex : -1;
  } else {
    const auto& Order = Model.ViewOrder();
    P1Index = Order.size() >= 2 ? Order[1].CompetitorIndex : -1;
  }

  const TSessionInfo& Session = Model.LiveSession();
  // Stored times are divided by the factor and speeds multiplied by it; values below 1 count as 1.
  // With a factor of 10 a stored 900,000 is 90 seconds.
  const double K = Session.TimeFactor >= 1 ? Session.TimeFactor : 1;
  // Times show no more decimals than the session or the report setting allows. Speeds and
  // percentages take the report digits from 0 to 2, and 3 for other values.
  const int Dt = std::min<int>(Session.Decimals, Program.ReportDigits);
  const int Ds = Program.ReportDigits >= 0 && Program.ReportDigits <= 2 ? Program.ReportDigits : 3;
  // Lengths are taken in miles, and this factor turns the speeds into kilometres per hour for a
  // metric session.
  const double F = Session.Metric ? 1.609344 : 1.0;
  const double Length = Session.TrackLength;
  const bool Pct = Program.DeltaPercentage;
  const auto TimeText = [&](double Ms, int Decimals) {
    return Program.ShowMinutes ? FormatSeconds(Ms / 1000 / K, true, Decimals) : Fixed(Ms / 1000 / K, Decimals);
  };
  const auto& List = Model.Track().SectionList;
  const TLapTimes& SessionBest = Model.SessionBestSectors();

  // The reference lap of the Delta column.
  const auto CarLap = [&](int32_t Index, bool Positive) -> std::optional<int64_t> {
    // Positive is asked for when deltas are percentages, because they are divided by this lap; a
    // car without a usable lap is then passed over for the next reference.
    if (!Valid(Index)) return std::nullopt;
    const int64_t V = Cars[static_cast<size_t>(Index)].BestSectors.LapTime;
    if (Positive && V <= 0) return std::nullopt;
    return V;
  };
  std::optional<int64_t> RefChoice;
  if (Checks.VsP1) RefChoice = CarLap(P1Index, Pct);
  if (!RefChoice && Checks.VsCar) RefChoice = CarLap(CompareCarIndex, Pct);
  const double Ref = static_cast<double>(RefChoice ? *RefChoice : SessionBest.LapTime);
  // Uses the same order for one section: P1, the compare car, the session's best. The result can
  // be 0, so the caller tests it before dividing.
  const auto RefSec = [&](size_t I) -> double {
    const auto Of = [&](int32_t Index) -> std::optional<double> {
      if (!Valid(Index)) return std::nullopt;
      const auto& S = Cars[static_cast<size_t>(Index)].BestSectors.Sections;
      if (I >= S.size()) return std::nullopt;
      return S[I].SectionTime;
    };
    std::optional<double> V;
    if (Checks.VsP1) V = Of(P1Index);
    if (!V && Checks.VsCar) V = Of(CompareCarIndex);
    if (V) return *V;
    return I < SessionBest.Sections.size() ? SessionBest.Sections[I].SectionTime : 0;
  };

  const size_t Width = Titles.size();
  DbTable& T = FTable->Table();
  TRowFields Get(*FTable);
  const auto Int = &TRowFields::Int;
  // Grows the rows and columns as needed. Growing can move the strings, so the returned reference
  // is for immediate use and must not be kept across another call.
  const auto Cell = [&](size_t Row, size_t Col) -> std::string& {
    if (G.Cells.size() <= Row) G.Cells.resize(Row + 1, std::vector<std::string>(Width));
    auto& R = G.Cells[Row];
    if (R.size() <= Col) R.resize(Col + 1);
    return R[Col];
  };
  // The class filter: records of the team car's class only.
  std::vector<int> Records;
  T.First();
  for (int RecNo = 1; !T.Eof(); T.Next(), ++RecNo)
    if (Team.empty() || Get("Class").AsString() == Team) Records.push_back(RecNo);
  const size_t Count = Records.size();
  // The rows are made before they are filled because the layout sorted by sections writes to rows
  // by rank, ahead of the current one. With no records one blank row stays under the titles.
  G.Cells.resize(std::max<size_t>(Count, 1) + 1, std::vector<std::string>(Width));

  // A table made for another track (sections learnt or redefined since) is
  // made again, whether or not it holds rows yet.
  for (size_t I = 0; I < List.size(); ++I) {
    if (I < FSections.size() && FSections[I] == List[I].Name && FTable->HasField(List[I].Name)) continue;
    ++RefillCount;
    // The counter stops endless recursion. A first mismatch makes the table again and fills once
    // more; if that inner fill still finds one, the count is 2 and it returns what it has. Both
    // ask the caller for new column widths.
    if (RefillCount < 2) {
      FormShow(Model, true);
      G = FillGrid(Model);
    }
    G.RecomputeAsked = true;
    RefillCount = 0;
    return G;
  }
  size_t Row = 0;
  T.First();
  for (int RecNo = 1; !T.Eof(); T.Next(), ++RecNo) {
    if (!Team.empty() && Get("Class").AsString() != Team) continue;
    ++Row;
    std::vector<TOpt>* Filled = nullptr;
    {
      // Only the first row of a car number records its times for FilledTime; Filled stays null for
      // the driver rows that follow.
      auto [It, New] = FFilled.try_emplace(Get("No").AsString());
      if (New) {
        It->second.resize(FSections.size());
        Filled = &It->second;
      }
    }
    const char* Identity[] = {"IDX", "Rank", "No", "Class", "Driver"};
    for (size_t C = 0; C < 5; ++C) {
      const DbValue V = Get(Identity[C]);
      if (!V.IsNull()) Cell(Row, C) = V.AsString();
    }
    const TOpt L = Int(Get("LapTime"));
    const bool Speed = Checks.ShowAsSpeed && Length > 0;
    if (L && *L > 0) {
      const double Lv = static_cast<double>(*L);
      // The stored time is in milliseconds at factor 1, so 2.5 miles in 90,000 give 2.5 / 90,000 *
      // 3,600,000 = 100.000 miles per hour.
      Cell(Row, 5) = Speed ? Fixed(F * Length / Lv * 3600000 * K, 3) : Program.ShowMinutes ? TimeText(Lv, Dt)
                                                                                            : Fixed(Lv / 1000 / K, Session.Decimals);
      const double D = static_cast<double>(Int(Get("DeltaLap")).value_or(0));
      if (Speed) {
        // The lap's speed minus the reference's, so a slower lap is negative: over 2.5 miles
        // 90,000 against 80,000 gives 100 - 112.5 = -12.5.
        if (Ref > 0) Cell(Row, 6) = Fixed((1 / Lv - 1 / Ref) * F * Length * 3600000 * K, Ds);
      } else if (Pct) {
        // The sign is turned so that slower is negative here too: 900 behind a reference of 90,000
        // gives -1 percent.
        if (Ref > 0) Cell(Row, 6) = Fixed(-D / Ref * 100, Ds);
      } else {
        Cell(Row, 6) = Fixed(D / 1000 / K, Dt);
      }
      const TOpt Fv = Int(Get("DeltaFL2OL"));
      // A best lap faster than the theoretical one is shown only for averages, where the sum of
      // average sections can well be slower than the best lap.
      if (Fv && (*Fv >= 0 || Checks.AverageTimes)) {
        const double Fd = static_cast<double>(*Fv);
        if (Speed && Fd > 0) Cell(Row, 7) = Fixed((1 / Lv - 1 / (Lv + Fd)) * F * Length * 3600000 * K, Ds);
        else if (Pct) Cell(Row, 7) = Fixed(-Fd / Lv * 100, Ds);
        else Cell(Row, 7) = Fixed(Fd / 1000 / K, Dt);
      }
    }
    for (size_t I = 0; I < List.size(); ++I) {
      const TSectionData& Sec = List[I];
      const int32_t Ix = static_cast<int32_t>(I);
      const TOpt V = Int(Get(Sec.Name));
      if (Filled) (*Filled)[I] = V;
      // Zero, negative and no-time values leave the section's cells blank.
      const bool Shown = V && *V > 0 && *V < kSplitNoTime;
      // A section of type T is shown as a speed even when times are chosen, provided its length is
      // known.
      const bool AsSpeed = (Checks.ShowAsSpeed || HasTypeLetter(Sec.SectionType, 'T')) && Sec.Length > 0;
      std::string VText, DText;
      if (Shown) {
        const double Vv = static_cast<double>(*V);
        VText = AsSpeed ? Fixed(F * Sec.Length / Vv * 3600 * 1000 * K, Ds) : TimeText(Vv, Dt);
        if (const TOpt D = Int(Get(SplitDeltaField(Ix)))) {
          const double Dv = static_cast<double>(*D);
          if (Pct) {
            const double Rs = RefSec(I);
            if (Rs != 0) DText = Fixed(-Dv / Rs * 100, Ds);
          } else if (AsSpeed) {
            // Time minus delta gives back the reference time, which must be positive to divide by.
            // The result is the speed missing to the reference: half a mile in 18,000 with a delta
            // of 2,000 gives 112.5 - 100 = 12.5.
            if (Vv - Dv > 0) DText = Fixed((1 / (Vv - Dv) - 1 / Vv) * F * Sec.Length * 3600000 * K, Ds);
          } else {
            DText = Fixed(Dv / 1000 / K, Dt);
          }
        }
      }
      // Section 2 in groups of six starts at column 8 + 2 * 6 = 20.
      const size_t Col = static_cast<size_t>(FirstSectionCol) + I * static_cast<size_t>(SectionColumns);
      const TOpt Rank = Int(Get(SplitRankField(Ix)));
      const auto Where = [&](size_t R, size_t C0) {
        if (Checks.AverageTimes) return;  // the statistics cells stay empty
        if (const TOpt Lp = Int(Get(SplitLapField(Ix)))) Cell(R, C0) = std::to_string(*Lp);
        if (const TOpt E = Int(Get(SplitElapsedField(Ix))))
          Cell(R, C0 + 1) = FormatSeconds(static_cast<double>(*E) / 1000 / K, true, Session.Decimals);
        if (const TOpt Td = Int(Get(SplitTodField(Ix))))
          Cell(R, C0 + 2) = FormatSeconds(static_cast<double>(*Td) / 1000 / K, true, Session.Decimals);
      };
      if (Checks.SortBySections) {
        // In this layout each section group is a ranking of its own: the cells go to the row of
        // the section rank, not the car's row, and the car number is repeated in each group. A car
        // without a rank, or with one beyond the rows, is left out of that group.
        if (!Rank || *Rank <= 0) continue;
        const size_t R2 = static_cast<size_t>(*Rank);
        if (R2 >= G.Cells.size()) continue;
        Cell(R2, Col) = Get("No").AsString();
        if (!Shown) continue;
        Cell(R2, Col + 1) = VText;
        Cell(R2, Col + 2) = DText;
        Where(R2, Col + 3);
      } else {
        if (!Shown) continue;
        Cell(Row, Col) = VText;
        Cell(Row, Col + 1) = DText;
        if (Rank) Cell(Row, Col + 2) = std::to_string(*Rank);
        Where(Row, Col + 3);
      }
    }
    // The two closing columns follow the last section group, so four groups of six put "Rating" at
    // column 32 and "Engine" at 33.
    const size_t RatingCol = static_cast<size_t>(FirstSectionCol) + List.size() * static_cast<size_t>(SectionColumns);
    if (Checks.ShowByDrivers) Cell(Row, RatingCol) = Get("Rating").AsString();
    if (Checks.Engine) Cell(Row, RatingCol + 1) = Get("Engine").AsString();
  }
  // A completed fill clears the counter, so a later track change gets its own attempt at making
  // the table again.
  RefillCount = 0;
  return G;
}

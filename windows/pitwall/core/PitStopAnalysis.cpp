/*
 * Turns the pit stops recorded for the live cars into rows of a table in an in-memory database,
 * and works out how its cells, widths and sort order look. A refresh builds plain rows from the
 * session model under FeedBufferLock, then writes them in one transaction, keyed by car and lap,
 * lets SQL derive the totals and puts the filter back. Rows refer to fields by their index in the
 * field list, so that list ties together row building, table layout, filtering and sorting. The
 * cell look and column width are computed from the arguments passed in, without reading the model
 * or the table.
 */
#include "windows/pitwall/core/PitStopAnalysis.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <unordered_map>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/SectionTimes.h"
#include "model/Settings.h"
#include "platform/db/DbFilterText.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"

namespace {

using F = DbFieldType;

// The cast to unsigned char is needed because toupper is undefined for negative char values, which
// bytes above 127 can be.
std::string UpperText(std::string S) {
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

// Commas are put round both the list and the number so that whole entries match: "1" is not found
// in "11,21". Blanks are not trimmed, so "1, 2" does not contain "2".
bool InList(const std::string& List, const std::string& Number) {
  return !List.empty() && ("," + List + ",").find("," + Number + ",") != std::string::npos;
}

// Laps are indexed by their lap number. Callers use this test before indexing, since they often
// ask for laps before the first or after the latest one, such as L - 4 or L + 5.
bool HasLap(const TLapTimesArray& Laps, int32_t N) { return N >= 0 && static_cast<size_t>(N) < Laps.size(); }

// Section S of lap N, when the lap exists and has it.
std::optional<int32_t> SectionOf(const TLapTimesArray& Laps, int32_t N, int32_t S) {
  if (!HasLap(Laps, N) || S < 0) return std::nullopt;
  const auto& Sections = Laps[static_cast<size_t>(N)].Sections;
  if (static_cast<size_t>(S) >= Sections.size()) return std::nullopt;
  return Sections[static_cast<size_t>(S)].SectionTime;
}

}  // namespace

// The position in this list is the index stored in TPitStopRow::Values, and the list also gives
// the order of the table's columns. Name is what callers and filters use; Column is the SQL name,
// which differs where a plus or minus sign would read as arithmetic in an unquoted statement.
const std::vector<TPitStopField>& PitStopFields() {
  static const std::vector<TPitStopField> Fields = {
      {"P", "P", F::Text, 3},
      {"Car", "Car", F::Text, 3},
      {"Class", "Class", F::Text, 20},
      {"Driver", "Driver", F::Text, 16},
      {"Stop", "Stop", F::Int32, 0},
      {"Lap", "Lap", F::Int32, 0},
      {"BaseLap", "BaseLap", F::Float, 0},
      {"InLap", "InLap", F::Float, 0},
      {"PitLane", "PitLane", F::Float, 0},
      {"OutLap", "OutLap", F::Float, 0},
      {"Total", "Total", F::Float, 0},
      {"Average", "Average", F::Float, 0},
      {"TimeLost", "TimeLost", F::Float, 0},
      {"Pit-4", "PitM4", F::Float, 0},
      {"Pit-3", "PitM3", F::Float, 0},
      {"Pit-2", "PitM2", F::Float, 0},
      {"Pit-1", "PitM1", F::Float, 0},
      {"Pit+1", "PitP1", F::Float, 0},
      {"Pit+2", "PitP2", F::Float, 0},
      {"Pit+3", "PitP3", F::Float, 0},
      {"Pit+4", "PitP4", F::Float, 0},
      {"Flag", "Flag", F::Text, 1},
      {"InRank", "InRank", F::Int32, 0},
      {"OutRank", "OutRank", F::Int32, 0},
      {"ElapsedTime", "ElapsedTime", F::Float, 0},
      {"StintTime", "StintTime", F::Float, 0},
      {"ClsInRank", "ClsInRank", F::Int32, 0},
      {"ClsOutRank", "ClsOutRank", F::Int32, 0},
      {"InDriver", "InDriver", F::Text, 16},
      {"OutElapsedTime", "OutElapsedTime", F::Float, 0},
      {"GapOnTrack", "GapOnTrack", F::Float, 0},
      {"LSP", "LSP", F::Int32, 0},
      {"GL", "GL", F::Int32, 0},
      {"YL", "YL", F::Int32, 0},
      {"FuelUsed", "FuelUsed", F::Float, 0},
      {"FuelEconomy", "FuelEconomy", F::Float, 0},
      {"TOD", "TOD", F::Float, 0},
      {"Engine", "Engine", F::Text, 20},
  };
  return Fields;
}

// Resolves a shown name or a column name, in any case, to the field's index: "Pit+1", "pit+1" and
// "PITP1" give the same one. An unknown name gives -1.
int PitStopFieldIndex(const std::string& Name) {
  // Rows set every field by name: the names are looked up in a map, exact
  // spelling first.
  static const auto Index = [] {
    std::unordered_map<std::string, int> M;
    const auto& Fields = PitStopFields();
    for (size_t I = 0; I < Fields.size(); ++I) {
      for (const char* N : {Fields[I].Name, Fields[I].Column}) {
        // emplace leaves an existing key alone, so if two names ever clashed, the field listed
        // first would keep the key.
        M.emplace(N, static_cast<int>(I));
        M.emplace(UpperText(N), static_cast<int>(I));
      }
    }
    return M;
  }();
  if (auto It = Index.find(Name); It != Index.end()) return It->second;
  if (auto It = Index.find(UpperText(Name)); It != Index.end()) return It->second;
  return -1;
}

// An unknown name comes back unchanged, so a caller that needs to detect one must use
// PitStopFieldIndex.
std::string PitStopColumn(const std::string& Name) {
  const int I = PitStopFieldIndex(Name);
  return I < 0 ? Name : PitStopFields()[static_cast<size_t>(I)].Column;
}

// Converts session time units to seconds: 65000 units at factor 1 and 650000 at factor 10 both
// give 65.0. A factor below 1 is taken as 1, which rules out a division by zero.
double StopSeconds(int64_t Time, int32_t TimeFactor) {
  return static_cast<double>(Time) / 1000.0 / static_cast<double>(std::max<int32_t>(1, TimeFactor));
}

// Gives the in-lap time of a stop on lap L, or nothing while it is not known. Nothing means the
// field is not set in the row, so a later refresh can still supply it.
std::optional<double> StopInLap(const TLapTimesArray& Laps, int32_t L, const TStopTrack& T, int32_t K) {
  const int32_t IL = T.InLapIndex;
  if (T.SpansTwoLaps()) {
    if (auto S = SectionOf(Laps, L, IL)) return StopSeconds(*S, K);
    return std::nullopt;
  }
  if (!HasLap(Laps, L) || IL < 0) return std::nullopt;
  const auto S = SectionOf(Laps, L, IL);
  // With the pit-in line after the pit-out line, a positive section time of lap L is enough.
  if (T.PitInLine > T.PitOutLine && S && *S > 0) return StopSeconds(*S, K);
  // With the lines the other way round, the value still comes from lap L, but it is held back
  // until lap L + 1 has an entry for the same section. Equal line indexes give no in-lap.
  if (T.PitInLine < T.PitOutLine && HasLap(Laps, L + 1) &&
      Laps[static_cast<size_t>(L + 1)].Sections.size() > static_cast<size_t>(IL) && S)
    return StopSeconds(*S, K);
  return std::nullopt;
}

// Gives the out-lap time. Where the stop spans two laps it is a section of lap L + 1, otherwise it
// is looked for in lap L first. Unlike StopInLap it can answer 0.0, which is stored but keeps the
// row out of the totals, because those need OutLap > 0.
std::optional<double> StopOutLap(const TLapTimesArray& Laps, int32_t L, const TStopTrack& T, int32_t K) {
  const int32_t OL = T.OutLapIndex;
  if (T.SpansTwoLaps()) {
    if (auto S = SectionOf(Laps, L + 1, OL)) return StopSeconds(*S, K);
    return std::nullopt;
  }
  if (!HasLap(Laps, L)) return std::nullopt;
  const auto S = SectionOf(Laps, L, OL);
  if (OL > 0 && T.PitInLine > T.PitOutLine && S && *S > 0) return StopSeconds(*S, K);
  // A zero section in lap L means the time is taken from the same section of lap L + 1, and 0.0
  // stands in until that lap exists.
  if (OL >= 0 && T.PitInLine < T.PitOutLine && S) {
    if (*S > 0) return StopSeconds(*S, K);
    if (auto Next = SectionOf(Laps, L + 1, OL)) return StopSeconds(*Next, K);
    return 0.0;
  }
  return 0.0;
}

// Gives the lap time a stop is compared with. Without VsLeader it is the car's own lap before the
// stop, so a stop on lap 1 has none. With VsLeader it is a lap of a reference car that was running
// while this car stopped. Find may return null, and the pointers it gives are used only within
// this call.
std::optional<double> StopBaseLap(const TCompetitorInfo& Car, int32_t L, bool VsLeader,
                                  const std::vector<std::vector<TLapInfo>>& Order,
                                  const std::function<const TCompetitorInfo*(const std::string&)>& Find, int32_t K) {
  const TLapTimesArray& Laps = Car.LapTimes;
  if (!VsLeader) {
    if (L > 1 && HasLap(Laps, L - 1)) return StopSeconds(Laps[static_cast<size_t>(L - 1)].LapTime, K);
    return std::nullopt;
  }
  // The order of a lap starts at slot 1, so a lap with fewer than two entries has no leader.
  if (L < 0 || static_cast<size_t>(L) >= Order.size() || Order[static_cast<size_t>(L)].size() < 2) return std::nullopt;
  const TCompetitorInfo* Leader = Find(Order[static_cast<size_t>(L)][1].Number);
  if (!Leader || !HasLap(Leader->LapTimes, L)) return std::nullopt;
  const int64_t Own = HasLap(Laps, L) ? Laps[static_cast<size_t>(L)].ElapsedTime : 0;
  // -1 marks a car that reached lap L before the car listed first for it. ApplyTotals requires
  // BaseLap > 0, so such a row gets no TimeLost.
  if (Leader->LapTimes[static_cast<size_t>(L)].ElapsedTime > Own) return -1.0;
  const int32_t Last = static_cast<int32_t>(Order.size()) - 1;
  int32_t J = std::min(L + 1, Last);
  const TCompetitorInfo* Ref = nullptr;
  // Takes the first car in the order of the next lap that Find can resolve, passing over empty
  // slots and unknown numbers.
  for (size_t P = 1; P < Order[static_cast<size_t>(J)].size() && !Ref; ++P)
    if (!Order[static_cast<size_t>(J)][P].Number.empty()) Ref = Find(Order[static_cast<size_t>(J)][P].Number);
  if (!Ref) return std::nullopt;
  // Walks forward to the reference car's first lap that ended at or after this car's time, then
  // steps back one. With L = 20, Own at 2000 s and the reference car crossing at 1950 s on lap 21
  // and 2040 s on lap 22, J goes from 21 to 22 and back to 21.
  while (J < Last && HasLap(Ref->LapTimes, J) && Ref->LapTimes[static_cast<size_t>(J)].ElapsedTime > 0 &&
         Ref->LapTimes[static_cast<size_t>(J)].ElapsedTime < Own)
    ++J;
  --J;
  // A lap whose status is not "T" is passed over for the one before it. This is done once, so the
  // earlier lap is used whatever its own status is.
  if (HasLap(Ref->LapTimes, J) && Ref->LapTimes[static_cast<size_t>(J)].LapStatus != "T" && J >= 2) --J;
  if (!HasLap(Ref->LapTimes, J)) return std::nullopt;
  return StopSeconds(Ref->LapTimes[static_cast<size_t>(J)].LapTime, K);
}

// Replaces the value if the field is already set, so each index occurs once in Values. A name that
// is not in the field list is ignored without an error.
void TPitStopRow::Set(const std::string& Field, DbValue Value) {
  const int I = PitStopFieldIndex(Field);
  if (I < 0) return;
  for (auto& [Index, V] : Values)
    if (Index == I) {
      V = std::move(Value);
      return;
    }
  Values.emplace_back(I, std::move(Value));
}

// An unset field and an unknown name both give a default DbValue; use Has to tell whether a field
// was set.
DbValue TPitStopRow::Get(const std::string& Field) const {
  const int I = PitStopFieldIndex(Field);
  for (const auto& [Index, V] : Values)
    if (Index == I) return V;
  return DbValue();
}

bool TPitStopRow::Has(const std::string& Field) const {
  const int I = PitStopFieldIndex(Field);
  return std::any_of(Values.begin(), Values.end(), [I](const auto& P) { return P.first == I; });
}

// The order of the tests matters. A selected car or a team car is listed before the class and
// ShowAll options are looked at, so those options cannot hide it. For the others, ShowAll is
// required, and the class items count once there are at least two classes; a class without an item
// is shown.
bool PitStopCarChosen(const TCompetitorInfo& C, const TPitStopOptions& O) {
  if (C.Selected || InList(TeamCarNumbers, C.Number)) return true;
  if (O.ExcludeOtherClasses && !TeamCarInfo.ClassName.empty() && C.ClassName != TeamCarInfo.ClassName) return false;
  if (!O.ShowAll) return false;
  bool Chosen = ClassList.size() < 2;
  if (!Chosen) {
    const auto It = O.ClassItems.find(C.ClassName);
    Chosen = It == O.ClassItems.end() || It->second;
  }
  // Numbers starting with "SC" or "E" are left out here, but a selected or team car with such a
  // number has already been accepted above.
  if (Chosen && (C.Number.starts_with("SC") || C.Number.starts_with("E"))) return false;
  return Chosen;
}

namespace {

struct TAnalysisStint {
  int32_t GL = 0;
  int32_t YL = 0;
};

// Counts the laps From to To, both included. A lap missing from the array counts as GL, so GL + YL
// equals the number of laps asked for: laps 3 to 5 with a "Y" status on lap 4 give GL 2 and YL 1.
TAnalysisStint CountStint(const TLapTimesArray& Laps, int32_t From, int32_t To) {
  TAnalysisStint S;
  for (int32_t N = From; N <= To; ++N) {
    if (HasLap(Laps, N) && Laps[static_cast<size_t>(N)].TrackStatus.starts_with("Y"))
      ++S.YL;
    else
      ++S.GL;
  }
  return S;
}

// Adds the distance of each kind of lap divided by its economy: 20 GL laps of length 3 at 5 and 2
// YL laps at 6 give 12 + 1 = 13 before any metric scaling. Both economies must be positive,
// otherwise the field stays unset and nothing is divided by zero.
void SetFuel(TPitStopRow& R, const TCompetitorInfo& C, const TAnalysisStint& S) {
  if (!(C.FuelEconomyGreen > 0 && C.FuelEconomyYellow > 0)) return;
  const double Length = LiveSession.TrackLength;
  double Fuel = S.GL * Length / C.FuelEconomyGreen + S.YL * Length / C.FuelEconomyYellow;
  if (LiveSession.Metric) Fuel *= 3.7854118;
  R.Set("FuelUsed", Fuel);
}

std::string DriverOf(const TLapTimesArray& Laps, int32_t N) {
  return HasLap(Laps, N) ? Laps[static_cast<size_t>(N)].Driver : std::string();
}

// A missing or zero lap leaves the field unset rather than zero. WriteRow depends on this, since a
// null PitP4 tells it that a row is still incomplete.
void SetLapTime(TPitStopRow& R, const std::string& Field, const TLapTimesArray& Laps, int32_t N, int32_t K) {
  if (HasLap(Laps, N) && Laps[static_cast<size_t>(N)].LapTime > 0)
    R.Set(Field, StopSeconds(Laps[static_cast<size_t>(N)].LapTime, K));
}

// The pointer leads into LiveCompetitors, so it must not be kept after FeedBufferLock is released.
const TCompetitorInfo* FindLive(const std::string& Number) {
  const int32_t I = FindCompetitor(Number, -1, false);
  return I >= 0 && static_cast<size_t>(I) < LiveCompetitors.size() ? &LiveCompetitors[static_cast<size_t>(I)] : nullptr;
}

// Builds the row of stop D of a car from the live model, so the caller must hold FeedBufferLock.
// Fields whose laps have not been driven yet stay unset; the same stop is built again at the next
// refresh and WriteRow fills them in then.
TPitStopRow StopRow(const TCompetitorInfo& C, size_t D, const TStopTrack& T, const TPitStopOptions& O) {
  const int32_t K = LiveSession.TimeFactor;
  const TSectionTimes& E = C.PitStopList[D];
  const TLapTimesArray& Laps = C.LapTimes;
  const int32_t L = E.Lap;
  TPitStopRow R;
  if (HasLap(Laps, L)) R.Set("P", std::to_string(Laps[static_cast<size_t>(L)].Rank));
  R.Set("Car", C.Number);
  R.Set("Class", C.ClassName);
  // The order of the pit lines decides which lap names the driver: lap L when the pit-out index is
  // the lower one, otherwise lap L - 1.
  const bool CrossesControl = PitOutLineIndex < PitInLineIndex;
  if (HasLap(Laps, L) && !DriverOf(Laps, L).empty())
    R.Set("Driver", CrossesControl ? DriverOf(Laps, L) : DriverOf(Laps, L - 1));
  else
    R.Set("Driver", C.LastName);
  R.Set("InDriver", HasLap(Laps, L + 1) && !DriverOf(Laps, L + 1).empty() ? DriverOf(Laps, L + 1) : C.LastName);
  int64_t Stint = static_cast<int64_t>(E.ElapsedTime) - E.SectionTime;
  // The first stint counts from zero, later ones from the elapsed time of the stop before.
  if (D > 0) Stint -= C.PitStopList[D - 1].ElapsedTime;
  R.Set("StintTime", StopSeconds(Stint, K));
  R.Set("Lap", L);
  // Without an elapsed time the value is derived from the date times. These count in days, hence
  // the 86400 seconds: a difference of 0.25 gives 21600 s.
  if (E.ElapsedTime > 0)
    R.Set("ElapsedTime", StopSeconds(E.ElapsedTime, K));
  else if (LiveSession.StartDateTime > 0)
    R.Set("ElapsedTime", (E.StartDateTime - LiveSession.StartDateTime) * 86400.0);
  R.Set("Stop", static_cast<int32_t>(D));
  // Laps since the previous stop, or since the start for the first one. A stop on lap 12 after one
  // on lap 5 gives 7, and the count below then covers laps 6 to 12.
  const int32_t LSP = D == 0 ? L : L - C.PitStopList[D - 1].Lap;
  R.Set("LSP", LSP);
  const TAnalysisStint S = CountStint(Laps, L - LSP + 1, L);
  R.Set("GL", S.GL);
  R.Set("YL", S.YL);
  SetFuel(R, C, S);
  // The comparison with the leader applies to run type "R" alone; in other runs the car's own
  // previous lap is used even if the option is on.
  if (auto B = StopBaseLap(C, L, LiveSession.RunType == "R" && O.TimelostVsLeader, PerLapOrder, FindLive, K))
    R.Set("BaseLap", *B);
  R.Set("PitLane", StopSeconds(E.SectionTime, K));
  if (E.TOD > 0)
    R.Set("TOD", StopSeconds(E.TOD, K));
  else if (L >= 1 && HasLap(Laps, L))
    R.Set("TOD", StopSeconds(Laps[static_cast<size_t>(L)].TOD, K));
  R.Set("Flag", E.TrackStatus);
  R.Set("GapOnTrack", StopSeconds(E.GapOnTrack, K));
  const double PitLane = StopSeconds(E.SectionTime, K);
  // The elapsed time is read back from the row so that a value derived from the date times above
  // is used as well.
  if (PitLane > 0)
    R.Set("OutElapsedTime", R.Get("ElapsedTime").AsFloat() + PitLane);
  else
    R.Set("OutElapsedTime", StopSeconds(E.ElapsedTime, K));

  const bool Two = T.SpansTwoLaps();
  if (auto V = StopInLap(Laps, L, T, K)) R.Set("InLap", *V);
  if (auto V = StopOutLap(Laps, L, T, K)) R.Set("OutLap", *V);
  // The ranks come from the laps on either side of the stop: lap L - 1 for in, lap L + 1 for out.
  // The out ranks therefore stay unset until the car has a lap L + 1.
  if ((Two || HasLap(Laps, L)) && HasLap(Laps, L - 1)) {
    R.Set("InRank", Laps[static_cast<size_t>(L - 1)].Rank);
    R.Set("ClsInRank", Laps[static_cast<size_t>(L - 1)].ClassRank);
  }
  if ((Two || HasLap(Laps, L)) && HasLap(Laps, L + 1)) {
    R.Set("OutRank", Laps[static_cast<size_t>(L + 1)].Rank);
    R.Set("ClsOutRank", Laps[static_cast<size_t>(L + 1)].ClassRank);
  }
  // When the stop spans two laps, lap L + 1 is the out-lap and the laps after the stop start one
  // later: for L = 10, Pit+1 is lap 12, otherwise lap 11. The two display options are looked at
  // only in the two-lap case.
  for (int32_t N = 1; N <= 4; ++N) {
    if (!Two || O.ShowPrePitLaptimes) SetLapTime(R, "Pit-" + std::to_string(N), Laps, L - N, K);
    if (!Two || O.ShowPostPitLaptimes) SetLapTime(R, "Pit+" + std::to_string(N), Laps, Two ? L + N + 1 : L + N, K);
  }
  R.Set("Engine", C.Engine);
  return R;
}

// Tells whether the car's last stint needs a closing row. Only the first letter of each status
// counts. The last stop must lie before the car's current lap, since a row for the same lap would
// have the same Car and Lap key as that stop.
bool WantsFinishRow(const TCompetitorInfo& C, const TPitStopOptions& O) {
  const std::string Flag = LiveSession.TrackStatus.substr(0, 1);
  if (!(Flag == "C" || Flag == "K" || Flag == "U") || !O.AddPitStopAtChecker) return false;
  const std::string Own = C.TrackStatus.substr(0, 1);
  if (!(Own == "C" || Own == "K")) return false;
  return C.PitStopList.empty() || C.PitStopList.back().Lap < C.Laps;
}

// Closes the last stint as if the car stopped on its current lap, taking the totals from the car's
// own record. It never sets PitP4, so WriteRow does not see the row as complete and updates it at
// each refresh that builds it again.
TPitStopRow FinishRow(const TCompetitorInfo& C, const TPitStopOptions& O) {
  const int32_t K = LiveSession.TimeFactor;
  const TLapTimesArray& Laps = C.LapTimes;
  const int32_t N = C.Laps;
  const bool Stops = !C.PitStopList.empty();
  TPitStopRow R;
  R.Set("P", std::to_string(C.Rank));
  R.Set("Car", C.Number);
  R.Set("Class", C.ClassName);
  R.Set("Driver", HasLap(Laps, N) && !DriverOf(Laps, N).empty() ? DriverOf(Laps, N) : C.LastName);
  R.Set("StintTime", StopSeconds(C.ElapsedTime - (Stops ? C.PitStopList.back().ElapsedTime : 0), K));
  R.Set("Lap", N);
  R.Set("ElapsedTime", StopSeconds(C.ElapsedTime, K));
  R.Set("Stop", static_cast<int32_t>(C.PitStopList.size()) + 2);
  // A car that never stopped has driven one stint of N laps; otherwise the stint starts on the lap
  // after its last stop.
  const int32_t LSP = Stops ? N - C.PitStopList.back().Lap : N;
  R.Set("LSP", LSP);
  const TAnalysisStint S = CountStint(Laps, N - LSP + 1, N);
  R.Set("GL", S.GL);
  R.Set("YL", S.YL);
  SetFuel(R, C, S);
  // The zeros fill the columns while keeping this row out of the totals, as each UPDATE in
  // ApplyTotals asks for values above zero.
  if (LiveSession.RunType == "R") {
    R.Set("BaseLap", 0.0);
    R.Set("PitLane", 0.0);
    R.Set("TOD", StopSeconds(C.TOD, K));
    R.Set("Flag", C.TrackStatus);
    R.Set("GapOnTrack", StopSeconds(C.GapOnTrack, K));
    R.Set("InLap", 0.0);
    R.Set("OutLap", 0.0);
    R.Set("InRank", C.Rank);
    R.Set("OutRank", C.Rank);
    R.Set("ClsInRank", C.ClassRank);
    R.Set("ClsOutRank", C.ClassRank);
    if (O.ShowPrePitLaptimes)
      for (int32_t I = 1; I <= 4; ++I) SetLapTime(R, "Pit-" + std::to_string(I), Laps, N - I, K);
  }
  R.Set("Engine", C.Engine);
  return R;
}

}  // namespace

// Reads live data throughout, so the caller holds FeedBufferLock; the result is used after the
// lock is released. The track lines are gathered once, so all rows of one refresh use the same
// layout.
TPitStopRows BuildPitStopRows(const TPitStopOptions& O) {
  TPitStopRows Out;
  TStopTrack T;
  T.ControlLine = TrackData.ControlLine;
  T.PitControlLine = TrackData.PitControlLine;
  T.InLapIndex = TrackData.InLapIndex;
  T.OutLapIndex = TrackData.OutLapIndex;
  T.PitInLine = PitInLineIndex;
  T.PitOutLine = PitOutLineIndex;
  Out.SeparatePitControl = T.SeparatePitControl();
  for (const TCompetitorInfo& C : LiveCompetitors) {
    if (!PitStopCarChosen(C, O)) continue;
    Out.ListedCars.push_back(C.Number);
    // Entries with a lap below 1 get no row, but D still counts them, so the stop number and the
    // previous-stop lookup in StopRow follow the positions in the full list.
    for (size_t D = 0; D < C.PitStopList.size(); ++D)
      if (C.PitStopList[D].Lap >= 1) Out.Rows.push_back(StopRow(C, D, T, O));
    if (WantsFinishRow(C, O)) Out.Rows.push_back(FinishRow(C, O));
  }
  return Out;
}

// Excluding non-green stops takes precedence, and the custom filter is then not even parsed. A
// text that cannot be parsed returns with Error set and no tree.
TPitStopFilter PitStopFilterFor(const TPitStopOptions& O) {
  TPitStopFilter Filter;
  if (O.ExcludeNonGreenStops) {
    Filter.On = true;
    Filter.Tree = DbFilterLeaf(DbEq("Flag", "G"));
  } else if (O.CustomFilterOn) {
    std::vector<std::string> Names;
    for (const TPitStopField& Field : PitStopFields()) Names.push_back(Field.Name);
    std::string Error;
    auto Tree = DbParseFilter(O.CustomFilter, Names, &Error);
    if (!Tree) {
      Filter.Error = "Invalid filter: " + Error;
      return Filter;
    }
    // The tree names the columns that hold the shown fields.
    std::vector<DbFilterNode*> Pending{&*Tree};
    // Walks the tree with its own stack. The stored pointers stay valid because only field names
    // change, such as "Pit+1" to "PitP1", and no list of children is altered.
    while (!Pending.empty()) {
      DbFilterNode* Node = Pending.back();
      Pending.pop_back();
      if (Node->Type == DbFilterNode::Kind::Condition) Node->Condition.Field = PitStopColumn(Node->Condition.Field);
      for (DbFilterNode& Child : Node->Children) Pending.push_back(&Child);
    }
    Filter.On = true;
    Filter.Tree = std::move(Tree);
  }
  return Filter;
}

// A text with a colon, such as "1:45.5", is read as a time, and one without, such as "105.5", as a
// number of seconds. A text that fits neither gives nothing, which is distinct from zero.
std::optional<double> BaseLaptimeValue(const std::string& Text) {
  const std::string S = Trim(Text);
  if (S.find(':') != std::string::npos) {
    // Ms serves only to check the text; the value returned is converted from the text itself.
    int32_t Ms = 0;
    if (!TryTimeTextToMs(S, '.', Ms)) return std::nullopt;
    return TimeTextToSeconds(S);
  }
  double V = 0;
  if (!TryStrToFloat(S, V)) return std::nullopt;
  return V;
}

// The table name joins the process id and Tag: process 4711 with tag 2 gives "T4711_PitStop_2".
TPitStopAnalysis::TPitStopAnalysis(int32_t Tag)
    : FDb("PitStops", ":memory:"), FTableName("T" + std::to_string(getpid()) + "_PitStop_" + std::to_string(Tag)) {
  FDb.Open();
  // The table is a temporary one: it stays in memory, never in a scratch file.
  FDb.Execute("PRAGMA temp_store = MEMORY");
}

TPitStopAnalysis::~TPitStopAnalysis() { DropTable(); }

// Fields and indexes have to be defined before the table is created. Until the user sorts, rows
// follow the ElapsedTime index. An error can leave FTable set but unusable; RefreshPitStops drops
// it when the rebuild then fails.
void TPitStopAnalysis::CreateTable() {
  FTable = std::make_unique<DbTable>(&FDb, FTableName);
  FTable->SetInMemory(true);
  for (const TPitStopField& Field : PitStopFields()) FTable->AddFieldDef(Field.Column, Field.Type, Field.Size);
  for (const char* Name : {"Car", "Lap", "ElapsedTime", "TOD"}) FTable->AddIndexDef(MakeIndexDef(Name, Name));
  FTable->CreateTable();
  FTable->SetIndexName("ElapsedTime");
}

// Runs from the destructor, where an escaping exception would end the program, so database errors
// are swallowed. FTable is reset either way, which makes a second call harmless and lets the next
// refresh create a new table.
void TPitStopAnalysis::DropTable() {
  if (!FTable) return;
  try {
    FTable->Close();
    if (FTable->Exists()) FTable->DeleteTable();
  } catch (const DbError&) {
  }
  FTable.reset();
}

// Returns the error text for the user, empty when there is none or no table exists.
std::string TPitStopAnalysis::ApplyFilter(const TPitStopOptions& Options) {
  if (!FTable) return {};
  TPitStopFilter Filter = PitStopFilterFor(Options);
  try {
    FTable->SetFilterTree(std::move(Filter.Tree));
  } catch (const DbError& E) {
    // A tree the table rejects is removed again and filtering is turned off, so the grid shows all
    // rows instead of failing.
    FTable->SetFilterTree(std::nullopt);
    Filter.On = false;
    Filter.Error = std::string("Invalid filter: ") + E.what();
  }
  if (FTable->Filtered() != Filter.On) FTable->SetFiltered(Filter.On);
  return Filter.Error;
}

// Adds or completes one row. CanExist = false skips the lookup and always appends, so the caller
// must be sure that the key is not in the table yet. The lookup also needs the filter to be off,
// as RefreshPitStops arranges.
void TPitStopAnalysis::WriteRow(const TPitStopRow& Row, bool CanExist) {
  DbTable& T = *FTable;
  if (!T.Active()) T.Open();
  const DbValue Car = Row.Get("Car"), Lap = Row.Get("Lap");
  if (CanExist && T.Locate("Car;Lap", {Car, Lap})) {
    // A filled PitP4 means the fourth lap after the stop is known, so the row is complete and
    // keeps its values, including a base lap the user has typed in.
    if (!T.Get("PitP4").IsNull()) return;
    T.Edit();
  } else {
    T.Append();
  }
  const auto& Fields = PitStopFields();
  // Only fields set in the row are written, so when a row is edited the other columns keep what
  // they hold.
  for (const auto& [Index, Value] : Row.Values) T.Set(Fields[static_cast<size_t>(Index)].Column, Value);
  T.Post();
}

// Total has to be computed first, since the later statements read it. Null comparisons are not
// true in SQL, so a row missing a part is skipped. For parts of 60, 50 and 100 s the total is 210:
// with a base lap of 100 the time lost is 110, or 10 with Separate, where the stop covers two laps
// and the average is 105.
void TPitStopAnalysis::ApplyTotals(bool Separate) {
  const std::string Name = DbQuoteIdentifier(FTableName);
  DbQuery Q(&FDb);
  Q.SetSQL("UPDATE " + Name + " SET Total = InLap + PitLane + OutLap WHERE InLap > 0 AND PitLane > 0 AND OutLap > 0");
  Q.ExecSQL();
  if (!Separate) {
    Q.SetSQL("UPDATE " + Name + " SET Average = Total WHERE Total > 0");
    Q.ExecSQL();
    Q.SetSQL("UPDATE " + Name + " SET TimeLost = Total - BaseLap WHERE Total > 0 AND BaseLap > 0");
    Q.ExecSQL();
  } else {
    Q.SetSQL("UPDATE " + Name + " SET Average = Total / 2 WHERE Total > 0");
    Q.ExecSQL();
    Q.SetSQL("UPDATE " + Name + " SET TimeLost = Total - 2 * BaseLap WHERE Total > 0 AND BaseLap > 0");
    Q.ExecSQL();
  }
}

// Rebuilds the table contents and returns false if the table cannot be created or written. Once
// Suspend has been called, both ways out call Resume. It must not be called with the expectation
// that old rows vanish: rows are added or updated here, not removed.
bool TPitStopAnalysis::RefreshPitStops(const TPitStopOptions& Options) {
  if (Host.SetCaption) Host.SetCaption("Pit Stops ");
  // The user's row, kept by its key (a bookmark that survives the rewrite).
  std::optional<std::vector<DbValue>> Keep;
  bool Created = false;
  try {
    if (FTable && FTable->Active()) {
      const int RecNo = FTable->RecNo();
      // The user's row is kept unless it is among the last ten, in which case the view follows the
      // newest stops: of 50 rows, row 40 is kept and row 41 gives way to the last one.
      if (RecNo > 0 && RecNo <= FTable->RecordCount() - 10)
        Keep = std::vector<DbValue>{FTable->Get("Car"), FTable->Get("Lap")};
    }
    if (!FTable) {
      CreateTable();
      Created = true;
    }
  } catch (const DbError&) {
  }
  if (!FTable) return false;
  if (Host.Suspend) Host.Suspend();
  try {
    if (!FTable->Active()) FTable->Open();
    // Rows are found and completed over the whole table: a stop hidden by
    // the filter would otherwise be appended again.
    if (FTable->Filtered()) FTable->SetFiltered(false);
  } catch (const DbError&) {
  }
  if (Created && Host.TableCreated) Host.TableCreated();
  std::string FilterError;
  TPitStopRows Rows;
  {
    // The lock covers just the copying of the model into rows, so the database work below does not
    // hold up the feed.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Rows = BuildPitStopRows(Options);
  }
  if (Host.Caption && Host.SetCaption && !Options.ShowAll && Host.Floating && Host.Floating()) {
    std::string Caption = Host.Caption();
    // Each number is looked for with a blank on both sides, so 1 is not taken as present because
    // of 12. The blank added after each number serves the next search too, as in "Pit Stops 7 12
    // ".
    for (const std::string& Number : Rows.ListedCars)
      if (Caption.find(" " + Number + " ") == std::string::npos) Caption += Number + " ";
    Host.SetCaption(Caption);
  }
  try {
    // One transaction for the whole rebuild: the grid sees it at once.
    DbTransaction Transaction(FDb);
    // A table that starts empty holds only the rows written here: a key is
    // looked up only when this refresh has written it before.
    const bool Empty = FTable->IsEmpty();
    std::set<std::pair<std::string, int32_t>> Written;
    for (const TPitStopRow& Row : Rows.Rows) {
      // emplace reports false for a key already written in this pass, and then WriteRow has to
      // look for the row even in a table that started empty.
      const bool Seen = !Written.emplace(Row.Get("Car").AsString(), Row.Get("Lap").AsInt32()).second;
      WriteRow(Row, !Empty || Seen);
    }
    ApplyTotals(Rows.SeparatePitControl);
    Transaction.Commit();
    FilterError = ApplyFilter(Options);
    FTable->Refresh();
    // The kept row may be hidden by the filter just applied; the cursor then goes to the last row.
    if (!Keep || !FTable->Locate("Car;Lap", *Keep)) FTable->Last();
  } catch (const DbError&) {
    // The transaction object is already destroyed when this handler runs. Dropping the table makes
    // the next refresh start from an empty one.
    DropTable();
    if (Host.Resume) Host.Resume();
    return false;
  }
  if (Host.Resume) Host.Resume();
  if (!FilterError.empty() && Host.FilterError) Host.FilterError(FilterError);
  return true;
}

// The leading :: picks the free function; without it the method would name itself. This works on
// the model alone and leaves rows already in the table as they are.
void TPitStopAnalysis::DeleteEmptyPitStops() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ::DeleteEmptyPitStops(LiveCompetitors);
}

// Returns 0 when there is no current row.
int32_t TPitStopAnalysis::CurrentLap() const {
  if (!FTable || !FTable->Active() || FTable->RecNo() == 0) return 0;
  return FTable->Get("Lap").AsInt32();
}

// Gives nothing both without a current row and for a row whose base lap is null.
std::optional<double> TPitStopAnalysis::CurrentBaseLap() const {
  if (!FTable || !FTable->Active() || FTable->RecNo() == 0) return std::nullopt;
  const DbValue V = FTable->Get("BaseLap");
  if (V.IsNull()) return std::nullopt;
  return V.AsFloat();
}

// Stores a base lap, in seconds, for the current row and for every row with the same lap number,
// then recomputes the time lost. A total of 210 and a value of 100 give 110, or 10 with Separate.
// Returns false if there is no current row.
bool TPitStopAnalysis::SetBaseLaptime(double Value, bool Separate) {
  if (!FTable || !FTable->Active() || FTable->RecNo() == 0) return false;
  const int Factor = Separate ? 2 : 1;
  DbTable& T = *FTable;
  // Lap and total are read before the edit, as the lap also selects the other rows below.
  const int32_t Lap = T.Get("Lap").AsInt32();
  const DbValue Total = T.Get("Total");
  T.Edit();
  T.Set("BaseLap", Value);
  if (!Total.IsNull()) T.Set("TimeLost", Total.AsFloat() - Factor * Value);
  T.Post();
  const std::string Name = DbQuoteIdentifier(FTableName);
  DbQuery Q(&FDb);
  Q.SetSQL("UPDATE " + Name + " SET BaseLap = ?1 WHERE Lap = ?2");
  Q.SetParams({Value, Lap});
  Q.ExecSQL();
  Q.SetSQL("UPDATE " + Name + " SET TimeLost = Total - ?1 * BaseLap WHERE Total > 0 AND BaseLap > 0");
  Q.SetParams({Factor});
  Q.ExecSQL();
  // The statements above change the rows without going through T, so it has to be refreshed to
  // show them.
  T.Refresh();
  return true;
}

// Clicking the current field toggles its direction, from "Lap" to "Lap DESC" and back. Another
// field becomes the first key in ascending order, and the former one moves to second place with
// its direction. Case is ignored in the comparison.
void TPitStopSort::Click(const std::string& Field) {
  std::string Bare = SortField;
  if (const auto P = Bare.find(" DESC"); P != std::string::npos) Bare = Bare.substr(0, P);
  if (UpperText(Field) != UpperText(Bare)) {
    SecondSortField = SortField;
    SortField = Field;
  } else if (SortField.find("DESC") == std::string::npos) {
    SortField = Field + " DESC";
  } else {
    SortField = Field;
  }
}

namespace {
// A sort field in columns: "Pit+1 DESC" -> "PitP1 DESC".
std::string SortColumn(const std::string& S) {
  if (S.empty()) return S;
  const auto P = S.find(" DESC");
  if (P == std::string::npos) return PitStopColumn(S);
  return PitStopColumn(S.substr(0, P)) + " DESC";
}
}  // namespace

// Call Sort.Click first, as the direction is read from SortField. If the index over both keys
// fails with a database error, an index on the clicked column alone is used. The name of the index
// put into use is returned.
std::string ApplyPitStopSort(const TPitStopSort& Sort, const std::string& Clicked, DbTable& Table) {
  std::string Index;
  try {
    Index = FindOrCreateSortIndex(SortColumn(Sort.SortField), SortColumn(Sort.SecondSortField), Table);
  } catch (const DbError&) {
    DbIndexDef Def;
    Def.Name = "Sort_" + PitStopColumn(Clicked);
    Def.Columns.push_back({PitStopColumn(Clicked), Sort.SortField.find("DESC") != std::string::npos, false});
    Table.EnsureIndex(Def);
    Index = Def.Name;
  }
  Table.SetIndexName(Index);
  return Index;
}

namespace {

// These colours hold red in the lowest byte, so 0x0000FF is red and 0x00FFFF is yellow.
constexpr TColor kAnalysisRed = 0x0000FF, kAnalysisLime = 0x00FF00, kAnalysisYellow = 0x00FFFF, kAnalysisBlack = 0, kAnalysisWhite = 0xFFFFFF;

// Fixed-point with at most 7 significant digits.
std::string FixedSignificant(double V, int Decimals) {
  char Buffer[64];
  // "%.6e" keeps one digit before the point and six after it, so 1234.56789 becomes 1234.568
  // before the decimals are applied.
  std::snprintf(Buffer, sizeof Buffer, "%.6e", V);
  return FormatFixed(std::strtod(Buffer, nullptr), Decimals);
}

}  // namespace

// Colours are applied in layers and a later one wins: row shade, team car, class colour, pit lane
// time or car colour, contrast correction, and last the one-letter texts. A car not found in
// P.Cars skips the car layers.
TPitStopCellLook FormatCell(const TPitStopPaint& P, const std::string& Field, DbFieldType Type, const DbValue& Value,
                            int Row, const std::string& CarText) {
  TPitStopCellLook L;
  L.Background = Row % 2 == 1 ? P.WindowColor : P.ShadeColor;
  L.TextColor = kAnalysisBlack;
  const std::string Car = Trim(CarText);
  const auto It = Car.empty() ? P.Cars.end() : P.Cars.find(Car);
  if (It != P.Cars.end()) {
    const TPitStopPaint::TCar& C = It->second;
    if (InList(P.TeamCarList, Car)) {
      // The first number in the list gets the team colour and the others the highlight colour:
      // with "7,8", car 7 has the former and car 8 the latter.
      const std::string First = P.TeamCarList.substr(0, P.TeamCarList.find(','));
      L.Background = Trim(First) == Car ? P.TeamCarColor : P.HighlightColor;
    }
    static const char* const kClassColumns[] = {"Class", "P", "Car", "Driver", "ClsInRank", "ClsOutRank", "InDriver"};
    const bool ClassColumn =
        std::any_of(std::begin(kClassColumns), std::end(kClassColumns), [&](const char* N) { return Field == N; });
    if (ClassColumn) L.Background = C.ClassColor;
    if (Field == "PitLane" && P.MinimumRequiredTime > 0 && !Value.IsNull() && Value.AsFloat() > 0) {
      // The stored seconds are turned back into session units to compare with the limits. With a
      // minimum of 60000 and a box-to-exit time of 5000, values below 55000 turn red, 58500 turns
      // yellow, and 60000 or more keeps the colour it had.
      const double V = Value.AsFloat() * 1000.0 * std::max<int32_t>(1, P.TimeFactor);
      if (V < P.MinimumRequiredTime - P.PitBoxToPitOutTime) {
        L.Background = kAnalysisRed;
        L.TextColor = kAnalysisWhite;
      } else if (V < P.MinimumRequiredTime) {
        L.Background = kAnalysisYellow;
        L.TextColor = kAnalysisBlack;
      }
    } else if (!ClassColumn && P.CarColorRows && (C.CarColor != P.DefaultCarColor || C.PenColor != 0)) {
      // A positive PitLane time checked against a minimum does not get here, so car colours cannot
      // cover its red or yellow.
      L.Background = C.CarColor;
      L.TextColor = C.PenColor;
    }
  }
  const double Back = ColorBrightness(ColorToRGB(L.Background));
  // Text too close in brightness to its background is replaced: black on a background of
  // brightness 40 differs by 40 and becomes white.
  if (std::abs(Back - ColorBrightness(ColorToRGB(L.TextColor))) < 51) L.TextColor = Back < 50 ? kAnalysisWhite : kAnalysisBlack;
  switch (Type) {
    case DbFieldType::Text: {
      const std::string S = Value.AsString();
      L.Text = S.empty() ? " " : S;
      // This follows the contrast correction, so these fixed colour pairs stay as set. It applies
      // to a one-letter text in any text column, and 'P' changes the text colour only.
      if (S.size() == 1) {
        switch (S[0]) {
          case 'G':
            L.Background = kAnalysisLime, L.TextColor = kAnalysisBlack;
            break;
          case 'K':
            L.Background = kAnalysisBlack, L.TextColor = kAnalysisWhite;
            break;
          case 'P':
            L.TextColor = kAnalysisRed;
            break;
          case 'R':
            L.Background = kAnalysisRed, L.TextColor = kAnalysisWhite;
            break;
          case 'Y':
            L.Background = kAnalysisYellow, L.TextColor = kAnalysisBlack;
            break;
          default:
            break;
        }
      }
      L.Alignment = TPitStopAlign::Center;
      break;
    }
    case DbFieldType::Int32:
    case DbFieldType::Int64:
    case DbFieldType::AutoInc:
    case DbFieldType::Boolean:
      L.Text = Value.AsString();
      L.Alignment = TPitStopAlign::Center;
      break;
    default: {
      L.Alignment = TPitStopAlign::Right;
      const double V = Value.IsNull() ? 0 : Value.AsFloat();
      // Null and zero both leave the cell empty.
      if (V == 0) break;
      if (Field == "FuelUsed" || Field == "FuelEconomy")
        L.Text = FormatFixed(V, 2);
      else if (Field == "TOD" || Field == "ElapsedTime" || Field == "OutElapsedTime" || P.Minutes)
        L.Text = FormatSeconds(V, true, P.Decimals);
      else
        L.Text = FixedSignificant(V, P.Decimals);
      break;
    }
  }
  return L;
}

// Widths come from sample texts plus a margin of 10. The fixed groups are tested first, so the
// hide options affect only the columns that pass them, and a hidden column has width 0.
int PitStopColumnWidth(const std::string& Field, const TPitStopColumnOptions& O,
                       const std::function<int(const std::string&)>& TextWidth) {
  const auto W = [&](const char* T) { return TextWidth(T) + 10; };
  static const char* const kTimes[] = {"TOD", "ElapsedTime", "OutElapsedTime", "StintTime"};
  static const char* const kSmall[] = {"Lap",     "P",   "Car", "Flag", "Stop",      "InRank",
                                       "OutRank", "LSP", "GL",  "YL",   "ClsInRank", "ClsOutRank"};
  const auto In = [&](const auto& List) {
    return std::any_of(std::begin(List), std::end(List), [&](const char* N) { return Field == N; });
  };
  if (In(kTimes)) return W("00:00:00.0000");
  if (In(kSmall)) return W("000");
  if (Field.starts_with("Class")) return W("XXXXX");
  if (Field == "Driver" || Field == "InDriver") return W("XXXXXXXXXXXXXXXXX");
  if (PitStopColumnHidden(Field, O)) return 0;
  return W("000.0000");
}

// T is a set of letters, and one letter whose option is off hides the section: "LS" needs both
// logical and physical sections on. A 'T' next to a 'P' is ignored, so "PT" depends on the logical
// option alone. A type with none of these letters is shown.
bool PitStopSectionHidden(const std::string& T, const TPitStopColumnOptions& O) {
  const auto Has = [&T](char C) { return T.find(C) != std::string::npos; };
  return ((Has('L') || Has('P')) && !O.LogicalSections) ||
         ((Has('S') || (Has('T') && !Has('P'))) && !O.PhysicalSections) || (Has('I') && !O.IntermediateSections) ||
         (Has('C') && !O.CustomSections);
}

bool PitStopColumnHidden(const std::string& Field, const TPitStopColumnOptions& O) {
  if (Field.starts_with("Pit+")) return !O.ShowPostPitLaptimes;
  if (Field.starts_with("Pit-")) return !O.ShowPrePitLaptimes;
  if (Field == "Engine") return !O.Engine;
  if (O.SectionType) {
    // If the full name has no type, an "In-" or "Out-" prefix in any case is removed and the rest
    // is looked up, so "Out-S2" is tried as "S2". A column that still has no type is shown.
    std::string Type = O.SectionType(Field);
    if (Type.empty()) {
      const std::string U = UpperText(Field);
      if (U.starts_with("IN-"))
        Type = O.SectionType(Field.substr(3));
      else if (U.starts_with("OUT-"))
        Type = O.SectionType(Field.substr(4));
    }
    if (!Type.empty()) return PitStopSectionHidden(Type, O);
  }
  return false;
}

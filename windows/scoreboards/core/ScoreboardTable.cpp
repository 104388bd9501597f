/*
 * Fills the in-memory table behind a scoreboard from a view of the live session. Each rebuild
 * prepares the table, picks the reference lap and car, writes a row for every car that passes the
 * filters, and then removes rows whose car was not written this time. Rows are updated in place
 * between resets, so a car keeps its row as its standings change. The reference members set at the
 * start of a rebuild are read by the row writer, so they must be settled before the first row. The
 * caller is expected to hold the view's guard throughout.
 */
#include "windows/scoreboards/core/ScoreboardTable.h"

#include <algorithm>
#include <set>
#include <cmath>
#include <mutex>

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/GapTexts.h"
#include "model/LiveView.h"
#include "model/ModelView.h"
#include "model/SessionRecords.h"
#include "model/TrackRecords.h"
#include "windows/frame/core/FrameCore.h"

namespace {

constexpr double MilesToKm = 1.609344;

bool StartsWith(const std::string& Text, const char* Prefix) { return Text.rfind(Prefix, 0) == 0; }

// BoardFixed-point with the locale's decimal separator.
std::string BoardFixed(double Value, int Decimals) { return FormatFixed(Value, Decimals, LocaleDecimalSeparator()); }


}  // namespace

// The labels are the keys by which the row writer sets values and the sweep reads them, so a label
// changed here must be changed there too. The list is built once, at the first call.
const std::vector<TResultField>& ScoreboardFields() {
  using T = DbFieldType;
  static const std::vector<TResultField> Fields = {
      {"IDX", T::AutoInc},        {"CK", T::Text, 1},           {"P", T::Int32},
      {"Nr", T::Text, 4},         {"ResultID", T::Int32},       {"QualID", T::Int32},
      {"Name", T::Text, 80},      {"FastTime", T::Int32},       {"Gap", T::Text, 10},
      {"Gap SPD", T::Text, 10},   {"FL", T::Int32},             {"ElapsedTime", T::Int32},
      {"Laps", T::Int32},         {"LapTime", T::Int32},        {"± FLT", T::Int32},
      {"PTS", T::Int32},          {"PTime", T::Int32},          {"± PT", T::Int32},
      {"Gap2Us", T::Text, 10},    {"Diff", T::Text, 10},        {"Diff SPD", T::Text, 10},
      {"CLASS", T::Text, 20},     {"Status", T::Text, 10},      {"PIC", T::Int32},
      {"STINT", T::Int32},        {"LSP", T::Int32},            {"Pits", T::Int32},
      {"BestSpeed", T::Float},    {"LastSpeed", T::Float},      {"Pace", T::Float},
      {"Make", T::Text, 20},      {"Sponsor", T::Text, 20},     {"Average", T::Int32},
      {"OR", T::Int32},           {"LapsDown", T::Int32},       {"BestTime", T::Int32},
      {"St", T::Int32},           {"Led", T::Int32},            {"LPit", T::Int32},
      {"OutingLaps", T::Int32},   {"MSP", T::Int32},            {"ThisPit", T::Int32},
      {"LastPit", T::Int32},      {"MaxL", T::Int32},           {"L2G", T::Int32},
      {"RollAvg", T::Int32},      {"GapOnTrack", T::Int32},     {"GapToNext", T::Int32},
      {"Optimal", T::Int32},      {"Proj.", T::Int32},          {"P+", T::Int32},
      {"LLR", T::Int32},          {"Imp", T::Int32},            {"CLSDiff", T::Text, 10},
      {"CLSGap", T::Text, 10},    {"Chassis", T::Text, 40},     {"TireSupplier", T::Text, 40},
      {"Team", T::Text, 40},      {"Engine", T::Text, 40},      {"BP", T::Int32},
      {"WP", T::Int32},           {"TowFL", T::Int32},          {"TowLL", T::Int32},
      {"NTR", T::Int32},          {"NTFLap", T::Int32},         {"NTFTime", T::Int32},
      {"NTFSpeed", T::Float},
  };
  return Fields;
}

const std::vector<TResultIndex>& ScoreboardIndexes() {
  // "P" is the index a rebuild selects in Auto Display Mode, so it must stay defined under that
  // name.
  static const std::vector<TResultIndex> Indexes = {{"P", "P"}, {"FastTime", "FastTime"}};
  return Indexes;
}

std::vector<std::string> ScoreboardFieldList() {
  std::vector<std::string> Names;
  for (const TResultField& F : ScoreboardFields()) Names.push_back(F.Label);
  // These two are titles a column can have without a table field of the same name, so they are
  // added by hand before sorting.
  Names.push_back("POS");
  Names.push_back("LD");
  std::sort(Names.begin(), Names.end());
  return Names;
}

std::string ScoreboardTableName(int Tag) { return ResultTableName("_Scoreboard_" + std::to_string(Tag)); }

// Rows are stored under this padded form, so a lookup must pad the number the same way. Padding
// lets numbers of different length, such as "7" and "12", sort by value as text.
std::string ScoreboardNumberKey(const std::string& Number) { return PadLeft(Number, 3, " "); }

std::string ScoreboardStatusText(const std::string& Status, const std::string& QRollingText) {
  // The rolling text replaces just an empty or "IN PIT" status; any other status wins over it.
  if ((Status == "IN PIT" || Status.empty()) && !QRollingText.empty()) {
    std::string Text = QRollingText;
    const size_t At = Text.find("Round 1 / ");
    // The 10 is the length of the text searched for: "Round 1 / Lap 2" becomes "Lap 2".
    if (At != std::string::npos) Text.erase(At, 10);
    return Text;
  }
  return Status;
}

TScoreboardTable::TScoreboardTable(int Tag) : FTag(Tag), FTable(ScoreboardTableName(Tag)) {}

// True means the table has just been emptied or created, false that the existing rows stay or that
// creation failed. Rebuild tells the last two apart by asking whether the table is defined.
bool TScoreboardTable::Prepare(bool ForceReset) {
  if (FTable.Defined()) {
    if (!ResetPending && !ForceReset) return false;
    // Cleared before the attempt, so a failure to empty the table does not by itself cause another
    // reset at the next update.
    ResetPending = false;
    try {
      FTable.Empty();
    } catch (const DbError&) {
      // The rebuild goes on with the rows that are there.
    }
    return true;
  }
  // A failed creation is tried once more in this update, then left to the
  // next one.
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    try {
      FTable.Define(ScoreboardFields(), ScoreboardIndexes());
      ResetPending = false;
      return true;
    } catch (const DbError&) {
    }
  }
  return false;
}

bool TScoreboardTable::Rebuild(const TModelView& View, TScoreboardOptions& Options, bool ForceReset) {
  const bool Laid = Prepare(ForceReset);
  if (!FTable.Defined()) return false;

  const ArrayOfCompetitors& Cars = View.ViewCompetitors();
  const TArrayOfScoreboard& Order = View.ViewOrder();
  const TArrayOfScoreboard& BestLaps = View.BestLapOrder();
  const TSessionInfo& Session = View.ViewSession();
  const bool Race = Session.RunType == "R";

  // Leader and reference lap.
  FQualReference = -1;
  FHasReferenceAverage = false;
  FReferenceLaps = FReferenceTotal = 0;
  // Slot 0 of an order holds no place and slot 1 is the leader, which is why at least two entries
  // are needed. The index is checked against the cars before it is used.
  const bool HasLeader = Order.size() >= 2 && Order[1].CompetitorIndex >= 0 &&
                         static_cast<size_t>(Order[1].CompetitorIndex) < Cars.size();
  if (HasLeader) {
    const int32_t Leader = Order[1].CompetitorIndex;
    int32_t Source = Leader;
    // In a race the leader need not have the fastest lap, so the reference lap comes from the
    // first car of the best-lap order, with the leader as fallback.
    if (Race && BestLaps.size() >= 2) {
      const int32_t Fastest = BestLaps[1].CompetitorIndex;
      if (Fastest >= 0 && static_cast<size_t>(Fastest) < Cars.size()) Source = Fastest;
    }
    FReferenceLap = Cars[Source].BestLap;
    // A missing or out-of-range best lap is replaced by the car's fast time, as the speed
    // differences below divide by this value.
    if (FReferenceLap.LapTime == 0 || FReferenceLap.LapTime > ScoreboardNoTime)
      FReferenceLap.LapTime = Cars[Source].FastTime;
    FQualReference = Leader;
    // In qualifying the best-lap order's first car becomes the reference once it has a rolling
    // lap. Until then the leader stays the reference for time differences, and the flag keeps
    // speed differences blank.
    if (Session.RunType == "Q" && BestLaps.size() >= 2) {
      const int32_t First = BestLaps[1].CompetitorIndex;
      if (First >= 0 && static_cast<size_t>(First) < Cars.size() && Cars[First].QRollingLaps >= 1) {
        FQualReference = First;
        FHasReferenceAverage = true;
        FReferenceLaps = Cars[First].QRollingLaps;
        FReferenceTotal = Cars[First].QRollingTotal;
      }
    }
  } else {
    FReferenceLap = View.SessionBestSectors();
  }

  if (Options.AutoDisplayMode) FTable.SetIndex("P");

  // With fewer than two classes the unchecked list is ignored, so a leftover choice cannot hide
  // the whole field.
  const bool ClassChoice = View.ClassList().size() >= 2 && !Options.UncheckedClasses.empty();
  // Collected during the loop and applied after it, so the lock is taken once, and not at all when
  // no average needs clearing.
  std::vector<int32_t> AverageResets;
  std::set<std::string> Written;
  int64_t Greatest = 0;
  bool HaveGreatest = false;
  for (size_t I = 0; I < Cars.size(); ++I) {
    const TCompetitorInfo& C = Cars[I];
    // Ranks start at 1, so a car without one gets no row; numbers starting with "P" or "UN" are
    // left out whatever their rank.
    if (C.Number.empty() || StartsWith(C.Number, "P") || StartsWith(C.Number, "UN") || C.Rank < 1) continue;
    if (ClassChoice && std::find(Options.UncheckedClasses.begin(), Options.UncheckedClasses.end(), C.ClassName) !=
                           Options.UncheckedClasses.end())
      continue;
    if (!Options.ShowAllCars && !C.Selected) continue;
    WriteRow(View, Options, static_cast<int32_t>(I), C, AverageResets);
    // Read from the row WriteRow has just posted, so the table must still stand on it. Taking the
    // key from the stored fields makes it equal to what the sweep reads later.
    Written.insert(RowKey());
    // The greatest elapsed time among the written rows marks the latest car to cross; on a tie the
    // first one met stays. If no row is written, the earlier car is kept.
    if (!HaveGreatest || C.ElapsedTime > Greatest) {
      HaveGreatest = true;
      Greatest = C.ElapsedTime;
      FLastCrossingCar = C.Number;
    }
  }
  if (!AverageResets.empty()) {
    // The one write into the model; the processing thread writes the same
    // records, so it holds the feed lock (the caller's guard has it already).
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (int32_t I : AverageResets) (*::ViewCompetitors)[static_cast<size_t>(I)].AverageLapTime = 0;
  }
  // A car that no longer meets the row rules (deselected, its class
  // unchecked, its rank lost) loses its row now: a row kept until the next
  // reset would show old standings as live ones.
  // (A table of as many rows as keys written holds one row a key: none to
  // take out.)
  DbTable& T = FTable.Table();
  T.First();
  if (T.RecordCount() != static_cast<int>(Written.size())) {
    // Deleting puts the table on the following row, so Next is called just for rows that stay;
    // calling it after a delete would skip one.
    while (!T.Eof())
      if (Written.count(RowKey()))
        T.Next();
      else
        T.Delete();
  }
  T.First();
  // An empty board with just the selected cars shown switches the caller's option to all cars. The
  // rows themselves appear at the next rebuild, since the loop is already over.
  if (T.RecordCount() == 0 && !Options.ShowAllCars) Options.ShowAllCars = true;
  return Laid;
}

std::string TScoreboardTable::RowKey() {
  // The line breaks keep the parts apart: without them "1" and "23" would give the same key as
  // "12" and "3".
  return FTable.Get("Nr").AsString() + '\n' + FTable.Get("ResultID").AsString() + '\n' + FTable.Get("QualID").AsString();
}

// Finds or adds the car's row, then sets its fields from the view and posts them in one go. Cars
// whose rolling average is missing in oval qualifying are added to AverageResets for Rebuild to
// handle.
void TScoreboardTable::WriteRow(const TModelView& View, const TScoreboardOptions& Options, int32_t Index,
                                const TCompetitorInfo& C, std::vector<int32_t>& AverageResets) {
  const ArrayOfCompetitors& Cars = View.ViewCompetitors();
  const TArrayOfScoreboard& Order = View.ViewOrder();
  const TArrayOfScoreboard& BestLaps = View.BestLapOrder();
  const TArrayOfScoreboard& Combined = View.CombinedOrder();
  const TSessionInfo& S = View.ViewSession();
  // Times count 1000 x TimeFactor units to the second; a factor below 1 is treated as 1, which
  // also rules out division by zero.
  const double Tf = S.TimeFactor >= 1 ? S.TimeFactor : 1;
  const double Dist = S.Metric ? MilesToKm : 1.0;
  const bool Oval = View.Track().OvalTrack;
  const bool Race = S.RunType == "R";
  const bool Qualifying = S.RunType == "Q";
  const int32_t TeamIndex = View.TeamCarIndex();
  // With factor 1 and 3 decimals, 1250 becomes "1.250", using the locale's separator.
  auto TimeDiff = [&](int64_t Ms) { return BoardFixed(static_cast<double>(Ms) / (1000.0 * Tf), S.Decimals); };
  auto CarAt = [&](const TArrayOfScoreboard& O, int64_t Slot) -> const TCompetitorInfo* {
    if (Slot < 0 || static_cast<size_t>(Slot) >= O.size()) return nullptr;
    return View.ViewCarAt(O, static_cast<size_t>(Slot));
  };

  const std::string Nr = ScoreboardNumberKey(C.Number);
  TResultTable& R = FTable;
  bool Found;
  // The driver's ID joins the key when there is one, so drivers sharing a car get a row each. In
  // "IQ03" and "IQ04" the number alone identifies the row, so a changed transponder updates it
  // instead of adding a second one.
  if (C.QualifyingDriverID >= 1)
    Found = R.Locate("Nr;ResultID;QualID", {Nr, C.TransponderID, C.QualifyingDriverID});
  else if (S.SessionCode == "IQ03" || S.SessionCode == "IQ04")
    Found = R.Locate("Nr", {Nr});
  else
    Found = R.Locate("Nr;ResultID", {Nr, C.TransponderID});
  // The Set calls below fill this pending row, and nothing is stored until the Post at the end.
  if (Found)
    R.Table().Edit();
  else
    R.Table().Insert();

  // A car without a time gets the placeholder, not 0, which would put it ahead of real times in an
  // ascending sort.
  const int64_t FastTime = C.FastTime < 1 ? ScoreboardNoTime : C.FastTime;
  const int64_t LapTime = C.LapTime < 1 ? ScoreboardNoTime : C.LapTime;
  R.Set("CK", C.Selected ? "X" : " ");
  R.Set("P", Options.ExcludeOtherClasses ? C.ClassRank : C.Rank);
  R.Set("Nr", Nr);
  R.Set("ResultID", C.TransponderID);
  R.Set("QualID", C.QualifyingDriverID);
  // A "/" in the name makes the row use DriverName in full, as does an empty last name.
  const bool UseDriverName = C.LastName.empty() || (C.FirstName + C.LastName).find('/') != std::string::npos;
  R.Set("Name", UseDriverName ? C.DriverName : C.LastName);
  R.Set("FastTime", FastTime);

  // Gaps and speed differences.
  bool AverageReset = false;
  // Outside race and qualifying, an oval compares speeds. A 2.5 mile track lapped in 45000 at
  // factor 1 gives 2.5 x 3600000 / 45000 = 200, so a best speed of 198.5 shows "1.500". Dist turns
  // the result into km/h for metric sessions.
  if (Oval && !Race && !Qualifying) {
    const double RefTime = static_cast<double>(FReferenceLap.LapTime);
    if (C.BestSpeed > 0 && RefTime > 0)
      R.Set("Diff SPD", BoardFixed(S.TrackLength * 3600000.0 * Tf / RefTime * Dist - C.BestSpeed, 3));
    else
      R.Set("Diff SPD", "");
    const TCompetitorInfo* Ahead =
        C.Rank >= 2 && static_cast<size_t>(C.Rank) < Order.size() ? CarAt(Order, C.Rank - 1) : nullptr;
    if (Ahead && Ahead->BestSpeed > 0 && C.BestSpeed > 0)
      R.Set("Gap SPD", BoardFixed(Ahead->BestSpeed - C.BestSpeed, 3));
    else
      R.Set("Gap SPD", "");
  }
  if (Oval && Qualifying) {
    // Laps per time unit times this scale is an average speed: 4 laps in 180000 on 2.5 miles give
    // 200. Against that, a car with 4 laps in 181000 averages about 198.895 and shows "1.105".
    const double Scale = S.TrackLength * 3600000.0 * Tf * Dist;
    auto Rate = [](const TCompetitorInfo& X) {
      return static_cast<double>(X.QRollingLaps) / static_cast<double>(X.QRollingTotal);
    };
    // A total of 0 would divide by zero in Rate, so such cars get a blank. The same test covers a
    // missing reference, and in both cases the average lap is shown as no time and cleared in the
    // model.
    if (C.QRollingLaps < 1 || C.QRollingTotal < 1 || !FHasReferenceAverage || FReferenceTotal < 1) {
      R.Set("Diff SPD", "");
      AverageReset = true;
      AverageResets.push_back(Index);
    } else {
      const double RefRate = static_cast<double>(FReferenceLaps) / static_cast<double>(FReferenceTotal);
      R.Set("Diff SPD", BoardFixed((RefRate - Rate(C)) * Scale, 3));
    }
    // Here the car ahead comes from the qualifying position in the best-lap order, not from Rank.
    const int32_t Q = C.QualifyingPosition;
    const TCompetitorInfo* Ahead =
        Q >= 2 && static_cast<size_t>(Q) < BestLaps.size() ? CarAt(BestLaps, Q - 1) : nullptr;
    if (Ahead && Ahead->QRollingTotal > 0 && C.QRollingTotal > 0)
      R.Set("Gap SPD", BoardFixed((Rate(*Ahead) - Rate(C)) * Scale, 3));
    else
      R.Set("Gap SPD", "");
    // Can be the leader when no reference average exists, so its total is tested again before the
    // difference is taken.
    const TCompetitorInfo* Ref =
        FQualReference >= 0 && static_cast<size_t>(FQualReference) < Cars.size() ? &Cars[FQualReference] : nullptr;
    if (Ref && Ref->QRollingTotal > 0 && C.QRollingTotal > 0)
      R.Set("Diff", TimeDiff(static_cast<int64_t>(C.QRollingTotal) - Ref->QRollingTotal));
    else
      R.Set("Diff", "---");
    if (Ahead && Ahead->QRollingTotal > 0 && C.QRollingTotal > 0)
      R.Set("Gap", TimeDiff(static_cast<int64_t>(C.QRollingTotal) - Ahead->QRollingTotal));
    else
      R.Set("Gap", "");
    const TCompetitorInfo* Team =
        TeamIndex >= 0 && static_cast<size_t>(TeamIndex) < Cars.size() ? &Cars[TeamIndex] : nullptr;
    if (Team && Team->QRollingTotal > 0 && C.QRollingTotal > 0)
      R.Set("Gap2Us", TimeDiff(static_cast<int64_t>(C.QRollingTotal) - Team->QRollingTotal));
    else
      R.Set("Gap2Us", "");
  } else {
    // Other sessions take the gap texts the model has already made. Without a team car "Gap2Us" is
    // not set at all.
    R.Set("Gap", C.GapToAhead);
    R.Set("Diff", C.GapToLeader);
    if (TeamIndex >= 0) R.Set("Gap2Us", GapToReferenceText(C));
  }

  R.Set("FL", C.FastLap);
  R.Set("ElapsedTime", C.ElapsedTime);
  R.Set("Laps", C.Laps);
  R.Set("LapTime", LapTime);
  R.Set("± FLT", C.LapTime < 1 ? int64_t{0} : C.LapTime - C.FastTime);
  // The points table is indexed by rank itself: rank 3 adds entry 3. Ranks beyond the table add
  // nothing, and outside a race the car's own points stand alone.
  int64_t Points = C.Points;
  if (Race && C.Rank >= 0 && static_cast<size_t>(C.Rank) < Options.PositionPoints.size())
    Points += Options.PositionPoints[static_cast<size_t>(C.Rank)];
  R.Set("PTS", Points);
  R.Set("PTime", C.PrevBestTime);
  R.Set("± PT", C.LapTime < 1 || C.PrevBestTime < 1 ? int64_t{0} : C.LapTime - C.PrevBestTime);
  R.Set("CLASS", C.ClassName);
  R.Set("Status", ScoreboardStatusText(C.Status, C.QRollingText));
  R.Set("PIC", C.ClassRank);
  // The mark is brought to seconds before the subtraction: 900 elapsed seconds and a mark of
  // 600000 at factor 1 give a stint of 300.
  R.Set("STINT", static_cast<int64_t>(std::llround(S.ElapsedSeconds - C.StintMark / (1000.0 * Tf))));
  // Held at 0 or more, while "OutingLaps" below stores the same difference as it is.
  R.Set("LSP", std::max<int64_t>(0, C.Laps - C.LastPitLap));
  R.Set("Pits", C.PitStops);
  R.Set("BestSpeed", C.BestSpeed);
  R.Set("LastSpeed", C.LastSpeed);
  R.Set("Pace", C.Pace);
  R.Set("Make", C.Make);
  R.Set("Sponsor", C.Sponsor);
  R.Set("Average", AverageReset || C.AverageLapTime < 1 ? ScoreboardNoTime : C.AverageLapTime);
  R.Set("OR", C.OverallRank < 1 ? ScoreboardNoRank : C.OverallRank);
  R.Set("LapsDown", Race ? C.GapToLeaderLaps : 0);
  R.Set("BestTime", C.OverallBestTime);
  R.Set("St", C.StartPosition);
  R.Set("Led", C.LapsLed);
  R.Set("LPit", C.LastPitLap);
  R.Set("OutingLaps", C.Laps - C.LastPitLap);
  // Distance since the last stop in thousandths of a mile or kilometre, so an integer field can
  // hold it: 10 laps of 2.5 miles give 25000.
  R.Set("MSP", static_cast<int64_t>(std::llround(static_cast<double>(C.Laps - C.LastPitLap) * S.TrackLength * 1000.0 *
                                                 Dist)));
  const auto& Log = C.PitStopList;
  // The newest stop is at the back of the list, the one before it second from the end; with too
  // few stops the value is 0.
  R.Set("ThisPit", Log.empty() ? 0 : Log.back().SectionTime);
  R.Set("LastPit", Log.size() < 2 ? 0 : Log[Log.size() - 2].SectionTime);
  R.Set("MaxL", C.ProjectedLaps + C.Laps);
  R.Set("L2G", C.ProjectedLaps);
  R.Set("RollAvg", C.RollingAverage);
  const bool Active = C.Status == "Active";
  // The -1 marks a car that is not on track, as 0 would read as a real gap.
  R.Set("GapOnTrack", Active ? C.GapOnTrack : -1);
  int32_t GapToNext = -1;
  if (Active) {
    const TCompetitorInfo* Next = nullptr;
    // The car behind is one slot further on, and its own gap on track is the distance to this car.
    // Past the end the order wraps round to slot 1: with five cars in slots 1 to 5, the car at 5
    // looks at slot 6 and then takes slot 1.
    const int64_t Slot = static_cast<int64_t>(C.TrackPosition) + 1;
    if (Slot >= 0 && static_cast<size_t>(Slot) < Combined.size()) {
      Next = CarAt(Combined, Slot);
      // A neighbour that is not active is replaced by the car in slot 1, without searching the
      // slots between.
      if (Next && Next->Status != "Active") Next = CarAt(Combined, 1);
    } else if (Combined.size() >= 2) {
      Next = CarAt(Combined, 1);
    }
    if (Next) GapToNext = Next->GapOnTrack;
  }
  R.Set("GapToNext", GapToNext);
  R.Set("Optimal", C.BestSectors.LapTime);
  R.Set("Proj.", C.ProjectedLapTime);
  R.Set("P+", C.LivePosition);
  R.Set("LLR", C.LastLapRank);
  // Positive for places gained: a start from 8 and a rank of 3 give 5.
  R.Set("Imp", C.StartPosition - C.Rank);
  R.Set("CLSDiff", C.ClassGapToLeader);
  R.Set("CLSGap", C.ClassGapToAhead);
  R.Set("Engine", C.Engine);
  R.Set("BP", C.BestPosition);
  R.Set("WP", C.WorstPosition);
  // Lap numbers index the lap list directly, so they are checked against its size; when out of
  // range the field is left unset.
  if (C.FastLap >= 0 && static_cast<size_t>(C.FastLap) < C.LapTimes.size())
    R.Set("TowFL", C.LapTimes[static_cast<size_t>(C.FastLap)].MinimumGap);
  if (C.Laps >= 0 && static_cast<size_t>(C.Laps) < C.LapTimes.size())
    R.Set("TowLL", C.LapTimes[static_cast<size_t>(C.Laps)].MinimumGap);
  R.Set("NTR", C.NonTowRank);
  R.Set("NTFLap", C.NonTowFastLap);
  R.Set("NTFTime", C.NonTowFastTime);
  // The test for a time below 1 avoids dividing by zero and gives such cars a speed of 0.
  R.Set("NTFSpeed", C.NonTowFastTime < 1 ? 0.0
                                         : S.TrackLength / static_cast<double>(C.NonTowFastTime) * 3600000.0 * Tf * Dist);
  R.Table().Post();
}

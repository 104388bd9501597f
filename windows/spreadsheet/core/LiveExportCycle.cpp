/*
 * Takes the copies the live export works from and runs its update cycles. CopyLiveTeam and
 * CopyLiveModel read the model and belong under its read guard; the rest works on those copies,
 * the target workbook and a TLiveState. LiveTick writes the summary cells and then hands the laps
 * to Cycle, LiveUpdate goes straight to Cycle, and LiveUpdateAllLaps runs a loop of its own.
 * LastLapUpdated in the state says where the next cycle goes on, and a reloaded workbook that
 * holds fewer laps turns it back. Automatic calculation is off while laps are written and on again
 * afterwards.
 */
#include "windows/spreadsheet/core/LiveExportCycle.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "common/CellNames.h"
#include "common/Numeric.h"
#include "common/TimeText.h"
#include "model/ColorSettings.h"
#include "model/ModelView.h"
#include "model/Settings.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"

namespace {

// Null both for a lap outside the list and for one inside it that is not held, so callers need a
// single test.
const TLapTimes* HeldLap(const TCompetitorInfo& Car, int32_t Lap) {
  if (Lap < 0 || static_cast<size_t>(Lap) >= Car.LapTimes.size()) return nullptr;
  return Car.LapTimes.Held(static_cast<size_t>(Lap));
}

// Texts and lists are copied by value so that the result outlives the read guard. Sections and
// crossings keep their order, because the fields look them up by the track's section and timing
// line indexes.
TLiveLap CopyLap(const TLapTimes& L) {
  TLiveLap C;
  C.Rank = L.Rank;
  C.ClassRank = L.ClassRank;
  C.ClassLeaderLap = L.ClassLeaderLap;
  C.LapTime = L.LapTime;
  C.ElapsedTime = L.ElapsedTime;
  C.TOD = L.TOD;
  C.LapStatus = L.LapStatus;
  C.TrackStatus = L.TrackStatus;
  C.Driver = L.Driver;
  C.SectionTimes.reserve(L.Sections.size());
  for (const auto& S : L.Sections) C.SectionTimes.push_back(S.SectionTime);
  C.Crossings.reserve(L.Crossings.size());
  for (const auto& X : L.Crossings) C.Crossings.push_back({X.ElapsedTime, X.CrossingStatus});
  return C;
}

// The index of the named pit line when it names a timing line there.
int32_t PitLineIndex(const TTrackData& Track, int32_t Index, const std::string& Name) {
  if (Index < 0 || static_cast<size_t>(Index) >= Track.TimeLines.size()) return -1;
  // The stored index counts only while the line there still has the expected name; otherwise -1
  // makes the pit fields give no value.
  return Track.TimeLines[static_cast<size_t>(Index)].Name == Name ? Index : -1;
}

// Uses the scaling of the lap times: 91234 at factor 1 is 91.234 seconds, shown as a clock time or
// as plain seconds.
std::string AverageText(int64_t Value, const TLiveTeam& Team, bool Minutes, char Separator) {
  const double Factor = Team.TimeFactor > 0 ? Team.TimeFactor : 1;
  const double S = static_cast<double>(Value) / (1000.0 * Factor);
  return Minutes ? FormatSeconds(S, false, Team.Decimals, Separator) : FormatFixed(S, Team.Decimals, Separator);
}

// Writes one summary cell; the refusal's text ("" when written or skipped).
std::string WriteSummary(TLiveTarget& Target, const TLiveSummaryCell& Cell, const TSheetValue& Value) {
  // A cell that is off or has no sheet counts as done, so it does not stop the tick.
  if (!Cell.On || Cell.SheetEntry < 0) return {};
  try {
    // Thrown inside the try so that a missing workbook gives its text through LinkRefusal like the
    // other failures.
    if (!Target.Workbook) throw TSheetError(kLinkNotAttached);
    auto Sheet = Target.Workbook->Sheet(Cell.SheetEntry + 1);
    const int32_t Row = RowOfCellRef(Cell.Cell);
    const int32_t Column = ColumnLettersToIndex(Cell.Cell);
    if (Row < 1 || Column < 1) throw TSheetError("no such cell");
    // Integers and texts are the two kinds LiveTick passes; a real would be dropped here without a
    // refusal.
    if (const auto* I = std::get_if<int64_t>(&Value)) Sheet->SetInteger(Row, Column, *I);
    else if (const auto* T = std::get_if<std::string>(&Value)) Sheet->SetText(Row, Column, *T);
    return {};
  } catch (const TSheetError& E) {
    return LinkRefusal(E.what());
  }
}

// Counting the sheets also tests whether the workbook still answers; null, empty and throwing all
// mean not ready.
bool WorkbookReady(TLiveTarget& Target) {
  try {
    return Target.Workbook && Target.Workbook->SheetCount() >= 1;
  } catch (const TSheetError&) {
    return false;
  }
}

// True when the workbook was loaded again.
bool ReloadWhenNeeded(TLiveTarget& Target) {
  if (WorkbookReady(Target) || !Target.Reload) return false;
  try {
    Target.Workbook = Target.Reload();
  } catch (const TSheetError&) {
    // The calculation switch below reports it.
  }
  return Target.Workbook != nullptr;
}

// The calculation switch; the reason it failed ("" when it went through).
std::string SetCalculation(TLiveTarget& Target, bool Automatic) {
  try {
    if (!Target.Workbook) return kLinkNotAttached;
    Target.Workbook->SetAutomaticCalculation(Automatic);
    return {};
  } catch (const TSheetError& E) {
    const std::string Why = E.what();
    // An empty text means success to the callers, so a refusal that carries no text needs words of
    // its own.
    return Why.empty() ? std::string("The calculation switch was refused.") : Why;
  }
}

void Show(const std::function<void(const std::string&)>& F, const std::string& Text) {
  if (F) F(Text);
}
// Without a clock both ends of a measurement are 0 and the caption shows no time taken.
double Now(const TLiveView& View) { return View.Clock ? View.Clock() : 0; }

std::string TookCaption(double Seconds, const std::string& TimeOfDay) {
  // A clock set back during the update would give a negative duration, which is shown as 0.
  return "Update took " + FormatSeconds(std::max(0.0, Seconds), true, 3) + " @ " + TimeOfDay;
}

// The team car as the live list holds it, laps and all: the model's copy of
// it keeps no lap lists after a drain. The copy when the car is not listed.
const TCompetitorInfo& TeamCarWithLaps(const TModelView& View) {
  // The result refers into the model, so it must not be kept past the read guard. Comparing the
  // numbers guards against an index that points to another car.
  const TCompetitorInfo& Copy = View.TeamCar();
  const TCompetitorInfo* Listed = View.LiveCar(View.TeamCarIndex());
  return Listed && !Copy.Number.empty() && Listed->Number == Copy.Number ? *Listed : Copy;
}

}  // namespace

TLiveTeam CopyLiveTeam(const TModelView& View) {
  TLiveTeam T;
  const TCompetitorInfo& Car = TeamCarWithLaps(View);
  T.Number = Car.Number;
  T.CarNumber = Car.CarNumber;
  T.Laps = Car.Laps;
  T.LapEntries = static_cast<int32_t>(Car.LapTimes.size());
  T.RollingAverage = Car.RollingAverage;
  const TSessionInfo& S = View.LiveSession();
  T.TimeFactor = S.TimeFactor > 0 ? S.TimeFactor : 1;
  T.Decimals = S.Decimals;
  T.TimeOfDay = S.TimeOfDay;
  const auto& Order = View.PositionOrder();
  // Slot p holds position p, so the leader is in slot 1 and an order with slot 0 alone has none.
  if (Order.size() > 1) {
    // When the index leads to no car HasLeader stays false, and LiveTick leaves both P1 cells
    // alone.
    if (const TCompetitorInfo* Leader = View.LiveCar(Order[1].CompetitorIndex)) {
      T.HasLeader = true;
      T.LeaderLaps = Leader->Laps;
      T.LeaderRollingAverage = Leader->RollingAverage;
    }
  }
  return T;
}

// Copies laps First - 1 to Last of the team car with the orders their fields need. For First 7 and
// Last 9 that is laps 6 to 9, as UpdateLap goes back one lap to fill in Gap Ahead.
TLiveCopy CopyLiveModel(const TModelView& View, int32_t First, int32_t Last) {
  TLiveCopy C;
  const TCompetitorInfo& Car = TeamCarWithLaps(View);
  C.Number = Car.Number;
  C.FirstName = Car.FirstName;
  C.LastName = Car.LastName;
  const TSessionInfo& S = View.LiveSession();
  C.TimeFactor = S.TimeFactor > 0 ? S.TimeFactor : 1;
  C.Decimals = S.Decimals;
  C.Metric = S.Metric;
  C.TimeOfDay = S.TimeOfDay;
  C.TitleColor = Title;
  const TTrackData& Track = View.Track();
  for (const auto& Sec : Track.SectionList) C.Sections.push_back({Sec.Length, Sec.SectionType});
  C.PitInIndex = PitLineIndex(Track, PitInLineIndex, PitInLine);
  C.PitOutIndex = PitLineIndex(Track, PitOutLineIndex, PitOutLine);

  const int32_t Entries = static_cast<int32_t>(Car.LapTimes.size());
  Last = std::min(Last, Entries - 1);
  First = std::max(First - 1, 0);
  // With no lap in range the copy still carries the names, the session and the title colour, which
  // is enough for LiveTitles.
  if (Last < First) return C;
  // Sized from lap 0 so that the lap number stays the index. Entries not filled below keep a lap
  // time of 0, which UpdateLap skips.
  C.Laps.resize(static_cast<size_t>(Last) + 1);
  std::set<int32_t> Orders;
  for (int32_t N = First; N <= Last; ++N) {
    const TLapTimes* L = HeldLap(Car, N);
    if (!L) continue;
    C.Laps[static_cast<size_t>(N)] = CopyLap(*L);
    Orders.insert(N);
    // DiffOnTrackValue looks up the order of the class leader's lap, which may lie outside the
    // copied range. The set merges laps asked for twice.
    Orders.insert(L->ClassLeaderLap);
  }
  const auto& PerLap = View.PerLapOrder();
  const auto& Cars = View.LiveCompetitors();
  for (const int32_t M : Orders) {
    if (M < 0 || static_cast<size_t>(M) >= PerLap.size()) continue;
    // Laps between those wanted get empty orders, which read as having no slots.
    if (C.Order.size() <= static_cast<size_t>(M)) C.Order.resize(static_cast<size_t>(M) + 1);
    auto& Out = C.Order[static_cast<size_t>(M)];
    for (const TLapInfo& Slot : PerLap[static_cast<size_t>(M)]) {
      TLiveSlot O;
      O.ElapsedTime = Slot.ElapsedTime;
      // Slots without a number are copied too, since leaving one out would shift the positions
      // after it.
      O.Empty = Slot.Number.empty();
      if (!O.Empty) {
        const int32_t I = View.FindLiveCar(Slot.Number);
        // A car that is no longer in the live list keeps ClassCar false, so the class searches
        // pass over it.
        if (I >= 0 && static_cast<size_t>(I) < Cars.size()) {
          const TCompetitorInfo& Other = Cars[static_cast<size_t>(I)];
          O.ClassCar = Other.ClassName == Car.ClassName;
          // The other car's own time for the lap is kept beside the slot's time, for
          // DiffOnTrackValue.
          if (const TLapTimes* Own = HeldLap(Other, M)) O.OwnLapElapsed = Own->ElapsedTime;
        }
      }
      Out.push_back(std::move(O));
    }
  }
  return C;
}

std::string LiveEnabledCaption(const TLiveTeam& Team) {
  if (Team.Number.empty()) return "Enabled (TeamCar not selected)";
  // The lap count is shown only when the lap list has at least that many entries; a car whose
  // count runs ahead of its list shows no lap data.
  if (Team.Laps > 0 && Team.LapEntries >= Team.Laps)
    return "Enabled for TeamCar #" + Team.CarNumber + " Lap " + std::to_string(Team.Laps);
  return "Enabled for TeamCar #" + Team.CarNumber + " No Lap data";
}

int32_t LiveInterval(const std::string& Text) {
  int32_t V = 0;
  const char* B = Text.data();
  const char* E = B + Text.size();
  const auto R = std::from_chars(B, E, V);
  // The whole text must be a number that fits: "5" gives 5, while "", " 5", "5 laps" and an
  // overflowing number give 1.
  if (R.ec != std::errc() || R.ptr != E || Text.empty()) return 1;
  return V < 1 ? 1 : V;
}

bool LiveCycleDue(int32_t Laps, int32_t Last, int32_t Interval) {
  if (Interval < 1) Interval = 1;
  // With interval 5 and last lap 5, lap 10 is due and lap 12 is not. A difference of 0 is due as
  // well, so an update without new laps still runs.
  return (Laps - Last) % Interval == 0;
}

// Finds the last lap the sheet really shows by reading the Lap column from Last upward to the
// title. When the Lap field is off or names no cell there is nothing to compare, and Last is taken
// as it is.
int32_t LastLapHeld(TLiveTarget& Target, const TLiveOptions& Options, int32_t Last) {
  const TLiveFieldSetting& Lap = Options[TLiveField::Lap];
  if (!Lap.On || Lap.SheetEntry < 0 || !Target.Workbook) return Last;
  const int32_t Row = RowOfCellRef(Lap.Cell);
  const int32_t Column = ColumnLettersToIndex(Lap.Cell);
  if (Row < 1 || Column < 1) return Last;
  try {
    auto Sheet = Target.Workbook->Sheet(Lap.SheetEntry + 1);
    // A blank title cell means the titles are gone as well; 0 makes the next cycle write them
    // along with the laps.
    if (Options.Title && Sheet->ShownText(Row, Column).empty()) return 0;
    // With the title in A1 and Last 9, blank rows 10 and 9 and a "7" in row 8 give 7.
    for (int32_t N = Last; N >= 1; --N)
      if (Sheet->ShownText(Row + N, Column) == std::to_string(N)) return N;
  } catch (const TSheetError&) {
    // A sheet that cannot be read counts as holding no laps.
    return 0;
  }
  return 0;
}

bool RewindToHeldLaps(TLiveTarget& Target, TLiveState& State, const TLiveOptions& Options) {
  if (State.LastLapUpdated <= 0 || !Target.Workbook) return false;
  const int32_t Held = LastLapHeld(Target, Options, State.LastLapUpdated);
  // The state only ever moves back here; finding the expected lap leaves it alone.
  if (Held >= State.LastLapUpdated) return false;
  State.LastLapUpdated = Held;
  // Tells Cycle that its copy was taken for the old position and may lack the laps now missing.
  State.Rewound = true;
  return true;
}

namespace {

// A sheet entry by the box's text in the workbook's list (-1: not there).
void Resolve(const std::vector<std::string>& Names, const std::string& Sheet, int32_t& Entry) {
  // Without a remembered sheet text the entry stays as the page gave it.
  if (Sheet.empty()) return;
  const auto It = std::find(Names.begin(), Names.end(), Sheet);
  Entry = It == Names.end() ? -1 : static_cast<int32_t>(It - Names.begin());
}

// The live workbook gone or empty is loaded again through the live Load
// button before anything is written: the boxes' entries are taken anew
// from its sheets (after a restart the boxes list none yet), and the
// workbook opened again from its file may lack what was written since it
// was last stored.
void ReloadBeforeWriting(TLiveTarget& Target, TLiveState& State, TLiveOptions& Options, TLiveSummary* Summary) {
  // A workbook that still answers is left alone, so the entries and the last lap change only after
  // a reload.
  if (!ReloadWhenNeeded(Target)) return;
  std::vector<std::string> Names;
  try {
    const int32_t Count = Target.Workbook->SheetCount();
    for (int32_t I = 1; I <= Count; ++I) Names.push_back(Target.Workbook->Sheet(I)->Name());
  } catch (const TSheetError&) {
    // The writes below report the refusal.
  }
  for (auto& F : Options.Fields) Resolve(Names, F.Sheet, F.SheetEntry);
  if (Summary)
    for (TLiveSummaryCell* C : {&Summary->TeamAverage, &Summary->TeamLaps, &Summary->P1Average, &Summary->P1Laps})
      Resolve(Names, C->Sheet, C->SheetEntry);
  // This has to follow the new entries, because LastLapHeld reads the sheet through the Lap
  // field's entry.
  RewindToHeldLaps(Target, State, Options);
}

// Writes the titles when no lap has been written yet, then the laps after LastLapUpdated. Options
// comes by value, since a reload changes its sheet entries and the page's own must stay as they
// are.
void Cycle(TLiveTarget& Target, TLiveState& State, const TLiveTeam& Team, const TLiveCopy& Copy,
           TLiveOptions Options, const TLiveView& View, bool Reload) {
  Show(View.LiveCaption, LiveEnabledCaption(Team));
  Show(View.Caption, "Update started @ " + Team.TimeOfDay);
  const double Start = Now(View);
  // The copy holds only the laps after the last written one: laps a
  // workbook opened again lacks are written by the next cycle.
  if (Reload) ReloadBeforeWriting(Target, State, Options, nullptr);
  // Switching calculation off is also the first real call on the workbook, so a failure here ends
  // the cycle before any cell is touched.
  if (const std::string Why = SetCalculation(Target, false); !Why.empty()) {
    if (View.Red) View.Red(true);
    Show(View.Caption, "Could not update spreadsheet @ " + Team.TimeOfDay + " Last Lap Updated " +
                           std::to_string(State.LastLapUpdated) + "/" + std::to_string(Team.Laps) + ": " + Why);
    return;
  }
  if (View.Red) View.Red(false);
  // Cleared only once the workbook has answered, so after a failed LiveUpdate the request for new
  // laps still stands.
  State.UpdateNewLaps = false;
  std::string Refusal;
  if (State.LastLapUpdated == 0) {
    const TLiveWriteResult T = LiveTitles(Target, Copy, Options);
    // Refused titles do not hold back the laps, but their text is shown at the end unless a lap's
    // refusal replaces it.
    Refusal = T.Refusal;
    State.Wrote = State.Wrote || T.Written;
  }
  const int32_t From = State.LastLapUpdated + 1;
  // After a rewind from 9 to 7 the range is 8 to 7 and no lap is written. Cycle leaves the flag
  // set; the state then asks for a copy that starts from the held lap.
  const int32_t To = State.Rewound ? State.LastLapUpdated : Team.Laps;
  for (int32_t Lap = From; Lap <= To; ++Lap) {
    const TLiveWriteResult R = UpdateLap(Target, Copy, Options, Lap);
    if (!R.Refusal.empty()) {
      Refusal = R.Refusal;
      // Stopping at the refused lap keeps LastLapUpdated before it, so the next cycle starts with
      // that lap again.
      break;
    }
    // A skipped lap does not move the position, but a later written one moves it past: with lap 5
    // skipped and lap 6 written, the next cycle starts at 7.
    if (R.Written) {
      State.LastLapUpdated = Lap;
      State.Wrote = true;
    }
  }
  // Reached after a refused lap too, so the workbook is not left without automatic calculation. A
  // failure of this call is not reported.
  SetCalculation(Target, true);
  if (!Refusal.empty()) {
    Show(View.Caption, Refusal);
    return;
  }
  Show(View.Caption, TookCaption(Now(View) - Start, Team.TimeOfDay) + " Lap " + std::to_string(State.LastLapUpdated));
}

}  // namespace

void LiveUpdate(TLiveTarget& Target, TLiveState& State, const TLiveTeam& Team, const TLiveCopy& Copy,
                const TLiveOptions& Options, const TLiveView& View) {
  // No reload has run before this point, so Cycle is asked to do it.
  Cycle(Target, State, Team, Copy, Options, View, true);
}

// False means a summary cell was refused. A tick with nothing to do, or one whose laps were
// refused inside Cycle, still returns true.
bool LiveTick(TLiveTarget& Target, TLiveState& State, const TLiveTeam& Team, const TLiveCopy& Copy,
              const TLiveOptions& PageOptions, const TLiveSummary& PageSummary, const TLiveView& View) {
  if (!State.UpdateNewLaps || !PageSummary.LiveUpdate) return true;
  // Cleared before any write, so a refused tick is not repeated until the flag is set again.
  State.UpdateNewLaps = false;
  // The reload below changes sheet entries in these copies, not in the page's settings.
  TLiveOptions Options = PageOptions;
  TLiveSummary Summary = PageSummary;
  // A live workbook that went with its application (killed, stalled) or
  // was never attached (a restart) is loaded again before the summary
  // cells, so that neither they nor the laps wait for good.
  ReloadBeforeWriting(Target, State, Options, &Summary);
  auto Refused = [&](const std::string& Why) {
    Show(View.Caption, Why);
    return false;
  };
  const char Sep = Options.DecimalSeparator;
  // The summary comes before the laps, and a refused cell ends the tick before any lap is written.
  if (auto Why = WriteSummary(Target, Summary.TeamAverage,
                              AverageText(Team.RollingAverage, Team, Options.LapTimeMinutes, Sep));
      !Why.empty())
    return Refused(Why);
  if (auto Why = WriteSummary(Target, Summary.TeamLaps, int64_t(Team.Laps)); !Why.empty()) return Refused(Why);
  // The leader's cells follow their own interval, counted from LastLapP1Updated and not from the
  // team car's last lap.
  if (Team.HasLeader &&
      LiveCycleDue(Team.LeaderLaps, State.LastLapP1Updated, LiveInterval(Summary.P1UpdateInterval))) {
    if (auto Why = WriteSummary(Target, Summary.P1Average,
                                AverageText(Team.LeaderRollingAverage, Team, Options.LapTimeMinutes, Sep));
        !Why.empty())
      return Refused(Why);
    if (auto Why = WriteSummary(Target, Summary.P1Laps, int64_t(Team.LeaderLaps)); !Why.empty()) return Refused(Why);
  }
  // The reload has already run above, with the summary cells included, so Cycle gets false.
  if (LiveCycleDue(Team.Laps, State.LastLapUpdated, LiveInterval(Summary.UpdateInterval)))
    Cycle(Target, State, Team, Copy, Options, View, false);
  return true;
}

// Writes the titles and then every copied lap from 1, or from the last written lap when All is
// false. False is returned only when calculation could not be switched off.
bool LiveUpdateAllLaps(TLiveTarget& Target, TLiveState& State, const TLiveTeam& Team, const TLiveCopy& Copy,
                       const TLiveOptions& PageOptions, bool All, const TLiveView& View) {
  TLiveOptions Options = PageOptions;
  const double Start = Now(View);
  Show(View.Caption, "Update started @ " + Team.TimeOfDay);
  // Without a team car the workbook is not touched, and this does not count as a failure.
  if (Team.Number.empty()) return true;
  ReloadBeforeWriting(Target, State, Options, nullptr);
  if (const std::string Why = SetCalculation(Target, false); !Why.empty()) {
    Show(View.Caption, "Could not update spreadsheet @ " + Team.TimeOfDay + ": " + Why);
    return false;
  }
  const TLiveWriteResult Titles = LiveTitles(Target, Copy, Options);
  State.Wrote = Titles.Written || State.Wrote;
  // Update New goes on from the last lap the workbook holds.
  const int32_t From = All ? 1 : std::max(State.LastLapUpdated, 1);
  // The copy sets the end of the range; an empty one gives -1 and the loop does not run.
  const int32_t To = static_cast<int32_t>(Copy.Laps.size()) - 1;
  std::string Error = Titles.Refusal;
  for (int32_t Lap = From; Lap <= To; ++Lap) {
    const TLiveWriteResult R = UpdateLap(Target, Copy, Options, Lap);
    if (!R.Refusal.empty()) {
      // Unlike in Cycle a refused lap does not end the loop: later laps are still tried, and the
      // last refusal is the one shown.
      Error = "Error updating lap " + std::to_string(Lap) + ": " + R.Refusal;
    } else if (R.Written) {
      State.LastLapUpdated = Lap;
      State.Wrote = true;
    }
  }
  // Cleared so that the next Cycle writes laps again instead of holding them back.
  State.Rewound = false;
  // Stored on success too, where the empty text removes an earlier failure.
  State.Failure = Error;
  SetCalculation(Target, true);
  Show(View.Caption, Error.empty() ? TookCaption(Now(View) - Start, Team.TimeOfDay) : Error);
  return true;
}

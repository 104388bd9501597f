// The fastest splits grid and the live sections driver.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "windows/livesections/core/LiveSections.h"
#include "windows/livesections/core/LiveTexts.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/Competitors.h"
#include "model/LapValidity.h"
#include "model/LiveCars.h"
#include "model/ModelView.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/ReplayRecords.h"
#include "model/SectionBests.h"
#include "model/Settings.h"
#include "model/ViewAccess.h"

namespace {

// The bytes C2 B1 are the plus-minus sign in UTF-8. Columns are found by exact title, so these
// must match the live grid's titles byte for byte.
constexpr const char* kFLT = "\xC2\xB1 FLT";
constexpr const char* kP1 = "\xC2\xB1 P1";
constexpr const char* kP6 = "\xC2\xB1 P6";

// Time units per millisecond. The floor of 1 keeps the divisions by K() and the one-hour limits
// usable while the session's factor is still 0.
int32_t K() { return std::max(1, LiveSession.TimeFactor); }
// Zero and the one-hour mark both mean "no time": with K() = 1, the values 1 to 3599998 pass and
// 3599999 fails. The product is 64-bit because larger factors would overflow 32 bits.
bool Valid(int64_t V) { return V > 0 && V < int64_t(K()) * 3600000 - 1; }

TLiveTexts Texts(const TLiveSectionsOptions& O) {
  return TLiveTexts(K(), std::min(O.Digits, LiveSession.Decimals), O.Digits, LiveSession.Metric, true);
}

// A section the lap does not have reads as 0, which Valid rejects, so callers may pass an index
// beyond the lap's sections.
int64_t SectionOf(const TLapTimes& Lap, size_t J) { return J < Lap.Sections.size() ? Lap.Sections[J].SectionTime : 0; }

// Grows the section list to N entries and leaves a longer one as it is.
void Room(TLapTimes& Lap, size_t N) {
  if (Lap.Sections.size() < N) Lap.Sections.resize(N);
}

// Has no fallback of its own: an empty result tells the caller to build the name another way.
std::string LastNameOr(const TCompetitorInfo& C) { return Trim(C.LastName); }

}  // namespace

// Gives the splits grid the live grid's columns one for one, so an index found in either grid
// serves for both; RefreshFastestSplitsGrid relies on this. Of the 8 rows, 0 holds the titles, 1
// to 3 the optimal lap, 4 to 6 the best lap and 7 the live team car.
void SetupFastestSplitsColumns(TTextGrid& F, const TLiveGrid& Live, const TLiveSectionsOptions& O) {
  const int32_t Cols = Live.ColCount();
  F.Resize(Cols, 8);
  for (int32_t C = 0; C < Cols; ++C) {
    F.Widths[size_t(C)] = Live.ColWidth(C);
    const std::string& T = Live.Title(C);
    std::string Out = T;
    // A column of no width loses its title here, so a search of the splits titles passes over it;
    // the labels further down can write row 0 again.
    if (Live.ColWidth(C) <= 0) {
      Out.clear();
    } else if (T.starts_with("Lap") || T.starts_with("Time") || T.starts_with("F") || T.starts_with("Nr")) {
    } else if (O.Columns.OnlyDeltas && !T.empty() && T[0] == 'D') {
      // A title may start with D because the section's own name does; only when the name without
      // its star is no section is the D taken as the delta mark. "DS1" then becomes "S1", or "S1*"
      // when the live grid has no "S1" column, and the refresh treats the starred form as a speed
      // column.
      std::string Plain = T;
      if (const size_t Star = Plain.find('*'); Star != std::string::npos) Plain.erase(Star, 1);
      if (FindSection(Plain) < 0) {
        Out = T.substr(1);
        if (Live.Find(Out) < 0) Out += "*";
      }
    }
    F.Set(C, 0, Out);
  }
  // Looks the title up in the live grid, because row 0 of the splits grid may already hold another
  // text, such as "FASTEST" over the names. A column that is absent is skipped.
  const auto Label = [&](const char* Title, int32_t Row, std::string Text) {
    if (const int32_t C = Live.Find(Title); C >= 0) F.Set(C, Row, std::move(Text));
  };
  const std::string Rank = O.ShowLoss ? "Rank (% Loss)" : "Rank";
  Label("Name", 0, "FASTEST");
  Label("Name", 1, "OPTIMAL LAP");
  Label("Name", 2, TeamCarInfo.DriverName);
  Label("Name", 5, TeamCarInfo.DriverName);
  Label("Name", 3, Rank);
  Label("Name", 6, Rank);
  Label("Name", 4, "BEST LAP");
  for (int32_t R = 1; R <= 6; ++R) Label("P", R, R <= 3 ? "SPL" : "FL");
  Label("P+", 0, "P+");
  Label(kP6, 0, "P6 Time");
  Label(kP1, 0, "P1 Time");
  Label(kFLT, 0, kFLT);
  if (const int32_t C = Live.Find("Gap"); C >= 0) {
    // Below 5 the threshold is a factor, shown as a percentage: 1.07 gives "107%". Rounding to six
    // places first removes binary noise, so that 1.005 * 100, which comes out just under 100.5,
    // reaches the formatter as 100.5. From 5 up it is a lap time in seconds, and 0 or less leaves
    // the title alone.
    const double D = O.DiffThreshold;
    if (D > 0 && D < 5)
      F.Set(C, 0, FormatFixed(std::round(D * 100 * 1e6) / 1e6, 0) + "%");
    else if (D >= 5)
      F.Set(C, 0, "Threshold");
  }
}

// Writes rows 1 to 7 of one column on every path, with an empty text where there is no value, so
// nothing of the previous refresh remains. Row 0 is left to the set-up. A speed column whose
// length is 0 falls back to times.
void FillFastestSplitsRow(TTextGrid& F, const TLiveGrid& Live, int32_t Col, const TSplitsValues& V, bool Speed,
                          const TLiveSectionsOptions& O) {
  const TLiveTexts T = Texts(O);
  const int64_t Bound = int64_t(K()) * 3600000 - 1;
  const bool Hide = O.Columns.HideDeltas;
  if (Speed && V.L > 0) {
    // Rows 1 and 2 (optimal) and 4 and 5 (best lap): the reference's speed,
    // then the team car's speed or its difference.
    const auto Pair = [&](int32_t Row, int32_t Ref, int32_t Own) {
      // Without a valid reference both rows go blank, even if the team car has a value of its own.
      if (!Valid(Ref)) {
        F.Set(Col, Row, "");
        F.Set(Col, Row + 1, "");
        return;
      }
      F.Set(Col, Row, T.Speed(V.L, Ref));
      // With the delta columns hidden, this row carries the difference to the reference instead of
      // the car's own speed, and is blank when the two are equal.
      F.Set(Col, Row + 1,
            Hide ? (Own > 0 && Own != Ref ? T.SpeedDelta(V.L, Own, Ref) : "") : (Own > 0 ? T.Speed(V.L, Own) : ""));
    };
    Pair(1, V.l, V.p);
    Pair(4, V.m, V.q);
  } else {
    // Only a valid time is shown, under "m:ss.nnn" too: a section with no
    // best yet holds the one-hour mark, which would read "1:00:00.000".
    F.Set(Col, 1, Valid(V.l) ? T.Time(V.l) : "");
    // The same switch as in the speed form: with a reference of 30000 and an own time of 30250,
    // hidden deltas give the text for 250, otherwise the text for 30250.
    F.Set(Col, 2,
          Hide ? (Valid(V.p) && V.p != V.l ? T.Time(int64_t(V.p) - V.l) : "") : (Valid(V.p) ? T.Time(V.p) : ""));
    // Row 5 depends on the reference in row 4 being valid, whereas row 2 above is decided by the
    // team car's time.
    if (Valid(V.m)) {
      F.Set(Col, 4, T.Time(V.m));
      const bool QOk = Valid(V.q);
      F.Set(Col, 5, Hide ? (QOk && V.q != V.m ? T.Time(int64_t(V.q) - V.m) : "") : (QOk ? T.Time(V.q) : ""));
    } else {
      F.Set(Col, 4, "");
      F.Set(Col, 5, "");
    }
  }
  const bool SpeedForm = Speed && V.L > 0;
  const auto Against = [&](int64_t Ref) {
    return SpeedForm ? T.SpeedDelta(V.L, V.v, Ref) : T.Time(int64_t(V.v) - Ref);
  };
  std::string R7;
  if (Valid(V.v)) {
    static constexpr std::string_view kPlain[] = {"Time", "Proj.", "Proj.*", "FastTime", "LapSpeed", "FastSpeed"};
    // The live grid's title decides, since the splits title may have been rewritten. The whole-lap
    // titles in the list show the value itself; other columns show a difference to the first
    // reference that is both switched on and valid, so a chosen reference without a time falls
    // through to the next, and in the end to the plain value.
    const std::string& LiveTitle = Live.Title(Col);
    if (std::find(std::begin(kPlain), std::end(kPlain), LiveTitle) != std::end(kPlain))
      R7 = SpeedForm ? T.Speed(V.L, V.v) : T.Time(V.v);
    else if (O.VsP1Lap && Valid(V.m))
      R7 = Against(V.m);
    else if (O.VsBestSplits && Valid(V.l))
      R7 = Against(V.l);
    else if (O.VsBestLap && Valid(V.q))
      R7 = Against(V.q);
    else
      R7 = SpeedForm ? T.Speed(V.L, V.v) : T.Time(V.v);
  }
  F.Set(Col, 7, R7);
  std::string R3;
  // Rank 0 means no rank and leaves the row blank. The percentage is this section's share of the
  // whole lap's difference: 300 here against 1200 for the lap gives "(25%)". The test for 0 guards
  // the division.
  if (V.d != 0) {
    R3 = std::to_string(V.d);
    if (V.t != 0 && V.p < Bound && O.ShowLoss)
      R3 += " (" + std::to_string(RoundHalfEven(double(V.l - V.p) / V.t * 100)) + "%)";
  }
  F.Set(Col, 3, R3);
  std::string R6;
  if (V.e != 0) {
    R6 = std::to_string(V.e);
    // The last condition drops the percentage when the share would be exactly -100%, for example
    // -500 in the section against 500 for the lap.
    if (O.ShowLoss && V.u != 0 && V.m != V.q && V.q != Bound && V.m - V.q + V.u != 0)
      R6 += " (" + std::to_string(RoundHalfEven(double(V.m - V.q) / V.u * 100)) + "%)";
  }
  F.Set(Col, 6, R6);
}

// Needs SetupFastestSplitsColumns to have run for the current live columns, as it reads the titles
// in row 0 and writes rows 1 to 7. It settles the team car, then P1, then the two references, and
// with these fills first the section columns and then the whole-lap columns.
void RefreshFastestSplitsGrid(const TModelView& M, TTextGrid& F, const TLiveGrid& Live, const TLiveSectionsOptions& O) {
  const TLiveTexts T = Texts(O);
  // Elapsed session time in the same units as the lap and section times, so that it can be
  // compared with a section's ElapsedTime.
  const int64_t Now = int64_t(M.LiveSession().ElapsedSeconds * 1000.0 * K());
  const auto LiveCar = [&M](int32_t I) { return M.LiveCar(I); };
  // The team car: its copy (refreshed after each feed drain) and the live
  // car it was taken from, whose laps the copy does not keep.
  static const TCompetitorInfo kNoCar;
  const TCompetitorInfo& TC = M.TeamCar();
  const TCompetitorInfo* TeamLive = TC.Number.empty() ? nullptr : LiveCar(M.TeamCarIndex());
  // The index may point to another car by now; the number has to agree, or the copy is used alone.
  if (TeamLive && TeamLive->Number != TC.Number) TeamLive = nullptr;
  const TCompetitorInfo& Snap = TeamLive ? *TeamLive : kNoCar;
  const TLapTimesArray& TeamLaps = TeamLive ? TeamLive->LapTimes : TC.LapTimes;
  const bool Team = !TC.Number.empty();
  const bool HasSnap = !Snap.Number.empty();
  // A car's lap count as the grid shows it: a known car has at least lap 0.
  const int32_t SnapLaps = Snap.CarNumber.empty() ? Snap.Laps : std::max(0, Snap.Laps);
  // P1: the best-lap leader in a race, else the position leader; with other classes excluded, the class leader.
  const bool Race = M.LiveSession().RunType == "R";
  const TArrayOfScoreboard& Order = Race ? M.BestLapOrder() : M.PositionOrder();
  // Places count from 1 in the order lists, so the leader is entry 1 and a list of one entry has
  // no leader.
  const TCompetitorInfo* P1 = Order.size() >= 2 ? LiveCar(Order[1].CompetitorIndex) : nullptr;
  const ArrayOfLeaders& Classes = M.ClassList();
  const bool ClassKnown = ExcludeOtherClasses && Team && TC.ClassIndex >= 0 && size_t(TC.ClassIndex) < Classes.size();
  const TClassLeader* Class = ClassKnown ? &Classes[size_t(TC.ClassIndex)] : nullptr;
  // Replaces the overall leader even when the class leader cannot be found, so P1 may be null from
  // here on.
  if (Class) P1 = LiveCar(Class->LeaderIndex);
  const TLapTimes& SessionBest = M.SessionBestSectors();
  const TTrackData& Track = M.Track();
  // The references: the optimal sections and the best lap to compare with.
  TLapTimes Optimal, BestLapRef;
  if (!O.VsP1Optimal) {
    // A class without a leader has no optimal of its own to offer, so the session's is used.
    Optimal = Class && Class->LeaderIndex >= 0 ? Class->BestSectors : SessionBest;
    BestLapRef = P1 ? P1->BestLap : SessionBest;
  } else if (P1) {
    Optimal = P1->BestSectors;
    BestLapRef = P1->BestLap;
  } else {
    // With no P1 car, both references are the same optimal lap, and rows 1 and 4 then agree.
    Optimal = BestLapRef = Class ? Class->BestSectors : SessionBest;
  }
  const size_t N = Track.SectionList.size();
  // Both references are copies, so widening them to the track's section count does not touch the
  // model.
  Room(Optimal, N);
  Room(BestLapRef, N);
  // Section columns.
  const size_t InProgress = size_t(std::max(0, TC.Laps)) + 1;
  for (size_t J = 0; J < N; ++J) {
    const TSectionData& Sec = Track.SectionList[J];
    // The "LAP" entry is the whole lap, which has its own columns further down.
    if (Sec.Name.empty() || J >= SessionBest.Sections.size() || Sec.Name == "LAP") continue;
    bool Speed = Sec.SectionType.find('T') != std::string::npos;
    int32_t Col = F.Find(Sec.Name);
    // Only the starred title exists when the set-up added the star or the column is in its speed
    // form; either way it shows speeds, whatever the section's type.
    if (Col < 0) {
      Col = F.Find(Sec.Name + "*");
      Speed = true;
    }
    if (Col < 0 || F.ColWidth(Col) <= 0) continue;
    TSplitsValues V;
    V.l = int32_t(SectionOf(Optimal, J));
    V.m = int32_t(SectionOf(BestLapRef, J));
    V.L = Sec.Length;
    const int64_t Live1 = Team && InProgress < TeamLaps.size() ? SectionOf(TeamLaps[InProgress], J) : 0;
    const int64_t Last = Team && InProgress - 1 < TeamLaps.size() ? SectionOf(TeamLaps[InProgress - 1], J) : 0;
    const int64_t LastEnd = Team && InProgress - 1 < TeamLaps.size() && J < TeamLaps[InProgress - 1].Sections.size()
                                ? TeamLaps[InProgress - 1].Sections[J].ElapsedTime
                                : 0;
    const auto TeamValues = [&] {
      V.p = int32_t(SectionOf(TC.BestSectors, J));
      V.q = int32_t(SectionOf(TC.BestLap, J));
      V.d = J < TC.BestSectors.Sections.size() ? TC.BestSectors.Sections[J].SectionRank : 0;
      V.e = J < TC.BestLap.Sections.size() ? TC.BestLap.Sections[J].SectionRank : 0;
      V.t = int32_t(O.VsP1Optimal ? TC.BestSectorsDelta.LapTime : TC.BestSectorsClassDelta.LapTime);
      V.u = int32_t(TC.BestLapDelta.LapTime);
    };
    if (Team && Live1 > 0 && Live1 < 3600000) {
      TeamValues();
      // Row 7 takes its time from the live car. When only the copy is at hand this stays 0 and row
      // 7 is blank, while the team car's other rows are still filled.
      const int64_t S = HasSnap && InProgress < Snap.LapTimes.size() ? SectionOf(Snap.LapTimes[InProgress], J) : 0;
      V.v = S > 0 && S < 3600000 ? int32_t(S) : 0;
    } else if (Team && Last > 0 && Live1 < 3600000 && LastEnd + TC.LapTime / 4 > Now) {
      // A section of the completed lap for a quarter lap after it ended
      // (elapsed times only).
      TeamValues();
      // For a section that ended at 600000 and a lap time of 90000, this holds until the session
      // clock reaches 622500.
      V.v = int32_t(Last);
    }
    FillFastestSplitsRow(F, Live, Col, V, Speed, O);
    // Neither setting leaves separate delta columns to fill: hidden deltas were written into the
    // section column itself, and with only deltas the set-up has taken the D off the titles.
    if (O.Columns.HideDeltas || O.Columns.OnlyDeltas) continue;
    const int32_t D = F.Find("D" + Sec.Name);
    if (D < 0 || F.ColWidth(D) <= 0) continue;
    const int32_t StoredLap = J < Optimal.Sections.size() ? Optimal.Sections[J].Lap : 0;
    // P1's own optimal needs just the lap, as "L12". A session or class optimal is put together
    // from several laps, so the entry's Section text goes in front, as "#24 - L12".
    F.Set(D, 1,
          O.VsP1Optimal ? "L" + std::to_string(StoredLap)
                        : "#" + (J < Optimal.Sections.size() ? Optimal.Sections[J].Section : "") + " - L" +
                              std::to_string(StoredLap));
    const bool Laps = !TC.CarNumber.empty() && TC.Laps > 0;
    const int64_t P = SectionOf(TC.BestSectors, J), Q = SectionOf(TC.BestLap, J);
    // A speed difference needs a section length and a time of the car; otherwise a time difference
    // is given, provided the team car has completed a lap.
    const auto Diff = [&](int64_t A, int64_t R) -> std::string {
      if (Speed && Sec.Length > 0 && A > 0) return T.SpeedDelta(Sec.Length, A, R);
      if (Laps) return T.Delta(A - R);
      return {};
    };
    F.Set(D, 2, Diff(P, V.l));
    F.Set(D, 3, Laps && J < TC.BestSectors.Sections.size() ? "L" + std::to_string(TC.BestSectors.Sections[J].Lap) : "");
    F.Set(D, 4, "");
    F.Set(D, 5, Diff(Q, V.m));
    F.Set(D, 6, "");
  }
  // Whole-lap columns.
  const int32_t Cols = F.ColCount();
  // Column 0 counts as not found unless the caller allows it, which the "P" column does. The upper
  // limit matters for indexes from the live grid, which may have more columns than this one until
  // the next set-up.
  const auto Column = [&](int32_t C, bool AtZero = false) {
    return (C > 0 || (AtZero && C == 0)) && C < Cols ? C : -1;
  };
  const auto FindF = [&](const char* A, const char* B = nullptr) {
    int32_t C = Column(F.Find(A));
    if (C < 0 && B) C = Column(F.Find(B));
    return C;
  };
  // For columns whose splits title differs from the live one: "Name" reads "FASTEST" there and
  // "Gap" may read "107%", so a search like FindF's would miss them.
  const auto FindL = [&](const char* A, const char* B = nullptr) {
    int32_t C = Column(Live.Find(A));
    if (C < 0 && B) C = Column(Live.Find(B));
    return C;
  };
  const auto IsSpeed = [&](int32_t C) {
    return F.Cell(C, 0).ends_with("*") || Live.Title(C).ends_with("*") || Live.Title(C) == "LapSpeed" ||
           Live.Title(C) == "FastSpeed";
  };
  if (const int32_t C = Column(F.Find("P"), true); C >= 0) {
    for (int32_t R = 1; R <= 6; ++R) F.Set(C, R, R <= 3 ? "SPL" : "FL");
    F.Set(C, 7, std::to_string(Snap.Rank));
  }
  // The references and the team car's laps common to the whole-lap columns; each column copies
  // this and adds its live value and, where it has them, ranks and lap differences.
  TSplitsValues Lap;
  Lap.l = int32_t(Optimal.LapTime);
  Lap.m = int32_t(BestLapRef.LapTime);
  Lap.p = Team ? int32_t(TC.BestSectors.LapTime) : 0;
  Lap.q = Team ? int32_t(TC.BestLap.LapTime) : 0;
  Lap.L = M.LiveSession().TrackLength;
  if (const int32_t C = FindF("Time", "LapSpeed"); C >= 0) {
    TSplitsValues V = Lap;
    V.d = TC.BestSectors.Rank;
    V.e = TC.BestLapDelta.Rank;
    V.t = int32_t(TC.BestSectorsDelta.LapTime);
    V.u = int32_t(TC.BestLapDelta.LapTime);
    V.v = HasSnap ? int32_t(Snap.LapTime) : 0;
    FillFastestSplitsRow(F, Live, C, V, IsSpeed(C), O);
  }
  if (const int32_t C = FindF("FastTime", "FastSpeed"); C >= 0) {
    TSplitsValues V = Lap;
    V.t = int32_t(TC.BestSectorsDelta.LapTime);
    V.u = int32_t(TC.BestLapDelta.LapTime);
    V.v = int32_t(Snap.BestLap.LapTime);
    FillFastestSplitsRow(F, Live, C, V, IsSpeed(C), O);
  }
  if (const int32_t C = FindL("Proj.", "Proj.*"); C >= 0) {
    TSplitsValues V = Lap;
    V.v = Snap.ProjectedLapTime;
    FillFastestSplitsRow(F, Live, C, V, IsSpeed(C), O);
  }
  if (const int32_t C = FindF("P+"); C >= 0) {
    for (int32_t R = 1; R <= 6; ++R) F.Set(C, R, "");
    F.Set(C, 7, HasSnap && Snap.LivePosition > 0 ? std::to_string(Snap.LivePosition) : "");
  }
  if (const int32_t C = FindF("Nr"); C >= 0) {
    // A number belongs here only when the optimal lap is P1's own; a session or class optimal is
    // not one car's lap.
    F.Set(C, 1, P1 && O.VsP1Optimal ? P1->Number : "");
    F.Set(C, 4, P1 ? P1->Number : "");
    F.Set(C, 2, TC.Number);
    F.Set(C, 5, TC.Number);
    F.Set(C, 3, "");
    F.Set(C, 6, "");
    F.Set(C, 7, Snap.Number);
  }
  if (const int32_t C = FindL("Name"); C >= 0) {
    if (Team && LiveCar(M.TeamCarIndex())) {
      const std::string Last = LastNameOr(TC);
      // A last name with a slash is not used as it stands: row 2 then takes first and last name,
      // and row 5 the driver who set the best lap.
      if (!Last.empty() && Last.find('/') == std::string::npos) {
        F.Set(C, 2, Last);
        F.Set(C, 5, Last);
      } else {
        F.Set(C, 2, Trim(TC.FirstName) + " " + TC.LastName);
        F.Set(C, 5, TC.BestLap.Driver);
      }
    }
    F.Set(C, 7, Trim(Snap.LastName));
    F.Set(C, 1, P1 && O.VsP1Optimal ? P1->LastName : "OPTIMAL LAP");
    F.Set(C, 4, P1 ? P1->BestLap.Driver : "BEST LAP");
  }
  for (const char* Title : {"Lap", "FL"}) {
    const int32_t C = FindF(Title);
    if (C < 0) continue;
    for (int32_t R : {1, 2, 3, 6}) F.Set(C, R, "");
    F.Set(C, 4, P1 ? std::to_string(P1->FastLap) : "");
    const bool Lp = std::string_view(Title) == "Lap";
    F.Set(C, 5, Team && (Lp || TC.FastLap > 0) ? std::to_string(TC.FastLap) : "");
    // "Lap" shows the lap in progress, so 12 completed laps read 13; "FL" shows the number of the
    // fastest lap.
    F.Set(C, 7, HasSnap ? std::to_string(Lp ? SnapLaps + 1 : Snap.FastLap) : "");
  }
  if (const int32_t C = FindL("Gap"); C >= 0) {
    for (int32_t R : {1, 2, 3, 6, 7}) F.Set(C, R, "");
    std::string R4, R5;
    const double D = O.DiffThreshold;
    const int64_t Best = P1 ? P1->BestLap.LapTime : 0;
    // As a factor, 1.07 on a best lap of 90000 gives a limit of 96300 in row 4 and a margin of
    // 6300 in row 5. From 5 up the value is the limit itself in seconds: 95 gives 95000 and a
    // margin of 5000 with K() = 1. A factor of 1 or less leaves both rows blank.
    if (P1 && D > 1 && D < 5 && Best > 0) {
      R4 = T.Time(int64_t(std::llround(double(Best) * D)));
      R5 = T.Time(int64_t(std::llround(double(Best) * (D - 1))));
    } else if (P1 && D >= 5) {
      R4 = T.Time(int64_t(std::llround(D * 1000 * K())));
      R5 = T.Time(int64_t(std::llround(D * 1000 * K())) - Best);
    }
    F.Set(C, 4, R4);
    F.Set(C, 5, R5);
  }
  if (const int32_t C = FindL(kFLT); C >= 0) {
    for (int32_t R = 1; R <= 6; ++R) F.Set(C, R, "");
    std::string V;
    const int64_t Best = Snap.BestLap.LapTime;
    if (Snap.ProjectedLapTime > 0) {
      // A projected lap of 91800 against a best of 90000 gives 2.00%. Without a best lap the
      // percentage is blank, which also avoids dividing by 0.
      if (O.FLTAsPercentage)
        V = Best != 0 ? FormatFixed(double(Snap.ProjectedLapTime - Best) / double(Best) * 100, 2) + "%" : "";
      else
        V = T.Delta(Snap.ProjectedLapTime - Best);
    }
    F.Set(C, 7, V);
  }
  if (const int32_t C = FindL(kP1); C >= 0) {
    for (int32_t R : {2, 3, 5, 6}) F.Set(C, R, "");
    // Uses the session's full decimals, where Texts would cap them at the chosen digits.
    const TLiveTexts Whole(K(), M.LiveSession().Decimals, O.Digits, LiveSession.Metric, true);
    F.Set(C, 1, Optimal.LapTime > 0 ? Whole.Delta(Optimal.LapTime) : "");
    F.Set(C, 4, BestLapRef.LapTime > 0 ? Whole.Time(BestLapRef.LapTime) : "");
    F.Set(C, 7, Snap.ProjectedLapTime > 0 ? T.Time(Snap.ProjectedLapTime - BestLapRef.LapTime) : "");
  }
}

// Fills the live grid first and the splits grid from it. Returns true when no car passed the
// filters and the team list is empty, so the caller can react to an empty grid; without track
// sections it returns false and leaves both grids as they were.
bool Refresh(const TModelView& M, TLiveGrid& Live, TTextGrid& Splits, const TLiveSectionsOptions& O,
             std::string* Error) {
  if (M.Track().Sections <= 0) return false;
  const TLiveRowContext X = MakeLiveRowContext(M, O);
  const ArrayOfCompetitors& List = M.ViewCompetitors();
  const std::string& TeamClass = M.TeamCar().ClassName;
  const bool ClassFilter = O.ExcludeOtherClasses && !TeamClass.empty();
  const auto Passes = [&](const TCompetitorInfo& C) {
    // Place 0 means the car is not in the team list; a car passes by being selected or listed,
    // unless all cars are shown.
    if (!O.ShowAllCars && !C.Selected && TeamListPlace(O.TeamCars, C.Number) == 0) return false;
    if (ClassFilter && C.ClassName != TeamClass) return false;
    // Hidden classes count only while the class list has more than one entry.
    if (M.ClassList().size() > 1 &&
        std::find(O.HiddenClasses.begin(), O.HiddenClasses.end(), C.ClassName) != O.HiddenClasses.end())
      return false;
    return true;
  };
  const bool Scoreboard = !O.ByTrackPosition && !O.ByProjRank;
  // Track position wins if both orders are switched on. A replay brings its own class order.
  const TArrayOfScoreboard& Order = O.ByTrackPosition ? M.CombinedOrder()
                                    : O.ByProjRank    ? (M.Replay().Active ? M.Replay().ClassOrder : M.ClassOrder())
                                                      : M.ViewOrder();
  int32_t Row = 0;
  for (size_t Slot = 1; Slot < Order.size(); ++Slot) {
    const int32_t I = Order[Slot].CompetitorIndex;
    // Order and car list are separate, so the index is checked before the list is read with it.
    if (!IsCompetitorIndex(I, List)) continue;
    const TCompetitorInfo& C = List[size_t(I)];
    if (O.ByTrackPosition && (C.Rank <= 0 || C.Live.LastLineElapsed <= 0)) continue;
    if (O.ByProjRank && C.Rank <= 0) continue;
    if (Scoreboard && C.Number.starts_with("P")) continue;
    if (!Passes(C)) continue;
    ++Row;
    // The row is already counted, so a car whose rank does not match its slot, say rank 6 in slot
    // 5, leaves a blank row instead of moving the cars below it up.
    if (Scoreboard && C.Rank != int32_t(Slot))
      Live.ClearRow(Row);
    else
      RefreshLiveSectionsRow(Live, C, "", Row, X);
  }
  const bool ShowAll = Row == 0 && O.TeamCars.empty();
  // Rows left from a longer list are cleared and then cut off, in Rows and RowCars alike, so both
  // keep the title entry plus one per car: 20 cars leave at most 21. The paint facts are copied
  // after this, from the final rows.
  for (int32_t R = Row + 1; R < int32_t(Live.Rows.size()); ++R) Live.ClearRow(R);
  if (Live.Rows.size() > size_t(Row) + 1) Live.Rows.resize(size_t(Row) + 1);
  if (Live.RowCars.size() > size_t(Row) + 1) Live.RowCars.resize(size_t(Row) + 1);
  CopyLivePaintFacts(M, Live);
  try {
    // A failure here is reported through Error, if given, and does not undo the live grid; the
    // splits grid may then be partly updated.
    RefreshFastestSplitsGrid(M, Splits, Live, O);
  } catch (...) {
    if (Error) *Error = "Error updateFastestSplits";
  }
  return ShowAll;
}

// Row 1, the optimal lap, recomputes the session and class bests; any other row includes all
// competitors.
std::string RecomputeOptimalLaps(int32_t Row) {
  RecomputeSectionBests(Row != 1);
  return Row == 1 ? "Session and Class Optimal Lap updated." : "All Competitor, Session and Class Optimal Laps updated.";
}

std::optional<TMinimumTimePrompt> MinimumTimePrompt(const TTextGrid& Splits, int32_t Col, int32_t Row) {
  // The title row and the first four columns offer no prompt.
  if (Col <= 3 || Row <= 0) return std::nullopt;
  std::string Title = Splits.Cell(Col, 0);
  std::string Plain = Title;
  // FindSection knows names without the speed star; the prompt text keeps the title as shown.
  std::erase(Plain, '*');
  const int32_t J = FindSection(Plain);
  if (J < 0 || size_t(J) >= MinimumSectionTimes.size()) return std::nullopt;
  TMinimumTimePrompt P;
  P.Entry = size_t(J);
  P.Caption = "Set Section Minimum Time for:" + MinimumSectionTimes[size_t(J)].Section;
  P.Prompt = "Minimum Section Time for " + Title;
  // Stored units back to seconds: 250000 with K() = 10 is preset as 25 seconds, in the session's
  // decimals.
  P.Preset = FormatFixed(MinimumSectionTimes[size_t(J)].SectionTime / 1000.0 / K(), std::max(0, LiveSession.Decimals));
  return P;
}

// The reverse conversion: "25.5" with K() = 10 stores 255000. The entry is checked again because
// the table may have changed while the question was open. An answer that is no number stores
// nothing.
bool ApplyMinimumTime(const TMinimumTimePrompt& P, std::string_view Answer, char Separator) {
  double Seconds = 0;
  if (!TryStrToFloat(Answer, Seconds, Separator) || P.Entry >= MinimumSectionTimes.size()) return false;
  SetMinimumSectionTime(P.Entry, int32_t(RoundHalfEven(Seconds * 1000.0 * K())));
  return true;
}

// Settings only add flags, so rows hidden for several reasons come out once, in ascending order.
std::vector<int> HiddenFastestSplitsRows(const TSplitsRowOptions& O) {
  bool Hidden[8] = {};
  const auto Hide = [&](std::initializer_list<int> Rows) {
    for (int R : Rows) Hidden[R] = true;
  };
  if (O.HideTeamCar) Hide({2, 3, 5, 6});
  if (O.HideDeltaRank) Hide({3, 6});
  if (O.HideTeamLive) Hide({7});
  if (O.TeamCarsEmpty) {
    Hide({2, 3, 5, 6});
    if (!(O.OvalTrack && (O.RunType == "Q" || O.RunType == "I"))) Hide({7});
  }
  std::vector<int> Rows;
  for (int R = 0; R < 8; ++R)
    if (Hidden[R]) Rows.push_back(R);
  return Rows;
}

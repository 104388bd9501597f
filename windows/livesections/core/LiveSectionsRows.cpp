// The rows of the live sections grid: one car's lap in progress.

#include <algorithm>
#include <cmath>

#include "windows/livesections/core/LiveSections.h"
#include "windows/livesections/core/LiveTexts.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeUnits.h"
#include "model/Classes.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/ReplayRecords.h"
#include "model/Settings.h"
#include "model/TrackOrder.h"
#include "model/ReplayCopy.h"
#include "model/ViewAccess.h"

namespace {

// True before the first completed lap and while the lap count is below LastPitLap: with LastPitLap
// 13, a car on 12 laps is on its out lap and one on 13 is not.
bool OutLap(const TCompetitorInfo& C) { return C.Laps == 0 || C.Laps < C.LastPitLap; }

bool Active(const TCompetitorInfo& C) { return C.Status == "Active"; }

// Section j's time in a lap; 0 when the lap has no entry for it.
int64_t SectionOf(const TLapTimes& Lap, int32_t J) {
  return J >= 0 && size_t(J) < Lap.Sections.size() ? Lap.Sections[size_t(J)].SectionTime : 0;
}

// The car's laps. A car of the replay copy keeps no laps of its own: its
// laps are the live car's (those after the replay's time are blanked by the
// section call).
const TLapTimesArray& LapsOf(const TCompetitorInfo& Car) {
  const ArrayOfCompetitors& View = ViewList();
  // The view index is recovered from the car's address, so Car has to be the element of the view
  // list itself. A copy lies outside the address range and gets its own, empty list.
  if (ReplayState.Active && Car.LapTimes.empty() && !View.empty() && &Car >= View.data() &&
      &Car < View.data() + View.size())
    return ViewLapTimes(size_t(&Car - View.data()));
  return Car.LapTimes;
}

// The options are tested in a fixed order and the first one set wins. With none set the result is
// a default lap, static so that the returned reference stays valid after the call.
const TLapTimes& ReferenceLap(const TCompetitorInfo& Car, const TLiveRowContext& X) {
  static const TLapTimes kNone;
  const TLiveSectionsOptions& O = *X.Options;
  if (O.VsBestLap) return Car.BestLap;
  if (O.VsBestSplits) return SessionBestSectors;
  if (O.VsP1Lap) return X.P1Lap;
  if (O.VsCarBestSplits || O.VsCarBestLap) {
    const int32_t I = FindCompetitor(O.CompareCar);
    const TCompetitorInfo& Ref = IsCompetitorIndex(I, LiveCompetitors) ? LiveCompetitors[size_t(I)] : Car;
    return O.VsCarBestSplits ? Ref.BestSectors : Ref.BestLap;
  }
  return kNone;
}

// One paint of one row, built by RefreshLiveSectionsRow for a single call. It holds references to
// the grid, car, context and options, so it must not outlive them. Laps is initialised from Car
// and has to stay declared after it.
struct TRow {
  TLiveGrid& G;
  const TCompetitorInfo& Car;
  const TLiveRowContext& X;
  const TLiveSectionsOptions& O;
  int32_t Row;
  TLiveTexts T;
  const TLapTimesArray& Laps = LapsOf(Car);

  // Paints the column titled Title when it exists and is visible.
  void Put(std::string_view Title, std::string Text) { PutAt(G.Find(Title), std::move(Text)); }
  void PutAt(int32_t Col, std::string Text, bool Bar = false) {
    if (G.Visible(Col)) G.Paint(Col, Row, std::move(Text), Bar);
  }
  int32_t ProjCol() const {
    const int32_t C = G.Find("Proj.");
    return C >= 0 ? C : G.Find("Proj.*");
  }

  std::string OutLapText() const {
    return ViewSession.RunType == "R" && ViewSession.ElapsedSeconds < 1 ? "Pace Lap" : "Out Lap";
  }

  void Section(std::string_view Name);
  void RowCall();
  void Projection(bool CaseA);
  void Common();
};

// Chooses the lap K whose time belongs to this section now, then leaves the time column S and the
// delta column D empty, fills them from the lap before as a placeholder, or paints the new time
// with its marks.
void TRow::Section(std::string_view Name) {
  if (Name == "LAP") return;
  const int32_t J = FindSection(Name);
  if (J < 0 || size_t(J) >= TrackData.SectionList.size()) return;
  const TSectionData& Sec = TrackData.SectionList[size_t(J)];
  const std::string N(Name);
  int32_t S = G.Find(N);
  bool Speed = Sec.SectionType.find('T') != std::string::npos;
  if (S < 0) {
    S = G.Find(N + "*");
    if (S >= 0) Speed = true;
  }
  const int32_t D = G.Find("D" + N);
  if (!G.Visible(S) && !G.Visible(D)) return;
  const auto Blank = [&] {
    PutAt(S, {});
    PutAt(D, {});
  };
  // The lap in progress is Laps + 1. A section ending on the control line or the pit control line
  // closes a lap, so its latest time is in the completed one: at 12 laps it reads lap 12, the
  // others lap 13.
  int64_t K = int64_t(Car.Laps) + 1;
  if (Sec.EndLine == TrackData.ControlLine || Sec.EndLine == TrackData.PitControlLine) --K;
  // 1207.008 is three quarters of 1609.344, so this picks sections ending in the last quarter of
  // the lap, past 3017.52 m on a 2.5 mile track. While such a section has no time in lap K, the
  // lap before is used.
  if (Sec.EndDistance > TrackData.Length * 1207.008 && K >= 0 && size_t(K) < Laps.size() &&
      size_t(J) < Laps[size_t(K)].Sections.size() && Laps[size_t(K)].Sections[size_t(J)].SectionTime == 0)
    --K;
  // Leaves the cells as they are, unlike Blank, which clears both.
  if (K < 0 || size_t(K) >= Laps.size() || !HasSectionTimes(Laps[size_t(K)])) return;
  const TLapTimes& Lap = Laps[size_t(K)];
  if (size_t(J) >= Lap.Sections.size()) return Blank();
  const TSectionTimes& E = Lap.Sections[size_t(J)];
  const int64_t Half = Car.FastTime / 2;
  // With clearing on, a time goes once half a best lap has passed since the section's ElapsedTime:
  // at 600000 with a best lap of 40000, the cells are blank from 620000 on.
  if (O.ClearSectionsOnNewLap && Car.ElapsedTime >= E.ElapsedTime && K >= Car.Laps && Car.FastTime > 0 &&
      !(E.ElapsedTime + Half > X.ElapsedMs))
    return Blank();
  if (ReplayState.Active &&
      !(double(E.ElapsedTime) < ViewSession.ElapsedSeconds * 1000.0 * std::max(1, LiveSession.TimeFactor)))
    return Blank();
  // One hour in the session's time units, the limit for a usable time: 36000000 with a time factor
  // of 10.
  const int64_t Bound = int64_t(X.TimeFactor) * 3600000;
  const int64_t Tm = E.SectionTime;
  const TLapTimes& RefLap = ReferenceLap(Car, X);
  const int64_t R = SectionOf(RefLap, J);
  // No new time yet: the previous lap's time stands in, without marks or bar, and lap 0 is not
  // used for it.
  if (Tm < 1) {
    if (O.ClearSectionsOnNewLap && X.ElapsedMs > E.ElapsedTime + Half) return Blank();
    const int64_t H = K - 1 >= 1 && size_t(K - 1) < Laps.size() ? SectionOf(Laps[size_t(K - 1)], J) : 0;
    if (!(H > 0 && H < Bound)) return Blank();
    if (R > 0)
      PutAt(D, O.DeltaPercentage ? T.Percent(H - R, R) : T.Delta(H - R));
    else
      PutAt(D, "-.---");
    PutAt(S, Speed ? T.Speed(Sec.Length, H) : T.Time(H));
    return;
  }
  // 0 covers an equal time as well as a missing or out-of-range one; either way the delta cell
  // ends up empty.
  const int64_t Dt = R > 0 && R < Bound - 1 && Tm < Bound - 1 ? Tm - R : 0;
  std::string M;
  // One star for a time equal to or under the reference, two for one equal to or under the best,
  // which replace the single star. Track status Y puts that letter in front, so a best time then
  // reads Y**.
  if (R > 0 && R < 3600000 && Tm <= R) M = "*";
  const int64_t Best = O.VsBestSplits || O.VsCarBestSplits ? SectionOf(SessionBestSectors, J) : SectionOf(X.P1Lap, J);
  if (Best >= 1 && Best <= kNoTime && Tm <= Best) M = "**";
  if (E.TrackStatus == "Y") M = "Y" + M;
  // The new-time bar marks the lap in progress, and a section of the
  // completed lap for half a best lap after it ended (elapsed times only).
  const bool Bar = !O.ClearSectionsOnNewLap && (K > Car.Laps || E.ElapsedTime + Tm + Half > X.ElapsedMs);
  if (Dt != 0) {
    std::string V = O.DeltaPercentage ? T.Percent(Dt, R) : Speed ? T.SpeedDelta(Sec.Length, Tm, R) : T.Delta(Dt);
    PutAt(D, M + V, Bar);
  } else {
    PutAt(D, {});
  }
  if (S < 0 || Tm >= Bound - 1) return Blank();
  PutAt(S, M + (Speed ? T.Speed(Sec.Length, Tm) : T.Time(Tm)), Bar);
}

// Fills the projection and gap columns. CaseA clears them, except for the out lap text of an
// active car; otherwise a missing projection gives way to the status or out lap text, and a real
// one is painted with its marks.
void TRow::Projection(bool CaseA) {
  const int32_t Proj = ProjCol();
  const bool Out = OutLap(Car);
  if (CaseA) {
    PutAt(Proj, !Active(Car) || !Out ? std::string() : OutLapText());
    for (const char* Title : {"Delta", "\xC2\xB1 P1", "\xC2\xB1 P6", "\xC2\xB1 FLT", "Rolling"}) Put(Title, {});
    return;
  }
  if (Car.ProjectedLapTime < 1) {
    PutAt(Proj, !Active(Car) ? Car.Status : Out ? OutLapText() : " ");
    for (const char* Title : {"\xC2\xB1 FLT", "\xC2\xB1 P1", "\xC2\xB1 P6"}) Put(Title, {});
    return;
  }
  const TCompetitorInfo* P1 = X.P1Best;
  const bool HasBest = Car.FastTime > 0;
  std::string M;
  // A projection under P1's best lap turns the star for the car's own delta into two. The + is
  // added within FastLapMargin of that best, but only after a third of the lap, about 1287.5 m on
  // a 2.4 mile track.
  if (Car.LiveDelta < 0) M = "*";
  if (P1 && HasBest && Active(Car) && Car.ProjectedLapTime < P1->FastTime) M = "**";
  if (P1 && HasBest && Car.ProjectedLapTime < P1->FastTime + FastLapMargin &&
      Car.Live.EstimatedDistance > ViewSession.TrackLength * 1609.344 / 3)
    M += "+";
  const int64_t Bound = int64_t(X.TimeFactor) * 3600000;
  if (Proj >= 0) {
    std::string V;
    // For HoldTime after the car's last ElapsedTime the completed lap is shown in place of the
    // projection: with 600000 and a hold of 5000, until the session clock reaches 605000. The
    // second test keeps this off while the clock has not passed HoldTime itself.
    if (double(Car.ElapsedTime) + O.HoldTime > double(X.ElapsedMs) && O.HoldTime < double(X.ElapsedMs))
      V = O.ResultsShowAsSpeed && Car.LapTime > 0 ? T.Speed(ViewSession.TrackLength, Car.LapTime) : T.Time(Car.LapTime);
    else if (Car.ProjectedLapTime > 0 && Car.ProjectedLapTime < Bound)
      V = G.Title(Proj) == "Proj.*" ? T.Speed(ViewSession.TrackLength, Car.ProjectedLapTime)
                                    : T.Time(Car.ProjectedLapTime);
    else
      V = "/";
    PutAt(Proj, M + V);
  }
  Put("\xC2\xB1 FLT", Out ? std::string() : M + T.Delta(Car.LiveDelta));
  if (Out) {
    Put("\xC2\xB1 P1", {});
  } else {
    const int64_t D = O.UseProjTimeForP1 && X.P1 && X.P1->FastTime > 0 ? Car.ProjectedLapTime - X.P1->FastTime
                                                                       : int64_t(Car.LeaderDelta);
    Put("\xC2\xB1 P1", T.Time(D));
  }
  if (Out || !X.P6 || X.P6->FastTime <= 0) {
    Put("\xC2\xB1 P6", {});
  } else {
    const int64_t D = Car.ProjectedLapTime - X.P6->FastTime;
    Put("\xC2\xB1 P6", (D < 0 ? "*" : "") + T.Delta(D));
  }
}

void TRow::Common() {
  Put("P", std::to_string(Car.Rank));
  const char Flag = ViewSession.TrackStatus.empty() ? ' ' : ViewSession.TrackStatus[0];
  std::string Nr = Car.Number;
  // A C or K is added to the number only while the session and the car both carry one of these
  // letters: car 24 with status K reads 24K.
  if ((Flag == 'C' || Flag == 'K') && !Car.TrackStatus.empty() &&
      (Car.TrackStatus[0] == 'C' || Car.TrackStatus[0] == 'K'))
    Nr += Car.TrackStatus[0];
  Put("Nr", Nr);
  const std::string Last = Trim(Car.LastName);
  Put("Name", !Last.empty() && Car.LastName.find('/') == std::string::npos ? Car.LastName : Car.DriverName);
  const int32_t P = O.IncludeProjTimes ? Car.PlacesGained : Car.LivePosition;
  if (P < 1) {
    Put("P+", {});
  } else {
    // A star marks a position better than the rank. With a PPlusBase of 5, rank 5 and position 3
    // the cell can read *5-3; the base part is dropped once the car has its rolling laps.
    std::string V = P < Car.Rank ? "*" : "";
    if (Car.PPlusBase > 0 && Car.QRollingLaps < ViewSession.QRollingLaps && TrackData.Venue != "I" &&
        Car.Live.LastTimeLine > 0)
      V += std::to_string(Car.PPlusBase) + "-";
    Put("P+", V + std::to_string(P));
  }
  const int32_t Q = G.Find("QTotal+") >= 0 ? G.Find("QTotal+") : G.Find("QTotal+*");
  if (Q >= 0) {
    // The total covers all rolling laps, so its speed is taken over their combined length, 10
    // miles for four laps of 2.5.
    const int64_t Total = Car.QTotalPlusBase;
    std::string V;
    if (Total < 1)
      V = "-";
    else if (G.Title(Q) == "QTotal+*")
      V = T.Speed(ViewSession.QRollingLaps * ViewSession.TrackLength, Total);
    else
      V = T.Fixed(Total);
    PutAt(Q, V);
  }
  if (const int32_t C = G.Find("Time"); C >= 0)
    PutAt(C, T.Time(Car.LapTime));
  else if (const int32_t S = G.Find("LapSpeed"); S >= 0)
    PutAt(S, Car.LapTime > 0 ? T.Speed(ViewSession.TrackLength, Car.LapTime) : T.Time(Car.LapTime));
  // A car without its gap text yet shows the one its track position gives,
  // worked out here without writing the car.
  const std::string GapAhead = Car.LiveGapToAhead.empty() ? LiveGapToAheadText(Car) : Car.LiveGapToAhead;
  std::string M;
  if (Car.GapToLeader.find('L') != std::string::npos) M = "*";
  if (Car.Rank == 1) M = "**";
  if (!Active(Car)) {
    Put("Gap", Car.Status);
  } else {
    std::string Gap = GapAhead;
    std::erase(Gap, '*');
    Put("Gap", M + Gap);
  }
  const bool Running = std::string_view("CGKRWY").find(Flag) != std::string_view::npos && Flag != ' ';
  // Under one of the listed flags the lap in progress is counted, so 12 completed laps read 13.
  Put("Lap", M + std::to_string(Running ? Car.Laps + 1 : Car.Laps));
  Put("FL", std::to_string(Car.FastLap));
  if (const int32_t C = G.Find("FastTime"); C >= 0)
    PutAt(C, T.Time(Car.FastTime));
  else if (const int32_t S = G.Find("FastSpeed"); S >= 0)
    PutAt(S, Car.FastTime > 0 ? T.Speed(ViewSession.TrackLength, Car.FastTime) : T.Time(Car.FastTime));
}

// A full repaint of the row. With section times in the lap in progress, the named sections and the
// projection are painted; before that, only sections tied to the control line go through Section
// and the rest are cleared. Common comes last in both cases, after the blanking.
void TRow::RowCall() {
  // "Hide Sections" on a track of more than two sections: the row is blank
  // from the first scrollable column on, the cells below paint over it.
  if (O.HideSections && TrackData.SectionList.size() > 2)
    for (int32_t C = 1; C < G.ColCount(); ++C) PutAt(C, {});
  const size_t L = size_t(Car.Laps) + 1;
  const bool HasTimes = Car.Laps >= 0 && L < Laps.size() && HasSectionTimes(Laps[L]);
  if (HasTimes) {
    if (!O.HideSections)
      for (const TSectionData& S : TrackData.SectionList)
        if (!S.Name.empty()) Section(S.Name);
    const bool OvalQualifying = TrackData.OvalTrack && ViewSession.RunType == "Q";
    const bool CaseA =
        !Active(Car) || (!OvalQualifying && (Car.BestLap.LapTime < 1 || Car.Laps < 1) && Car.ProjectedLapTime < 1);
    Projection(CaseA);
  } else {
    if (!O.HideSections) {
      for (const TSectionData& S : TrackData.SectionList) {
        const int32_t SC = G.Find(S.Name) >= 0 ? G.Find(S.Name) : G.Find(S.Name + "*");
        const int32_t DC = G.Find("D" + S.Name);
        if (!G.Visible(SC) && !G.Visible(DC)) continue;
        if (SameText(S.Name, "LAP") && !G.Visible(SC)) continue;
        // A section that ends on the control line keeps the completed lap's
        // time; the others wait blank for the new lap.
        const bool OnLine =
            S.EndLine == TrackData.ControlLine || (!O.ClearSectionsOnNewLap && S.EndLine == TrackData.PitControlLine);
        if (OnLine) {
          Section(S.Name);
        } else {
          PutAt(SC, {});
          PutAt(DC, {});
        }
      }
    }
    for (const char* Title : {"Proj.", "\xC2\xB1 FLT", "\xC2\xB1 P1", "\xC2\xB1 P6"}) Put(Title, {});
    Put("Proj.*", {});
  }
  Common();
}

}  // namespace

bool HasSectionTimes(const TLapTimes& Lap) {
  return std::any_of(Lap.Sections.begin(), Lap.Sections.end(),
                     [](const TSectionTimes& S) { return S.SectionTime > 0; });
}

// Gathers what is the same for all rows of one refresh. The context keeps pointers to Model,
// Options and single cars, so it must not outlive them.
TLiveRowContext MakeLiveRowContext(const TModelView& Model, const TLiveSectionsOptions& Options) {
  TLiveRowContext X;
  X.Model = &Model;
  X.Options = &Options;
  X.TimeFactor = std::max(1, Model.ViewSession().TimeFactor);
  X.Decimals = std::min(Model.ViewSession().Decimals, Options.Digits);
  // Session time in the units of the lap times: 12.5 s with a factor of 10 gives 125000.
  X.ElapsedMs = int64_t(std::llround(Model.ViewSession().ElapsedSeconds * 1000.0 * X.TimeFactor));
  const TArrayOfScoreboard& Best = Model.Replay().Active ? Model.Replay().BestLapOrder : Model.BestLapOrder();
  const TArrayOfScoreboard& P1Order = Model.ViewSession().RunType == "R" ? Best : Model.ViewOrder();
  X.P1Best = Model.ViewCarAt(P1Order, 1);
  if (X.P1Best && P1Order.size() > 1 && HasSectionTimes(X.P1Best->BestLap)) X.P1Lap = X.P1Best->BestLap;
  X.P1 = Model.ViewCarAt(Model.ViewOrder(), 1);
  // Places count from 1 and entry 0 is none, so a sixth place needs seven entries.
  X.P6 = Model.ViewOrder().size() >= 7 ? Model.ViewCarAt(Model.ViewOrder(), 6) : nullptr;
  return X;
}

void RefreshLiveSectionsRow(TLiveGrid& Grid, const TCompetitorInfo& Car, std::string_view Section, int32_t Row,
                            const TLiveRowContext& Context) {
  if (Row < 1 && Car.Rank < 1) return;
  // A row below 1 means the car's own place; without a rank either, there is no row to paint.
  if (Row < 1) Row = Car.Rank;
  if (Grid.RowCars.size() <= size_t(Row)) Grid.RowCars.resize(size_t(Row) + 1);
  Grid.RowCars[size_t(Row)] = Car.Number;
  // An empty section name repaints the whole row; a given name repaints that section's two cells
  // and leaves the rest.
  TRow R{Grid, Car, Context, *Context.Options, Row, TLiveTexts(Context)};
  if (Section.empty())
    R.RowCall();
  else
    R.Section(Section);
}

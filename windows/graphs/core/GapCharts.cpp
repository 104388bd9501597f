/*
 * Builds the gap charts of a race session: the gap analysis against a leader, a chosen car or an
 * average lap, the gap on track, and the gap to the overall or class leader. A builder sets title
 * and axes, then fills one line series per car from its lap list. In the gap analysis a single
 * TGapWork carries the reference car, caution offsets and extents from the car series to the
 * virtual lines, so the cars must be drawn first. Records are read by index out of lists that
 * adding a car may move, hence the early look-ups. Times stay integers until a point is added.
 */
#include "windows/graphs/core/GapCharts.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "common/Colors.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "windows/graphs/core/LapCharts.h"

namespace {

constexpr uint32_t kBlackLine = 0;
constexpr uint32_t kSilverLine = 12632256;
// Date-time axes count in days, so a minute is 1/1440.
constexpr double kOneMinute = 1.0 / 1440.0;

// ---- One lap list, read without making blocks ---------------------------------

bool HasLap(const TCompetitorInfo& C, int64_t B) { return B >= 0 && static_cast<size_t>(B) < C.LapTimes.size(); }
// Does no range check; call it after HasLap or with a lap bounded by the list's size.
const TLapTimes& LapOf(const TCompetitorInfo& C, int64_t B) { return C.LapTimes[static_cast<size_t>(B)]; }
// E, T, LT and CL of lap b; 0 for a lap the list does not hold.
int64_t E(const TCompetitorInfo& C, int64_t B) { return HasLap(C, B) ? LapOf(C, B).ElapsedTime : 0; }
int64_t T(const TCompetitorInfo& C, int64_t B) { return HasLap(C, B) ? LapOf(C, B).TOD : 0; }
int64_t LT(const TCompetitorInfo& C, int64_t B) { return HasLap(C, B) ? LapOf(C, B).LapTime : 0; }
int64_t CL(const TCompetitorInfo& C, int64_t B) { return HasLap(C, B) ? LapOf(C, B).ClassLeaderLap : 0; }
// The lap count can exceed what the list holds, which is why loops also bound themselves by
// LapTimes.size() and projections ask LastLapHeld first.
int32_t N(const TCompetitorInfo& C) { return C.Laps; }
int64_t R(const TCompetitorInfo& C) { return C.RollingAverage; }
// Projections beyond the last lap at the rolling average.
int64_t P(const TCompetitorInfo& C, int64_t B) { return E(C, N(C)) + (B - N(C)) * R(C); }
// With 20 laps, a last time of 5,000,000 and an average of 90,000, lap 22 projects to 5,180,000.
// If the last lap is not held, T gives 0 and the projection would start from zero.
int64_t PT(const TCompetitorInfo& C, int64_t B) { return T(C, N(C)) + (B - N(C)) * R(C); }
bool LastLapHeld(const TCompetitorInfo& C) { return HasLap(C, N(C)); }
bool IsCaution(const std::string& S) { return S == "Y"; }
// Looser than IsCaution, which wants exactly "Y": here any status starting with Y counts. The car
// lines of the gap analysis use the exact test, the on-track charts this one.
bool BeginsWithY(const std::string& S) { return !S.empty() && S[0] == 'Y'; }

// ---- Car look-ups of one refresh ------------------------------------------------

// Car number -> competitor index, the last car of each number, as the car
// search finds it; built once per refresh under the model's lock. Look-ups
// that may add a car go through the session's search and enter the car.
class TCarLookup {
 public:
  explicit TCarLookup(const TGraphSession& S) : FSession(S) {
    // The searched list is preferred when the session supplies one. Later entries overwrite
    // earlier ones with the same number, which is how the last car wins.
    const std::vector<TCompetitorInfo>& List = S.Searched ? S.Searched() : S.View();
    FMap.reserve(List.size() * 2);
    for (size_t I = 0; I < List.size(); ++I) FMap[List[I].Number] = static_cast<int32_t>(I);
  }
  int32_t Find(const std::string& Number) const {
    // A blank number is no car, even if a record in the list has a blank number. The map itself is
    // keyed by the untrimmed text.
    if (Trim(Number).empty()) return -1;
    auto It = FMap.find(Number);
    return It == FMap.end() ? -1 : It->second;
  }
  int32_t FindOrAdd(const std::string& Number) {
    if (Trim(Number).empty()) return -1;
    if (auto It = FMap.find(Number); It != FMap.end()) return It->second;
    // The session may grow its car list here, so a record reference taken earlier may no longer
    // hold. A failed add is not remembered and is tried again at the next call.
    const int32_t I = FSession.FindOrAdd(Number);
    if (I >= 0) FMap[Number] = I;
    return I;
  }
  // Overrides what the map held, so a number shared by several cars then leads to the index given
  // here.
  void Enter(const std::string& Number, int32_t Index) {
    if (!Trim(Number).empty() && Index >= 0) FMap[Number] = Index;
  }

 private:
  // Held by reference: the session must outlive the look-up.
  const TGraphSession& FSession;
  std::unordered_map<std::string, int32_t> FMap;
};

const std::vector<TCompetitorInfo>& LiveListOf(const TGraphSession& S) { return S.Searched ? S.Searched() : S.View(); }

// A null scoreboard counts as empty. Callers want a size of at least 2 before they read place 1,
// since ScoreboardCar checks nothing.
size_t ScoreboardSize() { return ViewScoreboard ? ViewScoreboard->size() : 0; }
int32_t ScoreboardCar(size_t P) { return (*ViewScoreboard)[P].CompetitorIndex; }

enum class TXMode { Lap, TimeOfDay, Elapsed };

// Time of day wins if both time items are checked; with neither, the axis counts laps.
TXMode XModeOf(const IMenuItems& M) {
  if (IsChecked(M, mnu::vsTimeOfDay)) return TXMode::TimeOfDay;
  if (IsChecked(M, mnu::vsElapsedTime)) return TXMode::Elapsed;
  return TXMode::Lap;
}

void SetBottomForTimes(TChartAxis& B, const char* Title) {
  B.Title = Title;
  B.DateTime = true;
  B.DateTimeFormat = "h:mm:ss";
  B.LabelAngle = 45;
  B.Increment = kOneMinute;
}

// Fixes the bottom axis's ends that are given; an end not given is taken
// from the data.
void SetBottomEnds(TChartAxis& B, bool HasMin, double Min, bool HasMax, double Max) {
  // The flags are set first, so an end not given stays automatic even where both ends are written
  // below.
  B.Automatic = false;
  B.AutomaticMinimum = !HasMin;
  B.AutomaticMaximum = !HasMax;
  if (HasMin && HasMax) {
    B.SetMinMax(Min, Max);
  } else if (HasMin) {
    // If the new minimum is refused, both ends are moved to Min, so the axis still begins where
    // asked while its maximum remains automatic.
    if (!B.SetMinimum(Min)) B.SetMinMax(Min, Min);
  } else if (HasMax) {
    if (!B.SetMaximum(Max)) B.SetMinMax(Max, Max);
  }
}

// ---- Gap analysis ----------------------------------------------------------------

enum class TReference { LapLeader, CurrentLeader, SpecificCar, AverageLap };

// The working values of one refresh of the gap analysis; the virtual lines
// read them after the cars.
struct TGapWork {
  // C, W, View, Live and Cars are initialised in this order, and the later ones read W, so W must
  // stay declared before them.
  TRefreshContext& C;
  TGraphCore& W;
  // View and Live are indexed with the same car index; both are references, so an added car can
  // move the records behind them.
  const std::vector<TCompetitorInfo>& View;
  const std::vector<TCompetitorInfo>& Live;
  TCarLookup Cars;
  TChartOptions M;
  TReference Mode = TReference::AverageLap;
  TXMode X = TXMode::Lap;
  bool LeaderOnTop = false;
  // Time units per millisecond, at least 1. With 10, a stored 905,000 is 90.5 s.
  int64_t K = 1;
  bool ClassFilter = false;
  int32_t TeamClass = -1;
  std::string TeamClassName;

  // Index of the car the gaps are measured against. Against the lap leader, CarSeries rewrites it
  // lap by lap, so its last value carries into the next car and the virtual lines.
  int32_t GapReference = 0;
  int64_t GreenLapSum = 0;
  int32_t GreenLapCount = 0;
  int32_t GreenLapAverage = 0;
  // Running total of time lost to cautions, indexed by lap and reaching past the last recorded lap
  // by the extrapolated ones. While it is empty, no point is drawn against the average lap.
  std::vector<int64_t> CautionOffsets;
  int64_t GapAverageLap = 0;
  // Gathered while the cars are drawn and read by LineCount afterwards.
  int32_t MostLapsDown = 0;
  int32_t LastPlottedLap = 0;

  // Per lap: the first car of the team car's class (-2 until looked for).
  std::vector<int32_t> FirstOfClassCache;

  // Reads the menus once, so the chart options stay the same for the whole refresh.
  TGapWork(TRefreshContext& Context)
      : C(Context),
        W(*Context.Window),
        View(W.Session().View()),
        Live(LiveListOf(W.Session())),
        Cars(W.Session()),
        M(ReadChartOptions(W.Menus())) {}

  bool InView(int64_t I) const { return I >= 0 && static_cast<size_t>(I) < View.size(); }
  const TCompetitorInfo& Car(int32_t I) const { return View[static_cast<size_t>(I)]; }
  bool HasOrder(int64_t B) const { return B >= 0 && static_cast<size_t>(B) < PerLapOrder.size(); }
  // Lap b's order has a car slot (more than the empty slot 0).
  bool HasCars(int64_t B) const { return HasOrder(B) && PerLapOrder[static_cast<size_t>(B)].size() > 1; }
  // Needs HasCars(B) to be true; an order with just the empty slot 0 has no element 1.
  const std::string& Slot1(int64_t B) const { return PerLapOrder[static_cast<size_t>(B)][1].Number; }
  bool HasOffset(int64_t B) const { return B >= 0 && static_cast<size_t>(B) < CautionOffsets.size(); }
  // The offset of lap b, the last one beyond the table's end.
  int64_t OffsetAtOrLast(int64_t B) const {
    // For a table ending at lap 50, lap 53 gets the offset of lap 50.
    if (CautionOffsets.empty() || B < 0) return 0;
    return CautionOffsets[std::min(static_cast<size_t>(B), CautionOffsets.size() - 1)];
  }

  // The first car of the team car's class in lap b, looked up without
  // adding; -1 when the lap has none.
  int32_t FirstOfClass(int64_t B) {
    if (!HasOrder(B)) return -1;
    // The cache is sized to the lap orders on first use. -2 means not looked for and -1 means
    // looked for without success, so a lap without a car of the class is not searched twice.
    if (FirstOfClassCache.size() < PerLapOrder.size()) FirstOfClassCache.assign(PerLapOrder.size(), -2);
    int32_t& Cached = FirstOfClassCache[static_cast<size_t>(B)];
    if (Cached != -2) return Cached;
    Cached = -1;
    const std::vector<TLapInfo>& Order = PerLapOrder[static_cast<size_t>(B)];
    // Slot 0 is the empty one, so the search starts at 1. The order is by place, hence the first
    // match is the best placed car of the class.
    for (size_t S = 1; S < Order.size(); ++S) {
      const int32_t I = Cars.Find(Order[S].Number);
      if (InView(I) && Car(I).ClassName == TeamClassName) {
        Cached = I;
        break;
      }
    }
    return Cached;
  }

  // The car that counts for lap b of the green average and the caution
  // offsets: slot 1, or the first car of the team car's class.
  int32_t LapCar(int64_t B) { return ClassFilter ? FirstOfClass(B) : Cars.FindOrAdd(Slot1(B)); }

  // Returns -1 for a class index outside ClassList; callers pass the result through InView before
  // they read a car.
  int32_t ClassLeader() const {
    return TeamClass >= 0 && static_cast<size_t>(TeamClass) < ClassList.size()
               ? ClassList[static_cast<size_t>(TeamClass)].LeaderIndex
               : -1;
  }

  // "vs Lap Leader": the reference of recorded lap b. False when the lap
  // gets no point (the class filter finds no car of the class); a lap
  // without a slot-1 car keeps the reference of the lap before.
  bool LapReference(int64_t B, int32_t& Reference) {
    // In the other modes the reference is fixed for the whole refresh and the caller's value is
    // left as it is.
    if (Mode != TReference::LapLeader) return true;
    if (ClassFilter) {
      const int32_t I = FirstOfClass(B);
      if (I < 0) return false;
      Reference = I;
      return true;
    }
    // If the car can be neither found nor added, the reference becomes -1 and RecordedGap refuses
    // the point.
    if (HasCars(B) && !Slot1(B).empty()) Reference = Cars.FindOrAdd(Slot1(B));
    return true;
  }

  // "vs Lap Leader": the reference of projected lap b.
  int32_t ProjectedReference(int64_t B, int32_t Current) {
    if (Mode != TReference::LapLeader) return Current;
    if (ClassFilter) {
      // The newest recorded order is left out here: from that lap on the present class leader
      // stands in, as it does when a lap has no car of the class.
      const int32_t I = B < static_cast<int64_t>(PerLapOrder.size()) - 1 ? FirstOfClass(B) : -1;
      return I >= 0 ? I : ClassLeader();
    }
    if (HasCars(B) && !Slot1(B).empty()) return Cars.FindOrAdd(Slot1(B));
    return Cars.FindOrAdd(LiveSession.Leader);
  }

  // Turns a gap in time units into seconds. With the leader on top, a car 12 s behind is plotted
  // at -12, below the leader.
  double Y(int64_t D) const {
    const double S = static_cast<double>(D) / 1000.0 / static_cast<double>(K);
    return LeaderOnTop ? -S : S;
  }
  // X and label of a point at lap b with the given times.
  void Add(TChartSeries& S, int64_t B, int64_t Tod, int64_t Elapsed, int64_t D) {
    // On a time axis X is a fraction of a day: with K at 1, 43,200,000 is 43,200 s and lands at
    // 0.5. The colour comes from C.PointColor, so callers must set that before adding.
    const int64_t Time = X == TXMode::TimeOfDay ? Tod : Elapsed;
    if (X == TXMode::Lap) {
      S.Add(static_cast<double>(B), Y(D), std::to_string(B), C.PointColor);
    } else {
      const double Seconds = static_cast<double>(Time) / 1000.0 / static_cast<double>(K);
      S.Add(Seconds / 86400.0, Y(D), FormatSeconds(Seconds, true, 0), C.PointColor);
    }
  }
  bool Average() const { return Mode == TReference::AverageLap; }
  // The average lap line at lap b with the offset of lap m.
  int64_t Line(int64_t B, int64_t Offset) const { return GapAverageLap * B + Offset; }
};

// Averages the lap times of each lap's counting car over normal laps. It must run before
// CautionOffsets and AverageLapLine, which read its count, sum and average.
void GreenAverage(TGapWork& G) {
  for (size_t B = 1; B < PerLapOrder.size(); ++B) {
    if (PerLapOrder[B].size() <= 1) continue;
    const int32_t I = G.LapCar(static_cast<int64_t>(B));
    if (!G.InView(I)) continue;
    const TCompetitorInfo& Car = G.Car(I);
    const int64_t Lap = static_cast<int64_t>(B);
    // Once lap b is held for b of 1 or more, lap b - 1 is held too, so the test of the previous
    // lap below needs no check of its own.
    if (!HasLap(Car, Lap) || LT(Car, Lap) <= 0) continue;
    // A lap straight after a caution lap is left out as well, so that both ends of a caution stay
    // out of the average.
    if (IsCaution(LapOf(Car, Lap).TrackStatus) || IsCaution(LapOf(Car, Lap - 1).TrackStatus)) continue;
    if (LapOf(Car, Lap).LapStatus != "T") continue;
    ++G.GreenLapCount;
    G.GreenLapSum += LT(Car, Lap);
  }
  // Zero when no lap qualified, which avoids the division. Halves go to the even number: 90,000
  // and 90,001 average to 90,000.
  G.GreenLapAverage = G.GreenLapCount < 1
                          ? 0
                          : static_cast<int32_t>(RoundHalfEven(static_cast<double>(G.GreenLapSum) / G.GreenLapCount));
}

// Adds up, lap by lap, how much longer caution laps took than a normal one. The average line is
// raised by this total, so a caution does not show as every car losing time.
void CautionOffsets(TGapWork& G) {
  if (PerLapOrder.size() <= 1) return;
  // Filled with zeros even when the menu item is off: the average line needs an entry for a lap
  // before it draws a point there. The extra entries serve the projected laps.
  G.CautionOffsets.assign(PerLapOrder.size() + static_cast<size_t>(std::max(0, G.W.ExtrapolateLaps)), 0);
  if (!G.W.Checked(mnu::CautionOffset)) return;
  // The normal lap is the user's average lap time if set, else the green average.
  const int64_t Unit = G.W.AverageLapTime > 0 ? G.W.AverageLapTime : G.GreenLapAverage;
  std::vector<int64_t>& O = G.CautionOffsets;
  for (size_t B = 1; B < O.size(); ++B) {
    // Each lap starts from the total so far, so laps skipped below, and the projected ones, keep
    // the last offset.
    O[B] = O[B - 1];
    if (!G.HasCars(static_cast<int64_t>(B))) continue;
    const int32_t I = G.LapCar(static_cast<int64_t>(B));
    if (!G.InView(I)) continue;
    const TCompetitorInfo& Car = G.Car(I);
    const int64_t Lap = static_cast<int64_t>(B);
    if (!HasLap(Car, Lap) || LT(Car, Lap) <= 0) continue;
    if (!IsCaution(LapOf(Car, Lap).TrackStatus) && !IsCaution(LapOf(Car, Lap - 1).TrackStatus)) continue;
    const double Rolling = static_cast<double>(R(Car));
    const int64_t Time = LT(Car, Lap);
    // Mildly slow caution laps add nothing. With a rolling average of 90,000 the limit is 112,500:
    // a lap of 100,000 is passed over, while one of 150,000 adds 60,000 if the normal lap is also
    // 90,000.
    if (!(static_cast<double>(Time) > 1.25 * Rolling)) continue;
    // Beyond twice the rolling average, 180,000 in that example, the lap's length is taken from
    // the difference of elapsed times instead of the lap time. Lap 1 has no earlier lap to
    // subtract and keeps its lap time.
    if (Lap > 1 && static_cast<double>(Time) > 2 * Rolling)
      O[B] = O[B - 1] + E(Car, Lap) - E(Car, Lap - 1) - Unit;
    else
      O[B] = O[B - 1] + Time - Unit;
  }
}

void AverageLapLine(TGapWork& G, TChartModel& Chart) {
  const char Sep = LocaleDecimalSeparator();
  const int Decimals = LiveSession.Decimals;
  const double K = static_cast<double>(G.K);
  // Besides a user's value, this branch catches a missing reference and zero counts, so both
  // divisions below have a divisor of at least 1.
  const bool User =
      G.W.AverageLapTime > 0 || G.GreenLapCount < 1 || !G.InView(G.GapReference) || G.Car(G.GapReference).Laps < 1;
  if (User) {
    G.GapAverageLap = G.W.AverageLapTime;
    Chart.Title.push_back("(User:" + FixedSignificant(G.GapAverageLap / 1000.0 / K, 6, Decimals, Sep) + " s)");
    return;
  }
  const TCompetitorInfo& Ref = G.Car(G.GapReference);
  const int64_t Last = G.CautionOffsets.empty() ? 0 : G.CautionOffsets.back();
  // Caution time is taken out before dividing: 1,860,000 elapsed less an offset of 60,000 over 20
  // laps gives 90,000. Adding the offset back at lap 20 returns 1,860,000, so the reference car
  // ends on a gap of 0, apart from the remainder the integer division drops.
  G.GapAverageLap = (Ref.ElapsedTime - Last) / Ref.Laps;
  const double Green = static_cast<double>(G.GreenLapSum) / G.GreenLapCount;
  Chart.Title.push_back("(Car " + Ref.CarNumber + ":" +
                        FixedSignificant(static_cast<double>(G.GapAverageLap) / 1000.0 / K, 6, Decimals, Sep) +
                        " s, Green Lap Average=" + FixedSignificant(Green / 1000.0 / K, 7, Decimals, Sep) + " s)");
}

// The gap of a recorded lap b of car i whose end time is Ei (E(i, b), or
// E(i, b + d) for a lap-down line) against reference r or the average line
// at offset Offset; false when the point is not drawn.
bool RecordedGap(const TGapWork& G, int32_t Ref, int64_t B, int64_t Ei, int64_t Offset, bool OffsetHeld, int64_t& D) {
  // Against the average lap no reference car is needed, but the lap must have an offset entry,
  // reported through OffsetHeld.
  if (G.Average()) {
    if (!OffsetHeld) return false;
    D = Ei - G.Line(B, Offset);
    return true;
  }
  if (!G.InView(Ref)) return false;
  const TCompetitorInfo& Rc = G.Car(Ref);
  // A lap the reference has not completed gives no point. Otherwise 1,812,000 against 1,800,000 is
  // a gap of 12,000, positive for the car behind.
  if (!HasLap(Rc, B) || E(Rc, B) <= 0) return false;
  D = Ei - E(Rc, B);
  return true;
}

// The gap of a projected lap b whose projected end time is Pi.
bool ProjectedGap(const TGapWork& G, int32_t Ref, const TCompetitorInfo& Car, int64_t B, int64_t Pi, bool LiveCheck,
                  bool ElapsedCheck, int64_t& D) {
  if (G.Average()) {
    if (!G.HasOffset(B)) return false;
    D = Pi - G.Line(B, G.CautionOffsets[static_cast<size_t>(B)]);
    return true;
  }
  if (!G.InView(Ref)) return false;
  const TCompetitorInfo& Rc = G.Car(Ref);
  // P starts from the elapsed time of the last lap, which reads as 0 when the list does not hold
  // it, so both cars must have theirs.
  if (!LastLapHeld(Rc) || !LastLapHeld(Car)) return false;
  if (ElapsedCheck && E(Rc, N(Rc)) <= 0) return false;
  // Also asks that the reference's record in the live list has a last lap with a positive time;
  // the index is checked anew because that list may be shorter than View.
  if (LiveCheck) {
    if (static_cast<size_t>(Ref) >= G.Live.size()) return false;
    const TCompetitorInfo& L = G.Live[static_cast<size_t>(Ref)];
    if (!LastLapHeld(L) || E(L, N(L)) <= 0) return false;
  }
  // Both sides run on at their own rolling average, so the gap keeps changing. From 12,000 behind
  // at lap 20, averages of 91,000 and 90,000 give 14,000 at lap 22.
  D = Pi - P(Rc, B);
  return true;
}

// Only a car with status "Active" and a positive lap time is projected, and only while laps to
// extrapolate are set.
bool Projects(const TGapWork& G, const TCompetitorInfo& Car) {
  return G.W.ExtrapolateLaps > 0 && Car.LapTime > 0 && Car.Status == "Active";
}

// Draws one car's recorded laps, then its projection, and on the way collects MostLapsDown and
// LastPlottedLap for the virtual lines and the bottom axis.
void CarSeries(TGapWork& G, const TCompetitorInfo& Car) {
  TChartSeries& S = StartCarSeries(G.C, TSeriesKind::Line, Car, CarSeriesTitle(G.M, Car));
  S.XIsDateTime = G.X != TXMode::Lap;
  const int32_t Last = std::min<int32_t>(N(Car), static_cast<int32_t>(Car.LapTimes.size()) - 1);
  int32_t First = 1;
  // With 50 laps and a maximum of 10 this starts at lap 40, the same lap the bottom axis starts
  // from, so 11 points can appear.
  if (G.M.MaxLaps && G.W.MaxLapsToGraph > 0) First = std::max(1, Last - G.W.MaxLapsToGraph);
  for (int32_t B = First; B <= Last; ++B) {
    const TLapTimes& L = LapOf(Car, B);
    if (L.LapTime <= 0) continue;
    // A ClassLeaderLap of 23 at the end of lap 20 gives 4, one line more than the laps lost. It is
    // taken before the point can be refused, so undrawn laps count too.
    G.MostLapsDown = std::max<int32_t>(G.MostLapsDown, static_cast<int32_t>(CL(Car, B) - B + 1));
    G.C.PointColor = LapPointColor(G.M, IsCaution(L.TrackStatus), L.LapStatus == "P");
    // Passes GapReference itself, not a copy: a lap without a first car reuses what the lap before
    // left there.
    if (!G.LapReference(B, G.GapReference)) continue;
    int64_t D = 0;
    const int64_t Class = CL(Car, B);
    // A lapped car finishes lap b later in the race, so it gets the offset of the lap its class
    // leader was on: for lap 20 with the leader on 23, that of lap 23.
    const int64_t Offset = G.OffsetAtOrLast(Class > B ? Class : B);
    if (RecordedGap(G, G.GapReference, B, L.ElapsedTime, Offset, G.HasOffset(B), D))
      G.Add(S, B, L.TOD, L.ElapsedTime, D);
    G.LastPlottedLap = std::max(G.LastPlottedLap, B);
  }
  if (Projects(G, Car)) {
    // Projected points are a brighter shade of the series colour, to tell them from recorded ones.
    G.C.PointColor = AddBrightness(S.Color, 50);
    for (int64_t B = N(Car) + 1; B <= N(Car) + G.W.ExtrapolateLaps; ++B) {
      const int32_t Ref = G.ProjectedReference(B, G.GapReference);
      int64_t D = 0;
      if (ProjectedGap(G, Ref, Car, B, P(Car, B), false, true, D)) G.Add(S, B, PT(Car, B), P(Car, B), D);
    }
  }
  G.W.FinishSeries(G.C, S);
}

// ---- Virtual lines ----------------------------------------------------------------

int32_t LineCount(const TGapWork& G, const TCompetitorInfo& Car) {
  // Enough lines to reach the furthest point on the chart. The extents are in seconds and are
  // turned back into time units: 200 s at K of 1 is 200,000, which holds two laps of 90,000. If
  // MostLapsDown is 4, four lines are drawn. Must follow the car series.
  const double Largest = std::max(G.C.MaxY, -G.C.MinY) * 1000.0 * static_cast<double>(G.K);
  const int64_t M = RoundHalfEven(Largest);
  // A car without laps gives an average of 0, which the next line tests before dividing.
  const int64_t A = Car.Laps != 0 ? RoundHalfEven(static_cast<double>(Car.ElapsedTime) / Car.Laps) : 0;
  const int64_t Q = A != 0 ? M / A : 0;
  return static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(G.MostLapsDown, Q), 0, 100000));
}

// The series of a virtual line at the next slot, coloured as its car's own
// line when the car is graphed, else black (silver on a black chart).
TChartSeries& VirtualSeries(TGapWork& G, const TCompetitorInfo& StyleCar, const std::string& Title, bool OwnColour) {
  TChartModel& Chart = G.W.Chart();
  TChartSeries& S = G.W.NextSeries(G.C, TSeriesKind::Line, StyleCar);
  S.Title = StyleCar.Number;
  uint32_t Colour = Chart.BackColor == 0 ? kSilverLine : kBlackLine;
  if (OwnColour) {
    // A car's place in CarList serves as its series number. The comparison with S keeps the new
    // line from taking its colour from itself.
    const auto It = std::find(G.W.CarList.begin(), G.W.CarList.end(), StyleCar.Number);
    const size_t At = static_cast<size_t>(It - G.W.CarList.begin());
    if (It != G.W.CarList.end() && At < Chart.SeriesCount() && &Chart.Series(At) != &S) Colour = Chart.Series(At).Color;
  }
  S.Color = Colour;
  // The slot may hold an earlier line's points, so it is emptied before title and colour are used
  // with new ones.
  S.Clear();
  S.Title = Title;
  S.LineVisible = true;
  S.XIsDateTime = G.X != TXMode::Lap;
  return S;
}

// Draws, for an entry such as "12L", where car 12 stands relative to cars one, two or more laps
// behind it: the gap at lap b uses the moment it finishes lap b + Dn.
void CarLapDownLines(TGapWork& G, const std::string& Entry) {
  const int32_t I = G.Cars.FindOrAdd(Trim(Entry.substr(0, Entry.find('L'))));
  if (!G.InView(I)) return;
  const TCompetitorInfo& Car = G.Car(I);
  if (N(Car) <= 0 || Car.ElapsedTime <= 0) return;
  const int32_t Lines = LineCount(G, Car);
  const int64_t Size = static_cast<int64_t>(Car.LapTimes.size());
  for (int32_t Dn = 1; Dn <= Lines; ++Dn) {
    TChartSeries& S = VirtualSeries(G, Car, Car.Number + "-" + std::to_string(Dn) + " Lap", true);
    G.C.PointColor = kSeriesColor;
    int32_t Ref = G.GapReference;
    // Stops early enough that lap b + Dn is still in the list. With laps 0 to 20 held and two laps
    // down, the last b is 18.
    const int64_t Last = std::min<int64_t>(N(Car), Size - Dn - 1);
    for (int64_t B = 1; B <= Last; ++B) {
      if (LT(Car, B) <= 0) continue;
      if (!G.LapReference(B, Ref)) continue;
      // If the car ends lap 20 at 1,800,000 and the reference ended lap 19 at 1,710,000, the 1-lap
      // line stands at 90 s on lap 19.
      const int64_t Ahead = E(Car, B + Dn);
      if (Ahead <= 0) continue;
      int64_t D = 0;
      bool Drawn = false;
      if (G.Average()) {
        // The average line is taken at lap b but with the offset of lap b + Dn, the lap whose
        // finishing time is compared.
        Drawn = RecordedGap(G, Ref, B, Ahead, G.HasOffset(B + Dn) ? G.CautionOffsets[size_t(B + Dn)] : 0,
                            G.HasOffset(B + Dn), D);
      } else if (G.InView(Ref) && static_cast<size_t>(Ref) < G.Live.size()) {
        const TCompetitorInfo& L = G.Live[static_cast<size_t>(Ref)];
        if (LastLapHeld(L) && E(L, N(L)) > 0) Drawn = RecordedGap(G, Ref, B, Ahead, 0, false, D);
      }
      if (Drawn) G.Add(S, B, T(Car, B), E(Car, B), D);
    }
    if (Projects(G, Car)) {
      G.C.PointColor = AddBrightness(S.Color, 50);
      // Starts at the car's last lap itself, since the recorded part ends Dn laps sooner when the
      // list stops at that lap.
      for (int64_t B = N(Car); B <= N(Car) + G.W.ExtrapolateLaps; ++B) {
        int64_t D = 0;
        if (ProjectedGap(G, Ref, Car, B, P(Car, B + Dn), true, true, D))
          G.Add(S, B, PT(Car, B + Dn), P(Car, B + Dn), D);
      }
    }
    G.W.FinishSeries(G.C, S, false);
  }
}

// Draws a copy of a car's line moved by a fixed time. "12G5.5" is car 12 with 5.5 s added, titled
// "12-5.5s". The caller has made sure there is a G, so the split position is valid.
void OffsetCar(TGapWork& G, const std::string& Entry) {
  const size_t At = Entry.find('G');
  const int32_t I = G.Cars.Find(Trim(Entry.substr(0, At)));
  if (!G.InView(I)) return;
  const TCompetitorInfo& Car = G.Car(I);
  const std::string After = Entry.substr(At + 1);
  double Seconds = 0;
  // Text that is not a number in the user's decimal separator counts as no shift; the line is
  // still drawn, on top of the car's own.
  if (!TryStrToFloat(Trim(After), Seconds, LocaleDecimalSeparator())) Seconds = 0;
  const int64_t Shift = RoundHalfEven(Seconds * 1000.0 * static_cast<double>(G.K));
  TChartSeries& S = VirtualSeries(G, Car, Car.Number + "-" + After + "s", true);
  G.C.PointColor = kSeriesColor;
  int32_t Ref = G.GapReference;
  const int64_t Last = std::min<int64_t>(N(Car), static_cast<int64_t>(Car.LapTimes.size()) - 1);
  for (int64_t B = 1; B <= Last; ++B) {
    if (LT(Car, B) <= 0) continue;
    if (!G.LapReference(B, Ref)) continue;
    int64_t D = 0;
    // The shift goes into the gap alone; on the time axes the point keeps the car's own time.
    if (RecordedGap(G, Ref, B, E(Car, B) + Shift, G.HasOffset(B) ? G.CautionOffsets[size_t(B)] : 0, G.HasOffset(B), D))
      G.Add(S, B, T(Car, B), E(Car, B), D);
  }
  if (Projects(G, Car)) {
    G.C.PointColor = AddBrightness(S.Color, 50);
    for (int64_t B = N(Car) + 1; B <= N(Car) + G.W.ExtrapolateLaps; ++B) {
      int64_t D = 0;
      if (ProjectedGap(G, Ref, Car, B, P(Car, B) + Shift, true, false, D)) G.Add(S, B, PT(Car, B), P(Car, B), D);
    }
  }
  G.W.FinishSeries(G.C, S, false);
}

// Draws the boundaries of being one, two or more laps down on whichever car led: at lap b it takes
// the car that led lap b + F and the time it finished that lap. Leader must be a valid View index
// with laps done, as VirtualLines checks.
void LeaderLapDownLines(TGapWork& G, int32_t Leader) {
  const TCompetitorInfo& Lead = G.Car(Leader);
  if (Lead.ElapsedTime <= 0) return;
  const int32_t Base = G.ClassFilter ? G.ClassLeader() : Leader;
  const TCompetitorInfo& StyleCar = G.InView(Base) ? G.Car(Base) : Lead;
  const int32_t Lines = LineCount(G, Lead);
  // The caution colour follows the lap status item, which must exist, be visible and be checked; a
  // hidden item that is still checked does not count.
  const bool StatusShown = [&] {
    const TMenuItem Item = G.W.Menus().Find(mnu::LapStatus);
    return Item && G.W.Menus().Visible(Item) && G.W.Menus().Checked(Item);
  }();
  for (int32_t F = 1; F <= Lines; ++F) {
    TChartSeries& S = VirtualSeries(G, StyleCar, std::to_string(F) + "-Lap", false);
    // A fresh copy for each line, so that one line's last reference does not leak into the next.
    int32_t Ref = G.GapReference;
    int32_t Lapping = -1;
    if (G.InView(Base)) {
      Lapping = Base;
      const TCompetitorInfo& BaseCar = G.Car(Base);
      // Ends F laps before the base car's last lap, because the lap compared is b + F: after 50
      // laps the 2-lap line has its last recorded point at lap 48.
      for (int64_t B = 1; B <= static_cast<int64_t>(N(BaseCar)) - F; ++B) {
        int32_t I = -1;
        if (G.ClassFilter)
          I = G.FirstOfClass(B + F);
        else if (G.HasCars(B + F))
          I = G.Cars.Find(G.Slot1(B + F));
        if (!G.InView(I)) continue;
        // Set before the lap is tested for a time, so the projection below continues from the last
        // leader found even if that lap gave no point.
        Lapping = I;
        const TCompetitorInfo& Car = G.Car(I);
        if (!HasLap(Car, B) || LT(Car, B) <= 0) continue;
        G.C.PointColor = StatusShown && G.HasCars(B) && BeginsWithY(PerLapOrder[static_cast<size_t>(B)][1].TrackStatus)
                             ? kBlackLine
                             : kSeriesColor;
        if (!G.LapReference(B, Ref)) continue;
        if (!HasLap(Car, B + F)) continue;
        int64_t D = 0;
        // With the leader of lap 21 finishing it at 1,890,000 and the reference finishing lap 20
        // at 1,800,000, the 1-lap line is at 90 s on lap 20.
        if (RecordedGap(G, Ref, B, E(Car, B + F), G.HasOffset(B) ? G.CautionOffsets[size_t(B)] : 0, G.HasOffset(B), D))
          G.Add(S, B, T(Car, B), E(Car, B), D);
      }
    }
    if (G.InView(Lapping) && Projects(G, G.Car(Lapping))) {
      const TCompetitorInfo& Car = G.Car(Lapping);
      G.C.PointColor = AddBrightness(S.Color, 50);
      for (int64_t B = N(Car) + 1; B <= N(Car) + G.W.ExtrapolateLaps; ++B) {
        int64_t D = 0;
        if (ProjectedGap(G, Ref, Car, B, P(Car, B + F), false, true, D)) G.Add(S, B, PT(Car, B + F), P(Car, B + F), D);
      }
    }
    G.W.FinishSeries(G.C, S, false);
  }
}

void VirtualLines(TGapWork& G) {
  // Place 1 of the scoreboard is the leader, so fewer than two entries means there is none to draw
  // from.
  if (G.W.VirtualCars.empty() || ScoreboardSize() <= 1) return;
  const int32_t Leader = ScoreboardCar(1);
  if (!G.InView(Leader) || G.Car(Leader).Laps < 1) return;
  // Walks a copy, so a change to the window's list while the lines are built cannot upset the
  // loop.
  const std::vector<std::string> Entries = G.W.VirtualCars;
  for (const std::string& Entry : Entries) {
    // An L after the first character asks for a car's lap-down lines, a G for an offset car, and
    // "L" alone for the leader's lines. The tests are independent, so an entry with both letters
    // can draw both kinds.
    if (Entry.size() > 1 && Entry.find('L', 1) != std::string::npos) CarLapDownLines(G, Entry);
    if (Entry.find('G') != std::string::npos) OffsetCar(G, Entry);
    if (Entry == "L") LeaderLapDownLines(G, Leader);
  }
}

}  // namespace

// Chooses the reference, prepares the average line if needed, draws the cars, then the virtual
// lines, and last fixes the bottom axis from the laps that were graphed.
void BuildGapAnalysis(TRefreshContext& C) {
  TGraphCore& W = *C.Window;
  TChartModel& Chart = W.Chart();
  if (LiveSession.RunType != "R") {
    Chart.SetTitle("Gap Analysis - Not available for non-Race sessions");
    C.SeriesCount = 0;
    return;
  }
  Chart.Axis(TAxisSide::Left).Title = "Gap";
  TGapWork G(C);
  // At least 1, since every conversion to seconds divides by it.
  G.K = std::max<int32_t>(1, LiveSession.TimeFactor);
  G.X = XModeOf(W.Menus());
  G.LeaderOnTop = W.Checked(mnu::LeaderOnTop);
  const TCompetitorInfo& Team = W.Session().TeamCar();
  G.TeamClass = Team.ClassIndex;
  G.TeamClassName = Team.ClassName;
  G.ClassFilter =
      ExcludeOtherClasses && Team.ClassIndex >= 0 && static_cast<size_t>(Team.ClassIndex) < ClassList.size();
  // The gap reference: the leader, or the class leader with other classes excluded.
  if (ScoreboardSize() < 2)
    G.GapReference = 0;
  else
    G.GapReference = G.ClassFilter ? G.ClassLeader() : ScoreboardCar(1);
  // The reference the menu asks for, named in the title.
  if (W.Checked(mnu::vsLapLeader)) {
    G.Mode = TReference::LapLeader;
    Chart.SetTitle("Gap Analysis vs. Lap Leader");
  } else if (W.Checked(mnu::vsCurrentLeader)) {
    G.Mode = TReference::CurrentLeader;
    Chart.SetTitle("Gap Analysis vs. Current Leader");
  } else if (W.Checked(mnu::vsSpecificCar)) {
    G.Mode = TReference::SpecificCar;
    // Looked up without adding, so an unknown number falls back to the scoreboard leader, and the
    // title says so. The mode stays SpecificCar, which the gap code treats just like
    // CurrentLeader.
    const int32_t I = G.Cars.Find(W.CompareCar);
    if (I >= 0) {
      G.GapReference = I;
      Chart.SetTitle("Gap Analysis vs. #" + W.CompareCar);
    } else {
      G.GapReference = ScoreboardSize() < 2 ? 0 : ScoreboardCar(1);
      Chart.SetTitle("Gap Analysis vs. Current Leader");
    }
  } else {
    G.Mode = TReference::AverageLap;
    Chart.SetTitle("Gap Analysis vs. Average Lap");
    // Also reached when no reference item is checked, so the menu is made to show the one in use.
    SetChecked(W.Menus(), mnu::vsAverageLap, true);
  }
  // The look-ups that may add a car are made before any car's record is
  // read, so that no record moves while a builder holds it.
  if (!G.ClassFilter && (G.Mode == TReference::LapLeader || G.Average()))
    for (size_t Lap = 1; Lap < PerLapOrder.size(); ++Lap)
      if (G.HasCars(static_cast<int64_t>(Lap))) G.Cars.FindOrAdd(G.Slot1(static_cast<int64_t>(Lap)));
  // ProjectedReference falls back to this car beyond the recorded laps, so it is added now for the
  // same reason.
  if (!G.ClassFilter && G.Mode == TReference::LapLeader && W.ExtrapolateLaps > 0) G.Cars.FindOrAdd(LiveSession.Leader);
  // Against the average lap: the green-flag average, the caution offsets and the average lap's line.
  if (G.Average()) {
    // The order matters: the offsets may use the green average, and the line subtracts the last
    // offset.
    GreenAverage(G);
    CautionOffsets(G);
    AverageLapLine(G, Chart);
  }
  // The bottom axis: time of day, elapsed time or laps.
  W.SweepToLineSeries();
  C.SeriesCount = 0;
  // LineCount measures the extents of this refresh, so those of the previous one must be cleared
  // before the first car.
  C.MinY = C.MaxY = 0;
  TChartAxis& B = Chart.Axis(TAxisSide::Bottom);
  if (G.X == TXMode::TimeOfDay) {
    SetBottomForTimes(B, "Time Of Day");
  } else if (G.X == TXMode::Elapsed) {
    SetBottomForTimes(B, "Elapsed Time");
  } else {
    B.Title = "Lap";
    B.DateTime = false;
    B.LabelAngle = 0;
    B.Increment = 1;
  }
  // A series per car.
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    // Ties the number to the index being drawn, so that later look-ups of the virtual lines and
    // lap leaders reach the same record.
    G.Cars.Enter(Car.Number, C.CarIndex);
    CarSeries(G, Car);
  });
  // The virtual cars: lap-down lines and offset cars.
  VirtualLines(G);
  // The bottom axis' range: the last laps graphed, or the chosen time range.
  const double K = static_cast<double>(G.K);
  if (G.M.MaxLaps && W.Checked(mnu::VsLap)) {
    // Room for the projection is added only while its menu item is checked: last lap 50, a maximum
    // of 10 and 5 extra laps show 40 to 55.
    const int32_t Extra = W.Checked(mnu::ExtrapolateLaps) ? W.ExtrapolateLaps : 0;
    B.Automatic = B.AutomaticMinimum = B.AutomaticMaximum = false;
    B.SetMinMax(std::max(0, G.LastPlottedLap - W.MaxLapsToGraph), G.LastPlottedLap + Extra);
  } else if (G.X == TXMode::TimeOfDay && (W.TimeRangeStart > 0 || W.TimeRangeEnd > 0)) {
    // The range is held in seconds of the day and divided into days; an end of 0 is not set and
    // follows the data.
    SetBottomEnds(B, W.TimeRangeStart > 0, W.TimeRangeStart / 86400.0, W.TimeRangeEnd > 0, W.TimeRangeEnd / 86400.0);
  } else if (G.X == TXMode::Elapsed && (W.TimeRangeStart > 0 || W.TimeRangeEnd > 0)) {
    // The range is in clock time while this axis counts from the start. With a start at 43,200 s,
    // a range from 46,800 s begins at 3,600 s, or 1:00:00.
    const double Start = LiveSession.StartTime / 1000.0 / K;
    SetBottomEnds(B, W.TimeRangeStart > 0, (W.TimeRangeStart - Start) / 86400.0, W.TimeRangeEnd > 0,
                  (W.TimeRangeEnd - Start) / 86400.0);
  }
}

// ---- Gap on track and to the leader ------------------------------------------------

std::string DaysAsClock(double Days) {
  // Infinite or undefined input is shown as 0:00:00, since converting it to an integer would be
  // undefined.
  if (!std::isfinite(Days)) Days = 0;
  // The small addition keeps a whole second that rounding left just short, such as 3599.9999999,
  // from showing as the second before.
  const int64_t Total = static_cast<int64_t>(std::floor(Days * 86400.0 + 1e-6));
  // Wraps into one day in both directions: 1.25 days shows 6:00:00 and one second before zero
  // shows 23:59:59.
  int64_t S = ((Total % 86400) + 86400) % 86400;
  const int64_t H = S / 3600;
  S %= 3600;
  char Buffer[32];
  std::snprintf(Buffer, sizeof Buffer, "%d:%02d:%02d", static_cast<int>(H), static_cast<int>(S / 60),
                static_cast<int>(S % 60));
  return Buffer;
}

namespace {

// The head both on-track charts share: X mode and the bottom axis.
TXMode OnTrackBottom(TGraphCore& W) {
  TChartAxis& B = W.Chart().Axis(TAxisSide::Bottom);
  const TXMode X = XModeOf(W.Menus());
  if (X == TXMode::TimeOfDay) {
    SetBottomForTimes(B, "Time Of Day");
  } else if (X == TXMode::Elapsed) {
    SetBottomForTimes(B, "Elapsed Time");
  } else {
    B.Title = "Lap";
    B.DateTime = false;
    // Points at every timing line carry longer labels, such as a lap with a line name, so these
    // are slanted.
    const bool EachLine = W.Checked(mnu::GapAtEachLine);
    B.LabelAngle = EachLine ? 45 : 0;
    B.Increment = EachLine ? 0 : 1;
  }
  return X;
}

uint32_t OnTrackColour(const TChartOptions& M, const TLapTimes& L) {
  return LapPointColor(M, BeginsWithY(L.TrackStatus), L.LapStatus == "P");
}

// Leaves the axis alone on the time modes. With a highest lap of 50 and a maximum of 10 it shows
// 40 to 50, and early in a race the lower end stops at 0.
void MaxLapsBottom(TGraphCore& W, TXMode X, int64_t Highest) {
  if (!W.Checked(mnu::MaxLaps) || X != TXMode::Lap) return;
  TChartAxis& B = W.Chart().Axis(TAxisSide::Bottom);
  B.Automatic = B.AutomaticMinimum = B.AutomaticMaximum = false;
  B.SetMinMax(static_cast<double>(std::max<int64_t>(0, Highest - W.MaxLapsToGraph)), static_cast<double>(Highest));
}

// A point at a time (time units) on the time axes, or at X on the lap axis.
void AddOnTrack(TChartSeries& S, TXMode X, int64_t Time, double K, double LapX, std::string LapLabel, double Y,
                uint32_t Colour) {
  // LapX and LapLabel matter on the lap axis alone; on a time axis the label is made from the
  // time, so callers may pass an empty one.
  if (X == TXMode::Lap) {
    S.Add(LapX, Y, std::move(LapLabel), Colour);
  } else {
    const double Days = static_cast<double>(Time) / 1000.0 / K / 86400.0;
    S.Add(Days, Y, DaysAsClock(Days), Colour);
  }
}

}  // namespace

// Plots the stored GapOnTrack values, so unlike the other two builders it looks up no reference
// car. Each lap gives one point, or one per timing line crossed.
void BuildGapOnTrack(TRefreshContext& C) {
  TGraphCore& W = *C.Window;
  TChartModel& Chart = W.Chart();
  if (LiveSession.RunType != "R") {
    Chart.SetTitle("Gap On Track Analysis - Not available for non-Race sessions");
    C.SeriesCount = 0;
    return;
  }
  Chart.Axis(TAxisSide::Left).Title = "Gap On Track (s)";
  Chart.SetTitle("Gap On Track Analysis");
  const TXMode X = OnTrackBottom(W);
  const TChartOptions M = ReadChartOptions(W.Menus());
  const double K = std::max<int32_t>(1, LiveSession.TimeFactor);
  const std::vector<TTimeLine>& Lines = TrackData.TimeLines;
  // The item has no effect with three timing lines or fewer, which also keeps the divisor Steps at
  // 3 or more.
  const bool EachLine = Lines.size() > 3 && W.Checked(mnu::GapAtEachLine);
  // Made once per refresh, as the same suffixes are needed for every lap of every car.
  std::vector<std::string> LineSuffix;
  for (const TTimeLine& Line : Lines) LineSuffix.push_back("-" + Line.Name);
  W.SweepToLineSeries();
  C.SeriesCount = 0;
  int64_t Highest = 0;
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    TChartSeries& S = StartCarSeries(C, TSeriesKind::Line, Car, CarSeriesTitle(M, Car));
    S.XIsDateTime = X != TXMode::Lap;
    const int64_t Last = std::min<int64_t>(static_cast<int64_t>(Car.LapTimes.size()) - 1, Car.Laps);
    for (int64_t B = 1; B <= Last; ++B) {
      Highest = std::max(Highest, B);
      const TLapTimes& L = LapOf(Car, B);
      const uint32_t Colour = OnTrackColour(M, L);
      if (EachLine) {
        const double Steps = static_cast<double>(Lines.size() - 1);
        const std::string Lap = std::to_string(L.LeaderLap);
        // Bounded by both lists, as a lap may hold fewer crossings than the track has lines.
        for (size_t J = 0; J < Lines.size() && J < L.Crossings.size(); ++J) {
          const TCrossingInfo& Cr = L.Crossings[J];
          if (Cr.GapOnTrack <= 0) continue;
          std::string Label;
          if (X == TXMode::Lap) {
            Label.reserve(Lap.size() + LineSuffix[J].size());
            Label.append(Lap).append(LineSuffix[J]);
          }
          // Crossings are spread evenly over the lap whatever their real distance: with five lines
          // and leader lap 20, the third falls at 20.5 and the fifth at 21.
          AddOnTrack(S, X, X == TXMode::TimeOfDay ? Cr.TOD : Cr.ElapsedTime, K,
                     L.LeaderLap + static_cast<double>(J) / Steps, std::move(Label),
                     static_cast<double>(Cr.GapOnTrack) / 1000.0 / K, Colour);
        }
      } else if (L.LapTime > 0) {
        AddOnTrack(S, X, X == TXMode::TimeOfDay ? L.TOD : L.ElapsedTime, K, L.LeaderLap, std::to_string(L.LeaderLap),
                   static_cast<double>(L.GapOnTrack) / 1000.0 / K, Colour);
      }
    }
    W.FinishSeries(C, S);
  });
  MaxLapsBottom(W, X, Highest);
}

// Compares each lap's end with the time the leader finished the lap it was on, so the X position
// is the leader's lap and not the car's own.
void BuildGapToLeader(TRefreshContext& C) {
  TGraphCore& W = *C.Window;
  TChartModel& Chart = W.Chart();
  const bool ToClass = W.Checked(mnu::GapToClassLeaderAnalysis);
  if (LiveSession.RunType != "R") {
    Chart.SetTitle(ToClass ? "Gap To Class Leader Analysis - Not available for non-Race sessions"
                           : "Gap To Leader Analysis - Not available for non-Race sessions");
    C.SeriesCount = 0;
    return;
  }
  Chart.Axis(TAxisSide::Left).Title = "Gap To Leader (s)";
  Chart.SetTitle(ToClass ? "Gap To Class Leader Analysis" : "Gap To Leader Analysis");
  const TXMode X = OnTrackBottom(W);
  const TChartOptions M = ReadChartOptions(W.Menus());
  const double K = std::max<int32_t>(1, LiveSession.TimeFactor);
  const std::vector<TCompetitorInfo>& View = W.Session().View();
  const std::vector<TCompetitorInfo>& Live = LiveListOf(W.Session());
  const int32_t TeamClass = W.Session().TeamCar().ClassIndex;
  TCarLookup Cars(W.Session());
  // Per lap u, its leader (-2 until looked for, -1 none).
  std::vector<int32_t> Leaders(PerLapOrder.size(), -2);
  // Finds the car that led lap U, overall or in the team car's class, and remembers the answer
  // because every car asks for the same laps. Cars are looked up without adding, so the records
  // being read do not move.
  const auto LeaderOf = [&](int64_t U) -> int32_t {
    if (U < 0 || static_cast<size_t>(U) >= PerLapOrder.size()) return -1;
    int32_t& Known = Leaders[static_cast<size_t>(U)];
    if (Known != -2) return Known;
    Known = -1;
    const std::vector<TLapInfo>& Order = PerLapOrder[static_cast<size_t>(U)];
    if (Order.size() < 2 || Order[1].Number.empty()) return Known;
    if (!ToClass) return Known = Cars.Find(Order[1].Number);
    // The order ends at the first empty number; entries after it are not looked at.
    for (size_t P = 1; P < Order.size() && !Order[P].Number.empty(); ++P) {
      const int32_t I = Cars.Find(Order[P].Number);
      if (I >= 0 && static_cast<size_t>(I) < Live.size() && Live[static_cast<size_t>(I)].ClassIndex == TeamClass)
        return Known = I;
    }
    return Known;
  };
  W.SweepToLineSeries();
  C.SeriesCount = 0;
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    Cars.Enter(Car.Number, C.CarIndex);
    TChartSeries& S = StartCarSeries(C, TSeriesKind::Line, Car, CarSeriesTitle(M, Car));
    S.XIsDateTime = X != TXMode::Lap;
    const int64_t Last = std::min<int64_t>(static_cast<int64_t>(Car.LapTimes.size()) - 1, Car.Laps);
    for (int64_t B = 1; B <= Last; ++B) {
      const TLapTimes& L = LapOf(Car, B);
      if (L.LapTime <= 0) continue;
      // A car ending its lap 18 with the leader on lap 20 is measured against the end of the
      // leader's lap 20, so whole laps lost are not part of the gap.
      const int64_t U = ToClass ? L.ClassLeaderLap : L.LeaderLap;
      const int32_t Lead = LeaderOf(U);
      if (Lead < 0 || static_cast<size_t>(Lead) >= View.size()) continue;
      const TCompetitorInfo& LeadCar = View[static_cast<size_t>(Lead)];
      if (!HasLap(LeadCar, U)) continue;
      // 1,812,000 against the leader's 1,800,000 gives 12 s at K of 1.
      const double Y = static_cast<double>(L.ElapsedTime - LapOf(LeadCar, U).ElapsedTime) / 1000.0 / K;
      AddOnTrack(S, X, X == TXMode::TimeOfDay ? L.TOD : L.ElapsedTime, K, static_cast<double>(U), std::to_string(U), Y,
                 OnTrackColour(M, L));
    }
    W.FinishSeries(C, S);
  });
  MaxLapsBottom(W, X, ViewSession.LeaderLap);
}

// The strings are the keys the builders are filed under, so renaming a function does not change
// its key. The lap difference and lap section charts are registered here too.
void RegisterGapCharts(TGraphCore& Core) {
  Core.SetBuilder("BuildGapAnalysis", BuildGapAnalysis);
  Core.SetBuilder("BuildGapOnTrack", BuildGapOnTrack);
  Core.SetBuilder("BuildGapToLeader", BuildGapToLeader);
  Core.SetBuilder("BuildLapDiffAnalysis", BuildLapDiffAnalysis);
  Core.SetBuilder("BuildLapSectionAnalysis", BuildLapSectionAnalysis);
}

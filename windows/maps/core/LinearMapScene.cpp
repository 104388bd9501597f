/*
 * Builds the linear map as a list of lines, bands, texts and car markers, placing cars along one
 * axis by their time gap to a centre car. Build picks that car and lays out the axis; CalcGaps
 * then stores the gaps and widens Range, and Scale turns Range into the factor K from time to
 * pixels. Frame, Ticks, Bands, Cars and TeamPostPit depend on those results, so the order of the
 * steps must stay. The hit zones are indexed by competitor: CalcGaps puts the gaps there, Cars
 * reads them back and adds the clickable areas, and FindHitZone later searches the same list.
 */
#include "windows/maps/core/LinearMapScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/TeamCars.h"
#include "model/ViewAccess.h"

namespace {

constexpr TColor kRed = 255;
constexpr TColor kYellow = 65535;
constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kBlack = 0;

int32_t Round(double V) { return static_cast<int32_t>(RoundHalfEven(V)); }
int32_t TruncTo(double V) { return static_cast<int32_t>(Trunc(V)); }
uint8_t ClampAlpha(int32_t A) { return static_cast<uint8_t>(std::clamp(A, 0, 255)); }
// An empty text gives a zero character, which matches none of the flag letters it is compared
// with.
char FirstLetter(const std::string& S) { return S.empty() ? '\0' : S[0]; }
bool InPitStatus(const TCompetitorInfo& C) { return UpperCase(C.Status) == "IN PIT"; }

// The drawing state of one picture, shared by the car routines.
class TSceneBuilder {
 public:
  // The builder keeps references to the input and the zones, so both must outlive it. The view
  // list is held for writing because CalcGaps stores gaps in its records.
  TSceneBuilder(const TLinearMapInput& In, std::vector<THitZone>& Zones)
      : I(In), O(In.Options), F(In.Fields), Zones(Zones), View(ViewList()) {}

  TLinearMapScene Build();

 private:
  const TCompetitorInfo* PickCentre() const;
  void Layout();
  void CalcGaps();
  void Scale();
  // Folds a gap into the range from -Range to Range by at most one turn of 2 * Range: with Range
  // 45000 a gap of 60000 becomes -30000. A gap beyond three times Range stays outside.
  double Wrap(double G) const {
    if (G < -Range) G += 2 * Range;
    if (G > Range) G -= 2 * Range;
    return G;
  }
  void Frame();
  void Ticks();
  void Bands();
  void Cars();
  void TeamPostPit();
  double FuelTerm(const TCompetitorInfo& C) const;
  // Appends the car's marker and returns its zone; Drawn tells whether a
  // marker was made.
  TSceneRect DrawCar(int32_t Index, const TCompetitorInfo& C, int32_t X, int32_t Y, bool LapImage, bool& Drawn);
  bool SlowInSection(const TCompetitorInfo& C) const;
  bool SlowCar(const TCompetitorInfo& C) const;
  // A line across the whole picture at the axis position V.
  TSceneLine Across(int32_t V, TColor Color, uint8_t Alpha) const {
    return O.Horizontal ? TSceneLine{{V, 0}, {V, H}, Color, Alpha} : TSceneLine{{0, V}, {W, V}, Color, Alpha};
  }
  bool IsCentre(const TCompetitorInfo& C) const { return HaveCentre && C.Number == Centre.Number; }

  const TLinearMapInput& I;
  const TLinearMapOptions& O;
  const TLinearMapFields& F;
  std::vector<THitZone>& Zones;
  ArrayOfCompetitors& View;
  TLinearMapScene S;

  // A copy, so the gaps written into the view's records do not change it.
  TCompetitorInfo Centre;
  bool HaveCentre = false;
  // W and H are the picture's size and T the width of "XXX", used as the spacing of cars. A and B
  // are the axis ends, C is the centre car's place on the axis and P the base line's place across
  // it.
  int32_t W = 0, H = 0, T = 0, A = 0, B = 0, C = 0, P = 0;
  int32_t TF = 1;  // live time factor
  // Range is a time in live units, and K the pixels for one such unit. K is negative on a vertical
  // map, where B lies above A, and ReverseScale turns its sign once more.
  double Range = 0, K = 0;
  int32_t Step = 1;
  int32_t Ms = 0;  // milliseconds of the clock's second
  // The next free place in the pit row; it moves by T with each car put there, so the drawing
  // order decides the places.
  int32_t PitCursor = 0;
  // The fill of the marker drawn last, from which Cars colours that car's post-pit mark.
  TColor CurFill = 0;
  TColor TextColor = 0;
};

const TCompetitorInfo* TSceneBuilder::PickCentre() const {
  const TArrayOfScoreboard& Order = ViewOrder();
  const bool LeaderValid = Order.size() > 1 && IsCompetitorIndex(Order[1].CompetitorIndex, View);
  // In a race LeaderOnTop puts the leader before the team car. Otherwise the team car comes first
  // and the leader only stands in when there is none; with neither, the result is null.
  if (O.LeaderOnTop && LiveSession.RunType == "R" && LeaderValid)
    return &View[static_cast<size_t>(Order[1].CompetitorIndex)];
  if (!TeamCarInfo.Number.empty()) {
    // The view's own record of the team car when it is there (the copy is
    // refreshed only by the status timer, crossings come between).
    if (IsCompetitorIndex(TeamCarIndex, View) && View[static_cast<size_t>(TeamCarIndex)].Number == TeamCarInfo.Number)
      return &View[static_cast<size_t>(TeamCarIndex)];
    return &TeamCarInfo;
  }
  if (LeaderValid) return &View[static_cast<size_t>(Order[1].CompetitorIndex)];
  return nullptr;
}

void TSceneBuilder::Layout() {
  W = I.Width;
  H = I.Height;
  T = I.Metrics.TextWidth ? I.Metrics.TextWidth("XXX") : 0;
  if (O.Horizontal) {
    // At a width of 800 the axis runs from 10 to 790 with the centre at 400. LeaderOnTop moves the
    // centre onto end B, leaving the whole axis for the cars behind.
    A = 10;
    B = W - 10;
    C = O.LeaderOnTop ? W - 10 : W / 2;
    P = H - 2 * T;
  } else {
    A = H - 10;
    B = 10;
    C = O.LeaderOnTop ? 10 : H / 2;
    P = 2 * T;
  }
  PitCursor = C;
}

void TSceneBuilder::CalcGaps() {
  const TCompetitorInfo* Pick = PickCentre();
  if (!Pick) return;
  // Pick may point into the view, whose records Visit changes, so the reference values are taken
  // as a copy.
  const TCompetitorInfo Ref = *Pick;
  const int32_t I0 = Ref.TrackPosition;
  // Slot 0 is not a track position. Leaving here keeps the starting Range and whatever gaps the
  // zones already hold.
  if (I0 < 1 || static_cast<size_t>(I0) >= CombinedOrder.size()) return;
  if (!IsCompetitorIndex(CombinedOrder[static_cast<size_t>(I0)].CompetitorIndex, View)) return;
  const auto& Lines = TrackData.TimeLines;
  int64_t G = 0;
  // Adds up the gaps from car to car while walking the track order. A car whose last crossing is
  // older than the window adds nothing and takes the sum reached so far; one whose last line is a
  // pit line or unknown gets 0 and leaves the sum alone.
  const auto Visit = [&](size_t Slot, int64_t Window) {
    const int32_t Index = CombinedOrder[Slot].CompetitorIndex;
    if (!IsCompetitorIndex(Index, View)) return;
    TCompetitorInfo& Car = View[static_cast<size_t>(Index)];
    const int32_t Line = Car.Live.LastTimeLine;
    double Gap = 0;
    if (Line < 0 || static_cast<size_t>(Line) >= Lines.size() || Lines[static_cast<size_t>(Line)].Pit) {
      Car.TrackGapToTeamCar = 0;
    } else {
      if (Car.LastLineTime > Ref.LastLineTime - Window) G += Car.GapOnTrack;
      Gap = static_cast<double>(G);
      Car.TrackGapToTeamCar = static_cast<int32_t>(std::clamp<int64_t>(G, INT32_MIN, INT32_MAX));
    }
    Zones[static_cast<size_t>(Index)].Gap2Us = Gap;
  };
  // The cars after the reference are allowed at least a minute since their last crossing, even if
  // the reference has no lap time yet.
  const int64_t First = std::max<int64_t>(Ref.LapTime, 60000LL * TF);
  const int64_t Second = std::max<int64_t>(Ref.LapTime, 10);
  // The walk starts behind the reference and goes once round the order, ending at the reference:
  // from slot 3 of 5 the order is 4, 5, 1, 2, 3. The running sum depends on this sequence.
  for (size_t Slot = static_cast<size_t>(I0) + 1; Slot < CombinedOrder.size(); ++Slot) Visit(Slot, First);
  for (size_t Slot = 1; Slot < static_cast<size_t>(I0); ++Slot) Visit(Slot, Second);
  Visit(static_cast<size_t>(I0), Second);
  const int32_t CentreIndex = CombinedOrder[static_cast<size_t>(I0)].CompetitorIndex;
  // The last visit gave the reference the sum of the full round. Its own gap has to be 0, while G
  // keeps the sum as the length of a lap.
  Zones[static_cast<size_t>(CentreIndex)].Gap2Us = 0;
  View[static_cast<size_t>(CentreIndex)].TrackGapToTeamCar = 0;
  const double Lap = static_cast<double>(G);
  // OneLap needs the full round in Range; otherwise half is enough because cars are shown on both
  // sides: a sum of 90000 gives 45000. Range only grows here.
  if (O.OneLap) {
    if (Lap > Range) Range = Lap;
  } else if (Lap / 2 > Range) {
    Range = Lap / 2;
  }
}

void TSceneBuilder::Scale() {
  const double Span = static_cast<double>(B - A);
  // customscale is the number of seconds from the centre to one end. It changes K alone, while
  // Range still governs the folding of gaps and the number of ticks.
  if (O.CustomScale && F.customscale > 0)
    K = Span / 2 / (F.customscale * 1000.0 * TF);
  else if (Range > 0)
    K = O.LeaderOnTop ? Span / Range : Span / 2 / Range;
  else
    K = 0;
  // At a time factor of 1 the limit means 10 pixels per second. A span of 780 with Range 45000
  // gives K about 0.00867, so ticks come every 5 seconds.
  Step = std::abs(K) > 0.01 ? 1 : 5;
  if (O.ReverseScale) K = -K;
}

void TSceneBuilder::Frame() {
  // Worked back from K, so the label also fits a custom scale: 390 pixels at that K are 45
  // seconds. A zero K would divide by zero.
  const double Seconds = K != 0 ? std::abs(static_cast<double>(B - A) / 2 / K) / 1000.0 / TF : 0;
  const std::string Span = FormatSeconds(Seconds, true, 0) + "s";
  S.Background = F.bgcolor;
  if (O.Horizontal)
    S.Lines.push_back({{A, P}, {B, P}, F.fgcolor});
  else
    S.Lines.push_back({{P, A}, {P, B}, F.fgcolor});
  // Three neighbouring lines make the centre mark 3 pixels thick.
  for (int32_t D = -1; D <= 1; ++D) S.Lines.push_back(Across(C + D, I.Settings.TeamCarColor, 255));
  // The end lines across the label band.
  for (int32_t End : {A, B}) {
    if (O.Horizontal)
      S.Lines.push_back({{End, 10}, {End, H - T}, F.fgcolor});
    else
      S.Lines.push_back({{T, End}, {W - T, End}, F.fgcolor});
  }
  const std::string Behind = "-" + Span;
  std::string Ahead = "+" + Span;
  if (O.LeaderOnTop && (!O.Horizontal || !O.ReverseScale)) Ahead = "0";
  // ReverseScale turns the direction of the axis through K, so the two labels have to change ends
  // with it.
  const std::string& AtA = O.ReverseScale ? Ahead : Behind;
  const std::string& AtB = O.ReverseScale ? Behind : Ahead;
  if (O.Horizontal) {
    S.Texts.push_back({AtA, A, H - T, TSceneAlign::Left, false, TextColor});
    S.Texts.push_back({AtB, B, H - T, TSceneAlign::Right, false, TextColor});
  } else {
    const int32_t XHeight = I.Metrics.TextHeight ? I.Metrics.TextHeight("X") : 0;
    S.Texts.push_back({AtA, 5, A - XHeight, TSceneAlign::Left, false, TextColor});
    S.Texts.push_back({AtB, 5, B, TSceneAlign::Left, false, TextColor});
  }
}

void TSceneBuilder::Ticks() {
  if (!O.Ticks) return;
  // Range 45000 with a step of 5 at factor 1 gives 45000 / 5000 = 9 ticks on each side.
  const double Unit = Step * 1000.0 * TF;
  // Never more ticks than could fall apart on any picture.
  const int64_t N = std::min<int64_t>(Trunc(Range) / static_cast<int64_t>(Unit), 1000000);
  const int32_t Axis = O.Horizontal ? W : H;
  int32_t LastD = 0;
  for (int64_t J = 1; J <= N; ++J) {
    const int32_t D = TruncTo(static_cast<double>(J) * Unit * K);
    // A small K can truncate neighbouring ticks to the same pixel. The first tick is exempt
    // because LastD starts at 0 without a tick behind it.
    if (J > 1 && D == LastD) continue;  // the same pixels again
    LastD = D;
    // Ticks further out than both ends of the picture are not seen.
    if (C - std::abs(D) < 0 && C + std::abs(D) > Axis) break;
    const int64_t Sec = J * Step;
    // Full-length ticks mark every 5 seconds at a step of 1 and every 10 seconds at a step of 5;
    // the others have half the length.
    const bool Full = Step == 1 ? Sec % 5 == 0 : Sec % 10 == 0;
    const int32_t Len = Full ? T : Round(T / 2.0);
    for (int32_t V : {C - D, C + D}) {
      if (O.Horizontal)
        S.Lines.push_back({{V, P - Len}, {V, P + Len}, F.fgcolor});
      else
        S.Lines.push_back({{P - Len, V}, {P + Len, V}, F.fgcolor});
    }
  }
}

void TSceneBuilder::Bands() {
  const int32_t Axis = O.Horizontal ? W : H;
  const auto Inside = [Axis](int32_t V) { return 0 < V && V < Axis; };
  for (const TTimeRange& R : F.CustomTimeRanges) {
    const double Ws = Wrap(R.StartTime), We = Wrap(R.EndTime);
    const int32_t Sp = C - Round(Ws * K), Ep = C - Round(We * K);
    // Remembers where this range's bands begin, both to place the description at the first one and
    // to notice that none was added.
    const size_t First = S.Bands.size();
    const auto Fill = [&](int32_t From, int32_t To, uint8_t Alpha) {
      // Callers may give the edges in either order, and an empty stretch adds no band.
      if (From > To) std::swap(From, To);
      if (From == To) return;
      const TSceneRect Area = O.Horizontal ? TSceneRect{From, 0, To, P} : TSceneRect{P, From, W, To};
      S.Bands.push_back({Area, R.Color, Alpha});
    };
    if (Inside(Sp) && Inside(Ep)) {
      // Folding can put the start above the end. With Range 45000, 40000 to 50000 becomes 40000 to
      // -40000, so the range crosses the end of the scale: on an axis of 800 it is painted from 0
      // to 53 and from 747 to 800.
      if (Ws <= We) {
        Fill(Sp, Ep, 64);
      } else {
        Fill(0, std::min(Sp, Ep), 64);
        Fill(std::max(Sp, Ep), Axis, 64);
      }
    } else if (Inside(Sp) || Inside(Ep)) {
      // From the visible end to the edge on the other end's side, and on from
      // the opposite edge by what lies beyond.
      const bool StartOutside = !Inside(Sp);
      const int32_t Visible = StartOutside ? Ep : Sp, Outside = StartOutside ? Sp : Ep;
      const uint8_t Alpha = StartOutside ? 128 : 64;
      // With the visible end at 100 and the other at -30 on an axis of 800, the bands are 0 to 100
      // and 770 to 800, the 30 pixels that ran out coming in again at the far side.
      if (Outside <= 0) {
        Fill(Visible, 0, Alpha);
        Fill(Axis, Axis + Outside, Alpha);
      } else {
        Fill(Visible, Axis, Alpha);
        Fill(0, Outside - Axis, Alpha);
      }
    } else {
      continue;
    }
    if (S.Bands.size() == First || R.Description.empty()) continue;
    const TColor Color = ContrastColor(R.Color, F.FontColor);
    if (O.Horizontal)
      S.Texts.push_back({R.Description, S.Bands[First].Area.Left + 2, 10, TSceneAlign::Left, false, Color});
    else
      S.Texts.push_back({R.Description, W - T, Sp, TSceneAlign::Right, false, Color});
  }
}

// The refuelling time for the fuel recorded with the car's current lap, in live time units: 40
// used at a flow rate of 2 gives 20 seconds, or 20000 at factor 1. Without a flow rate or a record
// of that lap it is 0.
double TSceneBuilder::FuelTerm(const TCompetitorInfo& Car) const {
  if (I.Settings.FuelFlowRate <= 0 || Car.Laps < 0 || static_cast<size_t>(Car.Laps) >= Car.LapTimes.size()) return 0;
  const TLapTimesArray& Laps = Car.LapTimes;
  return Laps[static_cast<size_t>(Car.Laps)].FuelUsed / I.Settings.FuelFlowRate * 1000.0 * TF;
}

bool TSceneBuilder::SlowInSection(const TCompetitorInfo& Car) const {
  if (!O.HighlightSlowCarsInSection || Car.Status != "Active" || ViewSession.StartTime <= 0) return false;
  const int32_t L = Car.Live.LastLineElapsed;
  const double Tk = 1000.0 * ViewSession.TimeFactor;
  // The time since the car crossed its last line, in the view session's units, in which Tk is one
  // second.
  const double Since = ViewSession.ElapsedSeconds * Tk - L;
  // Gives 0 when there is no reference lap, no crossing yet or no such section; the tests below
  // then skip that reference.
  const auto Reference = [&](const TLapTimes* Lap) -> double {
    const int32_t Sec = Car.Live.CurrentSection;
    if (!Lap || L <= 0 || Sec < 0 || static_cast<size_t>(Sec) >= Lap->Sections.size()) return 0;
    return std::max(0, Lap->Sections[static_cast<size_t>(Sec)].SectionTime);
  };
  const double Green = Reference(I.Settings.GreenReferenceLap);
  const double Caution = Reference(I.Settings.CautionReferenceLap);
  const char Flag = FirstLetter(ViewSession.TrackStatus);
  const bool NotCaution = Flag != 'C' && Flag != 'U';
  // With a green reference of 20000, a threshold of 1.5 and factor 1, a car is slow under green
  // after 31000: the 30000 allowed plus one second. The last test allows twice the green time and
  // works under flags other than C and U, which covers a missing caution reference.
  return (Flag == 'G' && Green > 0 && Since - Green * F.SlowThreshold > Tk) ||
         (NotCaution && Caution > 0 && Since - Caution * F.SlowThreshold > Tk) ||
         (NotCaution && Green > 0 && Since - 2 * Green * F.SlowThreshold > Tk);
}

bool TSceneBuilder::SlowCar(const TCompetitorInfo& Car) const {
  if (!O.HighlightSlowCars) return false;
  const std::string& Run = ViewSession.RunType;
  // In a race a slow car is one laps down on the leader, and also on its class leader unless
  // SlowCarIgnoreClass is set.
  if (Run == "R") return Car.GapToLeaderLaps > 0 && (O.SlowCarIgnoreClass || Car.ClassGapToLeaderLaps > 0);
  // Outside the race this marks a car that has no lap yet or whose last pit lap lies beyond its
  // lap count; qualifying on an oval is left out.
  if (Run == "P" || (Run == "Q" && !TrackData.OvalTrack)) return Car.LastPitLap > Car.Laps || Car.Laps == 0;
  return false;
}

TSceneRect TSceneBuilder::DrawCar(int32_t Index, const TCompetitorInfo& Car, int32_t X, int32_t Y, bool LapImage,
                                  bool& Drawn) {
  Drawn = false;
  const int32_t Sz = Round(0.75 * (I.Metrics.TextHeight ? I.Metrics.TextHeight(Car.Number) : 0));
  const bool TeamCar = !TeamCarInfo.Number.empty() && Car.Number == TeamCarInfo.Number;
  TColor Fill = 0;
  // The first match decides: the team car, a highlighted team car, then the class colour, which is
  // used only with several classes and a car still in the default colour. The leader colour, the
  // pit colour and the slow car rules may replace it further down.
  if (TeamCar)
    Fill = I.Settings.TeamCarColor;
  else if (O.HighlightTeamCars && IsTeamCarNumber(I.Settings.TeamCars, Car.Number))
    Fill = I.Settings.HighlightColor;
  else if (ClassList.size() > 1 && Car.CarColor == DefaultCarColor)
    Fill = GetClassColor(Car.ClassName);
  else
    Fill = Car.CarColor;
  TColor Outline = Car.PenColor;
  if (Car.Rank == 1) Fill = F.clLeader;
  const bool InPit = Car.Live.LastLineName.starts_with("P") || InPitStatus(Car);
  if (InPit) {
    // A lap image of a car in the pit lane would only repeat it in the pit row.
    if (LapImage) return {};
    if (!TeamCar) Fill = I.Settings.PitColor;
    // A car in the pits leaves its place on the axis for the pit row, which grows leftwards on a
    // horizontal map and downwards on a vertical one.
    if (O.Horizontal) {
      X = PitCursor;
      Y = H - T;
      PitCursor -= T;
    } else {
      X = T;
      Y = PitCursor;
      PitCursor += T;
    }
    if (Car.Rank == 1 && LiveSession.RunType == "R") Outline = F.clLeader;
  }
  Outline = ContrastColor(Fill, Outline);
  const uint8_t Alpha = ClampAlpha(F.CarAlpha);

  TSceneCar M;
  M.CompetitorIndex = Index;
  M.Number = Car.Number;
  M.X = X;
  M.Y = Y;
  M.LapImage = LapImage;
  // Numbers beginning with "SC" get a circle of half size and are left out while the view's flag
  // is green. An early return leaves Drawn false, so the caller makes no post-pit mark from it.
  if (Car.Number.starts_with("SC")) {
    if (FirstLetter(ViewSession.TrackStatus) == 'G') return {};
    M.Shape = TCarShape::Circle;
    M.Size = Sz / 2;
    M.Polygon = LinearMapCircle(X, Y, M.Size);
    M.Fill = kRed;
    M.Outline = kYellow;
    M.FillAlpha = M.OutlineAlpha = Alpha;
    M.Zone = {X - Sz / 2, Y - Sz / 2, X + Sz / 2, Y + Sz / 2};
    CurFill = M.Fill;
    S.Cars.push_back(std::move(M));
    Drawn = true;
    return S.Cars.back().Zone;
  }
  if (Car.Number.starts_with("E")) return {};

  // Flash phases: the quotient is 0 during the first two flash periods of a second.
  const bool Phase = (Ms / std::max(1, F.flashrate)) / 2 != 0;
  if (SlowInSection(Car)) {
    if (Phase) {
      Fill = kWhite;
      Outline = F.clSlowCar;
    } else {
      Fill = F.clSlowCar;
    }
    // The clock counts days, so the difference times 86400 is the age of the sample in seconds.
    const double Age = (I.Now - Car.Live.SampleTime) * 86400.0;
    // A sample counts as recent for at least 180 seconds, or for three laps if that is longer: a
    // lap of 90 seconds allows 270. Only a recent sample with zero RPM brings in red.
    const double Limit = std::max(180.0, 3.0 * static_cast<double>(Car.LapTime) / 1000.0 / TF);
    if (Car.Live.SampleCount > 0 && Age < Limit && Car.Live.RPM == 0) {
      Fill = Phase ? kRed : F.clSlowCar;
      Outline = Phase ? F.clSlowCar : kRed;
    }
  }
  const bool Slow = SlowCar(Car);
  const bool Race = ViewSession.RunType == "R";
  const bool Diamond = Race && (Car.LivePosition == 1 || Car.LiveClassPosition == 1);
  const bool PassAround =
      !InPit && LiveSession.RunType == "R" && LiveSession.TrackStatus == "Y" && O.PassAround && Car.PassAround;
  M.FillAlpha = M.OutlineAlpha = Alpha;
  M.Ring = O.TireType;
  M.Size = Sz;
  // The shapes exclude one another in this order, so an overall or class leader stays a diamond
  // even when it also counts as slow.
  if (Diamond) {
    M.Shape = TCarShape::Diamond;
    if (Fill != F.clLeader) Outline = F.clLeader;
    // Leaders are drawn opaque whatever CarAlpha says.
    M.FillAlpha = M.OutlineAlpha = 255;
    int32_t Half = Sz;
    if (O.FlashLeaderUnderCaution && FirstLetter(ViewSession.TrackStatus) == 'Y' && !Phase) {
      M.Flash = true;
      Fill = kRed;
      Outline = kYellow;
      // Only the outline grows by 2 in the flashing phase; the zone keeps the plain size, so the
      // clickable area does not pulse.
      Half += 2;
    }
    M.Polygon = LinearMapDiamond(X, Y, Half, Half);
    M.Zone = {X - Sz, Y - Sz, X + Sz, Y + Sz};
  } else if (Slow) {
    M.Shape = TCarShape::Box;
    if (PassAround) {
      Outline = PassAroundColor;
      M.Ring = true;
    }
    // Outside a race the slow colour replaces only the default one, so team, class and highlight
    // colours stay recognisable.
    if (!InPit && !TeamCar && Fill == DefaultCarColor && !Race) {
      Fill = F.clSlowCar;
      Outline = kBlack;
    }
    M.Polygon = LinearMapBox(X, Y, Sz, Sz);
    M.Zone = {X - Sz, Y - Sz, X + Sz, Y + Sz};
  } else {
    M.Shape = TCarShape::Circle;
    if (Car.Rank == 1) {
      if (Fill != F.clLeader) Outline = F.clLeader;
    } else if (PassAround) {
      Outline = PassAroundColor;
      M.Ring = true;
    }
    M.Polygon = LinearMapCircle(X, Y, Sz);
    // The whole circle answers a click.
    M.Zone = {X - Sz, Y - Sz, X + Sz, Y + Sz};
  }
  M.Fill = Fill;
  M.Outline = Outline;
  // A marker centred outside the picture is still kept, but without its number.
  if (0 < X && X < W && 0 < Y && Y < H) {
    M.Label = Car.Number;
    M.LabelColor = ContrastColor(Fill, Car.PenColor);
  }
  CurFill = Fill;
  S.Cars.push_back(std::move(M));
  Drawn = true;
  return S.Cars.back().Zone;
}

void TSceneBuilder::Cars() {
  // Q is the car's place across the axis: the base line, or a step away from it when cars would
  // overlap.
  int32_t Q = P;
  bool HavePrevious = false;
  int32_t Previous = 0;
  const int32_t E = O.ReverseScale ? A : B;
  for (size_t Slot = 1; Slot < CombinedOrder.size(); ++Slot) {
    const int32_t Index = CombinedOrder[Slot].CompetitorIndex;
    if (!IsCompetitorIndex(Index, View)) continue;
    const TCompetitorInfo& Car = View[static_cast<size_t>(Index)];
    THitZone& Zone = Zones[static_cast<size_t>(Index)];
    const double G = Zone.Gap2Us;
    if (HaveCentre && Car.CarNumber == Centre.CarNumber && G != 0)
      S.Caption = "Linear Map - Car #" + Car.CarNumber + " Gap2Us: " + FormatFixed(G, 3);
    // OneLap shows the gap as it was summed; the other view folds it so that a car is shown on its
    // nearer side.
    const double Used = O.OneLap ? G : Wrap(G);
    // A positive gap lies towards end A when the scale is not reversed: 9000 at K 0.00867 from a
    // centre of 400 gives 322.
    const int32_t Pos = C - Round(Used * K);
    if (!O.OneLap) {
      const bool Outside = O.Horizontal ? (Pos < A || Pos > B) : (Pos > A || Pos < B);
      if (Outside) {
        // The old area is cleared so that a click cannot find a car that is no longer shown.
        Zone.Zone = {};
        Zone.Nr = Car.CarNumber;
        continue;
      }
    }
    // Cars come in track order, so a neighbour is looked for only on the side where gaps grow,
    // which depends on the sign of K. With T 30 and the previous car at 322, one at 300 is close
    // and one at 290 is not.
    const bool Close = HavePrevious && ((K > 0 && Previous - T < Pos && Pos <= Previous) ||
                                        (K < 0 && Previous <= Pos && Pos < Previous + T));
    if (Close) {
      Q = O.Horizontal ? Q - T : Q + T;
      const bool LeftBand = O.Horizontal ? Q < 10 : Q > W - T;
      // The stack starts again from the base line when it runs out of room, and a class leader
      // always returns to the base line.
      if (LeftBand || Car.LiveClassPosition == 1) Q = P;
    } else {
      Q = P;
    }
    Previous = Pos;
    HavePrevious = true;
    const auto At = [&](int32_t V, bool LapImage, bool& Drawn) {
      return O.Horizontal ? DrawCar(Index, Car, V, Q, LapImage, Drawn) : DrawCar(Index, Car, Q, V, LapImage, Drawn);
    };
    bool Drawn = false;
    Zone.Zone = At(Pos, false, Drawn);
    Zone.Nr = Car.CarNumber;
    if (O.OneLap && !InPitStatus(Car) && (!IsCentre(Car) || (O.LeaderOnTop && O.ReverseScale))) {
      int32_t V = 0;
      // OneLap also draws the car a lap away. A positive gap is measured again from end E;
      // otherwise the gap is moved on by Range or by twice Range, depending on the map's
      // direction, LeaderOnTop and whether this is the centre car.
      if (G > 0) {
        V = E - Round(G * K);
      } else {
        const bool OneRange = O.Horizontal ? O.LeaderOnTop : IsCentre(Car);
        V = C + Round((OneRange ? G + Range : G + 2 * Range) * K);
      }
      bool ImageDrawn = false;
      const TSceneRect R = At(V, true, ImageDrawn);
      // The zone holds one area, and the lap image takes it over from the first marker.
      // FindHitZone reaches the first marker by trying a shifted point.
      if (ImageDrawn) Zone.Zone = R;
    }
    const bool Wanted =
        (O.PostPitForMyClass && !TeamCarInfo.Number.empty() && Car.ClassName == TeamCarInfo.ClassName) ||
        (O.PostPitForSelected && Car.Selected);
    if (Wanted && Drawn && !InPitStatus(Car)) {
      // Where the car would come out after a stop: a gap of 9000 plus 25000 for the stop and 20000
      // for fuel is 54000, which folds to -36000 with Range 45000.
      const double Gap = Wrap(Used + I.Settings.PitStopTime + FuelTerm(Car));
      const int32_t V = C - TruncTo(Gap * K);
      TScenePostPit M;
      M.Line = Across(V, CurFill, 128);
      const std::string Text = "(#" + Car.Number + ")";
      if (O.Horizontal)
        M.Label = {Text, V, 10 + T, TSceneAlign::Center, false, CurFill};
      else
        M.Label = {Text, W - T, V, TSceneAlign::Right, false, CurFill};
      S.PostPits.push_back(std::move(M));
    }
  }
}

void TSceneBuilder::TeamPostPit() {
  if (TeamCarInfo.Number.empty() || InPitStatus(TeamCarInfo)) return;
  // Measured from the centre line by stop and fuel time alone; the team car's own gap is not
  // added.
  const double Gap = Wrap(I.Settings.PitStopTime + FuelTerm(TeamCarInfo));
  const std::string Text = "PostPit (#" + TeamCarInfo.Number + ")";
  const TColor Color = I.Settings.TeamCarColor;
  const auto Mark = [&](int32_t V) {
    TScenePostPit M;
    M.Line = Across(V, Color, 255);
    if (O.Horizontal)
      M.Label = {Text, V, 10, TSceneAlign::Center, false, Color};
    else
      M.Label = {Text, W - T, V, TSceneAlign::Right, false, Color};
    S.PostPits.push_back(std::move(M));
  };
  Mark(C - TruncTo(Gap * K));
  // OneLap repeats the mark from the end of the axis, as it repeats the cars.
  if (O.OneLap) Mark((O.ReverseScale ? A : B) - Round(Gap * K));
}

TLinearMapScene TSceneBuilder::Build() {
  // Without cars or a live time factor the scene is returned before Drawn is set, and the zones
  // are left untouched.
  if (LiveCompetitors.empty() || LiveSession.TimeFactor == 0) return S;
  // SlowInSection measures its second with the view's factor, so a zero is replaced in the session
  // record itself.
  if (ViewSession.TimeFactor == 0) ViewSession.TimeFactor = 1;
  TF = LiveSession.TimeFactor;
  S.Drawn = true;
  S.Width = I.Width;
  S.Height = I.Height;
  // CalcGaps and Cars index the zones by competitor without a check of their own, so the list must
  // match the view first.
  Zones.resize(View.size());
  // The fraction of the clock's day becomes milliseconds, and the remainder by 1000 drives the
  // flashing.
  const double Seconds = (I.Now - std::floor(I.Now)) * 86400000.0;
  Ms = static_cast<int32_t>(std::fmod(std::floor(Seconds + 0.5), 1000.0));
  TextColor = F.FontColor;
  if (const TCompetitorInfo* Pick = PickCentre()) {
    Centre = *Pick;
    HaveCentre = true;
  } else {
    S.Cleared = true;
  }
  S.Caption = "Linear Map - Car " + Centre.Number;
  Layout();
  S.Background = F.bgcolor;
  if (!O.TimeGap) {
    // The distance view has no picture of its own yet: the cleared buffer.
    return S;
  }
  // One second is the least Range, so Scale has a positive divisor even when no gaps could be
  // summed. It must be set before CalcGaps, which only widens it.
  Range = 1000.0 * TF;
  CalcGaps();
  Scale();
  S.Range = Range;
  S.Scale = K;
  Frame();
  Ticks();
  Bands();
  Cars();
  TeamPostPit();
  return S;
}

}  // namespace

TLinearMapScene BuildLinearMapScene(const TLinearMapInput& In, std::vector<THitZone>& HitZones) {
  TSceneBuilder B(In, HitZones);
  return B.Build();
}

int32_t FindHitZone(const std::vector<THitZone>& HitZones, int32_t X, int32_t Y, int32_t ClientWidth,
                    int32_t ClientHeight, bool Horizontal) {
  const auto Find = [&HitZones](int32_t Px, int32_t Py) -> int32_t {
    // Where areas overlap, the lowest competitor index wins and not the marker drawn last.
    for (size_t I = 0; I < HitZones.size(); ++I)
      if (!HitZones[I].Zone.Empty() && HitZones[I].Zone.Contains(Px, Py)) return static_cast<int32_t>(I);
    return -1;
  };
  if (const int32_t Hit = Find(X, Y); Hit >= 0) return Hit;
  // With OneLap on a horizontal map 800 wide and the centre in the middle, the two markers of a
  // car lie 390 pixels apart. A click on the marker at 322 is therefore tried again at 322 + 400 -
  // 10 = 712, where the lap image holds the zone.
  if (X < ClientWidth / 2) return Find(X + ClientWidth / 2 - 10, Y);
  return Horizontal ? Find(X - ClientWidth / 2 + 10, Y) : Find(X, Y + ClientHeight / 2 + 10);
}

std::vector<TScenePoint> LinearMapCircle(int32_t X, int32_t Y, int32_t R) {
  // Larger circles get more corners to stay round: a radius of 8 takes 8 points, 12 takes 16 and
  // 40 takes 64.
  const int32_t Count = R < 9 ? 8 : R <= 16 ? 16 : R <= 32 ? 32 : 64;
  std::vector<TScenePoint> Points;
  Points.reserve(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) {
    const double Angle = 2 * std::numbers::pi * I / Count;
    Points.push_back({X + Round(R * std::sin(Angle)), Y + Round(R * std::cos(Angle))});
  }
  return Points;
}

std::vector<TScenePoint> LinearMapDiamond(int32_t X, int32_t Y, int32_t W, int32_t H) {
  // The points reach beyond the given half sizes by about a fifth, and the right and lower ones by
  // a pixel more: a size of 12 extends 14 to the left and 15 to the right.
  const int32_t Dw = Round(W * 0.414 / 2), Dh = Round(H * 0.414 / 2);
  const int32_t Pw = W / 2 > 0 ? 1 : 0, Ph = H / 2 > 0 ? 1 : 0;
  return {{X, Y - H - Dh}, {X + W + Dw + Pw, Y}, {X, Y + H + Dh + Ph}, {X - W - Dw, Y}};
}

std::vector<TScenePoint> LinearMapBox(int32_t X, int32_t Y, int32_t W, int32_t H) {
  return {{X - W, Y - H}, {X + W, Y - H}, {X + W, Y + H}, {X - W, Y + H}};
}

// Whole percentages come back unchanged through PercentFromCarAlpha: 50 gives 127.5, rounded to
// 128, and 128 gives 50.2, rounded to 50.
int32_t CarAlphaFromPercent(int32_t Percent) { return Round(Percent * 255.0 / 100.0); }
int32_t PercentFromCarAlpha(int32_t Alpha) { return Round(Alpha * 100.0 / 255.0); }

TTimeRange MakeTimeRange(int32_t Start, int32_t End, std::string Description, TColor Color) {
  // The ends are put in order because Bands reads a start above its end, after folding, as a range
  // that crosses the end of the scale.
  if (End < Start) std::swap(Start, End);
  return {Start, End, std::move(Description), Color};
}

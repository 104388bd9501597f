// The analysis displays of the track layer: the choice of the two laps, the
// coloured section bands, the section and speed-trap labels, and the summary
// tables.

#include "windows/maps/AnalysisDisplays.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <exception>

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveOrders.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/SectionBests.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "platform/prompts/UserPrompts.h"
#include "windows/maps/TrackMapRenderer.h"
#include "windows/maps/core/LapComparison.h"
#include "windows/maps/core/ViewTransform.h"

namespace {

constexpr TColor kPurple = 0x800080;
constexpr TColor kWhite = 0xFFFFFF;

// Takes a signed 64-bit index so that a lookup's -1 and a distance past the end are both refused
// before the cast to size_t.
bool InList(int64_t Index, size_t Count) { return Index >= 0 && static_cast<size_t>(Index) < Count; }

// The type may hold several letters and one that is switched on is enough: a section of type SC is
// drawn with either standard or custom sections on.
bool Selected(const TTrackLayerOptions& O, const std::string& Type) {
  return (O.StandardSections && Type.find('S') != std::string::npos) ||
         (O.CustomSections && Type.find('C') != std::string::npos) ||
         (O.IntermediateSections && Type.find('I') != std::string::npos);
}

// A trap named "P..." (two or more characters) is a pit lane stretch.
bool ShownTrap(const std::string& Name) { return !(Name.size() >= 2 && Name[0] == 'P'); }

// One entry per section of the track's list is required, so a lap recorded with fewer sections
// does not count as full even with a lap time.
bool FullLap(const TLapTimes& Lap) { return Lap.LapTime > 0 && Lap.Sections.size() == TrackData.SectionList.size(); }

// Whole metres, because these distances also serve as indexes into TrackScreenPoints: 2.5 miles is
// 4023.36 m and gives 4023.
int64_t LapMetres() { return Trunc(TrackData.Length * kMetresPerMile); }

int32_t SessionDecimals() { return ViewSession.Decimals; }

// Built anew for each comparison, so changed session or report settings take effect on the next
// draw. The time factor is held at 1 or more, so an unset 0 does not reach the label figures.
TLabelFormat LabelFormat(const TAnalysisState& S) {
  TLabelFormat F;
  F.ShowSpeed = S.ShowSpeed;
  F.HidePercent = S.HidePercent;
  F.ReportDigits = S.ReportDigits;
  F.Decimals = ViewSession.Decimals;
  F.TimeFactor = std::max(1, ViewSession.TimeFactor);
  F.Metric = ViewSession.Metric;
  F.Separator = LocaleDecimalSeparator();
  return F;
}

std::string TimeText(int64_t Time) {
  return CaptionTime(Time, ViewSession.TimeFactor, SessionDecimals(), LocaleDecimalSeparator());
}

std::string SpeedText(int64_t Time) {
  return CaptionSpeed(Time, TrackData.Length, ViewSession.TimeFactor, SessionDecimals(), ViewSession.Metric,
                      LocaleDecimalSeparator());
}

bool TeamClassValid() { return TeamCarInfo.ClassIndex >= 0 && InList(TeamCarInfo.ClassIndex, ClassList.size()); }

// Start and end of a stretch in whole metres: End from the end distance (the
// lap's length when 0), Start the length before it.
void Stretch(const TSectionData& S, int64_t& Start, int64_t& End) {
  End = Trunc(S.EndDistance);
  if (End == 0) End = LapMetres();
  // Goes negative for a stretch that begins before the line: one ending at 300 m with a length of
  // 0.25 miles (402.336 m) starts at -102.
  Start = Trunc(static_cast<double>(End) - S.Length * kMetresPerMile);
}

// The same, with a start before the line moved a lap on and End raised to it.
void WrappedStretch(const TSectionData& S, int64_t& Start, int64_t& End) {
  Stretch(S, Start, End);
  // On a lap of 4023 m a start at -102 becomes 3921, and an end of 300 is then raised to 3921 too.
  // End - Start is therefore not negative, and the midpoint falls in the part before the line.
  if (Start < 0) Start += LapMetres();
  if (Start > End) End = Start;
}

// Captions are set from this, and the summary tables later look for the same text on the label, so
// both sides have to use it.
std::string LabelName(const TTrackMapRenderer& R, const TSectionData& S) {
  return R.LayerOptions.UseAlternateSectionNames ? S.Alias : S.Name;
}

// A label control's caption, font and colours, set only where they changed
// (every redraw passes every label).
void StyleLabel(QLabel& L, const std::string& Caption, const QFont& Font, TColor Color, TColor FontColor) {
  bool Resize = false;
  const QString Text = QString::fromStdString(Caption);
  if (L.text() != Text) {
    L.setText(Text);
    Resize = true;
  }
  if (L.font() != Font) {
    L.setFont(Font);
    Resize = true;
  }
  const QColor Back = MapColor(Color), Fore = MapColor(FontColor);
  QPalette P = L.palette();
  if (P.color(QPalette::Window) != Back || P.color(QPalette::WindowText) != Fore) {
    P.setColor(QPalette::Window, Back);
    P.setColor(QPalette::WindowText, Fore);
    L.setPalette(P);
  }
  L.setAutoFillBackground(true);
  if (Resize) L.adjustSize();
  // On the map the analysis labels are always shown, in front.
  if (L.parentWidget() && L.isHidden()) {
    // Limited to labels with a parent: showing one without would open it as a window of its own.
    L.show();
    L.raise();
  }
}

}  // namespace

void ShowAnalysisMessages(TAnalysisState& State, const std::function<void(const std::string&)>& Show) {
  // A message box may let a redraw run that collects again: taken in turns.
  while (!State.PendingMessages.empty()) {
    std::vector<std::string> Messages;
    // The swap empties the queue before anything is shown. Messages queued meanwhile land in the
    // emptied list and get the next round, and the loop over this batch is not disturbed.
    Messages.swap(State.PendingMessages);
    for (const std::string& Text : Messages)
      if (Show) Show(Text);
  }
}

void ShowAnalysisMessages(TAnalysisState& State, IUserPrompts& Prompts) {
  ShowAnalysisMessages(State, [&Prompts](const std::string& Text) { Prompts.ShowMessage(Text); });
}

// A non-null Print selects the print routes: the default map and the lap comparison are then drawn
// by their print versions, and several checks for missing laps are passed over.
TAnalysisDisplays::TAnalysisDisplays(TTrackMapRenderer& Renderer, TPrintRun* Print)
    : R(Renderer), Print_(Print), Printed_(Print != nullptr) {}

void TAnalysisDisplays::DefaultMap() {
  if (Printed_)
    DrawPrintDefaultMap();
  else
    R.DrawDefaultMap();
}

bool TAnalysisDisplays::ValidCar(int32_t Index) const {
  return ViewCompetitors && InList(Index, ViewCompetitors->size());
}

void TAnalysisDisplays::Caption(const std::string& Text) { R.Caption(Text); }

// Runs the first display whose option is set, in the order compare, summary, best lap, best
// splits, rolling lap; a later option does not start a second one. False means that none was set
// and nothing was drawn. The lock is recursive, so taking it again on the render's thread does not
// block.
bool TAnalysisDisplays::Draw() {
  // The displays write into the model (label places, repaired distances, a
  // typed car); the render holds the lock already, this makes it explicit.
  const std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  const TTrackLayerOptions& O = R.LayerOptions;
  if (O.Compare2Laps) {
    DrawCompare2Laps();
    return true;
  }
  if (O.Summary) {
    RecalcSectionBests();
    DrawSummaryMap();
    return true;
  }
  // Done before the display starts, since it reads the bests when choosing and comparing laps.
  if (O.VsBestLap || O.VsBestSplits || O.VsBestRollingLap) RecalcSectionBests();
  if (O.VsBestLap) {
    DrawBestLapMap();
    return true;
  }
  if (O.VsBestSplits) {
    DrawBestSplitsMap();
    return true;
  }
  if (O.VsBestRollingLap) {
    DrawBestRollingLapMap();
    return true;
  }
  return false;
}

// A and B are passed as changeable references, so callers hand in copies or the pair kept in the
// state, and the cars' stored laps stay as they are.
void TAnalysisDisplays::Compare(TLapTimes& A, TLapTimes& B) {
  TLapTimes D;
  LapDifference(D, A, B, SectionRankByPercent != 0);
  DrawLapComparison(A, B, D);
}

void TAnalysisDisplays::DrawCompare2Laps() {
  TAnalysisState& S = R.Analysis;
  const int32_t First = CompareCarIndex(S.RegNr1);
  const int32_t Second = CompareCarIndex(S.RegNr2);
  bool On = !S.CompareLap1.empty() && !S.CompareLap2.empty() && ValidCar(First) && ValidCar(Second);
  if (On) {
    const std::optional<TLapTimes> A =
        CompareLap(S.RegNr1, (*ViewCompetitors)[static_cast<size_t>(First)], S.CompareLap1);
    const std::optional<TLapTimes> B =
        CompareLap(S.RegNr2, (*ViewCompetitors)[static_cast<size_t>(Second)], S.CompareLap2);
    On = A && B;
    if (On) {
      // The pair is stored only when both laps were found, so the state does not end up with a mix
      // of an old and a new lap.
      S.CompareLapA = *A;
      S.CompareLapB = *B;
    }
  }
  if (On)
    Compare(S.CompareLapA, S.CompareLapB);
  else
    DefaultMap();
  TCaptionParts C;
  C.Kind = TComparisonKind::Compare2Laps;
  C.Docked = S.Docked;
  C.Printed = Printed_;
  C.CarA = S.RegNr1;
  C.CarB = S.RegNr2;
  C.LapA = std::to_string(S.CompareLapA.Lap);
  C.LapB = std::to_string(S.CompareLapB.Lap);
  C.ValueA = TimeText(S.CompareLapA.LapTime);
  C.ValueB = TimeText(S.CompareLapB.LapTime);
  Caption(ComparisonCaption(C));
  R.ShownDirectly_ = true;
}

// "Compare 2 cars": both cars looked up, a new number added to the field;
// an invalid one is reported after the render and unchecks the option.
bool TAnalysisDisplays::TwoCars(int32_t& First, int32_t& Second) {
  TAnalysisState& S = R.Analysis;
  const std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);  // a new number joins the field
  First = FindCompetitor(S.RegNr1, -1, true);
  Second = FindCompetitor(S.RegNr2, -1, true);
  const bool FirstValid = ValidCar(First), SecondValid = ValidCar(Second);
  if (FirstValid && SecondValid) return true;
  // Both are checked before returning, so two bad numbers give two messages. Clearing the option
  // makes the next draw fall back to the team car.
  if (!FirstValid) S.PendingMessages.push_back("Car #1:" + S.RegNr1 + " not valid for comparison");
  if (!SecondValid) S.PendingMessages.push_back("Car #2:" + S.RegNr2 + " not valid for comparison");
  S.Compare2Cars = false;
  return false;
}

void TAnalysisDisplays::DrawBestLapMap() {
  TAnalysisState& S = R.Analysis;
  TCaptionParts C;
  C.Kind = TComparisonKind::BestLap;
  C.Docked = S.Docked;
  C.Printed = Printed_;
  C.ShowSpeed = S.ShowSpeed;
  C.Metric = ViewSession.Metric;
  C.TowFilter = TowFilter != 0;
  // Bound to the list and not to a car: TwoCars can add a car to the field, and growth may move
  // the elements. Cars are therefore indexed only after it.
  ArrayOfCompetitors& Cars = *ViewCompetitors;
  auto Value = [&](int64_t Time) { return S.ShowSpeed ? SpeedText(Time) : TimeText(Time); };
  if (S.Compare2Cars) {
    int32_t First = -1, Second = -1;
    if (!TwoCars(First, Second)) {
      if (!Printed_) DefaultMap();
      R.ShownDirectly_ = true;
      return;
    }
    TLapTimes A = Cars[static_cast<size_t>(First)].BestLap, B = Cars[static_cast<size_t>(Second)].BestLap;
    Compare(A, B);
    C.TwoCars = true;
    C.CarA = S.RegNr1;
    C.CarB = S.RegNr2;
    C.ValueA = TimeText(A.LapTime);
    C.ValueB = TimeText(B.LapTime);
    Caption(ComparisonCaption(C));
    R.ShownDirectly_ = true;
    return;
  }
  TLapTimes A = TeamCarInfo.BestLap;
  const std::string Team = TeamCarInfo.Number;
  // On screen a team car without a best lap ends here with a not-available caption. A print
  // carries on with whatever lap there is.
  if (!Printed_ && (A.LapTime <= 0 || A.Sections.empty())) {
    DefaultMap();
    Caption(NotAvailableCaption(TComparisonKind::BestLap, Team));
    R.ShownDirectly_ = true;
    return;
  }
  int32_t Reference = -1;
  const bool ClassRule = ExcludeOtherClasses && TeamClassValid();
  auto FirstOfClass = [&](const TArrayOfScoreboard& Order) {
    // Entry 0 is no place, so the search starts at 1, and the first car of the team's class is
    // that class's best placed, possibly the team car itself. With -1 the comparison falls through
    // to the optimal lap.
    for (size_t p = 1; p < Order.size(); ++p) {
      const int32_t i = Order[p].CompetitorIndex;
      if (ValidCar(i) && Cars[static_cast<size_t>(i)].ClassName == TeamCarInfo.ClassName) return i;
    }
    return -1;
  };
  const TArrayOfScoreboard& Board = *ViewScoreboard;
  // In a race the best-lap order gives the reference. Its first car is taken, or the second for a
  // team car ranked 1 overall, so that the leader has another car to compare with.
  if (ViewSession.RunType == "R" && BestLapOrder.size() > 1 && ValidCar(BestLapOrder[1].CompetitorIndex)) {
    if (ClassRule)
      Reference = FirstOfClass(BestLapOrder);
    else if (TeamCarInfo.OverallRank == 1 && BestLapOrder.size() > 2 && ValidCar(BestLapOrder[2].CompetitorIndex))
      Reference = BestLapOrder[2].CompetitorIndex;
    else
      Reference = BestLapOrder[1].CompetitorIndex;
  } else if (Board.size() > 2 && ValidCar(Board[1].CompetitorIndex)) {
    // Reached outside races, and in a race whose best-lap order has no valid first car. Only
    // outside races does a team car of rank 1 get the second place as its reference; a race that
    // lands here uses the first.
    if (ClassRule)
      Reference = FirstOfClass(Board);
    else if (TeamCarInfo.Rank == 1 && ViewSession.RunType != "R" && Board.size() > 2 &&
             ValidCar(Board[2].CompetitorIndex))
      Reference = Board[2].CompetitorIndex;
    else
      Reference = Board[1].CompetitorIndex;
  }
  C.CarA = Team;
  if (ValidCar(Reference)) {
    TLapTimes B = Cars[static_cast<size_t>(Reference)].BestLap;
    Compare(A, B);
    C.CarB = Cars[static_cast<size_t>(Reference)].Number;
    C.ValueA = Value(A.LapTime);
    C.ValueB = Value(B.LapTime);
  } else {
    // Without a reference car the session's best sectors stand in as an optimal lap, and the
    // caption is marked Optimal.
    TLapTimes B = SessionBestSectors;
    Compare(A, B);
    C.Optimal = true;
    C.ValueA = Value(A.LapTime);
    C.ValueB = Value(B.LapTime);
  }
  Caption(ComparisonCaption(C));
  R.ShownDirectly_ = true;
}

void TAnalysisDisplays::DrawBestSplitsMap() {
  TAnalysisState& S = R.Analysis;
  ArrayOfCompetitors& Cars = *ViewCompetitors;
  TCaptionParts C;
  C.Kind = TComparisonKind::BestSplits;
  C.Docked = S.Docked;
  C.Printed = Printed_;
  if (S.Compare2Cars) {
    int32_t First = -1, Second = -1;
    if (!TwoCars(First, Second)) {
      if (!Printed_) DefaultMap();
      R.ShownDirectly_ = true;
      return;
    }
    TLapTimes A = Cars[static_cast<size_t>(First)].BestSectors, B = Cars[static_cast<size_t>(Second)].BestSectors;
    Compare(A, B);
    C.TwoCars = true;
    C.CarA = S.RegNr1;
    C.CarB = S.RegNr2;
    C.ValueA = TimeText(A.LapTime);
    C.ValueB = TimeText(B.LapTime);
    Caption(ComparisonCaption(C));
    R.ShownDirectly_ = true;
    return;
  }
  TLapTimes A = TeamCarInfo.BestSectors;
  const std::string Team = TeamCarInfo.Number;
  // Stricter than the best-lap display: the sectors must cover the track's whole section list, not
  // just hold some sections and a lap time.
  if (!Printed_ && !FullLap(A)) {
    DefaultMap();
    Caption(NotAvailableCaption(TComparisonKind::BestSplits, Team));
    R.ShownDirectly_ = true;
    return;
  }
  const bool ClassRule = ExcludeOtherClasses && !Team.empty() && TeamClassValid();
  int32_t Candidate = -1;
  const TArrayOfScoreboard& Board = *ViewScoreboard;
  if (ClassRule) {
    Candidate = ClassList[static_cast<size_t>(TeamCarInfo.ClassIndex)].LeaderIndex;
  } else if (Board.size() > 1 && ValidCar(Board[1].CompetitorIndex)) {
    const int32_t i = Board[1].CompetitorIndex;
    if (Printed_ || FullLap(Cars[static_cast<size_t>(i)].BestSectors)) Candidate = i;
  }
  C.CarA = Team;
  if (ValidCar(Candidate) && S.VsP1) {
    TLapTimes B = Cars[static_cast<size_t>(Candidate)].BestSectors;
    Compare(A, B);
    C.VsP1 = true;
    C.CarB = Cars[static_cast<size_t>(Candidate)].Number;
    C.ValueA = TimeText(A.LapTime);
    C.ValueB = TimeText(B.LapTime);
  } else {
    // Under the class rule the class's own best sectors are preferred if they have a lap time;
    // otherwise the session's are used, provided they are full.
    TLapTimes B;
    if (ClassRule && ClassList[static_cast<size_t>(TeamCarInfo.ClassIndex)].BestSectors.LapTime > 0)
      B = ClassList[static_cast<size_t>(TeamCarInfo.ClassIndex)].BestSectors;
    else if (FullLap(SessionBestSectors))
      B = SessionBestSectors;
    else {
      R.ShownDirectly_ = true;
      return;
    }
    Compare(A, B);
    C.Optimal = true;
    C.ValueA = TimeText(A.LapTime);
    C.ValueB = TimeText(B.LapTime);
  }
  Caption(ComparisonCaption(C));
  R.ShownDirectly_ = true;
}

void TAnalysisDisplays::DrawBestRollingLapMap() {
  TAnalysisState& S = R.Analysis;
  ArrayOfCompetitors& Cars = *ViewCompetitors;
  TCaptionParts C;
  C.Kind = TComparisonKind::BestRollingLap;
  C.Docked = S.Docked;
  C.Printed = Printed_;
  if (S.Compare2Cars) {
    int32_t First = -1, Second = -1;
    if (!TwoCars(First, Second)) {
      if (!Printed_) DefaultMap();
      R.ShownDirectly_ = true;
      return;
    }
    TLapTimes A = Cars[static_cast<size_t>(First)].BestRollingLap;
    TLapTimes B = Cars[static_cast<size_t>(Second)].BestRollingLap;
    Compare(A, B);
    C.TwoCars = true;
    C.CarA = S.RegNr1;
    C.CarB = S.RegNr2;
    C.ValueA = TimeText(A.LapTime);
    C.ValueB = TimeText(B.LapTime);
    Caption(ComparisonCaption(C));
    R.ShownDirectly_ = true;
    return;
  }
  TLapTimes A = TeamCarInfo.BestRollingLap;
  const std::string Team = TeamCarInfo.Number;
  const TArrayOfScoreboard& Board = *ViewScoreboard;
  int32_t Reference = -1;
  // The first car serves as reference only when the order has at least two places; entry 0 is
  // none, hence the test for more than 2.
  if (Board.size() > 2 && ValidCar(Board[1].CompetitorIndex)) Reference = Board[1].CompetitorIndex;
  if (Printed_) {
    // The print compares with the car at index 0 when the order is short.
    if (!ValidCar(Reference)) Reference = ValidCar(0) ? 0 : -1;
    // With no car at all there is nothing to compare, and the element access below needs a valid
    // index.
    if (!ValidCar(Reference)) return;
  } else if (!FullLap(A) || !ValidCar(Reference) || !FullLap(Cars[static_cast<size_t>(Reference)].BestRollingLap)) {
    DefaultMap();
    Caption(NotAvailableCaption(TComparisonKind::BestRollingLap, Team));
    R.ShownDirectly_ = true;
    return;
  }
  TLapTimes B = Cars[static_cast<size_t>(Reference)].BestRollingLap;
  Compare(A, B);
  C.CarA = Team;
  C.CarB = Cars[static_cast<size_t>(Reference)].Number;
  C.ValueA = TimeText(A.LapTime);
  C.ValueB = TimeText(B.LapTime);
  Caption(ComparisonCaption(C));
  R.ShownDirectly_ = true;
}

// The run's point list over the track from Start to End, every SmoothFactor
// points and the last at End; false when the track has no points there.
bool TAnalysisDisplays::SectionPoints(int64_t Start, int64_t End) {
  const std::vector<TPoint>& Screen = R.View.TrackScreenPoints;
  if (Screen.empty()) return false;
  const int64_t Step = std::max(1, R.View.SmoothFactor);
  // With Start 100, End 125 and a step of 10 this gives 3 points, at 100, 110 and 120, and End
  // adds the fourth at 125.
  const int64_t Count = std::abs(End - Start) / Step + 1;
  const int64_t Last = static_cast<int64_t>(Screen.size()) - 1;
  R.Points_.clear();
  for (int64_t k = 0; k < Count; ++k) {
    const int64_t i = Start + k * Step;
    // An index outside the track's points takes the last point in place of reading past the list,
    // so a stretch slightly longer than the track still gets its points.
    R.Points_.push_back(Screen[static_cast<size_t>(InList(i, Screen.size()) ? i : Last)]);
  }
  R.Points_.push_back(Screen[static_cast<size_t>(InList(End, Screen.size()) ? End : Last)]);
  return true;
}

// Label control n of the window carries Caption; a new one is placed at the
// section's stored place, or at the default place, which the section then
// keeps. An existing control keeps its place (the user's, once dragged).
QLabel& TAnalysisDisplays::PlaceLabel(size_t n, int32_t Section, int32_t DefaultLeft, int32_t DefaultTop, TColor Color,
                                      TColor FontColor, const std::string& Caption) {
  // n is the caller's running count of labels drawn and the only link to the control, so a redraw
  // must pass the labels in the same order.
  std::vector<QLabel*>& Labels = *R.MapLabels;
  if (Labels.size() <= n) Labels.resize(n + 1, nullptr);
  QLabel*& L = Labels[n];
  if (!L) {
    L = R.NewMapLabel ? R.NewMapLabel() : new QLabel;
    L->setProperty("Tag", Section);
    TSectionData& S = TrackData.SectionList[static_cast<size_t>(Section)];
    // A 0 in either coordinate means that no place has been stored yet.
    if (S.LabelX != 0 && S.LabelY != 0) {
      const TPoint At = MapPointToScreen(R.View, TMapPoint{S.LabelX, S.LabelY});
      L->move(At.X, At.Y);
    } else {
      // The default arrives in image coordinates with the offset included, while controls are
      // placed without it. The place is stored in map coordinates, so it can be turned back into
      // screen coordinates under another view.
      const TPoint At{DefaultLeft - R.OffsetX_, DefaultTop - R.OffsetY_};
      L->move(At.X, At.Y);
      const TMapPoint Place = ScreenToMap(R.View, At);
      S.LabelX = Place.X;
      S.LabelY = Place.Y;
    }
  }
  StyleLabel(*L, Caption, R.Look.MapFont, Color, FontColor);
  return *L;
}

// Paints in layers: section bands, speed-trap bands over them, then the labels with their figures.
// The order has to stay, as a later layer covers the earlier ones. For a print the work goes to
// the print version.
void TAnalysisDisplays::DrawLapComparison(TLapTimes& A, TLapTimes& B, TLapTimes& D) {
  if (Printed_) {
    DrawPrintLapComparison(A, B, D);
    return;
  }
  std::vector<TSectionData>& List = TrackData.SectionList;
  const size_t Count = List.size();
  const TDeltaColors Delta = CurrentDeltaColors();
  const TTrackLayerOptions& O = R.LayerOptions;
  const TColor Track = R.Look.TrackColor;
  // Section bands.
  for (const TSectionData& Entry : List) {
    if (!Selected(O, Entry.SectionType)) continue;
    const int32_t i = FindSection(Entry.Name);
    if (!InList(i, Count)) continue;
    int64_t Start = 0, End = 0;
    Stretch(List[static_cast<size_t>(i)], Start, End);
    // A stretch that begins before the line gets no band, though its label is still placed further
    // down, where the wrapped start is used.
    if (Start < 0 || End < 0) continue;
    if (!SectionPoints(Start, End)) continue;
    // FillPolyline works on the renderer's own state, the points left by SectionPoints and this
    // colour, so both must be set first.
    R.BandColor_ = SectionColor(A, B, D, static_cast<size_t>(i), Count, Track, Delta);
    R.FillPolyline(R.Look.TrackWidth);
  }
  // Speed-trap bands.
  if (!O.HideSpeedTraps) {
    for (const TSectionData& Trap : TrackData.SpeedTraps) {
      if (!ShownTrap(Trap.Name)) continue;
      const int32_t i = FindSection(Trap.Name);
      if (!InList(i, Count)) continue;
      int64_t Start = 0, End = 0;
      WrappedStretch(List[static_cast<size_t>(i)], Start, End);
      if (!SectionPoints(Start, End)) continue;
      R.BandColor_ = TrapColor(A, B, D, static_cast<size_t>(i), Track, Delta);
      R.FillPolyline(R.Look.TrackWidth);
    }
  }
  // Labels.
  const TLabelFormat Format = LabelFormat(R.Analysis);
  const QFontMetrics M(R.Look.MapFont);
  // Opened only after the last band. FillPolyline uses a painter of its own, and Qt allows one
  // active painter on an image at a time.
  QPainter P(R.Run_);
  P.setFont(R.Look.MapFont);
  const std::vector<TPoint>& Screen = R.View.TrackScreenPoints;
  const int32_t W0 = R.Width_, H0 = R.Height_, X0 = R.OffsetX_, Y0 = R.OffsetY_;
  size_t n = 0;
  auto MidPoint = [&](int64_t Mid) {
    return Screen[static_cast<size_t>(InList(Mid, Screen.size()) ? Mid : static_cast<int64_t>(Screen.size()) - 1)];
  };
  // Fits the label into the image, moves its control there, then paints the leader line, the box
  // and the two text lines into the image at the same place. The control itself carries just the
  // name.
  auto DrawLabel = [&](QLabel& L, TColor Color, TColor FontColor, const TLabelLines& Lines, const std::string& Name,
                       int64_t End, TPoint Mid, int32_t Alpha) {
    const QString T1 = QString::fromStdString(Lines.Line1), T2 = QString::fromStdString(Lines.Line2);
    const int W = std::max(M.horizontalAdvance(T1), M.horizontalAdvance(T2));
    const int H = M.height();
    int Left = L.x(), Top = L.y();
    // With an image 800 wide, no offset and a text 100 wide, a label at 750 would reach 850 and is
    // moved to 699. The left and top edges are checked after the right and bottom ones, so they
    // win when the image is too small for the label.
    if (Left + X0 + W > W0 - 1) Left = W0 - W - X0 - 1;
    if (Left + X0 < 0) Left = X0;
    if (Top + Y0 + 2 * H > H0 - 5) Top = H0 - 2 * H - Y0 - 5;
    if (Top + Y0 < 0) Top = Y0;
    if (Left != L.x() || Top != L.y()) L.move(Left, Top);
    // The upper bound is raised to at least 0 because std::clamp is undefined when the upper bound
    // is below the lower one.
    const int X1 = std::clamp(Left + X0, 0, std::max(0, W0 + X0 - 2));
    const int Y1 = std::clamp(Top + Y0, 0, std::max(0, H0 + Y0 - 2));
    try {
      if (End > 0) {
        const int MX = std::clamp(Mid.X + X0, 0, std::max(0, W0 + X0 - 2));
        const int MY = std::clamp(Mid.Y + Y0, 0, std::max(0, H0 + Y0 - 2));
        P.setPen(QPen(MapColor(R.Look.LabelColor), 1));
        // Drawn before the box, which then covers the end of the line at the label.
        P.drawLine(X1, Y1, MX, MY);
      }
      const int X2 = std::min(X1 + W, W0 + X0 - 2), Y2 = std::min(Y1 + 2 * H, H0 + Y0 - 2);
      P.fillRect(QRect(QPoint(X1, Y1), QPoint(X2, Y2)), MapColor(Color, Alpha));
      P.setPen(MapColor(FontColor));
      P.drawText(QRect(X1, Y1, W + 1, H), Qt::AlignLeft | Qt::AlignTop, T1);
      P.drawText(QRect(X1, std::min(Y1 + H, H0 + Y0 - 2), W + 1, H), Qt::AlignLeft | Qt::AlignTop, T2);
    } catch (const std::exception&) {
      Caption("Error drawing " + Name + " (" + std::to_string(X1) + "," + std::to_string(Y1) + ")-(" +
              std::to_string(X1 + W) + "," + std::to_string(Y1 + 2 * H) + ")");
    }
  };
  for (const TSectionData& Entry : List) {
    if (!Selected(O, Entry.SectionType)) continue;
    const int32_t i = FindSection(Entry.Name);
    if (!InList(i, Count) || Screen.empty()) continue;
    TSectionData& S = List[static_cast<size_t>(i)];
    const size_t si = static_cast<size_t>(i);
    const TColor Color = SectionLabelColor(A, B, D, si, Count, Track, Delta);
    int64_t Start = 0, End = 0;
    WrappedStretch(S, Start, End);
    const TPoint Mid = MidPoint(Start + (End - Start) / 2);
    const std::string Name = LabelName(R, S);
    const QString QName = QString::fromStdString(Name);
    // The default place centres the name over the stretch's midpoint, one text height above it. X0
    // and Y0 are added here because PlaceLabel subtracts them again.
    const int32_t Left = static_cast<int32_t>(Mid.X - M.horizontalAdvance(QName) / 2) + X0;
    const int32_t Top = Mid.Y - M.height() + Y0;
    const TLabelLines Lines = SectionLabelLines(Name, A, B, D, si, S.Length, Format);
    const TColor FontColor = ContrastColor(Color, R.Look.MapFontColor);
    QLabel& L = PlaceLabel(n, i, Left, Top, Color, FontColor, Name);
    DrawLabel(L, Color, FontColor, Lines, Name, End, Mid, 128);
    ++n;
  }
  if (O.HideSpeedTraps) return;
  for (const TSectionData& Trap : TrackData.SpeedTraps) {
    // A trap without a length yields no speed, so it gets no label, while its band above is still
    // painted.
    if (!ShownTrap(Trap.Name) || Trap.Length <= 0) continue;
    const int32_t i = FindSection(Trap.Name);
    if (!InList(i, Count) || Screen.empty()) continue;
    TSectionData& S = List[static_cast<size_t>(i)];
    int64_t Start = 0, End = 0;
    WrappedStretch(S, Start, End);
    const TPoint Mid = End < 0 ? TPoint{0, 0} : MidPoint(Start + (End - Start) / 2);
    const std::string Name = LabelName(R, S);
    const int32_t Left = static_cast<int32_t>(Mid.X - M.horizontalAdvance(QString::fromStdString(Name)) / 2) + X0;
    // Starts at the midpoint itself, one text height lower than a section label's default, so the
    // two do not begin on top of each other at the same point.
    const int32_t Top = Mid.Y + Y0;
    const TLabelLines Lines = TrapLabelLines(Name, A, B, static_cast<size_t>(i), S.Length, Format);
    const TColor FontColor = ContrastColor(kPurple, R.Look.MapFontColor);
    QLabel& L = PlaceLabel(n, i, Left, Top, kPurple, FontColor, Name);
    DrawLabel(L, kPurple, FontColor, Lines, Name, End, Mid, 128);
    ++n;
  }
}

void TAnalysisDisplays::DrawSummaryMap() {
  const bool Splits = R.LayerOptions.VsBestSplits;
  if (SessionBestSectors.LapTime <= 0) {
    DefaultMap();
    return;
  }
  // The order of this list has meaning: the optimal lap at 0, the reference car at 1, then the
  // team cars as listed. Without a valid reference the first team car moves up to 1.
  std::vector<TLapTimes> L;
  L.push_back(SessionBestSectors);
  // DrawSummaryAnalysis tests for this exact word to decide whether to show the name of the
  // section's holder.
  L[0].Driver = "Optimal";
  std::string Text = "Summary";
  ArrayOfCompetitors& Cars = *ViewCompetitors;
  const TArrayOfScoreboard& Board = *ViewScoreboard;
  auto Append = [&](int32_t Index) {
    const TCompetitorInfo& Car = Cars[static_cast<size_t>(Index)];
    L.push_back(Splits ? Car.BestSectors : Car.BestLap);
    L.back().Driver = Car.LastName;
  };
  if (Board.size() > 1) {
    const int32_t Reference = LiveSession.RunType == "R" && BestLapOrder.size() > 1 ? BestLapOrder[1].CompetitorIndex
                                                                                    : Board[1].CompetitorIndex;
    if (ValidCar(Reference)) {
      Append(Reference);
      Text = Splits ? "Summary vs Best Splits" : "Summary vs Best Lap";
    }
  }
  const std::string& List = TeamCarNumbers;
  size_t From = 0;
  // Cuts the list at its commas: 7,24 gives 7 and then 24, where no further comma ends the loop.
  // Numbers with no valid car are skipped, and an empty list is not entered at all.
  while (From <= List.size() && !List.empty()) {
    const size_t Comma = List.find(',', From);
    const std::string Number = List.substr(From, Comma == std::string::npos ? std::string::npos : Comma - From);
    const int32_t Index = FindCompetitor(Number);
    if (ValidCar(Index)) Append(Index);
    if (Comma == std::string::npos) break;
    From = Comma + 1;
  }
  TLapTimes D;
  // With a third lap in the list, D sets that lap against the optimal one for splits, or against
  // the reference otherwise. With two laps the second is set against the optimal one.
  if (L.size() >= 3) {
    LapDifference(D, L[2], Splits ? L[0] : L[1], false);
  } else if (L.size() == 2) {
    LapDifference(D, L[1], L[0], false);
    Text = "Summary vs Best Splits";
  }
  Caption(Text);
  DrawSummaryAnalysis(L, L.size() - 1, D);
  R.ShownDirectly_ = true;
}

void TAnalysisDisplays::DrawSummaryAnalysis(std::vector<TLapTimes>& L, size_t Last, TLapTimes& D) {
  ArrayOfCompetitors& Cars = *ViewCompetitors;
  std::vector<TSectionData>& List = TrackData.SectionList;
  const size_t Count = List.size();
  const TDeltaColors Delta = CurrentDeltaColors();
  const TTrackLayerOptions& O = R.LayerOptions;
  const TColor Track = R.Look.TrackColor;
  TLapTimes Fallback;
  if (L.size() > 1) {
    LapDifference(Fallback, L[0], L[1], false);
    if (D.LapTime < 1) D = Fallback;
  }
  // The band and row colour of section i for lap k against D_k.
  auto RowColor = [&](const TLapTimes& Dk, const TLapTimes& Lk, size_t i) {
    // With a difference for all sections, 0 or less gives G and a larger one is coloured by its
    // SectionRank, where ranks 1 to 3 have colours of their own. Without one, the lap's time is
    // set directly against the optimal lap's, and with no time the track colour stays.
    if (Dk.Sections.size() == Count) {
      if (i < Count && Dk.Sections[i].SectionTime <= 0) return Delta.G;
      if (i < Count) switch (Dk.Sections[i].SectionRank) {
          case 1:
            return Delta.R1;
          case 2:
            return Delta.R2;
          case 3:
            return Delta.R3;
          default:
            return Delta.R;
        }
    }
    if (i < L[0].Sections.size() && i < Lk.Sections.size() && Lk.Sections[i].SectionTime > 0)
      return Lk.Sections[i].SectionTime < L[0].Sections[i].SectionTime ? Delta.R : Delta.G;
    return Track;
  };
  const TLapTimes& Second = L.size() > 1 ? L[1] : L[0];
  const QFontMetrics M(R.Look.MapFont);
  const std::vector<TPoint>& Screen = R.View.TrackScreenPoints;
  const int32_t W0 = R.Width_, H0 = R.Height_, X0 = R.OffsetX_, Y0 = R.OffsetY_;
  QPainter P(R.Run_);
  P.setFont(R.Look.MapFont);
  // The bands paint the image with a painter of their own.
  auto Band = [&](int64_t Start, int64_t End, TColor Color) {
    if (!SectionPoints(Start, End)) return;
    // The label painter has to let go of the image before FillPolyline paints on it. Beginning
    // again resets the painter, hence the font is set once more.
    P.end();
    R.BandColor_ = Color;
    R.FillPolyline(R.Look.TrackWidth);
    P.begin(R.Run_);
    P.setFont(R.Look.MapFont);
  };
  auto Keep = [&](QLabel& Lb, int H) {
    int Left = Lb.x(), Top = Lb.y();
    // Room for two text lines is kept at the bottom. Top is checked last, so it wins when the
    // image is lower than that. The control is moved only if the place really changed.
    if (Top + Y0 + 2 * H > H0 + Y0 - 5) Top = H0 + Y0 - 2 * H - 5;
    if (Left + X0 < 0) Left = X0;
    if (Top + Y0 < 0) Top = Y0;
    if (Left != Lb.x() || Top != Lb.y()) Lb.move(Left, Top);
  };
  auto Leader = [&](const QLabel& Lb, TPoint Mid) {
    const int X1 = std::clamp(Lb.x() + X0, 0, std::max(0, W0 + X0 - 2));
    const int Y1 = std::clamp(Lb.y() + Y0, 0, std::max(0, H0 + Y0 - 2));
    const int MX = std::clamp(Mid.X + X0, 0, std::max(0, W0 + X0 - 2));
    const int MY = std::clamp(Mid.Y + Y0, 0, std::max(0, H0 + Y0 - 2));
    P.setPen(QPen(MapColor(R.Look.LabelColor), 1));
    P.drawLine(X1, Y1, MX, MY);
  };
  auto MidPoint = [&](int64_t Mid) {
    return Screen[static_cast<size_t>(InList(Mid, Screen.size()) ? Mid : static_cast<int64_t>(Screen.size()) - 1)];
  };
  auto DrawName = [&](const QLabel& Lb, TColor Color, TColor FontColor) {
    const QString T = Lb.text();
    const QRect Box(Lb.x() + X0, Lb.y() + Y0, M.horizontalAdvance(T) + 1, M.height());
    P.fillRect(Box, MapColor(Color));
    P.setPen(MapColor(FontColor));
    P.drawText(Box, Qt::AlignLeft | Qt::AlignTop, T);
  };
  // Section bands and labels.
  std::vector<int32_t> Labelled;  // section of each label, in order
  size_t n = 0;
  for (const TSectionData& Entry : List) {
    if (!Selected(O, Entry.SectionType)) continue;
    const int32_t i = FindSection(Entry.Name);
    if (!InList(i, Count) || Screen.empty()) continue;
    TSectionData& S = List[static_cast<size_t>(i)];
    int64_t Start = 0, End = 0;
    Stretch(S, Start, End);
    if (End < 0) {
      // Rebuilt from its end line for the next redraw.
      const int32_t Line = FindTimeLine(S.EndLine, false);
      if (InList(Line, TrackData.TimeLines.size())) {
        // The end line's lap distance becomes the section's new end, and the start follows from
        // its length. Only the stored values change; this draw leaves the section out.
        S.EndDistance = TrackData.TimeLines[static_cast<size_t>(Line)].LapDistance;
        S.StartDistance = S.EndDistance - S.Length * kMetresPerMile;
      }
      continue;
    }
    if (Start < 0) continue;
    const size_t si = static_cast<size_t>(i);
    TColor Color = Track;
    if (D.Sections.size() == Count)
      Color = RowColor(D, Second, si);
    else if (L.size() > 1 && si < L[0].Sections.size() && si < L[1].Sections.size() &&
             L[1].Sections[si].SectionTime > 0)
      Color = L[1].Sections[si].SectionTime < L[0].Sections[si].SectionTime ? Delta.R : Delta.G;
    Band(Start, End, Color);
    const TPoint Mid = MidPoint(Start + (End - Start) / 2);
    const std::string Name = LabelName(R, S);
    const QString QName = QString::fromStdString(Name);
    const TColor FontColor = ContrastColor(Color, R.Look.MapFontColor);
    QLabel& Lb =
        PlaceLabel(n, i, Mid.X - M.horizontalAdvance(QName) / 2 + X0, Mid.Y - M.height() + Y0, Color, FontColor, Name);
    Keep(Lb, M.height());
    if (End > 0) Leader(Lb, Mid);
    DrawName(Lb, Color, FontColor);
    Labelled.push_back(i);
    ++n;
  }
  // Speed traps.
  std::vector<int32_t> Traps;
  if (!O.HideSpeedTraps) {
    for (const TSectionData& Trap : TrackData.SpeedTraps) {
      if (!ShownTrap(Trap.Name)) continue;
      const int32_t i = FindSection(Trap.Name);
      if (!InList(i, Count) || Screen.empty()) continue;
      TSectionData& S = List[static_cast<size_t>(i)];
      const size_t si = static_cast<size_t>(i);
      int64_t Start = 0, End = 0;
      WrappedStretch(S, Start, End);
      TColor Color = Track;
      if (si < D.Sections.size())
        Color = D.Sections[si].SectionTime <= 0 ? Delta.G : Delta.R;
      else if (L.size() > 1 && si < L[0].Sections.size() && si < L[1].Sections.size() &&
               L[1].Sections[si].SectionTime > 0)
        Color = L[1].Sections[si].SectionTime < L[0].Sections[si].SectionTime ? 0x0000FF : 0x008000;
      Band(Start, End, Color);
      const TPoint Mid = MidPoint(Start + (End - Start) / 2);
      const std::string Name = LabelName(R, S);
      QLabel& Lb = PlaceLabel(n, i, Mid.X - M.horizontalAdvance(QString::fromStdString(Name)) / 2 + X0,
                              Mid.Y - M.height() + Y0, kPurple, kWhite, Name);
      Keep(Lb, M.height());
      if (End > 0) Leader(Lb, Mid);
      DrawName(Lb, kPurple, kWhite);
      Traps.push_back(i);
      ++n;
    }
  }
  // A track width of 0 draws as 5.
  if (R.Look.TrackWidth == 0) R.Look.TrackWidth = 5;
  // The tables.
  int NameWidth = 0;
  for (const TLapTimes& Lap : L)
    NameWidth = std::max(NameWidth, M.horizontalAdvance(QString::fromStdString(Lap.Driver)));
  NameWidth += 5;
  const int RankWidth = M.horizontalAdvance("XXX");
  const int TimeWidth = M.horizontalAdvance("XXX.XXXX");
  const int RowHeight = M.height();
  const char Sep = LocaleDecimalSeparator();
  const int32_t TF = std::max(1, ViewSession.TimeFactor);
  const bool VsBestLap = O.VsBestLap, Splits = O.VsBestSplits;
  std::vector<TLapTimes> Diffs(L.size());
  // Entry k belongs to lap k, and entry 0 stays unused. Sections are set against the reference car
  // with VsBestLap on, else against the optimal lap; the trap differences below always use the
  // optimal lap.
  for (size_t k = 1; k <= Last && k < L.size(); ++k) LapDifference(Diffs[k], L[k], VsBestLap ? L[1] : L[0], false);
  std::vector<TLapTimes> TrapDiffs(L.size());
  for (size_t k = 1; k <= Last && k < L.size(); ++k) LapDifference(TrapDiffs[k], L[k], L[0], false);
  auto Row = [&](const QLabel& Lb, size_t r, TColor Box, const std::string& Name, const std::string& Rank,
                 const std::string& Value) {
    const int X = Lb.x() + X0;
    // Row 0 lies one text height below the label's top, directly under its name: with a label at
    // 100, no offset and a height of 15, rows 0, 1 and 2 start at 115, 130 and 145.
    const int Y = Lb.y() + Y0 + static_cast<int>(r + 1) * M.height();
    P.fillRect(QRect(X, Y, NameWidth + RankWidth + TimeWidth, RowHeight), MapColor(Box, 128));
    P.setPen(MapColor(ContrastColor(Box, R.Look.MapFontColor)));
    P.drawText(QRect(X, Y, NameWidth, RowHeight), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(Name));
    P.drawText(QRect(X + NameWidth, Y, RankWidth, RowHeight), Qt::AlignRight | Qt::AlignTop,
               QString::fromStdString(Rank));
    P.drawText(QRect(X + NameWidth + RankWidth, Y, TimeWidth, RowHeight), Qt::AlignRight | Qt::AlignTop,
               QString::fromStdString(Value));
  };
  auto Seconds = [&](int64_t Time) {
    return FormatFixed(static_cast<double>(Time) / 1000.0 / TF, std::max(0, ViewSession.Decimals), Sep);
  };
  auto RankText = [](const TLapTimes& Lap, size_t i) {
    return i < Lap.Sections.size() ? std::to_string(Lap.Sections[i].SectionRank) : std::string();
  };
  const std::vector<QLabel*>& Labels = *R.MapLabels;
  auto Carries = [&](size_t Label, const TSectionData& S) {
    // Labels are found by number alone, so the text is checked too. On a mismatch the figures are
    // left out and the caption says so, as they could land under another section's name.
    return Label < Labels.size() && Labels[Label] && Labels[Label]->text().toStdString() == LabelName(R, S);
  };
  // Restarts the label count for the second pass over the list; Carries notices when the two
  // passes are out of step.
  n = 0;
  for (const TSectionData& Entry : List) {
    if (!Selected(O, Entry.SectionType)) continue;
    const int32_t i = FindSection(Entry.Name);
    if (!InList(i, Count) || Screen.empty()) continue;
    const size_t si = static_cast<size_t>(i);
    const size_t Label = n++;
    if (!Carries(Label, List[si])) {
      Caption("Error drawing Analysis Data, label count does not match");
      continue;
    }
    const QLabel& Lb = *Labels[Label];
    std::string Name = "Optimal";
    if (L[0].Driver == "Optimal" && si < L[0].Sections.size()) {
      // In the optimal lap the Section field holds a car number, which is looked up for the
      // driver's name. A name wider than the column widens it for this and the following tables.
      const int32_t Car = FindCompetitor(L[0].Sections[si].Section);
      if (ValidCar(Car)) Name = Cars[static_cast<size_t>(Car)].LastName;
      const int Wide = M.horizontalAdvance(QString::fromStdString(Name));
      if (Wide > NameWidth) NameWidth = Wide;
    }
    const std::string Rank0 = L[0].Driver != "Optimal" ? RankText(L[0], si) : std::string();
    const int32_t T0 = si < L[0].Sections.size() ? L[0].Sections[si].SectionTime : 0;
    Row(Lb, 0, R.Look.LeaderColor, Name, Rank0, Seconds(T0));
    for (size_t k = 1; k <= Last && k < L.size(); ++k) {
      const TColor Box = RowColor(Diffs[k], L[k], si);
      const int32_t Own = si < L[k].Sections.size() ? L[k].Sections[si].SectionTime : 0;
      const int32_t Diff = si < Diffs[k].Sections.size() ? Diffs[k].Sections[si].SectionTime : 0;
      // Row 1 shows its own time unless best splits are on; the rows after it show differences.
      // The optimal lap in row 0 has its own time.
      Row(Lb, k, Box, L[k].Driver, RankText(L[k], si), Seconds(k == 1 && !Splits ? Own : Diff));
    }
  }
  if (O.HideSpeedTraps) return;
  // Turns miles per time unit into miles per hour: 3600000 ms in an hour times the time factor.
  const double Factor = 3600000.0 * TF;
  for (const int32_t i : Traps) {
    const size_t si = static_cast<size_t>(i);
    const TSectionData& S = List[si];
    const size_t Label = n++;
    if (!Carries(Label, S)) {
      Caption("Error drawing Analysis Data, label count does not match");
      continue;
    }
    const QLabel& Lb = *Labels[Label];
    const int Digits = std::min(R.Analysis.ReportDigits, 3);
    const double Metric = ViewSession.Metric ? 1.609344 : 1.0;
    auto Speed = [&](int32_t Time) {
      // 0.02 miles in 400 units at factor 1 is 72000 / 400 = 180 mph. A time of 0 gives an empty
      // cell, which also avoids the division.
      return Time > 0 ? FormatFixed(Factor * S.Length / Time * Metric, std::max(0, Digits), Sep) : std::string();
    };
    const int32_t T0 = si < L[0].Sections.size() ? L[0].Sections[si].SectionTime : 0;
    Row(Lb, 0, R.Look.LeaderColor, "Optimal", std::string(), Speed(T0));
    for (size_t k = 1; k <= Last && k < L.size(); ++k) {
      const int32_t Tk = si < L[k].Sections.size() ? L[k].Sections[si].SectionTime : 0;
      std::string Value;
      // Speeds are subtracted, so a quicker lap comes out positive: over 0.02 miles, 400 against
      // 450 units gives 180 - 160 = 20. A missing time on either side leaves the cell empty.
      if (k == 1 && !Splits)
        Value = Speed(Tk);
      else if (Tk > 0 && T0 > 0)
        Value = FormatFixed((1.0 / Tk - 1.0 / T0) * Factor * S.Length * Metric, std::max(0, Digits), Sep);
      Row(Lb, k, RowColor(TrapDiffs[k], L[k], si), L[k].Driver, RankText(L[k], si), Value);
    }
  }
  (void)Labelled;
}

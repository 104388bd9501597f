/*
 * Keeps a graph window's settings, car list and chart series in step with the model of cars and
 * the menu check marks. A refresh takes the model's lock, rebuilds the car list from the checked
 * list mode, then hands a context to the builder registered for the checked chart type. Builders
 * walk the cars with ForEachCar and, for each series, call NextSeries, add points and call
 * FinishSeries; the context's SeriesCount is the slot they share. Whatever lies past the last
 * filled slot is removed, and the window redraws after the lock is released. The menu commands
 * change the list or the virtual cars first and then refresh.
 */
#include "windows/graphs/core/GraphCore.h"

#include <algorithm>
#include <clocale>
#include <mutex>
#include <set>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "generated/MenuNames.h"
#include "model/CarPicture.h"
#include "model/ColorSettings.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/Housekeeping.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveView.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"

// ---- Names ------------------------------------------------------------------

std::string GraphWindowName(const std::vector<std::string>& Taken) {
  const std::set<std::string> Names(Taken.begin(), Taken.end());
  if (!Names.count(kGraphWindowName)) return kGraphWindowName;
  // The loop ends because Taken is finite: with n names taken, one of the first n + 1 candidates
  // must be free.
  for (int32_t N = 1;; ++N) {
    std::string Name = std::string(kGraphWindowName) + "_" + std::to_string(N);
    if (!Names.count(Name)) return Name;
  }
}

// ---- Settings -----------------------------------------------------------------

TGraphSettings ReadGraphSettings(const IniFile& Ini, const std::string& S, const TGraphSettings& Current) {
  // Each field is overwritten below, so Current matters only where it is passed as a default. A
  // missing "GraphLineWidth" gives 1, not the width the window has now.
  TGraphSettings V = Current;
  V.Left = Ini.ReadInteger(S, "Left", 0);
  V.Top = Ini.ReadInteger(S, "Top", 0);
  V.Width = Ini.ReadInteger(S, "Width", Current.Width);
  V.Height = Ini.ReadInteger(S, "Height", Current.Height);
  V.GraphLineWidth = Ini.ReadInteger(S, "GraphLineWidth", 1);
  V.GraphPointSize = Ini.ReadInteger(S, "GraphPointSize", 3);
  V.MaxLapsToGraph = Ini.ReadInteger(S, "MaxLapsToGraph", Current.MaxLapsToGraph);
  V.TelemetryDisplayDuration = Ini.ReadFloat("Telemetry", "DisplayDuration", 300000);
  V.TelemetryLaps = Ini.ReadInteger("Telemetry", "TelemLaps", 2);
  // The colour is stored as a signed integer. One with its top bit set is written as a negative
  // number and turns back into the same 32 bits here.
  V.BaseLapColor = static_cast<uint32_t>(Ini.ReadInteger("BaseLap", "Color", 8421504));
  V.Docked = Ini.ReadBool(S, "Docked", false);
  V.DockSite = Ini.ReadString(S, "DockSite", "");
  V.Visible = Ini.ReadBool(S, "Visible", false);
  return V;
}

void WriteGraphSettings(IniFile& Ini, const std::string& S, const TGraphSettings& V) {
  // A docked window leaves the geometry keys alone, so the last floating position and size stay in
  // the section. In the same way a floating window leaves "DockSite" as it was, so a reader has to
  // look at "Docked" first.
  if (V.Docked) {
    Ini.WriteBool(S, "Docked", true);
    if (!V.DockSite.empty()) Ini.WriteString(S, "DockSite", V.DockSite);
  } else {
    Ini.WriteBool(S, "Docked", false);
    Ini.WriteInteger(S, "Left", V.Left);
    Ini.WriteInteger(S, "Top", V.Top);
    Ini.WriteInteger(S, "Width", V.Width);
    Ini.WriteInteger(S, "Height", V.Height);
  }
  Ini.WriteInteger(S, "GraphLineWidth", V.GraphLineWidth);
  Ini.WriteInteger(S, "GraphPointSize", V.GraphPointSize);
  Ini.WriteInteger(S, "MaxLapsToGraph", V.MaxLapsToGraph);
  Ini.WriteFloat("Telemetry", "DisplayDuration", V.TelemetryDisplayDuration);
  Ini.WriteInteger("Telemetry", "TelemLaps", V.TelemetryLaps);
  Ini.WriteInteger("BaseLap", "Color", static_cast<int32_t>(V.BaseLapColor));
}

// ---- Styling ------------------------------------------------------------------

TPointShape PointStyleForIndex(int32_t n) {
  static const TPointShape Shapes[9] = {TPointShape::Circle,       TPointShape::Triangle,      TPointShape::DownTriangle,
                                        TPointShape::LeftTriangle, TPointShape::RightTriangle, TPointShape::Diamond,
                                        TPointShape::Rectangle,    TPointShape::Hexagon,       TPointShape::Donut};
  // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1,
  // then 8, the donut, and 10 gives 1, the triangle.
  return Shapes[((n % 9) + 9) % 9];
}

uint32_t GraphSeriesColor(const TCompetitorInfo& Car, uint32_t DefaultColor, const std::vector<uint32_t>& Colors) {
  // A negative GraphColor means the car has no graph colour of its own; 0 is a valid colour.
  if (Car.GraphColor >= 0) return static_cast<uint32_t>(Car.GraphColor);
  if (Car.CarColor != DefaultColor) return Car.CarColor;
  if (Colors.empty()) return kSeriesColor;
  // A negative transponder number still names an entry of the list.
  const int64_t N = static_cast<int64_t>(Colors.size());
  // With 5 colours, transponder 12 takes entry 2 and transponder -1 takes entry 4. The colour
  // stays the same between refreshes as long as the list keeps its size and order.
  return Colors[static_cast<size_t>(((Car.TransponderID % N) + N) % N)];
}

// ---- Session --------------------------------------------------------------------

TGraphSession TGraphSession::Live() {
  TGraphSession S;
  // The mutex must be recursive: RefreshChart holds it while a builder runs, and ForEachCar takes
  // it again on the same thread.
  S.Locked = [](const std::function<void()>& Work) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Work();
  };
  // The lists are returned by reference and looked up on every call, so the session follows a
  // switch of view. Use the reference only while the lock is held.
  S.View = []() -> const std::vector<TCompetitorInfo>& { return ViewCompetitors ? *ViewCompetitors : LiveCompetitors; };
  S.Searched = []() -> const std::vector<TCompetitorInfo>& { return LiveCompetitors; };
  S.FindOrAdd = [](const std::string& Number) { return FindCompetitor(Number, -1, true, -1, false); };
  S.TeamCar = []() -> const TCompetitorInfo& { return TeamCarInfo; };
  S.ClassCount = [] { return static_cast<int32_t>(ClassList.size()); };
  S.DefaultCarColor = [] { return ::DefaultCarColor; };
  S.Colors = []() -> const std::vector<uint32_t>& { return ColorList; };
  S.Unmark = [](const std::string& Number) {
    const int32_t I = FindCompetitor(Number, -1, false);
    if (ViewCompetitors && I >= 0 && static_cast<size_t>(I) < ViewCompetitors->size())
      (*ViewCompetitors)[static_cast<size_t>(I)].Selected = false;
  };
  return S;
}

// ---- Core -----------------------------------------------------------------------

TGraphCore::TGraphCore(TChartModel& Chart, IMenuItems& Menus, TGraphSession Session)
    : FChart(Chart), FMenus(Menus), FSession(std::move(Session)) {}

bool TGraphCore::RefreshChart(const std::string& Sender) {
  // Nothing is drawn while the window cannot draw.
  if (Host.CanDraw && !Host.CanDraw()) return false;
  // Paused: a refresh that no item asked for only marks the caption.
  if (Sender.empty() && Checked(mnu::Pause)) {
    // The mark is added once: "Graphing Analysis" becomes "Graphing Analysis (PAUSED)", and the
    // next paused refresh finds the word and leaves the caption alone. A refresh with a sender is
    // drawn even while paused.
    if (Host.Caption && Host.SetCaption) {
      const std::string C = Host.Caption();
      if (C.find("PAUSED") == std::string::npos) Host.SetCaption(C + " (PAUSED)");
    }
    return false;
  }
  // The model is read (and cars added) holding its lock; the
  // chart is drawn once everything is built.
  TRefreshContext Context;
  Context.Window = this;
  Context.Sender = Sender;
  FSession.Locked([&] {
    RebuildCarList();
    // With no cars the builder is skipped and SeriesCount stays 0, so unless an overlay fills a
    // slot the loop below empties the chart. A chart type without a builder ends the same way.
    if (CarList.empty()) {
      FChart.SetTitle(EmptyListTitle(FMenus));
    } else {
      const std::string Name = ChartTypeBuilder(FMenus);
      if (auto It = FBuilders.find(Name); !Name.empty() && It != FBuilders.end() && It->second) It->second(Context);
    }
    // Overlays run after the builder because they share its context: they find SeriesCount at the
    // first free slot and MinY and MaxY as the cars left them.
    if (Checked(mnu::vsTimeOfDay))
      for (const char* Item : {mnu::AmbientTemp, mnu::TrackTemp, mnu::Pressure, mnu::WindSpeed, mnu::Humidity})
        if (Checked(Item))
          if (auto It = FOverlays.find(Item); It != FOverlays.end() && It->second) It->second(Context);
    // Series are reused between refreshes, so leftovers must go: if the last refresh filled 12
    // slots and this one 9, positions 11, 10 and 9 are removed. A negative count is taken as 0,
    // since the cast would otherwise make it huge and nothing would be removed.
    while (FChart.SeriesCount() > static_cast<size_t>(std::max(0, Context.SeriesCount)))
      FChart.RemoveSeries(FChart.SeriesCount() - 1);
  });
  // The legend's look, then one redraw.
  FChart.Legend.ColorWidth = 100;
  FChart.Legend.SymbolWidth = 20;
  FChart.Touch();
  ++FRefreshes;
  if (Host.Replot) Host.Replot();
  return true;
}

void TGraphCore::RebuildCarList() {
  // An empty custom list is not kept; it falls through to the other modes and is filled by them.
  if (Checked(mnu::CustomCarList) && !CarList.empty()) return;
  const std::vector<TCompetitorInfo>& View = FSession.View();
  std::vector<std::string> List;
  const TCompetitorInfo& Team = FSession.TeamCar();
  // "My Class" needs a team car with a class index inside the class list. Without one the item is
  // passed over, even when checked, and the modes below it decide.
  const bool TeamClass =
      !Team.Number.empty() && Team.ClassIndex >= 0 && Team.ClassIndex < FSession.ClassCount();
  if (Checked(mnu::SelectAllCars)) {
    for (const TCompetitorInfo& C : View)
      if (!C.ClassName.empty() && C.ClassName != "Safety") List.push_back(C.Number);
  } else if (Checked(mnu::MyClass) && TeamClass) {
    for (const TCompetitorInfo& C : View)
      if (C.ClassIndex == Team.ClassIndex) List.push_back(C.Number);
  } else if (Checked(mnu::CarsOnTrack)) {
    for (const TCompetitorInfo& C : View)
      if (C.Status == "Active") List.push_back(C.Number);
  } else {
    // Synchronised with the graph check marks; any other case falls back to it.
    if (!Checked(mnu::SynchronizeCarList)) SetChecked(FMenus, mnu::SynchronizeCarList, true);
    for (const TCompetitorInfo& C : View)
      if (C.Selected) List.push_back(C.Number);
  }
  CarList = std::move(List);
}

// Removing at one fixed position works because later series move down: with 5 cars and 8 series,
// position 5 is removed three times. The next refresh makes those slots anew, with creation
// styling, instead of reusing them.
void TGraphCore::TrimSeries() {
  while (FChart.SeriesCount() > CarList.size()) FChart.RemoveSeries(CarList.size());
}

void TGraphCore::AddCarToList(const std::string& Number) {
  if (std::find(CarList.begin(), CarList.end(), Number) != CarList.end()) return;
  // Trimming must come before the car is added. With 3 cars and 5 series it leaves 3, so the slot
  // at position 3 is free for the new car; afterwards the limit would be 4 and a leftover series
  // would stay there.
  TrimSeries();
  CarList.push_back(Number);
}

std::vector<std::string> ParseCarList(const std::string& Text) {
  std::vector<std::string> Out;
  std::string Piece;
  auto Flush = [&] {
    std::string T = Trim(Piece);
    if (!T.empty()) Out.push_back(std::move(T));
    Piece.clear();
  };
  for (char C : Text) {
    if (C == ' ' || C == ',')
      Flush();
    else
      Piece += C;
  }
  // The last piece has no separator after it, so it is taken here. "12, 7,,3" gives 12, 7 and 3.
  Flush();
  return Out;
}

void TGraphCore::EditCarList(const std::string& Sender) {
  // The item must be checked before the refresh, because RebuildCarList replaces CarList unless
  // the custom mode is on. With an empty sender the typed list lasts only if that mode was already
  // checked.
  if (!Sender.empty()) SetChecked(FMenus, mnu::CustomCarList, true);
  std::string Default;
  for (size_t I = 0; I < CarList.size(); ++I) Default += (I ? "," : "") + CarList[I];
  const std::string Answer =
      Host.Prompts ? Host.Prompts->InputBox("Edit List of Cars to Graph", "Enter comma delimited list of cars to graph",
                                            Default)
                   : Default;
  CarList = ParseCarList(Answer);
  RefreshChart(Sender);
}

void TGraphCore::SynchronizeCarList(const std::string& Sender) {
  if (!Sender.empty()) SetChecked(FMenus, mnu::SynchronizeCarList, true);
  RefreshChart(Sender);
}

void TGraphCore::ClearAllCars(const std::string& Sender) {
  // The marks are cleared while CarList still names the cars, and under the lock that Unmark
  // needs.
  FSession.Locked([&] {
    if (FSession.Unmark)
      for (const std::string& Number : CarList) FSession.Unmark(Number);
  });
  CarList.clear();
  // The refresh rebuilds the list at once, so "All Cars" and "My Class" are unchecked first;
  // otherwise they would fill it again.
  for (const char* Item : {mnu::ClearAllCars, mnu::SelectAllCars, mnu::MyClass}) SetChecked(FMenus, Item, false);
  RefreshChart(Sender);
}

// "12 Lap 5" and "12-Smith 4" both give "12". "12-Lap 5" gives "12-Lap", which keeps its hyphen,
// and AddVirtualCar turns such a name down.
std::string CarOfHighlight(const std::string& Highlighted) {
  std::string Car = Highlighted.substr(0, Highlighted.find(' '));
  if (Highlighted.find('-') != std::string::npos && Highlighted.find("-Lap") == std::string::npos)
    Car = Car.substr(0, Car.find('-'));
  return Car;
}

void TGraphCore::ApplyVirtualCarAnswer(const std::string& Car, const std::string& Answer) {
  if (Answer.empty() || Answer == "0") {
    // The character after the number has to be G or L, so clearing car 12 removes "12G5" and "12L"
    // but keeps "123G5". The size test comes first so that this character exists.
    std::erase_if(VirtualCars, [&Car](const std::string& V) {
      return V.size() > Car.size() && V.compare(0, Car.size(), Car) == 0 &&
             (V[Car.size()] == 'G' || V[Car.size()] == 'L');
    });
  } else if (Answer == "L") {
    VirtualCars.push_back(Car + "L");
  } else {
    // A number in the user's format.
    const char* Point = std::localeconv()->decimal_point;
    double Value = 0;
    // The number is parsed only to check it. The entry keeps the text as typed, so where the comma
    // is the decimal point "5,5" becomes "12G5,5". Text that is not a number adds nothing.
    if (TryStrToFloat(Trim(Answer), Value, Point && *Point ? *Point : '.'))
      VirtualCars.push_back(Car + "G" + Trim(Answer));
  }
  // The order is that of text, not of offsets: "12G10" comes before "12G5".
  std::sort(VirtualCars.begin(), VirtualCars.end());
}

void TGraphCore::AddVirtualCar(const std::string& Sender) {
  std::string Car;
  if (!HighlightedCar.empty()) {
    Car = CarOfHighlight(HighlightedCar);
  } else if (Host.Prompts) {
    Car = Host.Prompts->InputBox("Virtual Car Offset, Select Car", "Enter # of Car to Offset.", "");
  }
  if (Car.empty() || Car.find('-') != std::string::npos) return;
  // Without a prompt host the answer is "0", which removes the car's virtual cars.
  const std::string Answer =
      Host.Prompts ? Host.Prompts->InputBox("Virtual Car Offset to #" + Car,
                                            "Offset in seconds (0 or blank to clear), L=lap down:", "0")
                   : "0";
  ApplyVirtualCarAnswer(Car, Answer);
  TrimSeries();
  RefreshChart(Sender);
}

// ---- Builders' protocol ---------------------------------------------------------

void TGraphCore::SweepToLineSeries() {
  // The index moves on only when a series is kept, because a removal brings the next one to the
  // same position.
  for (size_t I = 0; I < FChart.SeriesCount();) {
    if (FChart.Series(I).Kind() == TSeriesKind::Line)
      ++I;
    else
      FChart.RemoveSeries(I);
  }
}

void TGraphCore::ForEachCar(TRefreshContext& Context, const std::function<void(const TCompetitorInfo&)>& Each) {
  FSession.Locked([&] {
    // The walk uses a copy, so Each may change CarList without upsetting the loop.
    const std::vector<std::string> Cars = CarList;
    for (const std::string& Number : Cars) {
      // The search comes before the view is read because it may add a car, and a growing vector
      // can move its records. For the same reason Each should not hold on to the record it is
      // given.
      const int32_t Index = FSession.FindOrAdd(Number);
      // The view may be the replay copy while the search ran over the live
      // list: an index outside it gets no series.
      const std::vector<TCompetitorInfo>& View = FSession.View();
      if (Index < 0 || static_cast<size_t>(Index) >= View.size()) continue;
      Context.CarIndex = Index;
      Each(View[static_cast<size_t>(Index)]);
    }
  });
}

// A series of the right kind in the slot is reused, one of another kind is replaced, and a missing
// one is appended. The slot does not advance here: until FinishSeries is called, another call
// returns the same slot, cleared again.
TChartSeries& TGraphCore::NextSeries(TRefreshContext& Context, TSeriesKind Kind, const TCompetitorInfo& Car) {
  const size_t At = static_cast<size_t>(std::max(0, Context.SeriesCount));
  TChartSeries* S = nullptr;
  if (At < FChart.SeriesCount() && FChart.Series(At).Kind() == Kind) {
    S = &FChart.Series(At);
  } else if (At < FChart.SeriesCount()) {
    S = &FChart.ReplaceSeries(At, Kind);
    Style(*S, Car, true, At);
  } else {
    while (FChart.SeriesCount() < At) FChart.AddSeries(Kind);  // never: builders fill in order
    S = Kind == TSeriesKind::Line ? &StyleLineSeries(Car, nullptr)
        : Kind == TSeriesKind::Bar ? &StyleBarSeries(Car, nullptr)
                                   : &StylePointSeries(Car, nullptr);
  }
  Style(*S, Car, false, At);
  // A reused series still holds the points of the last refresh.
  S->Clear();
  return *S;
}

void TGraphCore::FinishSeries(TRefreshContext& Context, const TChartSeries& Series, bool UpdateRange) {
  if (UpdateRange && Series.Count() > 0) {
    // The first slot sets the range without comparing, since MinY and MaxY start at 0: values from
    // 60 to 70 would otherwise give a minimum of 0.
    if (Context.SeriesCount == 0 || Series.MinY() < Context.MinY) Context.MinY = Series.MinY();
    if (Context.SeriesCount == 0 || Series.MaxY() > Context.MaxY) Context.MaxY = Series.MaxY();
  }
  ++Context.SeriesCount;
}

// Finds the series by address, not by content. One that is not in the chart gets the series count,
// a position past the end.
size_t TGraphCore::PositionOf(const TChartSeries& S) const {
  for (size_t I = 0; I < FChart.SeriesCount(); ++I)
    if (&FChart.Series(I) == &S) return I;
  return FChart.SeriesCount();
}

void TGraphCore::Style(TChartSeries& S, const TCompetitorInfo& Car, bool Creating, size_t Position) {
  const int32_t Transparency = GraphLineWidth > 0 ? 0 : 100;
  const TCarPicture* Picture = Checked(mnu::UseCarNumberImages) ? CarPictureOf(Car) : nullptr;
  // These values are set only when a series is made or replaced. What follows the block runs on
  // every pass, so a reused slot takes on the colour and overrides of the car now in it.
  if (Creating) {
    S.VerticalAxis = TAxisSide::Left;
    S.Transparency = Transparency;
    switch (S.Kind()) {
      case TSeriesKind::Line:
        S.PointsVisible = true;
        S.LineWidth = GraphLineWidth;
        break;
      case TSeriesKind::Bar:
        S.MarksVisible = false;
        S.LineWidth = GraphLineWidth;
        break;
      case TSeriesKind::Point:
        S.PointsVisible = true;
        S.PointShape = PointStyleForIndex(static_cast<int32_t>(Position));
        S.PointWidth = S.PointHeight = GraphPointSize;
        S.LineWidth = GraphLineWidth;
        break;
    }
  }
  S.Color = GraphSeriesColor(Car, FSession.DefaultCarColor(), FSession.Colors());
  // Negative means no override for GraphWidth, GraphSize and GraphShape alike; 0 is a value of its
  // own.
  if (Car.GraphWidth >= 0) S.LineWidth = Car.GraphWidth;
  if (S.Kind() == TSeriesKind::Line) {
    S.PointWidth = S.PointHeight = Car.GraphSize >= 0 ? Car.GraphSize : GraphPointSize;
    // The slot may have belonged to another car, whose picture must not stay when this one has
    // none.
    S.Picture.reset();
    if (Picture) {
      S.PointShape = TPointShape::Rectangle;
      S.Picture = std::make_shared<TPointPicture>(TPointPicture{Picture->FileName});
    } else {
      S.PointShape = Car.GraphShape >= 0 ? PointShapeFromNumber(Car.GraphShape)
                                         : PointStyleForIndex(static_cast<int32_t>(Position));
    }
  } else if (S.Kind() == TSeriesKind::Point) {
    if (Car.GraphSize >= 0) S.PointWidth = S.PointHeight = Car.GraphSize;
    if (Car.GraphShape >= 0) S.PointShape = PointShapeFromNumber(Car.GraphShape);
    S.Picture.reset();
    if (Picture) {
      S.PointShape = TPointShape::Rectangle;
      S.Picture = std::make_shared<TPointPicture>(TPointPicture{Picture->FileName});
    }
  }
}

// A new series is styled twice: first with the creation values, then with the pass that every
// series gets, so the car's own settings win over the window's.
TChartSeries& TGraphCore::StyleLineSeries(const TCompetitorInfo& Car, TChartSeries* Series) {
  if (!Series) {
    Series = &FChart.AddSeries(TSeriesKind::Line);
    Style(*Series, Car, true, FChart.SeriesCount() - 1);
  }
  Style(*Series, Car, false, PositionOf(*Series));
  return *Series;
}

// Bars have no point shape, size or picture, so after creation only the colour and the car's own
// width are applied.
TChartSeries& TGraphCore::StyleBarSeries(const TCompetitorInfo& Car, TChartSeries* Series) {
  if (!Series) {
    Series = &FChart.AddSeries(TSeriesKind::Bar);
    Style(*Series, Car, true, FChart.SeriesCount() - 1);
  }
  Style(*Series, Car, false, PositionOf(*Series));
  return *Series;
}

TChartSeries& TGraphCore::StylePointSeries(const TCompetitorInfo& Car, TChartSeries* Series) {
  if (!Series) {
    Series = &FChart.AddSeries(TSeriesKind::Point);
    // The series was just appended, so its position is the count less one. The fourth series gets
    // position 3, a left triangle, unless a picture or the car's own shape replaces it.
    Style(*Series, Car, true, FChart.SeriesCount() - 1);
  }
  Style(*Series, Car, false, PositionOf(*Series));
  return *Series;
}

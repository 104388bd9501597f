#pragma once
// The headless half of a graph window: its state, its car lists, the chart
// refresh that hands the chart model to the builder of the checked chart
// type, the builders' series protocol and the styling of a car's series.
// The window (windows/graphs) owns a TGraphCore over its chart view's model
// and its popup menu's items; tests drive one over a TChartModel and a
// TMenuModel.
//
//   TGraphCore Core(Chart, Menus);
//   Core.SetBuilder("BuildLapTimeAnalysis", [](TRefreshContext& C) { ... });
//   Core.RefreshChart("");   // the main window's lap refresh: no sender
//
// Senders are names: "" none (the main window's refreshes), an item name
// for a menu command, "tmrUpdate", "FormShow", "Checkmark" (a graph check
// mark toggled in the results grid), "Chart".

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/core/MenuItems.h"
#include "model/RecordsFwd.h"
#include "platform/chart/ChartModel.h"

class IniFile;
class IUserPrompts;
class TGraphCore;

// ---- Names, files, menus ----------------------------------------------------

constexpr const char* kGraphWindowName = "frmGraphAnalysis";
constexpr const char* kGraphCaption = "Graphing Analysis";
// The one chart template of the data folder, read and written under this name.
constexpr const char* kGraphTemplateFile = "PopUpGraph.tee";

// "frmGraphAnalysis" when no window bears it, else "frmGraphAnalysis_" + the
// smallest number from 1 up that no window bears.
std::string GraphWindowName(const std::vector<std::string>& Taken);

// The chart's popup menu ppmChart and the per-car menu ppmEditCar.
const std::vector<TMenuRow>& ChartMenuRows();
const std::vector<TMenuRow>& EditCarMenuRows();
// What a new window shows and hides of ppmChart (its creation steps 3 and 4).
void ApplyCreationMenuState(IMenuItems& Menus);

// The builder named for the checked chart type ("" when the type has none).
std::string ChartTypeBuilder(const IMenuItems& Menus);
// Disables every chart-type item whose builder Core does not have, so that
// a chart type not built cannot be chosen ("Telemetry" and "Weather", which
// draw through other means, stay as they are).
void DisableUnbuiltChartTypes(IMenuItems& Menus, const TGraphCore& Core);
// The chart title of an empty car list, by the first checked chart type.
std::string EmptyListTitle(const IMenuItems& Menus);

// ---- Settings ---------------------------------------------------------------

// The window's values that its section and the shared sections hold.
struct TGraphSettings {
  int32_t Left = 0, Top = 0, Width = 547, Height = 521;
  int32_t GraphLineWidth = 1;
  int32_t GraphPointSize = 3;
  int32_t MaxLapsToGraph = 0;
  double TelemetryDisplayDuration = 300000;
  int32_t TelemetryLaps = 2;
  uint32_t BaseLapColor = 8421504;
  bool Docked = false;
  std::string DockSite;
  bool Visible = false;
};

// Reads section S and the shared "Telemetry" and "BaseLap" keys; Current
// gives the defaults of "Width", "Height" and "MaxLapsToGraph".
TGraphSettings ReadGraphSettings(const IniFile& Ini, const std::string& S, const TGraphSettings& Current);
// Writes "Docked" with "DockSite" (docked, DockSite not empty) or the
// geometry (floating), the widths and the shared keys; "Visible" and the
// menu checks are the caller's.
void WriteGraphSettings(IniFile& Ini, const std::string& S, const TGraphSettings& Values);

// ---- Styling ----------------------------------------------------------------

// n mod 9: circle, triangle, down, left and right triangle, diamond,
// rectangle, hexagon, donut.
TPointShape PointStyleForIndex(int32_t n);
// The car's graph colour when it has one, else its car colour when that is
// not the default car colour, else the colour list's entry of its
// transponder number (kSeriesColor when the list is empty).
uint32_t GraphSeriesColor(const TCompetitorInfo& Car, uint32_t DefaultCarColor, const std::vector<uint32_t>& Colors);

// ---- Refresh ----------------------------------------------------------------

struct TWeatherRows;

struct TRefreshContext {
  TGraphCore* Window = nullptr;
  std::string Sender;
  int32_t SeriesCount = 0;
  uint32_t PointColor = kSeriesColor;
  int32_t CarIndex = 0;
  double MinY = 0;
  double MaxY = 0;
  int32_t SectionIndex = -1;
  // The weather table as the first overlay of this refresh read it, shared
  // by the overlays after it; null until then.
  std::shared_ptr<const TWeatherRows> Weather;
};

// The model the refresh reads, handed in so that tests need no globals. By
// default the live model (ViewCompetitors, DefaultCarColor, ColorList,
// TeamCarInfo, ClassList and FindCompetitor adding to LiveCompetitors), read
// under FeedBufferLock.
struct TGraphSession {
  // Runs Work holding the model's lock.
  std::function<void(const std::function<void()>& Work)> Locked;
  std::function<const std::vector<TCompetitorInfo>&()> View;
  // The list FindOrAdd searches (LiveCompetitors); the view list when unset.
  std::function<const std::vector<TCompetitorInfo>&()> Searched;
  // FindCompetitor with any class, adding the car (held lock).
  std::function<int32_t(const std::string& Number)> FindOrAdd;
  std::function<const TCompetitorInfo&()> TeamCar;
  std::function<int32_t()> ClassCount;
  std::function<uint32_t()> DefaultCarColor;
  std::function<const std::vector<uint32_t>&()> Colors;
  // Clears the graph check mark of the car of that number (held lock).
  std::function<void(const std::string& Number)> Unmark;
  static TGraphSession Live();
};

using TGraphBuilder = std::function<void(TRefreshContext& Context)>;

class TGraphCore {
 public:
  TGraphCore(TChartModel& Chart, IMenuItems& Menus, TGraphSession Session = TGraphSession::Live());

  TChartModel& Chart() { return FChart; }
  IMenuItems& Menus() { return FMenus; }
  const TGraphSession& Session() const { return FSession; }
  bool Checked(std::string_view Item) const { return IsChecked(FMenus, Item); }

  // State of the window.
  std::string CompareCar;
  std::string HighlightedCar;
  int32_t AverageLapTime = 0;
  double TelemetryDisplayDuration = 300000;
  int32_t TelemetryLaps = 2;
  double TimeRangeStart = 0;
  double TimeRangeEnd = 0;
  std::vector<std::string> CarList;
  std::vector<std::string> VirtualCars;  // kept sorted
  std::string BaseLapCar;
  int32_t BaseLapNumber = 0;
  int32_t CompareLapNumber = 0;
  int32_t GraphLineWidth = 1;
  int32_t GraphPointSize = 3;
  int32_t MaxLapsToGraph = 0;
  int32_t ExtrapolateLaps = 0;
  uint32_t BaseLapColor = 8421504;
  // The "Select Section" items made at run time, by name, with their group
  // (1 made by the options pass, 2 by the popup).
  std::map<std::string, int> SectionGroups;

  // What the window does around a refresh; an empty hook is skipped.
  struct THost {
    std::function<bool()> CanDraw;  // visible, and not on a hidden page
    std::function<std::string()> Caption;
    std::function<void(const std::string&)> SetCaption;
    std::function<void()> Replot;  // once, at the end
    IUserPrompts* Prompts = nullptr;
  } Host;

  void SetBuilder(const std::string& Name, TGraphBuilder Builder) { FBuilders[Name] = std::move(Builder); }
  bool HasBuilder(const std::string& Name) const {
    auto It = FBuilders.find(Name);
    return It != FBuilders.end() && It->second;
  }
  // A weather overlay, by its item ("mnuAmbientTemp" ...).
  void SetOverlay(const std::string& Item, TGraphBuilder Overlay) { FOverlays[Item] = std::move(Overlay); }

  // Redraws the chart; false when nothing was drawn (hidden, or paused
  // without a sender).
  bool RefreshChart(const std::string& Sender);
  uint64_t Refreshes() const { return FRefreshes; }

  // The car list of the checked mode (the custom list kept when not empty).
  void RebuildCarList();
  void TrimSeries();
  void AddCarToList(const std::string& Number);
  void EditCarList(const std::string& Sender);
  void SynchronizeCarList(const std::string& Sender);
  void AddVirtualCar(const std::string& Sender);
  // "Clear All Cars": the list's cars lose their graph check marks, the
  // list empties and "Clear All Cars", "All Cars" and "My Class" are
  // unchecked; then the chart is redrawn.
  void ClearAllCars(const std::string& Sender);
  // The answer of the offset prompt applied to VirtualCars (sorted after).
  void ApplyVirtualCarAnswer(const std::string& Car, const std::string& Answer);

  // ---- The builders' protocol ----
  // Removes every series that is not a line series.
  void SweepToLineSeries();
  // Every car of CarList in order that has an index within the view list,
  // found (and added when missing) as the builders find it; Each gets the
  // car's record of the view list with Context.CarIndex set. Cars without
  // an index take no slot. Runs holding the model's lock.
  void ForEachCar(TRefreshContext& Context, const std::function<void(const TCompetitorInfo& Car)>& Each);
  // The series at Context.SeriesCount, made when missing (or of another
  // kind), styled for the car and cleared.
  TChartSeries& NextSeries(TRefreshContext& Context, TSeriesKind Kind, const TCompetitorInfo& Car);
  // Takes the series' Y range into MinY and MaxY and moves to the next slot.
  void FinishSeries(TRefreshContext& Context, const TChartSeries& Series, bool UpdateRange = true);

  // The series styling operations; Series null makes one.
  TChartSeries& StyleLineSeries(const TCompetitorInfo& Car, TChartSeries* Series);
  TChartSeries& StyleBarSeries(const TCompetitorInfo& Car, TChartSeries* Series);
  TChartSeries& StylePointSeries(const TCompetitorInfo& Car, TChartSeries* Series);

 private:
  void Style(TChartSeries& S, const TCompetitorInfo& Car, bool Creating, size_t Position);
  size_t PositionOf(const TChartSeries& S) const;

  TChartModel& FChart;
  IMenuItems& FMenus;
  TGraphSession FSession;
  std::map<std::string, TGraphBuilder> FBuilders;
  std::map<std::string, TGraphBuilder> FOverlays;
  uint64_t FRefreshes = 0;
};

// Car numbers of a typed list: blanks and commas separate them, empty
// pieces are dropped, duplicates kept.
std::vector<std::string> ParseCarList(const std::string& Text);
// The car of a highlighted series title: up to the first blank, and of that
// up to the first "-" when the title has a "-" but no "-Lap".
std::string CarOfHighlight(const std::string& Highlighted);

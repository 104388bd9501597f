#pragma once
// The options pass of a graph window: every click of an option of ppmChart
// runs it. It applies the click, keeps the exclusive groups and the rules
// that tie options together, asks for the values some options need, shows
// or hides the items that suit the checked chart type, sets the window
// caption and redraws the chart. Headless over the window's core and menu.
//
//   TChartOptionsSession S = TChartOptionsSession::Live();
//   toggleChartMenuItem(Core, S, "mnuGapAnalysis", true);  // a menu click
//   toggleChartMenuItem(Core, S, "", false);               // window creation

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class IMenuItems;
class TGraphCore;

// What the pass reads of the session beyond the core's own session hooks.
struct TChartOptionsSession {
  std::function<std::string()> RunType;
  std::function<double()> TimeFactor;
  std::function<int32_t()> Decimals;
  // The aliases of the track's sections, in list order.
  std::function<std::vector<std::string>()> SectionAliases;
  // Marks every live competitor of the class for graphing and gives their
  // numbers in list order (called holding the model's lock).
  std::function<std::vector<std::string>(int32_t ClassIndex)> MarkClass;
  // The chart's hint: cleared and turned off by every pass.
  std::function<void()> ClearHint;
  // Period and start of the window's timer (the weather chart's refresh).
  std::function<void(int32_t PeriodMs)> StartTimer;
  static TChartOptionsSession Live();
};

// Fixed-point with Decimals decimals (0 to 9) in the user's decimal separator.
std::string FixedDecimalText(double Value, int32_t Decimals);

// How a click of an item behaves.
enum class TOptionKind {
  Exclusive,   // checked by the pass, unchecks its group
  AutoToggle,  // the menu flips it
  PassToggle,  // the pass flips it
  Command,     // a handler of its own
};
TOptionKind ChartOptionKind(std::string_view Item);
// The items a click of which runs the options pass.
bool RunsOptionsPass(std::string_view Item);

// One row of the layout table: what the pass shows for a chart type.
struct TChartLayout {
  std::string Type;                // the chart-type item
  std::vector<std::string> Shown;  // items of the laid-out set shown
  std::vector<std::string> Kept;   // items that keep their visibility
};
// The items whose visibility the layout sets.
const std::vector<std::string>& LayoutItems();
const std::vector<TChartLayout>& ChartLayouts();

// The caption the pass gives the window for the checked chart type; "" leaves it.
std::string ChartTypeCaption(const IMenuItems& Menus);

// The name of a section item made for an alias: "mnu" + the alias made safe
// as a file name with "-" as "_" and blanks removed; a name that is empty
// after "mnu" or taken gets "_" + Index appended.
std::string SectionItemName(const std::string& Alias, const std::vector<std::string>& Taken, size_t Index);
// Adds a "Select Section" item of the group for each alias that has none yet.
void AddSectionItems(TGraphCore& Core, const std::vector<std::string>& Aliases, int Group);
// The alias of the checked section item ("" when none): its caption without "&".
std::string CheckedSectionAlias(const IMenuItems& Menus);
// A click on a section item: it is checked and the other items of its group
// under "Select Section" unchecked.
void CheckSectionItem(TGraphCore& Core, const std::string& Item);
bool IsSectionItem(const TGraphCore& Core, const std::string& Item);

// The options pass. Sender is the item clicked or handed in by a command
// ("" for none); MenuFlipped says the menu already flipped a checkable
// Sender's check.
void toggleChartMenuItem(TGraphCore& Core, const TChartOptionsSession& Session, const std::string& Sender,
                         bool MenuFlipped);

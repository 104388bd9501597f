// Every menu item and window class the product's sources name by a string
// exists: each "mnu..." literal of app/, windows/ and platform/ is a row of
// some menu table or the object name of a menu or item a source makes
// itself, and each class the window registry is asked for is a class of its
// table. The generated constants (generated/MenuNames.h) are checked against
// the same tables, so a constant names an existing item too.
//
// The tables are the real ones, read through the functions the windows build
// their menus from; no window is made, so no display is needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/RelayServer.h"
#include "engine/input/Replay.h"
#include "engine/input/SessionFiles.h"
#include "app/layout/WindowRegistry.h"
#include "app/popups/PopUps.h"
#include "app/settings/MainMenus.h"
#include "app/window/WindowMenus.h"
#include "generated/MenuNames.h"
#include "tests/support/TestPaths.h"
#include "windows/graphs/core/GraphCore.h"
#include "windows/live/FlagTimesWindow.h"
#include "windows/live/TelemetryTableWindow.h"
#include "windows/live/TimeLineAuditWindow.h"
#include "windows/maps/TrackEditorTab.h"
#include "windows/maps/linear/LinearMapWindow.h"
#include "windows/maps/window/TrackMapWindow.h"
#include "windows/pitwall/PitLaneMonitorWindow.h"
#include "windows/pitwall/PitStopAnalysisWindow.h"
#include "windows/pitwall/PitWindowsWindow.h"
#include "windows/pitwall/RunningOrderWindow.h"
#include "windows/supplier/AKSWindow.h"
#include "windows/clocks/ClockWindow.h"
#include "windows/stints/DriveTimesReport.h"
#include "windows/stints/DriverPerformanceReport.h"
#include "windows/stints/StintReportWindow.h"
#include "windows/timecards/TimeCardWindow.h"
#include "windows/laptimes/LapTimesWindow.h"
#include "windows/bestlaps/core/BestLapsMenus.h"
#include "windows/lapchart/core/LapChartMenus.h"
#include "windows/graphs/LapChartGraphWindow.h"
#include "windows/scoreboards/ScoreboardWindow.h"
#include "windows/splits/core/SplitMenus.h"

namespace {

// A string literal of a source, with the call it is an argument of: the
// function's name ("" outside a call, or in braces) and whether the literal
// is the call's first argument.
struct TLiteral {
  std::string File;
  int Line = 0;
  std::string Text;
  std::string Callee;
  bool First = false;
};

bool IdentChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

// The identifier just before an opening bracket at Open: `Name (`.
std::string NameBefore(const std::string& S, size_t Open) {
  size_t I = Open;
  while (I > 0 && std::isspace(static_cast<unsigned char>(S[I - 1]))) --I;
  const size_t End = I;
  while (I > 0 && IdentChar(S[I - 1])) --I;
  return S.substr(I, End - I);
}

// The string literals of one C++ source, comments and character literals
// skipped; escapes are kept as written (no name has one).
std::vector<TLiteral> Literals(const std::string& File, const std::string& S) {
  struct TOpen {
    std::string Callee;
    bool Comma = false;  // an argument before the current one
  };
  std::vector<TOpen> Open;
  std::vector<TLiteral> Out;
  int Line = 1;
  for (size_t I = 0; I < S.size(); ++I) {
    const char C = S[I];
    if (C == '\n') {
      ++Line;
    } else if (C == '(' || C == '{') {
      Open.push_back({C == '(' ? NameBefore(S, I) : std::string(), false});
    } else if (C == ')' || C == '}') {
      if (!Open.empty()) Open.pop_back();
    } else if (C == ',') {
      if (!Open.empty()) Open.back().Comma = true;
    } else if (C == '/' && I + 1 < S.size() && S[I + 1] == '/') {
      while (I < S.size() && S[I] != '\n') ++I;
      --I;
    } else if (C == '/' && I + 1 < S.size() && S[I + 1] == '*') {
      for (I += 2; I + 1 < S.size() && !(S[I] == '*' && S[I + 1] == '/'); ++I)
        if (S[I] == '\n') ++Line;
      ++I;
    } else if (C == '\'' && !(I > 0 && std::isxdigit(static_cast<unsigned char>(S[I - 1])))) {
      // A character literal (a quote after a digit is a digit separator).
      for (++I; I < S.size() && S[I] != '\''; ++I)
        if (S[I] == '\\') ++I;
    } else if (C == '"' && I > 0 && S[I - 1] == 'R') {
      // A raw string: R"delim( ... )delim".
      const size_t Paren = S.find('(', I);
      const std::string Close = ")" + S.substr(I + 1, Paren - I - 1) + "\"";
      const size_t End = S.find(Close, Paren);
      for (size_t J = I; J < End; ++J)
        if (S[J] == '\n') ++Line;
      I = End + Close.size() - 1;
    } else if (C == '"') {
      std::string Text;
      for (++I; I < S.size() && S[I] != '"'; ++I) {
        if (S[I] == '\\') Text += S[I++];
        Text += S[I];
      }
      TLiteral L{File, Line, Text, {}, false};
      if (!Open.empty()) {
        L.Callee = Open.back().Callee;
        L.First = !Open.back().Comma;
      }
      Out.push_back(std::move(L));
    }
  }
  return Out;
}

// Every literal of the product's sources (app/, windows/, platform/).
const std::vector<TLiteral>& ProductLiterals() {
  static const std::vector<TLiteral> All = [] {
    std::vector<TLiteral> Out;
    namespace fs = std::filesystem;
    const fs::path Root = KorvaneSourceDir();
    std::vector<fs::path> Files;
    for (const char* Dir : {"app", "windows", "platform"})
      for (const auto& E : fs::recursive_directory_iterator(Root / Dir))
        if (E.is_regular_file() && (E.path().extension() == ".cpp" || E.path().extension() == ".h"))
          Files.push_back(E.path());
    std::sort(Files.begin(), Files.end());
    for (const fs::path& P : Files) {
      std::ifstream In(P, std::ios::binary);
      std::stringstream Text;
      Text << In.rdbuf();
      for (TLiteral& L : Literals(fs::relative(P, Root).generic_string(), Text.str())) Out.push_back(std::move(L));
    }
    return Out;
  }();
  return All;
}

bool IsMenuName(const std::string& Text) { return Text.rfind("mnu", 0) == 0; }

// The names of every row of every menu table, with their parents.
std::set<std::string> RowNames() {
  std::set<std::string> Names;
  const auto Add = [&Names](const std::vector<TMenuRow>& Rows) {
    for (const TMenuRow& R : Rows) {
      Names.insert(R.Name);
      Names.insert(R.Parent);
    }
  };
  // The main window: its menu bar and popups, the session and feed items,
  // the pop-up windows' menus.
  Add(MenuRows(MainMenuBarItems()));
  Add(MenuRows(ResultsPopupItems()));
  Add(MenuRows(LiveSectionsPopupItems()));
  Add(MainWindowMenuRows());
  Add(ResultsPopupRows());
  Add(LiveSectionsPopupRows());
  Add(AnnouncementPopupRows());
  Add(PopUpsMenuRows());
  Add(WindowsMenuRows());
  Add(SessionFileMenuRows());
  Add(ReplayMenuRows());
  Add(RelayMenuRows());
  for (const TClassesMenu& M : ClassesMenus()) Names.insert({M.Classes, M.MyClass, M.All});
  // The windows' own popup menus.
  Add(ChartMenuRows());
  Add(EditCarMenuRows());
  Add(TrackMapMenuRows());
  Add(TrackMapCustomLabelRows());
  Add(TrackEditorMenuRows());
  Add(LinearMapMenuRows());
  Add(RunningOrderMenuRows());
  Add(PitLaneMonitorMenuRows());
  Add(PitWindowsMenuRows());
  Add(PitStopAnalysisMenuRows());
  Add(AKSWindowPopupRows());
  Add(AKSTreePopupRows());
  Add(TimeCardMenuRows());
  Add(LapTimesMenuRows());
  Add(FlagTimesMenuRows());
  Add(TimeLineAuditMenuRows());
  Add(TelemetryMenuRows());
  Add(BestLapsMenuRows());
  Add(LapChartMenuRows());
  Add(SplitMenuRows());
  Add(TrapMenuRows());
  Add(LineChartMenuRows());
  Add(ClockMenuRows());
  Add(DriveTimesMenuRows());
  Add(DriverPerformanceMenuRows());
  Add(StintReportMenuRows());
  Add(LapChartGraphMenuRows());
  Add(ScoreboardMenuRows());
  Names.erase("");
  return Names;
}

// The menus and items a source makes itself instead of from a table: the
// object names given by setObjectName("mnu..."), by AddItem(..., "mnu...",
// ...) and to the roots of the item lookups, AddRoot("mnu...", Menu).
std::set<std::string> OwnObjectNames() {
  std::set<std::string> Names;
  for (const TLiteral& L : ProductLiterals())
    if ((L.Callee == "setObjectName" || L.Callee == "AddRoot" || L.Callee == "AddItem") && IsMenuName(L.Text))
      Names.insert(L.Text);
  return Names;
}

// Literals that start with "mnu" but that no menu table or source makes an
// item of, each with why it is let through.
const std::map<std::string, std::string>& NotItems() {
  static const char* const Prefix = "a prefix an item name is made from at run time";
  static const char* const Splits =
      "an item of the fastest splits popup, which the live sections module makes from a table of its own";
  static const char* const Frame =
      "an item of the analysis windows' class or rating sub-menus, which the frame core works on; no window builds "
      "those sub-menus yet (the frame's tests do)";
  static const char* const Missing = "read by a window, but no menu has the item yet: it reads unchecked";
  static const std::map<std::string, std::string> List = {
      {"mnu", Prefix},
      {"mnuLSP_", Prefix},
      {"mnuvsOptimal", Splits},
      {"mnuvsP1Optimal", Splits},
      {"mnuShowLoss", Splits},
      {"mnuFLTAsPercentage", Splits},
      {"mnuAll", Frame},
      {"mnuAllRatings", Frame},
      {"mnuRatings", Frame},
      {"mnuUseClassColors", Frame},
      {"mnuColumnTitleColor", Missing},
      {"mnuHeatMap", Missing},
      {"mnuHideDeltaRank", Missing},
      {"mnuHideFastestSplits", Missing},
      {"mnuHideLiveTeam", Missing},
      {"mnuHideTeamCar", Missing},
      {"mnuHighlightLeaderinPQ", Missing},
      {"mnuLiveGapOnTrack", Missing},
      {"mnuSortScoreboard", Missing},
  };
  return List;
}

std::string Where(const TLiteral& L) { return L.File + ":" + std::to_string(L.Line) + " \"" + L.Text + "\""; }

}  // namespace

TEST(MenuNamesTest, EveryMenuNameOfTheSourcesIsAnItem) {
  const std::set<std::string> Rows = RowNames();
  const std::set<std::string> Own = OwnObjectNames();
  std::vector<std::string> Unknown;
  size_t Checked = 0;
  for (const TLiteral& L : ProductLiterals()) {
    if (!IsMenuName(L.Text) || NotItems().count(L.Text)) continue;
    ++Checked;
    if (!Rows.count(L.Text) && !Own.count(L.Text)) Unknown.push_back(Where(L));
  }
  EXPECT_GT(Checked, 0u) << "no menu name found under " << KorvaneSourceDir();
  std::string List;
  for (const std::string& U : Unknown) List += "\n  " + U;
  EXPECT_TRUE(Unknown.empty()) << "names no menu table has:" << List;
}

TEST(MenuNamesTest, EveryListedExceptionIsStillUsed) {
  // An entry of the list that no source spells any more hides nothing: it goes.
  std::set<std::string> Used;
  for (const TLiteral& L : ProductLiterals()) Used.insert(L.Text);
  for (const auto& [Name, Why] : NotItems()) EXPECT_TRUE(Used.count(Name)) << Name << " (" << Why << ")";
}

TEST(MenuNamesTest, EveryWindowClassAskedForIsInTheTable) {
  std::set<std::string> Classes;
  for (const TWindowKind& K : SingleWindowKinds()) Classes.insert(K.Class);
  std::vector<std::string> Unknown;
  size_t Checked = 0;
  for (const TLiteral& L : ProductLiterals()) {
    if (L.Callee != "SetWindow" && L.Callee != "FindWindowKind" && L.Callee != "Window") continue;
    if (!L.First || L.Text.empty()) continue;
    ++Checked;
    if (!Classes.count(L.Text)) Unknown.push_back(Where(L));
  }
  EXPECT_GT(Checked, 0u);
  std::string List;
  for (const std::string& U : Unknown) List += "\n  " + U;
  EXPECT_TRUE(Unknown.empty()) << "window classes the registry does not have:" << List;
}

TEST(MenuNamesTest, GeneratedConstantsNameExistingItemsAndClasses) {
  const std::set<std::string> Rows = RowNames();
  const std::set<std::string> Own = OwnObjectNames();
  for (const char* Name : mnu::All) EXPECT_TRUE(Rows.count(Name) || Own.count(Name)) << Name;

  // The window classes are exactly the table's.
  std::set<std::string> Table;
  for (const TWindowKind& K : SingleWindowKinds()) Table.insert(K.Class);
  const std::set<std::string> Generated(std::begin(windowclass::All), std::end(windowclass::All));
  EXPECT_EQ(Table, Generated);

  // Every row name a source spells out has its constant: the generator reads
  // every source that declares rows.
  const std::set<std::string> Constants(std::begin(mnu::All), std::end(mnu::All));
  std::set<std::string> Spelt;
  for (const TLiteral& L : ProductLiterals())
    if (IsMenuName(L.Text)) Spelt.insert(L.Text);
  for (const std::string& Name : Rows) {
    if (Spelt.count(Name)) {
      EXPECT_TRUE(Constants.count(Name)) << Name << " is a row with no constant";
    }
  }
}

TEST(MenuNamesTest, TheLiteralReaderSkipsCommentsAndCharacters) {
  // The reader's own cases: what it must see, with its call, and what not.
  const std::string Source =
      "// \"mnuInComment\"\n"
      "/* \"mnuInBlock\"\n \"mnuInBlock2\" */\n"
      "char Q = '\"'; char P = '('; int N = 1'000;\n"
      "Item(\"mnuOne\"); SetWindow( \"TF1\", W);\n"
      "auto R = R\"x(\"mnuRaw\")x\"; f(\"a\\\"b\");\n"
      "AddItem(this, F(1, 2), \"mnuThird\"); T X{\"mnuBrace\"};\n";
  const std::vector<TLiteral> L = Literals("x.cpp", Source);
  ASSERT_EQ(L.size(), 5u);
  const struct {
    const char* Text;
    const char* Callee;
    bool First;
    int Line;
  } Cases[] = {
      {"mnuOne", "Item", true, 5},     {"TF1", "SetWindow", true, 5}, {"a\\\"b", "f", true, 6},
      {"mnuThird", "AddItem", false, 7}, {"mnuBrace", "", true, 7},
  };
  for (size_t I = 0; I < L.size(); ++I) {
    EXPECT_EQ(L[I].Text, Cases[I].Text) << I;
    EXPECT_EQ(L[I].Callee, Cases[I].Callee) << I;
    EXPECT_EQ(L[I].First, Cases[I].First) << I;
    EXPECT_EQ(L[I].Line, Cases[I].Line) << I;
  }
}

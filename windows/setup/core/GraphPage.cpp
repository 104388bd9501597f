/*
 * Ties the page's controls to the graph window's menu items through fixed tables, and works out
 * the page's state from those items. Item states come in through the two callbacks of
 * TGraphItemState, so nothing here touches a window. The section list is the one thing changed in
 * place: it grows from the track's sections and takes its check marks from the window's section
 * items.
 */
#include "windows/setup/core/GraphPage.h"

#include <algorithm>
#include <cctype>

// The order of the entries is part of the contract, since GraphRadioIndex returns a position in
// it. The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid.
const std::vector<TGraphRadioRow>& GraphRadioRows() {
  static const std::vector<TGraphRadioRow> Rows = {
      {"rdoGraphType",
       "Analysis Type",
       {{"Laptime Analysis", "mnuLapTimeAnalysis"},
        {"Gap Analysis", "mnuGapAnalysis"},
        {"Gap On Track Analysis", "mnuGapOnTrackAnalysis"},
        {"Tow Analysis", "mnuTowAnalysis"},
        {"Lap - Accumulative", "mnuLapDiffAnalysis"},
        {"Lap - by Sections", "mnuLapAnalysis"},
        {"Section Analysis", "mnuSectionAnalysis"}}},
      {"rdoBaseLap",
       "Base Lap",
       {{"P1 Best Lap", "mnuBaseLapBestLap"},
        {"P1 Optimal Lap", "mnuBaseLapOptimalLap"},
        {"P1 Rolling Lap", "mnuBaseLapRollingLap"},
        {"Team Best Lap", "mnuBaseLapTeamBestLap"},
        {"Team Optimal Lap", "mnuBaseLapTeamOptimalLap"},
        {"Team Rolling Lap", "mnuBaseLapTeamRollingLap"},
        {"Specific Car/Lap", "mnuBaseLapSpecificLap"},
        {"Zero", "mnuBaseLapZero"}}},
      {"rdoCompareLap",
       "Compare Lap",
       {{"Best Lap", "mnuCompareBestLap"},
        {"Optimal Lap", "mnuCompareOptimalLap"},
        {"Rolling Lap", "mnuCompareRollingLap"},
        {"Current Lap", "mnuCompareCurrentLap"},
        {"Specific Lap", "mnuCompareSpecificLap"}}},
      {"rdoGapAnalysisBaseLap",
       "Gap Analysis Base Lap",
       {{"vs Lap Leader", "mnuvsLapLeader"},
        {"vs Current Leader", "mnuvsCurrentLeader"},
        {"vs Specific Car", "mnuvsSpecificCar"},
        {"vs Average Lap", "mnuvsAverageLap"}}},
  };
  return Rows;
}

// Item decides more than the click: GraphControlsShown hides a box whose item is not visible,
// ckDriverName excepted.
const std::vector<TGraphCheckRow>& GraphCheckRows() {
  static const std::vector<TGraphCheckRow> Rows = {
      {"ckDriverName", "Driver Name", "mnuChartDriverName", true},
      {"ckGraphSpeed", "Graph Speed", "mnuGraphAsSpeed", true},
      {"ckLapBehindLeader", "Lap Behind Leader", "mnuLapBehindLeader", true},
      {"ckYellowLaps", "Yellow Laps", "mnuYellowLaps", true},
      {"ckPitStops", "Pit Stops", "mnuPitStops", true},
      {"ckLapStatus", "Lap Status", "mnuLapStatus", true},
      {"ckvsTOD", "vs Time Of Day", "mnuvsTimeOfDay", true},
      {"ckExcludeTow", "Exclude Tow", "mnuExcludeTow", true},
      {"ckSortByTime", "Sort By Time", "mnuSortByLapTimes", true},
      {"ckCautionOffSet", "Caution Offset", "mnuCautionOffset", true},
      {"ckLeaderOnTop", "Leader On Top", "mnuLeaderOnTop", false},
  };
  return Rows;
}

// Of these buttons, btnAddVirtualCar and btnSetMinMax also get an entry from GraphControlsShown
// under the same names; the others get none.
const std::vector<TGraphButtonRow>& GraphButtonRows() {
  static const std::vector<TGraphButtonRow> Rows = {
      {"btnShowGraph", "Open Window", ""},
      {"btnAdvancedOptions", "Advanced Options", "mnuChartEditor"},
      {"btnSaveGraphSettings", "Save Settings", "mnuSaveChartSettings"},
      {"btnLoadGraphSettings", "Load Settings", "mnuLoadChartSettings"},
      {"btnPrint", "Print", "mnuPrint"},
      {"btnClearAllCars", "Clear All Cars", "mnuClearAllCars"},
      {"btnSelectAllCars", "Select All Cars", "mnuSelectAllCars"},
      {"btnSelectMyClass", "Select My Class", "mnuMyClass"},
      {"btnAddVirtualCar", "Add Virtual Car", "mnuAddVirtualCar"},
      {"btnSetMinMax", "Set Min/Max", "mnuSetMinMax"},
  };
  return Rows;
}

// If both Gap Analysis and Tow Analysis were checked, the result would be 1, the earlier position.
// A result of 0 can mean the first entry, nothing checked, or no Checked callback.
int32_t GraphRadioIndex(const TGraphRadioRow& Row, const TGraphItemState& S) {
  for (size_t I = 0; I < Row.Entries.size(); ++I)
    if (S.Checked && S.Checked(Row.Entries[I].second)) return static_cast<int32_t>(I);
  return 0;
}

// An unset callback counts as "no" for every item, so an empty state leaves only ckDriverName
// shown. rdoGraphType gets no entry in the map.
std::map<std::string, bool> GraphControlsShown(const TGraphItemState& S) {
  const auto Visible = [&S](const char* Item) { return S.Visible && S.Visible(Item); };
  const auto Checked = [&S](const char* Item) { return S.Checked && S.Checked(Item); };
  std::map<std::string, bool> Shown;
  // The box name is turned into a std::string because comparing two const char* would compare
  // addresses, not text.
  for (const TGraphCheckRow& R : GraphCheckRows())
    Shown[R.Box] = std::string(R.Box) == "ckDriverName" || Visible(R.Item);
  Shown["rdoBaseLap"] = Visible("mnuSelectBaseLap");
  Shown["rdoCompareLap"] = Visible("mnuSelectLap");
  // These follow the checked analysis type rather than an item's visibility, so the map has to be
  // worked out again when the type changes.
  Shown["rdoGapAnalysisBaseLap"] = Checked("mnuGapAnalysis");
  Shown["btnAddVirtualCar"] = Checked("mnuGapAnalysis");
  Shown["SectionList"] = Checked("mnuSectionAnalysis");
  Shown["edtMaxLaps"] = Visible("mnuMaxLaps");
  Shown["btnSetMinMax"] = Visible("mnuSetMinMax");
  return Shown;
}

namespace {

// Every "&" is dropped, so "&Turn 1" and "turn 1" both fold to "turn 1". The cast to unsigned char
// is needed because std::tolower is undefined for negative values other than EOF.
std::string Folded(const std::string& S) {
  std::string Out;
  for (char C : S)
    if (C != '&') Out += static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Out;
}

}  // namespace

bool CaptionsMatch(const std::string& A, const std::string& B) { return Folded(A) == Folded(B); }

// Entries already in List are kept and reused, so repeated calls with the same track add nothing
// new.
void AddGraphSections(std::vector<TGraphSectionEntry>& List, const std::vector<TTrackSection>& Track,
                      const std::vector<std::pair<std::string, bool>>& SectionItems) {
  for (const TTrackSection& S : Track) {
    // Pit sections (a "P" in the type) and speed traps (the decoder's "T") are left out.
    if (S.SectionType.find('P') != std::string::npos || S.SectionType == "T") continue;
    // Aliases are compared exactly here, while the item captions below are matched without case or
    // "&": "S1" and "s1" become two entries, and an item "s1" checks both.
    auto It = std::find_if(List.begin(), List.end(), [&S](const TGraphSectionEntry& E) { return E.Alias == S.Alias; });
    if (It == List.end()) {
      List.push_back({S.Alias, false});
      // push_back may move the vector's storage, so the iterator is taken afresh.
      It = List.end() - 1;
    }
    // Runs for old entries as well as new ones, so an item checked since the last call is picked
    // up.
    for (const auto& [Caption, Checked] : SectionItems)
      if (Checked && CaptionsMatch(Caption, S.Alias)) It->Checked = true;
  }
}

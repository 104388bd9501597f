/*
 * Holds the state and logic of a setup dialog without drawing anything: each control is a named
 * record, and much of the rest of the program is reached through optional callbacks in FLinks.
 * Static tables tie controls to menu items, settings and commands. FormCreate primes the controls,
 * RefreshSettings loads them, and handlers such as Changed, FieldChanged and Pressed carry edits
 * back to their owners. The averaging count and session filter are shared with the feed and
 * accessed under FeedBufferLock. Loading can itself run handlers, so RefreshSettings guards
 * against nested loads.
 */
#include "windows/setup/core/SetupCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "common/Colors.h"
#include "common/Cp1252.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "model/SectionBests.h"
#include "model/Settings.h"
#include "model/ViewModel.h"
#include "platform/db/DbDatabase.h"
#include "platform/ui/core/MenuItems.h"

namespace {

using CW = TCheckWrite;

const char* const kTowMessage = "Error updating TowFlter, reset to original value. Please try again.";

// The hidden telemetry thresholds.
const char* const kHiddenEdits[] = {"edtDiffThreshold", "edtBrakeThreshold", "edtThrottleThreshold",
                                    "edtSteeringThreshold"};

// Reads a stored colour written in decimal or in hex after a '$'. The low byte is red, so "255"
// and "$0000FF" both give pure red. Blank text, or decimal text that does not parse, yields
// Default.
TColor ColorOfText(const std::string& Text, TColor Default) {
  const std::string T = Trim(Text);
  if (T.empty()) return Default;
  int64_t V = 0;
  if (T[0] == '$') {
    V = static_cast<int64_t>(std::strtoll(T.c_str() + 1, nullptr, 16));
    return static_cast<TColor>(V);
  }
  return TryStrToInt64(T, V) ? static_cast<TColor>(V) : Default;
}

// Stored times are seconds * 1000 * TimeFactor: with a factor of 10, 1.5 seconds is stored as
// 15000. Decimals is the number of places used when showing them.
struct TTimeBase {
  int32_t TimeFactor = 1;
  int32_t Decimals = 3;
};

// Copies both values out, so the read guard is released before the caller goes on. A factor of
// zero or less becomes 1, because callers divide by it.
TTimeBase TimeBase() {
  TModelReadGuard Guard;
  const TSessionInfo& S = Guard.View().LiveSession();
  return {S.TimeFactor > 0 ? S.TimeFactor : 1, S.Decimals};
}

bool ReadSeconds(const std::string& Text, double& Seconds) { return TryStrToFloat(Trim(Text), Seconds); }

}  // namespace

// ---- The tables -----------------------------------------------------------

const std::vector<TCheckRow>& SetupCheckRows() {
  // This table drives the constructor, FormCreate, LoadGeneral and Changed, so a new box with a
  // menu item needs a row here and no code of its own. The Inverse modes are for boxes worded
  // "show" whose menu item is worded "hide", so box and item hold opposite values. The static is
  // built on the first call, and the returned reference stays valid afterwards.
  static const std::vector<TCheckRow> Rows = {
      {"tabGeneral", "ckMetric", "Metric", "mnuMetric", CW::Toggle, true},
      {"tabGeneral", "ckShowMinutes", "m:ss.zzz", "mnuShowMinutes", CW::Toggle, true},
      {"tabGeneral", "ckGridBorders", "Grid Borders", "mnuGridborders", CW::Toggle, true},
      {"tabGeneral", "ckShadeRows", "Shade Rows", "mnuShadeRows", CW::Toggle, true},
      {"tabGeneral", "ckLockDocking", "Lock Docking", "mnuDisableDocking", CW::Click, false},
      {"tabGeneral", "ckAlternateSectionNames", "Alternate Section Names", "mnuUseAlternateSectionNames", CW::Toggle,
       true},
      {"tabGeneral", "ckDeltaPercentage", "Delta %", "mnuDeltaPercentage", CW::Toggle, true},
      {"tabGeneral", "ckSectionRankByPercent", "Section Rank by %", "mnuSectionRankByPercent", CW::Toggle, true},
      {"tabGeneral", "ckExcludeOtherClasses", "Exclude Other Classes", "mnuExcludeOtherClasses", CW::Toggle, true},
      {"tabGeneral", "ck01ms", "0.1 ms precision", "", CW::None, true},
      {"tabGeneral", "ckDontLogTelemetry", "Don't Log Telemetry", "", CW::None, true},
      {"tabGeneral", "ckDoubleBuffer", "Double Buffer", "", CW::DoubleBuffer, true},
      {"tabResults", "ckFullName", "Full Name", "mnuFullName", CW::Toggle, true},
      {"tabResults", "ckResultsShowAsSpeed", "Show As Speed", "mnuResultsShowAsSpeed", CW::Toggle, true},
      {"tabResults", "ckSortByQRank", "Sort by QRank", "mnuSortbyQRank", CW::Toggle, true},
      {"tabResults", "ckCarColorRows", "Car Color Row", "mnuCarColorRows", CW::Toggle, true},
      {"tabResults", "ckIncludeTowCar", "Include Tow Car", "mnuIncludeTowCar", CW::Toggle, true},
      {"tabLiveSections", "ckTrackSections", "Track Sections (Sn/Tn)", "mnuSnTn", CW::Toggle, false},
      {"tabLiveSections", "ckIntermediateSections", "Intermediates (In)", "mnuIn", CW::Toggle, false},
      {"tabLiveSections", "ckLogicalSections", "Logical Sections (Ln)", "mnuLn", CW::Toggle, false},
      {"tabLiveSections", "ckPitSections", "Pit Sections (Pn/Pxx)", "mnuPn", CW::Toggle, false},
      {"tabLiveSections", "ckSpeedSections", "Speed Traps", "mnuSpeedSections", CW::Toggle, false},
      {"tabLiveSections", "ckCustomSections", "Custom Sections", "mnuCustomSections", CW::Toggle, false},
      {"tabLiveSections", "ckTelemetryFields", "Telemetry Fields", "mnuTelemetry", CW::Toggle, false},
      {"tabLiveSections", "ckBasicFieldsOnly", "Basic Fields Only", "mnuBasicFieldsOnly", CW::Toggle, false},
      {"tabLiveSections", "ckResetOnNewSession", "Reset on New Session", "mnuResetonNewSession", CW::Toggle, false},
      {"tabLiveSections", "ckLiveSectionShowAllCars", "Show All Cars", "mnuShowAllLiveSections", CW::Toggle, false},
      {"tabLiveSections", "ckLiveSectionShowAsSpeed", "Show As Speed", "mnuAllAsSpeed", CW::Click, false},
      {"tabLiveSections", "ckHideDeltas", "Hide Deltas", "mnuHideDeltas", CW::Toggle, false},
      {"tabLiveSections", "ckOnlyDeltas", "Only Deltas", "mnuOnlyDeltas", CW::Toggle, false},
      {"tabLiveSections", "ckClearSectionsOnNewLap", "Clear Sections on New Lap", "mnuClearSectionsonNewLap",
       CW::Toggle, false},
      {"tabLiveSections", "ckByTrackPosition", "Sort By Track Position", "mnuLiveSectionsByTrackPosition", CW::Toggle,
       false},
      {"tabLiveSections", "ckUseProjForP1", "\u00b1 P1 = Proj - P1 Time", "mnuUseProjTimeForP1", CW::Toggle, false},
      {"tabLiveSections", "ckShowFastestSplits", "Fastest Splits Table", "mnuHideFastestSplits", CW::InverseToggle,
       false},
      {"tabLiveSections", "ckShowTeamCurrentLap", "Team Current Lap Row", "mnuHideLiveTeam", CW::InverseLayout, false},
      {"tabLiveSections", "ckShowDeltaRank", "Delta Rank", "mnuHideDeltaRank", CW::InverseLayout, false},
      {"tabLiveSections", "ckShowTeamCar", "Team Car Comparisons", "mnuHideTeamCar", CW::InverseLayout, false},
  };
  return Rows;
}

const std::vector<TRadioRow>& SetupRadioRows() {
  // The position of an entry is the index of its radio button, so reordering entries changes what
  // a stored index means. For the CheckFastest row, LoadGeneral assumes that "mnuvsOptimal" is
  // entry 0 and the other choice entry 1.
  static const std::vector<TRadioRow> Rows = {
      {"tabGeneral",
       "rdoRaceType",
       "Time/Distance Race",
       {{"Time/Distance Race", "mnuTimeDistanceRace"}, {"Timed Race", "mnuTimedRace"}, {"Distance Race", "mnuDistanceRace"}},
       TRadioWrite::Click,
       true},
      {"tabLiveSections",
       "rdoDeltaCalculation",
       "Delta Calculation",
       {{"Delta vs. Session Best Splits", "mnuVsBS"},
        {"Delta vs. Personal Best Lap", "mnuVsBL"},
        {"Delta vs. P1 Best Lap", "mnuVsP1"}},
       TRadioWrite::CheckToggle,
       false},
      {"tabLiveSections",
       "rdoFastestSplits",
       "Best Splits Comparison",
       {{"vs Session Optimal", "mnuvsOptimal"}, {"vs P1 Optimal", "mnuvsP1Optimal"}},
       TRadioWrite::CheckFastest,
       false},
  };
  return Rows;
}

const std::vector<TFieldRow>& SetupFieldRows() {
  // FieldChanged looks up here where a committed edit is stored. ApplySettings has a table of its
  // own, so an edit that both should write needs a row in each. The Model row has no section or
  // key because its value goes to the global LapsToAverage.
  static const std::vector<TFieldRow> Rows = {
      {"edtLiveSectionDigits", "LiveSections", "Digits", TEditValue::Whole},
      {"edtReportDigits", "Reports", "Digits", TEditValue::Whole},
      {"edtPitStopDigits", "PitStops", "Digits", TEditValue::Whole},
      {"edtResultsDigits", "SessionResults", "Digits", TEditValue::Whole},
      {"edtHoldTime", "SessionResults", "HoldTime", TEditValue::SecondsReal},
      {"edtLapsToAverage", "", "", TEditValue::Model},
      {"edtTowThreshold", "SessionResults", "TowThreshold", TEditValue::Seconds},
  };
  return Rows;
}

const std::vector<TLabelRow>& SetupLabelRows() {
  // An empty colour key means that the colour is not read from the settings; LoadGeneral takes it
  // from the looks callback instead. A row may list several commands, which LabelClicked runs in
  // the order given here.
  static const std::vector<TLabelRow> Rows = {
      {"labTitleColor", "Column Title Color", "Title", {"setTitleColor"}, true, true},
      {"labSessionBestColor", "Session Best Color", "SessionBest", {"SetSessionBestColor"}, false, true},
      {"labPersonalBestColor", "Personal Best Color", "PersonalBest", {"SetPersonalBestColor"}, true, true},
      {"labTeamColor", "Team Color", "TeamCar", {"SetTeamCarColor"}, true, true},
      {"labFollowCarsColor", "Follow Cars Color", "Highlight", {"setHighlightColor"}, true, true},
      {"labFlashColor", "Flash Color", "", {"SetFlashColor"}, false, true},
      {"labLappedCarColor", "Lapped Car Color", "LappedCar", {"SetLappedCarColor"}, true, true},
      {"labShadeColor", "Shade Color", "Shaded", {"setShadeColor"}, true, true},
      {"labBackgroundColor", "Background color", "", {"SetBackgroundColor"}, false, false},
      {"labAnnouncements",
       "Announcements",
       "",
       {"SetAnnouncementHightlightColor", "SetAnnouncementFont"},
       true,
       true},
      {"labResultsFont", "Results Font", "", {"setFont"}, true, true},
      {"labLiveSectionsFont", "Live Sections Font", "", {"SetLiveSectionsFont"}, true, true},
  };
  return Rows;
}

// Keeps the wanted font colour while it stands out from the background, and otherwise falls back
// to white or black.
TColor ReadableLabelColor(TColor Background, TColor Font) {
  // The brightness measure on the 0..255 scale (the common one is 0..100).
  const double B = ColorBrightness(Background) * 2.55;
  const double F = ColorBrightness(Font) * 2.55;
  // 51 on this scale is 20 points of the common measure. Background 80 and font 90 become 204 and
  // 229.5, only 25.5 apart, so the font turns black. Background 10 and font 15 become 25.5 and
  // 38.25, and as the background is below 50 the font turns white.
  if (std::fabs(B - F) >= 51) return Font;
  return B < 50 ? 0x00FFFFFF : 0x00000000;
}

// Chooses black or white as the background on which a sample in the given font colour can be read.
TColor FontSampleBackground(TColor Font) {
  // By the light the eye sees in the colour (blue looks dark, yellow light).
  const TColor C = ColorToRGB(Font);
  // Pure blue scores 0.114 * 255, about 29, and gets a white background; yellow scores about 226
  // and gets a black one. The masks take red from the low byte, then green, then blue.
  const double Luma = 0.299 * (C & 0xFF) + 0.587 * ((C >> 8) & 0xFF) + 0.114 * ((C >> 16) & 0xFF);
  return Luma >= 128 ? 0x00000000 : 0x00FFFFFF;
}

// Turns a stored time into seconds text, rounded to Precision significant digits and then written
// with Decimals places. With a factor of 10, 1234567 units are 123.4567 seconds; six digits leave
// 123.457, which four places show as "123.4570".
std::string SecondsText(double Units, int32_t Precision, int32_t Decimals) {
  const TTimeBase T = TimeBase();
  double Seconds = Units / 1000.0 / T.TimeFactor;
  // Zero has no logarithm, so it skips the rounding; a Precision of 0 turns the rounding off.
  if (Seconds != 0 && Precision > 0) {
    const int Magnitude = static_cast<int>(std::floor(std::log10(std::fabs(Seconds)))) + 1;
    // Magnitude counts the digits before the decimal point, 3 for 123.4567, so three of six digits
    // remain for the fraction. For values below 0.1 it is negative and more places are kept.
    const int Keep = Precision - Magnitude;
    const double Scale = std::pow(10.0, Keep);
    Seconds = std::round(Seconds * Scale) / Scale;
  }
  return FormatFixed(Seconds, std::max(0, Decimals));
}

// ---- The dialog -------------------------------------------------------------

TSetupCore::TSetupCore(TSetupLinks Links) : FLinks(std::move(Links)) {
  // Naming a control creates its record, so these loops build the boxes, radio groups and labels
  // that the tables describe.
  for (const TCheckRow& R : SetupCheckRows()) Control(R.Control).Kind = TControlKind::Check;
  for (const TRadioRow& R : SetupRadioRows()) {
    TControlState& C = Control(R.Control);
    C.Kind = TControlKind::Radio;
    for (const auto& E : R.Entries) C.Items.emplace_back(E.first);
  }
  for (const TLabelRow& R : SetupLabelRows()) {
    TControlState& C = Control(R.Control);
    C.Kind = TControlKind::Label;
    C.Text = R.Caption;
  }
  // Starting texts only. LoadAddress replaces the address and port while the feed runs, and
  // LoadGeneral replaces the maximum lap time on each load.
  Control("edtAddress").Text = "000.000.000.000";
  Control("edtPort").Text = "50003";
  Control("edtMaxLapTime").Text = "0:00.0000";
  Control("cbxFieldType").Items = {"BL_", "BLD_", "BS_", "BSD_"};
  // "Select" is none of the four types, and CustomResultsKey refuses it as a section, so a custom
  // field cannot be added until both boxes are set.
  Control("cbxFieldType").Text = "Select";
  Control("cbxFieldSection").Text = "Select";
  Control("lbxFields").Kind = TControlKind::List;
  Control("lbxSelected").Kind = TControlKind::List;
}

// Creates a default record for a name not seen before. Code that must know whether a control
// exists has to ask FControls itself, as ApplySettings does.
TControlState& TSetupCore::Control(const std::string& Name) { return FControls[Name]; }

void TSetupCore::Notify() {
  if (Changed_) Changed_();
}

// Without a menu each item counts as unchecked, which makes the boxes of Inverse rows load as
// checked.
bool TSetupCore::ItemChecked(const std::string& Item) const {
  return FLinks.Menu && IsChecked(*FLinks.Menu, Item);
}

void TSetupCore::SetItem(const std::string& Item, bool Checked) {
  if (FLinks.Menu) ::SetChecked(*FLinks.Menu, Item, Checked);
}

void TSetupCore::Toggle(const std::string& Item) {
  if (FLinks.ToggleMenuItem) FLinks.ToggleMenuItem(Item);
}

std::string TSetupCore::Setting(const char* Section, const char* Key) const {
  return FLinks.Setting ? FLinks.Setting(Section, Key) : std::string();
}

// A missing callback counts as a failed write, so callers paint the edit as bad instead of
// reporting success.
bool TSetupCore::SetSetting(const char* Section, const char* Key, const std::string& Value) {
  return FLinks.SetSetting && FLinks.SetSetting(Section, Key, Value);
}

// Primes the boxes and radio groups once, but reads the address history each time it is called.
void TSetupCore::FormCreate() {
  // The boxes start as their owners stand, so the first load runs no handler.
  if (!FCreated) {
    FCreated = true;
    for (const TCheckRow& R : SetupCheckRows()) {
      // These rows have no menu item to read, so their boxes keep the state they have.
      if (*R.Item == '\0' || R.Write == CW::DoubleBuffer) continue;
      const bool Inverse = R.Write == CW::InverseToggle || R.Write == CW::InverseLayout;
      // With two booleans, != flips the value when Inverse is true: an unchecked "hide" item gives
      // a checked "show" box.
      Control(R.Control).Checked = ItemChecked(R.Item) != Inverse;
    }
    for (const TRadioRow& R : SetupRadioRows())
      for (size_t I = 0; I < R.Entries.size(); ++I)
        if (ItemChecked(R.Entries[I].second)) {
          Control(R.Control).Index = static_cast<int32_t>(I);
          break;
        }
  }
  // The history file's lines replace the list when the file is there.
  std::error_code Ec;
  // The error_code overload keeps a missing or unreadable path from throwing.
  if (FLinks.HistoryFile && std::filesystem::is_regular_file(FLinks.HistoryFile(), Ec)) {
    // Load returns early without touching the items if the file cannot be opened, so clearing
    // first keeps the old addresses from staying on.
    FHistory.Items.clear();
    FHistory.Load(FLinks.HistoryFile());
  }
  Control("edtAddress").Items = FHistory.Items;
  Notify();
}

void TSetupCore::FormShow() {
  // The button needs both the callback and a positive answer from it; Pressed asks again at the
  // click.
  Control("btnLaunchTS").Enabled = FLinks.SupplierExists && FLinks.SupplierExists();
  RefreshSettings();
}

// Loads all controls from their owners. A load can run handlers, and these can lead back here.
// Such a nested call only sets FPending and returns, and the outer call then loads a second time,
// so handlers cannot cause endless recursion.
void TSetupCore::RefreshSettings() {
  if (FDepth > 0) {
    FPending = true;
    return;
  }
  ++FDepth;
  FPending = false;
  Load();
  // A handler that ran while loading asked for a load: once more.
  if (FPending) {
    FPending = false;
    Load();
  }
  // A request raised during the second load is dropped on purpose: handlers that ask for a load
  // each time would otherwise keep this going for ever.
  FPending = false;
  --FDepth;
  Notify();
}

// Go through RefreshSettings and not directly here, since that is where nested loads are held back
// and the listener is told.
void TSetupCore::Load() {
  ++FLoads;
  LoadGeneral();
  LoadResults();
  LoadLiveSections();
  LoadAddress();
  LoadFonts();
}

// Shows a value read from its owner. An equal value returns at once, so the handler runs only on a
// real change; this is what ends the cycle of load, handler and load again.
void TSetupCore::LoadCheck(const std::string& Name, bool Value, bool KeepHandler) {
  TControlState& C = Control(Name);
  if (C.Checked == Value) return;
  C.Checked = Value;
  // A handler left attached writes the loaded value back to its owner.
  if (KeepHandler) Changed(Name);
}

// Same rule as LoadCheck, for the index of a radio group.
void TSetupCore::LoadRadio(const std::string& Name, int32_t Index, bool KeepHandler) {
  TControlState& C = Control(Name);
  if (C.Index == Index) return;
  C.Index = Index;
  if (KeepHandler) Changed(Name);
}

// Fills the check boxes and radio groups of all pages, since their tables are shared, and then the
// edits, counters and label colours.
void TSetupCore::LoadGeneral() {
  const TTimeBase T = TimeBase();
  for (const TCheckRow& R : SetupCheckRows()) {
    if (*R.Item == '\0' || R.Write == CW::DoubleBuffer) continue;
    const bool On = ItemChecked(R.Item);
    const bool Inverse = R.Write == CW::InverseToggle || R.Write == CW::InverseLayout;
    // This box stays hidden and unchecked whatever its menu item says. It is set directly and not
    // through LoadCheck, so the handler does not run and the menu item keeps its state.
    if (std::string_view(R.Control) == "ckTelemetryFields") {
      Control(R.Control).Visible = false;
      Control(R.Control).Checked = false;
      continue;
    }
    LoadCheck(R.Control, Inverse ? !On : On, R.KeepHandler);
  }
  Control("ck01ms").Visible = false;
  if (FLinks.Menu) {
    const TMenuItem Item = FLinks.Menu->Find("mnuExcludeOtherClasses");
    // The box follows the visibility of its menu item, and an item the menu does not know hides
    // it. With no menu at all the visibility is left alone.
    Control("ckExcludeOtherClasses").Visible = Item != NoMenuItem && FLinks.Menu->Visible(Item);
  }
  for (const TRadioRow& R : SetupRadioRows()) {
    int32_t Index = -1;
    // The first checked item wins, as in FormCreate, should several be checked at once.
    for (size_t I = 0; I < R.Entries.size() && Index < 0; ++I)
      if (ItemChecked(R.Entries[I].second)) Index = static_cast<int32_t>(I);
    // This group always gets a selection: anything but a checked "mnuvsOptimal" counts as the
    // second choice.
    if (R.Write == TRadioWrite::CheckFastest) Index = ItemChecked("mnuvsOptimal") ? 0 : 1;
    if (Index < 0) continue;  // none checked: unchanged
    LoadRadio(R.Control, Index, R.KeepHandler);
  }
  // Shown with at most six significant digits. Text that is not a number counts as 0.
  Control("edtMaxLapTime").Text = SecondsText(StrToFloatDef(Setting("SessionResults", "MaxLapTime"), 0), 6, T.Decimals);
  Control("edtFollowCars").Text = Setting("Team", "TeamCars");
  Control("edtTowThreshold").Text =
      SecondsText(StrToFloatDef(Setting("SessionResults", "TowThreshold"), 0), 6, T.Decimals);
  Control("edtReportDigits").Text = Setting("Reports", "Digits");
  {
    // The lock covers both globals. The filter is held in Windows-1252 and the controls in UTF-8,
    // hence the conversion here and its reverse in TextChanged.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Control("edtLapsToAverage").Text = std::to_string(::LapsToAverage);
    Control("edtSessionFilter").Text = Cp1252ToUtf8(::SessionFilter);
  }
  TControlState& Rows = Control("edtRowsToGroup");
  const std::string Shade = Setting("Layout", "RowsToShade");
  // Only a differing value runs the handler, which may store a corrected one: "-3" is shown as it
  // is but written back as 1, and the next load then shows "1".
  if (Rows.Text != Shade) {
    Rows.Text = Shade;
    TextChanged("edtRowsToGroup");
  }
  for (const char* E : kHiddenEdits) Control(E).Visible = false;
  Control("edtLogPath").Text = Setting("Log", "Path");
  Control("edtDatabasePath").Text = Setting("Database", "Path");
  Control("labInCount").Text = std::to_string(FLinks.InCount ? FLinks.InCount() : 0);
  const TSetupLooks Looks = FLinks.Looks ? FLinks.Looks() : TSetupLooks{};
  for (const TLabelRow& R : SetupLabelRows()) {
    TControlState& C = Control(R.Control);
    TColor Color = C.Color;
    // The present colour is the fallback, so a blank setting leaves the label as it was.
    if (*R.ColorKey) Color = ColorOfText(Setting("Colors", R.ColorKey), C.Color);
    const std::string_view N = R.Control;
    // These labels have no colour key, so the colours actually in use are taken from the looks.
    if (N == "labFlashColor") Color = Looks.FlashColor;
    if (N == "labAnnouncements") Color = Looks.AnnouncementColor;
    if (N == "labBackgroundColor") Color = Looks.WindowColor;
    if (N == "labResultsFont") Color = Looks.WindowColor;
    if (N == "labLiveSectionsFont") Color = Looks.LiveSectionsColor;
    C.Color = Color;
    // The result is stored and used as the wanted font colour next time. Once replaced by white or
    // black, the font stays so until it lacks contrast again, and does not return to its first
    // colour.
    C.FontColor = ReadableLabelColor(Color, C.FontColor);
  }
}

// Sets the fonts of the three labels that show a sample. With no looks callback they get the
// default-built ones.
void TSetupCore::LoadFonts() {
  const TSetupLooks Looks = FLinks.Looks ? FLinks.Looks() : TSetupLooks{};
  Control("labResultsFont").Font = Looks.ResultsFont;
  Control("labLiveSectionsFont").Font = Looks.LiveSectionsFont;
  Control("labAnnouncements").Font = Looks.AnnouncementsFont;
}

void TSetupCore::LoadResults() {
  if (FLinks.ResultsLayout) {
    // Works on a copy of the layout, so nothing reaches the grid unless it is handed back through
    // SetResultsLayout.
    TColumnLayout Layout = FLinks.ResultsLayout();
    // Handed back only when the load dropped untitled columns; an ordinary refresh leaves the grid
    // alone.
    if (LoadResultsLists(FLists, Layout) && FLinks.SetResultsLayout) FLinks.SetResultsLayout(Layout);
  }
  TControlState& Fields = Control("lbxFields");
  TControlState& Selected = Control("lbxSelected");
  Fields.Items = FLists.Available;
  Selected.Items = FLists.Selected;
  // The selection keeps its position and not its key. It is cleared only when the list has become
  // too short for it.
  if (Fields.Index >= static_cast<int32_t>(Fields.Items.size())) Fields.Index = -1;
  if (Selected.Index >= static_cast<int32_t>(Selected.Items.size())) Selected.Index = -1;
  Control("edtResultsDigits").Text = Setting("SessionResults", "Digits");
  const TTimeBase T = TimeBase();
  // Hold time has one decimal place: 25000 units with a factor of 10 are shown as "2.5".
  Control("edtHoldTime").Text =
      FormatFixed(StrToFloatDef(Setting("SessionResults", "HoldTime"), 0) / 1000.0 / T.TimeFactor, 1);
}

void TSetupCore::LoadLiveSections() {
  Control("edtLiveSectionDigits").Text = Setting("LiveSections", "Digits");
}

void TSetupCore::LoadAddress() {
  // While no feed runs, an address or port being typed survives a refresh.
  if (!FLinks.FeedRunning || !FLinks.FeedRunning()) return;
  if (FLinks.SocketAddr) Control("edtAddress").Text = FLinks.SocketAddr();
  if (FLinks.SocketPort) Control("edtPort").Text = FLinks.SocketPort();
}

// ---- Handlers ---------------------------------------------------------------

void TSetupCore::Changed(const std::string& Name) {
  for (const TCheckRow& R : SetupCheckRows()) {
    if (Name != R.Control) continue;
    // The control already holds the new state; the caller has to set it before calling this
    // handler.
    const bool On = Control(Name).Checked;
    switch (R.Write) {
      case CW::Toggle:
        // The mark goes first because Toggle passes on only the item's name, so the new state has
        // to be found in the menu.
        SetItem(R.Item, On);
        Toggle(R.Item);
        break;
      case CW::Click:
        // The item is handed over without setting its mark here, unlike in the Toggle case.
        if (FLinks.ClickItem) FLinks.ClickItem(R.Item);
        break;
      case CW::InverseToggle:
        SetItem(R.Item, !On);
        Toggle(R.Item);
        // The option handler leaves the splits panel's layout to its own handler.
        if (FLinks.LayoutSplitsPanel) FLinks.LayoutSplitsPanel();
        break;
      case CW::InverseLayout:
        // Only the mark and the panel layout change; the item's option handler is not run, which
        // is the difference from InverseToggle.
        SetItem(R.Item, !On);
        if (FLinks.LayoutSplitsPanel) FLinks.LayoutSplitsPanel();
        break;
      case CW::DoubleBuffer:
        if (FLinks.SetDoubleBuffered) FLinks.SetDoubleBuffered(On);
        break;
      case CW::None:
        break;
    }
    Notify();
    return;
  }
  for (const TRadioRow& R : SetupRadioRows()) {
    if (Name != R.Control) continue;
    const int32_t Index = Control(Name).Index;
    // An index outside the entries, such as -1 for no selection, must not be used to look up an
    // item.
    const bool Valid = Index >= 0 && Index < static_cast<int32_t>(R.Entries.size());
    const std::string Item = Valid ? R.Entries[static_cast<size_t>(Index)].second : "";
    switch (R.Write) {
      case TRadioWrite::Click:
        if (Valid && FLinks.ClickItem) FLinks.ClickItem(Item);
        break;
      case TRadioWrite::CheckToggle:
        // Marks the chosen item only; nothing here clears the marks of the other entries.
        if (Valid) SetItem(Item, true);
        Toggle(Item);
        break;
      case TRadioWrite::CheckFastest:
        if (Valid) SetItem(Item, true);
        if (FLinks.UpdateFastestSplitsMenus) FLinks.UpdateFastestSplitsMenus();
        break;
    }
    Notify();
    return;
  }
}

void TSetupCore::KeyPress(const std::string& Name, char Key) {
  // Enter commits an edit in the same way as a call to FieldChanged; other keys do nothing.
  if (Key == '\r') FieldChanged(Name);
}

// Commits one edit. The address, port and followed cars have paths of their own; the others are
// looked up in the field table, parsed and stored, and the background turns to kEditBad when
// parsing or storing fails.
void TSetupCore::FieldChanged(const std::string& Name) {
  TControlState& C = Control(Name);
  if (Name == "edtAddress" || Name == "edtPort") {
    UpdateConnectionSettings();
    return;
  }
  if (Name == "edtFollowCars") {
    if (FLinks.SetTeamCars) FLinks.SetTeamCars(C.Text);
    Notify();
    return;
  }
  // Clears the mark left by an earlier failure or by ApplySettings before the new text is judged.
  C.Color = kEditNormal;
  const auto Row = std::find_if(SetupFieldRows().begin(), SetupFieldRows().end(),
                                [&](const TFieldRow& R) { return Name == R.Control; });
  // Edits without a row, such as "edtMaxLapTime", only lose their colour here; that one is stored
  // by ApplySettings.
  if (Row == SetupFieldRows().end()) {
    Notify();
    return;
  }
  const std::string Text = Trim(C.Text);
  // An empty edit stores nothing and is not marked as bad.
  if (Text.empty()) {
    Notify();
    return;
  }
  const TTimeBase T = TimeBase();
  bool Ok = false;
  switch (Row->Value) {
    case TEditValue::Whole: {
      int32_t V = 0;
      // The parsed number is written and not the typed text, so stray spaces do not reach the
      // settings.
      Ok = TryStrToInt(Text, V) && SetSetting(Row->Section, Row->Key, std::to_string(V));
      break;
    }
    case TEditValue::Model: {
      int32_t V = 0;
      Ok = TryStrToInt(Text, V);
      if (!Ok) break;
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // Ok is already true, so an unchanged count skips the work for all cars and still counts as
      // accepted.
      if (V == ::LapsToAverage) break;
      ::LapsToAverage = V;
      // Each car's rolling average and projections again; a car that fails
      // is left as it is.
      for (TCompetitorInfo& Car : LiveCompetitors) {
        try {
          SelectViewModel(Car);
        } catch (...) {
        }
      }
      break;
    }
    case TEditValue::Seconds:
    case TEditValue::SecondsReal: {
      double Seconds = 0;
      // Infinity and NaN can pass as floating-point numbers, so they are refused separately. The
      // bound keeps the scaled value in a range that can be rounded to a whole number of units.
      Ok = ReadSeconds(Text, Seconds) && std::isfinite(Seconds) && std::fabs(Seconds) < 2.0e6;
      if (Ok) {
        // With a factor of 10, "1.5" becomes 15000 units, the reverse of what the load does.
        const int64_t Units = RoundHalfEven(Seconds * 1000.0 * T.TimeFactor);
        Ok = SetSetting(Row->Section, Row->Key, std::to_string(Units));
      }
      if (Name == "edtTowThreshold") {
        if (Ok) {
          Toggle("");
        } else {
          // The stored threshold is shown again after a failure. The early return leaves the edit
          // in its normal colour, since it then holds a valid value.
          const double Old = StrToFloatDef(Setting("SessionResults", "TowThreshold"), 0);
          C.Text = FormatFixed(Old / 1000.0 / T.TimeFactor, std::max(0, T.Decimals));
          if (FLinks.ShowMessage) FLinks.ShowMessage(kTowMessage);
          Notify();
          return;
        }
      }
      break;
    }
  }
  if (!Ok) C.Color = kEditBad;
  Notify();
}

// Runs as text changes, without waiting for Enter, and does not call Notify. Names other than
// these two are ignored.
void TSetupCore::TextChanged(const std::string& Name) {
  const std::string Text = Trim(Control(Name).Text);
  if (Name == "edtRowsToGroup") {
    int32_t V = 0;
    // Half-typed or unusable text is ignored, so the last good value stays stored; a negative
    // number is raised to 1 below.
    if (Text.empty() || Text == "0" || !TryStrToInt(Text, V)) return;
    SetSetting("Layout", "RowsToShade", std::to_string(std::max(1, V)));
  } else if (Name == "edtSessionFilter") {
    // The feed shares the filter, so it is replaced under the lock. Blank text leaves an empty
    // filter.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ::SessionFilter = Utf8ToCp1252(UpperCase(Text));
  }
}

// Runs the commands of the label's row. The delta colours label has no row; it opens another page
// instead.
void TSetupCore::LabelClicked(const std::string& Name) {
  if (Name == "labLiveSectionsDeltaColors") {
    if (FLinks.ShowPage) FLinks.ShowPage("tabTrackmap");
    return;
  }
  for (const TLabelRow& R : SetupLabelRows()) {
    if (Name != R.Control) continue;
    for (const char* Command : R.Commands)
      if (FLinks.RunCommand) FLinks.RunCommand(Command);
    // Reloads after the last command, so the labels pick up the results of all of them together.
    if (R.Reload) RefreshSettings();
    Notify();
    return;
  }
}

void TSetupCore::Pressed(const std::string& Name) {
  if (Name == "btnApply") {
    ApplySettings();
  } else if (Name == "btnResetInput") {
    if (FLinks.ResetInput) FLinks.ResetInput();
    Control("labInCount").Text = std::to_string(FLinks.InCount ? FLinks.InCount() : 0);
  } else if (Name == "btnLaunchTS") {
    // Checked again at the click, because the answer may have changed since FormShow enabled the
    // button.
    if (FLinks.SupplierExists && FLinks.SupplierExists() && FLinks.ShowSupplier) FLinks.ShowSupplier();
  } else if (Name == "btnLogBrowse" || Name == "btnDatabaseBrowse") {
    const bool Log = Name == "btnLogBrowse";
    TControlState& Edit = Control(Log ? "edtLogPath" : "edtDatabasePath");
    std::string Folder = Edit.Text;
    const char* Title = Log ? "Directory to save Log (*.log) file" : "Directory to save Database (*.abs) file";
    if (FLinks.BrowseFolder && FLinks.BrowseFolder(Title, Folder)) {
      // The stored folder ends in a slash. Only the edit changes here; ApplySettings writes the
      // path to the settings.
      if (Folder.empty() || Folder.back() != '/') Folder += '/';
      Edit.Text = Folder;
    }
  } else if (Name == "btnCleanLogs") {
    Clean(true);
  } else if (Name == "btnCleanDatabase") {
    Clean(false);
  } else {
    // Other names are treated as buttons of the results lists. ResultsEdit notifies by itself, so
    // the call below is skipped.
    ResultsEdit(Name);
    return;
  }
  Notify();
}

// ---- Feed address -------------------------------------------------------------

void TSetupCore::PointFeed(const std::string& Addr, const std::string& Port) {
  const std::string InUse = FLinks.SocketAddr ? FLinks.SocketAddr() : "";
  const std::string PortInUse = FLinks.SocketPort ? FLinks.SocketPort() : "";
  // Calling Readdress only for a real difference leaves a feed that already uses this address and
  // port undisturbed.
  if (InUse == Addr && PortInUse == Port) return;
  if (FLinks.Readdress) FLinks.Readdress(Addr, Port);
}

// Puts the address into the history, refreshes the drop-down and saves the file. False means that
// saving failed and the error was passed on; the address stays in the list in memory. With no
// history file configured the result is true.
bool TSetupCore::RecordAddress(const std::string& Addr) {
  FHistory.Record(Addr);
  Control("edtAddress").Items = FHistory.Items;
  std::string Error;
  if (FLinks.HistoryFile && !FHistory.Save(FLinks.HistoryFile(), Error)) {
    if (FLinks.ShowMessage) FLinks.ShowMessage(Error);
    return false;
  }
  return true;
}

void TSetupCore::UpdateConnectionSettings() {
  const std::string Addr = Control("edtAddress").Text;
  const std::string Port = Control("edtPort").Text;
  // With no feed running, committing the edit changes nothing and is not recorded; ApplySettings
  // does record the address in that case.
  if (Addr.empty() || !FLinks.FeedRunning || !FLinks.FeedRunning()) return;
  PointFeed(Addr, Port);
  // After a successful save the edit shows the address the feed reports, which may differ from the
  // typed one.
  if (RecordAddress(Addr) && FLinks.SocketAddr) Control("edtAddress").Text = FLinks.SocketAddr();
  Notify();
}

// Writes all edits at once: paths, numeric fields, then the feed address, and saves the program
// settings at the end. A bad field is painted and skipped, so one mistake does not hold back the
// others.
void TSetupCore::ApplySettings() {
  const TTimeBase T = TimeBase();
  SetSetting("Log", "Path", Control("edtLogPath").Text);
  SetSetting("Database", "Path", Control("edtDatabasePath").Text);
  struct TApplyRow {
    const char* Edit;
    const char* Section;
    const char* Key;
    TEditValue Value;
  };
  static const TApplyRow kRows[] = {
      {"edtResultsDigits", "SessionResults", "Digits", TEditValue::Whole},
      {"edtLiveSectionDigits", "LiveSections", "Digits", TEditValue::Whole},
      {"edtReportDigits", "Reports", "Digits", TEditValue::Whole},
      {"edtPitStopDigits", "PitStops", "Digits", TEditValue::Whole},
      {"edtHoldTime", "SessionResults", "HoldTime", TEditValue::SecondsReal},
      {"edtLapsToAverage", "", "", TEditValue::Model},
      {"edtMaxLapTime", "SessionResults", "MaxLapTime", TEditValue::Seconds},
      {"edtMaxTrackTime", "SessionResults", "MaxTrackTime", TEditValue::Seconds},
      {"edtPitTime", "PitStops", "Time", TEditValue::Seconds},
      {"edtTowThreshold", "SessionResults", "TowThreshold", TEditValue::Seconds},
  };
  for (const TApplyRow& R : kRows) {
    // An edit of a page another window hands in, or of a page not built yet.
    const bool OwnPage = FControls.count(R.Edit) > 0 && std::string_view(R.Edit) != "edtMaxTrackTime" &&
                         std::string_view(R.Edit) != "edtPitTime" && std::string_view(R.Edit) != "edtPitStopDigits";
    // An edit owned by this dialog is read from its control. Others are asked for through PageText
    // and painted through PagePaint, and skipped if no text comes back, which keeps their stored
    // setting.
    std::string Text;
    if (OwnPage) {
      Text = Control(R.Edit).Text;
    } else if (!FLinks.PageText || !FLinks.PageText(R.Edit, Text)) {
      continue;
    }
    // An empty text has no exemption here, unlike in FieldChanged, and goes through the parser
    // like any other.
    Text = Trim(Text);
    bool Ok = false;
    if (R.Value == TEditValue::Whole || R.Value == TEditValue::Model) {
      int32_t V = 0;
      Ok = TryStrToInt(Text, V);
      // Ok also takes in the result of the write, so kEditApplied means parsed and stored.
      if (Ok && R.Value == TEditValue::Whole) Ok = SetSetting(R.Section, R.Key, std::to_string(V));
      if (Ok && R.Value == TEditValue::Model) {
        // Sets only the number; the pass over the cars that FieldChanged makes is not repeated
        // here.
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        ::LapsToAverage = V;
      }
    } else {
      double Seconds = 0;
      Ok = ReadSeconds(Text, Seconds) && std::isfinite(Seconds) && std::fabs(Seconds) < 2.0e6;
      if (Ok) Ok = SetSetting(R.Section, R.Key, std::to_string(RoundHalfEven(Seconds * 1000.0 * T.TimeFactor)));
    }
    // Each field is painted for success too, which shows which ones were taken.
    const TColor Paint = Ok ? kEditApplied : kEditBad;
    if (OwnPage)
      Control(R.Edit).Color = Paint;
    else if (FLinks.PagePaint)
      FLinks.PagePaint(R.Edit, Paint);
  }
  const std::string Addr = Control("edtAddress").Text;
  const std::string Port = Control("edtPort").Text;
  if (!Addr.empty() && FLinks.FeedRunning && FLinks.FeedRunning()) PointFeed(Addr, Port);
  {
    // Runs after the fields above are stored, and under the lock because the feed works on the
    // same data.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    RecalcAllSectionBests();
  }
  // A history that cannot be saved ends the call before the tow filter and SaveProgramSettings.
  // The values already passed to SetSetting stay set.
  if (!Addr.empty() && !RecordAddress(Addr)) {
    Notify();
    return;
  }
  Toggle("mnuTowFilter");
  if (FLinks.SaveProgramSettings) FLinks.SaveProgramSettings();
  Notify();
}

void TSetupCore::AddressCtrlDelete() {
  // Changes the list in memory and the drop-down; the file is next written when RecordAddress
  // saves it.
  if (FHistory.Remove(Control("edtAddress").Text)) Control("edtAddress").Items = FHistory.Items;
  Notify();
}

// ---- Files ------------------------------------------------------------------------

void TSetupCore::Clean(bool Logs) {
  const char* Question = Logs ? "Delete old replay files (*.log)?" : "Delete old Session files (*.abs, *.bin)?";
  if (!FLinks.AskYes || !FLinks.AskYes(Question)) return;
  std::string Folder = Control(Logs ? "edtLogPath" : "edtDatabasePath").Text;
  // Must come before the slash is added: an empty folder would turn into "/", and the files there
  // would be up for deletion.
  if (Folder.empty()) return;
  if (Folder.back() != '/') Folder += '/';
  // The running session's log and the open databases are kept.
  std::set<std::filesystem::path> InUse;
  std::error_code Ec;
  if (FLinks.FilesInUse)
    for (const std::string& F : FLinks.FilesInUse())
      if (!F.empty()) InUse.insert(std::filesystem::weakly_canonical(F, Ec));
  const std::vector<std::string> Extensions = Logs ? std::vector<std::string>{".log"}
                                                   : std::vector<std::string>{".abs", ".bin"};
  for (const std::string& Ext : Extensions) {
    std::vector<std::filesystem::path> Files;
    // A folder that cannot be read sets Ec, which ends the loop without throwing. Names are
    // collected first and deleted afterwards, so the folder does not change while it is being
    // walked.
    for (std::filesystem::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
      if (!It->is_regular_file(Ec)) continue;
      const std::filesystem::path& P = It->path();
      // The comparison is exact, so "a.LOG" does not match, nor does "a.abs-wal", whose extension
      // is ".abs-wal".
      if (P.extension() == Ext) Files.push_back(P);
    }
    std::sort(Files.begin(), Files.end());
    for (const std::filesystem::path& P : Files) {
      std::error_code Gone;
      // Every database open in the program (the session's, the weather's)
      // or in another copy of it stays, with its -wal and -shm files.
      const bool Kept = InUse.count(std::filesystem::weakly_canonical(P, Gone)) > 0 || DbDatabase::FileInUse(P.string());
      // remove returns false for a file that is already gone, so that case is reported as not
      // deleted, like a file kept in use.
      const bool Deleted = !Kept && std::filesystem::remove(P, Gone) && !Gone;
      const std::string Caption = (Deleted ? "Deleted: " : "Not Deleted: ") + Folder + P.filename().string();
      if (FLinks.SetCaption) FLinks.SetCaption(Caption);
    }
  }
}

// ---- Session Results ------------------------------------------------------------------

void TSetupCore::ResultsEdit(const std::string& Button) {
  // Without a layout there is nothing to edit. The changes below are made to a copy and reach the
  // grid only through SetResultsLayout at the end.
  if (!FLinks.ResultsLayout) return;
  TColumnLayout Layout = FLinks.ResultsLayout();
  TControlState& Fields = Control("lbxFields");
  TControlState& Selected = Control("lbxSelected");
  bool Edited = false;
  // A request left by an earlier press must not move the focus again.
  FocusRequest.clear();
  if (Button == "btnRight") {
    Edited = AddResultsField(FLists, Layout, Fields.Index);
    // The entry has left the list, and the old index would now point at its neighbour.
    if (Edited) Fields.Index = -1;
  } else if (Button == "btnLeft") {
    Edited = RemoveResultsField(FLists, Layout, Selected.Index);
    if (Edited) Selected.Index = -1;
  } else if (Button == "btnUP" || Button == "btnDown") {
    const int32_t To = MoveResultsField(FLists, Layout, Selected.Index, Button == "btnUP" ? -1 : 1);
    Edited = To >= 0;
    // The selection follows the moved key, so pressing the button again moves the same one
    // further.
    if (Edited) Selected.Index = To;
  } else if (Button == "btnAddTopLaps") {
    const std::string Text = Trim(Control("edtTopLaps").Text);
    // An empty count adds nothing and asks for the focus; "5" adds the key "TOP_5".
    if (Text.empty()) {
      FocusRequest = "edtTopLaps";
    } else {
      AppendResultsKey(FLists, Layout, "TOP_" + Text);
      Edited = true;
    }
  } else if (Button == "btnAddCustomField") {
    std::string Problem;
    const std::string Key = CustomResultsKey(Control("cbxFieldType").Text, Control("cbxFieldSection").Text, Problem);
    if (!Problem.empty()) {
      // Relies on the exact wording set by CustomResultsKey; any other problem is taken to concern
      // the section.
      FocusRequest = Problem == "Select Field Type" ? "cbxFieldType" : "cbxFieldSection";
      if (FLinks.ShowMessage) FLinks.ShowMessage(Problem);
    } else {
      AppendResultsKey(FLists, Layout, Key);
      Edited = true;
    }
  } else {
    return;
  }
  // Refused edits do not touch the grid. The lists are copied to the controls either way.
  if (Edited && FLinks.SetResultsLayout) FLinks.SetResultsLayout(Layout);
  Fields.Items = FLists.Available;
  Selected.Items = FLists.Selected;
  Notify();
}

void TSetupCore::UpdateHint(const std::string& List) {
  TControlState& C = Control(List);
  // The index may be -1, or point past the end after the list has shrunk; both clear the hint.
  const bool Valid = C.Index >= 0 && C.Index < static_cast<int32_t>(C.Items.size());
  C.Hint = Valid ? ResultsFieldHint(C.Items[static_cast<size_t>(C.Index)]) : "";
  Notify();
}

void TSetupCore::UpdateSectionsList() {
  TControlState& C = Control("cbxFieldSection");
  // Entries already in the box stay, so names from earlier calls remain selectable and only new
  // ones are added.
  if (FLinks.SectionNames) AddSectionEntries(C.Items, FLinks.SectionNames());
  Notify();
}

// Gives the fixed help text for a control name, matched exactly; a name without an entry gives an
// empty string, so callers need no check of their own.
std::string SetupControlHint(const std::string& Control) {
  static const std::map<std::string, std::string> kHints = {
      {"labTitleColor", "Double click to set table column title color"},
      {"labTeamColor",
       "Double click to set Team Color, used to highlight the first car in the Follow Cars list (aka Team Car)."},
      {"labFollowCarsColor", "Double click to set highlight color, used to highlight cars in the Follow  Cars list"},
      {"labLappedCarColor",
       "Double Click to set Lapped Car Color. Used to highlight Lap/Gap fields of lapped cars during a race."},
      {"labAnnouncements",
       "Double click to set Announcement Hightlight color. Announcement area changes to this color when new "
       "announcements are received."},
      {"labShadeColor",
       "Double click to set Shade Color for even rows when Shade Rows optin is enabled. Odd numbered rows use the "
       "background color."},
      {"labSessionBestColor", "Double click to set Session Best (P1) color, used to highlight times that are P1 or Better"},
      {"labPersonalBestColor",
       "Double click to set Personal Best color, used to highlight times that are personal best or better."},
      {"labBackgroundColor", "Double Click to set the Application background color"},
      {"labFlashColor", "Double Click to set the Flash Color, used to highlight team car that needs to pit"},
      {"edtLogPath", "Where to save log or replay files. Used to replay sessions."},
      {"edtDatabasePath", "Where to save database or session files (used to reload sessions)"},
      {"edtLapsToAverage", "Laps to use to calculate the Average Laptime used for calculating Laps To Go"},
      {"edtMaxLapTime",
       "Used to filter out slow laps from average calculations. Laptimes above Max Laptime are ignored for average "
       "laptime calculations."},
      {"edtTowThreshold", "Seconds behind previous car to use to classify if the lap was tow assisted."},
      {"edtDiffThreshold", "Seconds off pace to start highlighting"},
      {"edtReportDigits", "Precision to display in Reports"},
      {"edtBrakeThreshold", "Brake Threshold to determine brake is applied. Values below threshold are ignored."},
      {"edtThrottleThreshold",
       "Throttle Threshold to determine when the throttle is applied. Values below the threshold are ignored."},
      {"edtSteeringThreshold",
       "Threshold to determine when to consider a rapid change in steering as a 'Driving Moment'."},
      {"ckMetric", "Display distances and speeds in Metric (Km, kph) instead of Imperial units (mile, mph)"},
      {"ckGridBorders", "Draw lines to separate rows and columns in tables."},
      {"ckShowMinutes", "Display times in minutes and seconds (m:ss.zzz) instead of just seconds (s.zzz)."},
      {"ckExcludeOtherClasses",
       "Exclude other classes when calculating session best times. Reports use class leader instead of overall "
       "leader for comparisons."},
      {"ckShadeRows", "Shade even/odd rows in tables. Set Shade Color for even rows."},
      {"edtFollowCars",
       "Highlight comma delimited list of cars in reports. First car listed is the Team car, others are highlighted "
       "in the reports using the Follow Cars Color."},
      {"ckAlternateSectionNames", "Use user defined section names in place of standard section names."},
      {"rdoRaceType", "Set the type of race, if it's a Timed race, Distance race, or whichever is shorter."},
      {"edtSessionFilter", "Only process data for the specified session. Clear to disable filter."},
      {"ckSectionRankByPercent",
       "Rank Section Time Delta by % instead of time lost. Applies to Fastest Splits Summary and Track Map Analysis "
       "color coding. Default Rank by time shows where you are losing the most time while Rank by % shows which "
       "sections you are most off the pace, irregardless of the time lost."},
      {"ckDeltaPercentage",
       "Display Deltas as % instead of time or speed. Setting used in F1 - Best Splits and F4 - Best Lap reports"},
      {"ckLockDocking", "Disable docking and undocking"},
      {"edtRowsToGroup", "Number of rows to group for shading."},
      {"ckDoubleBuffer", "enable double buffered draw to improve appearance"},
      {"btnCleanLogs", "Delete old logfiles"},
      {"btnCleanDatabase", "Delete old session files"},
      {"edtAddress", "Apply to ADD, CTRL+DEL to delete"},
      {"edtPort", "Port number of Timing and Scoring data feed"},
      {"btnApply", "Apply V&K Server IP and Port changes and reconnect to the data feed."},
  };
  const auto It = kHints.find(Control);
  return It == kHints.end() ? std::string() : It->second;
}

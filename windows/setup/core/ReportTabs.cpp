/*
 * Mirrors the options, lists, edits and buttons of the report windows on the sub-tabs of a
 * settings dialog, driven by static tables that tie a control to its window and item. CheckOwners
 * decides which sub-tabs are enabled; until it has run, Show and the handlers of user input return
 * at once. Show copies the windows' state into FControls, while Clicked, ListClicked,
 * EditCommitted and Pressed carry the user's actions back through FOwners. Clicked and
 * EditCommitted read the control's new state from FControls, so the caller must store it there
 * first.
 */
#include "windows/setup/core/ReportTabs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"

namespace {

using W = TReportWrite;

constexpr const char* kShowAllHint = "Show All Competitors even if a subset is selected.";
constexpr const char* kCarColorHint = "Shade rows using specified Car colors";
constexpr const char* kExcludeHint = "Exclude other classes from the report. Overrides classes selected below.";
constexpr const char* kAllRatingsHint = "Include All Driver Ratings in report. Overrides Ratings selected below.";
constexpr const char* kSpeedHint = "Show section times as speed";

constexpr const char* kTimeCard = "TfrmTimeCard";
// Stands in the rating lists for an entry whose caption is empty. FillList puts it in and
// WriteBack turns it back into the empty caption, so both must use this one constant.
constexpr const char* kNotRated = "Not Rated";

// A double as a text that reads back to the same value.
std::string DoubleText(double V) {
  // The shortest form that reads back to the same double takes far fewer than 64 characters, so
  // the conversion cannot run out of room and its error code needs no test.
  char Buf[64];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return std::string(Buf, R.ptr);
}

// The std::string parameter makes this compare characters; two plain const char pointers compared
// with == would compare addresses.
bool Is(const char* A, const std::string& B) { return B == A; }

}  // namespace

// Addresses a single time card among several open ones: index 2 gives "TfrmTimeCard:2". The plain
// class name without an index is what the sub-tab table holds.
std::string TimeCardClass(int32_t Index) { return std::string(kTimeCard) + ":" + std::to_string(Index); }

// ---- Tables ----------------------------------------------------------------

const std::vector<TReportTab>& ReportTabRows() {
  // Built on first use and never changed afterwards, so references and pointers into it, such as
  // those Tab returns, stay valid. The lap chart row has no options window, which makes
  // CheckOwners look at its buttons' window instead. The Stints row takes its options from one
  // window and its buttons from another. The time card row leaves the show, save and copy items
  // empty, since its sub-tab has no buttons that use them.
  static const std::vector<TReportTab> Rows = {
      {"tabF1", "F1 - Best Splits", "TF1", "TF1", "mnuFastestSplits", "mnuSaveCSV", "mnuCopytoClipboard",
       "mnuSetFont", true},
      {"tabF2", "F2 - Best Traps", "TF2", "TF2", "mnuTrapSpeeds", "mnuSaveCSV", "mnuCopytoClipboard", "mnuSetFont",
       true},
      {"tabF3", "F3 - Lap Times", "TF3", "TF3", "mnuLapTimes", "mnuSaveCSV", "mnuCopyToClipboard", "mnuSetFont", true},
      {"tabF4", "F4 - Best Laps", "TF4", "TF4", "mnuFastestLaps", "mnuSaveCSV", "mnuCopytoClipboard", "mnuSetFont",
       true},
      {"tabF6", "F6 - Timecards", kTimeCard, kTimeCard, "", "", "", "mnuSetFont", false},
      {"tabF8", "F8 - Lap Chart", "", "TfrmLapChart", "mnuLapChart", "mnuSaveCSV", "mnuCopytoClipboard", "mnuSetFont",
       false},
      {"tabF9", "F9 - Running Order", "TfrmRunningOrder", "TfrmRunningOrder", "mnuRunningOrder", "mnuSaveCSV",
       "mnuCopyDatatoClipboard", "mnuFont", false},
      {"tabZU2", "ZU2 - Pit Stop Report", "TfrmPitStopAnalysis", "TfrmPitStopAnalysis", "mnuPitStopAnalysis",
       "mnuSaveCSV", "mnuCopyToClipboard", "mnuSetFont", true},
      {"tabDriverPerformance", "Driver Performance", "TfrmDriverPerformance", "TfrmDriverPerformance",
       "mnuDriverPerformanceReport", "mnuSaveCSV", "mnuCopyToClipboard", "mnuSetFont", false},
      {"tabStints", "Stints", "TfrmDriveTimesReport", "TfrmStintReport", "mnuStintReport", "mnuSaveCSV",
       "mnuCopyToClipboard", "mnuSetFont", false},
  };
  return Rows;
}

const std::vector<TReportCheck>& ReportCheckRows() {
  // The write kind decides what Clicked does with a row. The text after it names the method run on
  // a card after a broadcast, and is empty for the other kinds. The closing flag tells whether the
  // box is loaded: the two time card rows with false are left alone by Show and by
  // ApplyToAllTimeCards, yet a click on them is still broadcast. Control names must stay unique,
  // because the lookups stop at the first match.
  static const std::vector<TReportCheck> Rows = {
      // F1
      {"tabF1", "ckF1HideSectionRank", "Hide Section Rank", "Hide Section Rank columns", "mnuHideSectionRank", W::Click, "", true},
      {"tabF1", "ckF1HideDeltas", "Hide Deltas", "Hide Section Delta Columns", "mnuHideDeltas", W::Click, "", true},
      {"tabF1", "ckF1HideSectionTimes", "Hide Section Times", "Hide Section Time Columns", "mnuHideSectionTimes", W::Click, "", true},
      {"tabF1", "ckF1ShowAllCompetitors", "Show All Competitors", kShowAllHint, "mnuShowAll", W::Click, "", true},
      {"tabF1", "ckF1CustomSections", "Custom Sections", "Include Custom Sections", "mnuCustomSections", W::Click, "", true},
      {"tabF1", "ckF1DefaultSections", "Default Sections", "Include default sections", "mnuStandardSections", W::Click, "", true},
      {"tabF1", "ckF1vsP1", "Delta vs P1",
       "Calculate Theoretical Delta against P1 Theoretical instead of Session Optimal Lap.", "mnuVsP1", W::Click, "", true},
      {"tabF1", "ckF1AverageTimes", "Average Times",
       "Compare average best section times (top x section times) to filter out one-of section times.", "mnuAverageTimes",
       W::Click, "", true},
      {"tabF1", "ckF1ShowAsSpeed", "Show As Speed", kSpeedHint, "mnuShowSpeed", W::Click, "", true},
      {"tabF1", "ckF1BestRollingLap", "Best Rolling Lap", "Compare Best Rolling Lap instead of Optimal Lap",
       "mnuBestRollingLap", W::Click, "", true},
      {"tabF1", "ckF1CarColorRow", "Car Color Rows", kCarColorHint, "mnuCarColorRows", W::Click, "", true},
      {"tabF1", "ckF1ShowByDrivers", "Show By Drivers", "", "mnuShowbyDrivers", W::Click, "", true},
      {"tabF1", "ckF1ExcludeOtherClasses", "Exclude Other Classes", kExcludeHint, "mnuExcludeOtherClasses", W::Click, "", true},
      {"tabF1", "ckF1AllRatings", "Include All Ratings", kAllRatingsHint, "mnuAllRatings", W::Click, "", true},
      // F2
      {"tabF2", "ckF2CarColorRow", "Car Color Rows", kCarColorHint, "mnuCarColorRows", W::Click, "", true},
      {"tabF2", "ckF2ShowAllCompetitors", "Show All Competitors", kShowAllHint, "mnuShowAll", W::Click, "", true},
      {"tabF2", "ckF2ShowPitTraps", "Show Pit Traps", "Include Pit Lane Speed Traps", "mnuShowPitTraps", W::Click, "", true},
      {"tabF2", "ckF2ShowByDrivers", "Show By Drivers", "", "mnuShowByDrivers", W::Click, "", true},
      {"tabF2", "ckF2ExcludeOtherClasses", "Exclude Other Classes", "", "mnuExcludeOtherClasses", W::Click, "", true},
      {"tabF2", "ckF2AllRatings", "Include All Ratings", kAllRatingsHint, "mnuAllRatings", W::Click, "", true},
      // F3
      {"tabF3", "ckF3ShowAllCompetitors", "Show All Competitors", kShowAllHint, "mnuShowAll", W::Click, "", true},
      {"tabF3", "ckF3ShowAsSpeed", "Show As Speed", kSpeedHint, "mnuShowSpeed", W::Click, "", true},
      {"tabF3", "ckF3SortByLapTimes", "Sort By Lap Times",
       "Display results Sorted by  Lap times, overrides vs Laps and ElapsedTime order.", "mnuSortByLapTimes", W::Click, "", true},
      {"tabF3", "ckF3vsLaps", "vs Laps", "Display Results sorted by Lap Number, overrides default ElapsedTime order",
       "mnuVsLaps", W::Click, "", true},
      {"tabF3", "ckF3TOD", "Time Of Day", "Display results referenced by Time Of Day (instead of ElapsedTime)", "mnuTOD",
       W::Click, "", true},
      {"tabF3", "ckF3ShowAverages", "Show Averages", "Show Averages Summary Table ", "mnuShowAverages", W::Click, "", true},
      {"tabF3", "ckF3TowFilter", "Tow Filter", "Filter out Tow Laps", "mnuTowFilter", W::Click, "", true},
      {"tabF3", "ckF3HighlightTowLaps", "Highlight Tow Laps", "Highlight Tow Laps with red text.", "mnuHighlightTow",
       W::Click, "", true},
      {"tabF3", "ckF3StintAverages", "Stint Averages", "Display Stint Average lap times instead of Pit Lap Time",
       "mnuStintAverages", W::Click, "", true},
      {"tabF3", "ckF3Snn", "1/100th (s.nn)", "Display laptimes to 1/100th of a second", "mnusnn", W::Click, "", true},
      {"tabF3", "ckF3SectionAnalysis", "Section Analysis",
       "Compare Section times instead of lap times. Select section to compare below.", "mnuSectionAnalysis",
       W::SectionAnalysis, "", true},
      // F4
      {"tabF4", "ckF4HideSectionRank", "Hide Section Rank", "Hide Section Rank columns", "mnuHideSectionRank", W::Click, "", true},
      {"tabF4", "ckF4HideDeltas", "Hide Deltas", "Hide Section Delta Columns", "mnuHideDeltas", W::Click, "", true},
      {"tabF4", "ckF4HideSectionTimes", "Hide Section Times", "Hide Section Time Columns", "mnuHideSectionTimes", W::Click, "", true},
      {"tabF4", "ckF4ShowAllCompetitors", "Show All Competitors", kShowAllHint, "mnuShowAll", W::Click, "", true},
      {"tabF4", "ckF4CustomSections", "Custom Sections", "Include Custom Sections", "mnuCustomSections", W::Click, "", true},
      {"tabF4", "ckF4DefaultSections", "Default Sections", "Include default sections", "mnuStandardSections", W::Click, "", true},
      {"tabF4", "ckF4ShowAsSpeed", "Show As Speed", kSpeedHint, "mnuShowSpeed", W::Click, "", true},
      {"tabF4", "ckF4DeltaVsBestSectionTime", "Delta vs Best Section Time",
       "Display Deltas versus best section times instead of P1 section times.", "mnuDeltavsBestSectionTime", W::Click, "",
       true},
      {"tabF4", "ckF4CarColorRows", "Car Color Rows", kCarColorHint, "mnuCarColorRows", W::Click, "", true},
      {"tabF4", "ckF4TowFilter", "Tow Filter", "Exclude tow laps when calculating Best Laps.", "mnuTowFilter",
       W::MainOption, "", true},
      {"tabF4", "ckF4ShowByDrivers", "Show By Drivers", "", "mnuShowByDrivers", W::Click, "", true},
      {"tabF4", "ckF4ExcludeOtherClasses", "Exclude Other Classes", "", "mnuExcludeOtherClasses", W::Click, "", true},
      {"tabF4", "ckF4AllRatings", "Include All Ratings", kAllRatingsHint, "mnuAllRatings", W::Click, "", true},
      // F6: every card (the names of the card's own items)
      {"tabF6", "ckF6TrackSections", "Track Sections (Sn/Tn)", "", "mnuTrackSections", W::Broadcast, "ResetColumns", true},
      {"tabF6", "ckF6IntermediateSections", "Intermediates (In)", "", "mnuIntermediateSections", W::Broadcast,
       "ResetColumns", true},
      {"tabF6", "ckF6LogicalSections", "Logical Sections (Ln)", "", "mnuLogicalSections", W::Broadcast, "ResetColumns", true},
      {"tabF6", "ckF6PitSections", "Pit Sections (Pn/Pxx)", "", "mnuPitSections", W::Broadcast, "ResetColumns", true},
      {"tabF6", "ckF6SpeedTraps", "Speed Traps", "", "mnuTrackTrapSections", W::Broadcast, "ResetColumns", true},
      {"tabF6", "ckF6CustomSections", "Custom Sections", "", "mnuCustomSections", W::Broadcast, "ResetColumns", true},
      {"tabF6", "ckF6Weather", "Weather data", "", "mnuWeather", W::Broadcast, "ResetColumns", true},
      {"tabF6", "ckF6IncludeInvalidatedLaps", "Include Invalidated Laps", "Include Invalidated Laps", "mnuIncludeInvalidatedLaps",
       W::Broadcast, "ResetColumns", true},
      {"tabF6", "ckF6ExcludeTowLaps", "Exclude Tow Laps", "Exclude Tow Laps", "mnuExcludeTowLaps", W::Broadcast,
       "ResetColumns", true},
      {"tabF6", "ckF6LiveUpdate", "Live Update", "Update automatically after each lap", "mnuLiveUpdate", W::Broadcast,
       "UpdateMenuItem", true},
      {"tabF6", "ckF6ShowAsSpeed", "Show As Speed", kSpeedHint, "mnuShowAsSpeed", W::Broadcast, "UpdateMenuItem", false},
      {"tabF6", "ckF6CarColorRows", "Car Color Rows", kCarColorHint, "mnuCarColorRow", W::Broadcast, "ResetColumns", false},
      // F9
      {"tabF9", "ckF9ShowDetails", "Show Details", "Show line crossing details ", "mnuShowDetails", W::Click, "", true},
      {"tabF9", "ckF9HighlightGap", "Highlight Gap", "Highlight when Gap between cars are less than the set amount",
       "mnuHighlightGap", W::Click, "", true},
      {"tabF9", "ckF9ShadedRows", "Shaded Rows", "Shade even/odd rows", "mnuShadedRows", W::Click, "", true},
      // ZU2
      {"tabZU2", "ckZU2ShowAllCompetitors", "Show All Competitors", kShowAllHint, "mnuShowAll", W::Click, "", true},
      {"tabZU2", "ckZU2CarColorRows", "Car Color Rows", kCarColorHint, "mnuCarColorRows", W::Click, "", true},
      {"tabZU2", "ckZU2TimeLostVsLeader", "Time Lost versus Leader",
       "Calculate Time Lost vs Leader (In Lap+Out Lap - 2xLeader Laps) instead of vs Individual laps",
       "mnuTimelostvsLeader", W::Click, "", true},
      {"tabZU2", "ckZU2LogicalSections", "Show All Logical Sections",
       "Include all Logical Sections, not just standard Pit Stop sections", "mnuShowLn", W::Click, "", true},
      {"tabZU2", "ckZU2PostPitLaptimes", "Show Post Pit Laptimes", "Display Pit Pit Laptimes", "mnuShowPostPitLaptimes",
       W::Click, "", true},
      // Driver Performance
      {"tabDriverPerformance", "ckDriverPerformanceShowAllCompetitors", "Show All Competitors", kShowAllHint, "mnuShowAll",
       W::Click, "", true},
      {"tabDriverPerformance", "ckDriverPerformanceCarColorRows", "Car Color Rows", kCarColorHint, "mnuCarColorRows",
       W::Click, "", true},
      {"tabDriverPerformance", "ckDriverPerformanceExcludeOtherClasses", "Exclude Other Classes", kExcludeHint,
       "mnuExcludeOtherClasses", W::Click, "", true},
      {"tabDriverPerformance", "ckDriverPerformanceAllRatings", "Include All Ratings", kAllRatingsHint, "mnuAllRatings",
       W::Click, "", true},
      // Stints: the drive times report
      {"tabStints", "ckStintShowAllCompetitors", "Show All Competitors", kShowAllHint, "mnuShowAll", W::Click, "", true},
      {"tabStints", "ckStintsExcludeOtherClasses", "Exclude Other Classes", kExcludeHint, "mnuExcludeOtherClasses",
       W::Click, "", true},
      {"tabStints", "ckStintReverse", "Reverse Stints",
       "Reverse display of stints to show latest stint first and the first stint last. Keeps more current data towards "
       "the left of the table, making it easier to see the key data at once.",
       "mnuReverseStints", W::SetApply, "", true},
      {"tabStints", "ckStintCarColorRows", "Car Color Rows", kCarColorHint, "mnuCarColorRows", W::Click, "", true},
      {"tabStints", "ckStintHidePrevious", "Hide Previous Stints",
       "Hide previous stints. Don't show non-current stint to reduce the amount of information displayed.",
       "mnuHidePreviousStints", W::SetApply, "", true},
      {"tabStints", "ckStintIncludeAllRatings", "Include All Ratings", kAllRatingsHint, "mnuAllRatings", W::Click, "",
       true},
  };
  return Rows;
}

const std::vector<TReportList>& ReportListRows() {
  // A rating list shows "Not Rated" for an empty caption. Where the message text is empty, as for
  // the ratings of F1, F2 and F4, a failed write-back passes silently instead of telling the user.
  static const std::vector<TReportList> Rows = {
      {"tabF1", "lstF1Classes", "mnuClasses", "N/A", false, "Class not found.", false, false},
      {"tabF1", "lstF1DriverRatings", "mnuRatings", kNotRated, false, "", false, true},
      {"tabF2", "lstF2Classes", "mnuClasses", "N/A", false, "Class not found.", false, false},
      {"tabF2", "lstF2DriverRatings", "mnuRatings", kNotRated, false, "", false, true},
      {"tabF3", "lstF3Sections", "mnuSelectSection", "", false, "Section not found.", false, false},
      {"tabF3", "lstF3Classes", "mnuClasses", "", false, "Class not found.", false, false},
      {"tabF4", "lstF4Classes", "mnuClasses", "N/A", false, "Class not found.", false, false},
      {"tabF4", "lstF4DriverRatings", "mnuRatings", kNotRated, false, "", false, true},
      {"tabDriverPerformance", "lstDriverPerformanceClasses", "mnuClasses", "", false, "Class not found.", true, false},
      {"tabDriverPerformance", "lstDriverPerformanceRatings", "mnuRatings", kNotRated, false, "Rating not found.", true,
       true},
      {"tabStints", "lstStintsClasses", "mnuClasses", "", false, "Class not found.", true, false},
      {"tabStints", "lstStintsRatings", "mnuRatings", kNotRated, true, "Rating not found.", true, true},
  };
  return Rows;
}

const std::vector<TReportEdit>& ReportEditRows() {
  // The kind selects how the text is read and shown and which method the report runs after a
  // commit. The laps-to-average row's own field name is not used for storing, because that value
  // is kept in two fields, one for a count and one for a fraction.
  static const std::vector<TReportEdit> Rows = {
      {"tabF3", "edtF3LapsToAverage", "Laps To Average",
       "# of laps to use to calculate the Average Lap Time. Default is all or 100% of laps. Enter in either laps or % of "
       "laps.",
       "LapsToAverage", TReportEditKind::LapsToAverage},
      {"tabDriverPerformance", "edtDriverPerformanceLapsToCompareA", "1st Laps To Compare",
       "Number of top laps to average. First set.", "CountA", TReportEditKind::Count},
      {"tabDriverPerformance", "edtDriverPerformanceLapsToCompareB", "2nd Laps To Compare",
       "Number of top laps to average. Second set.", "CountB", TReportEditKind::Count},
      {"tabStints", "edtStintsMaxTime", "Maximum Time",
       "Maximum amount of time a driver can be in the car on track in the race (or session).", "MaxTime",
       TReportEditKind::DriveTime},
      {"tabStints", "edtStintsMinTime", "Minimum Time",
       "Minimum amount of time a driver must be on track in the car in the race (or session).", "MinTime",
       TReportEditKind::DriveTime},
      {"tabStints", "edtStintsDriveWindow", "Drive Window",
       "Sliding drive window time used to monitor the Maximum Time in any given block of time. (ie. Maximum 3 hours in "
       "4 Hour Drive Window.)",
       "DriveTimeWindow", TReportEditKind::DriveTime},
      {"tabStints", "edtStintsMaxInWindow", "Max in Window",
       "Maximum amount of time allowed within the Drive Window (ie. 3 hours maximum in any 4 hours)", "DriveTimeMax",
       TReportEditKind::DriveTime},
  };
  return Rows;
}

const std::vector<TReportButton>& ReportButtonRows() {
  // The table is assembled once by this lambda, because the buttons that the sub-tabs have in
  // common differ only in their control names.
  static const std::vector<TReportButton> Rows = [] {
    std::vector<TReportButton> R;
    // The rows must stay in the order of kTabs and the columns in the order of kCaptions, since
    // the three arrays are joined by index alone. A swapped name would give a button another
    // button's action.
    static const char* const kNames[][5] = {
        {"btnF1OpenWindow", "btnF1SaveCSV", "btnF1CopyToClipboard", "btnF1Print", "btnF1Font"},
        {"btnF2OpenWindow", "btnF2SaveCSV", "btnF2CopyToClipboard", "btnF2Print", "btnF2Font"},
        {"btnF3OpenWindow", "btnF3SaveCSV", "btnF3CopyToClipboard", "btnF3Print", "btnF3Font"},
        {"btnF4OpenWindow", "btnF4SaveCSV", "btnF4CopyToClipboard", "btnF4Print", "btnF4Font"},
        {"btnF8OpenWindow", "btnF8SaveCSV", "btnF8CopyToClipboard", "btnF8Print", "btnF8Font"},
        {"btnF9OpenWindow", "btnF9SaveCSV", "btnF9CopyToClipboard", "btnF9Print", "btnF9Font"},
        {"btnZU2OpenWindow", "btnZU2SaveCSV", "btnZU2CopyToClipboard", "btnZU2Print", "btnZU2Font"},
        {"btnDriverPerformanceOpenWindow", "btnDriverPerformanceSaveCSV", "btnDriverPerformanceCopyToClipboard",
         "btnDriverPerformancePrint", "btnDriverPerformanceFont"},
        {"btnStintsOpenWindow", "btnStintsSaveCSV", "btnStintsCopyToClipboard", "btnStintsPrint", "btnStintsFont"},
    };
    static const char* const kTabs[] = {"tabF1", "tabF2", "tabF3", "tabF4", "tabF8",
                                        "tabF9", "tabZU2", "tabDriverPerformance", "tabStints"};
    // These captions are more than labels: Pressed chooses the action by comparing them, and Show
    // finds the "Open Window" button the same way. A changed wording has to be changed in those
    // places too.
    static const char* const kCaptions[] = {"Open Window", "Save CSV", "Copy to Clipboard", "Print", "Font"};
    // With T = 4 and B = 1 this adds {"tabF8", "btnF8SaveCSV", "Save CSV", ""}.
    for (size_t T = 0; T < std::size(kTabs); ++T)
      for (size_t B = 0; B < 5; ++B) R.push_back({kTabs[T], kNames[T][B], kCaptions[B], ""});
    R.push_back({"tabZU2", "btnZU2SetBaseLaptime", "Set Base Laptime",
                 "Set Base Laptime for calculating Time Lost (instead of versus leader or versus individual laps)"});
    // The time cards get just these two buttons, so their sub-tab is absent from kTabs.
    R.push_back({"tabF6", "btnF6ApplyToAllTimeCards", "Apply To All TimeCards", "Apply settings to all Time Cards"});
    R.push_back({"tabF6", "btnF6Font", "Font", ""});
    return R;
  }();
  return Rows;
}

// ---- Conversions -------------------------------------------------------------

std::string DriveTimeText(int64_t Units, int32_t TimeFactor) {
  // Units are milliseconds times the time factor: 5400000 units are 5400 seconds at factor 1 and
  // 540 seconds at factor 10. A factor below 1 counts as 1, which also rules out a division by
  // zero.
  const double Seconds = double(Units) / 1000.0 / double(std::max<int32_t>(1, TimeFactor));
  return FormatSeconds(Seconds, true, 0);
}

// Reverses DriveTimeText and also takes plain seconds. The result is empty when a text without a
// colon is no number or when the value does not fit 32 bits.
std::optional<int32_t> DriveTimeFromText(const std::string& Text, int32_t TimeFactor) {
  double Seconds = 0;
  // A colon marks a time text; anything else is a number of seconds, so "90" becomes 90000 units
  // at factor 1.
  if (Text.find(':') != std::string::npos)
    Seconds = TimeTextToSeconds(Text);
  else if (!TryStrToFloat(Trim(Text), Seconds))
    return std::nullopt;
  const double Units = Seconds * 1000.0 * double(std::max<int32_t>(1, TimeFactor));
  // Checked ahead of the cast, which is undefined for a double outside the int32_t range. The test
  // for finite values is needed as well, since NaN would pass both comparisons.
  if (!std::isfinite(Units) || Units > double(INT32_MAX) || Units < double(INT32_MIN)) return std::nullopt;
  return static_cast<int32_t>(RoundHalfEven(Units));
}

// One number carries two meanings: above 1 it is a count of laps, otherwise a share of them. So 5
// shows as "5" and 0.25 as "25%", while exactly 1 falls on the side of the share and shows as
// "100%".
std::string SetupCountText(double Count) {
  if (Count > 1) return std::to_string(RoundHalfEven(Count));
  return std::to_string(RoundHalfEven(Count * 100.0)) + "%";
}

std::optional<double> CountFromText(const std::string& Text) {
  // A percent sign or a point marks a share of the laps, while a text with neither must be a whole
  // number of laps. "25%" and "0.25" both give 0.25, and "5" gives 5.
  if (Text.find('%') != std::string::npos || Text.find('.') != std::string::npos) {
    std::string Rest;
    for (char C : Text)
      if (C != '%') Rest += C;
    double V = 0;
    if (!TryStrToFloat(Trim(Rest), V)) return std::nullopt;
    // A number above 1 can only be meant in percent here, so 25 becomes 0.25; a number up to 1 is
    // taken as the share itself.
    if (V > 1) V /= 100.0;
    return V;
  }
  int32_t Laps = 0;
  // Whole numbers are not checked for sign or size, so zero and negative counts are returned as
  // typed.
  if (!TryStrToInt(Trim(Text), Laps)) return std::nullopt;
  return double(Laps);
}

std::string LapsToAverageText(int32_t Count, double Fraction) {
  // A fraction above zero takes precedence over the count: 0.5 shows as 50 percent with two
  // decimals, whatever Count holds. A commit of a count therefore has to reset the fraction.
  if (Fraction > 0) return FormatFixed(Fraction * 100.0, 2) + "%";
  return std::to_string(Count);
}

// At most one of the two members gets set: "5" sets Count to 5 and "50%" sets Fraction to 0.5.
// Empty or unreadable text sets neither, which EditCommitted takes as a reason to store nothing.
TLapsToAverageValue LapsToAverageFromText(const std::string& Text) {
  TLapsToAverageValue V;
  const std::string T = Trim(Text);
  if (T.empty()) return V;
  if (T.find('%') == std::string::npos) {
    int32_t Count = 0;
    if (TryStrToInt(T, Count)) V.Count = Count;
    return V;
  }
  std::string Rest;
  for (char C : T)
    if (C != '%') Rest += C;
  double P = 0;
  // The percent sign is known to be there, so the number is divided whatever its size, unlike in
  // CountFromText: "0.5%" gives 0.005.
  if (TryStrToFloat(Trim(Rest), P)) V.Fraction = P / 100.0;
  return V;
}

// ---- The sub-tabs ------------------------------------------------------------

TReportTabs::TReportTabs(IReportOwners& Owners) : FOwners(Owners) {
  for (const TReportTab& T : ReportTabRows()) FEnabled[T.Name] = false;
  // Indexing by itself inserts the default control, which is why these statements have no
  // assignment.
  for (const TReportCheck& R : ReportCheckRows()) FControls[R.Control];
  for (const TReportList& R : ReportListRows()) FControls[R.Control];
  for (const TReportEdit& R : ReportEditRows()) FControls[R.Control];
  for (const TReportButton& R : ReportButtonRows()) FControls[R.Control];
  // The section list shows once the lap-times window has filled it.
  FControls["lstF3Sections"].Visible = false;
}

// To be run again when report windows come or go, since the enabled flags are a stored copy of
// what the owners list at this moment. It touches the flags and the buttons; option values are
// loaded by Show.
void TReportTabs::CheckOwners() {
  for (const TReportTab& T : ReportTabRows()) {
    // The options window decides over the sub-tab. A row without one, the lap chart, falls back on
    // the window its buttons act on.
    const std::string Owner = *T.Options ? T.Options : T.Buttons;
    FEnabled[T.Name] = FOwners.Listed(Owner);
    // The buttons of a sub-tab whose options are built but whose buttons'
    // window is not (Stints without the stint report) stay disabled.
    const bool Buttons = FEnabled[T.Name] && FOwners.Listed(T.Buttons);
    // Written in both directions, so buttons are disabled again once their window is no longer
    // listed.
    for (const TReportButton& B : ReportButtonRows())
      if (Is(T.Name, B.Tab)) FControls[B.Control].Enabled = Buttons;
  }
  Notify();
}

// An unknown name reads as disabled. The lookup uses find because indexing would insert an entry,
// which a const method cannot do.
bool TReportTabs::TabEnabled(const std::string& Tab) const {
  const auto F = FEnabled.find(Tab);
  return F != FEnabled.end() && F->second;
}

// Returns a reference into the shared state, so a caller changes the control by assigning through
// it. A name that is in no table is added as a new default control, not reported.
TReportControl& TReportTabs::Control(const std::string& Name) { return FControls[Name]; }

// Searches the checks, lists, edits and buttons in turn and gives an empty text for a name found
// in none of them. This relies on a control name not being used in two tables for different
// sub-tabs.
std::string TReportTabs::TabOf(const std::string& Control) {
  for (const TReportCheck& R : ReportCheckRows())
    if (Control == R.Control) return R.Tab;
  for (const TReportList& R : ReportListRows())
    if (Control == R.Control) return R.Tab;
  for (const TReportEdit& R : ReportEditRows())
    if (Control == R.Control) return R.Tab;
  for (const TReportButton& R : ReportButtonRows())
    if (Control == R.Control) return R.Tab;
  return "";
}

// The pointer leads into the static table, so it outlives this object and must not be deleted. It
// is null for an unknown name.
const TReportTab* TReportTabs::Tab(const std::string& Name) const {
  for (const TReportTab& T : ReportTabRows())
    if (Name == T.Name) return &T;
  return nullptr;
}

std::string TReportTabs::OptionsOf(const std::string& Tab) const {
  // The time card sub-tab shows the state of the first card, although its changes go to all cards.
  // With no card open the result is empty, and Show then loads nothing.
  if (Tab == "tabF6") return FOwners.TimeCardCount() > 0 ? TimeCardClass(0) : std::string();
  const TReportTab* T = this->Tab(Tab);
  return T ? T->Options : "";
}

void TReportTabs::Notify() {
  // The callback is optional; without one, changes simply stay in FControls until they are read.
  if (Changed_) Changed_();
}

// Fills the box from the window named by Class. A MainOption row ignores that window and asks for
// the tow filter's state in the main program, matching Clicked, which writes it there.
void TReportTabs::LoadCheck(const TReportCheck& Row, const std::string& Class) {
  TReportControl& C = FControls[Row.Control];
  C.Checked = Row.Write == TReportWrite::MainOption ? FOwners.TowFilterActive() : FOwners.Checked(Class, Row.Item);
}

// Merges the submenu's entries into the list and never removes one. A known caption keeps its
// position and takes over the check mark, a new one is appended, so an index held in Selected goes
// on naming the same entry. Captions that match within one submenu share a single entry, and the
// last one's check mark stands.
void TReportTabs::FillList(const TReportList& Row, const std::string& Class) {
  TReportControl& L = FControls[Row.Control];
  for (const TReportEntry& E : FOwners.Entries(Class, Row.SubMenu)) {
    std::string Text = Row.TrimCaption ? Trim(E.Caption) : E.Caption;
    // Replaced ahead of the search, so the entry added for an empty caption is found again at the
    // next fill and not appended a second time.
    if (Text.empty() && *Row.EmptyCaption) Text = Row.EmptyCaption;
    auto Found = std::find_if(L.Entries.begin(), L.Entries.end(),
                              [&](const TReportEntry& X) { return SameText(X.Caption, Text); });
    if (Found == L.Entries.end()) {
      L.Entries.push_back({Text, E.Checked});
    } else {
      Found->Checked = E.Checked;
    }
  }
}

// Fills the edits of one sub-tab from the fields of its report window. When a field cannot be had,
// the edit keeps its present text.
void TReportTabs::LoadEdits(const std::string& TabName, const std::string& Class) {
  for (const TReportEdit& E : ReportEditRows()) {
    if (TabName != E.Tab) continue;
    TReportControl& C = FControls[E.Control];
    switch (E.Kind) {
      case TReportEditKind::LapsToAverage: {
        std::string Count, Fraction;
        // Both fields are required before the text is built, because the fraction decides whether
        // the count is shown at all.
        if (!FOwners.Field(Class, "LapsToAverageCount", Count) || !FOwners.Field(Class, "LapsToAverageFraction", Fraction))
          break;
        // A field that does not parse counts as 0, so two unreadable values show as "0".
        const std::string Text = LapsToAverageText(StrToIntDef(Count, 0), StrToFloatDef(Fraction, 0));
        // The edit commits on every change: a different text stores the
        // same value again and the window recomputes.
        if (Text != C.Text) {
          // Stored first, because EditCommitted reads the text from the control and not from an
          // argument.
          C.Text = Text;
          EditCommitted(E.Control);
        }
        break;
      }
      case TReportEditKind::Count: {
        std::string V;
        if (FOwners.Field(Class, E.Field, V)) C.Text = SetupCountText(StrToFloatDef(V, 0));
        break;
      }
      case TReportEditKind::DriveTime: {
        std::string V;
        // The field is read with 64 bits, which is what DriveTimeText takes; the time factor must
        // be the one used at the commit, or the shown time would differ from the typed one.
        if (FOwners.Field(Class, E.Field, V)) C.Text = DriveTimeText(StrToInt64Def(V, 0), FOwners.TimeFactor());
        break;
      }
    }
  }
}

// Derives which controls can be used from the boxes' present check marks, so it has to run after
// those are loaded. Sub-tabs without a branch here have no such dependencies and keep their
// states.
void TReportTabs::EnabledStates(const std::string& T) {
  const auto Set = [this](const char* Name, bool On) { FControls[Name].Enabled = On; };
  const auto On = [this](const char* Name) { return FControls[Name].Checked; };
  // A class or rating list is usable while its overriding box is unchecked. The last three boxes
  // follow their menu items in the F1 window, which decides for itself when they apply.
  if (T == "tabF1") {
    Set("ckF1ExcludeOtherClasses", true);
    Set("ckF1AllRatings", true);
    Set("lstF1Classes", !On("ckF1ExcludeOtherClasses"));
    Set("lstF1DriverRatings", !On("ckF1AllRatings"));
    Set("ckF1BestRollingLap", FOwners.ItemEnabled("TF1", "mnuBestRollingLap"));
    Set("ckF1AverageTimes", FOwners.ItemEnabled("TF1", "mnuAverageTimes"));
    Set("ckF1vsP1", FOwners.ItemEnabled("TF1", "mnuVsP1"));
  } else if (T == "tabF2") {
    Set("lstF2Classes", !On("ckF2ExcludeOtherClasses"));
    Set("lstF2DriverRatings", !On("ckF2AllRatings"));
  } else if (T == "tabF4") {
    // Here the ratings box depends on another box: it can be used only while "Show By Drivers" is
    // checked.
    Set("ckF4AllRatings", On("ckF4ShowByDrivers"));
    Set("lstF4Classes", !On("ckF4ExcludeOtherClasses"));
    Set("lstF4DriverRatings", !On("ckF4AllRatings"));
  } else if (T == "tabDriverPerformance" || T == "tabStints") {
    // Both sub-tabs follow one rule under different control names. "Show All Competitors" disables
    // the two overriding boxes and both lists. Without it, a list is enabled while its own box is
    // unchecked: with "Exclude Other Classes" checked and "Include All Ratings" not, just the
    // rating list can be used.
    const bool Dp = T == "tabDriverPerformance";
    const char* ShowAll = Dp ? "ckDriverPerformanceShowAllCompetitors" : "ckStintShowAllCompetitors";
    const char* Exclude = Dp ? "ckDriverPerformanceExcludeOtherClasses" : "ckStintsExcludeOtherClasses";
    const char* Ratings = Dp ? "ckDriverPerformanceAllRatings" : "ckStintIncludeAllRatings";
    const char* ClassList = Dp ? "lstDriverPerformanceClasses" : "lstStintsClasses";
    const char* RatingList = Dp ? "lstDriverPerformanceRatings" : "lstStintsRatings";
    const bool All = On(ShowAll);
    Set(Exclude, !All);
    Set(Ratings, !All);
    Set(ClassList, !All && !On(Exclude));
    Set(RatingList, !All && !On(Ratings));
  }
}

// Loads a sub-tab from its window in a fixed order: boxes, the open button, lists, edits, and
// finally the enabled states that depend on the boxes. An unknown or disabled sub-tab is ignored,
// and when the window does not exist the controls keep what they held, without a notification.
void TReportTabs::Show(const std::string& TabName) {
  const TReportTab* T = Tab(TabName);
  if (!T || !TabEnabled(TabName)) return;
  // Counted before the early returns below, so a showing with nothing to load counts too.
  ++FShows;
  // The lap chart has buttons but no options to load.
  if (TabName == "tabF8") return;
  const std::string Class = OptionsOf(TabName);
  if (Class.empty() || !FOwners.Exists(Class)) return;
  for (const TReportCheck& R : ReportCheckRows())
    if (TabName == R.Tab && R.Loaded) LoadCheck(R, Class);
  // For these rows the button appears only while the window is hidden. It is worked out at each
  // showing, so a window opened or closed later is noticed the next time.
  if (T->OpenWindowWhileHidden) {
    for (const TReportButton& B : ReportButtonRows())
      if (TabName == B.Tab && std::string(B.Caption) == "Open Window")
        FControls[B.Control].Visible = !FOwners.Visible(T->Buttons);
  }
  bool HasLists = false;
  for (const TReportList& L : ReportListRows()) HasLists = HasLists || TabName == L.Tab;
  if (HasLists) {
    // The window's popup handler runs before the entries are read, so the lists take the submenus
    // as that handler leaves them. It runs once for the sub-tab, not once for each list.
    FOwners.Run(Class, "ppmMenuPopup");
    for (const TReportList& L : ReportListRows())
      if (TabName == L.Tab) FillList(L, Class);
    // Undoes the constructor's hiding, now that the fill has been made.
    if (TabName == "tabF3") FControls["lstF3Sections"].Visible = true;
  }
  LoadEdits(TabName, Class);
  // Last of the steps, since it reads the check marks set above and would otherwise work from the
  // previous showing's.
  EnabledStates(TabName);
  Notify();
}

// The caption is set even when the sub-tab is disabled; Show makes that check itself and then
// loads nothing.
void TReportTabs::TabChanged(const std::string& TabName) {
  const TReportTab* T = Tab(TabName);
  if (!T) return;
  if (SetCaption) SetCaption(std::string("Settings - ") + T->Caption);
  Show(TabName);
}

// Sets the item and then runs the row's follow-up on a card before going on to the next. The
// follow-up comes second so that it works with the new check mark. With no card open nothing
// happens.
void TReportTabs::Broadcast(const TReportCheck& Row, bool Checked) {
  for (int32_t I = 0; I < FOwners.TimeCardCount(); ++I) {
    const std::string Card = TimeCardClass(I);
    FOwners.SetChecked(Card, Row.Item, Checked);
    FOwners.Run(Card, Row.FollowUp);
  }
}

// Copies the sub-tab's present boxes to the cards, which brings cards with differing settings into
// line. Rows that are not loaded are skipped, because their boxes were never filled from a card
// and would overwrite real settings with a default.
void TReportTabs::ApplyToAllTimeCards() {
  for (int32_t I = 0; I < FOwners.TimeCardCount(); ++I) {
    const std::string Card = TimeCardClass(I);
    for (const TReportCheck& R : ReportCheckRows())
      if (Is("tabF6", R.Tab) && R.Loaded) FOwners.SetChecked(Card, R.Item, FControls[R.Control].Checked);
    // Run once after a card's items are all set, not after each item as in Broadcast, so the
    // columns are rebuilt a single time.
    FOwners.Run(Card, "ResetColumns");
  }
}

// Carries a click on a box to the place its row names. The box must already hold its new state in
// FControls; names that are no check box and boxes of disabled sub-tabs are ignored.
void TReportTabs::Clicked(const std::string& Name) {
  const auto Row = std::find_if(ReportCheckRows().begin(), ReportCheckRows().end(),
                                [&](const TReportCheck& R) { return Name == R.Control; });
  if (Row == ReportCheckRows().end() || !TabEnabled(Row->Tab)) return;
  // Tab cannot return null here, as the sub-tabs named in the check rows are in the sub-tab table.
  // For the time cards this is the class without an index, which the Broadcast branch does not
  // use.
  const std::string Class = Tab(Row->Tab)->Options;
  const bool Box = FControls[Name].Checked;
  switch (Row->Write) {
    // Clicks the window's own menu item and passes no state along. What the click does to the item
    // is left to the window, so box and item agree afterwards only if they agreed before.
    case TReportWrite::Click:
      FOwners.Click(Class, Row->Item);
      break;
    // Here the box's state is written to the item outright, and the report then applies it through
    // toggleMenuItem. The item has to be set first, or the old state would be applied.
    case TReportWrite::SetApply:
      if (!FOwners.Exists(Class)) break;
      FOwners.SetChecked(Class, Row->Item, Box);
      FOwners.Run(Class, "toggleMenuItem");
      break;
    case TReportWrite::Broadcast:
      Broadcast(*Row, Box);
      break;
    // Written to the main program's option and not to the F4 window, the counterpart of the
    // special case in LoadCheck.
    case TReportWrite::MainOption:
      FOwners.SetMainChecked(Row->Item, Box);
      FOwners.ToggleMainItem(Row->Item);
      break;
    case TReportWrite::SectionAnalysis:
      // A click that did not succeed leaves the section list as it was.
      if (!FOwners.Click(Class, Row->Item)) break;
      // The popup handler comes before the refill for the same reason as in Show: the entries are
      // read from the menu it prepares.
      FOwners.Run(Class, "ppmMenuPopup");
      for (const TReportList& L : ReportListRows())
        if (Is("lstF3Sections", L.Control)) FillList(L, Class);
      break;
  }
  Notify();
}

// Saves or copies through the report window's own menu item, after making sure that the window is
// on screen. RefreshFirst has the report recomputed before the item is clicked.
void TReportTabs::SaveOrCopy(const TReportTab& T, const std::string& Item, bool RefreshFirst) {
  // The window shown first: a window that was shown is hidden by its show
  // item, so the item runs again.
  FOwners.ClickMain(T.ShowItem);
  // If the first click hid a window that was open, this second one brings it back; if the first
  // click opened it, the test fails and nothing more is done.
  if (!FOwners.Visible(T.Buttons)) FOwners.ClickMain(T.ShowItem);
  if (RefreshFirst) FOwners.Run(T.Buttons, "RefreshPitStops");
  FOwners.Click(T.Buttons, Item);
}

// Carries out a button's action. Unknown names, buttons of disabled sub-tabs and buttons that
// CheckOwners disabled are ignored, so a press that arrives late cannot reach a window that is not
// listed.
void TReportTabs::Pressed(const std::string& Name) {
  const auto Row = std::find_if(ReportButtonRows().begin(), ReportButtonRows().end(),
                                [&](const TReportButton& B) { return Name == B.Control; });
  if (Row == ReportButtonRows().end() || !TabEnabled(Row->Tab) || !FControls[Name].Enabled) return;
  const TReportTab& T = *Tab(Row->Tab);
  const std::string Caption = Row->Caption;
  // The two buttons that exist on a single sub-tab are picked by control name; the rest share
  // their captions across sub-tabs and are picked by those.
  if (Name == "btnF6ApplyToAllTimeCards") {
    ApplyToAllTimeCards();
  } else if (Name == "btnZU2SetBaseLaptime") {
    FOwners.Click(T.Buttons, "mnuSetBaseLaptime");
  } else if (Caption == "Open Window") {
    // An existing window is shown directly, since its show item could hide it if it were already
    // open. Otherwise the item in the main window is used.
    if (FOwners.Exists(T.Buttons))
      FOwners.Show(T.Buttons);
    else
      FOwners.ClickMain(T.ShowItem);
  } else if (Caption == "Save CSV") {
    // Only the pit stop report is refreshed ahead of saving; the other reports are saved as they
    // stand.
    SaveOrCopy(T, T.SaveItem, Is("tabZU2", T.Name));
  } else if (Caption == "Copy to Clipboard") {
    SaveOrCopy(T, T.CopyItem, false);
  } else if (Caption == "Print") {
    FOwners.Click(T.Buttons, "mnuPrint");
  } else if (Caption == "Font") {
    // There is one font button for the cards, so the font item is clicked on each open card in
    // turn.
    if (Is("tabF6", T.Name)) {
      for (int32_t I = 0; I < FOwners.TimeCardCount(); ++I) FOwners.Click(TimeCardClass(I), T.FontItem);
    } else {
      FOwners.Click(T.Buttons, T.FontItem);
    }
  }
  Notify();
}

// Hands the chosen entry to the window's submenu by caption and not by index, because the merged
// list may be in another order than the menu. Entry must be a valid index, which ListClicked
// checks before calling.
void TReportTabs::WriteBack(const TReportList& Row, int32_t Entry) {
  TReportControl& L = FControls[Row.Control];
  const std::string Class = Tab(Row.Tab)->Options;
  std::string Text = L.Entries[static_cast<size_t>(Entry)].Caption;
  // Restricted to rating rows, so that a class that happens to bear this name would be passed on
  // unchanged.
  if (Row.Rating && Text == kNotRated) Text.clear();
  if (FOwners.Exists(Class) && FOwners.ClickEntry(Class, Row.SubMenu, Text)) return;
  // Reached both when the window does not exist and when it holds no such entry; the user sees the
  // same message for either.
  if (*Row.Missing) FOwners.ShowMessage(Row.Missing);
}

// Handles a click on a list entry. CheckChanged tells whether the click altered the check mark, as
// opposed to merely selecting the line; rows marked CheckChangesOnly ignore the latter.
void TReportTabs::ListClicked(const std::string& Name, int32_t Entry, bool CheckChanged) {
  const auto Row = std::find_if(ReportListRows().begin(), ReportListRows().end(),
                                [&](const TReportList& R) { return Name == R.Control; });
  if (Row == ReportListRows().end() || !TabEnabled(Row->Tab)) return;
  TReportControl& L = FControls[Name];
  if (Row->CheckChangesOnly && !CheckChanged) return;
  // Covers a click below the last line and an empty list; the index is used unchecked from here
  // on.
  if (Entry < 0 || Entry >= static_cast<int32_t>(L.Entries.size())) return;
  L.Selected = Entry;
  if (Is("lstF3Sections", Name)) {
    // One section at a time: exactly the chosen entry checked.
    for (size_t I = 0; I < L.Entries.size(); ++I) L.Entries[I].Checked = static_cast<int32_t>(I) == Entry;
    // Announced before the write-back, which may put up a message, so the single check mark can
    // already be displayed by then.
    Notify();
  }
  WriteBack(*Row, Entry);
  Notify();
}

// Reads the edit's text and stores it in the report's field, then has the report work with it.
// Called for the user's input and also by LoadEdits after it changes the laps-to-average text.
// Text that cannot be read ends the call for the laps and count kinds, leaving field and report
// untouched.
void TReportTabs::EditCommitted(const std::string& Name) {
  const auto Row = std::find_if(ReportEditRows().begin(), ReportEditRows().end(),
                                [&](const TReportEdit& R) { return Name == R.Control; });
  if (Row == ReportEditRows().end() || !TabEnabled(Row->Tab)) return;
  const std::string Class = Tab(Row->Tab)->Options;
  if (!FOwners.Exists(Class)) return;
  const std::string Text = FControls[Name].Text;
  switch (Row->Kind) {
    case TReportEditKind::LapsToAverage: {
      const TLapsToAverageValue V = LapsToAverageFromText(Text);
      if (V.Count) {
        FOwners.SetField(Class, "LapsToAverageCount", std::to_string(*V.Count));
        // The fraction has to be cleared, because LapsToAverageText prefers any fraction above
        // zero: after "50%", a newly typed 5 would otherwise still show as a percentage.
        FOwners.SetField(Class, "LapsToAverageFraction", "0");
      } else if (V.Fraction) {
        // The stored count may stay, since a fraction above zero overrides it. "50%" is stored as
        // 0.5.
        FOwners.SetField(Class, "LapsToAverageFraction", DoubleText(*V.Fraction));
      } else {
        // Leaves before UpdateLapTimes, so a half-typed entry causes no recomputation.
        return;
      }
      FOwners.Run(Class, "UpdateLapTimes");
      break;
    }
    case TReportEditKind::Count: {
      const std::optional<double> V = CountFromText(Text);
      if (!V) return;
      // Stored in a form that reads back to the same double, so a share such as 0.125 is kept
      // exactly although the edit shows it rounded to whole percent.
      FOwners.SetField(Class, Row->Field, DoubleText(*V));
      FOwners.Run(Class, "FormShow");
      break;
    }
    case TReportEditKind::DriveTime: {
      // An unreadable time or one beyond 32 bits skips the store, and the field keeps its earlier
      // value.
      if (const std::optional<int32_t> V = DriveTimeFromText(Text, FOwners.TimeFactor()))
        FOwners.SetField(Class, Row->Field, std::to_string(*V));
      // Stored or not, the report saves, rebuilds and re-syncs the sub-tab.
      FOwners.Run(Class, "toggleMenuItem");
      break;
    }
  }
  Notify();
}

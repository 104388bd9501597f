#pragma once
// The columns of the results grid and the live sections grid as titles and
// widths, and the commands that edit them without the window: insert,
// delete, the field editor's list and the spelling it gives a title, the
// sample texts that size the fixed columns, the saved layout, and for the
// live sections grid the reset of the section columns, the switch between
// time and speed titles and the freeze caption. The grid widget copies the
// titles and widths in and out.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class IniFile;

struct TColumnEntry {
  std::string Title;
  int32_t Width = 0;  // pixels; 0 = hidden
  bool operator==(const TColumnEntry&) const = default;
};

struct TColumnLayout {
  std::vector<TColumnEntry> Columns;
  int32_t NrCol = -1;  // the column titled "Nr"
};

// Insert Column: one more column; with At below 0 the new column is the
// last, else the columns from At on move one place right (titles and
// widths), the column At gets an empty title. Returns the new column.
int32_t InsertColumn(TColumnLayout& Layout, int32_t At);
// Delete Column: the columns after At move one place left and the last goes.
// Nothing when At is below 0 or past the last column.
void DeleteColumn(TColumnLayout& Layout, int32_t At);

// The field editor's 60 names, in list order.
std::span<const std::string_view> ResultsFieldList();
// The list as the editor shows it ("Sort Column Titles": sorted).
std::vector<std::string> ResultsFieldItems(bool Sorted);
// The title an editor text gives: the list's spelling of a name that
// matches without regard to case, else the text as typed. Empty means the
// column is deleted.
std::string ResultsFieldTitle(std::string_view Text);
// The field chosen: an empty text deletes column At, any other becomes its
// title (the list's spelling).
void ChangeResultsField(TColumnLayout& Layout, int32_t At, std::string_view Text);

// The sample text whose width (plus 5 pixels) sizes a column of that title;
// nothing for a title of no fixed size.
std::optional<std::string> ColumnSampleText(std::string_view Title);
// The default column width's sample: "0:00." padded with "0" to
// ResultsDigits + 5 characters.
std::string DefaultColumnSample(int32_t ResultsDigits);

// The layout in a settings section ("ColumnTitle_" + n and "ColumnWidth_" + n
// for every column from 0, empty titles included); older keys of the
// section are removed first.
void WriteColumnLayout(IniFile& Ini, std::string_view Section, const TColumnLayout& Layout);
// The layout read back: n = 0, 1 ... while "ColumnWidth_" + n exists; an
// empty title makes no column; "LastTime" reads as "LapTime".
TColumnLayout ReadColumnLayout(const IniFile& Ini, std::string_view Section);

// ---- The live sections grid --------------------------------------------

// The options of the live sections grid that the section columns follow.
struct TSectionColumnOptions {
  bool AllAsSpeed = false;      // "Show as Speed"
  bool OnlyDeltas = false;      // "Only Deltas"
  bool HideDeltas = false;      // "Hide Deltas"
  bool TrackSections = true;    // "Track Sections (Sn/Tn)"
  bool SpeedSections = true;    // "Speed Sections (SPn)"
  bool LogicalSections = true;  // "Logical Sections (Ln)"
  bool PitSections = true;      // "Pit Sections (Pn/Pxx)"
  bool Intermediates = true;    // "Intermediates (In)"
  bool CustomSections = true;   // "Custom Sections"
};

// Reset Section Columns: the columns naming a track section (with their
// delta columns) go, "Lap" and the other columns stay, then a time and a
// delta column for every section of TrackData are appended. TimeWidth is
// the width of the time sample of LiveSectionsDigits plus 5. Caller holds
// FeedBufferLock.
void ResetSectionColumns(TColumnLayout& Layout, const TSectionColumnOptions& Options, int32_t TimeWidth);
// The time sample of the live sections digits ("0:00" ... "0:00.0000").
std::string SectionTimeSample(int32_t Digits);

// Show Column as Speed: the title in its other form ("Time" <-> "LapSpeed",
// "FastTime" <-> "FastSpeed", a section name <-> the name with "*"); the
// same title for a column that has no other form. Caller holds
// FeedBufferLock (section names).
std::string ShowAsSpeedTitle(std::string_view Title);
// Whether a live sections title counts as a speed column (the popup item's
// caption follows it).
bool IsSpeedColumnTitle(std::string_view Title);

// "Freeze Columns [3]".
std::string FreezeColumnsCaption(int32_t Count);

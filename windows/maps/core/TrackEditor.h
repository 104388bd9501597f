#pragma once
// The track editor: the setup dialog's "Track Editor" page as plain code.
//
// The page shows the track's timing lines and sections in two grids and its
// special lines, names and length in edit boxes (TTrackEditorPage holds their
// texts, named as the page's components). TTrackEditor's handlers fill those
// texts from the model, read them back on Save and run the page's timing-line
// and section commands. The page widget copies its controls into the texts
// before a handler and shows them again afterwards.
//
// Main thread. Every change of TrackData is made with FeedBufferLock held,
// taken only after the command's questions are answered: no question waits
// under the lock and a decoder on another thread never sees half an edit.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IUserPrompts;

// The "Units" choices of the grids' distance and length columns.
enum TEditorUnits : int32_t { UnitsMetres = 0, UnitsInches = 1, UnitsMiles = 2 };

// Inches in a mile.
constexpr double kInchesPerMile = 63360;

// Miles as the chosen unit, and back.
double MilesToUnits(double Miles, int32_t Units);
double UnitsToMiles(double Value, int32_t Units);

// A number in fixed notation the way the page writes it: rounded to
// Precision significant digits, then Decimals fraction digits, with the
// user's decimal separator; scientific notation when the whole part has more
// digits than Precision.
std::string EditorFixedText(double Value, int32_t Precision, int32_t Decimals);

// A grid of texts as the page's string grids hold them: row 0 the titles.
struct TEditorGrid {
  int32_t ColCount = 0;
  std::vector<std::vector<std::string>> Cells;  // [row][col]

  int32_t RowCount() const { return static_cast<int32_t>(Cells.size()); }
  void SetRowCount(int32_t Count);
  void SetColCount(int32_t Count);
  std::string Cell(int32_t Col, int32_t Row) const;
  void SetCell(int32_t Col, int32_t Row, const std::string& Text);
  // The column titled Title in row 0; -1 when none.
  int32_t ColumnOf(const std::string& Title) const;
  bool IsDataRow(int32_t Row) const { return Row >= 1 && Row < RowCount(); }
};

// The titles of the two grids.
const std::vector<std::string>& TimeLineTitles();
const std::vector<std::string>& SectionTitles();

// What the page shows, by its components' names.
struct TTrackEditorPage {
  TEditorGrid sgdTimeLines;
  TEditorGrid sgdSections;
  int32_t TimeLinesCurrentRow = 1;  // the timeline grid's current row

  std::string edtTrackName, edtTrackVenue, edtTrackLength;
  std::string TrackLengthLabel = "Length (miles)";
  std::string edtStartLine, edtControlLine, edtPitControlLine, edtBlendLine, edtBlendTrack;
  std::string edtPitLane, edtInLap, edtOutLap, edtStintStart, edtStintEnd, edtTowTimeLines, edtPitInCommit;
  std::string edtMaxTrackTime;
  int32_t rdoUnits = UnitsMetres;
  bool ckIgnoreTChecked = false;
  bool ckIgnoreTVisible = false;
  bool ckIgnoreTEnabled = false;

  // The cell of the last press in the timeline grid and in the sections grid.
  int32_t TimelineCol = -1, TimelineRow = -1;
  int32_t ActiveCol = -1, ActiveRow = -1;
};

// What the editor needs of the program.
struct TTrackEditorHooks {
  IUserPrompts* Prompts = nullptr;
  // The "$T - Track Definition" record filter box is checked.
  std::function<bool()> TrackRecordsOn;
  // The primary map's track definition save (the reason it did not write
  // the file, naming it; empty when it did), and its map load.
  std::function<std::string()> SaveTrackDefinition;
  std::function<void()> LoadMap;
  // Recomputes every car's section times; unset: every live car's, from its
  // crossings.
  std::function<void()> RegenerateSectionTimes;
};

// The messages of the section commands.
std::string MissingTimeLinesMessage(const std::string& StartLabel, const std::string& EndLabel, bool StartFound,
                                    bool EndFound);

class TTrackEditor {
 public:
  explicit TTrackEditor(TTrackEditorHooks Hooks);

  TTrackEditorPage Page;

  // The page refresh. WithSender fills the boxes, the timeline grid and the
  // grids' sizes too; TimeLines refills the timeline grid alone (after a
  // timing-line command).
  void tabTrackEditorShow(bool WithSender, bool TimeLines = false);
  // A right press on the page: with Shift and Ctrl held, "Ignore $T" shows.
  void tabTrackEditorMouseDown(bool RightButton, bool Shift, bool Ctrl);
  void setActiveTimeLine(int32_t Col, int32_t Row);
  void setActiveCell(int32_t Col, int32_t Row);
  void addTimeLine();
  // Keys in the timeline grid: Enter stores a distance, Delete deletes a line.
  enum class TGridKey { Enter, Delete, Other };
  void sgdTimeLinesKeyUp(TGridKey Key);
  void SaveTrackConfiguration();
  void LoadTrackConfiguration();

  void AddSection();
  void deleteSection();
  void DisableSectionClick();
  void ApplyTimelinetoSections();
  void mnuResetTrackClick();
  void RegenerateSectionTImes();

 private:
  void FillTimeLineGrid();
  void FillSectionRows();
  std::string SectionNameOfActiveRow() const;
  // The definition file's save, its failure said (or AliasProblem, the
  // failure of the page's own alias write, when the save itself went well).
  void SaveDefinition(const std::string& AliasProblem = {});
  // The session's SessionInfo and SectionInfo rows; a failure is said.
  void SaveSessionRows();
  void Message(const std::string& Text);
  TTrackEditorHooks H;
};

#pragma once
// The scoreboard, "F7 - Scoreboard": its result table (TScoreboardTable,
// windows/scoreboards/core) shown in the string grids sgdResults (and
// sgdResults2 in the two-grid layout), beside the session panel
// pnlSessionInfo with the flag picture and the logos. The start-up board
// has tag 0 and form name "F7"; the boards "Scoreboard" opens are "F7_" +
// their slot.
//
//   auto* W = new TF7(0, Host.AnalysisHooks());
//   W->show();          // rebuilds and fills
//   W->UpdateBoard();   // the display update's step

#include <QImage>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/CellLook.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/scoreboards/core/ScoreboardCells.h"
#include "windows/scoreboards/core/ScoreboardColumns.h"
#include "windows/scoreboards/core/ScoreboardLook.h"
#include "windows/scoreboards/core/ScoreboardTable.h"

class IniFile;
class QComboBox;
class QLabel;
class TStringGrid;

// The popup's rows.
const std::vector<TMenuRow>& ScoreboardMenuRows();

class TF7 : public TAnalysisWindow {
 public:
  TF7(int32_t Tag, TAnalysisHooks Hooks);
  ~TF7() override;

  TScoreboardTable Core;
  int32_t Tag = 0;
  int32_t TopRow = 0;
  int32_t RowSpace = 0;
  // The column titled "Nr" (-1 none): each row's car.
  int32_t CarColumn = -1;
  TStringGrid* sgdResults = nullptr;
  TStringGrid* sgdResults2 = nullptr;
  QWidget* pnlSessionInfo = nullptr;
  QLabel *imgFlag = nullptr, *imgLogo1 = nullptr, *imgLogo2 = nullptr;
  QLabel *labSession = nullptr, *valSession = nullptr, *labSessionTime = nullptr, *valSessionTime = nullptr;
  QLabel *labTimeToGo = nullptr, *valTimeToGo = nullptr, *labGreenTime = nullptr, *valGreenTime = nullptr;
  QLabel *labYellowTime = nullptr, *valYellowTime = nullptr, *labYellowPeriods = nullptr, *valYellowPeriods = nullptr;
  QLabel *labTimeOfDay = nullptr, *valTimeOfDay = nullptr, *labTotalLaps = nullptr, *valTotalLaps = nullptr;

  // The rebuild and fill (the display update's step and the show event);
  // Reset empties the table first ("Refresh").
  void UpdateBoard(bool Reset = false);
  // The column set anew: the series logo, then the columns of the board's
  // section of the settings file (or "SessionResults"), sized to their texts.
  void SetupColumns();
  // The columns as given: keys of both grids' title rows.
  void SetColumnKeys(const std::vector<std::string>& Keys);
  std::vector<std::string> ColumnKeys() const;
  // The flag picture last shown ("" after a reset).
  const std::string& FlagImageName() const { return FFlagImageName; }

  // ---- Settings ------------------------------------------------------------------
  // The board's section ("TimingWindow_" + number; "F7" stands for it).
  std::string BoardSection(const std::string& Section) const;
  // The settings file a board opens itself: SettingsBase + ".ini" when it
  // exists, else the executable's ".ini" when that exists, else the first.
  std::string SettingsFileName(const std::string& Given = {}) const;
  // Creation: placement, popup checks and "Logo1" of section "F7", docking
  // from the section of the window's own name, the flag pictures.
  void FormCreate();
  // The board's section (Ini given, else the named file, else the settings
  // file): placement, "Maximized", fonts, "Background", "RowSpace", the
  // columns ("LastTime" reads as "LapTime"; "SessionResults" gives them when
  // the section is missing), "TopRow" and the popup checks. A maximised
  // board writes its normal placement and stays maximised. A file opened
  // here is written back.
  void LoadSettings(const IniFile* Ini, const std::string& FileName, const std::string& Section);
  void SaveSettings(IniFile* Ini, const std::string& FileName, const std::string& Section);
  // A save at once: SettingsBase + ".ini", the board's own section.
  void SaveAtOnce();
  // "Apply To All": every other board takes this one's popup checks,
  // columns, fonts and options, and saves its section.
  void mnuApplyToAllClick();
  std::function<std::vector<TF7*>()> OtherBoards;
  // The options applied (toggleMenuItem): the column set, the fill, the
  // border and the session panel's fonts and colours.
  void toggleMenuItem();
  // The session panel's font and the board's grid colour ("Background").
  uint32_t Background() const { return FBackground; }
  void SetBackground(uint32_t Colour);
  QFont SessionFont() const;
  void SetSessionFont(const QFont& Font);
  // The window font goes to the grid and sets its row height ("X" + RowSpace + 2).
  void SetBoardFont(const QFont& Font);

  // ---- Logos and pictures ------------------------------------------------------------
  // Logo 1 from the data folder's "images/" + series + ".bmp" when that
  // exists (the series text made a plain file name first).
  void LoadSeriesLogo(const std::string& Series);
  // The pictures from the data folder's "images" folder, else built in.
  void LoadFlagPictures(const std::string& DataFolder);
  // Double clicks on the logos: the picture dialog with the name of "Logo1"
  // ("Logo2") of section "F7" preset; a confirmed picture that loads is
  // shown and its name stored.
  void setDefaultLogo();
  void imgLogo2DblClick();
  // The panel laid out for the live session: a strip above the grids in a
  // road-course "INDY" qualifying, else a column beside them.
  void ResetSessionInfo(bool Strip);
  bool StripLayout() const { return FStripLayout; }
  // The column layout's panel width: its logos, captions and values fit.
  void FitPanelWidth();

  // ---- Mouse -------------------------------------------------------------------------
  // The cell under the last mouse release on either grid (-1 outside).
  int32_t ClickedCol = -1, ClickedRow = -1;
  // The table's order: a title, " DESC" when descending.
  const std::string& SortIndexName() const { return Sort.SortField; }
  void sgdResultsMouseUp(TStringGrid& Grid, Qt::MouseButton Button, Qt::KeyboardModifiers Keys, int Col, int Row);
  void sgdResultsDblClick(TStringGrid& Grid);

  // ---- Columns -----------------------------------------------------------------
  // The field chooser: the table's fields and "POS", "LD", sorted; shown
  // over a title while that column is edited.
  QComboBox* cbxFieldList = nullptr;
  // The main window's results grid titles ("Copy Fields from Session Results").
  std::function<std::vector<std::string>()> SessionResultsTitles;
  // The column commands act on ClickedCol: "Insert Column" (appends when no
  // column is clicked), "Edit Column", "Delete Column".
  void InsertColumn();
  void EditColumn();
  void DeleteColumn();
  // The chooser left: a field of its list becomes the title, anything else
  // deletes the column; then the column file and the settings are written.
  void ChangeField();
  // The title row to the session's column file; from the menu through the
  // save dialog (the name found proposed).
  void SaveFields(bool Dialog);
  // "Load Fields": a confirmed file's titles become the columns; the
  // settings are written either way.
  void LoadFields();
  void CopyFieldsfromSessionResults();

  // ---- Popup commands -------------------------------------------------------------
  void mnuTopRowClick();
  void mnuFullScreenClick();
  void setSessionFont();
  // Double clicks: on the window's surface (maximised without border, or
  // back to normal with one) and on the session panel (border on or off).
  void toggleFullScreenMode();
  void toggleBorders();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void FillGrids();
  void DrawCell(TStringGrid& Grid, int Col, int Row, TCellLook& Look);
  std::string RowCar(const TStringGrid& Grid, int Row) const;
  TScoreboardSessionFacts SessionFacts(int32_t* Sections = nullptr) const;
  std::string FieldsFile(const std::string& SessionCode) const;
  void DefaultFieldSet(const TScoreboardSessionFacts& Facts);
  void OnMenuItem(const std::string& Item);
  void KeepOnDesktop();
  void SetBorder(bool On);
  void ApplyTopRow();
  int32_t BoardDecimals() const;
  void ApplyPanelLooks();
  void PickLogo(QLabel& Logo, const char* Key);
  void FormResize();
  TScoreboardOptions BoardOptions();
  void UpdateMenuItem(const std::string& Item);
  std::vector<TScoreboardColumn> Columns() const;
  void SetColumns(const std::vector<TScoreboardColumn>& Columns);
  void FindCarColumn();
  // Texts[0], Texts[1]: what the fill wrote into the grids.
  void WidenColumnsToTexts(TScoreboardGridText* const* Texts, bool TwoGrids);

  TAnalysisHooks FHooks;
  std::string FLastSessionCode;
  bool FLastOval = false;
  bool FSeen = false;
  bool FDestroying = false;
  bool FStripLayout = false;
  // Full Screen put the window over the whole screen: "Autosize" leaves it
  // there until the border comes back.
  bool FFullScreen = false;
  bool FChoosing = false;
  uint32_t FBackground = 0xFFFFFF;
  uint32_t FFontColor = 0;
  std::string FFlagImageName;
  std::array<QImage, 6> FFlags;
  // What painting reads, copied by the last fill.
  TScoreboardLookContext FLook;
  std::map<std::string, TScoreboardLookCar> FCars;
};

#pragma once
// The results grid widget: the string grid with its painting (the looks of
// ColorizeGridCell), its mouse, keys and wheel, its car commands and its
// column commands. The main window builds it into its results panel
// (BuildResultsGrid), calls RefreshResults at the results step of every
// display update and connects its popup menu items to the commands.
//
// The refresh reads the model through the view of a TModelReadGuard (which
// holds FeedBufferLock), writes the rows and copies what the cell looks read
// of the model (TGridPaintFacts); a repaint reads only the grid and those
// facts, without the lock. No lock is held while a prompt waits. Main
// thread only.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

#include "windows/results/ResultsGrid.h"
#include "windows/frame/grids/core/ResultsColouring.h"
#include "windows/frame/grids/core/ResultsLayout.h"
#include "windows/frame/grids/core/ResultsRows.h"
#include "platform/ui/StringGrid.h"

class IUserPrompts;
class IniFile;
class QComboBox;
class TPrintJob;

class TResultsGridView : public QObject {
 public:
  // What the results grid reaches of the main window and the other windows;
  // an empty hook is skipped.
  struct THooks {
    std::function<void(const std::string& Caption)> SetCaption;  // the main window's caption
    std::function<std::string()> DefaultCaption;                 // the caption the display update composes
    // The team car list changed (Shift-clicks, Find Car): the team car
    // command takes it up without asking; the drive times report rebuilds.
    std::function<void()> TeamCarsChanged;
    // The windows that show selected cars refresh.
    std::function<void()> RefreshSelectedCarWindows;
    std::function<void()> TimeCardQuery;
    // Opens or raises the car's time card; throws when it fails.
    std::function<void(const std::string& Number)> ShowTimeCard;
    std::function<void(const std::string& Text)> AddAnnouncement;
    std::function<void(const TStatusText& CarsInPit, const TStatusText& Announcements)> ShowStatusTexts;
    std::function<void(int32_t Width)> SetMainWindowWidth;  // the editor makes room for every column
    // The visible scoreboard windows refresh after the rows (each after the
    // message queue ran once).
    std::function<void()> RefreshScoreboards;
    // The title colour changed: the live sections titles and the fastest
    // splits columns are rebuilt.
    std::function<void(TColor Title)> TitleColorChanged;
  };

  TResultsGridView(QWidget* Parent, IUserPrompts& Prompts);
  ~TResultsGridView() override;

  TStringGrid& Grid() { return *FGrid; }
  QComboBox& FieldEditor() { return *FEditor; }

  THooks Hooks;
  TGridPaintSettings Paint;         // colours and options the looks read
  TResultsGridOptions Options;      // renderer options, sort mode, class filter
  std::string* TeamCars = nullptr;  // the team car list (the main settings' "TeamCars")
  int32_t QRankLap = -1;
  bool QRankPlusChecked = false;  // "Sort by QRank+"
  std::string QRankPlusCaption = "Sort By QRank+";
  bool SortColumnTitles = false;  // "Sort Column Titles"
  int32_t RowSpace = -2;
  int32_t ResultsDigits = 4;
  TStatusText CarsInPit{"CARS IN PIT:", clBtnFace};
  TStatusText Announcements;

  // The cell and grid of the last mouse press.
  int32_t PopupCol = -1;
  int32_t PopupRow = -1;
  QPointer<QWidget> PopupSource;
  int32_t NrCol = -1;

  // ---- The display cycle ---------------------------------------------
  // UpdateScoreboard: the rows, the status texts, under FeedBufferLock.
  void RefreshResults(const TFeedWarningInput& Feed);
  // The same with the feed state of the last display update (the commands'
  // own refreshes).
  void RefreshResults() { RefreshResults(FLastFeed); }

  // ---- Mouse and keys (public for the main window's shared handlers) ---
  void setPopUpSource(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, QPoint ViewportPos);
  void LaunchTimeCardFromResults();
  void setCompetitorCheckmark(Qt::MouseButton Button, QPoint ViewportPos);

  // ---- Car commands ----------------------------------------------------
  void SelectAllResults();
  void DeselectAllResults();
  void FindCar();
  void setSortByQRankPlus(bool FromMenu);
  // Prints to the job (the print dialog is the caller's); false when the
  // document could not begin.
  bool PrintResults(TPrintJob& Job, const std::string& Stamp);
  // "Print": the print dialog, then the printer (now as the time stamp).
  void PrintResults();
  void CopyToClipboard(bool Csv);
  void CopyGraphicToClipboard();
  // "Hide Competitor" of the live sections grid, Preset the number under the
  // press (or empty). An unknown number does nothing: no car is added.
  void HideCompetitor(const std::string& Preset);
  // "Column Title Color": a colour dialog on TitleColor; the grids repaint.
  void setTitleColor();

  // ---- Columns and layout ----------------------------------------------
  TColumnLayout Layout() const;
  void SetLayout(const TColumnLayout& Layout);
  void InsertColumn();
  void DeleteColumn();
  void EditColumn();
  void changeResultsField();
  void AutoSizeResultsColumns();
  void SizeResultsColumns(bool WithSender);
  void SaveResultsColumns(IniFile& Ini) const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void DrawCell(int Col, int Row, const TCellState& State, TCellLook& Look);
  std::string NumberAt(int32_t Row) const;
  void Caption(const std::string& Text);
  void RestoreCaption();
  void TeamCarsEdited(const std::string& List);

  IUserPrompts& FPrompts;
  TFeedWarningInput FLastFeed;
  TStringGrid* FGrid = nullptr;
  QComboBox* FEditor = nullptr;
  TGridPaintFacts FFacts;  // what the looks read of the model, as the last refresh copied it
};

// Builds the results grid into Parent (filling it) and returns its widget
// object, owned by Parent.
TResultsGridView* BuildResultsGrid(QWidget* Parent, IUserPrompts& Prompts);

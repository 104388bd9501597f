#pragma once
// What the main window and the families of its data grids hand each other:
// the results grid (windows/results) and the "Live Sections" tab's live
// sections and fastest splits grids (windows/livesections). The main window
// builds the panels and fills the shell's half before the modules are
// made; each module makes its grids and its view in its panel, wires them,
// and fills its own half, which the main window calls for the
// work it still does itself: the display steps, the column layouts it saves
// and restores, the fonts of the options dialog and the templates, and the
// fastest splits reference a track map chooses. An empty hook is skipped.
// Main thread only.
//
//   TMainGrids& G = Host.Grids();
//   G.UpdateScoreboard = [V] { ... V->RefreshResults(G.FeedWarning()); };

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "windows/frame/grids/core/ResultsColouring.h"
#include "windows/frame/grids/core/ResultsLayout.h"
#include "windows/frame/grids/core/ResultsRows.h"

class IniFile;
class QMenu;
class QWidget;
class TResultsGridView;
class TStringGrid;

// The main settings' values the live sections grids read at every use.
struct TLiveSectionsValues {
  int32_t Digits = 4;
  double HoldTime = 0;
  double DiffThreshold = 0;
  bool DeltaPercentage = false;
  bool ExcludeOtherClasses = true;
  std::string CompareCar;
  TColor FlashColor = 0x000000FF;
};

// The cell and the grid of the last press on any of the three grids.
struct TGridPress {
  int32_t Col = -1;
  int32_t Row = -1;
  QWidget* Source = nullptr;
};

struct TMainGrids {
  // ---- The shell's half ---------------------------------------------------
  std::function<void(const std::string& Caption)> SetCaption;
  std::function<std::string()> ComposeCaption;  // the caption the display update composes
  std::function<void(const std::string& Text)> AddAnnouncement;
  // The "CARS IN PIT" text and the announcement banner under the map.
  std::function<void(const TStatusText& CarsInPit, const TStatusText& Banner)> ShowStatusTexts;
  std::function<void(int32_t Width)> SetMainWindowWidth;  // room for every results column
  // The title colour changed: the model and the settings take it, the laps
  // to go caption is built again.
  std::function<void(TColor Title)> TitleColorChanged;
  // The team car command takes up a new team car list without asking.
  std::function<void()> TeamCarsChanged;
  // The main settings' team car list the results grid edits.
  std::string* TeamCars = nullptr;
  // The feed's state for the results grid's warning texts.
  std::function<TFeedWarningInput()> FeedWarning;
  // The results grid's colours and the paint checks of the menus (the
  // analysis windows take their options at the same time).
  std::function<void(TGridPaintSettings& Paint)> ResultsPaint;
  // Whether the class's item of the results popup's "Classes" is unchecked.
  std::function<bool(const std::string& ClassName)> ResultsClassHidden;
  // The QRank lap ("Sort by QRank+"), the main settings keep it.
  std::function<int32_t()> QRankLap;
  std::function<void(int32_t Lap)> SetQRankLap;
  std::function<int32_t()> ResultsDigits;
  // A press on the results grid, or on a live grid, chose the popup's column.
  std::function<void(int32_t Col)> PopupColumn;
  // The live sections grids' colours (the shared part of the results grid's).
  std::function<void(TGridPaintSettings& Paint)> LiveSectionsPaint;
  std::function<TLiveSectionsValues()> LiveSectionsValues;
  // The classes whose item of the live sections popup's "Classes" is unchecked.
  std::function<std::vector<std::string>()> LiveSectionsHiddenClasses;
  std::function<bool()> LiveSectionsTabActive;  // the "Live Sections" tab is shown
  // The track maps that exist take the fastest splits reference.
  std::function<void(bool VsP1)> MapsVsP1;
  // The active layout file (the main settings file or the checked layout
  // template's), whose reading also tells whether the track is an oval.
  std::function<std::string()> GridLayoutFile;
  // The main settings' digits the layout file sets.
  int32_t* LiveSectionsDigits = nullptr;
  int32_t* ReportsDigits = nullptr;
  // A popup menu of the grids joins the menu items the shell finds by name.
  std::function<void(const std::string& Root, QMenu* Menu)> AddMenuRoot;

  // ---- The modules' half --------------------------------------------------
  // The display steps: the results grid ("UpdateScoreboard") and the live
  // sections with the fastest splits ("RefreshLiveSections").
  std::function<void()> UpdateScoreboard;
  std::function<void()> RefreshLiveSections;
  // The results grid's view (the main window's tests reach it).
  TResultsGridView* ResultsView = nullptr;
  TStringGrid* ResultsGrid = nullptr;  // the view's grid "sgdSessionResults"
  // Records a press on another grid (the live sections, the fastest
  // splits) as the results grid's popup record does its own.
  std::function<void(TStringGrid& Grid, int32_t Col, int32_t Row)> RecordPress;
  // The "Live Sections" tab's grids, made in the splits panel "pnlSplits".
  TStringGrid* LiveGrid = nullptr;
  TStringGrid* SplitsGrid = nullptr;
  std::function<TGridPress()> LastPress;
  std::function<TColumnLayout()> ResultsLayout;
  std::function<void(const TColumnLayout& Layout)> SetResultsLayout;
  std::function<int32_t()> ResultsNrCol;
  std::function<void(bool WithSender)> SizeResultsColumns;
  std::function<void(IniFile& Ini)> SaveResultsColumns;
  // The title colour's command: the colour dialog, then the columns built
  // again whether or not a colour was chosen.
  std::function<void()> SetTitleColor;
  std::function<void(double Threshold)> SetLTRThreshold;
  // The options dialog rebuilds ("Application", "mnuResetLiveSectionColumns"
  // rebuild fully) and sizes ("mnuBasicFieldsOnly") the live sections columns.
  std::function<void(const std::string& Sender)> SetupLiveSectionsColumns;
  std::function<void(const std::string& Sender)> SizeLiveSectionsColumns;
  // A track map chose the fastest splits reference ("vs P1 Optimal" with
  // VsP1): the check moves and the fastest splits columns are built again.
  std::function<void(bool VsP1)> FastestSplitsReference;
  // The splits panel lays out its grids again while it is shown: the
  // fastest splits grid's shown rows and its height.
  std::function<void()> LayoutSplitsPanel;
};

#pragma once
// The "Live Sections" tab's two grids as widgets: the live sections grid and
// the fastest splits grid over the cell models of windows/livesections/core.
// The main window hands in its two grids; the view sets them up, refreshes
// them at the live sections step of every display update, paints their
// cells (PaintLiveSectionsCell, ColorizeGridCell) and handles their mouse:
// a click refreshes, a double click on the fastest splits grid recomputes
// the optimal laps or asks for a section's minimum time, a title dragged
// onto another column moves that column (nothing else changes: the columns
// are found by title) and the fastest splits columns follow.
//
// Titles and widths that others write into the live sections grid (a
// layout being loaded, the user sizing a column) are taken up by the next
// call, since the grid's titles are the columns.
//
// The refresh reads the model through the view of a TModelReadGuard (which
// holds FeedBufferLock) and copies what both grids paint into their cell
// models and paint facts; a repaint reads only those, without the lock. The
// minimum-time prompt is answered before the lock is taken. Main thread only.

#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "windows/livesections/core/LiveSections.h"
#include "platform/ui/StringGrid.h"

class IUserPrompts;

class TLiveSectionsView : public QObject {
 public:
  struct THooks {
    std::function<bool(const std::string& Item)> Checked;        // a menu item's check
    std::function<void(const std::string& Item)> Check;          // checks a menu item
    std::function<bool()> TabActive;                             // the "Live Sections" tab is shown
    std::function<void(const std::string& Caption)> SetCaption;  // the main window's caption
    std::function<void()> RefreshWindows;                        // lap, best lap and split windows
    // The classes whose item of the live sections popup's "Classes"
    // sub-menu is unchecked.
    std::function<std::vector<std::string>()> HiddenClasses;
    // The track maps that exist (the primary map, the best-splits map) take
    // the fastest splits reference: their "vs P1" item checked for "vs P1
    // Optimal", and their menu applied.
    std::function<void(bool VsP1)> MapsVsP1;
  };

  TLiveSectionsView(TStringGrid& Live, TStringGrid& Splits, IUserPrompts& Prompts);

  THooks Hooks;
  TGridPaintSettings Paint;
  TLiveSectionsOptions Options;  // the settings part; the menu checks are read on every use
  TColor FlashColor = 0x000000FF;

  // Start-up: full rebuild, sizing.
  void InitColumns();
  void SetupLiveSectionsColumns(bool FullRebuild);
  void SizeLiveSectionsColumns(TSizeSender Sender);
  void ResetLiveSectionColumns();
  // The active layout file's digits and column titles and widths
  // (::LoadGridLayout) into the grid; the digits come back to the caller,
  // which keeps them with the settings.
  void LoadGridLayout(const IniFile& Ini, int32_t& LiveSectionsDigits, int32_t& ReportsDigits);
  // The font dialog's choice for both grids.
  void SetLiveSectionsFont(const QFont& Font);
  // The display step.
  void RefreshLiveSections();
  // The double click on the fastest splits grid's cell.
  void setMinimumSectionTime(int32_t Col, int32_t Row);
  // The grid's column-moved event: column From now stands at To.
  void sgdLiveSectionsColumnMoved(int32_t From, int32_t To);
  // The choice of the fastest splits references ("vs Session Optimal" /
  // "vs P1 Optimal"): the columns again, and with a sender (a click on one
  // of the two items, the setup dialog) the maps take the choice.
  void UpdateFastestSplitsMenus(bool WithSender);
  // The column count of the live sections grid; a new column has no title
  // (the next sizing removes it), fewer columns drop the last ones.
  int32_t LiveSectionsColumns() const { return FLive.ColCount(); }
  void SetLiveSectionsColumns(int32_t Count);

  // The popup's column commands on the column the last press hit (Col < 0:
  // nothing but the fastest splits columns again, where the command says so).
  // "Reset Section Columns": the section columns rebuilt for the track.
  void ResetSectionColumns();
  // "Show Column as Speed": the title in its other form; from the menu item
  // the fastest splits columns follow.
  void ShowColumnAsSpeed(int32_t Col, bool FromMenu);
  // "Hide Column": its width 0; the fastest splits columns in any case.
  void HideColumn(int32_t Col);
  // "Freeze Columns": the columns left of Col become fixed; the count, or
  // -1 when nothing changed.
  int32_t FreezeColumns(int32_t Col);
  // The caption "Show Column as Speed" takes for a press on column Col:
  // "Show Column As Time" on a speed column, "Show Column As Speed" else.
  std::string ShowAsSpeedCaption(int32_t Col) const;

  const TLiveGrid& LiveModel() const { return FLive; }
  const TTextGrid& SplitsModel() const { return FSplits; }

 private:
  void ReadOptions();
  void AdoptGridColumns();
  void SyncGrids();
  // A repaint works out each row's team list place once.
  void PaintScope(const std::function<void()>& Run, bool Live);
  void DrawLive(int Col, int Row, TCellLook& Look);
  void DrawSplits(int Col, int Row, TCellLook& Look);
  TTextWidth Measure() const;
  int32_t TextHeight() const;

  TStringGrid& FLiveGrid;
  TStringGrid& FSplitsGrid;
  IUserPrompts& FPrompts;
  TLiveGrid FLive;
  TTextGrid FSplits;
  TGridPaintFacts FSplitsFacts;  // what the fastest splits looks read of the model, as the last refresh copied it
  bool FFlash = false;
  bool FLivePainting = false;    // inside a repaint of the live sections grid
  bool FSplitsPainting = false;  // inside a repaint of the fastest splits grid
  struct TPaintRow {
    int32_t TeamPlace = 0;
  };
  std::vector<TPaintRow> FPaintRows;  // by row, for the repaint under way
  // The look of every live sections cell as the last refresh worked it out
  // (row-major, FLookCols a row): a refresh repaints only the cells whose
  // look changed, and a repaint paints these looks.
  struct TKeptLook {
    std::string Title, Cell;  // the column's title and the cell's text it was worked out for
    TCellLook Look;
  };
  std::vector<TKeptLook> FLooks;
  int FLookCols = 0;
  void PrepareRows();
  TCellLook LiveLook(int Col, int Row);
  void RepaintChangedLooks();
};

#pragma once
// What the split analysis window "F1" and the trap speed window "F2" share
// on the analysis window frame: the grid sgdResults with its five fixed
// columns and no grid lines filling the window, the popup's common
// commands, the font change, the mouse on the grid, the refresh on show
// and the main window's colour that each refresh takes.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "platform/ui/core/MenuRow.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/frame/core/FrameCore.h"
#include "windows/splits/core/SplitLooks.h"

class TStringGrid;

class TSplitWindowBase : public TAnalysisWindow {
 public:
  struct TSplitHooks {
    std::function<TColor()> MainColor;                    // the main window's colour
    std::function<void(const std::string&)> MainCaption;  // a failure's report
  };

  TStringGrid* sgdResults = nullptr;
  int32_t ClickedCol = -1;
  int32_t ClickedRow = -1;

  // The frame's particulars both windows share: class and rating
  // sub-menus (checks of "BestSplits"), section aliases in the copy, the
  // form state with the settings and the grid sized from the font.
  static TTraits FamilyTraits(const std::string& FormName, const std::string& Caption);

  // The refresh (FormShow with "Refresh" as sender when Refresh).
  void Rebuild(bool Refresh);
  virtual void SetColumnWidths() = 0;
  virtual void toggleMenuItem(const std::string& Item) = 0;
  virtual void sgdResultsMouseUp(int Col, int Row) = 0;
  virtual void sgdResultsDblClick() = 0;

 protected:
  // Cols: the grid's first column count; Rows: the popup's rows;
  // CopyImageItem: the item of the popup that copies the grid's picture.
  TSplitWindowBase(TTraits Traits, TAnalysisHooks Hooks, TSplitHooks Own, int Cols,
                   const std::vector<TMenuRow>& Rows, std::string CopyImageItem);

  // The popup's commands both windows have ("Refresh", "Set Font", "Print",
  // "Save CSV", the two copies, "Close"); false: Item is not one of them.
  bool CommonMenuItem(const std::string& Item);
  // The refresh's first step: the window takes the main window's colour.
  void TakeMainColour();
  // A refresh's failure, in the main caption ("Error: Update F1 - ...").
  void ReportFailure(const std::exception& E);
  // Takes the refresh's "Refresh" sender (once).
  bool TakeRefresh();
  // A floating window's size for its grid (client area), no larger than its
  // screen's free area with the window's frame, and moved back onto it.
  void ResizeOnScreen(QSize Size);

  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  TAnalysisHooks FHooks;
  TSplitHooks FOwn;
  TColor FWindowColor = 0x00F0F0F0;  // the main window's, as the last refresh took it
  TTrackSectionNames FSectionNames;
  // What the cell paint needs of the model, copied by each fill under the
  // read guard: each row car's colours.
  std::map<std::string, TSplitCarColors> FCarColors;

 private:
  std::string FCopyImageItem;
  bool FNextRefresh = false;
};

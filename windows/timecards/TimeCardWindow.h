#pragma once
// The time card window, "Time Card": the data grid dbgResults over the
// card's table (TTimeCardTable, windows/timecards/core) or a custom view of
// it, on the analysis window frame. Each card has its tag (1, 2 ... in the
// order made; -1 the start-up card, which never fills) and its section
// "frmTimeCard_" + tag; every card shares "F6" for its place and font.
//
//   auto* W = new TfrmTimeCard(2, Host.AnalysisHooks(), CardHooks);
//   W->LoadSettings(nullptr, "");
//   W->show();
//   W->RefreshTimeCard("12");

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/timecards/core/TimeCardTable.h"
#include "windows/timecards/core/TimeCardViews.h"

class TDbGrid;
struct TCellLook;
class TDbTableDataset;
class DbQuery;

// The popup's rows.
const std::vector<TMenuRow>& TimeCardMenuRows();

class TfrmTimeCard : public TAnalysisWindow {
 public:
  struct TCardHooks {
    std::function<TColor()> MainColor;  // the main window's colour
    // Opens or raises a card (the two-car view's card for "X").
    std::function<void(const std::string& CarList)> ShowTimeCard;
  };

  TfrmTimeCard(int32_t Tag, TAnalysisHooks Hooks, TCardHooks CardHooks);
  ~TfrmTimeCard() override;

  TTimeCardTable Core;
  TDbGrid* dbgResults = nullptr;
  bool Refreshing = false;

  // The card's fill for a car list ("" every car), shown in the grid.
  void RefreshTimeCard(const std::string& CarList);
  // The show handler; Refill as the "Refresh" item runs it.
  void Rebuild(bool Refill);
  void AddCars(const std::string& Cars);
  void UpdateCarList();
  void UpdateMenuItem();
  // "Reset Columns"; FirstBuild: the widths of the table's first build.
  void ResetColumns(bool FirstBuild = false);
  void Compare2Laps();
  void setCustomQuery();
  void TopLapsFilter();
  void RunPreset(TTimeCardPreset Preset);
  bool ShowsCustomView() const;
  // The custom view's statement (its preset on the next "Custom Query").
  std::string QueryText;
  // The layout file of every card (SettingsBase + ".dbg").
  std::string LayoutFile() const;

  // The card as the main window's time card pass sees it.
  ITimeCardWindow& Entry();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  // What the grid showed before a fill: the table, and whether the
  // two-car view's filter was on.
  struct TShownTable {
    bool Had = false;
    bool Filtered = false;
  };
  TShownTable ShownTable() const;
  // The card's fill for a car list, the grid left as it was.
  void FillCard(const std::string& CarList);
  // The grid reads what the fills since Before changed: nothing when
  // nothing changed, the rows from the first changed one in the card's own
  // order, else every row.
  void ShowChangedRows(const TShownTable& Before);
  class TEntry;
  void SyncOptions();
  void ShowTable();
  void ShowRows();
  void TitleClick(int Col);
  void SaveCsv();
  bool RunStatement(const std::string& Statement);
  void LoadCardLayout();
  void Paint(int Col, int Row, TCellLook& Look);

  TAnalysisHooks FHooks;
  TCardHooks FCardHooks;
  std::unique_ptr<TDbTableDataset> FTableDataset;
  std::unique_ptr<TTimeCardRows> FRows;
  std::unique_ptr<TEntry> FEntry;
  // A hide that closes the card (its "Close", the window's close, the
  // layouts' close): the card forgets its cars at once. Any other hide (a
  // dock or float moving the window, a raise toggling it) is a closing only
  // when the card is still hidden once control is back in the event loop.
  bool FClosing = false;
  void Forget();
  // The row the painter read last.
  int FPaintRow = -1;
  std::vector<DbValue> FPaintValues;
};

#pragma once
// Which car each row of the results grid shows: the sort modes of the grid's
// popup menu over the view's orders, the cars left out (safety cars,
// emergency vehicles, hidden classes), the count of cars on track, the order
// repair of the overall order, the list of positions gained that the "Imp"
// colours read, the pit-lane summary and the feed warnings of the status
// texts. Plain functions without a window: the grid applies the plan with
// its row writer (windows/results/ResultsGrid.h).
//
// Callers hold FeedBufferLock: the plan reads the view lists and orders and
// writes into them (the order repair, the "Sort by QRank" positions).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/OrderRecords.h"

// Positions gained by every car (start position minus position), sorted
// ascending; rebuilt by the refresh while the grid has an "Imp" column.
extern std::vector<int32_t> ImprovementList;

enum class TResultsSortMode {
  Overall,     // the default: ViewScoreboard
  QRankPlus,   // "Sort by QRank+": the rank at one lap of the qualifying run
  NonTowRank,  // "Sort By Non-Tow Rank"
  QRank,       // "Sort by QRank"
};

struct TResultsRowOptions {
  TResultsSortMode Mode = TResultsSortMode::Overall;
  int32_t QRankLap = -1;        // the lap of "Sort by QRank+"
  bool SortScoreboard = false;  // "Sort Scoreboard": rebuild the order when no car holds a rank
  bool HasImpColumn = false;    // the grid has a column titled "Imp" (any case)
  // True when the class has an item in the "Classes" sub-menu and that item
  // is unchecked; consulted only while more than one class exists.
  std::function<bool(const std::string& ClassName)> ClassHidden;
};

// One step of the plan: row Row shows the view car Car, or is emptied (-1).
struct TResultsRowWrite {
  int32_t Row = 0;
  int32_t Car = -1;
  bool operator==(const TResultsRowWrite&) const = default;
};

struct TResultsRowPlan {
  std::vector<TResultsRowWrite> Writes;  // in the order they are made
  int32_t RowCount = -1;                 // the grid's row count afterwards; -1 leaves it
  int32_t CarsOnTrack = 0;               // cars whose status is exactly "Active"
  bool UncheckQRankPlus = false;         // "Sort by QRank+" without a lap switches itself off
};

// The rows of one refresh. Empties ImprovementList and, in the overall mode
// with an "Imp" column, rebuilds it. The rows from the last car + 1 to the
// row count are emptied by the caller (they are not in Writes).
//
// In the non-tow and qualifying modes a row shows the car that passed the
// class test, so a hidden class never shows one of its cars.
TResultsRowPlan PlanResultRows(const TResultsRowOptions& Options);

// The pit-lane summary: "IN PIT: " + the numbers of the cars in PitOrder
// (those not empty, shorter than 5 characters and beginning with a digit),
// separated by ",", + " [" + CarsOnTrack + " cars on track]".
std::string PitLaneSummary(int32_t CarsOnTrack);

// ---- Feed warnings ----------------------------------------------------

struct TFeedWarningInput {
  bool ReplayLoaded = false;        // a replay log is loaded ("Play" enabled)
  bool RemoteWindowHidden = false;  // the replay remote window exists and is hidden
  bool HasSocket = false;           // the feed input thread exists and has its socket
  bool Connected = false;
  int32_t IdleSeconds = 0;         // seconds since the last line
  bool SupplierConnected = false;  // the supplier feed's socket is connected
  std::string Address;
  std::string Port;
  int32_t Second = 0;  // the clock's current second (the blink)
};

// A status text of the main window and its colour.
struct TStatusText {
  std::string Text;
  uint32_t Color = 0;
  bool operator==(const TStatusText&) const = default;
};

// Whether the feed warning holds.
bool FeedWarningActive(const TFeedWarningInput& In);

// Updates the pit-lane text and the announcement text for one refresh:
// the warning ("NOT CONNECTED" or "NO DATA FEED (" address ":" port ")",
// the pit text blinking red in even and yellow in odd seconds), else both
// warning texts emptied in the button face colour; then the pit-lane
// summary, unless the pit text shows a warning.
void UpdateStatusTexts(const TFeedWarningInput& In, int32_t CarsOnTrack, TStatusText& CarsInPit,
                       TStatusText& Announcements);

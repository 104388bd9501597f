#pragma once
// A scoreboard's result table: one row per car (or per car and qualifying
// driver) with its ready-computed fields, rebuilt from the model view on
// every display update. Rows persist between rebuilds and are only removed
// by a reset (a new session code, the oval flag changing, a class choice,
// a resize, "Refresh").
//
//   TScoreboardTable Board(0);
//   { TModelReadGuard G; Board.Rebuild(G.View(), Options, false); }
//   Board.Table()  // the rows, "P" or "FastTime" index

#include <cstdint>
#include <string>
#include <vector>

#include "model/LapRecords.h"
#include "windows/frame/core/ResultTable.h"

class TModelView;
struct TCompetitorInfo;
struct TSessionInfo;

// No time and no rank as the table stores them.
inline constexpr int32_t ScoreboardNoTime = 3599999;
inline constexpr int32_t ScoreboardNoRank = 99999;

// The board's choices the rebuild reads.
struct TScoreboardOptions {
  bool ShowAllCars = true;            // "Show All Cars"
  bool ExcludeOtherClasses = false;   // "Exclude Other Classes": "P" is the class rank
  bool AutoDisplayMode = false;       // "Auto Display Mode": the "P" index
  // Class names whose item of the "Classes" sub-menu is unchecked (read only
  // when the session has at least 2 classes).
  std::vector<std::string> UncheckedClasses;
  // Points per finishing position (index = position), added in a race.
  std::vector<int32_t> PositionPoints;
};

// The 67 fields in their order, and the two indexes ("P", "FastTime").
const std::vector<TResultField>& ScoreboardFields();
const std::vector<TResultIndex>& ScoreboardIndexes();
// The table's field names then "POS" and "LD", sorted: the column chooser.
std::vector<std::string> ScoreboardFieldList();

// The table name of a board: the process id, "_Scoreboard_" and its tag.
std::string ScoreboardTableName(int Tag);

class TScoreboardTable {
 public:
  explicit TScoreboardTable(int Tag);

  int Tag() const { return FTag; }
  // Set when the next rebuild empties the table first.
  bool ResetPending = false;

  // The rebuild, under a TModelReadGuard the caller holds. ForceReset is
  // "Refresh". Cars of an oval qualifying without a qualifying average get
  // AverageLapTime 0 in the viewed list (under FeedBufferLock, which the
  // guard holds). When the table ends empty with "Show All Cars" off,
  // Options.ShowAllCars is turned on. A row whose car the rebuild did not
  // write (it no longer meets the row rules) is deleted. Returns true when the table was made
  // or emptied (the columns are laid out again).
  bool Rebuild(const TModelView& View, TScoreboardOptions& Options, bool ForceReset);

  TResultTable& Table() { return FTable; }
  // The number of the car with the greatest elapsed time in the last rebuild.
  const std::string& LastCrossingCar() const { return FLastCrossingCar; }
  const TLapTimes& ReferenceLap() const { return FReferenceLap; }
  int RowCount() { return FTable.Defined() ? FTable.Table().RecordCount() : 0; }

 private:
  bool Prepare(bool ForceReset);
  // The current row's number, transponder and driver: one text a row.
  std::string RowKey();
  void WriteRow(const TModelView& View, const TScoreboardOptions& Options, int32_t Index, const TCompetitorInfo& C,
                std::vector<int32_t>& AverageResets);

  int FTag;
  TResultTable FTable;
  std::string FLastCrossingCar;
  TLapTimes FReferenceLap;
  // The qualifying reference of an oval qualifying.
  int32_t FQualReference = -1;
  bool FHasReferenceAverage = false;
  int32_t FReferenceLaps = 0, FReferenceTotal = 0;
};

// The row's padded car number: left-padded with blanks to 3 characters and
// cut to 3 ("7" -> "  7", "1234" -> "123").
std::string ScoreboardNumberKey(const std::string& Number);
// "Status": the qualifying state text (its first "Round 1 / " removed) when
// the status is exactly "IN PIT" or empty and the text is not empty.
std::string ScoreboardStatusText(const std::string& Status, const std::string& QRollingText);

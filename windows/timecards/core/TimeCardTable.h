#pragma once
// A time card without widgets: the laps of a list of cars, one row a lap in
// elapsed-time order, kept in an in-memory table of the card's own database,
// with six summary rows against the theoretical best and the leader for a
// card of one car.
//
//   TTimeCardTable Card(3);                 // the card's tag
//   Card.Options.IncludeSummary = true;     // the card's menu checks
//   Card.RefreshTimeCard("5 7,12");         // rows from the live model
//   Card.RefreshTimeCard("");               // every car
//   Card.Table();                           // what the grid shows
//
// The live model is read while FeedBufferLock is held and copied; the rows
// are written after the lock is released. The pairs (car, elapsed time)
// already in the table are kept in memory, and for each car what its laps
// gave at the last refresh: a refresh reads again, by the laps' change
// marks, only the laps written since (the new lap), and writes again only
// those of their rows whose values changed. Every time in the table is in
// seconds.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"

// The card's menu checks the fills read.
struct TTimeCardOptions {
  bool ShowAsSpeed = false;         // "Show as Speed"
  bool IncludeInvalidated = false;  // "Include Invalidated Laps": rows from the session database
  bool ShowAllCars = false;         // "Show All Cars"
  bool IncludeSummary = false;      // "Include Session Summary"
};

// "TimeCard_" + pid + "_" + tag; a taken name is followed by "_0" ... "_99",
// and the last of those is kept whether taken or not.
template <class TTaken>
std::string TimeCardTableName(int64_t Pid, int32_t Tag, TTaken Taken) {
  const std::string Base = "TimeCard_" + std::to_string(Pid) + "_" + std::to_string(Tag);
  if (!Taken(Base)) return Base;
  std::string Name;
  for (int N = 0; N <= 99; ++N) {
    Name = Base + "_" + std::to_string(N);
    if (!Taken(Name)) break;
  }
  return Name;
}

// The car numbers of a car list text: blanks and commas separate them,
// empty tokens are skipped.
std::vector<std::string> SplitCarList(const std::string& CarList);

// The caption of an all-cars card, and the tail of a card of chosen cars
// ("[" + event + "-" + track + " " + code + " at " + elapsed + "]").
std::string SessionCaptionTail(const std::string& Event, const std::string& Track, const std::string& Code,
                               double ElapsedSeconds);

// The table's field names in order, for a track whose section names are
// given (section "LAP" and repeated names left out).
std::vector<std::string> TimeCardFieldNames(const std::vector<std::string>& SectionNames);

class TTimeCardTable {
 public:
  explicit TTimeCardTable(int32_t Tag);
  ~TTimeCardTable();

  const int32_t Tag;
  TTimeCardOptions Options;
  std::vector<std::string> Cars;  // the cars the card shows, in order added
  std::string CarList;            // the text the card was opened for
  std::string Caption;
  bool Floating = true;  // only a floating card writes its caption

  DbDatabase& Database() { return FDb; }
  DbTable* Table() const { return FTable.get(); }
  bool HasTable() const { return FTable != nullptr; }
  const std::string& TableName() const { return FTableName; }
  // Makes the table (the live track's sections as columns) when missing.
  void CreateTable();
  // Closes, deletes and releases the table.
  void DropTable();
  // Every row out (the two-car view starts afresh).
  void EmptyTable();

  // Fills the table for the text's cars ("" every car but pace cars).
  // Nothing for a negative tag (the start-up card).
  void RefreshTimeCard(const std::string& CarList);

  // Grows with every row written and every emptying: a view that read the
  // table at one value has nothing new to read while it stays.
  uint64_t Changes() const { return FChanges; }
  // The smallest ElapsedTime (seconds) of a row written or taken out since
  // the last take: the rows ordered by ElapsedTime before it are as they
  // were. -infinity when the change may be anywhere (an emptying, a fill
  // from the database, the summary rows); kNoChange when nothing changed.
  static constexpr double kNoChange = std::numeric_limits<double>::infinity();
  double TakeChangedFrom();
  // The rows whose ElapsedTime is below Seconds (the rows without one not
  // counted).
  int RowsBefore(double Seconds);

  // The section columns the table has (its sections, for the grid's titles).
  const std::vector<std::string>& SectionFields() const { return FSections; }

 private:
  void FillCar(const std::string& Car);
  void FillFromModel(const std::string& Car);
  void FillFromDatabase(const std::string& Car);
  void SummaryRows(const std::string& Car);

  // What a car's laps gave the table at its last fill from the model.
  struct TCarRead {
    std::vector<int32_t> Competitors;  // the car's entries found
    uint64_t ListId = 0;               // their laps' list
    uint64_t Point = 0;                // the read point taken after the fill
    std::string Facts;                 // what every row of the car shows beside its lap
    struct TLap {
      int32_t PitBefore = 0;  // the last pit lap before this one
      bool Owns = false;      // the lap wrote the row of its key
      int64_t Key = 0;        // elapsed time units
      std::string Row;        // the row's values as written (RowText)
    };
    std::vector<TLap> Laps;  // by lap index, up to the list's size read
    int32_t PitAfter = 0;    // the last pit lap of those
  };
  void ForgetRows();

  DbDatabase FDb;
  std::unique_ptr<DbTable> FTable;
  std::string FTableName;
  std::vector<std::string> FSections;
  // (car, elapsed time units) of the lap rows, with the row's ElapsedTime.
  std::map<std::pair<std::string, int64_t>, double> FKeys;
  std::map<std::string, TCarRead> FReads;
  int32_t FLastCompetitor = -1;
  uint64_t FChanges = 0;
  double FChangedFrom = -std::numeric_limits<double>::infinity();
  // Every change counts, and where it begins.
  void NoteChange(double From = -std::numeric_limits<double>::infinity());
};

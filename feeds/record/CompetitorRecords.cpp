// Competitor records "$A" and "$COMP": the car, its current driver, stints on
// driver changes and retirements, entry-list data and the Competitors row.

#include <stdexcept>

#include "common/StringHelpers.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/RecordDecoder.h"
#include "common/Numeric.h"
#include "common/Tokens.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/EntryList.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "model/DriverStints.h"
#include "store/RowMemo.h"
#include "store/SessionRows.h"

namespace {

// Turns two differently laid out competitor records into the same updates of a live car. Each
// reader drops the entries that are not to be shown as cars, finds the car, and then sets driver,
// class and status before the entry-list import. When WriteToDatabase is set, the Competitors row
// and the lookup of an earlier best time follow; the lookup needs the class name, so it has to
// come after the class is set. The readers differ in how they treat a bad class number and a
// driver change.
bool StartsTx(const std::string& number) { return number.size() >= 2 && number[0] == 'T' && number[1] == 'x'; }

// The car's row of the Competitors table: every failure is the caller's.
// The entry list is sent again and again unchanged: a row that the last
// write for the car stored already, on a table nobody changed since, is not
// written again.
void WriteCompetitorRow(DbTable& table, const TCompetitorInfo& car, const std::string& first, const std::string& last,
                        int32_t classNr, const std::string& chassis) {
  static TRowMemo memo;
  // A class number without a ClassList entry is written as its digits, such as "7". Once the class
  // is known, its name makes the values differ from the remembered ones, so the row is written
  // again.
  const bool known = classNr >= 0 && static_cast<size_t>(classNr) < ClassList.size();
  const std::string className = known ? ClassList[classNr].Name : std::to_string(classNr);
  // The row is located by session and number: in these orders it stays the
  // first one found once written.
  const std::string& index = table.IndexName();
  const bool restatable = table.State() == DbState::Browse && !table.Filtered() &&
                          (index.empty() || index == "Primary" || index == "Number");
  const std::string key = LiveSession.SessionCode + '\x1f' + car.Number;
  std::string values;
  if (restatable) {
    for (const std::string* text : {&first, &last, &className, &chassis}) {
      // The separator keeps neighbouring fields apart: without it "AB" and "C" would compare equal
      // to "A" and "BC".
      values += *text;
      values += '\x1f';
    }
    values += std::to_string(classNr);
    if (memo.Holds(table, key, values)) return;
  }
  // The memo is told before the edit begins, and Wrote or Changed follows only after Post. An
  // exception in between reaches neither, so the new values are not recorded as stored.
  memo.Writing(table);
  rmon::EditRow(table, "SessionCode;Number", {DbValue(LiveSession.SessionCode), DbValue(car.Number)});
  TCompetitorsRow row;
  row.SessionCode = LiveSession.SessionCode;
  row.Number = car.Number;
  row.FirstName = first;
  row.LastName = last;
  row.ShortName = Trim(first + " " + last);
  row.Class = className;
  row.ClassNr = classNr;
  if (!chassis.empty()) row.Chassis = chassis;
  SetColumns(table, std::move(row));
  table.Post();
  if (restatable) {
    memo.Wrote(table, key, std::move(values));
  } else {
    memo.Changed(table);
  }
}

// What a record's driver name did to the car.
enum class TDriverUpdate { Kept, Same, Changed };

// Takes the driver a "$A" or "$COMP" record names into the car. The name is
// a change when it differs from the car's; in run 95 a car that has a driver
// keeps it (Kept) whatever the record says.
TDriverUpdate UpdateDriverName(TCompetitorInfo& car, const std::string& first, const std::string& last) {
  const std::string newName = Trim(first + " " + last);
  // The joined names are compared, so "Ann Marie" + "Lee" equals "Ann" + "Marie Lee". That counts
  // as Same, yet outside run 95 the new split is still stored below.
  const bool same = Trim(car.FirstName + " " + car.LastName) == newName;
  // In run 95 a differing name is taken only while DriverName is empty, so a car can get its first
  // driver there but not another one.
  if (!same && !(!car.DriverName.empty() && LiveSession.RunNr == 95)) {
    car.FirstName = first;
    car.LastName = last;
    car.DriverName = newName;
    return TDriverUpdate::Changed;
  }
  if (LiveSession.RunNr == 95) return TDriverUpdate::Kept;
  car.FirstName = first;
  car.LastName = last;
  car.DriverName = newName;
  return TDriverUpdate::Same;
}

}  // namespace

// True means that the lookup ran, not that a time was found. A PrevBestTime below 1 counts as not
// known, so a lookup that yields less than 1 is repeated at the car's next record. Race runs ("R")
// are left out.
bool TRMON::EarlierBestLookup(int32_t carIndex) {
  if (!WriteToDatabase || carIndex < 0 || static_cast<size_t>(carIndex) >= LiveCompetitors.size()) return false;
  TCompetitorInfo& car = LiveCompetitors[carIndex];
  DbTable* session = rmon::SessionTable();
  if (car.PrevBestTime >= 1 || LiveSession.RunType == "R" || !session || car.ClassName.empty()) return false;
  car.PrevBestTime = rmon::EarlierBestTime(*session, car.ClassName, car.Number);
  return true;
}

void TRMON::ReadCompetitorRecord(const std::string& record) {
  std::string_view line = record;
  NextToken(line, delimiter);
  const std::string number = NextToken(line, delimiter);
  const std::string carNumber = NextToken(line, delimiter);
  if (number.empty() || StartsTx(number)) return;

  std::string transponderText = NextToken(line, delimiter);
  const size_t cut = transponderText.find(delimiter);
  if (cut != std::string::npos) transponderText = Trim(transponderText.substr(0, cut));
  // Tells an empty field from a number. Unreadable text counts as given: it is reported, becomes
  // -1, and is stored on the car as such.
  bool haveTransponder = false;
  int32_t transponder = 0;
  if (!transponderText.empty()) {
    haveTransponder = true;
    if (!rmon::ReadInt(transponderText, transponder)) {
      transponder = -1;
      FeedMessage += "INVALID Message:" + transponderText + rmon::kCrLf;
    }
  }

  const std::string first = NextToken(line, delimiter);
  // A record that ends at the first name is dropped before any car is looked up or changed.
  if (line.empty()) return;
  const std::string last = NextToken(line, delimiter);
  const std::string status = NextToken(line, delimiter);
  if (Filter(BoxFilterUnrelated) && last == "--- Unrelated ---") return;
  if (number == LiveSession.TrackName && carNumber == LiveSession.TrackName) return;

  const std::string classText = NextToken(line, delimiter);
  int32_t classNr = 0;
  int32_t index = -1;
  try {
    // Unlike a class record, -1 is accepted here. Anything else out of range goes to the outer
    // catch, which reports it with the driver's name and leaves the car untouched.
    if (!rmon::ReadInt(classText, classNr) || classNr < -1 || classNr > kMaxClassNumber)
      throw std::invalid_argument("class number");
    if (rmon::IsNinetyX(number)) return;
    if (RaceClassName(classNr) == "X2") return;

    index = FindCompetitor(number, -1, true, haveTransponder ? transponder : 0, false);
    if (index < 0) return;
    TCompetitorInfo& car = LiveCompetitors[index];
    car.Number = number;
    car.CarNumber = carNumber;

    const TDriverUpdate driver = UpdateDriverName(car, first, last);
    if (driver != TDriverUpdate::Kept) AddDriver(car.DriverName, car);
    // The status tested is the one from before this record, since "Ret" is applied further down.
    if (driver == TDriverUpdate::Changed && car.Status == "Active") StartStint(car);

    if (status == "Ret") {
      // The stint is updated only on the step into retirement, so a repeated "Ret" record does not
      // move its end to a later ElapsedTime.
      if (car.Status != "Retired") UpdateStint(car, car.ElapsedTime);
      car.Status = "Retired";
    }

    // An empty transponder field keeps the transponder the car has.
    if (haveTransponder) car.TransponderID = transponder;
    car.ClassIndex = classNr;
    // For a class not listed yet the car keeps its old name but has the new index, by which
    // ReadClassRecord finds it when the class is named.
    if (classNr >= 0 && static_cast<size_t>(classNr) < ClassList.size()) car.ClassName = ClassList[classNr].Name;
    ImportEntryList(car);

    if (WriteToDatabase) {
      DbTable* table = rmon::CompetitorsTable();
      if (!table) return;
      // The inner try keeps a failed row write from being reported as an invalid class number, and
      // the lookup after it still runs.
      try {
        WriteCompetitorRow(*table, LiveCompetitors[index], first, last, classNr, std::string());
      } catch (...) {
      }
      EarlierBestLookup(index);
    }
  } catch (...) {
    FeedMessage += "INVALID ClassNr:" + classText + " for " + first + " " + last + rmon::kCrLf;
  }
}

void TRMON::ReadCompRecord(const std::string& record) {
  std::string_view line = record;
  NextToken(line, delimiter);
  const std::string number = NextToken(line, delimiter);
  if (StartsTx(number) || rmon::IsNinetyX(number)) return;
  const std::string carNumber = NextToken(line, delimiter);
  if (number.empty()) return;

  const std::string classText = NextToken(line, delimiter);
  int32_t classNr = -1;
  // A bad class number does not end this record: it is reported, and the car goes on with -1,
  // which matches no ClassList entry.
  if (!rmon::ReadInt(classText, classNr) || classNr < -1 || classNr > kMaxClassNumber) {
    classNr = -1;
    FeedMessage += "INVALID ClassNr:" + classText + rmon::kCrLf;
  }
  if (RaceClassName(classNr) == "X2") return;

  const std::string first = NextToken(line, delimiter);
  const std::string last = NextToken(line, delimiter);
  if (Filter(BoxFilterUnrelated) && last == "--- Unrelated ---") return;
  const std::string status = NextToken(line, delimiter);
  const std::string additional = rmon::RemoveQuotes(NextToken(line, delimiter));

  if (number == LiveSession.TrackName && carNumber == LiveSession.TrackName) return;
  const int32_t index = FindCompetitor(number, -1, true, 0, false);
  if (index < 0) return;
  {
    TCompetitorInfo& car = LiveCompetitors[index];
    car.Number = number;
    car.CarNumber = carNumber;
    car.ClassIndex = classNr;

    // UpdateDriverName must stay on the left of the && because it stores the name; on the right it
    // would be skipped whenever a track definition is set.
    if (UpdateDriverName(car, first, last) == TDriverUpdate::Changed && TrackData.TrackDefinition.empty())
      ApplyDriverChange(car);

    if (classNr >= 0 && static_cast<size_t>(classNr) < ClassList.size()) car.ClassName = ClassList[classNr].Name;
    if (status == "Ret") car.Status = "Retired";
    car.Country = additional;
    ImportEntryList(car);

    if (LiveSession.RunType == "R") {
      // The waiting test comes first, so a car without a status becomes "Grid" while the session
      // waits and "IN PIT" otherwise.
      if (car.Status != "Active" && ContainsText(LiveSession.StatusText, "WAITING")) car.Status = "Grid";
      if (car.Status.empty()) car.Status = "IN PIT";
    }
  }

  if (WriteToDatabase) {
    // Row and lookup share one try here, so a failed write also skips the lookup. The changes to
    // the live car stand either way.
    try {
      DbTable* table = rmon::CompetitorsTable();
      if (!table) return;
      if (!additional.empty()) LiveCompetitors[index].Make = additional;
      WriteCompetitorRow(*table, LiveCompetitors[index], first, last, classNr, additional);
      EarlierBestLookup(index);
    } catch (...) {
    }
  }
}

// Helpers shared by the readers.

#include "common/TimeUnits.h"
#include "feeds/record/ReaderHelpers.h"

#include "common/Numeric.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"
#include "store/SessionDatabase.h"

namespace rmon {

namespace {

// A table exists for the readers while its session database is open.
DbTable* Usable(DbTable* table) {
  // The short-circuit order matters: each test relies on the pointer checked before it. The state
  // is read afresh on every call, so a database closed in between yields nullptr.
  if (!table || !table->Database() || !table->Database()->IsOpen()) return nullptr;
  return table;
}

}  // namespace

// The leading :: reaches the global table pointer; without it the name would mean this function
// itself.
DbTable* CompetitorsTable() { return Usable(::CompetitorsTable); }
DbTable* SessionTable() { return Usable(::SessionTable); }
DbTable* SessionInfoTable() { return Usable(::SessionInfoTable); }
DbTable* FlagTimesTable() { return Usable(::FlagTimesTable); }

void EditRow(DbTable& table, const std::string& fields, const std::vector<DbValue>& values) {
  if (!table.Active()) table.Open();
  // A row still being edited, for example after a failed post, is abandoned before the search
  // moves the cursor.
  if (table.State() == DbState::Edit || table.State() == DbState::Insert) table.Cancel();
  if (table.Locate(fields, values)) {
    table.Edit();
  } else {
    table.Insert();
  }
}

void PostSessionInfoRow(TSessionInfoRow row, const char* failureMessage) {
  if (!WriteToDatabase) return;
  DbTable* table = SessionInfoTable();
  if (!table) return;
  try {
    EditRow(*table, "SessionCode", {DbValue(LiveSession.SessionCode)});
    // The key overrides whatever the caller put in the row, so an inserted row is found again by
    // the next call.
    row.SessionCode = LiveSession.SessionCode;
    SetColumns(*table, std::move(row));
    table->Post();
  } catch (...) {
    FeedMessage = failureMessage;
    // Cancel can throw as well; swallowing that keeps a database failure from reaching the caller.
    try {
      table->Cancel();
    } catch (...) {
    }
  }
}

int64_t EarlierBestTime(DbTable& session, const std::string& className, const std::string& number) {
  if (!session.Active()) session.Open();
  int64_t best = kNoTime;
  session.SetIndexName("Primary");
  // The bounds leave out rows holding 0 or the "no time" value 3,599,999.
  session.SetFilter({DbEq("Class", className), DbEq("Number", number),
                     DbCondition{"OverallBestTime", DbCompare::GreaterOrEqual, DbValue(1)},
                     DbCondition{"OverallBestTime", DbCompare::LessOrEqual, DbValue(3599998)}});
  session.SetFiltered(true);
  try {
    if (!session.IsEmpty()) {
      // No times are compared here: the index chosen above decides which row comes last.
      session.Last();
      best = session.Get("OverallBestTime").AsInt64();
    }
  } catch (...) {
    // The table is shared, so the filter and index are put back on the failure path too before
    // rethrowing.
    session.SetFiltered(false);
    session.SetFilter({});
    session.SetIndexName("Rank");
    throw;
  }
  session.SetFiltered(false);
  session.SetFilter({});
  session.SetIndexName("Rank");
  return best;
}

void SetIfPresent(DbTable& table, const std::string& field, DbValue value) {
  if (table.HasField(field)) table.Set(field, std::move(value));
}

bool ReadInt(std::string_view text, int32_t& value) { return TryStrToInt(text, value); }

namespace {

bool ReadAtMost(std::string_view text, int32_t limit, int32_t& value) {
  int32_t read = 0;
  // Only the upper end is checked, so negative numbers pass. On failure value keeps what it held.
  if (!TryStrToInt(text, read) || read > limit) return false;
  value = read;
  return true;
}

}  // namespace

size_t MaxLapEntries = kMaxLapEntries;

bool RoomForLap(const TCompetitorInfo& car, int32_t lap) {
  if (lap < 0 || static_cast<size_t>(lap) < car.LapTimes.size()) return true;
  size_t held = 0;
  for (const TCompetitorInfo& c : LiveCompetitors) held += c.LapTimes.size();
  // Lap n needs n + 1 entries: with 10 held, lap 12 adds 13 - 10 = 3. The early return above keeps
  // this unsigned subtraction from wrapping.
  return held + (static_cast<size_t>(lap) + 1 - car.LapTimes.size()) <= MaxLapEntries;
}

bool ReadLap(std::string_view text, int32_t& value) { return ReadAtMost(text, kMaxLap, value); }

bool ReadPosition(std::string_view text, int32_t& value) { return ReadAtMost(text, kMaxPosition, value); }

std::string RemoveQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

bool IsNinetyX(std::string_view number) {
  // The length test comes first and also covers both index reads: "9x12" matches, "9X1" does not.
  return number.size() > 3 && (number[0] == '9') && (number[1] == 'X' || number[1] == 'x');
}

}  // namespace rmon

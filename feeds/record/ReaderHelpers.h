#pragma once
// Helpers shared by the readers of the record decoder (not part of its
// interface).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Competitors.h"
#include "platform/db/DbTable.h"
#include "store/SessionRows.h"

namespace rmon {

// The session tables the readers write; nullptr while the session database
// has no such table open.
DbTable* CompetitorsTable();
DbTable* SessionTable();
DbTable* SessionInfoTable();
DbTable* FlagTimesTable();

// Finds the row whose fields equal the values, or inserts one; leaves the
// table in Edit or Insert state. Opens the table when it is closed.
void EditRow(DbTable& table, const std::string& fields, const std::vector<DbValue>& values);

// While the session is written to a database: the SessionInfo row of the
// live session code (added when there is none) gets its SessionCode and
// the columns of row, and is posted. A failure puts failureMessage into
// FeedMessage and leaves the row unposted.
void PostSessionInfoRow(TSessionInfoRow row, const char* failureMessage);

// The best time of earlier sessions for a car (class name and registration
// number) from the Session table: the OverallBestTime of the last row, in
// index "Primary", between 1 and 3,599,998; 3,599,999 when there is none.
// The table is left on index "Rank" without a filter.
int64_t EarlierBestTime(DbTable& session, const std::string& className, const std::string& number);

// Sets the column when the table has it: the Session table of the session
// database does not carry every value of the car the result row names.
void SetIfPresent(DbTable& table, const std::string& field, DbValue value);

// An integer field as the feed writes it (blanks around it allowed).
bool ReadInt(std::string_view text, int32_t& value);

// Lap numbers beyond what a 24-hour race reaches are damage, not a session:
// the model keeps an entry per lap of every car, so one malformed record
// must not size the lap lists.
constexpr int32_t kMaxLap = 10000;
// A position names a car of the live list.
constexpr int32_t kMaxPosition = static_cast<int32_t>(kMaxLiveCars);

// All live cars together keep at most this many lap entries: many cars each
// first seen at a lap near kMaxLap would otherwise take gigabytes.
constexpr size_t kMaxLapEntries = 1000000;
// The bound in force (tests lower it to reach it with a small fixture).
extern size_t MaxLapEntries;

// Whether the car's lap list may hold lap `lap`: it already does, or the
// entries it needs stay within MaxLapEntries for all live cars together.
bool RoomForLap(const TCompetitorInfo& car, int32_t lap);

// A lap number field: ReadInt, and at most kMaxLap.
bool ReadLap(std::string_view text, int32_t& value);
// A position field: ReadInt, and at most kMaxPosition.
bool ReadPosition(std::string_view text, int32_t& value);

// Every double quote removed.
std::string RemoveQuotes(std::string_view text);

// A registration number of 4 or more characters beginning "9X" (any case):
// entries the readers leave out.
bool IsNinetyX(std::string_view number);

constexpr const char* kCrLf = "\r\n";

// The diagnostic log's count of the line resets of the crossings starts
// afresh (a new decoder).
void ResetLineResetCounts();

}  // namespace rmon

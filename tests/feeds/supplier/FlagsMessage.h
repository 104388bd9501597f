#pragma once
// A supplier flags message of numbered records and the FlagTimes table as
// text, for the tests of the flags message through the dispatcher and
// through the client.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "model/FeedBuffer.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"

// The "timing.session.flags" line of the records numbered in Records, in
// that order: record I is at Start + I * 4 s + 1 s (feed milliseconds),
// its kind by I.
inline std::string FlagsMessageLine(const std::vector<int>& Records, int64_t Start) {
  static const char* Kinds[] = {"GREEN", "YELLOW", "FULL_YELLOW", "SAFETY_CAR", "RED"};
  std::string List;
  for (size_t K = 0; K < Records.size(); ++K) {
    const int I = Records[K];
    List += (K ? ", \"" : "\"") + std::to_string(K) + "\": {\"type\": \"" + Kinds[I % 5] +
            "\", \"time\": " + std::to_string(Start + int64_t(I) * 4000 + 1000) + "}";
  }
  return "JSON:7:timing.session.flags:{\"timing\": {\"session\": {\"flags\": {" + List + "}}}}";
}

// Every FlagTimes row of the session database in rowid order (the order
// they were inserted), each column's value as text.
inline std::vector<std::vector<std::string>> FlagTimesRowsInOrder() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  DbQuery Q(SessionDatabase, "SELECT * FROM FlagTimes ORDER BY rowid");
  Q.Open();
  std::vector<std::vector<std::string>> Rows;
  for (; !Q.Eof(); Q.Next()) {
    std::vector<std::string> Row;
    for (int C = 0; C < Q.FieldCount(); ++C) Row.push_back(Q.Field(C).IsNull() ? "null" : Q.Field(C).AsString());
    Rows.push_back(std::move(Row));
  }
  return Rows;
}

// A user's SQL run on the main thread against a database another thread
// writes, with the window events going on while it runs and a "Cancel" to
// stop it (platform/db/DbUserSql.h has the rules of the run).
//
// API note
// - RunUserQuery runs the text. Every step's time (kUserQueryStepMs, timed
//   by the clock of SetUserQueryClock) the run hands the event loop its
//   turn, never holding the writer's lock then. From the first turn on, a
//   small window "Query running" (frmQueryRunning), centred over the asking
//   window, active, wide enough for its whole title, shows the rows read so
//   far (labRowsRead, "Rows read: N", at each turn) and a "Cancel" button
//   (btnCancelQuery, the focused one: Space or Enter stops the run, as does
//   closing the window); the window goes when the run ends.
// - HoldWriter (optional) lets statements that write run in the same steps
//   (see DbUserSqlHooks::HoldWriter): the caller holds the writer off while
//   it is called with true.
// - One run at a time: while one runs (UserQueryRunning) another is
//   refused at once, with End Refused and Busy set, and its caller shows
//   nothing (the running one is the user's).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/db/DbUserSql.h"

class QWidget;

constexpr int kUserQueryStepMs = 25;

// The text of the window's count of the rows read.
std::string RowsReadText(int64_t Rows);

struct TUserQueryRequest {
  QWidget* Asker = nullptr;
  std::string Text;
  bool KeepRows = true;
  std::recursive_mutex* Lock = nullptr;
  std::function<DbDatabase*()> Writer;
  std::function<bool(bool Held, const std::function<bool()>& Turn)> HoldWriter;
};

struct TUserQueryResult : DbUserSqlResult {
  bool Busy = false;
};

TUserQueryResult RunUserQuery(const TUserQueryRequest& Request);
bool UserQueryRunning();
// The clock in milliseconds that times the steps (null: the steady clock).
void SetUserQueryClock(std::function<int64_t()> NowMs);

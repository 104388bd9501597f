/*
 * Sorts custom statements into queries and commands, and copies the rows of one session database
 * into another. The merge takes the source's tables one at a time and works in steps, each a
 * transaction under the caller's lock. Between steps it gives up both, so other writers and the
 * event loop get a turn. The row ids of each committed step are kept in a list, which is what lets
 * a cancel find and delete the appended rows. An error, unlike a cancel, keeps what was already
 * copied.
 */
#include "windows/setup/core/DatabaseRules.h"

#include <algorithm>
#include <optional>

#include "platform/db/DbValue.h"

#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"

bool RunsAsSelect(const std::string& Sql) { return Sql.find("SELECT") != std::string::npos; }

// A SELECT also clears the remembered text, so a statement refused as a repeat is accepted again
// after any SELECT. An empty text equals the cleared FLast and is refused at that point.
bool TCustomQueryRuns::ShouldRun(const std::string& Sql) {
  if (RunsAsSelect(Sql)) {
    FLast.clear();
    return true;
  }
  if (Sql == FLast) return false;
  FLast = Sql;
  return true;
}

bool SelectSessionShown(bool TablesPage, const std::string& ShownTable) {
  return TablesPage && ShownTable == "SessionInfo";
}

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
std::string QuotedIdentifier(const std::string& Name) {
  std::string Q = "\"";
  for (char C : Name) {
    if (C == '"') Q += '"';
    Q += C;
  }
  return Q + "\"";
}

namespace {

// LIMIT 0 yields the field names without reading a row; they are taken before the query is closed.
std::vector<std::string> ColumnsOf(DbDatabase& Db, const std::string& Table) {
  DbQuery Q(&Db, "SELECT * FROM " + QuotedIdentifier(Table) + " LIMIT 0");
  Q.Open();
  std::vector<std::string> Names = Q.FieldNames();
  Q.Close();
  return Names;
}

}  // namespace

// Table numbers count from 1, which leaves 0 free to mark the progress that DeleteAppended
// reports.
std::string MergeProgressText(const TMergeProgress& P) {
  if (P.TableNumber == 0) return "Taking the merged rows of " + P.Table + " out again";
  return "Merging " + P.Table + " (" + std::to_string(P.TableNumber) + " of " + std::to_string(P.Tables) +
         "): " + std::to_string(P.Done) + " of " + std::to_string(P.Total) + " rows";
}

namespace {

// The merge's hold of the lock: taken for a step, let go for a turn.
class TMergeLock {
 public:
  // FHeld lets Take and Drop be called repeatedly without effect. This matters with a recursive
  // mutex, where a second lock would need a second unlock before other threads could enter. The
  // destructor releases the lock on every way out, exceptions included.
  explicit TMergeLock(std::recursive_mutex* Mutex) : FMutex(Mutex) {}
  ~TMergeLock() { Drop(); }
  void Take() {
    if (FMutex && !FHeld) FMutex->lock();
    FHeld = true;
  }
  void Drop() {
    if (FMutex && FHeld) FMutex->unlock();
    FHeld = false;
  }

 private:
  std::recursive_mutex* FMutex;
  bool FHeld = false;
};

// The rows one step appended to a table: their row ids, first to last.
struct TAppended {
  // First is 0 while the step has no row yet.
  std::string Table;
  int64_t First = 0, Last = 0;
};

// Not derived from std::exception, so the merge's handler for errors cannot take a cancel for a
// failure.
struct TMergeCancelled {};

// The rows appended taken out again, a step's rows at a time, newest first;
// the lock is let go for a turn between two steps (no cancel then).
void DeleteAppended(DbDatabase& Target, const std::vector<TAppended>& Appended, const TMergeHooks& Hooks,
                    TMergeLock& Lock) {
  // Counts an unsigned index down to 0 without wrapping: with three steps it visits 2, 1 and 0.
  for (size_t I = Appended.size(); I-- > 0;) {
    const TAppended& A = Appended[I];
    Lock.Take();
    // Once Target has gone, the remaining steps are left alone.
    if (Hooks.TargetOpen && !Hooks.TargetOpen()) break;
    DbTransaction T(Target);
    Target.Execute("DELETE FROM " + QuotedIdentifier(A.Table) + " WHERE rowid BETWEEN ?1 AND ?2",
                   {DbValue(A.First), DbValue(A.Last)});
    T.Commit();
    Lock.Drop();
    if (Hooks.Yield && I > 0) Hooks.Yield(TMergeProgress{A.Table, 0, 0, 0, 0});
  }
  Lock.Drop();
}

}  // namespace

TMergeResult MergeSessionTables(DbDatabase& Target, DbDatabase& Source, const TMergeHooks& Hooks) {
  TMergeResult R;
  const auto Caption = [&Hooks](const std::string& C) {
    if (Hooks.Caption) Hooks.Caption(C);
  };
  // Declared before any transaction, so on a return in mid-step the transaction is destroyed while
  // the lock is still held.
  TMergeLock Lock(Hooks.Lock);
  std::vector<TAppended> Appended;
  const std::vector<std::string> Tables = Source.TableNames();
  for (size_t TableIndex = 0; TableIndex < Tables.size(); ++TableIndex) {
    const std::string& Table = Tables[TableIndex];
    Lock.Take();
    if (!Target.TableExists(Table)) {
      const std::string Message = "ERROR, could not find table " + Table;
      R.Errors.push_back(Message);
      // The message waits for the lock to go.
      Lock.Drop();
      if (Hooks.Message) Hooks.Message(Message);
      continue;
    }
    Caption("Processing " + Table);
    // The fields both tables have, but the target's own numbering.
    const std::vector<std::string> SourceColumns = ColumnsOf(Source, Table);
    const std::vector<std::string> TargetColumns = ColumnsOf(Target, Table);
    std::vector<int> Copied;
    std::string Names, Marks;
    for (size_t I = 0; I < SourceColumns.size(); ++I) {
      const std::string& C = SourceColumns[I];
      // Names are compared with exact case. Source fields IDX, Car, Lap against target fields IDX,
      // Car give Copied = {1}, one name and one "?".
      if (C == "IDX" || std::find(TargetColumns.begin(), TargetColumns.end(), C) == TargetColumns.end()) continue;
      Copied.push_back(static_cast<int>(I));
      Names += (Names.empty() ? "" : ",") + QuotedIdentifier(C);
      Marks += Marks.empty() ? "?" : ",?";
    }
    // With no field in common, each source row still adds a row of default values.
    const std::string Insert = Copied.empty() ? "INSERT INTO " + QuotedIdentifier(Table) + " DEFAULT VALUES"
                                              : "INSERT INTO " + QuotedIdentifier(Table) + " (" + Names +
                                                    ") VALUES (" + Marks + ")";
    TMergeProgress Progress{Table, static_cast<int>(TableIndex) + 1, static_cast<int>(Tables.size()), 0, 0};
    {
      DbQuery Count(&Source, "SELECT COUNT(*) FROM " + QuotedIdentifier(Table));
      Count.Open();
      Progress.Total = Count.Field(0).AsInt64();
    }
    // Optional, so that EndStep can end the transaction and the row loop can start the next one.
    std::optional<DbTransaction> T(std::in_place, Target);
    TAppended Step{Table, 0, 0};
    // The step's rows committed, their ids noted.
    const auto EndStep = [&] {
      // The ids are noted only after the commit, so Appended lists rows that are really in Target.
      if (T) T->Commit();
      T.reset();
      if (Step.Last >= Step.First && Step.First > 0) Appended.push_back(Step);
      Step = TAppended{Table, 0, 0};
    };
    try {
      DbQuery Rows(&Source, "SELECT * FROM " + QuotedIdentifier(Table));
      std::vector<DbValue> Values(Copied.size());
      int64_t SinceLook = 0;
      Rows.ForEachRow([&](const DbRowView& Row) {
        // The look comes before the row is inserted: with RowsPerLook 64 the first falls on row
        // 64, with 63 done. Without SliceOver the copy never calls Yield and so cannot be
        // cancelled.
        if (Hooks.SliceOver && ++SinceLook >= Hooks.RowsPerLook) {
          SinceLook = 0;
          // The order matters: commit, release the lock, yield, lock again, and check Target
          // before opening a new transaction, since the database may have been closed during the
          // turn.
          if (Hooks.SliceOver()) {
            EndStep();
            Lock.Drop();
            if (Hooks.Yield && !Hooks.Yield(Progress)) throw TMergeCancelled{};
            Lock.Take();
            if (Hooks.TargetOpen && !Hooks.TargetOpen())
              throw DbError("the session database was closed during the merge");
            T.emplace(Target);
          }
        }
        for (size_t F = 0; F < Copied.size(); ++F) {
          // A field that cannot be read is replaced by a default DbValue and the row is still
          // inserted; a failing insert ends the merge.
          try {
            Values[F] = Row.Field(Copied[F]);
          } catch (const std::exception&) {
            Values[F] = DbValue();
            Caption("Error Processing Table:" + Table + "->" + Table + " Field:" + SourceColumns[size_t(Copied[F])]);
          }
        }
        Target.Execute(Insert, Values);
        const int64_t Id = Target.LastInsertRowId();
        if (Step.First == 0) Step.First = Id;
        Step.Last = Id;
        ++R.Rows;
        ++Progress.Done;
      });
      EndStep();
    } catch (const TMergeCancelled&) {
      // The step was committed and the lock released before the throw, so every row to delete is
      // already in Appended.
      R.Cancelled = true;
      DeleteAppended(Target, Appended, Hooks, Lock);
      R.Rows = 0;
      return R;
    } catch (const std::exception& E) {
      // The rows posted before stay.
      try {
        // With Target still open, the rows of the unfinished step are committed. A second failure
        // here is swallowed so that StopMessage keeps the first.
        if (Hooks.TargetOpen && !Hooks.TargetOpen())
          T.reset();
        else
          EndStep();
      } catch (const std::exception&) {
      }
      R.Stopped = true;
      R.StopMessage = E.what();
      return R;
    }
    Lock.Drop();
    // Reached only by a table copied to its end.
    R.Tables.push_back(Table);
  }
  return R;
}

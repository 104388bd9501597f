#include "windows/setup/core/DatabaseRules.h"

#include <algorithm>
#include <optional>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"

bool RunsAsSelect(const std::string& Sql) { return Sql.find("SELECT") != std::string::npos; }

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

std::string QuotedIdentifier(const std::string& Name) {
  std::string Q = "\"";
  for (char C : Name) {
    if (C == '"') Q += '"';
    Q += C;
  }
  return Q + "\"";
}

namespace {

std::vector<std::string> ColumnsOf(DbDatabase& Db, const std::string& Table) {
  DbQuery Q(&Db, "SELECT * FROM " + QuotedIdentifier(Table) + " LIMIT 0");
  Q.Open();
  std::vector<std::string> Names = Q.FieldNames();
  Q.Close();
  return Names;
}

}  // namespace

TMergeResult MergeSessionTables(DbDatabase& Target, DbDatabase& Source, const TMergeHooks& Hooks) {
  TMergeResult R;
  const auto Caption = [&Hooks](const std::string& C) {
    if (Hooks.Caption) Hooks.Caption(C);
  };
  for (const std::string& Table : Source.TableNames()) {
    std::optional<std::unique_lock<std::recursive_mutex>> Lock;
    if (Hooks.Lock) Lock.emplace(*Hooks.Lock);
    if (!Target.TableExists(Table)) {
      const std::string Message = "ERROR, could not find table " + Table;
      R.Errors.push_back(Message);
      // The message waits for the lock to go.
      Lock.reset();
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
      if (C == "IDX" || std::find(TargetColumns.begin(), TargetColumns.end(), C) == TargetColumns.end()) continue;
      Copied.push_back(static_cast<int>(I));
      Names += (Names.empty() ? "" : ",") + QuotedIdentifier(C);
      Marks += Marks.empty() ? "?" : ",?";
    }
    const std::string Insert = Copied.empty() ? "INSERT INTO " + QuotedIdentifier(Table) + " DEFAULT VALUES"
                                              : "INSERT INTO " + QuotedIdentifier(Table) + " (" + Names +
                                                    ") VALUES (" + Marks + ")";
    DbTransaction T(Target);
    try {
      DbQuery Rows(&Source, "SELECT * FROM " + QuotedIdentifier(Table));
      std::vector<DbValue> Values(Copied.size());
      Rows.ForEachRow([&](const DbRowView& Row) {
        for (size_t F = 0; F < Copied.size(); ++F) {
          try {
            Values[F] = Row.Field(Copied[F]);
          } catch (const std::exception&) {
            Values[F] = DbValue();
            Caption("Error Processing Table:" + Table + "->" + Table + " Field:" + SourceColumns[size_t(Copied[F])]);
          }
        }
        Target.Execute(Insert, Values);
        ++R.Rows;
      });
      T.Commit();
    } catch (const std::exception& E) {
      // The rows posted before stay.
      T.Commit();
      R.Stopped = true;
      R.StopMessage = E.what();
      return R;
    }
    R.Tables.push_back(Table);
  }
  return R;
}

/*
 * Gathers the session codes of two databases into sorted sets and intersects them, then words the
 * question that is put to the user when the result is not empty. Both databases are only read
 * here; the decision to go on belongs to the caller.
 */
#include "windows/setup/core/MergeCodes.h"

#include <algorithm>
#include <set>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "windows/setup/core/DatabaseRules.h"

namespace {

const char* const kCodeTables[] = {"SessionInfo", "Session", "SessionLog"};

std::set<std::string> CodesOf(DbDatabase& Db) {
  std::set<std::string> Codes;
  for (const char* Table : kCodeTables) {
    // An absent table is passed over, so the codes of the other tables still count.
    if (!Db.TableExists(Table)) continue;
    try {
      DbQuery Q(&Db, "SELECT DISTINCT SessionCode FROM " + QuotedIdentifier(Table) + " WHERE SessionCode IS NOT NULL");
      Q.Open();
      for (Q.First(); !Q.Eof(); Q.Next()) Codes.insert(Q.Field(0).AsString());
      Q.Close();
    } catch (const std::exception&) {
      // A table without the column holds no code.
    }
  }
  return Codes;
}

}  // namespace

std::vector<std::string> SharedSessionCodes(DbDatabase& Target, DbDatabase& Source, const std::string& LiveCode) {
  std::set<std::string> Held = CodesOf(Target);
  // Added to the target's set, the live code is found like a stored one even before a row carries
  // it.
  if (!LiveCode.empty()) Held.insert(LiveCode);
  std::vector<std::string> Shared;
  // The set iterates in sorted order without duplicates, so Shared needs no sorting of its own.
  for (const std::string& Code : CodesOf(Source))
    if (Held.count(Code)) Shared.push_back(Code);
  return Shared;
}

std::string SharedSessionCodesText(const std::string& File, const std::vector<std::string>& Codes) {
  std::string List;
  for (const std::string& Code : Codes) List += (List.empty() ? "" : ", ") + ("\"" + Code + "\"");
  return std::string(Codes.size() == 1 ? "The session code " : "The session codes ") + List + " of " + File +
         (Codes.size() == 1 ? " is" : " are") +
         " held by the current database already: the merged rows will stand beside the current session's "
         "under the same code, and Restore Session will read them as one session. Merge anyway?";
}

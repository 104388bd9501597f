// Copying a session database and the sort indexes of the analysis tables.

#include <filesystem>

#include "store/SessionDatabase.h"

// Copies the listed tables of an open database one by one into another file, created when missing,
// and separately turns one or two sort fields written as text into the columns of a table index.
void CopyDatabaseTables(const std::string& FileName, DbDatabase& Source) {
  if (!Source.IsOpen()) throw DbError("Database " + Source.DatabaseName() + " is not open");
  std::string message;
  if (!DbDatabase::FileExists(FileName) && !DbDatabase::CreateDatabaseFile(FileName, &message))
    throw DbError("Cannot create " + FileName + ": " + message);
  std::error_code ec;
  // Both files exist by now, so the comparison is of the files themselves and also catches a link
  // or another spelling of the path; an in-memory source is not compared.
  if (!Source.IsMemory() && std::filesystem::equivalent(FileName, Source.FileName(), ec))
    throw DbError("A database cannot be copied onto itself: " + FileName);
  DbDatabase target("tmp", FileName);
  target.Open(DbOpenMode::Shared);
  for (const auto& name : Source.TableNames()) {
    if (Source.TableExists(name)) DbCopyTable(Source, name, target);
  }
  target.Close();
}

std::string FindOrCreateSortIndex(const std::string& FirstField, const std::string& SecondField, DbTable& Table) {
  auto column = [](const std::string& text) {
    DbIndexColumn result;
    std::string name = text;
    // "Laps DESC" matches at 4, and erasing five characters leaves "Laps", descending; the match
    // is case-sensitive.
    auto desc = name.find(" DESC");
    result.Descending = desc != std::string::npos;
    if (result.Descending) name.erase(desc, 5);
    auto first = name.find_first_not_of(' ');
    auto last = name.find_last_not_of(' ');
    result.Field = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    result.NoCase = true;
    return result;
  };
  std::vector<DbIndexColumn> columns{column(FirstField)};
  // An empty second field gives a one-column index.
  if (!SecondField.empty()) columns.push_back(column(SecondField));
  return Table.FindOrCreateIndex(columns);
}

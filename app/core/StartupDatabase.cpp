#include "app/core/StartupDatabase.h"

#include <filesystem>

#include "platform/db/DbDatabase.h"

bool DatabaseFileInUse(const std::string& Path) {
  if (!DbDatabase::FileExists(Path)) return false;
  DbDatabase Probe("Probe", Path);
  const bool Free = Probe.TryOpen(DbOpenMode::Exclusive);
  Probe.Close();
  return !Free;
}

TStartupDatabase PrepareStartupDatabase(const std::string& Folder, const std::string& ExecutableName) {
  TStartupDatabase R;
  R.FileName = std::filesystem::path(ExecutableName).replace_extension(".abs").filename().string();
  const std::string File = Folder + R.FileName;
  if (!DbDatabase::FileExists(File)) return R;
  if (DatabaseFileInUse(File)) {
    R.InUse = true;
    return R;
  }
  const std::string Last = Folder + "lastdatabase.abs";
  if (DbDatabase::FileExists(Last) && !DbDatabase::DeleteDatabaseFile(Last)) {
    R.Message = "The previous database " + Last + " could not be removed; " + File + " is reused.";
    return R;
  }
  R.Renamed = DbDatabase::RenameDatabaseFile(File, Last);
  if (!R.Renamed) R.Message = "The start-up database " + File + " could not be renamed to " + Last + ".";
  return R;
}

/*
 * Moves the previous run's database out of the way so that a new run can start under its own file
 * name. PrepareStartupDatabase first probes the file for another user, then makes room at
 * "lastdatabase.abs" by keeping or deleting what lies there, and renames last. Each early return
 * leaves the previous file in place, with InUse or Message telling the reason where there is one
 * to tell.
 */
#include "app/core/StartupDatabase.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"

// A refused exclusive open is taken as use by somebody else, whatever caused the refusal.
bool DatabaseFileInUse(const std::string& Path) {
  if (!DbDatabase::FileExists(Path)) return false;
  DbDatabase Probe("Probe", Path);
  const bool Free = Probe.TryOpen(DbOpenMode::Exclusive);
  Probe.Close();
  return !Free;
}

bool DatabaseFileHoldsRows(const std::string& Path) {
  if (!DbDatabase::FileExists(Path)) return false;
  try {
    DbDatabase Db("Probe", Path);
    // A refused open counts as rows, as does an exception further down, so that the caller keeps
    // the file instead of deleting it.
    if (!Db.TryOpen(DbOpenMode::Shared)) return true;
    for (const std::string& Table : Db.TableNames()) {
      DbQuery Q(&Db, "SELECT 1 FROM " + DbQuoteIdentifier(Table) + " LIMIT 1");
      Q.Open();
      if (!Q.Eof()) return true;
    }
    return false;
  } catch (...) {
    return true;
  }
}

std::string KeptDatabaseName(const std::string& Folder, const std::string& Stamp) {
  const std::string Base = Folder + "lastdatabase " + Stamp;
  std::string Name = Base + ".abs";
  // For Stamp "S" the names tried are "lastdatabase S.abs", "lastdatabase S (2).abs" and so on. A
  // leftover "-wal" alone also blocks a name, or the kept file would come to lie beside a foreign
  // log.
  for (int N = 2; DbDatabase::FileExists(Name) || DbDatabase::FileExists(Name + "-wal"); ++N)
    Name = Base + " (" + std::to_string(N) + ").abs";
  return Name;
}

namespace {

// When the file was last written: its write-ahead log's time when that is
// later (a run that was killed leaves its last rows there).
std::string LastWritten(const std::string& File) {
  // The current time stands in when stat fails on the database file.
  std::time_t T = std::time(nullptr);
  struct stat Info {};
  if (::stat(File.c_str(), &Info) == 0) T = Info.st_mtime;
  if (::stat((File + "-wal").c_str(), &Info) == 0 && Info.st_mtime > T) T = Info.st_mtime;
  std::tm Local{};
  localtime_r(&T, &Local);
  char Text[32];
  std::strftime(Text, sizeof Text, "%Y-%m-%d %H-%M-%S", &Local);
  return Text;
}

}  // namespace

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
  if (DbDatabase::FileExists(Last)) {
    if (DatabaseFileHoldsRows(Last)) {
      // A previous file without a row is opened emptied as it is: the
      // session in "lastdatabase.abs" stays where the user left it.
      if (!DatabaseFileHoldsRows(File)) return R;
      const std::string Kept = KeptDatabaseName(Folder, LastWritten(Last));
      if (!DbDatabase::RenameDatabaseFile(Last, Kept)) {
        R.Message = "The previous database " + Last + " could not be kept as " + Kept + "; " + File + " is reused.";
        return R;
      }
      R.KeptAs = Kept;
    } else if (!DbDatabase::DeleteDatabaseFile(Last)) {
      R.Message = "The previous database " + Last + " could not be removed; " + File + " is reused.";
      return R;
    }
  }
  // Nothing is left at Last by now: it was absent, renamed or deleted above.
  R.Renamed = DbDatabase::RenameDatabaseFile(File, Last);
  if (!R.Renamed) R.Message = "The start-up database " + File + " could not be renamed to " + Last + ".";
  return R;
}

std::string KeptDatabaseAnnouncement(const std::string& KeptAs) {
  return "The session of the run before is kept in " + KeptAs + " (File > Restore Session opens it)";
}

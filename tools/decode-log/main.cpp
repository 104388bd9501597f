// decode-log [--replace] LOG [DATABASE]
//
// Decodes a stored record log (a replay log or a plain capture of the feed)
// through the record decoder exactly as the feed pump drains the live feed,
// writes the session database when one is named, and prints the overall
// order as CSV lines "position,number,class,laps,best lap ms,total or
// elapsed ms" followed by one line with the records decoded and the records
// per second. A developer tool.
//
// The session database is written at DATABASE and nowhere else: a path that
// cannot take it (a folder, a read-only file, a file in a read-only folder,
// a file that is not a session database, a file another program holds)
// ends the tool with exit code 1 and a message naming the path, leaving no
// file that the run made; no other folder or name is ever used. A LOG that
// is a folder is an error too.
// An existing session database is emptied only with --replace. The weather
// database goes in the tool's data folder (the folder of the program).
// Exit codes: 0 done, 1 failed, 2 wrong arguments.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/DataFolder.h"
#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"

namespace {

namespace fs = std::filesystem;

// A line on stderr: failures, and where the store opened the database.
void Say(const std::string& message) { std::fprintf(stderr, "decode-log: %s\n", message.c_str()); }

bool ReadOnly(const std::string& path, const struct stat& info, int access) {
  // A file or folder without any write permission is read-only for this
  // tool even when the user could write it anyway (as root can).
  return (info.st_mode & 0222) == 0 || ::access(path.c_str(), access) != 0;
}

// A file of the session store: an SQLite database holding the session
// tables.
bool IsSessionDatabase(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[16] = {};
  if (!in.read(header, sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0) return false;
  sqlite3* db = nullptr;
  bool found = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    found = true;
    for (const std::string& name : SessionTableNames()) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &statement,
                             nullptr) != SQLITE_OK) {
        found = false;
        break;
      }
      sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      const bool row = sqlite3_step(statement) == SQLITE_ROW;
      sqlite3_finalize(statement);
      if (!row) {
        found = false;
        break;
      }
    }
  }
  sqlite3_close(db);
  return found;
}

// Why the session database cannot go to path; empty when it can.
std::string DatabasePathProblem(const std::string& path, bool replace) {
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return "the database path is a folder: " + path;
  if (exists && !S_ISREG(info.st_mode)) return "the database path is not a file: " + path;
  const std::string folder = fs::path(path).parent_path().string();
  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
    return "the folder of the database does not exist: " + path;
  // The store writes a journal beside the database file.
  if (ReadOnly(folder, folderInfo, W_OK | X_OK)) return "the database lies in a read-only folder: " + path;
  if (!exists) return std::string();
  if (ReadOnly(path, info, W_OK)) return "the database file is read-only: " + path;
  if (!IsSessionDatabase(path)) return "the file is not a session database: " + path;
  if (!replace) return "the file holds a session database already (give --replace to replace it): " + path;
  return std::string();
}

std::string SamePath(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? path : canonical.string();
}

// The folder of the program, ending with "/": the data folder of the tool.
std::string ProgramFolder(const char* argv0) {
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) program = fs::absolute(argv0, ec);
  return program.parent_path().string() + "/";
}

// Decodes the log a piece of whole lines at a time, as if it were one text:
// a long log is never held whole beside the model it makes. The last piece
// ends where the log ends, with or without a line feed.
TLogDecodeResult DecodeLogPieces(TRMON& decoder, std::istream& log, bool& readFailed) {
  constexpr size_t kPieceBytes = 4 * 1024 * 1024;
  TLogDecodeResult total;
  std::string piece;
  for (;;) {
    const size_t kept = piece.size();
    piece.resize(kept + kPieceBytes);
    log.read(piece.data() + kept, static_cast<std::streamsize>(kPieceBytes));
    piece.resize(kept + static_cast<size_t>(log.gcount()));
    const bool ended = !log;
    if (log.bad()) {
      readFailed = true;
      return total;
    }
    // The lines that are whole; the rest waits for the next piece.
    const size_t cut = ended ? piece.size() : piece.rfind('\n') + 1;
    if (cut > 0 || ended) {
      const TLogDecodeResult part = DecodeLogText(decoder, std::string_view(piece).substr(0, cut));
      total.Records += part.Records;
      total.Drains += part.Drains;
      total.Seconds += part.Seconds;
      if (part.DatabaseFailed && !total.DatabaseFailed) total.Message = part.Message;
      total.DatabaseFailed = total.DatabaseFailed || part.DatabaseFailed;
      piece.erase(0, cut);
    }
    if (ended) return total;
  }
}

void WriteLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool replace = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--replace") {
      replace = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      paths.clear();
      break;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty() || paths.size() > 2) {
    std::fprintf(stderr, "usage: decode-log [--replace] LOG [DATABASE]\n");
    return 2;
  }

  struct stat logInfo {};
  if (::stat(paths[0].c_str(), &logInfo) == 0 && !S_ISREG(logInfo.st_mode)) {
    Say((S_ISDIR(logInfo.st_mode) ? "the log is a folder: " : "the log is not a file: ") + paths[0]);
    return 1;
  }
  std::ifstream log(paths[0], std::ios::binary);
  if (!log) {
    Say("cannot open " + paths[0]);
    return 1;
  }

  const bool withDatabase = paths.size() == 2;
  std::string database;
  if (withDatabase) {
    database = SamePath(paths[1]);
    const std::string problem = DatabasePathProblem(database, replace);
    if (!problem.empty()) {
      Say(problem);
      return 1;
    }
  }

  ConnectSessionStore();  // what the decoder produces is stored in the session database
  DataFolder = ProgramFolder(argv[0]);
  DatabasesFolder = DataFolder;
  bool storeComplained = false;
  SetStoreMessageSink([&storeComplained](const std::string& message) {
    storeComplained = true;
    Say(message);
  });
  TRMON decoder;
  // A database file this run made goes again when the run fails: a refused
  // run leaves nothing behind.
  bool created = false;
  auto failed = [&](const std::string& message) {
    Say(message);
    CloseSessionDatabase();
    if (created) DbDatabase::DeleteDatabaseFile(database);
    return 1;
  };
  try {
    decoder.CreateFilters(std::string());
    if (withDatabase) {
      // Exactly the chosen file: made here when missing, then opened as it
      // is, never another folder or name.
      std::string why;
      if (!DbDatabase::FileExists(database)) {
        if (!DbDatabase::CreateDatabaseFile(database, &why))
          return failed("cannot create the session database " + database + ": " + why);
        created = true;
      }
      if (!OpenExactSessionDatabase(database, true, &why))
        return failed("the session database could not be opened at " + database + ": " + why);
    }
  } catch (const std::exception& failure) {
    return failed("cannot open the session database " + database + ": " + failure.what());
  }
  if (withDatabase) {
    const std::string opened = SessionDatabase ? SamePath(SessionDatabase->FileName()) : std::string();
    if (storeComplained || !SessionDatabase || !SessionDatabase->IsOpen() || !SessionTable || opened != database)
      return failed("the session database could not be opened at " + database +
                    (opened.empty() || opened == database ? std::string() : "; the store opened " + opened));
    try {
      // Another program writing the file would refuse every drain's rows.
      DbTransaction probe(*SessionDatabase);
    } catch (const std::exception& failure) {
      return failed("the session database is in use: " + database + ": " + failure.what());
    }
    Say("session database " + opened);
  }

  bool readFailed = false;
  const TLogDecodeResult result = DecodeLogPieces(decoder, log, readFailed);
  if (readFailed) return failed("cannot read " + paths[0]);
  if (result.DatabaseFailed) Say("database write failed: " + database + ": " + result.Message);
  for (const std::string& line : OverallOrderCsv()) WriteLine(line);
  const double perSecond = result.Seconds > 0 ? static_cast<double>(result.Records) / result.Seconds : 0.0;
  std::printf("%lld records decoded in %.3f s, %.0f records/s\n", static_cast<long long>(result.Records),
              result.Seconds, perSecond);
  CloseSessionDatabase();
  if (result.DatabaseFailed && created) DbDatabase::DeleteDatabaseFile(database);
  return result.DatabaseFailed ? 1 : 0;
}

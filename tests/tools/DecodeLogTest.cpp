// decode-log as a user runs it: the exit code, the message on stderr for
// each database it cannot write where it was asked to, --replace, the CSV
// output, unreadable lines, and the weather database kept out of the
// current folder.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(KORVANE_BINARY_DIR) + "/tools/decode-log/decode-log";

// Three cars of a race; the lone "$" in the middle does not stop the log.
const std::string kLog =
    "$B,5,\"Race\"\r\n"
    "$G,1,\"7\",3,\"00:03:00.000\"\r\n"
    "$\r\n"
    "$G,2,\"9\",3,\"00:03:01.000\"\r\n"
    "$G,3,\"11\",2,\"00:03:02.000\"\r\n";

struct TRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int64_t RowCount(const std::string& file, const std::string& table) {
  sqlite3* db = nullptr;
  int64_t count = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT COUNT(*) FROM \"" + table + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class DecodeLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "korvane_decodelog_XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    Write("log.txt", kLog);
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ec))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder_, ec);
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  // Runs the tool in the test's folder.
  TRun Run(const std::string& arguments) const {
    const std::string command =
        "cd '" + folder_ + "' && '" + kTool + "' " + arguments + " > '" + Path("out") + "' 2> '" + Path("err") + "'";
    TRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(Path("out"));
    run.err = ReadAll(Path("err"));
    fs::remove(Path("out"));
    fs::remove(Path("err"));
    return run;
  }

  std::string folder_;
};

TEST_F(DecodeLogTest, DatabaseThatCannotBeWrittenWhereAskedEndsTheTool) {
  // A session database to find in the way.
  ASSERT_EQ(Run("log.txt session.abs").exitCode, 0);
  fs::create_directory(Path("folder.abs"));
  fs::copy_file(Path("session.abs"), Path("readonly.abs"));
  fs::permissions(Path("readonly.abs"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(Path("locked"));
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  Write("notes.abs", "notes of the weekend, not a database\n");
  Write("empty.abs", "");

  struct Case {
    const char* name;
    std::string arguments;
    std::string file;     // the path the message names
    const char* message;  // part of the message on stderr
  };
  const Case cases[] = {
      {"a folder", "log.txt folder.abs", "folder.abs", "is a folder"},
      {"a read-only file", "--replace log.txt readonly.abs", "readonly.abs", "is read-only"},
      {"a file in a read-only folder", "log.txt locked/new.abs", "locked/new.abs", "read-only folder"},
      {"a file that is not a session database", "--replace log.txt notes.abs", "notes.abs", "not a session database"},
      {"an empty file", "log.txt empty.abs", "empty.abs", "not a session database"},
      {"a session database without --replace", "log.txt session.abs", "session.abs", "--replace"},
      {"a folder that does not exist", "log.txt missing/new.abs", "missing/new.abs", "does not exist"},
  };
  const std::string before = ReadAll(Path("session.abs"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(Path(c.file)), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Nothing was written anywhere else, and the refused database kept its
  // rows.
  EXPECT_EQ(ReadAll(Path("session.abs")), before);
  EXPECT_FALSE(fs::exists(Path("databases")));
  EXPECT_FALSE(fs::exists(Path("locked/new.abs")));
  EXPECT_EQ(ReadAll(Path("notes.abs")), "notes of the weekend, not a database\n");
}

TEST_F(DecodeLogTest, ReplaceEmptiesAnExistingSessionDatabase) {
  const TRun first = Run("log.txt session.abs");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The tool says where the store opened the file.
  EXPECT_NE(first.err.find("session database " + Path("session.abs")), std::string::npos) << first.err;
  const int64_t rows = RowCount(Path("session.abs"), "SessionLog");
  EXPECT_GT(rows, 0);
  const TRun second = Run("--replace log.txt session.abs");
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(Lines(second.out).front(), Lines(first.out).front());
  // Emptied first: the rows are those of one decoding, not two.
  EXPECT_EQ(RowCount(Path("session.abs"), "SessionLog"), rows);
}

TEST_F(DecodeLogTest, ADatabaseInUseIsReportedNotReplacedElsewhere) {
  ASSERT_EQ(Run("log.txt session.abs").exitCode, 0);
  // Another program holds the file: the store would fall back to a file of
  // its own beside it.
  const int fd = ::open(Path("session.abs").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);
  const std::string before = ReadAll(Path("session.abs"));
  const TRun run = Run("--replace log.txt session.abs");
  ::close(fd);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(Path("session.abs")), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;
  EXPECT_EQ(ReadAll(Path("session.abs")), before);
  // No file of its own beside it ("session_<pid>.abs").
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().filename().string().rfind("session_", 0), std::string::npos) << entry.path();
}

// A path that passes the checks but cannot be created (a link to a folder
// that does not exist) fails the run: the store does not fall back to the
// program's "databases" folder.
TEST_F(DecodeLogTest, DatabaseThatCannotBeCreatedIsNotMadeElsewhere) {
  const std::string name = "unmade_" + std::to_string(::getpid()) + ".abs";
  const std::string fallback = fs::path(kTool).parent_path().string() + "/databases/" + name;
  fs::create_symlink(Path("nowhere/" + name), Path(name));
  const TRun run = Run("log.txt " + name);
  const bool madeElsewhere = fs::exists(fallback);
  std::error_code ec;
  fs::remove(fallback, ec);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(Path(name)), std::string::npos) << run.err;
  EXPECT_FALSE(madeElsewhere) << fallback;
  EXPECT_FALSE(fs::exists(Path("nowhere")));
}

// A folder given as the log is an error, not an empty log.
TEST_F(DecodeLogTest, FolderAsTheLogFailsTheRun) {
  fs::create_directory(Path("logs"));
  const TRun run = Run("logs session.abs");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("the log is a folder: logs"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(Path("session.abs")));
}

TEST_F(DecodeLogTest, OutputAndUnreadableLines) {
  const TRun run = Run("log.txt");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], "1,7,,3,0,180000");
  EXPECT_EQ(lines[1], "2,9,,3,0,181000");
  EXPECT_EQ(lines[2], "3,11,,2,0,182000");
  EXPECT_EQ(lines[3].rfind("4 records decoded", 0), 0u) << lines[3];

  // Numbers and classes that need quoting, and a number holding a NUL.
  Write("odd.txt", std::string("$B,5,\"Race\"\r\n$C,1,\"GT,Pro\"\r\n") +
                       "$A,\"1,2\",\"1,2\",1,\"A\",\"B\",\"\",1\r\n$G,1,\"1,2\",3,\"00:03:00.000\"\r\n" +
                       "$G,2,8\"x,3,\"00:03:01.000\"\r\n" + std::string("$G,3,\"8\0x\",3,\"00:03:02.000\"\r\n", 30));
  const TRun odd = Run("odd.txt");
  EXPECT_EQ(odd.exitCode, 0) << odd.err;
  const std::vector<std::string> oddLines = Lines(odd.out);
  ASSERT_GE(oddLines.size(), 3u) << odd.out;
  EXPECT_EQ(oddLines[0], "1,\"1,2\",\"GT,Pro\",3,0,180000");
  EXPECT_EQ(oddLines[1], "2,\"8\"\"x\",,3,0,181000");
  EXPECT_EQ(oddLines[2], std::string("3,8\0x,,3,0,182000", 17));
}

// A log of several megabytes is decoded whole, its records cut nowhere, up
// to the last one, which has no line end.
TEST_F(DecodeLogTest, LongLogIsDecodedToItsLastRecord) {
  constexpr int kCars = 20, kLaps = 9000;
  auto total = [](int lap, int car) {
    const int ms = lap * 1000 + car * 10;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return std::string(text);
  };
  std::string log = "$B,5,\"Race\"\r\n";
  for (int lap = 1; lap <= kLaps; ++lap)
    for (int car = 1; car <= kCars; ++car) {
      if (lap > 1 || car > 1) log += "\r\n";
      log += "$G," + std::to_string(car) + ",\"" + std::to_string(100 + car) + "\"," + std::to_string(lap) + ",\"" +
             total(lap, car) + "\"";
    }
  ASSERT_GT(log.size(), 5u * 1024 * 1024);
  Write("long.txt", log);
  const TRun run = Run("long.txt");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), kCars + 1u) << run.out;
  for (int car = 1; car <= kCars; ++car)
    EXPECT_EQ(lines[car - 1], std::to_string(car) + "," + std::to_string(100 + car) + ",," + std::to_string(kLaps) +
                                  ",0," + std::to_string(kLaps * 1000 + car * 10));
  EXPECT_EQ(lines[kCars].rfind(std::to_string(kCars * kLaps + 1) + " records decoded", 0), 0u) << lines[kCars];
}

TEST_F(DecodeLogTest, NoWeatherDatabaseInTheCurrentFolder) {
  ASSERT_EQ(Run("log.txt session.abs").exitCode, 0);
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_EQ(entry.path().filename().string().find("_Weather"), std::string::npos) << entry.path();
}

TEST_F(DecodeLogTest, WrongArguments) {
  for (const char* arguments : {"", "--force log.txt", "a b c"}) {
    SCOPED_TRACE(arguments);
    const TRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("usage: decode-log [--replace] LOG [DATABASE]"), std::string::npos);
  }
  const TRun missing = Run("nothing.txt");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("nothing.txt"), std::string::npos);
}

}  // namespace

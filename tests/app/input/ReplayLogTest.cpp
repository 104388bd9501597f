/*
 * Checks the replay log in three parts: the file name built from the session texts, the text of a
 * status record, and the writing of bytes to disk. The first two are plain functions compared with
 * whole expected strings. The last opens, writes and closes real files in a temporary folder and
 * reads them back.
 */
#include "app/input/ReplayLog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// The third and the second case differ only in the session code: with one the name holds "(RMON)",
// without one it falls back to "ALMS". In the last case "/" and ":" become "_" and the leading
// blank is dropped.
TEST(ReplayLog, NameFollowsTheSession) {
  struct Case {
    const char* Name;
    TInputSessionText Session;
    const char* File;
  } Cases[] = {
      {"no event: intersession log",
       {"", "Sebring", "Race", "ALMS", "RMON", "G", "U"},
       "Korvane V&K Analysis Module (ORVA Vestral)_2026-12-15.log"},
      {"no session code",
       {"Test Session 4", "Sebring", "Test", "ALMS", "", "G", "U"},
       "Test Session 4(Sebring)-Test_ALMS_2026-12-15.log"},
      {"with session code",
       {"Test Session 4", "Sebring", "Test", "ALMS", "RMON", "G", "U"},
       "Test Session 4(Sebring)-Test_(RMON)_2026-12-15.log"},
      {"characters a file cannot hold",
       {" GTO/GTU Qualifying", "Road: Atlanta", "Qualifying", "S", "RMON", "", ""},
       "GTO_GTU Qualifying(Road_ Atlanta)-Qualifying_(RMON)_2026-12-15.log"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ReplayLogName(C.Session, "Korvane V&K Analysis Module (ORVA Vestral)", "2026-12-15"), C.File) << C.Name;
}

TEST(ReplayLog, StatusRecordIsAnEightBitDollarVRecord) {
  // The literals are split because a hex escape takes in every hex digit that follows: "\xA6"
  // directly before "1", "0" or the "C" of "Caf" would be read as one longer number.
  EXPECT_EQ(StatusRecordLine("RMON", "Start Log", "127.0.0.1", "10030", "Korvane", "1.2", "15/12/2026 10:00:00"),
            "$V\xA6N\xA6"
            "1\xA6RMON\xA6"
            "0\xA6"
            "0\xA6Start Log (127.0.0.1:10030) : Korvane 1.2 15/12/2026 10:00:00\r\n");
  // Session texts are UTF-8 in the model and Windows-1252 in the log.
  EXPECT_EQ(StatusRecordLine("Caf\xC3\xA9", "Closed", "h", "1", "T", "V", "D"),
            "$V\xA6N\xA6"
            "1\xA6"
            "Caf\xE9\xA6"
            "0\xA6"
            "0\xA6"
            "Closed (h:1) : T V D\r\n");
}

// Opening with true empties the file and with false appends to it. WriteRaw stores bytes as given,
// while WriteLine converts to Windows-1252 and adds CR LF. Each log lives in its own block so that
// it is closed before the file is read.
TEST(ReplayLog, AppendsOrStartsAnewAndKeepsBytes) {
  QTemporaryDir Dir;
  const std::string Path = Dir.path().toStdString() + "/a.log";
  {
    TReplayLog Log;
    EXPECT_FALSE(Log.WriteRaw("x"));  // not open
    ASSERT_TRUE(Log.Open(Path, true));
    EXPECT_TRUE(Log.WriteRaw("$F,1\r\n"));
    EXPECT_TRUE(Log.WriteLine("*** caf\xC3\xA9"));
  }
  EXPECT_EQ(ReadFile(Path), "$F,1\r\n*** caf\xE9\r\n");
  {
    TReplayLog Log;
    ASSERT_TRUE(Log.Open(Path, false));
    EXPECT_TRUE(Log.WriteRaw("$F,2\n"));
  }
  EXPECT_EQ(ReadFile(Path), "$F,1\r\n*** caf\xE9\r\n$F,2\n");
  {
    TReplayLog Log;
    ASSERT_TRUE(Log.Open(Path, true));
  }
  EXPECT_EQ(ReadFile(Path), "");
  TReplayLog Log;
  EXPECT_FALSE(Log.Open(Dir.path().toStdString() + "/missing/folder/a.log", true));
  EXPECT_FALSE(Log.IsOpen());
}

}  // namespace

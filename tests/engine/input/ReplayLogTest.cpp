#include "engine/input/ReplayLog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/db/SmallDisk.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include "tests/support/FileText.h"

namespace {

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

// A full disk: the log keeps whole lines only (a line written in part is
// cut back), the lines that could not be written are counted, and a note of
// the count precedes the first line written once there is room again; the
// caller learns the count once. Lines written and lines noted as lost add
// up to the lines sent.
TEST(ReplayLog, FullDiskKeepsWholeLinesAndNotesTheLostOnes) {
  TSmallDisk Disk(256 * 1024);
  if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why();
  const std::string Path = Disk.Path() + "session.log";
  TReplayLog Log;
  ASSERT_TRUE(Log.Open(Path, true));
  ASSERT_TRUE(Log.WriteRaw("$F,1\r\n"));
  Disk.Fill();
  const std::string Long = "$A," + std::string(6000, 'x') + "\r\n";
  // Longer than the room left in the log's last page: written in part, and
  // cut back.
  EXPECT_FALSE(Log.WriteRaw(Long));
  EXPECT_EQ(ReadFile(Path), "$F,1\r\n");
  int Sent = 1;
  for (const std::string& Bytes : {Long + Long, std::string("$F,2\r\n"), Long, std::string("$F,3\r\n$F,4\r\n")}) {
    Log.WriteRaw(Bytes);
    Sent += static_cast<int>(std::count(Bytes.begin(), Bytes.end(), '\n'));
  }
  uint64_t Noted = Log.TakeNotedLoss();
  Disk.FreeUp();
  ASSERT_TRUE(Log.WriteRaw("$F,9\r\n"));
  ++Sent;
  Noted += Log.TakeNotedLoss();
  EXPECT_EQ(Log.TakeNotedLoss(), 0u);
  EXPECT_EQ(Log.LostLines(), 0u);
  EXPECT_GE(Noted, 1u);
  // Every line is whole: the first, a note, or one of the lines sent.
  const std::string Bytes = ReadFile(Path);
  ASSERT_EQ(Bytes.substr(Bytes.size() - 2), "\r\n");
  int Written = 0;
  uint64_t NotedInLog = 0;
  for (size_t At = 0; At < Bytes.size();) {
    const size_t End = Bytes.find("\r\n", At);
    const std::string Line = Bytes.substr(At, End - At);
    At = End + 2;
    if (Line.rfind("*** ", 0) == 0) {
      EXPECT_EQ(Line.rfind(TReplayLog::LossNote(std::stoull(Line.substr(4)), ""), 0), 0u) << Line;
      NotedInLog += std::stoull(Line.substr(4));
    } else {
      EXPECT_TRUE(Line.rfind("$F,", 0) == 0 || Line + "\r\n" == Long) << Line.substr(0, 20);
      ++Written;
    }
  }
  EXPECT_EQ(NotedInLog, Noted);
  EXPECT_EQ(Written + static_cast<int>(Noted), Sent + 1);  // the first line, sent before the disk filled
  EXPECT_EQ(Bytes.substr(Bytes.size() - 6), "$F,9\r\n");
}

}  // namespace

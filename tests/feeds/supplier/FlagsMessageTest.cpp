// A supplier "flags" message through the dispatcher into a real session
// database: its rows are written in one transaction, whatever the length of
// the list, and each record's row holds what the record gave; a message
// writes only the rows it changes, and its rows written in steps give the
// table written at once.

#include <sqlite3.h>

#include "DispatchTest.h"
#include "FlagsMessage.h"
#include "feeds/supplier/JsonValues.h"
#include "model/LiveFlags.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace {

int CountCommit(void* Count) {
  ++*static_cast<int*>(Count);
  return 0;  // the commit goes on
}

class FlagsMessageTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    WriteToDatabase = 1;
    LiveSession.UtcOffset = 0;
    LiveSession.TimeFactor = 1;
    LiveSession.StartDateTime = ::aks::FeedTimeToLocal(kNoon, 0);
  }
  static std::string Line(int Records) {
    std::vector<int> All(static_cast<size_t>(Records));
    std::iota(All.begin(), All.end(), 0);
    return Line(All);
  }
  // The message of the records numbered in Records, in that order.
  static std::string Line(const std::vector<int>& Records) { return FlagsMessageLine(Records, kNoon); }
  static std::vector<std::vector<std::string>> TableRows() { return FlagTimesRowsInOrder(); }
};

TEST_F(FlagsMessageTest, AMessagesRowsAreCommittedOnce) {
  for (const int Records : {1, 2, 500}) {
    SCOPED_TRACE(Records);
    CloseSessionDatabase();
    FlagPeriods.clear();
    LiveSession.SessionCode = "AKS" + std::to_string(Records);
    ASSERT_TRUE(OpenSessionDatabase("flags" + std::to_string(Records) + ".abs", true));
    int Commits = 0;
    sqlite3_commit_hook(SessionDatabase->Handle(), CountCommit, &Commits);
    Packet(Line(Records));
    sqlite3_commit_hook(SessionDatabase->Handle(), nullptr, nullptr);
    EXPECT_EQ(Commits, 1);
    ASSERT_EQ(FlagPeriods.size(), static_cast<size_t>(Records));
    DbQuery Q(SessionDatabase, "SELECT COUNT(*) AS N, SUM(TrackStatus = 'SAFETY_CAR') AS S FROM FlagTimes");
    Q.Open();
    EXPECT_EQ(Q.FieldByName("N").AsInt64(), Records);
    EXPECT_EQ(Q.FieldByName("S").AsInt64(), 0) << "a safety car is a yellow period";
  }
  // A message of no records commits nothing.
  int Commits = 0;
  sqlite3_commit_hook(SessionDatabase->Handle(), CountCommit, &Commits);
  Packet(Line(0));
  sqlite3_commit_hook(SessionDatabase->Handle(), nullptr, nullptr);
  EXPECT_EQ(Commits, 0);
}

// Messages in turn, written at once, in steps of one record planned or one
// row compared or written (the owner's next steps write the rest before
// anything else), and in such steps with the next message arriving while
// most of the one before still waits: the tables are the same, row for
// row, and so are the flag periods; a message sent again writes nothing; in
// time order, every row holds its period's values, the Duration up to the
// next period and none for the last one.
TEST_F(FlagsMessageTest, AMessageWritesWhatItChangesInSteps) {
  std::vector<int> All(40), FirstHalf(20), SecondHalf(20), Newest(40), Gap;
  std::iota(All.begin(), All.end(), 0);
  std::iota(FirstHalf.begin(), FirstHalf.end(), 0);
  std::iota(SecondHalf.begin(), SecondHalf.end(), 20);
  std::reverse_copy(All.begin(), All.end(), Newest.begin());
  for (int I : All)
    if (I != 17) Gap.push_back(I);
  struct TCase {
    const char* Name;
    std::vector<std::vector<int>> Messages;
    bool TimeOrder;  // the rows can be checked against the periods
  };
  const TCase Cases[] = {
      {"one list", {All}, true},
      {"the list again", {All, All}, true},
      {"a list that grows", {FirstHalf, All}, true},
      {"a period in the middle", {Gap, All}, true},
      {"the older half after the newer", {SecondHalf, FirstHalf}, true},
      {"newest first", {Newest, All}, false},
  };
  int File = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    enum TMode { kWhole, kSteps, kCutShort };
    std::vector<std::vector<std::string>> Tables[3];
    std::vector<std::string> Periods[3];
    for (const TMode Mode : {kWhole, kSteps, kCutShort}) {
      SCOPED_TRACE(Mode);
      CloseSessionDatabase();
      FlagPeriods.clear();
      LiveSession.SessionCode = "AKS";
      ASSERT_TRUE(OpenSessionDatabase("steps" + std::to_string(File++) + ".abs", true));
      int Steps = 0;
      aks.StepTimeUp = Mode != kWhole ? std::function<bool()>([] { return true; }) : std::function<bool()>();
      for (size_t M = 0; M < C.Messages.size(); ++M) {
        const int ChangesBefore = sqlite3_total_changes(SessionDatabase->Handle());
        Packet(Line(C.Messages[M]));
        // Cut short, the next message comes after three steps.
        const bool Last = M + 1 == C.Messages.size();
        for (int Step = 0; FlagRowsPending() && (Mode != kCutShort || Last || Step < 3); ++Step) {
          ASSERT_LT(Steps, 1000) << "the steps end";
          WriteWaitingRows(client);
          ++Steps;
        }
        if (Mode != kCutShort && M > 0 && C.Messages[M] == C.Messages[M - 1]) {
          EXPECT_EQ(sqlite3_total_changes(SessionDatabase->Handle()), ChangesBefore) << "a message sent again";
        }
      }
      aks.StepTimeUp = {};
      if (Mode != kWhole) {
        EXPECT_GT(Steps, 1);
      }
      Tables[Mode] = TableRows();
      for (const TFlagInfo& P : FlagPeriods)
        Periods[Mode].push_back(std::to_string(P.TOD) + " " + P.TrackStatus + " " + std::to_string(P.NumYellows) +
                                " " + std::to_string(P.GreenTime) + " " + std::to_string(P.YellowTime) + " " +
                                std::to_string(P.LeadChanges));
    }
    EXPECT_EQ(Tables[kSteps], Tables[kWhole]);
    EXPECT_EQ(Tables[kCutShort], Tables[kWhole]);
    EXPECT_EQ(Periods[kSteps], Periods[kWhole]);
    EXPECT_EQ(Periods[kCutShort], Periods[kWhole]);
    if (!C.TimeOrder) continue;
    DbQuery Q(SessionDatabase,
              "SELECT TOD, Duration, TrackStatus, NumYellows, GreenTime, YellowTime FROM FlagTimes ORDER BY TOD");
    Q.Open();
    size_t K = 0;
    for (; !Q.Eof(); Q.Next(), ++K) {
      SCOPED_TRACE(K);
      ASSERT_LT(K, FlagPeriods.size());
      const TFlagInfo& P = FlagPeriods[K];
      EXPECT_DOUBLE_EQ(Q.FieldByName("TOD").AsFloat(), P.TOD);
      EXPECT_EQ(Q.FieldByName("TrackStatus").AsString(), P.TrackStatus);
      EXPECT_EQ(Q.FieldByName("NumYellows").AsInt64(), P.NumYellows);
      EXPECT_EQ(Q.FieldByName("GreenTime").AsInt64(), P.GreenTime);
      EXPECT_EQ(Q.FieldByName("YellowTime").AsInt64(), P.YellowTime);
      if (K + 1 < FlagPeriods.size()) {
        EXPECT_NEAR(Q.FieldByName("Duration").AsFloat(), (FlagPeriods[K + 1].TOD - P.TOD) * 86400.0, 1e-3);
      } else {
        EXPECT_TRUE(Q.FieldByName("Duration").IsNull());
      }
    }
    EXPECT_EQ(K, FlagPeriods.size());
  }
}

}  // namespace

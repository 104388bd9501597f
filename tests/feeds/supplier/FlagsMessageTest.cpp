// A supplier "flags" message through the dispatcher into a real session
// database: its rows are written in one transaction, whatever the length of
// the list, and each record's row holds what the record gave.

#include <sqlite3.h>

#include "DispatchTest.h"
#include "feeds/supplier/JsonValues.h"
#include "model/LiveFlags.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"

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
    static const char* Kinds[] = {"GREEN", "YELLOW", "FULL_YELLOW", "SAFETY_CAR", "RED"};
    std::string List;
    for (int I = 0; I < Records; ++I)
      List += (I ? ", \"" : "\"") + std::to_string(I) + "\": {\"type\": \"" + Kinds[I % 5] +
              "\", \"time\": " + std::to_string(kNoon + int64_t(I) * 4000 + 1000) + "}";
    return "JSON:7:timing.session.flags:{\"timing\": {\"session\": {\"flags\": {" + List + "}}}}";
  }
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

}  // namespace

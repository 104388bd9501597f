// A recorded run of the supplier's session channel played by the loopback
// server, cut at odd offsets, through the client's background consumer
// and the dispatcher into the session readers and a real session database: the model, the
// tables and the entry list's save follow.
#include "AKSSessionSupport.h"
#include "SupplierServer.h"
#include "support/TableRows.h"
#include "support/TestPaths.h"

#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"

TEST_F(AKSClientTest, SessionChannelReachesModelAndDatabase) {
  ASSERT_TRUE(OpenSupplierSession(Dir.path().toStdString() + "/"));
  std::vector<std::string> Errors;
  int Saves = 0;
  Core->ProcessPacket = [this](IAKSClient& C, std::string_view Line, bool background) {
    {
      std::lock_guard<std::mutex> L(SeenMutex);
      Seen.push_back({std::string(Line), background});
    }
    ::ProcessPacket(C, Line, background);
  };
  Core->Ports.SaveEntryList = [&] { ++Saves; };
  Core->Settings.ckThread = true;
  Core->Settings.ckTiming = true;

  const std::string Feed =
      ReadFileBytes(std::string(KorvaneSourceDir()) + "/tests/feeds/supplier/data/session_feed.txt");
  ASSERT_FALSE(Feed.empty());
  TSupplierServer Server;
  Server.SetAutoAck(false);  // the LOGIN reply joins the timing channels
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  for (size_t At = 0; At < Feed.size(); At += 37) Server.Send(Feed.substr(At, 37));
  const size_t Lines = 1 + size_t(std::count(Feed.begin(), Feed.end(), '\n'));  // the LOGIN reply too
  ASSERT_TRUE(Until([&] {
    Core->tmrHealthTimer();
    Core->WaitForThread();
    return SeenLines().size() >= Lines;
  }));
  Core->tmrHealthTimer();  // the entry list's save

  for (const TSeenLine& L : SeenLines()) EXPECT_TRUE(L.Background) << L.Line;
  EXPECT_EQ(Saves, 1);
  const std::string Raw = ReadFileBytes(Core->Logs().Raw.Path());
  EXPECT_NE(Raw.find(Feed), std::string::npos);  // the bytes as they came
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(LiveSession.RunType, "R");
    EXPECT_EQ(LiveSession.TrackStatus, "GREEN");
    ASSERT_EQ(LiveCompetitors.size(), 2u);
    EXPECT_EQ(LiveCompetitors[0].Number, "01");
    EXPECT_EQ(LiveCompetitors[1].DriverName, "Dee Dunn");
  }
  const auto Info = TableRows(*SessionInfoTable);
  ASSERT_EQ(Info.size(), 1u);
  EXPECT_EQ(Info[0].at("EventName"), "Spring Sprint");
  const auto Competitors = TableRows(*CompetitorsTable);
  EXPECT_EQ(Competitors.size(), 2u);
  CloseSupplierSession();
}

// A recorded run of the supplier's session channel played by the loopback
// server, cut at odd offsets, through the client's background consumer
// into the session readers and a real session database: the model, the
// tables and the entry list's save follow.
#include "AKSTestSupport.h"
#include "SupplierServer.h"
#include "support/TableRows.h"
#include "support/TestPaths.h"

#include "common/DataFolder.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveOrders.h"
#include "store/ConnectedStore.h"
#include "store/SessionDatabase.h"

namespace {

// The stub dispatcher of the client tests, with a JSON message's
// "timing"."session" handed to the session reader.
void SessionDispatch(IAKSClient& Client, std::string_view Line, bool background) {
  StubDispatch(Client, Line, background);
  std::string_view Data = Line;
  if (CutField(Data, ":") != "JSON") return;
  CutField(Data, ":");
  CutField(Data, ":");
  TJsonPtr Tree = TJsonParser().Parse(Data);
  const TJson* Timing = Tree && Tree->IsObject() ? static_cast<TJsonObject*>(Tree.get())->GetMember("timing") : nullptr;
  const TJson* Session =
      Timing && Timing->IsObject() ? static_cast<const TJsonObject*>(Timing)->GetMember("session") : nullptr;
  if (!Session) return;
  TAKSContext& Aks = Client.Context();
  Aks.Data = std::string(Data);
  Aks.Background = background;
  Client.Stamps().timingTimestamp = Client.NowStamp();
  ProcessSession(Aks, Session);
}

}  // namespace

TEST_F(AKSClientTest, SessionChannelReachesModelAndDatabase) {
  CloseSessionDatabase();
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  DataFolder = Dir.path().toStdString() + "/";
  DatabasesFolder = DataFolder;
  SettingsBase = DataFolder + "Korvane";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.SessionCode = "AKS1";
  }
  ASSERT_TRUE(OpenSessionDatabase("session.abs", true));
  std::vector<std::string> Errors;
  int Saves = 0;
  Core->ProcessPacket = [this](IAKSClient& C, std::string_view Line, bool background) {
    {
      std::lock_guard<std::mutex> L(SeenMutex);
      Seen.push_back({std::string(Line), background});
    }
    SessionDispatch(C, Line, background);
  };
  Core->Ports.SaveEntryList = [&] { ++Saves; };
  Core->Settings.ckThread = true;

  const std::string Feed =
      ReadFileBytes(std::string(KorvaneSourceDir()) + "/tests/feeds/supplier/data/session_feed.txt");
  ASSERT_FALSE(Feed.empty());
  TSupplierServer Server;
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
  CloseSessionDatabase();
  ResetLiveModel();
}

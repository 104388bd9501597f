// The supplier-feed client's session channel under test: the client tests'
// stub dispatcher with a JSON message's "timing"."session" handed to the
// session reader, and a fresh live model stored in a session database of a
// folder of the test's own.
#pragma once

#include "AKSTestSupport.h"

#include "common/DataFolder.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "store/ConnectedStore.h"
#include "store/SessionDatabase.h"

// The stub dispatcher, and a JSON line's "timing"."session" through the
// session router with the line's DATA, as the timing routine hands it.
inline void SessionDispatch(IAKSClient& Client, std::string_view Line, bool background) {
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

// A fresh live model whose session "AKS1" is stored in "session.abs" of
// Folder (with a trailing separator), which is also the data folder.
inline ::testing::AssertionResult OpenSupplierSession(const std::string& Folder) {
  CloseSessionDatabase();
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  DataFolder = Folder;
  DatabasesFolder = DataFolder;
  SettingsBase = DataFolder + "Korvane";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.SessionCode = "AKS1";
  }
  if (!OpenSessionDatabase("session.abs", true)) return ::testing::AssertionFailure() << "no session database";
  return ::testing::AssertionSuccess();
}

inline void CloseSupplierSession() {
  CloseSessionDatabase();
  ResetLiveModel();
}

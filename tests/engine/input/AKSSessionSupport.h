// The supplier-feed client's session channel under test: a fresh live model
// stored in a session database of a folder of the test's own, for the
// client and the program's dispatcher.
#pragma once

#include "AKSTestSupport.h"

#include "common/DataFolder.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "store/ConnectedStore.h"
#include "store/SessionDatabase.h"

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

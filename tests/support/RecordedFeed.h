// A recorded feed of ../shared/data/feeds decoded into a fresh live model,
// as the feed pump drains it (no session database open).
#pragma once

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "feeds/record/RecordDecoder.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveOrders.h"
#include "model/RefreshFlags.h"
#include "model/FeedBuffer.h"
#include "store/SessionDatabase.h"

// The session database closed and the live model at its start values, the
// session reset as a new run starts it (time factor 1) and the two main
// orders cut to slot 0.
inline void ResetSessionModel() {
  CloseSessionDatabase();
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
  LiveSession.TimeFactor = 1;
}

// Feed records ("$..." lines) decoded into the model as it stands (and into
// the session database when one is open), under the model's lock, as the
// feed pump drains them; DropMessages drops the records' status messages
// as the pump hands them on.
inline void DecodeFeedText(std::string Buffer, bool DropMessages = false) {
  TRMON Decoder;
  Decoder.CreateFilters(std::string());
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  int32_t Result = 0;
  while (Decoder.PendingLength(Buffer) > 4 && Result != -1) {
    Result = Decoder.ProcessInput(Buffer);
    if (DropMessages) FeedMessage.clear();
  }
}

// A feed file decoded the same way, its status messages dropped.
inline void DecodeFeedFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  DecodeFeedText(S.str(), true);
}

inline void DecodeRecordedFeed(const std::string& FeedsFolder, const std::string& Name) {
  ResetSessionModel();
  DecodeFeedFile(FeedsFolder + "/" + Name);
}

// A recorded feed of ../shared/data/feeds decoded into a fresh live model,
// as the feed pump drains it (no session database open).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "feeds/record/RecordDecoder.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveOrders.h"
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

inline void DecodeRecordedFeed(const std::string& FeedsFolder, const std::string& Name) {
  ResetSessionModel();
  std::ifstream In(FeedsFolder + "/" + Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  std::string Buffer = S.str();
  TRMON Decoder;
  Decoder.CreateFilters(std::string());
  int32_t Result = 0;
  while (Decoder.PendingLength(Buffer) > 4 && Result != -1) Result = Decoder.ProcessInput(Buffer);
}

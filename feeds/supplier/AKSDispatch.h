#pragma once
// The dispatcher of the supplier feed's received lines and the decoders of
// its channels.
//
// ProcessPacket handles exactly one line (its CR LF removed): it cuts the
// line into type, message number, channel and data, records the feed state
// the message implies, writes the message to the memo text and the logs,
// reads the LOGIN reply, and for a "JSON" data message parses the data and
// hands each top-level member to the decoder of its channel ("timing",
// "weather", "raceControl", "gps", "rgps"). The data is parsed before
// FeedBufferLock is taken; the rest holds it, and the decoders take it
// again (it is recursive).

#include <cstdint>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "feeds/supplier/AKSClientPort.h"

class TJson;
class TJsonObject;
struct TCompetitorInfo;

// One received line cut at its first three colons; Data keeps any further
// colons.
struct TAKSMessage {
  std::string CommandID;
  std::string MessageID;
  std::string Channel;
  std::string Data;
};

TAKSMessage CutAKSMessage(std::string_view Line);

// The dispatcher (a TAKSPacketHandler). Parsing the LOGIN reply is not
// guarded: a failure there reaches the caller.
void ProcessPacket(IAKSClient& Client, std::string_view Line, bool fromThread);
// The rows a message left waiting for their steps (a TAKSRowsStep).
bool WriteWaitingRows(IAKSClient& Client);

// The decoders of a data message's members; each may throw (the dispatcher
// guards every call).
void processtiming(IAKSClient& Client, const TJson* value);
void ProcessLiveEvents(IAKSClient& Client, const TJson* value);
// The lap analysis of a timing message: feeds/supplier/AnalysisReaders.h.

// The crossing of a timing line by a car at the local date-time t: line
// index i (-1: none) and name L, session time E (ms), crossing status S and
// time to line W (ms). OrderLine is the index stored as the car's line
// (the supplier's loop number for a loop without a name).
struct TAKSCrossing {
  TDateTime t = 0;
  int32_t i = -1;
  std::string L;
  int32_t E = 0;
  std::string S;
  int32_t W = 0;
  int32_t OrderLine = -1;
  bool Loop = false;  // a loop event: its log line and the row's TimeToLine
  int32_t LoopNumber = 0;
};
void ApplyLineCrossing(IAKSClient& Client, TCompetitorInfo& car, const TAKSCrossing& x);

// Gap on track (ms) of a car crossing at time of day todMs behind the line's
// last crossing lastTodMs (both ms of the day; lastTodMs below 1: no car
// yet). A crossing more than 12 h below the last one is taken as one after
// midnight; any other gap that is not positive is 0.
int32_t GapOnTrackMs(int64_t todMs, int64_t lastTodMs);

// Live pit entries and exits.
void ProcessLivePitIn(IAKSClient& Client, const TJson* value);
void ProcessLivePitOut(IAKSClient& Client, const TJson* value);

// Weather, race control and car positions.
void processweather(IAKSClient& Client, const TJson* value);
void ProcessWeatherData(IAKSClient& Client, const TJson* value, bool live);
void processraceControl(IAKSClient& Client, const TJson* value);
void ProcessRCMessage(IAKSClient& Client, const TJson* value);
void ProcessGPS(IAKSClient& Client, const TJson* value);
void ProcessRGPS(IAKSClient& Client, const TJson* value);

#pragma once
// What the dispatcher of received supplier-feed lines reaches of the feed
// client: the readers' shared state, the status text, the channel time
// stamps, the LOGIN reply's ping period and re-subscription, and the
// window events. The client (the supplier-feed window's core) implements it;
// the dispatcher stays plain C++ and never sees the socket or a timer.
//
// Every call is made while the line's dispatch holds FeedBufferLock, on the
// main thread or on the background consumer "AKSThread". What reaches the
// window (the ping timer, commands, events) is queued for the main thread by
// the client; none of these calls waits for the main thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/Colors.h"
#include "common/DateTime.h"
#include "feeds/supplier/AKSContext.h"

// One race-control message as the supplier sends it; what a member does not
// give stays empty or 0.
struct TRCMessage {
  std::string Text;
  TDateTime When = 0;  // its time stamp, a local date-time of the session
  TColor Background = 0;
  TColor Foreground = 0;
  int32_t BlinkTime = 0;
  TDateTime ShowTime = 0;
  TDateTime HideTime = 0;
  std::string GroupText;
  int32_t Line = 0;
  int32_t Id = 0;
};

// When the last message of each kind was handled (0 until then).
struct TAKSChannelStamps {
  TDateTime timingTimestamp = 0;
  TDateTime weatherTimestamp = 0;
  TDateTime raceControlTimestamp = 0;
  TDateTime gpsTimestamp = 0;
  TDateTime rgpsTimestamp = 0;
  TDateTime telemEventTimestamp = 0;
  TDateTime liveEventsTimestamp = 0;
  TDateTime timingPitInOutTimestamp = 0;
  TDateTime timingStintsTimestamp = 0;
};

// The window's boxes that decide which members of a data message are
// decoded ("Process AKS", "Timing", "Weather", "Race Control", "GPS",
// "RGPS").
struct TAKSChannelBoxes {
  bool ProcessAKS = true;
  bool Timing = false;
  bool Weather = false;
  bool RaceControl = false;
  bool GPS = false;
  bool RGPS = false;
};

class IAKSClient {
 public:
  virtual ~IAKSClient() = default;

  virtual TAKSContext& Context() = 0;
  virtual TAKSChannelStamps& Stamps() = 0;
  // The time stamps' clock (the current date-time).
  virtual TDateTime NowStamp() = 0;

  // The boxes as they are now (the defaults for a client without them).
  virtual TAKSChannelBoxes ChannelBoxes() const { return {}; }

  // AKSStatus: "Logged In", "Receiving Data", "ACK", "ERROR".
  virtual void SetAKSStatus(const std::string& Status) = 0;
  // A LOGIN reply: with a numeric "pingRate" (seconds) the ping period
  // becomes its whole milliseconds and the ping timer runs; then every
  // checked channel box is subscribed again. Queued for the main thread when
  // Background is set.
  virtual void LoginReplied(std::optional<double> PingRateSeconds, bool Background) = 0;

  // Window events, always queued for the main thread.
  virtual void RaiseNewMessage(const TRCMessage& Message) = 0;
  virtual void RaiseNewLap() = 0;
};

// The dispatcher of one received line (without its CR LF); background is
// true on "AKSThread". The client calls it without FeedBufferLock (the
// handler takes it once it has parsed the line), keeps
// AKSStartParsingTime and counts proccount; a failure is caught there.
using TAKSPacketHandler = std::function<void(IAKSClient& Client, std::string_view Line, bool background)>;
// Writes a step of the rows a dispatched message left waiting (until the
// context's StepTimeUp, or every one without it); true when some still
// wait. The client calls it with FeedBufferLock held, before the next line.
using TAKSRowsStep = std::function<bool(IAKSClient& Client)>;

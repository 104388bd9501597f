// The rules of a replay that need no file and no window: the stop points
// ("Play Until" and "Jump To" answers, their default text, their tests and
// messages), the pacing after each replayed line, and the readers of the
// time texts the user types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TReplayStops {
  int32_t StopLap = -1;      // the leader's lap, -1 = none
  int32_t StopElapsed = -1;  // session elapsed seconds, -1 = none
  int32_t StopTOD = -1;      // seconds of the day, -1 = none
  std::string StopFlag;      // track status, "" = none
  bool operator==(const TReplayStops&) const = default;
};

enum class TStopKind { TimeOfDay, Elapsed, Flag, Lap };

// Reads a stop-point answer into the one kind of stop it names, leaving the
// other kinds as they are: "TOD=" anywhere (exact case) sets the time of day,
// a ":" the elapsed time, a first character C, G, K, R or Y (upper case) the
// flag as typed, anything else the lap (-1 when it is no integer). A time
// that cannot be read sets its stop to -1.
TStopKind ReadStopPoint(const std::string& Answer, TReplayStops& Stops);

// The text a stop-point box shows: the lap, replaced by the compact elapsed
// time, by the compact time of day, by the flag, for each that is set.
std::string StopPointText(const TReplayStops& Stops);

// What the stop tests look at, read from the live session.
struct TStopView {
  int32_t LeaderLap = 0;
  double ElapsedSeconds = 0;
  std::string TrackStatus;
  int64_t FeedTimeOfDay = 0;
  int32_t TimeFactor = 1;
};

// The stop tests in their order (lap, elapsed time, flag, time of day): the
// message of each stop that is set and holds, which is cleared. FirstOnly
// stops after the first that holds (Jump To). W is the time the replay
// took since its mark, as "h:nn:ss.zzz".
std::vector<std::string> TestStops(TReplayStops& Stops, const TStopView& View, const std::string& W, bool FirstOnly);

// A duration of milliseconds as "h:nn:ss.zzz".
std::string DurationHmsz(int64_t Ms);

// The pacing after one replayed line at speed S, with D the milliseconds
// since the pacing mark.
struct TPacing {
  bool StopTest = true;  // false: the next line at once, nothing else
  bool ResetMark = false;
  bool Progress = false;  // the Replay menu shows the bytes read (speed 99)
  bool Messages = false;  // window messages are processed before the stop test
  int32_t WaitTicks = 0;  // 10 ms waits before the mark is reset
};
TPacing ReplayPacing(double S, int64_t DMs, bool HasFlagRecord, size_t BufferedChars);

// The Replay menu's caption while playing at speed 99.
std::string ReplayProgressCaption(uint64_t BytesRead, uint64_t FileSize);

// Time texts typed by the user, read as TimeTextToMs and TimeTextToSeconds
// read them, but telling a text that is no time (those readers give 0).
// The seconds reader also takes unit letters ("1H30M", "2M30") and reads an
// empty text, "N/A" and a text with "<" as 0.
bool TryReadTimeMs(std::string_view Text, int32_t& Ms);
bool TryReadTimeSeconds(std::string_view Text, double& Seconds);

// A number in its shortest form ("1", "2.5", "0.1").
std::string ShortestNumber(double Value);

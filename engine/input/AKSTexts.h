#pragma once
// Plain texts and values of the supplier-feed client: the LOGIN line, the
// masked form of a command for logs, the log file names and header lines,
// the caption's buffer size, the channel boxes' colours, the Stats tab and
// the feed's millisecond time stamps.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "feeds/supplier/AKSClientPort.h"

// The LOGIN line without its CR LF: "LOGIN:::" and the login object, user
// name and password written as JSON strings.
std::string AKSLoginLine(std::string_view User, std::string_view Password);

// A command as logs, the memo and the history may show it: a LOGIN (any
// case) keeps TYPE, ID and CHANNEL and shows DATA as "***".
std::string AKSMaskedCommand(std::string_view Command);

// Milliseconds since 1970-01-01 00:00 as a date-time.
TDateTime AKSMsecsToDateTime(int64_t Msecs);

// The four logs.
enum class TAKSLogKind { Raw, Error, Parsed, Activity };
// The file name (no folder) for a log opened at When.
std::string AKSLogFileName(TAKSLogKind Kind, TDateTime When);
// The header line (no line end) written at each opening; FromReplay gives
// the error log's replay header.
std::string AKSLogHeader(TAKSLogKind Kind, TDateTime When, bool FromReplay = false);

// The caption of the chosen consumer: "AKSThread - " or "AKS - ", the
// status, " (buffer: ", the size and unit, and the channel being handled.
std::string AKSConsumerCaption(bool Background, const std::string& Status, size_t Waiting, const std::string& Channel);

// Colours (0x00BBGGRR) of a channel box: red for a stamp more than 30 s old
// (or never set), yellow for more than 5 s, else lime.
constexpr uint32_t kAKSRed = 0x000000FF;
constexpr uint32_t kAKSYellow = 0x0000FFFF;
constexpr uint32_t kAKSLime = 0x0000FF00;
uint32_t AKSStampColor(TDateTime Stamp, TDateTime Now);

// The Stats tab's nine lines joined by CR LF.
std::string AKSStatsText(TDateTime AKSTimestamp, const TAKSChannelStamps& Stamps, TDateTime Now);

// The activity line of a received chunk: the time, " - ", the chunk's first
// 25 characters trimmed, "... - " and the seconds of the receiving step.
std::string AKSChunkActivityLine(TDateTime When, std::string_view Chunk, double Seconds);

// Status bar panel 1: proccount, and "(" seconds "s)" while a line is
// being dispatched (ParsingSince above 0).
std::string AKSProcessedPanel(int32_t proccount, TDateTime ParsingSince, TDateTime Now);
// Status bar panel 2: the time of the last chunk and its age.
std::string AKSLastChunkPanel(TDateTime AKSTimestamp, TDateTime Now);

// A node of the window's JSON tree: its text and the nodes under it.
struct TAKSJsonNode {
  std::string Text;
  std::vector<TAKSJsonNode> Children;
  bool operator==(const TAKSJsonNode&) const = default;
};
class TJson;
// The node of a value with its prefix: "null", "false", "true", a number in
// its general form (up to 15 significant digits), a text in double quotes,
// "[]" for an array (its elements below, "[i] " before each) or "{}" for an
// object (its members below, "name: " before each).
TAKSJsonNode AKSJsonNode(const std::string& Prefix, const TJson* Value);
// A number in its general decimal form, up to 15 significant digits.
std::string AKSJsonNumberText(double Value);

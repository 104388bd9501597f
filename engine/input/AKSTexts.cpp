/*
 * Builds the strings, colours and tree nodes that present the AKS feed in logs, captions, panels
 * and the Stats tab. The functions keep no state between calls: the caller passes in the clock as
 * Now or When, so equal arguments give equal results. Time stamps count in days, and the age
 * displays convert them through AgeSeconds. AKSJsonNode walks a parsed value recursively and
 * leaves the number format to AKSJsonNumberText.
 */
#include "engine/input/AKSTexts.h"

#include "common/FileNames.h"
#include "common/Json.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"

#include <cmath>
#include <cstdio>

namespace {

// A date-time counts days, so the difference times 86400 is seconds; a Stamp later than Now gives
// a negative age.
double AgeSeconds(TDateTime Stamp, TDateTime Now) { return (Now - Stamp) * 86400.0; }

}  // namespace

std::string AKSLoginLine(std::string_view User, std::string_view Password) {
  // The three colons leave ID and CHANNEL empty, so the JSON object lands in the DATA field.
  std::string Line = "LOGIN:::{\"user\":";
  // Quoting keeps a quote or backslash in the name from ending the JSON string early.
  QuoteJsonString(Line, User);
  Line += ",\"password\":";
  QuoteJsonString(Line, Password);
  Line += ",\"app\":\"Korvane\",\"app_ver\":\"0.0.1\",\"protocol\":\"AKS V2 Protocol\",\"protocol_ver\":\"1.0.5\"}";
  return Line;
}

std::string AKSMaskedCommand(std::string_view Command) {
  const size_t Colon = Command.find(':');
  // Without a colon, Colon is npos and the whole command counts as the type.
  const std::string Type = Trim(Command.substr(0, Colon));
  if (!SameText(Type, "LOGIN")) return std::string(Command);
  // TYPE, ID and CHANNEL as typed, DATA hidden.
  size_t Pos = Colon;
  // Moves from the first colon to the third, the one before DATA: in "LOGIN:::{...}" Pos goes 5,
  // 6, 7 and Head becomes "LOGIN::".
  for (int Field = 0; Field < 2 && Pos != std::string_view::npos; ++Field) Pos = Command.find(':', Pos + 1);
  std::string Head(Command.substr(0, Pos == std::string_view::npos ? Command.size() : Pos));
  int Colons = 0;
  for (char C : Head) Colons += C == ':';
  // A command with fewer fields is padded to two colons, so a bare "LOGIN" also comes out as
  // "LOGIN:::***".
  while (Colons < 2) {
    Head += ':';
    ++Colons;
  }
  return Head + ":***";
}

// 86400000 ms make a day and 25569 is the day number of 1970-01-01, so 43200000 gives 25569.5,
// noon of that day.
TDateTime AKSMsecsToDateTime(int64_t Msecs) { return double(Msecs) / 86400000.0 + 25569.0; }

std::string AKSLogFileName(TAKSLogKind Kind, TDateTime When) {
  switch (Kind) {
    case TAKSLogKind::Raw:
      // The hour is part of this name, so raw logs change hourly while the other kinds change
      // daily.
      return CleanFileName("AKSv2_" + FormatDateTime("yyyy-mm-dd_hh", When) + ".log");
    case TAKSLogKind::Error:
      return CleanFileName("AKSv2_" + FormatDateTime("yyyy-mm-dd", When) + "_Error.log");
    case TAKSLogKind::Parsed:
      return CleanFileName("AKSv2_" + FormatDateTime("yyyy-mm-dd", When) + "_parsed.log");
    case TAKSLogKind::Activity:
      return CleanFileName("AKSv2_" + FormatDateTime("yyyy-mm-dd", When) + "_Activity.log");
  }
  return {};
}

std::string AKSLogHeader(TAKSLogKind Kind, TDateTime When, bool FromReplay) {
  const std::string Stamp = FormatDateTime("yyyy-mm-dd h:nn:ss", When);
  switch (Kind) {
    case TAKSLogKind::Raw:
      return "--- AKS v2 Log --- " + Stamp;
    case TAKSLogKind::Error:
      return (FromReplay ? "--- AKS v2 ErrorFile output --- " : "--- AKS v2 ErrorFile Log --- ") + Stamp;
    case TAKSLogKind::Parsed:
      return "--- AKS v2 processing output --- " + Stamp;
    case TAKSLogKind::Activity:
      return "--- AKS v2 Activity Log --- " + Stamp;
  }
  return {};
}

std::string AKSConsumerCaption(bool Background, const std::string& Status, size_t Waiting, const std::string& Channel) {
  std::string Size;
  // A foreground consumer stays in bytes at any size. In the background the limits are inclusive:
  // 1024 still shows bytes, 1536 shows as 1.5 KB. Size brings the closing bracket that the return
  // line opens.
  if (!Background || Waiting <= 1024)
    Size = std::to_string(Waiting) + " bytes) ";
  else if (Waiting <= 1048576)
    Size = FormatFixed(double(Waiting) / 1024.0, 3) + " KB) ";
  else
    Size = FormatFixed(double(Waiting) / 1048576.0, 3) + " MB) ";
  return (Background ? "AKSThread - " : "AKS - ") + Status + " (buffer: " + Size + Channel;
}

uint32_t AKSStampColor(TDateTime Stamp, TDateTime Now) {
  if (Stamp == 0) return kAKSRed;
  const double Age = AgeSeconds(Stamp, Now);
  // The larger limit must be tested first. Both are strict: exactly 30 s is yellow and exactly 5 s
  // is lime, as is a stamp ahead of Now.
  if (Age > 30) return kAKSRed;
  if (Age > 5) return kAKSYellow;
  return kAKSLime;
}

std::string AKSStatsText(TDateTime AKSTimestamp, const TAKSChannelStamps& S, TDateTime Now) {
  const std::pair<const char*, TDateTime> Lines[] = {
      {"AKS last update: ", AKSTimestamp},
      {"timing channel last update: ", S.timingTimestamp},
      {"weather channel last update: ", S.weatherTimestamp},
      {"raceControl channel last update: ", S.raceControlTimestamp},
      {"gps channel last update: ", S.gpsTimestamp},
      {"rgps channel last update: ", S.rgpsTimestamp},
      {"telemEvent channel last update: ", S.telemEventTimestamp},
      {"timingPitInOut channel last update: ", S.timingPitInOutTimestamp},
      {"timingStints channel last update: ", S.timingStintsTimestamp},
  };
  std::string Text;
  for (const auto& [Label, Stamp] : Lines) {
    // The break goes before each line but the first, so the text has no trailing CR LF.
    if (!Text.empty()) Text += "\r\n";
    Text += Label + FormatDateTime("hh:nn:ss", Stamp) + " (" + FormatSeconds(AgeSeconds(Stamp, Now), true, 3) + "s)";
  }
  return Text;
}

std::string AKSChunkActivityLine(TDateTime When, std::string_view Chunk, double Seconds) {
  // A chunk shorter than 25 characters is taken whole, yet still gets the dots.
  return FormatDateTime("h:nn:ss.zzz", When) + " - " + Trim(Chunk.substr(0, 25)) + "... - " + FormatFixed(Seconds, 3);
}

std::string AKSProcessedPanel(int32_t proccount, TDateTime ParsingSince, TDateTime Now) {
  std::string Text = std::to_string(proccount);
  if (ParsingSince > 0) Text += "(" + FormatSeconds(AgeSeconds(ParsingSince, Now), true, 1) + "s)";
  return Text;
}

std::string AKSLastChunkPanel(TDateTime AKSTimestamp, TDateTime Now) {
  return FormatDateTime("h:nn:ss.zzz", AKSTimestamp) + " (" + FormatSeconds(AgeSeconds(AKSTimestamp, Now), true, 0) +
         "s)";
}

std::string AKSJsonNumberText(double Value) {
  // NaN is the one value unequal to itself; the infinities are told apart by sign.
  if (!std::isfinite(Value)) return Value != Value ? "NAN" : (Value > 0 ? "INF" : "-INF");
  char Buffer[40];
  // 15 digits, sign, point and exponent fit well within 40 characters. The exponent form starts at
  // 1E+15 and below 0.0001.
  std::snprintf(Buffer, sizeof Buffer, "%.15G", Value);
  // "1E+20" as "1E20"; "1E-05" as "1E-5".
  std::string Text = Buffer;
  const size_t E = Text.find('E');
  if (E == std::string::npos) return Text;
  std::string Mantissa = Text.substr(0, E);
  std::string Exponent = Text.substr(E + 1);
  bool Negative = false;
  if (!Exponent.empty() && (Exponent[0] == '+' || Exponent[0] == '-')) {
    // The sign is taken off before the leading zeros are stripped; a minus is put back at the end,
    // a plus is dropped.
    Negative = Exponent[0] == '-';
    Exponent.erase(0, 1);
  }
  while (Exponent.size() > 1 && Exponent[0] == '0') Exponent.erase(0, 1);
  return Mantissa + "E" + (Negative ? "-" : "") + Exponent;
}

TAKSJsonNode AKSJsonNode(const std::string& Prefix, const TJson* Value) {
  TAKSJsonNode Node;
  // A null pointer must be caught first, as the later tests dereference Value.
  if (!Value || Value->IsNull()) {
    Node.Text = Prefix + "null";
  } else if (Value->IsBoolean()) {
    Node.Text = Prefix + (Value->AsBoolean() ? "true" : "false");
  } else if (Value->IsNumber()) {
    Node.Text = Prefix + AKSJsonNumberText(Value->AsNumber());
  } else if (Value->IsString()) {
    Node.Text = Prefix + "\"" + Value->AsString() + "\"";
  } else if (Value->IsArray()) {
    Node.Text = Prefix + "[]";
    // The array [5,true] gives the node "[]" with the children "[0] 5" and "[1] true".
    for (int32_t I = 0; I < Value->ElementCount(); ++I)
      Node.Children.push_back(AKSJsonNode("[" + std::to_string(I) + "] ", Value->GetAt(I)));
  } else if (Value->IsObject()) {
    Node.Text = Prefix + "{}";
    // The cast relies on the IsObject test just above.
    const auto* Object = static_cast<const TJsonObject*>(Value);
    for (int32_t I = 0; I < Object->MemberCount(); ++I)
      Node.Children.push_back(AKSJsonNode(Object->GetMemberName(I) + ": ", Object->GetMemberValue(I)));
  } else {
    Node.Text = Prefix + Value->ToString(false);
  }
  return Node;
}

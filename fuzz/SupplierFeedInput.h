#pragma once
// One input of the supplier feed fuzz target: arbitrary bytes, and supplier
// lines built from them, through the supplier feed's dispatcher one line at
// a time, as the feed client does (a failure of a line, the LOGIN reply's
// parse, is caught there and the next line follows), on a track with timing
// lines and a pit section. Checks that the model stays within its bounds:
// every car's lap list within the lap range and the lap in progress after
// it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "feeds/record/ReaderHelpers.h"
#include "feeds/supplier/AKSDispatch.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"

namespace feedfuzz::supplier {

class TFuzzClient : public IAKSClient {
 public:
  TAKSContext& Context() override { return aks; }
  TAKSChannelStamps& Stamps() override { return stamps; }
  TDateTime NowStamp() override { return now += 1.0 / 86400000.0; }
  TAKSChannelBoxes ChannelBoxes() const override { return boxes; }
  void SetAKSStatus(const std::string&) override {}
  void LoginReplied(std::optional<double>, bool) override {}
  void RaiseNewMessage(const TRCMessage& Message) override {
    if (Message.Text.size() > (1u << 20) || Message.GroupText.size() > (1u << 20)) std::abort();
  }
  void RaiseNewLap() override {}

  TAKSContext aks;
  TAKSChannelStamps stamps;
  TAKSChannelBoxes boxes{true, true, true, true, true, true};
  TDateTime now = 46000.5;
};

// The track every input starts on (on the reset model).
inline void SetUpTrack() {
  TrackData.TimeLines.clear();
  TrackData.SectionList.clear();
  CrossingsByLine.clear();
  for (const char* line : {"SF", "T2", "T3", "PI", "PO"}) FindTimeLine(line, true);
  TrackData.ControlLine = "SF";
  TrackData.ControlLineIndex = 0;
  TSectionData pit;
  pit.Name = "PIT";
  pit.StartLine = "PI";
  pit.EndLine = "PO";
  pit.SectionType = "P";
  TrackData.SectionList.push_back(pit);
  TSectionData s1;
  s1.Name = "S1";
  s1.StartLine = "SF";
  s1.EndLine = "T2";
  s1.SectionType = "S";
  TrackData.SectionList.push_back(s1);
  PitSectionName = "PIT";
  PitInLine = "PI";
  PitInLineIndex = 3;
  PitOutLine = "PO";
  PitOutLineIndex = 4;
  LiveSession.TrackStatus = "G";
}

inline const char* const kTemplates[] = {
    R"(JSON:1:timing:{"timing":{"liveEvents":{"fl":{"participant":"@","lapNumber":@,"elapsedTime":@,"lapTime":@,"dayTime":@,"driver":@}}}})",
    R"(JSON:1:timing:{"timing":{"liveEvents":{"loop":{"participant":"@","loop":@,"loopName":"@","accumTime":@,"dayTime":@}}}})",
    R"(JSON:1:timing:{"timing":{"liveEvents":{"pitIn":{"participant":"@","lapNumber":@,"dayTime":@,"driver":@}}}})",
    R"(JSON:1:timing:{"timing":{"liveEvents":{"pitOut":{"participant":"@","lapNumber":@,"dayTime":@,"pitTime":@}}}})",
    R"(JSON:1:timing:{"timing":{"liveEvents":{"topSpeed":{"participant":"@","speed":@},"flag":{"type":"@","time":@}}}})",
    R"(JSON:1:weather:{"weather":{"currentData":{"dayTime":@,"ambientTemperatureF":@,"humidity":@,"windDirection":@}}})",
    R"(JSON:1:raceControl:{"raceControl":{"messages":{"1":{"text":"@","dayTime":@,"foregroundColor":"@"}}}})",
    R"(JSON:1:gps:{"gps":{"@":{"lat":@,"lon":@,"status":@}},"rgps":{"@":{"lat":@,"lon":@}}})",
    R"(LOGIN:1::{"name":"@","pingRate":@})",
    R"(JSON:1:timing:{"timing":{"liveEvents":{"sector":{"participant":"@"},"section":@,"bogus":@}}})",
};
inline const char* const kWords[] = {"1",
                                     "2",
                                     "12",
                                     "0",
                                     "-1",
                                     "2147483647",
                                     "10000",
                                     "10001",
                                     "1768046400000",
                                     "1768089599500",
                                     "1768089600500",
                                     "SF",
                                     "T2",
                                     "PI",
                                     "PO",
                                     "1.5",
                                     "-0.0",
                                     "1e308",
                                     "\"x\"",
                                     "null",
                                     "#FF0000",
                                     "77.5",
                                     "45",
                                     "270.9",
                                     "99999999999999999999"};

// Supplier-shaped lines: each byte picks a template, then each "@" a word
// or a piece of raw input.
inline std::string BuildLines(const uint8_t* data, size_t size) {
  std::string out;
  size_t i = 0;
  while (i < size) {
    const std::string_view t = kTemplates[data[i++] % (sizeof kTemplates / sizeof kTemplates[0])];
    for (char c : t) {
      if (c != '@') {
        out += c;
        continue;
      }
      if (i >= size) break;
      const uint8_t pick = data[i++];
      if (pick < 200) {
        out += kWords[pick % (sizeof kWords / sizeof kWords[0])];
      } else {
        const size_t n = std::min<size_t>(pick - 199, size - i);
        out.append(reinterpret_cast<const char*>(data + i), n);
        i += n;
      }
    }
    out += '\n';
  }
  return out;
}

// Runs one input (of 2 bytes or more) on the state it finds.
inline void RunInput(const uint8_t* data, size_t size) {
  const uint8_t mode = data[0];
  WriteToDatabase = (mode & 0x01) ? 0 : 1;
  TFuzzClient client;
  client.boxes.GPS = (mode & 0x02) != 0;
  client.aks.Options.LiveEvents = (mode & 0x04) == 0;
  ++data;
  --size;
  std::string input = (mode & 0x80) ? BuildLines(data, size) : std::string(reinterpret_cast<const char*>(data), size);

  std::string_view rest = input;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    try {
      ProcessPacket(client, line, (mode & 0x08) != 0);
    } catch (...) {
      // the client drops a line whose dispatch fails
    }
    // The memo text goes to the log window as the client's timer takes it,
    // not into one text that grows with the input.
    client.aks.AKSResult.clear();
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  for (const TCompetitorInfo& car : LiveCompetitors)
    if (car.LapTimes.size() > static_cast<size_t>(rmon::kMaxLap) + 2)
      std::abort();  // laps 0 .. kMaxLap + the lap in progress
}

}  // namespace feedfuzz::supplier

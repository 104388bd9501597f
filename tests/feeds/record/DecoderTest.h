#pragma once
// Fixture of the record decoder tests: a fresh live model, a decoder with
// default filters, a data folder of its own and the diagnostic log captured.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/DataFolder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"
#include "store/ConnectedStore.h"
#include "store/SessionDatabase.h"

// The live model at its start values, with the session reset as a new run
// starts it and the two main orders cut to slot 0.
inline void ResetDecoderModel() {
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
}

// A folder that is removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane_rmon_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class DecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseSessionDatabase();  // no session tables unless a test opens them
    ResetDecoderModel();
    DataFolder = folder.Path() + "/";
    // The weather database of a test goes in its own folder too.
    DatabasesFolder = DataFolder;
    previousSink = SetDebugLogSink([this](std::string_view line) { debugLines.emplace_back(line); });
    decoder.CreateFilters(std::string());
  }
  void TearDown() override { SetDebugLogSink(previousSink); }

  // One record with its CR LF through ProcessInput.
  int32_t Decode(const std::string& record) {
    std::string buffer = record + "\r\n";
    return decoder.ProcessInput(buffer);
  }

  // Appends text to the fixture's buffer and drains it as the feed pump
  // does; returns the results in order (the final -1 included).
  std::vector<int32_t> Feed(const std::string& text) {
    buffer += text;
    std::vector<int32_t> results;
    int32_t result = 0;
    while (decoder.PendingLength(buffer) > 4 && result != -1) {
      result = decoder.ProcessInput(buffer);
      results.push_back(result);
    }
    return results;
  }

  int32_t CarIndex(const std::string& number) const {
    for (size_t i = 0; i < LiveCompetitors.size(); ++i)
      if (LiveCompetitors[i].Number == number) return static_cast<int32_t>(i);
    return -1;
  }

  TempFolder folder;
  TRMON decoder;
  std::string buffer;
  std::vector<std::string> debugLines;
  TDebugLogSink previousSink;
};

// A flag record "$F" of laps, time to go, time of day, race time and flag.
inline std::string F(const std::string& laps, const std::string& toGo, const std::string& tod,
                     const std::string& race, const std::string& flag) {
  return "$F," + laps + ",\"" + toGo + "\",\"" + tod + "\",\"" + race + "\",\"" + flag + "\"";
}

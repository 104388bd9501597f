#pragma once
// What the endurance benchmarks share: a private data folder for the race's
// files and an empty live model to decode or load a race into.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/DataFolder.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "store/SessionDatabase.h"

// A folder of this process under the temporary folder, named after the
// benchmark, made the data and databases folder. Returns it with a trailing "/".
inline std::string EnduranceFolder(const std::string& name) {
  static const std::string dir = [&name] {
    const std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("korvane_bench_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string() + "/";
  }();
  DataFolder = dir;
  DatabasesFolder = dir;
  return dir;
}

// The live model as a fresh program has it, with the two orders' empty first slot.
inline void FreshEnduranceModel() {
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
}

// Field cutting and time reading over real record-feed lines.
#include "tests/support/TestPaths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/TimeText.h"
#include "common/Tokens.h"

namespace {

// Copies of two lines of the recorded Sebring session, used only when the
// recording cannot be found.
const char* const kFallbackRace = "$G,1,\"40\",1,\"00:04:34.359\"";
const char* const kFallbackPassing = "$J,\"44\",\"00:02:08.596\",\"02:00:44.998\"";

// Both lines come from the same source: either both were recorded or both are the fallbacks, and
// fromFile tells which.
struct FeedLines {
  std::string race;     // a "$G" line of a car with a lap
  std::string passing;  // a "$J" line with a lap time
  bool fromFile = false;
};

// Reads only until one line of each kind is found. A file that cannot be opened, or that lacks
// either kind, gives both fallbacks and never a mixture.
FeedLines LoadLines() {
  FeedLines lines{kFallbackRace, kFallbackPassing, false};
  std::string dir = KORVANE_FEEDS_DIR;
  // A non-empty environment variable takes the place of the folder set at build time.
  if (const char* env = std::getenv("KORVANE_FEEDS_DIR"); env && *env) dir = env;
  std::ifstream in(dir + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
  if (!in) return lines;
  std::string line, race, passing;
  while ((race.empty() || passing.empty()) && std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (race.empty() && line.rfind("$G,", 0) == 0) {
      // "$G,pos,"car",laps,"time"": take one whose lap field is filled.
      std::string probe = line;
      // NextToken shortens its argument, hence the copy. In the fallback line three cuts remove
      // $G, 1 and "40", and the fourth returns the lap field, 1.
      for (int i = 0; i < 3; ++i) NextToken(probe, ",");
      if (!NextToken(probe, ",").empty()) race = line;
    } else if (passing.empty() && line.rfind("$J,", 0) == 0 && line.find("\"00:00:00.000\"") == std::string::npos) {
      passing = line;
    }
  }
  if (!race.empty() && !passing.empty()) lines = FeedLines{race, passing, true};
  return lines;
}

const FeedLines& Lines() {
  static const FeedLines lines = LoadLines();
  return lines;
}

void CutAllFields(benchmark::State& state, const std::string& source) {
  int64_t fields = 0;
  for (auto _ : state) {
    // Cutting uses the line up, so each iteration starts from a new copy, and the time of that
    // copy is part of the result.
    std::string line = source;
    while (!line.empty()) {
      std::string field = NextToken(line, ",");
      benchmark::DoNotOptimize(field);
      ++fields;
    }
  }
  // Items are fields and not lines: the fallback race line counts five per iteration, the passing
  // line four.
  state.SetItemsProcessed(fields);
  state.SetLabel(Lines().fromFile ? "recorded line" : "built-in copy of a recorded line");
}

void BM_NextToken_RaceLine(benchmark::State& state) { CutAllFields(state, Lines().race); }
void BM_NextToken_PassingLine(benchmark::State& state) { CutAllFields(state, Lines().passing); }

// The time fields of the passing line, as the decoder reads them.
void BM_TimeTextToMs_PassingFields(benchmark::State& state) {
  std::string line = Lines().passing;
  // In the fallback line these two cuts drop $J and car "44", which leaves the lap time
  // 00:02:08.596 and then the elapsed time 02:00:44.998.
  NextToken(line, ",");
  NextToken(line, ",");
  const std::string lapTime = NextToken(line, ",");
  const std::string elapsed = NextToken(line, ",");
  for (auto _ : state) {
    benchmark::DoNotOptimize(TimeTextToMs(lapTime));
    benchmark::DoNotOptimize(TimeTextToMs(elapsed));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// A short time without hours or quotes, in contrast to the recorded fields above.
void BM_TimeTextToMs_Compact(benchmark::State& state) {
  const std::string text = "1:23.456";
  for (auto _ : state) benchmark::DoNotOptimize(TimeTextToMs(text));
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatSeconds_LapTime(benchmark::State& state) {
  double seconds = 83.456;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatSeconds(seconds, true, 3));
    // The value moves on by a millisecond so that successive calls format different times. A long
    // run leaves lap times behind: after about 3.5 million iterations it passes one hour.
    seconds += 0.001;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_NextToken_RaceLine);
BENCHMARK(BM_NextToken_PassingLine);
BENCHMARK(BM_TimeTextToMs_PassingFields);
BENCHMARK(BM_TimeTextToMs_Compact);
BENCHMARK(BM_FormatSeconds_LapTime);

}  // namespace

BENCHMARK_MAIN();

// JSON reader and writer throughput on a generated document of about 1 MB
// shaped like supplier-feed data: objects of cars and laps, arrays, strings
// with escapes and non-ASCII text, integers and decimals.
#include "common/Json.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// Times reading and writing of one generated JSON document. It is built with a fixed seed and kept
// for the whole process, so the three benchmarks work on the same text. The parsing one turns it
// into a tree in each iteration; the two writing ones parse once before the loop and time only
// ToString. Parsing counts the bytes read and writing the bytes produced, so the indented form is
// rated by its own larger size.
std::string MakeDocument(size_t targetBytes) {
  std::mt19937 gen(42);
  std::uniform_int_distribution<int> lapMs(80000, 130000);
  std::uniform_int_distribution<int> small(0, 99);
  std::string s =
      "{\"session\":{\"name\":\"Race \\\"Day\\\" 2\",\"track\":\"V\xC3\xA9stral Circuit\",\"laps\":412},"
      "\"cars\":[";
  int car = 0;
  // The size is tested between cars, so the last car is always complete and the text ends somewhat
  // above targetBytes.
  while (s.size() < targetBytes) {
    if (car > 0) s += ',';
    // The doubled backslashes reach the text as JSON escapes that the parser must decode, unlike
    // the track name above, which holds raw UTF-8 bytes.
    s += "{\"number\":\"" + std::to_string(car) + "\",\"driver\":\"Driver\\tName \\u00e9\\/" + std::to_string(car) +
         "\",\"class\":\"GTD\",\"active\":" + (car % 3 ? "true" : "false") +
         ",\"position\":" + std::to_string(car + 1) + ",\"speed\":" + std::to_string(small(gen)) + "." +
         std::to_string(small(gen)) + ",\"laps\":[";
    for (int lap = 0; lap < 20; ++lap) {
      if (lap > 0) s += ',';
      int ms = lapMs(gen);
      // Adding 1000 and dropping the first digit keeps leading zeros: 83045 ms gives 83, then 1045
      // cut to 045, so 83.045.
      s += "{\"lap\":" + std::to_string(lap + 1) + ",\"time\":" + std::to_string(ms / 1000) + "." +
           std::to_string(1000 + ms % 1000).substr(1) + ",\"flag\":\"G\",\"pit\":" + (lap % 7 == 6 ? "true" : "false") +
           ",\"gap\":-1.5e-2,\"note\":null}";
    }
    s += "]}";
    ++car;
  }
  s += "]}";
  return s;
}

const std::string& Document() {
  static const std::string doc = MakeDocument(1 << 20);
  return doc;
}

void BM_JsonParse(benchmark::State& state) {
  const std::string& doc = Document();
  TJsonParser parser;
  for (auto _ : state) {
    // The tree is freed at the end of each iteration, so the time includes its destruction.
    TJsonPtr tree = parser.ParseUtf8(std::string_view(doc));
    benchmark::DoNotOptimize(tree.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

void BM_JsonWriteCompact(benchmark::State& state) {
  TJsonParser parser;
  TJsonPtr tree = parser.Parse(Document());
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = tree->ToString(false);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_JsonWriteCompact)->Unit(benchmark::kMillisecond);

void BM_JsonWriteIndented(benchmark::State& state) {
  TJsonParser parser;
  TJsonPtr tree = parser.Parse(Document());
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = tree->ToString(true, false, 2);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_JsonWriteIndented)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// decode-log LOG [DATABASE]
//
// Decodes a stored record log (a replay log or a plain capture of the feed)
// through the record decoder exactly as the feed pump drains the live feed,
// writes the session database when one is named, and prints the overall
// order as CSV lines "position,number,class,laps,best lap ms,total or
// elapsed ms" followed by one line with the records decoded and the records
// per second. A developer tool.

#include <cstdio>
#include <exception>
#include <string>

#include "common/DataFolder.h"
#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "store/SessionDatabase.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: decode-log LOG [DATABASE]\n");
    return 2;
  }
  std::string text, error;
  if (!ReadLogFile(argv[1], text, error)) {
    std::fprintf(stderr, "decode-log: %s\n", error.c_str());
    return 1;
  }
  SetStoreMessageSink([](const std::string& message) { std::fprintf(stderr, "decode-log: %s\n", message.c_str()); });
  TRMON decoder;
  try {
    decoder.CreateFilters(std::string());
    if (argc == 3) OpenSessionDatabase(argv[2], true);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "decode-log: cannot open the session database: %s\n", failure.what());
    return 1;
  }

  const TLogDecodeResult result = DecodeLogText(decoder, text);
  if (result.DatabaseFailed) std::fprintf(stderr, "decode-log: database write failed: %s\n", result.Message.c_str());
  for (const std::string& line : OverallOrderCsv()) std::printf("%s\n", line.c_str());
  const double perSecond = result.Seconds > 0 ? static_cast<double>(result.Records) / result.Seconds : 0.0;
  std::printf("%lld records decoded in %.3f s, %.0f records/s\n", static_cast<long long>(result.Records),
              result.Seconds, perSecond);
  CloseSessionDatabase();
  return result.DatabaseFailed ? 1 : 0;
}

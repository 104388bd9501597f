#pragma once
// Decoding a stored record log (a replay log or a plain capture of the feed)
// through the decoder the way the feed pump drains the live feed: the text
// arrives in blocks of whole lines, each block is appended to FeedBuffer and
// drained through TRMON::ProcessInput with FeedBufferLock held for every
// call. While a session database is open the drains run inside its
// transactions, each holding the drains of about 1 MB of the log (whole
// drains; the last one ends with the log). The model's logs are connected
// to the session store (ConnectSessionStore) first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TRMON;

struct TLogDecodeResult {
  int64_t Records = 0;          // records the decoder took in (its incount grew by this)
  int64_t Drains = 0;           // drains run
  double Seconds = 0;           // wall time of the decoding
  bool DatabaseFailed = false;  // a transaction of the drains could not be begun or committed
  std::string Message;          // the first database failure, when there was one
};

// Drains the log text through the decoder. Comment lines of a replay log
// ("*** ...") are left out; every other line goes to the decoder unchanged
// (8-bit text). blockBytes is the size of the blocks handed to one drain
// (whole lines; at least one line per block).
TLogDecodeResult DecodeLogText(TRMON& decoder, std::string_view text, size_t blockBytes = 64 * 1024);

// Reads a whole file as bytes; false with a message when it cannot be read.
bool ReadLogFile(const std::string& path, std::string& text, std::string& error);

// The overall order of the live model as CSV lines
// "position,number,class,laps,best lap ms,total or elapsed ms": the cars
// with a position in position order, then the others in list order. A
// number or class holding a comma, a quote or a line break is quoted (its
// quotes doubled); a NUL byte is kept, so write the lines by their length.
std::vector<std::string> OverallOrderCsv();

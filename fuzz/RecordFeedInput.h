#pragma once
// One input of the record feed fuzz target: arbitrary bytes, or records built
// from them, through the record decoder the way the feed pump does: appended
// in pieces, drained while more than 4 characters wait and the result is not
// -1. Checks that every result is a code the dispatch knows and that the
// buffer holds exactly the undecoded text when a drain ends.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"

namespace feedfuzz::record {

inline const char* const kCommands[] = {"$A", "$B",  "$C", "$COMP", "$D", "$E",    "$F",      "$G", "$H", "$I",
                                        "$J", "$JQ", "$L", "$Q",    "$T", "$STAT", "$STATUS", "$X", "$",  "$FF"};
inline const char* const kWords[] = {"\"00:00:00\"", "9999", "\"Green \"", "GREEN", "Finish", "Y", "K", "U", "NONE",
                                     "\"12 Jan 01\"", "\"0/0/0000\"", "TRACKLENGTH", "TRACKNAME", "2500", "1.5",
                                     "\"--- Unrelated ---\"", "Ret", "9X12", "Tx1", "SC1", "LAP", "PIT", "S01", "SP1",
                                     "IL", "63360", "-1", "2147483647", "\"Friday Practice 2\"", "StartRank", "95",
                                     "\"00:59:59.999\"", "fin", "\"a,b\"", "",
                                     // line crossings, passings and standings
                                     "\"T1\"", "\"P2\"", "SFT", "SFP", "POP", "PIP", "\"01/27/2009\"",
                                     "\"08:00:05.894\"", "\"00:01:40.000\"", "\"00:00:01.000\"", "X2", "0", "1"};

inline bool KnownResult(int32_t r) { return r == -1 || (r >= 0 && r <= 9) || (r >= 100 && r <= 1999); }

inline void Drain(TRMON& decoder, std::string& buffer) {
  int32_t result = 0;
  for (int guard = 0; guard < 100000 && decoder.PendingLength(buffer) > 4 && result != -1; ++guard) {
    result = decoder.ProcessInput(buffer);
    if (!KnownResult(result)) std::abort();
    for (const std::string& m : decoder.TakeUserMessages())
      if (m.empty()) std::abort();
  }
  if (result == -1 && decoder.PendingLength(buffer) != buffer.size()) std::abort();
  if (buffer.size() > TRMON::kMaxStaleText + 70000) std::abort();
}

// Record-shaped input: each byte picks a command, a word or a piece of raw
// text; fields are joined by the delimiter and records end in CR LF or LF.
inline std::string BuildRecords(const uint8_t* data, size_t size, const std::string& delimiter) {
  std::string out;
  size_t i = 0;
  while (i < size) {
    out += kCommands[data[i++] % (sizeof(kCommands) / sizeof(kCommands[0]))];
    const size_t fields = i < size ? data[i++] % 12 : 0;
    for (size_t f = 0; f < fields && i < size; ++f) {
      out += delimiter;
      const uint8_t pick = data[i++];
      if (pick < 160) {
        out += kWords[pick % (sizeof(kWords) / sizeof(kWords[0]))];
      } else {
        const size_t n = std::min<size_t>(pick - 159, size - i);
        out.append(reinterpret_cast<const char*>(data + i), n);
        i += n;
      }
    }
    out += (i < size && (data[i - 1] & 1)) ? "\n" : "\r\n";
  }
  return out;
}

// Runs one input (of 2 bytes or more) on the state it finds.
inline void RunInput(const uint8_t* data, size_t size) {
  TRMON decoder;
  decoder.CreateFilters(std::string());
  const uint8_t mode = data[0];
  decoder.SetFilter(TRMON::BoxTabDelimiter, mode & 0x01);
  decoder.SetFilter(TRMON::BoxLapRank, mode & 0x02);
  decoder.SetFilter(TRMON::BoxOverrideSession, mode & 0x04);
  decoder.SetFilter(TRMON::BoxFilterUnrelated, !(mode & 0x08));
  JumpingFlag = (mode & 0x10) ? 1 : 0;
  WriteToDatabase = (mode & 0x20) ? 0 : 1;
  ++data;
  --size;

  std::string input;
  if (mode & 0x40) {
    input = BuildRecords(data, size, decoder.delimiter);
  } else {
    input.assign(reinterpret_cast<const char*>(data), size);
  }

  // Appended in pieces whose sizes the input chooses, drained after each.
  std::string buffer;
  const size_t step = (mode & 0x80) ? 1 + (size % 97) : input.size();
  for (size_t at = 0; at < input.size(); at += step) {
    buffer.append(input, at, step);
    Drain(decoder, buffer);
  }
  buffer += "\r\n";
  Drain(decoder, buffer);
}

}  // namespace feedfuzz::record

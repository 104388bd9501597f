// Decoding a stored record log as the feed pump drains the live feed.

#include "feeds/record/LogDecoder.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"

namespace {

bool CommentLine(std::string_view line) { return line.size() >= 4 && line.substr(0, 4) == "*** "; }

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a
// quote or a line break. Every other byte (a NUL included) stays as it is.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Drains FeedBuffer until the decoder reports that no complete record is
// left, or the buffer holds 4 characters or fewer.
void Drain(TRMON& decoder) {
  int32_t result = 0;
  while (result != -1) {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    if (decoder.PendingLength(FeedBuffer) <= 4) {
      decoder.ReleaseBuffer(FeedBuffer);
      break;
    }
    result = decoder.ProcessInput(FeedBuffer);
  }
}

}  // namespace

TLogDecodeResult DecodeLogText(TRMON& decoder, std::string_view text, size_t blockBytes) {
  ConnectSessionStore();  // the model's logs go to the session database, as in the program
  TLogDecodeResult out;
  const auto started = std::chrono::steady_clock::now();
  const int64_t before = decoder.incount;
  std::string block;
  block.reserve(std::max<size_t>(blockBytes, 256) + 256);

  // The drains' rows go to the session database in transactions of about
  // kTransactionBytes of log each: a commit writes every page its rows
  // touched (the tables' indexes take rows at as many places as there are
  // cars), and per drain of 64 KB that rewrote the same index pages at every
  // commit. A file cut short (the tool killed) holds the rows of the
  // transactions committed before, a prefix of the log's rows.
  constexpr size_t kTransactionBytes = 1024 * 1024;
  std::unique_ptr<DbTransaction> transaction;
  DbDatabase* transactionDatabase = nullptr;
  size_t transactionBytes = 0;
  auto commit = [&]() {
    if (!transaction) return;
    try {
      transaction->Commit();
    } catch (const std::exception& error) {
      if (!out.DatabaseFailed) out.Message = error.what();
      out.DatabaseFailed = true;
    }
    transaction.reset();
    transactionDatabase = nullptr;
    transactionBytes = 0;
  };

  auto drainBlock = [&]() {
    if (block.empty()) return;
    const size_t bytes = block.size();
    {
      std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
      FeedBuffer += block;
    }
    block.clear();
    ++out.Drains;
    const bool open = SessionDatabase && SessionDatabase->IsOpen();
    // A transaction stays with the database it began on.
    if (transaction && (!open || SessionDatabase != transactionDatabase)) commit();
    if (open && !transaction) {
      try {
        transaction = std::make_unique<DbTransaction>(*SessionDatabase);
        transactionDatabase = SessionDatabase;
      } catch (const std::exception& error) {
        // The drain still runs (the model must not miss the records); its
        // rows may be lost, which the result reports.
        if (!out.DatabaseFailed) out.Message = error.what();
        out.DatabaseFailed = true;
      }
    }
    Drain(decoder);
    transactionBytes += bytes;
    if (transactionBytes >= kTransactionBytes) commit();
  };

  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (CommentLine(line)) continue;
    block.append(line);
    if (block.size() >= blockBytes) drainBlock();
  }
  drainBlock();
  // A last record without its line feed is complete once the log ends.
  {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    if (decoder.PendingLength(FeedBuffer) > 0 && !text.empty() && text.back() != '\n') block = "\r\n";
  }
  drainBlock();
  commit();

  out.Records = decoder.incount - before;
  out.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return out;
}

bool ReadLogFile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  // The file's size first, then one read straight into the text: a stream
  // copy through a string buffer grows and copies a 40 MB log several times.
  // A file that grows meanwhile is read on to its end.
  std::string data;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  if (!file) file.clear();  // a stream without a size (a pipe) is read as it comes
  if (size > 0) data.resize(static_cast<size_t>(size));
  size_t filled = 0;
  for (;;) {
    if (filled == data.size()) data.resize(data.size() + (1 << 16));
    file.read(data.data() + filled, static_cast<std::streamsize>(data.size() - filled));
    filled += static_cast<size_t>(file.gcount());
    if (!file) break;
  }
  if (file.bad()) {
    error = "cannot read " + path;
    return false;
  }
  data.resize(filled);
  text = std::move(data);
  return true;
}

std::vector<std::string> OverallOrderCsv() {
  std::vector<size_t> order(LiveCompetitors.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [](size_t a, size_t b) {
    const int32_t ra = LiveCompetitors[a].Rank, rb = LiveCompetitors[b].Rank;
    if ((ra >= 1) != (rb >= 1)) return ra >= 1;
    return ra >= 1 && ra < rb;
  });
  std::vector<std::string> lines;
  lines.reserve(order.size());
  for (size_t i : order) {
    const TCompetitorInfo& car = LiveCompetitors[i];
    lines.push_back(std::to_string(car.Rank) + "," + CsvField(car.Number) + "," + CsvField(car.ClassName) + "," +
                    std::to_string(car.Laps) + "," + std::to_string(car.FastTime) + "," +
                    std::to_string(car.ElapsedTime));
  }
  return lines;
}

// Init record "$I": the timing system's date, checked against the computer's
// clock and taken as the session's start date when none is known yet.

#include <cmath>
#include <cstring>

#include "common/DateTime.h"
#include "common/StringHelpers.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/RecordDecoder.h"
#include "model/DebugLog.h"
#include "model/LiveSessionRecord.h"
#include "model/RecordBasics.h"
#include "model/RefreshFlags.h"
#include "common/Numeric.h"
#include "common/Tokens.h"

namespace {

const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr const char* kClockMessage =
    "Computer Date invalid, does not match data feed. Please check the computer clock.";

// Splits "a/b/c" into three whole numbers.
bool SplitDate(const std::string& text, int32_t& a, int32_t& b, int32_t& c) {
  const size_t p1 = text.find('/');
  if (p1 == std::string::npos) return false;
  const size_t p2 = text.find('/', p1 + 1);
  if (p2 == std::string::npos || text.find('/', p2 + 1) != std::string::npos) return false;
  return rmon::ReadInt(text.substr(0, p1), a) && rmon::ReadInt(text.substr(p1 + 1, p2 - p1 - 1), b) &&
         rmon::ReadInt(text.substr(p2 + 1), c) && a >= 0 && b >= 0 && c >= 0;
}

// A two-digit year lies within 50 years of the current one.
int32_t FullYear(int32_t year, size_t digits) {
  if (digits > 2) return year;
  int cy, cm, cd;
  DecodeDate(Today(), cy, cm, cd);
  int32_t full = cy - cy % 100 + year;
  if (full > cy + 50) full -= 100;
  if (full <= cy - 50) full += 100;
  return full;
}

// Day/month/two-digit year, as the timing system writes it.
bool ReadInitFeedDate(const std::string& text, TDateTime& value) {
  int32_t d, m, y;
  if (!SplitDate(text, d, m, y)) return false;
  const size_t yearDigits = Trim(text.substr(text.rfind('/') + 1)).size();
  return TryEncodeDate(FullYear(y, yearDigits), m, d, value);
}

// The usual local forms: year-month-day, and month/day/year.
bool ReadLocalDate(const std::string& text, TDateTime& value) {
  int32_t a, b, c;
  std::string slashed = text;
  for (char& ch : slashed)
    if (ch == '-') ch = '/';
  if (!SplitDate(slashed, a, b, c)) return false;
  if (a > 31) return TryEncodeDate(a, b, c, value);
  const size_t yearDigits = Trim(slashed.substr(slashed.rfind('/') + 1)).size();
  return TryEncodeDate(FullYear(c, yearDigits), a, b, value);
}

}  // namespace

std::string ReplaceMonthNames(const std::string& text) {
  std::string out = text;
  for (int i = 0; i < 12; ++i) {
    const size_t at = out.find(kShortMonths[i]);
    if (at != std::string::npos)
      out = out.substr(0, at) + std::to_string(i + 1) + out.substr(at + std::strlen(kShortMonths[i]));
  }
  return out;
}

std::string TRMON::ReadInitRecord(const std::string& record) {
  const std::string result = record + rmon::kCrLf;
  std::string_view line = record;
  NextToken(line, delimiter);
  NextToken(line, delimiter);
  std::string dateText = ReplaceMonthNames(NextToken(line, delimiter));
  for (char& c : dateText)
    if (c == ' ') c = '/';

  TDateTime date = 0;
  bool readable = ReadInitFeedDate(dateText, date);
  if (readable && std::floor(date) > std::floor(Today()) + 1) {
    TDateTime local = 0;
    if (ReadLocalDate(dateText, local)) date = local;
    // Shown by the main thread once the feed lock is released, once.
    if (std::floor(date) > std::floor(Today()) + 1) PostUserMessage(kClockMessage);
  }
  if (!readable) DebugLog("Error setting StartDate using $I (" + dateText + ")");

  FeedMessage += std::string("Init/Start Message Received") + rmon::kCrLf;
  validateCompetitors = true;
  if (readable && LiveSession.StartDate <= 0) LiveSession.StartDate = static_cast<int32_t>(std::floor(date));
  return result;
}

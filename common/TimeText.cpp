#include "common/TimeText.h"

#include <clocale>
#include <cmath>
#include <limits>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/Tokens.h"

namespace {

constexpr int64_t kYearSeconds = 31536000;  // 365 days

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// Removes every "-" and blank, turns "'" into ":" and, when asked, folds to
// upper case: the common first step of the time readers.
std::string CleanTimeText(std::string_view text, bool upper) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '-' || c == ' ') continue;
    if (c == '\'') c = ':';
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out.push_back(c);
  }
  return out;
}

void AppendTwoDigits(std::string& out, int64_t v) {
  out.push_back(static_cast<char>('0' + (v / 10) % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

void AppendZeroPadded(std::string& out, int64_t v, int width) {
  const std::string digits = std::to_string(v);
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out.push_back('0');
  out += digits;
}

size_t CodePointCount(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The first `count` code points of s.
std::string_view CodePointPrefix(std::string_view s, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (seen == count) return s.substr(0, i);
      ++seen;
    }
  }
  return s;
}

std::string Pad(std::string_view text, int width, std::string_view fill, bool left) {
  if (width <= 0) return {};
  const size_t w = static_cast<size_t>(width);
  const size_t len = CodePointCount(text);
  if (len >= w) return std::string(CodePointPrefix(text, w));
  std::string out;
  out.reserve(text.size() + (w - len) * fill.size());
  if (!left) out.append(text);
  for (size_t i = len; i < w; ++i) out.append(fill);
  if (left) out.append(text);
  return std::string(CodePointPrefix(out, w));
}

// Reads the leading "m:" or "h:m:" fields that the colon forms share.
// Leaves the seconds part in `rest`; false when a field is not a whole number.
bool ReadHoursMinutes(std::string_view& rest, int64_t& hours, int64_t& minutes) {
  hours = 0;
  minutes = 0;
  if (!Contains(rest, ':')) return true;
  int32_t v = 0;
  if (!TryStrToInt(CutField(rest, ":"), v)) return false;
  minutes = v;
  if (Contains(rest, ':')) {
    hours = minutes;
    if (!TryStrToInt(CutField(rest, ":"), v)) return false;
    minutes = v;
  }
  return true;
}

// The millisecond digits: the fraction text right-padded with "0" and cut to
// three characters, read as a whole number.
bool ReadMilliseconds(std::string_view fraction, int32_t& ms) {
  bool ascii = true;
  for (char c : fraction)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (!ascii) return TryStrToInt(PadRight(fraction, 3, "000"), ms);
  char digits[3] = {'0', '0', '0'};
  for (size_t i = 0; i < 3 && i < fraction.size(); ++i) digits[i] = fraction[i];
  return TryStrToInt(std::string_view(digits, 3), ms);
}

// A decimal field of the unit forms: read as a decimal number when it holds
// a decimal point (or the locale's separator), else as a whole number.
bool HasDecimalMark(std::string_view field, char sep) { return Contains(field, '.') || Contains(field, sep); }

// The unit-letter forms ("1H30M15.5S", "2M30", "1.5H"); `text` is cleaned and
// upper-cased and holds an "H" or an "M".
double ReadUnitForm(std::string text, char sep) {
  double hours = 0;
  if (Contains(text, 'H')) {
    const std::string field = Trim(NextToken(text, "H"));
    if (HasDecimalMark(field, sep)) {
      double h = 0;
      return TryStrToFloat(field, h, sep) ? h * 3600.0 : 0.0;
    }
    int32_t h = 0;
    if (!TryStrToInt(field, h)) return 0.0;
    hours = h;
    if (!Contains(text, 'M')) return hours * 3600.0;
  }
  const std::string field = Trim(NextToken(text, "M"));
  if (HasDecimalMark(field, sep)) {
    double m = 0;
    return TryStrToFloat(field, m, sep) ? (hours * 60.0 + m) * 60.0 : 0.0;
  }
  int32_t m = 0;
  if (!TryStrToInt(field, m)) return 0.0;
  const double base = (hours * 60.0 + m) * 60.0;
  if (Contains(text, 'S')) {
    double s = 0;
    return TryStrToFloat(Trim(NextToken(text, "S")), s, sep) ? base + s : 0.0;
  }
  double s = 0;
  if (!text.empty() && TryStrToFloat(text, s, sep)) return base + s;
  return base;
}

// The shortest clock form of whole hours, minutes and seconds: h:mm:ss,
// m:ss or s ("0" when there are no whole seconds).
void AppendShortClock(std::string& out, int64_t hours, int64_t minutes, int64_t secs) {
  if (hours > 0) {
    out += std::to_string(hours);
    out.push_back(':');
    AppendTwoDigits(out, minutes);
    out.push_back(':');
    AppendTwoDigits(out, secs);
  } else if (minutes > 0) {
    out += std::to_string(minutes);
    out.push_back(':');
    AppendTwoDigits(out, secs);
  } else {
    out += std::to_string(secs);
  }
}

}  // namespace

char LocaleDecimalSeparator() {
  const std::lconv* lc = std::localeconv();
  if (lc == nullptr || lc->decimal_point == nullptr) return '.';
  const char* dp = lc->decimal_point;
  if (dp[0] == '\0' || dp[1] != '\0' || static_cast<unsigned char>(dp[0]) >= 0x80) return '.';
  return dp[0];
}

std::string FormatSeconds(double seconds, bool compact, int decimals) {
  return FormatSeconds(seconds, compact, decimals, LocaleDecimalSeparator());
}

std::string FormatSeconds(double seconds, bool compact, int decimals, char decimalSeparator) {
  if (std::isnan(seconds)) seconds = 0;
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  const bool negative = seconds < 0;
  double value = std::fabs(seconds);
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;

  // Values too large to count in units lose their whole years first; the
  // result is the same, since whole years are dropped below anyway.
  if (!(value * static_cast<double>(scale) < 9.0e18)) value = std::fmod(value, static_cast<double>(kYearSeconds));
  if (std::isnan(value)) value = 0;

  int64_t units = RoundHalfEven(value * static_cast<double>(scale));
  const int64_t yearUnits = kYearSeconds * scale;
  if (units > yearUnits) units %= yearUnits;
  const int64_t fraction = units % scale;
  const int64_t whole = units / scale;

  int64_t hours = whole / 3600;
  const int64_t minutes = (whole / 60) % 60;
  const int64_t secs = whole % 60;

  std::string out;
  out.reserve(24);
  if (negative) out.push_back('-');
  bool dayPart = false;
  if (hours >= 25) {
    out += std::to_string(hours / 24);
    out.push_back('d');
    hours %= 24;
    dayPart = true;
  }
  if (!compact || dayPart) {
    AppendTwoDigits(out, hours);
    out.push_back(':');
    AppendTwoDigits(out, minutes);
    out.push_back(':');
    AppendTwoDigits(out, secs);
  } else {
    AppendShortClock(out, hours, minutes, secs);
  }
  if (decimals > 0) {
    out.push_back(decimalSeparator);
    AppendZeroPadded(out, fraction, decimals);
  }
  return out;
}

int32_t TimeTextToMs(std::string_view text) { return TimeTextToMs(text, LocaleDecimalSeparator()); }

int32_t TimeTextToMs(std::string_view text, char decimalSeparator) {
  int32_t ms = 0;
  return TryTimeTextToMs(text, decimalSeparator, ms) ? ms : 0;
}

bool TryTimeTextToMs(std::string_view text, char decimalSeparator, int32_t& out) {
  const bool negative = Contains(text, '-');
  std::string cleaned = CleanTimeText(text, false);
  if (cleaned.empty() || cleaned == ".") return false;

  std::string_view rest = cleaned;
  int64_t hours = 0, minutes = 0;
  if (!ReadHoursMinutes(rest, hours, minutes)) return false;

  const std::string_view sep(&decimalSeparator, 1);
  std::string withFraction;
  if (!Contains(rest, decimalSeparator)) {
    withFraction.reserve(rest.size() + 4);
    withFraction.append(rest).push_back(decimalSeparator);
    withFraction += "000";
    rest = withFraction;
  }
  int32_t secs = 0, ms = 0;
  if (!TryStrToInt(CutField(rest, sep), secs)) return false;
  if (!ReadMilliseconds(rest, ms)) return false;

  int64_t result = ((hours * 60 + minutes) * 60 + secs) * 1000 + ms;
  if (negative) result = -result;
  // Beyond about 596 hours the count does not fit: treat as unreadable
  // rather than hand back a wrapped-around time.
  if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min()) return false;
  out = static_cast<int32_t>(result);
  return true;
}

double TimeTextToSeconds(std::string_view text) { return TimeTextToSeconds(text, LocaleDecimalSeparator()); }

namespace {

// The plain colon form, the one the feeds send: an optional leading "-",
// up to two whole fields of at most nine digits each ending in ":", then
// the seconds, digits with at most one separator, 15 digits in all. Read in
// one pass without copies; the seconds are the quotient of two exactly held
// integers, which IEEE division rounds as correctly as a decimal reader
// does, so the value is the one the general reading gives. False (nothing
// read) for every other text.
bool ReadPlainColonForm(std::string_view text, char sep, double& seconds) {
  if (sep != '.' && sep != ',') return false;
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  int64_t fields[3] = {0, 0, 0};
  int colons = 0;
  int64_t mantissa = 0;
  int digits = 0;     // digits of the current field
  int fraction = -1;  // digits after the separator; -1 while none
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      mantissa = mantissa * 10 + (c - '0');
      ++digits;
      if (fraction >= 0) ++fraction;
      if (digits > 15) return false;
    } else if (c == ':' && fraction < 0) {
      if (digits == 0 || digits > 9 || colons == 2) return false;
      fields[colons++] = mantissa;
      mantissa = 0;
      digits = 0;
    } else if (c == sep && fraction < 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  int64_t hours = 0, minutes = 0;
  if (colons == 1) minutes = fields[0];
  if (colons == 2) {
    hours = fields[0];
    minutes = fields[1];
  }
  const double secs = double(mantissa) / kPowersOfTen[fraction < 0 ? 0 : fraction];
  const double result = static_cast<double>((hours * 60 + minutes) * 60) + secs;
  seconds = negative ? -result : result;
  return true;
}

}  // namespace

double TimeTextToSeconds(std::string_view text, char decimalSeparator) {
  if (text.empty() || text == "N/A" || Contains(text, '<')) return 0.0;
  if (double seconds = 0; ReadPlainColonForm(text, decimalSeparator, seconds)) return seconds;
  const bool negative = Contains(text, '-');
  std::string cleaned = CleanTimeText(text, true);
  if (cleaned.empty() || cleaned == ".") return 0.0;

  if (Contains(cleaned, 'H') || Contains(cleaned, 'M')) return ReadUnitForm(std::move(cleaned), decimalSeparator);

  std::string_view rest = cleaned;
  int64_t hours = 0, minutes = 0;
  if (!ReadHoursMinutes(rest, hours, minutes)) return 0.0;
  double secs = 0;
  if (!TryStrToFloat(Trim(rest), secs, decimalSeparator)) return 0.0;
  const double result = static_cast<double>((hours * 60 + minutes) * 60) + secs;
  return negative ? -result : result;
}

std::string NormalizeTimeText(std::string_view text) { return NormalizeTimeText(text, LocaleDecimalSeparator()); }

std::string NormalizeTimeText(std::string_view text, char decimalSeparator) {
  int64_t ms = RoundHalfEven(TimeTextToSeconds(text, decimalSeparator) * 1000.0);
  std::string out;
  if (ms < 0) {
    out.push_back('-');
    ms = -ms;
  }
  const int64_t hours = ms / 3600000;
  const int64_t minutes = (ms / 60000) % 60;
  const int64_t secs = (ms / 1000) % 60;
  AppendShortClock(out, hours, minutes, secs);
  out.push_back(decimalSeparator);
  AppendZeroPadded(out, ms % 1000, 3);
  return out;
}

std::string PadLeft(std::string_view text, int width, std::string_view fill) { return Pad(text, width, fill, true); }

std::string PadRight(std::string_view text, int width, std::string_view fill) { return Pad(text, width, fill, false); }

std::string IntegerPartText(std::string_view text) { return IntegerPartText(text, LocaleDecimalSeparator()); }

std::string IntegerPartText(std::string_view text, char decimalSeparator) {
  const size_t at = text.find(decimalSeparator);
  if (at == std::string_view::npos || at == 0) return std::string(text);
  return std::string(text.substr(0, at));
}

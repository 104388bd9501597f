/*
 * Converts, trims, cuts and checks the short texts of the feed input and formats its time stamps.
 * The functions share no state. ToCp1252 decodes the UTF-8 itself and hands each code point to
 * EncodeCp1252, while NextToken shortens the line it is given, so that repeated calls walk through
 * the fields.
 */
#include "app/input/InputText.h"

#include <QLocale>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace InputText {

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F (0 = unassigned).
const char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF equal their byte; the others are looked up, so
// 0x20AC at index 0 becomes byte 0x80.
char EncodeCp1252(uint32_t Cp) {
  if (Cp < 0x80 || (Cp >= 0xA0 && Cp <= 0xFF)) return static_cast<char>(Cp);
  for (int I = 0; I < 32; ++I)
    if (Cp1252High[I] != 0 && Cp1252High[I] == Cp) return static_cast<char>(0x80 + I);
  return '?';
}

} // namespace

std::string ToCp1252(const std::string &Utf8) {
  std::string Out;
  Out.reserve(Utf8.size());
  size_t I = 0;
  const size_t N = Utf8.size();
  while (I < N) {
    const unsigned char C = static_cast<unsigned char>(Utf8[I]);
    uint32_t Cp = 0;
    size_t Len = 1;
    if (C < 0x80) {
      Cp = C;
    } else if ((C & 0xE0) == 0xC0) {
      Cp = C & 0x1F;
      Len = 2;
    } else if ((C & 0xF0) == 0xE0) {
      Cp = C & 0x0F;
      Len = 3;
    } else if ((C & 0xF8) == 0xF0) {
      Cp = C & 0x07;
      Len = 4;
    } else {
      Out += '?';
      ++I;
      continue;
    }
    // The length is checked before the loop reads ahead. Bytes E2 82 AC give 0x02, then 0x82, then
    // 0x20AC, as each following byte adds six bits.
    bool Ok = I + Len <= N;
    for (size_t K = 1; Ok && K < Len; ++K) {
      const unsigned char Next = static_cast<unsigned char>(Utf8[I + K]);
      if ((Next & 0xC0) != 0x80) Ok = false;
      else Cp = (Cp << 6) | (Next & 0x3F);
    }
    if (!Ok) {
      Out += '?';
      // Only the lead byte is skipped, so the bytes after it are decoded afresh: C3 41 gives "?A".
      ++I;
      continue;
    }
    Out += EncodeCp1252(Cp);
    I += Len;
  }
  return Out;
}

std::string Trim(const std::string &S) {
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= 32) ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= 32) --E;
  return S.substr(B, E - B);
}

std::string Upper(const std::string &S) {
  std::string U = S;
  for (char &C : U)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return U;
}

std::string CleanFileName(const std::string &S) {
  std::string R = Trim(S);
  for (char &C : R) {
    // With a signed char, bytes from 0x80 up would be negative and pass for control characters
    // below.
    const unsigned char U = static_cast<unsigned char>(C);
    switch (C) {
    case '"': case '*': case '/': case ':': case '<':
    case '>': case '?': case '\\': case '|':
      C = '_';
      break;
    default:
      if (U < 32) C = '_';
    }
  }
  return R;
}

// With a comma as Delimiter, the line "a,b",c gives a,b and leaves c. Text between the closing
// quote and the next delimiter is dropped. Line ends up empty both after the last field and before
// an empty last one, so "x" and "x," look the same to the caller.
std::string NextToken(std::string &Line, char Delimiter) {
  std::string Field;
  if (!Line.empty() && Line[0] == '"') {
    const size_t Close = Line.find('"', 1);
    if (Close == std::string::npos) {
      Field = Line.substr(1);
      Line.clear();
      return Field;
    }
    Field = Line.substr(1, Close - 1);
    const size_t Delim = Line.find(Delimiter, Close + 1);
    if (Delim == std::string::npos) Line.clear();
    else Line.erase(0, Delim + 1);
    return Field;
  }
  const size_t Delim = Line.find(Delimiter);
  if (Delim == std::string::npos) {
    Field = Line;
    Line.clear();
  } else {
    Field = Line.substr(0, Delim);
    Line.erase(0, Delim + 1);
  }
  return Field;
}

bool ParseInt(const std::string &S, int32_t &Value) {
  if (S.empty()) return false;
  size_t I = 0;
  if (S[0] == '+' || S[0] == '-') I = 1;
  if (I == S.size()) return false;
  // strtoll would skip leading blanks and stop quietly at trailing text, so the digits are checked
  // first. Value is written only on success.
  for (size_t K = I; K < S.size(); ++K)
    if (S[K] < '0' || S[K] > '9') return false;
  errno = 0;
  const long long V = std::strtoll(S.c_str(), nullptr, 10);
  if (errno != 0 || V < INT32_MIN || V > INT32_MAX) return false;
  Value = static_cast<int32_t>(V);
  return true;
}

std::string TimeHmsz(const QDateTime &T) { return T.toString("H:mm:ss.zzz").toStdString(); }

std::string DateTimeIso(const QDateTime &T) { return T.toString("yyyy-MM-dd HH:mm:ss").toStdString(); }

std::string DateIso(const QDateTime &T) { return T.toString("yyyy-MM-dd").toStdString(); }

std::string SystemDateTime(const QDateTime &T) {
  const QLocale L = QLocale::system();
  // Only the date follows the system's format; the time is fixed to 24 hours.
  return (L.toString(T.date(), QLocale::ShortFormat) + " " + T.time().toString("HH:mm:ss")).toStdString();
}

} // namespace InputText

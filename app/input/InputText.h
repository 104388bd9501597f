// Small text helpers of the feed input: 8-bit log text, log file names, the
// time stamps of log lines and a quote-aware field cutter for "$" records.
#pragma once

#include <QDateTime>

#include <string>

namespace InputText {

// UTF-8 text in the Western 8-bit code page (Windows-1252) that the replay
// log is written in; a character the code page lacks becomes "?".
std::string ToCp1252(const std::string &Utf8);

// Blanks and control characters (code 32 and below) removed from both ends.
std::string Trim(const std::string &S);

// ASCII letters upper-cased; other bytes kept.
std::string Upper(const std::string &S);

// The text made usable as a file name: trimmed, and each of  " * / : < > ? \ |
// and each control character replaced by "_".
std::string CleanFileName(const std::string &S);

// Cuts the first field of Line at Delimiter and removes it (with its
// delimiter) from Line. A field that starts with a double quote runs to its
// closing quote and comes back without the quotes; an unterminated quoted
// field is the rest of the line without its opening quote.
std::string NextToken(std::string &Line, char Delimiter);

// Whole text read as a decimal integer; false when it is not one.
bool ParseInt(const std::string &S, int32_t &Value);

// Time stamps of the log lines, from a local date-time.
std::string TimeHmsz(const QDateTime &T);          // "h:nn:ss.zzz", e.g. 7:05:09.042
std::string DateTimeIso(const QDateTime &T);       // "yyyy-mm-dd hh:nn:ss"
std::string DateIso(const QDateTime &T);           // "yyyy-mm-dd"
std::string SystemDateTime(const QDateTime &T);    // system short date + time

} // namespace InputText

// Time stamps of the feed input's log lines, from a local date-time.
#pragma once

#include <QDateTime>

#include <string>

namespace InputText {

std::string TimeHmsz(const QDateTime& T);        // "h:nn:ss.zzz", e.g. 7:05:09.042
std::string DateTimeIso(const QDateTime& T);     // "yyyy-mm-dd hh:nn:ss"
std::string DateIso(const QDateTime& T);         // "yyyy-mm-dd"
std::string SystemDateTime(const QDateTime& T);  // system short date + time

}  // namespace InputText

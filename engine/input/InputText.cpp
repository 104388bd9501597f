/*
 * Formats date-times as text, with fixed patterns except for the system's short date.
 */
#include "engine/input/InputText.h"

#include <QLocale>

namespace InputText {

// The hour has no leading zero, the milliseconds three digits: "9:05:07.040".
std::string TimeHmsz(const QDateTime& T) { return T.toString("H:mm:ss.zzz").toStdString(); }

std::string DateTimeIso(const QDateTime& T) { return T.toString("yyyy-MM-dd HH:mm:ss").toStdString(); }

std::string DateIso(const QDateTime& T) { return T.toString("yyyy-MM-dd").toStdString(); }

std::string SystemDateTime(const QDateTime& T) {
  const QLocale L = QLocale::system();
  return (L.toString(T.date(), QLocale::ShortFormat) + " " + T.time().toString("HH:mm:ss")).toStdString();
}

}  // namespace InputText

// Who takes part: the classes, the entry list with its drivers and the
// starting grid.

#include <cstdint>
#include <exception>
#include <string>

#include "common/Colors.h"
#include "common/Json.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/ReaderSupport.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

using namespace aks;

namespace {

// Driver numbers of an entry: the slot list is sized from them.
constexpr int32_t kMaxDriverNumber = 99;

// "#RRGGBB" as a colour value (red in the low byte); every "#" is dropped
// and the rest trimmed. A text that is not hexadecimal raises.
TColor ColorOf(const std::string& text) {
  // Dropping the "#" makes "#FF8000" and "FF8000" give the same colour. The error below quotes the
  // text as it arrived.
  std::string hex;
  for (char c : text)
    if (c != '#') hex += c;
  TColor color = 0;
  if (!TryHtmlColorToColor(Trim(hex), color)) {
    throw ESupplierConvertError("'" + text + "' is not a valid colour");
  }
  return color;
}

// One record of a list, guarded on its own: a failure writes the record's
// line to the processing log and the next record is read.
template <typename Reader>
bool ReadRecord(TAKSContext& aks, const char* message, const TJsonObject& list, int32_t i, Reader reader) {
  // The catch takes any exception, so one damaged record cannot end the list. What the reader had
  // changed before it failed stays in the model; the result tells the caller that the list was not
  // read completely.
  try {
    reader();
    return true;
  } catch (...) {
    aks.WriteParsed(std::string(message) + list.GetMemberName(i) + " - " + JsonText(list.GetMemberValue(i)));
    return false;
  }
}

void ReadClass(TAKSContext& aks, const TJsonObject& record) {
  // The texts are collected before any is used, because the class is found by its name and the
  // name may come after the colours.
  std::string background, foreground, lightBackground, lightForeground, name, order;
  for (int32_t m = 0; m < record.MemberCount(); ++m) {
    const std::string& member = record.GetMemberName(m);
    const TJson* v = record.GetMemberValue(m);
    if (member == "background") {
      background = TextOf(v);
    } else if (member == "foreground") {
      foreground = TextOf(v);
    } else if (member == "lightBackground") {
      lightBackground = TextOf(v);
    } else if (member == "lightForeground") {
      lightForeground = TextOf(v);
    } else if (member == "name") {
      name = TextOf(v);
    } else if (member == "order") {
      order = JsonText(v);
    }
  }
  // A record without a name has no class to apply to and is ignored. It does not count as a
  // failure.
  if (name.empty()) return;
  const int32_t idx = FindRaceClass(name, true);
  if (idx < 0 || static_cast<size_t>(idx) >= ClassList.size()) return;
  TClassLeader& cls = ClassList[static_cast<size_t>(idx)];
  // This option protects the main background and font colours. The light colours are stored
  // regardless of it.
  const bool ignore = aks.Options.IgnoreClassColors;
  // The colours are converted one after another, so one that does not convert ends the record
  // here: those set before it stay, while the later ones and the sort order are not applied.
  if (!background.empty() && !ignore) cls.Color = ColorOf(background);
  if (!foreground.empty() && !ignore) cls.FontColor = ColorOf(foreground);
  if (!lightBackground.empty()) cls.LightColor = ColorOf(lightBackground);
  if (!lightForeground.empty()) cls.LightFontColor = ColorOf(lightForeground);
  // This comes after the light colours have been stored, since it copies them over the main ones.
  // A light colour absent from the record leaves its main colour as set above.
  if (!ignore && aks.Options.UseLightColors) {
    if (!lightBackground.empty()) cls.Color = cls.LightColor;
    if (!lightForeground.empty()) cls.FontColor = cls.LightFontColor;
  }
  if (!order.empty()) cls.SortOrder = ToInt32(order);
}

void ReadDriver(TCompetitorInfo& car, const TJsonObject& record) {
  const TJson* numberValue = Member(record, "number");
  if (!numberValue) return;  // no slot for it
  // The bounds keep n - 1 a valid index and the list no longer than 99 slots.
  const int32_t n = ToInt32Within(JsonText(numberValue), 1, kMaxDriverNumber);
  // Slots follow the driver number, not the order of arrival: number 3 on an empty list makes
  // three slots, and the first two stay at their defaults until their own records come. The list
  // is not shortened here.
  if (car.Drivers.size() < static_cast<size_t>(n)) car.Drivers.resize(static_cast<size_t>(n));
  TTeamDriver& driver = car.Drivers[static_cast<size_t>(n) - 1];
  driver.DriverNumber = n;
  if (const TJson* v = Member(record, "firstName")) driver.FirstName = TextOf(v);
  if (const TJson* v = Member(record, "lastName")) driver.LastName = TextOf(v);
  // The display name is rebuilt from the stored names, not from the record, so a record with just
  // a last name keeps the first name known before. Trim removes the blank left when one of them is
  // empty.
  driver.DisplayName = Trim(driver.FirstName + " " + driver.LastName);
  if (const TJson* v = Member(record, "country")) driver.Nationality = TextOf(v);
  if (const TJson* v = Member(record, "license")) driver.Grade = TextOf(v);
  // This is read after license and writes the same field, so it wins when a record has both.
  if (const TJson* v = Member(record, "ORVA_DriverRatingLong")) driver.Grade = TextOf(v);
  if (const TJson* v = Member(record, "shortName")) driver.ShortName = TextOf(v);
  if (const TJson* v = Member(record, "ORVA_DriverId")) driver.DriverID = TextInt32(v);
}

std::string FullNameOf(const TCompetitorInfo& car) {
  // With no driver or one, the car's own driver name is used. Otherwise the display names are
  // joined in slot order, so two drivers give "First/Second".
  if (car.Drivers.size() < 2) return car.DriverName;
  std::string full;
  for (size_t i = 0; i < car.Drivers.size(); ++i) {
    if (i > 0) full += "/";
    full += car.Drivers[i].DisplayName;
  }
  return full;
}

void WriteCompetitorRow(const TCompetitorInfo& car, const std::string& number) {
  // The same copy of the session code serves as search key and as column value, so the row can be
  // found again under the key it was written with.
  const std::string code = LiveSession.SessionCode;
  WriteRow(StoredTable(CompetitorsTable), "SessionCode;Number", {DbValue(code), DbValue(number)}, [&](DbTable& table) {
    TCompetitorsRow row;
    row.SessionCode = code;
    row.Number = number;
    row.ShortName = car.DriverName;
    row.Class = car.ClassName;
    row.ClassNr = car.ClassIndex;
    row.TransponderID = car.TransponderID;
    row.StartPosition = car.StartPosition;
    row.HomeTown = car.HomeTown;
    row.Nation = car.Country;
    row.Sponsor = car.Sponsor;
    row.Chassis = car.Chassis;
    row.Engine = car.Engine;
    row.Tires = car.Tires;
    row.Points = car.Points;
    row.FullName = FullNameOf(car);
    row.FirstName = car.FirstName;
    row.LastName = car.LastName;
    row.TeamName = car.TeamName;
    row.QualifyingPosition = car.QualifyingPosition;
    row.FuelEconomy_G = car.FuelEconomyGreen;
    row.FuelEconomy_Y = car.FuelEconomyYellow;
    SetColumns(table, std::move(row));
  });
}

void ReadEntry(const TJsonObject& record) {
  // ProcessEntry has already checked that the member exists. The text is also kept for the key of
  // the database row.
  const std::string number = TextOf(Member(record, "number"));
  const int32_t idx = FindCompetitor(number, -1, true, -1, false);
  if (idx < 0 || static_cast<size_t>(idx) >= LiveCompetitors.size()) return;
  TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];

  // The members below are applied one by one when present, so a partial record keeps the car's
  // other values.
  if (const TJson* v = Member(record, "class")) {
    car.ClassName = TextOf(v);
    // The index is looked up again whenever the name is set, so the two stay in step.
    car.ClassIndex = FindRaceClass(car.ClassName, true);
  }
  if (const TJson* v = Member(record, "name")) car.DriverName = TextOf(v);
  if (const TJson* v = Member(record, "sponsor")) car.Sponsor = TextOf(v);
  if (const TJson* v = Member(record, "manufacturer")) car.Make = TextOf(v);
  if (const TJson* v = Member(record, "team")) car.TeamName = TextOf(v);
  if (const TJson* v = Member(record, "vehicle")) car.Chassis = TextOf(v);
  if (const TJson* v = Member(record, "tires")) car.Tires = TextOf(v);
  if (const TJson* v = Member(record, "transponderCode")) {
    int32_t transponder = 0;
    // A transponder code that is no integer leaves the stored one unchanged and does not fail the
    // record.
    if (TryStrToInt(TextOf(v), transponder)) car.TransponderID = transponder;
  }
  // The drivers must be read before currentDriver, which is a 1-based number into this list. A
  // driver that is no object is skipped.
  if (const TJsonObject* drivers = AsObject(Member(record, "drivers"))) {
    for (int32_t d = 0; d < drivers->MemberCount(); ++d) {
      if (const TJsonObject* driver = AsObject(drivers->GetMemberValue(d))) ReadDriver(car, *driver);
    }
  }
  // This follows the "name" member, so the current driver's name replaces it. With two drivers, 2
  // selects the second slot, while 0 or 3 leaves the car as it is.
  if (const TJson* v = Member(record, "currentDriver")) {
    const int32_t c = JsonInt32(v);
    // A number that names no driver of the entry changes nothing.
    if (c >= 1 && static_cast<size_t>(c) <= car.Drivers.size()) {
      const TTeamDriver& driver = car.Drivers[static_cast<size_t>(c) - 1];
      car.FirstName = driver.FirstName;
      car.LastName = driver.LastName;
      car.Country = driver.Nationality;
      car.DriverName =
          !driver.DisplayName.empty() ? driver.DisplayName : Trim(driver.FirstName + " " + driver.LastName);
    }
  }
  // The row is written last, from the finished car. If anything above throws, the changes made to
  // the car remain but no row is written for this record.
  WriteCompetitorRow(car, number);
}

}  // namespace

bool ProcessClasses(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  aks.AKSProcessingChannel = "Classes";
  const TJsonObject* classes = AsObject(value);
  if (!classes) {
    LogUnhandledJSON(aks, "Classes Object NOT TJSONObject. >", value);
    // A value that is no object is logged but still answered with true, unlike in ProcessEntry,
    // which returns false for it.
    return true;
  }
  // The first message is kept; later ones do not replace it until the cache has been emptied
  // elsewhere.
  if (aks.Caches.classescache.empty()) aks.Caches.classescache = aks.Data;
  bool all = true;
  for (int32_t i = 0; i < classes->MemberCount(); ++i) {
    const TJsonObject* record = AsObject(classes->GetMemberValue(i));
    if (!record) continue;
    // The operator &= evaluates its right side even when all is already false, so a failed class
    // does not stop those after it from being read.
    all &= ReadRecord(aks, "Error processing Session Classes message:", *classes, i,
                      [&] { ReadClass(aks, *record); });
  }
  return all;
}

bool ProcessEntry(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TJsonObject* entry = AsObject(value);
  if (!entry) {
    LogUnhandledJSON(aks, "Entry Object NOT TJSONObject. >", value);
    return false;  // no entry list arrived
  }
  aks.AKSProcessingChannel = "entry";
  if (aks.Caches.entrycache.empty()) aks.Caches.entrycache = aks.Data;
  bool all = true;
  for (int32_t i = 0; i < entry->MemberCount(); ++i) {
    const TJsonObject* record = AsObject(entry->GetMemberValue(i));
    if (!record) {
      aks.AKSResult += "** Entry Member Object NOT TJSONObject. >\r\n";
      continue;
    }
    // Without a number there is no car to find, so the entry is noted in the memo and skipped.
    // Such entries, and those that are no objects, do not turn the result false; a record whose
    // reader throws does.
    if (!Member(*record, "number")) {
      aks.AKSResult += "*** Entry number not found >" + JsonText(entry) + "\r\n";
      continue;
    }
    // ReadRecord guards the entry, so a failure is logged and the next entry is still read, while
    // the result for the whole list becomes false.
    all &= ReadRecord(aks, "Error processing Session Entry message:", *entry, i, [&] { ReadEntry(*record); });
  }
  return all;
}

void ProcessStartingGrid(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TJsonObject* grid = AsObject(value);
  if (!grid) return;
  aks.AKSProcessingChannel = "startingGrid";
  const TJson* positionsValue = Member(*grid, "positions");
  const TJsonObject* positions = AsObject(positionsValue);
  // Unlike the class and entry lists, the grid has no guard per record. This throw and those from
  // the conversions below reach the caller, and cars handled before them keep their new values.
  if (!positions) throw ESupplierConvertError("startingGrid.positions is not an object: " + JsonText(positionsValue));
  for (int32_t i = 0; i < positions->MemberCount(); ++i) {
    const TJsonObject* record = AsObject(positions->GetMemberValue(i));
    if (!record) continue;
    const TJson* participant = Member(*record, "participant");
    if (!participant) continue;
    // The lookup uses the same arguments as ReadEntry, so the grid and the entry list arrive at
    // the same car for the same number text.
    const int32_t idx = FindCompetitor(TextOf(participant), -1, true, -1, false);
    if (idx < 0 || static_cast<size_t>(idx) >= LiveCompetitors.size()) continue;
    TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];
    // The three values are independent: one that is absent keeps what the car has. They go into
    // the model alone, and no database row is written here.
    if (const TJson* v = Member(*record, "position")) car.StartPosition = JsonInt32(v);
    if (const TJson* v = Member(*record, "qpDriver")) car.QualifyingDriverID = JsonInt32(v);
    if (const TJson* v = Member(*record, "time")) car.QualifyingTime = TimeTextToMs(TextOf(v));
  }
}

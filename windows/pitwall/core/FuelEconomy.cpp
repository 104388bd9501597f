/*
 * Turns fuel economy, tank capacity and track length into planned stop laps and fuel used lap by
 * lap, and carries those figures between the live cars, an ini file and CSV text. ApplyFuelEconomy
 * is the central path: it reads a car's values, stores them in the car, then runs PlanPitLaps and
 * ComputeStintFuel, which both work from those stored fields. The getFuelEconomy overloads do the
 * same on a copy. The CSV import fills cars and ini sections but leaves the plans alone. No lock
 * is taken here, so callers must guard the live records they pass or reach.
 */
#include "windows/pitwall/core/FuelEconomy.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

#include "common/Cp1252.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DataFiles.h"
#include "model/GapTexts.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"

std::string FuelFixedText(double value, int precision, int digits) { return FixedPointText(value, precision, digits); }

// to_chars writes a "." whatever the locale, so the separator is swapped afterwards: 3.25 becomes
// "3,25" where the user's separator is a comma. A value that is not finite becomes "0", which
// keeps texts such as "inf" out of the file.
std::string FuelGeneralText(double value) {
  if (!std::isfinite(value)) return "0";
  char buf[64];
  const auto made = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string text(buf, made.ptr);
  if (auto dot = text.find('.'); dot != std::string::npos) text[dot] = LocaleDecimalSeparator();
  return text;
}

bool TryReadFuelNumber(std::string_view text, double& value) {
  return TryStrToFloat(text, value, LocaleDecimalSeparator());
}

std::string FuelEconomyFilePath() { return DataFilePath("FuelEconomy.ini"); }
std::string FuelEconomyBackupFilePath() { return DataFilePath("FuelEconomy.bak"); }
std::string FuelEconomySection(std::string_view number) { return "Car_" + std::string(number); }

TFuelValues ReadCarFuelValues(const IniFile& Ini, std::string_view number) {
  TFuelValues v;
  const double green = Ini.ReadFloat("FuelEconomy", "Green", 3.25);
  const double yellow = Ini.ReadFloat("FuelEconomy", "Yellow", 7);
  const double capacity = Ini.ReadFloat("FuelEconomy", "Capacity", FuelCapacity);
  const std::string section = FuelEconomySection(number);
  v.Green = Ini.ReadFloat(section, "Green", green);
  v.Yellow = Ini.ReadFloat(section, "Yellow", yellow);
  v.Capacity = Ini.ReadFloat(section, "Capacity", capacity);
  return v;
}

void PlanPitLaps(TCompetitorInfo& Car, double TrackLength, int32_t SessionLaps, int32_t PaceLaps) {
  const double G = Car.FuelEconomyGreen, C = Car.FuelCapacity, L = TrackLength;
  Car.PitWindowLaps.clear();
  // Written as negated comparisons so that a NaN also ends here with an empty plan.
  if (!(G > 0) || !(C > 0) || !(L > 0)) return;
  // With C = 18, G = 3.25 and L = 2.5 a tank lasts 23.4 laps, so stops are 23 laps apart. For 100
  // session laps and 2 pace laps the count is trunc(102 / 23.4) = 4, and counting back from lap
  // 100 fills the plan with 8, 31, 54 and 77.
  const int64_t perTank = Trunc(C * G / L);
  const int64_t raceLaps = int64_t(SessionLaps) + PaceLaps;
  int64_t count = Trunc(double(raceLaps) / (C / (L / G)));
  // A tank of a fraction of a lap would ask for a stop on every lap or more;
  // the plan holds one entry a lap at most.
  if (count > raceLaps) count = raceLaps;
  if (count <= 0) return;
  Car.PitWindowLaps.resize(size_t(count));
  int64_t lap = int64_t(SessionLaps) - perTank;
  for (int64_t i = count - 1; i >= 0; --i) {
    Car.PitWindowLaps[size_t(i)] = int32_t(lap);
    lap -= perTank;
  }
}

// FuelUsed is a running total since the last stop, so the newest lap tells whether the stint has
// to be counted again. With L = 2.5, G = 3.25 and Y = 7 a green lap adds about 0.769 gallons and a
// yellow one 0.357; two pace laps put 0.714 into lap 0.
void ComputeStintFuel(TCompetitorInfo& Car, double TrackLength, int32_t PaceLaps, TStintFuelVariant Variant) {
  auto& laps = Car.LapTimes;
  const int64_t n = Car.Laps, p = Car.LastPitLap;
  const double L = TrackLength, G = Car.FuelEconomyGreen, Y = Car.FuelEconomyYellow, C = Car.FuelCapacity;
  const double pace = PaceLaps * L / Y;
  auto has = [&](int64_t k) { return k >= 0 && k < int64_t(laps.size()); };
  if (n < 1) {
    if (Variant == TStintFuelVariant::Copy) {
      // The copy gets entries 0 and 1 both set to the pace fuel, even when the car had no lap
      // entries yet.
      if (laps.size() < 2) laps.resize(2);
      laps[0].FuelUsed = pace;
      laps[1].FuelUsed = pace;
    } else {
      if (laps.empty()) laps.resize(1);
      // Here n is 0 or below; has() keeps a negative lap count from being used as an index.
      if (has(n)) laps[size_t(n)].FuelUsed = pace;
    }
    return;
  }
  if (!has(n)) return;
  const double last = laps[size_t(n)].FuelUsed;
  // A total of 0 means the lap has not been counted, and one above the capacity cannot belong to a
  // single tank. On the copy a car whose newest lap is its pit lap is not recounted; the save
  // recounts it as well.
  const bool restart = (last > C || last == 0) && (Variant == TStintFuelVariant::Save || n != p);
  if (restart) {
    if (p == 0)
      laps[0].FuelUsed = pace;
    else if (has(p))
      laps[size_t(p)].FuelUsed = 0;
    // Starts at lap 1 at the earliest, because each step reads the entry before it.
    for (int64_t k = std::max<int64_t>(p + 1, 1); k <= n; ++k) {
      // The green rate needs a "G" on this lap and on the one before, so the first lap after a
      // yellow still counts at the yellow rate.
      const bool green = laps[size_t(k)].TrackStatus == "G" && laps[size_t(k - 1)].TrackStatus == "G";
      laps[size_t(k)].FuelUsed = laps[size_t(k - 1)].FuelUsed + (green ? L / G : L / Y);
    }
  } else if (last > C) {
    // Reached for a copy whose newest lap is the pit lap: the tank was just filled, so the total
    // starts again at 0.
    laps[size_t(n)].FuelUsed = 0;
  }
}

TCompetitorInfo getFuelEconomy(const TCompetitorInfo& Competitor) {
  TCompetitorInfo copy;
  getFuelEconomy(Competitor, copy);
  return copy;
}

void getFuelEconomy(const TCompetitorInfo& Competitor, TCompetitorInfo& copy) {
  copy = Competitor;
  if (!(LiveSession.TrackLength > 0)) return;
  ApplyFuelEconomy(copy, IniFile(FuelEconomyFilePath()));
}

void ApplyFuelEconomy(TCompetitorInfo& Car, const IniFile& File) {
  if (!(LiveSession.TrackLength > 0)) return;
  const TFuelValues v = ReadCarFuelValues(File, Car.Number);
  // The three fields must be set before the two calls below, which take economy and capacity from
  // the car and not from v.
  Car.FuelEconomyGreen = v.Green;
  Car.FuelEconomyYellow = v.Yellow;
  Car.FuelCapacity = v.Capacity;
  PlanPitLaps(Car, LiveSession.TrackLength, LiveSession.SessionLaps, LiveSession.PaceLaps);
  ComputeStintFuel(Car, LiveSession.TrackLength, LiveSession.PaceLaps, TStintFuelVariant::Copy);
}

TFuelEconomyFile::TFuelEconomyFile() = default;
TFuelEconomyFile::~TFuelEconomyFile() = default;

// The reference belongs to this object and lasts until a later call finds a changed path or text
// and replaces FIni, so callers should not keep it from pass to pass.
const IniFile& TFuelEconomyFile::Current() {
  const std::string Path = FuelEconomyFilePath();
  // A file that cannot be read gives the defaults, as an empty one does.
  std::string Text;
  if (std::ifstream In(Path, std::ios::binary); In)
    Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  if (!FIni || !FRead || Path != FPath || Text != FText) {
    FIni = std::make_unique<IniFile>();
    FIni->LoadFromString(Text);
    FPath = Path;
    FText = std::move(Text);
    FRead = true;
  }
  return *FIni;
}

// ---- CSV -----------------------------------------------------------------

std::vector<std::string> SplitFuelCsvLine(std::string_view line) {
  std::vector<std::string> fields;
  // An empty line has no fields at all, whereas "12," has two, the second one empty.
  if (line.empty()) return fields;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    // Inside quotes a comma is plain text, so "3,25" in quotes stays one field; a doubled quote
    // adds one quote and skips its twin.
    if (quoted) {
      if (ch == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += ch;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field += ch;
    }
  }
  // The last field has no comma behind it and is added here.
  fields.push_back(std::move(field));
  return fields;
}

namespace {

// Quotes inside the text are doubled and the whole is enclosed, the form SplitFuelCsvLine undoes.
std::string CsvField(const std::string& text) {
  if (text.find(',') == std::string::npos && text.find('"') == std::string::npos) return text;
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// Replaces the first occurrence of `what` at or after `from`; the position
// after the replacement, or npos when none.
size_t ReplaceFrom(std::string& text, std::string_view what, std::string_view with, size_t from) {
  const size_t at = text.find(what, from);
  // Without a match the start position comes back, so the next search can use the result either
  // way.
  if (at == std::string::npos) return from;
  text.replace(at, what.size(), with);
  return at + with.size();
}

// The names are tried in order of preference, not the columns: with the titles GREEN and
// GREEN(MPG) in that order, the second column wins because its name stands first in the list.
int FindColumn(const std::vector<std::string>& header, std::initializer_list<const char*> names, std::string* found) {
  for (const char* name : names) {
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i] == name) {
        if (found) *found = name;
        return int(i);
      }
    }
  }
  return -1;
}

}  // namespace

std::string FuelCsvText(const std::vector<std::vector<std::string>>& Rows) {
  std::string out;
  for (size_t r = 0; r < Rows.size(); ++r) {
    std::string line;
    for (size_t c = 0; c < Rows[r].size(); ++c) {
      if (c) line += ',';
      line += r == 0 ? Rows[r][c] : CsvField(Rows[r][c]);
    }
    if (r == 0) {
      // Both economy columns carry the same title, so the second search starts behind the first
      // replacement and meets the yellow one. The match is case-sensitive, so a replaced title is
      // not found again, and the pair for the other unit changes nothing.
      size_t at = ReplaceFrom(line, "(mpg)", "GREEN(MPG)", 0);
      ReplaceFrom(line, "(mpg)", "YELLOW(MPG)", at);
      at = ReplaceFrom(line, "(L/100Km)", "Green(L/100KM)", 0);
      ReplaceFrom(line, "(L/100Km)", "Yellow(L/100KM)", at);
    }
    out += Utf8ToCp1252(line);
    out += "\r\n";
  }
  return out;
}

TFuelCsvResult ImportFuelCsvText(std::string_view Bytes, IniFile& Ini) {
  TFuelCsvResult result;
  const std::string text = Cp1252ToUtf8(Bytes);
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  if (lines.empty()) return result;
  // Upper case lets the exported "Green(L/100KM)" match the names below.
  const std::vector<std::string> header = SplitFuelCsvLine(Trim(UpperCase(lines[0])));
  std::string greenName, yellowName;
  const int carCol = FindColumn(header, {"CAR", "NR"}, nullptr);
  const int driverCol = FindColumn(header, {"DRIVER"}, nullptr);
  const int greenCol = FindColumn(header, {"GREEN(MPG)", "GREEN(L/100KM)", "GREENECONOMY", "GREEN"}, &greenName);
  const int yellowCol = FindColumn(header, {"YELLOW(MPG)", "YELLOW(L/100KM)", "YELLOWECONOMY", "YELLOW"}, &yellowName);
  const int capacityCol = FindColumn(header, {"CAPACITY", "FUELCAPACITY"}, nullptr);
  const int classCol = FindColumn(header, {"CLS", "CLASS", "CLASSNAME"}, nullptr);
  const bool greenMetric = greenName == "GREEN(L/100KM)";
  const bool yellowMetric = yellowName == "YELLOW(L/100KM)";
  const bool yellowHasUnit = yellowMetric || yellowName == "YELLOW(MPG)";
  // The capacity column names no unit of its own. It follows the unit in the yellow title, or the
  // green one when the yellow title has none.
  const bool litres = yellowHasUnit ? yellowMetric : greenMetric;

  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitFuelCsvLine(lines[i]);
    if (fields.empty() || carCol < 0 || size_t(carCol) >= fields.size()) continue;
    // The car field is looked up trimmed: " 12" is car 12, not a new car
    // whose number keeps the blank and is never found again.
    const std::string number = Trim(fields[size_t(carCol)]);
    if (number.empty()) continue;
    auto field = [&](int col) -> std::string {
      return col >= 0 && size_t(col) < fields.size() ? fields[size_t(col)] : std::string();
    };
    // A missing column, a blank and an unreadable text all give -1, which the tests for values
    // above 0 below keep out of the conversions and the file.
    auto value = [&](int col) {
      double v = 0;
      const std::string f = field(col);
      if (col < 0 || Trim(f).empty() || !TryReadFuelNumber(f, v)) return -1.0;
      return v;
    };
    double green = value(greenCol), yellow = value(yellowCol), capacity = value(capacityCol);
    // For example 23.52 L/100 km becomes about 10 mpg.
    if (greenMetric && green > 0) green = kEconomyFactor / green;
    if (yellowMetric && yellow > 0) yellow = kEconomyFactor / yellow;
    if (litres && capacity > 0) capacity /= kLitresPerGallon;
    const std::string className = field(classCol);
    // Counted before the lookup, so a line whose car gets no index still counts.
    ++result.Lines;
    const int32_t index = FindCompetitor(number, -1, true);
    if (index < 0) continue;
    TCompetitorInfo& car = LiveCompetitors[size_t(index)];
    if (car.DriverName.empty() && driverCol >= 0) car.DriverName = field(driverCol);
    if (!className.empty() && car.ClassName.empty()) {
      car.ClassName = className;
      car.ClassIndex = FindRaceClass(className, true);
    }
    car.FuelEconomyGreen = green;
    car.FuelEconomyYellow = yellow;
    car.FuelCapacity = capacity;
    const std::string section = FuelEconomySection(car.Number);
    // A value not above 0 writes nothing, so whatever the section already holds stays in force.
    if (green > 0) Ini.WriteString(section, "Green", FuelGeneralText(green));
    if (yellow > 0) Ini.WriteString(section, "Yellow", FuelGeneralText(yellow));
    if (capacity > 0) Ini.WriteString(section, "Capacity", FuelGeneralText(capacity));
  }
  return result;
}

/*
 * Turns one car's records into the cell texts for its entry, driver, tyre, fuel and trap figures.
 * Each text function reads the car and, where needed, shared state such as TrackData and
 * LiveSession, and hands back a string without changing either. The helpers in the unnamed
 * namespace look up lap records, choose the current driver and search for a best lap, so that the
 * columns built on them treat absent data alike. Many columns return an empty text when a figure
 * cannot be formed. Fuel units follow LiveSession, while the trap speeds follow the session passed
 * in.
 */
#include "windows/results/core/EntryColumns.h"

#include <algorithm>
#include <filesystem>

#include "common/DataFolder.h"
#include "common/FileNames.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"
#include "model/Housekeeping.h"

namespace {

constexpr double kKmPerMile = 1.609344;
constexpr double kLitresPerGallon = 3.7854118;
// Litres per 100 km from gallons per mile: 100 x litres per gallon.
constexpr double kLitres100PerGallon = 378.54118;

std::string FuelMileageText(double value) { return FixedText(value, 6, 3); }
std::string FuelAmountText(double value) { return FixedText(value, 6, 2); }
std::string TrapSpeedText(double value) { return FixedText(value, 6, 3); }

// US gallons used since the stop, as recorded on lap n. A lap without a record reads as 0, which
// the target mileage takes as a full tank and the stint mileage as nothing to show.
double FuelUsedOnLap(const TCompetitorInfo& car, int64_t n) {
  const TLapTimes* lap = LapOf(car, n);
  return lap ? lap->FuelUsed : 0;
}

// The running total in litres, not gallons. One lap's use is found by subtracting the totals of
// two neighbouring laps, and a lap without a record counts as 0 there.
double TotalFuelOnLap(const TCompetitorInfo& car, int64_t n) {
  const TLapTimes* lap = LapOf(car, n);
  return lap ? lap->FuelTotal : 0;
}

// A 'T' anywhere in the section type marks a speed trap. The length must be above 0, or the
// section could yield no speed.
bool IsTrapSection(const TSectionData& section) {
  return section.Length > 0 && section.SectionType.find('T') != std::string::npos;
}

// Miles per hour of a section of `miles` run in t time units.
double TrapSpeed(double miles, int64_t t, const TSessionInfo& session) {
  // The factor scales the session's time units to milliseconds. With a factor of 1, 0.1 miles in
  // 2000 units gives 0.1 / 2000 x 3600000 = 180 mph. Callers must pass a t above 0, since it is
  // the divisor.
  return miles / double(t) * 3600000.0 * SessionFactor(session);
}

// The car's current driver when the car lists its drivers and names one:
// the entry of that display name, or nullptr for a name not listed.
// `byDriver` says whether the driver's values apply at all.
const TTeamDriver* CurrentDriver(const TCompetitorInfo& car, bool& byDriver) {
  // Two outcomes return nullptr and only this flag tells them apart: false lets the caller use the
  // car's own values, true with no driver found leaves the column blank.
  byDriver = !car.Drivers.empty() && !car.DriverName.empty();
  if (!byDriver) return nullptr;
  for (const TTeamDriver& driver : car.Drivers)
    if (driver.DisplayName == car.DriverName) return &driver;
  return nullptr;
}

// The best lap time among laps 1 on that pass a test, with its lap.
template <typename TTest>
std::string BestLapWhere(const TCompetitorInfo& car, TTest test, bool withCount) {
  // The search starts at one hour in live time units, so a lap of an hour or more can never win.
  // The strict comparison below keeps the earliest of equal laps.
  int64_t best = int64_t(SessionFactor(LiveSession)) * 3600000;
  const TLapTimes* bestLap = nullptr;
  for (size_t i = 1; i < car.LapTimes.size(); ++i) {
    const TLapTimes& lap = car.LapTimes[i];
    if (test(lap) && lap.LapTime > 0 && lap.LapTime < best) {
      best = lap.LapTime;
      bestLap = &lap;
    }
  }
  // No lap passed the test, so there is no time to format and no record to read the count from.
  if (!bestLap) return {};
  std::string text = ResultTimeText(double(best), LiveSession);
  if (withCount) text += "(" + IntText(bestLap->FTwoOTValue) + ")";
  return text;
}

std::string EntryText(const std::string& text) { return Trim(text); }

}  // namespace

std::string EntryPicturePath(const std::string& text) {
  // Only a text that is a file name as it stands names a picture: no path
  // part, nothing a file name cannot hold, no blanks at either end. So the
  // name cannot reach outside the images folder.
  if (text.empty() || CleanFileName(text) != text) return {};
  // Both paths are normalised as text and must share the same parent folder. The folder's trailing
  // slash matters: with it, parent_path() gives the images folder itself and not the one above.
  // The disk is not consulted, so a returned path does not prove that the picture exists.
  const std::string folder = DataFolder + "images/";
  const std::string path = folder + text + ".png";
  const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  const std::filesystem::path inside = std::filesystem::path(folder).lexically_normal();
  if (normal.parent_path() != inside.parent_path()) return {};
  return path;
}

std::string ResultColumnTeamText(const TCompetitorInfo& car, const TSessionInfo&) { return EntryText(car.TeamName); }

std::string ResultColumnSponsorText(const TCompetitorInfo& car, const TSessionInfo&) { return EntryText(car.Sponsor); }

std::string ResultColumnEngineText(const TCompetitorInfo& car, const TSessionInfo&) { return EntryText(car.Engine); }

std::string ResultColumnMakeText(const TCompetitorInfo& car, const TSessionInfo&) { return EntryText(car.Make); }

std::string ResultColumnDriverIDText(const TCompetitorInfo& car, const TSessionInfo&) {
  return IntText(car.LiveDriverID);
}

std::string ResultColumnLicenseText(const TCompetitorInfo& car, const TSessionInfo&) {
  return DriverLicenseText(car.DriverName, car);
}

// When the driver's values apply, an unlisted driver or one without a fast lap gives a blank. It
// does not fall back to the car's fast lap, which may belong to a team mate.
std::string ResultColumnDriverFLText(const TCompetitorInfo& car, const TSessionInfo&) {
  bool byDriver = false;
  const TTeamDriver* driver = CurrentDriver(car, byDriver);
  if (byDriver) return driver && driver->FastLap >= 1 ? IntText(driver->FastLap) : std::string();
  return car.FastLap > 0 ? IntText(car.FastLap) : std::string();
}

std::string ResultColumnDriverFLTimeText(const TCompetitorInfo& car, const TSessionInfo& session) {
  // Times from 3599 seconds up, in live time units, count as no time.
  const int64_t noTime = int64_t(3599000) * SessionFactor(LiveSession);
  bool byDriver = false;
  const TTeamDriver* driver = CurrentDriver(car, byDriver);
  if (byDriver) {
    if (driver && driver->FastTime > 0 && driver->FastTime < noTime) return ResultTimeText(driver->FastTime, session);
    return {};
  }
  return car.FastTime < noTime ? ResultTimeText(double(car.FastTime), session) : std::string();
}

// Gives laps run as primary/alternate/wet. At current lap 20, a stint of laps 1 to 10 on a tyre
// with neither letter and a running stint from lap 11 on an 'A' tyre give "10/9/0".
std::string ResultColumnTireLapsText(const TCompetitorInfo& car, const TSessionInfo&) {
  int64_t primary = 0, alternate = 0, wet = 0;
  auto add = [&](const std::string& tyre, int64_t laps) {
    // 'A' is tested before 'W', and a tyre text with neither letter, even an empty one, counts as
    // primary.
    if (tyre.find('A') != std::string::npos)
      alternate += laps;
    else if (tyre.find('W') != std::string::npos)
      wet += laps;
    else
      primary += laps;
  };
  const int64_t current = car.CurrentLap;
  for (const TStint& stint : car.Stints) {
    const int64_t start = stint.StartLap, end = stint.EndLap;
    // A finished stint includes both its first and last lap. A running one counts up to, but
    // without, the current lap; an end lap below the start or not yet passed marks it as running.
    if (end >= start && end < current)
      add(stint.Tires, end - start + 1);
    else if (start < current)
      add(car.TireType, current - start);  // the running stint, on today's tyre
  }
  return IntText(primary) + "/" + IntText(alternate) + "/" + IntText(wet);
}

std::string ResultColumnFTwoAText(const TCompetitorInfo& car, const TSessionInfo&) {
  // Considers just the laps whose stop information holds no 'A'.
  return BestLapWhere(
      car, [](const TLapTimes& lap) { return lap.StopInfo.find('A') == std::string::npos; }, false);
}

std::string ResultColumnFTwOTText(const TCompetitorInfo& car, const TSessionInfo&) {
  // Considers laps with a count above 0 and appends the winning lap's count in brackets.
  return BestLapWhere(
      car, [](const TLapTimes& lap) { return lap.FTwoOTValue > 0; }, true);
}

std::string ResultColumnFTwoOTText(const TCompetitorInfo& car, const TSessionInfo&) {
  // The complement of the column above for counts that are not negative: just laps with a count of
  // exactly 0.
  return BestLapWhere(
      car, [](const TLapTimes& lap) { return lap.FTwoOTValue == 0; }, false);
}

std::string ResultColumnTMPGText(const TCompetitorInfo& car, const TSessionInfo&) {
  const double left = car.FuelCapacity - FuelUsedOnLap(car, car.Laps);
  if (left <= 0) return {};
  const double miles = TrackData.Length * LiveSession.LapsToGo;
  if (LiveSession.Metric) {
    // No distance to go gives no consumption to reach it.
    const double km = miles * kKmPerMile;
    if (!(km > 0)) return {};
    return FuelMileageText(left * kLitres100PerGallon / km);
  }
  return FuelMileageText(miles / left);
}

// Mileage of the last completed lap alone. If the total rose from 40 to 42 litres over a 2.5 mile
// lap, that is 2.5 / 2 x 3.7854118, about 4.73 mpg, or 200 / 4.02336, about 49.71 litres per 100
// km.
std::string ResultColumnLMPGText(const TCompetitorInfo& car, const TSessionInfo&) {
  if (car.Laps <= 0) return {};
  const double litres = TotalFuelOnLap(car, car.Laps) - TotalFuelOnLap(car, int64_t(car.Laps) - 1);
  // Written as a negated test so that a value that is not a number is turned away too, as well as
  // 0, which would be a divisor below.
  if (!(litres > 0)) return {};
  const double miles = TrackData.Length;
  if (LiveSession.Metric) {
    const double km = miles * kKmPerMile;
    if (!(km > 0)) return {};
    return FuelMileageText(litres * 100.0 / km);
  }
  return FuelMileageText(miles / litres * kLitresPerGallon);
}

// Average mileage since the last stop. At lap 30 after a stop on lap 20, a 2.5 mile track gives 25
// miles; 5 gallons used then make 5 mpg.
std::string ResultColumnMPGText(const TCompetitorInfo& car, const TSessionInfo&) {
  if (car.Laps <= 0) return {};
  const double gallons = FuelUsedOnLap(car, car.Laps);
  if (!(gallons > 0)) return {};
  const double miles = TrackData.Length * double(int64_t(car.Laps) - car.LastPitLap);
  if (LiveSession.Metric) {
    // On the lap of the stop no distance has been run since it.
    const double km = miles * kKmPerMile;
    if (!(km > 0)) return {};
    return FuelMileageText(gallons * kLitres100PerGallon / km);
  }
  return FuelMileageText(miles / gallons);
}

std::string ResultColumnTotalFuelText(const TCompetitorInfo& car, const TSessionInfo&) {
  const double litres = TotalFuelOnLap(car, car.Laps);
  // The stored total is in litres, so here the US figure is the converted one. The column for fuel
  // since the stop starts from gallons and converts the other way.
  return FuelAmountText(LiveSession.Metric ? litres : litres / kLitresPerGallon);
}

std::string ResultColumnFuelUsedText(const TCompetitorInfo& car, const TSessionInfo&) {
  const double gallons = FuelUsedOnLap(car, car.Laps);
  return FuelAmountText(LiveSession.Metric ? gallons * kLitresPerGallon : gallons);
}

std::string ResultColumnLFuelUsedText(const TCompetitorInfo& car, const TSessionInfo&) {
  // Without a completed lap there are no two totals to subtract. Unlike the mileage of the same
  // lap, a use of 0 is still shown, as nothing is divided by it.
  if (car.Laps <= 0) return {};
  const double litres = TotalFuelOnLap(car, car.Laps) - TotalFuelOnLap(car, int64_t(car.Laps) - 1);
  return FuelAmountText(LiveSession.Metric ? litres : litres / kLitresPerGallon);
}

std::string ResultColumnPassesText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.Passes); }

// The highest speed over the trap sections, taken from the car's best section times. Best sections
// and track sections are matched by index, so the loop stops at the shorter list. Without a usable
// trap the text shows a speed of 0, where the last-lap column stays blank.
std::string ResultColumnTopSpeedText(const TCompetitorInfo& car, const TSessionInfo& session) {
  const auto& track = TrackData.SectionList;
  const auto& best = car.BestSectors.Sections;
  double top = 0;
  for (size_t i = 0; i < best.size() && i < track.size(); ++i) {
    const int64_t t = best[i].SectionTime;
    if (IsTrapSection(track[i]) && t > 0 && t < 3600000) top = std::max(top, TrapSpeed(track[i].Length, t, session));
  }
  return TrapSpeedText(session.Metric ? top * kKmPerMile : top);
}

std::string ResultColumnLastTrapText(const TCompetitorInfo& car, const TSessionInfo& session) {
  const TLapTimes* lap = LapOf(car, car.Laps);
  if (!lap) return {};
  const auto& track = TrackData.SectionList;
  double top = 0;
  for (size_t i = 0; i < lap->Sections.size() && i < track.size(); ++i) {
    const int64_t t = lap->Sections[i].SectionTime;
    const TSectionTimes* best = SectionOf(car.BestSectors, int32_t(i));
    // The car's best time for the section serves just as a condition: a trap without one is
    // skipped, but the speed comes from this lap's time.
    if (IsTrapSection(track[i]) && t > 0 && t < 3600000 && best && best->SectionTime > 0)
      top = std::max(top, TrapSpeed(track[i].Length, t, session));
  }
  if (!(top > 0)) return {};
  return TrapSpeedText(session.Metric ? top * kKmPerMile : top);
}

std::string ResultColumnSectionText(const TCompetitorInfo& car, const TSessionInfo&) {
  const TSectionData* section = TrackSection(car.Live.CurrentSection);
  if (!section) return "N/A";
  // Question marks while the car's last crossing is not the section's start.
  if (car.Live.LastLineName == section->StartLine) return section->Name;
  return "?" + section->Name + "?";
}

std::string ResultColumnLineText(const TCompetitorInfo& car, const TSessionInfo&) { return car.Live.LastLineName; }

std::string ResultColumnSectionSpeedText(const TCompetitorInfo& car, const TSessionInfo&) {
  const int32_t s = car.Live.CurrentSection;
  const TSectionData* section = TrackSection(s);
  if (!section) return "N/A";
  const double factor = SessionFactor(ViewSession);
  // 5793.6384 is 3600 x 1.609344, so section lengths in miles give km/h directly.
  const double perHour = LiveSession.Metric ? 5793.6384 : 3600.0;
  // Time units become seconds first: with a factor of 1, half a mile in 10000 units is 10 s, and
  // 0.5 x 3600 / 10 gives 180 mph.
  auto speed = [&](int64_t t) { return FixedText(section->Length * perHour / (double(t) / 1000.0 / factor), 12, 3); };
  // The car's own projected time comes first. The "~" below marks a speed that rests on the
  // field's time instead.
  if (const TSectionTimes* own = SectionOf(car.ProjectionLap, s); own && own->SectionTime > 0)
    return speed(own->SectionTime);
  // An estimate from the other cars' recent green times.
  if (const TSectionTimes* field = SectionOf(DefaultLap, s); field && field->SectionTime > 0)
    return "~" + speed(field->SectionTime);
  return "N/A";
}

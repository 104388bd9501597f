/*
 * Holds the logic behind the fuel page: it fills the page's texts and grid from the live session,
 * checks and recalculates edited fields, saves the result, and estimates race laps, stops and
 * finish times. Data runs from tabPitStopsShow into the page, through validateField, and back to
 * the session, the cars and the ini file in SaveFuelEconomy. Page texts are in the units shown,
 * while calculations use miles, gallons and mpg, so values are converted on the way in and out.
 * Shared session and car records are accessed under FeedBufferLock. The helpers Num, Int and Div
 * throw TCalcStop, which SaveFuelEconomy and calculatePitWindows catch.
 */
#include "windows/pitwall/core/FuelEconomyPage.h"

#include <cmath>
#include <filesystem>
#include <mutex>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/PitEstimate.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "windows/pitwall/core/FuelEconomy.h"

namespace {

using TModelLock = std::lock_guard<std::recursive_mutex>;

constexpr TColor kLimeFill = 0x00FF00, kYellowFill = 0x00FFFF, kBlackText = 0;

TFuelUnits Units() { return TFuelUnits{LiveSession.Metric}; }
// Never below 1, because the time conversions divide by it.
int32_t TimeFactor() { return LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1; }

bool ReadNumber(const std::string& Text, double& Value) { return TryReadFuelNumber(Text, Value); }

std::string EconomyCell(double mpg) {
  return LiveSession.Metric ? FuelFixedText(kEconomyFactor / mpg, 4, 2) : FuelFixedText(mpg, 3, 2);
}
std::string CapacityCell(double gallons) { return FuelFixedText(Units().FuelShown(gallons), 3, 2); }

// Time counts thousandths of a second multiplied by the time factor: with a factor of 1, 95500 at
// three decimals gives "95.500".
std::string SecondsText(int64_t Time, int Decimals) {
  return FuelFixedText(double(Time) / 1000.0 / TimeFactor(), 6, Decimals);
}

// A calculation step that cannot go on (an unreadable text, a division by
// zero): the calculator ends there without a message.
struct TCalcStop {};

// For use only under a handler for TCalcStop; validateField calls ReadNumber instead, because it
// must set the focus.
double Num(const std::string& Text) {
  double v = 0;
  if (!ReadNumber(Text, v)) throw TCalcStop{};
  return v;
}
int32_t Int(const std::string& Text) {
  int32_t v = 0;
  if (!TryStrToInt(Text, v)) throw TCalcStop{};
  return v;
}
// Also stops on a divisor that is not finite, so an earlier overflow does not turn into a
// believable 0.
double Div(double A, double B) {
  if (B == 0 || !std::isfinite(B)) throw TCalcStop{};
  return A / B;
}
// Time texts read as TimeTextToMs reads them: unreadable text is 0.
int64_t TimeUnits(const std::string& Text) {
  // Widened to 64 bits before the multiplication, so a long race duration times the factor does
  // not overflow.
  return int64_t(TimeTextToMs(Text, LocaleDecimalSeparator())) * TimeFactor();
}
int64_t Ceil(double V) { return int64_t(std::ceil(V)); }

// A stored number text as typed, its decimal separator the user's: a file
// written under the other separator (and the built-in "3.2" and "8.0") still
// reads as a number in the box.
std::string LocaleNumberText(std::string Text) {
  const char sep = LocaleDecimalSeparator();
  for (char& ch : Text)
    if (ch == '.' || ch == ',') ch = sep;
  return Text;
}

}  // namespace

const char* FuelFieldName(TFuelField Field) {
  // Indexed by the enum's value, so the names must stand in the order of TFuelField; None is
  // caught before the lookup.
  static constexpr const char* kNames[kFuelFieldCount] = {
      "edtFuelEconomy_G", "edtFuelEconomy_Y",  "edtPerLap_G",     "edtPerLap_Y",
      "edtPerTank_G",     "edtPerTank_Y",      "edtCapacity",     "edtFuelEconomyTrackLength",
      "edtTotalLaps",     "edtPaceLaps",       "edtYellowLaps",   "edtRaceDuration",
      "edtPitTime",       "edtAverageLapTime", "edtGreenLapTime", "edtYellowLapTime",
      "edtWarnThreshold", "edtAlertThreshold"};
  return Field == TFuelField::None ? "" : kNames[int(Field)];
}

// Finds the first column with the title. Green and yellow economy share one title, so callers look
// up "Car" and count from there: +2 is green, +3 yellow and +4 capacity. Moving a grid column
// means changing those offsets too.
int FuelGridColumn(const TFuelEconomyPage& Page, const char* Title) {
  if (Page.Grid.empty()) return -1;
  for (int c = 0; c < kFuelGridColumns; ++c)
    if (Page.Grid[0][size_t(c)] == Title) return c;
  return -1;
}

// Besides filling the page this changes shared state: cars without an economy get the defaults,
// unset pace laps are taken from the file, and the closing validation saves.
void tabPitStopsShow(TFuelEconomyPage& Page, IUserPrompts& Prompts) {
  const TFuelUnits u = Units();
  {
    const IniFile ini(FuelEconomyFilePath());
    TModelLock lock(FeedBufferLock);
    if (u.Metric) {
      // A stored economy below 1 mpg is raised to 1, which keeps the division away from 0. The
      // built-in 3.2 mpg shows as 73.50 L/100 km.
      const double g = std::max(ini.ReadFloat("FuelEconomy", "Green", 3.2), 1.0);
      const double y = std::max(ini.ReadFloat("FuelEconomy", "Yellow", 8), 1.0);
      Page[TFuelField::FuelEconomy_G] = FuelFixedText(kEconomyFactor / g, 4, 2);
      Page[TFuelField::FuelEconomy_Y] = FuelFixedText(kEconomyFactor / y, 4, 2);
    } else {
      Page[TFuelField::FuelEconomy_G] = LocaleNumberText(ini.ReadString("FuelEconomy", "Green", "3.2"));
      Page[TFuelField::FuelEconomy_Y] = LocaleNumberText(ini.ReadString("FuelEconomy", "Yellow", "8.0"));
    }
    Page[TFuelField::FuelEconomyTrackLength] = FuelFixedText(u.LengthShown(LiveSession.TrackLength), 4, 3);
    Page[TFuelField::Capacity] = FuelGeneralText(u.FuelShown(FuelCapacity));
    Page.GreenUnits = Page.YellowUnits = u.Metric ? "L/100Km" : "MPG";
    Page.PerLapUnits = u.Metric ? "L/Lap" : "g/Lap";
    Page.DistanceUnits = u.Metric ? "Km" : "Miles";
    Page.CapacityUnits = u.Metric ? "L" : "Gallons";
    Page.FuelFlowRateUnits = u.Metric ? "L/s" : "gal/s";
    Page[TFuelField::PerLap_G].clear();
    Page[TFuelField::PerLap_Y].clear();

    Page[TFuelField::TotalLaps] = std::to_string(LiveSession.SessionLaps);
    Page.UseIndividualMaxLaps = UseIndividualMaxLaps;
    // An override above 0 replaces the rolling average.
    const int32_t average =
        TeamCarInfo.AverageLapOverride > 0 ? TeamCarInfo.AverageLapOverride : TeamCarInfo.RollingAverage;
    Page[TFuelField::AverageLapTime] = SecondsText(average, LiveSession.Decimals);
    Page[TFuelField::PitTime] = SecondsText(PitStopTime, LiveSession.Decimals);

    // 0 stands for not set. Once filled, the session keeps its own number and the file is no
    // longer asked.
    if (LiveSession.PaceLaps == 0) LiveSession.PaceLaps = ini.ReadInteger("FuelEconomy", "PaceLaps", 2);
    Page[TFuelField::PaceLaps] = std::to_string(LiveSession.PaceLaps);
    Page[TFuelField::RaceDuration] = FormatSeconds(LiveSession.SessionDuration, true, 3);

    const char* economyTitle = u.Metric ? "(L/100Km)" : "(mpg)";
    // Shrinks the grid to its title row, so rows from an earlier show do not remain.
    Page.Grid.assign(1, {"CLS", "Car", "Driver", economyTitle, economyTitle, "Capacity"});
    const double defaultGreen = ini.ReadFloat("FuelEconomy", "Green", 3.2);
    const double defaultYellow = ini.ReadFloat("FuelEconomy", "Yellow", 8);
    for (TCompetitorInfo& car : LiveCompetitors) {
      // Written into the live car itself. The row below uses these values only where the car's own
      // section in the file has none.
      if (car.FuelEconomyGreen == 0) car.FuelEconomyGreen = defaultGreen;
      if (car.FuelEconomyYellow == 0) car.FuelEconomyYellow = defaultYellow;
      const std::string section = FuelEconomySection(car.Number);
      const std::string& driver = !car.LastName.empty()     ? car.LastName
                                  : !car.DriverName.empty() ? car.DriverName
                                                            : car.FirstName;
      Page.Grid.push_back({car.ClassName, car.Number, driver,
                           EconomyCell(ini.ReadFloat(section, "Green", car.FuelEconomyGreen)),
                           EconomyCell(ini.ReadFloat(section, "Yellow", car.FuelEconomyYellow)),
                           CapacityCell(ini.ReadFloat(section, "Capacity", car.FuelCapacity))});
    }
    // With no cars a blank row is added, so the grid has at least one row below its titles.
    if (Page.Grid.size() < 2) Page.Grid.emplace_back();
    Page.WarnLabelColor = Warn;
    Page.AlertLabelColor = Alert;
    Page[TFuelField::WarnThreshold] = std::to_string(LiveSession.WarningThreshold);
    Page[TFuelField::AlertThreshold] = std::to_string(LiveSession.AlertThreshold);
  }
  // Runs after the block has released the lock, since a message may wait for the user. With
  // readable fields it also saves, so merely showing the page can write the file.
  validateAllFields(Page, Prompts);
}

// Each call checks all three values and recalculates the whole page, so one bad field can move the
// focus more than once.
void validateAllFields(TFuelEconomyPage& Page, IUserPrompts& Prompts) {
  validateField(Page, TFuelField::FuelEconomy_G, Prompts);
  validateField(Page, TFuelField::FuelEconomy_Y, Prompts);
  validateField(Page, TFuelField::Capacity, Prompts);
}

// Runs in three stages: read every needed text, store the shared values, then recalculate and
// save. An unreadable text returns in the first stage, before session, page texts or file have
// changed, with the focus on the field at fault.
void validateField(TFuelEconomyPage& Page, TFuelField Sender, IUserPrompts& Prompts) {
  const TFuelUnits u = Units();
  double senderValue = 0;
  if (!ReadNumber(Page[Sender], senderValue)) {
    Prompts.ShowMessage("Value must be numeric");
    Page.Focus = Sender;
    return;
  }
  int32_t wholeValue = 0;
  // "50.5" passes as a number but is refused here, because lap counts must be whole.
  if ((Sender == TFuelField::TotalLaps || Sender == TFuelField::PaceLaps) && !TryStrToInt(Page[Sender], wholeValue)) {
    Prompts.ShowMessage("'" + Page[Sender] + "' is not a valid integer value", TMessageKind::Error);
    Page.Focus = Sender;
    return;
  }
  double length = 0;
  if (!ReadNumber(Page[TFuelField::FuelEconomyTrackLength], length)) {
    Page.Focus = TFuelField::FuelEconomyTrackLength;
    return;
  }
  double G = 0, Y = 0, C = 0;
  for (TFuelField f : {TFuelField::FuelEconomy_G, TFuelField::FuelEconomy_Y, TFuelField::Capacity}) {
    double v = 0;
    // In metric mode an economy of 0 is refused, since L/100 km is turned into mpg by dividing by
    // it. Only the focus moves; no message is shown.
    if (!ReadNumber(Page[f], v) || (u.Metric && f != TFuelField::Capacity && v == 0)) {
      Page.Focus = f;
      return;
    }
    (f == TFuelField::FuelEconomy_G ? G : f == TFuelField::FuelEconomy_Y ? Y : C) = v;
  }
  // From here on G, Y and C are in mpg and gallons whatever the page shows.
  G = u.EconomyInside(G);
  Y = u.EconomyInside(Y);
  C = u.FuelInside(C);
  double L = 0;
  {
    TModelLock lock(FeedBufferLock);
    LiveSession.TrackLength = u.LengthInside(length);
    if (Sender == TFuelField::TotalLaps) LiveSession.SessionLaps = wholeValue;
    if (Sender == TFuelField::PaceLaps) LiveSession.PaceLaps = wholeValue;
    FuelCapacity = C;
    L = LiveSession.TrackLength;
  }
  // Only an edited per-lap or per-tank field works backwards to the economy. On a plain recheck
  // these fields are results, and taking the economy from their rounded texts would make it drift.
  if (Page.changed) {
    double v = 0;
    switch (Sender) {
      case TFuelField::PerLap_G:
      case TFuelField::PerLap_Y:
        // Fuel per lap gives economy as length over fuel: 0.5 gallons on a 2.5 mile lap is 5 mpg.
        if (L > 0 && ReadNumber(Page[Sender], v) && v != 0) {
          (Sender == TFuelField::PerLap_G ? G : Y) = L / u.FuelInside(v);
        }
        break;
      case TFuelField::PerTank_G:
      case TFuelField::PerTank_Y:
        // Solves laps per tank = economy x C / L for the economy: 20 laps of 2.5 miles on 18
        // gallons need about 2.78 mpg.
        if (C != 0) (Sender == TFuelField::PerTank_G ? G : Y) = senderValue * L / C;
        break;
      default:
        break;
    }
  }
  // Written back even when nothing was typed, so the texts SaveFuelEconomy reads below are the
  // ones just calculated.
  Page[TFuelField::FuelEconomy_G] = FuelFixedText(u.EconomyShown(G), 6, 4);
  Page[TFuelField::FuelEconomy_Y] = FuelFixedText(u.EconomyShown(Y), 6, 4);
  if (L > 0) {
    Page[TFuelField::PerLap_G] = FuelFixedText(u.FuelShown(L / G), 4, 3);
    Page[TFuelField::PerLap_Y] = FuelFixedText(u.FuelShown(L / Y), 4, 3);
    Page[TFuelField::PerTank_G] = FuelFixedText(G * C / L, 4, 2);
    Page[TFuelField::PerTank_Y] = FuelFixedText(Y * C / L, 4, 2);
    double shownGreen = 0;
    if (ReadNumber(Page[TFuelField::FuelEconomy_G], shownGreen) && shownGreen > 0) {
      // Laps divided by laps per tank, less the tank the car starts with: 102 laps at 23.4 laps a
      // tank give 3.36, shown as "3.4 stops".
      const double stops = double(LiveSession.SessionLaps + LiveSession.PaceLaps) / (C / (L / G)) - 1;
      Page.StopsRequired = FuelFixedText(stops, 3, 1) + " stops";
    }
  } else {
    for (TFuelField f : {TFuelField::PerLap_G, TFuelField::PerLap_Y, TFuelField::PerTank_G, TFuelField::PerTank_Y})
      Page[f] = LocaleNumberText("0.0");
  }
  // Cleared before the save, so the next check does not derive the economy again from the same
  // edit.
  Page.changed = false;
  SaveFuelEconomy(Page);
}

// Takes its input from the page's texts, not from the numbers validateField worked with. An
// unreadable number ends it with false before UpdateFile is reached, while session and car fields
// assigned up to then keep their new values. The lock is held throughout, so the rows and the car
// list cannot drift apart during the save.
bool SaveFuelEconomy(TFuelEconomyPage& Page) {
  const TFuelUnits u = Units();
  TModelLock lock(FeedBufferLock);
  try {
    PitStopTime = int32_t(RoundHalfEven(double(TimeUnits(Page[TFuelField::PitTime]))));
    IniFile ini(FuelEconomyFilePath());
    const double green = Num(Page[TFuelField::FuelEconomy_G]);
    const double yellow = Num(Page[TFuelField::FuelEconomy_Y]);
    if (u.Metric) {
      // The file holds mpg in either mode, so metric texts are converted first.
      ini.WriteString("FuelEconomy", "Green", FuelGeneralText(Div(kEconomyFactor, green)));
      ini.WriteString("FuelEconomy", "Yellow", FuelGeneralText(Div(kEconomyFactor, yellow)));
    } else {
      ini.WriteString("FuelEconomy", "Green", Page[TFuelField::FuelEconomy_G]);
      ini.WriteString("FuelEconomy", "Yellow", Page[TFuelField::FuelEconomy_Y]);
    }
    LiveSession.TrackLength = u.LengthInside(Num(Page[TFuelField::FuelEconomyTrackLength]));
    LiveSession.SessionLaps = Int(Page[TFuelField::TotalLaps]);
    LiveSession.PaceLaps = Int(Page[TFuelField::PaceLaps]);
    LiveSession.SessionDuration = TimeTextToSeconds(Page[TFuelField::RaceDuration]);
    ini.WriteInteger("FuelEconomy", "PaceLaps", LiveSession.PaceLaps);

    const int carCol = FuelGridColumn(Page, "Car");
    // The check on carCol + 4 covers every offset used below, as capacity is the furthest column.
    if (!LiveCompetitors.empty() && carCol >= 0 && carCol + 4 < kFuelGridColumns) {
      for (size_t r = 1; r < Page.Grid.size(); ++r) {
        const auto& row = Page.Grid[r];
        const std::string& number = row[size_t(carCol)];
        // tabPitStopsShow builds row r from car r - 1, so that index is tried first. If the list
        // has changed since, the numbers differ and the car is looked up by its number.
        int32_t index = int32_t(r) - 1;
        if (size_t(index) >= LiveCompetitors.size() || LiveCompetitors[size_t(index)].Number != number)
          index = FindCompetitor(number, -1, true);
        if (index < 0) continue;
        // A cell of 0 or less takes the page's general value instead. Both are in the shown units,
        // so the conversion comes after the choice.
        auto cell = [&](int offset, TFuelField field) {
          const double v = Num(row[size_t(carCol + offset)]);
          return v > 0 ? v : Num(Page[field]);
        };
        const double g = cell(2, TFuelField::FuelEconomy_G);
        const double y = cell(3, TFuelField::FuelEconomy_Y);
        const double c = cell(4, TFuelField::Capacity);
        TCompetitorInfo& car = LiveCompetitors[size_t(index)];
        car.FuelEconomyGreen = u.Metric ? Div(kEconomyFactor, g) : g;
        car.FuelEconomyYellow = u.Metric ? Div(kEconomyFactor, y) : y;
        car.FuelCapacity = u.FuelInside(c);
        const std::string section = FuelEconomySection(car.Number);
        ini.WriteString(section, "Green", FuelGeneralText(car.FuelEconomyGreen));
        ini.WriteString(section, "Yellow", FuelGeneralText(car.FuelEconomyYellow));
        ini.WriteString(section, "Capacity", FuelGeneralText(car.FuelCapacity));
        // Without a track length or lap count the old plan is kept; calling PlanPitLaps without a
        // length would empty it.
        if (LiveSession.TrackLength > 0 && LiveSession.SessionLaps > 0)
          PlanPitLaps(car, LiveSession.TrackLength, LiveSession.SessionLaps, LiveSession.PaceLaps);
        // Comes after the three fuel fields are set, since the running totals are built from them.
        ComputeStintFuel(car, LiveSession.TrackLength, LiveSession.PaceLaps, TStintFuelVariant::Save);
      }
    }
    return ini.UpdateFile();
  } catch (const TCalcStop&) {
    return false;
  }
}

// The old file is copied over the backup and removed, then every data row takes the page's general
// values. Live cars are not touched here; they and a new file get these values at the next
// SaveFuelEconomy.
void ResetFuelEconomy(TFuelEconomyPage& Page) {
  namespace fs = std::filesystem;
  const fs::path file(FuelEconomyFilePath());
  std::error_code ec;
  if (fs::exists(file, ec)) {
    fs::copy_file(file, FuelEconomyBackupFilePath(), fs::copy_options::overwrite_existing, ec);
    fs::remove(file, ec);
  }
  const int carCol = FuelGridColumn(Page, "Car");
  if (carCol < 0 || carCol + 4 >= kFuelGridColumns) return;
  for (size_t r = 1; r < Page.Grid.size(); ++r) {
    Page.Grid[r][size_t(carCol + 2)] = Page[TFuelField::FuelEconomy_G];
    Page.Grid[r][size_t(carCol + 3)] = Page[TFuelField::FuelEconomy_Y];
    Page.Grid[r][size_t(carCol + 4)] = Page[TFuelField::Capacity];
  }
}

// What happens depends on the title above the active cell. Under "Car" it asks for two colours and
// stores them; under "CLS" it copies the page's general fuel values to each row of that class.
// Other columns, the title row and positions outside the grid return false.
bool setCarColor(TFuelEconomyPage& Page, IUserPrompts& Prompts) {
  if (Page.ActiveRow <= 0 || size_t(Page.ActiveRow) >= Page.Grid.size() || Page.ActiveCol < 0 ||
      Page.ActiveCol >= kFuelGridColumns)
    return false;
  const std::string& title = Page.Grid[0][size_t(Page.ActiveCol)];
  const std::string cellText = Trim(Page.Grid[size_t(Page.ActiveRow)][size_t(Page.ActiveCol)]);
  if (title == "Car") {
    uint32_t carColor = 0, penColor = 0;
    {
      // The lock covers just the reading of the current colours, so live updates are not held up
      // while a dialog is open.
      TModelLock lock(FeedBufferLock);
      const int32_t index = FindCompetitor(cellText);
      if (index < 0) return false;
      carColor = LiveCompetitors[size_t(index)].CarColor;
      penColor = LiveCompetitors[size_t(index)].PenColor;
    }
    if (!Prompts.ColorDialog(carColor)) return false;
    // Cancelling the second dialog keeps the pen colour but still applies the car colour;
    // cancelling the first changes nothing.
    const bool penChosen = Prompts.ColorDialog(penColor);
    TModelLock lock(FeedBufferLock);
    // The car is looked up again because the list may have changed while the dialogs were open,
    // which would make the earlier index point at another car.
    const int32_t index = FindCompetitor(cellText);
    if (index < 0) return false;
    TCompetitorInfo& car = LiveCompetitors[size_t(index)];
    car.CarColor = carColor;
    if (penChosen) car.PenColor = penColor;
    SaveCarColors(car);
    return true;
  }
  if (title == "CLS") {
    const int carCol = FuelGridColumn(Page, "Car");
    if (carCol < 0 || carCol + 4 >= kFuelGridColumns) return false;
    // Only grid cells change here; cars and file follow with the next save. Class names are
    // compared trimmed, and a blank class cell selects the rows whose class is blank too.
    for (size_t r = 1; r < Page.Grid.size(); ++r) {
      if (Trim(Page.Grid[r][size_t(Page.ActiveCol)]) != cellText) continue;
      Page.Grid[r][size_t(carCol + 2)] = Page[TFuelField::FuelEconomy_G];
      Page.Grid[r][size_t(carCol + 3)] = Page[TFuelField::FuelEconomy_Y];
      Page.Grid[r][size_t(carCol + 4)] = Page[TFuelField::Capacity];
    }
    return true;
  }
  return false;
}

// An unchanged default look comes back for cells that need no colouring of their own, among them a
// car that still has the default colour.
TFuelCellLook sgdFuelEconomyCellLook(const TFuelEconomyPage& Page, int Col, int Row, TColor FontColor) {
  TFuelCellLook look;
  if (Row < 0 || size_t(Row) >= Page.Grid.size() || Col < 0 || Col >= kFuelGridColumns) return look;
  const std::string text = Trim(Page.Grid[size_t(Row)][size_t(Col)]);
  const int carCol = FuelGridColumn(Page, "Car");
  const int classCol = FuelGridColumn(Page, "CLS");
  if (Col == carCol && Row > 0) {
    if (text.empty()) return look;
    TModelLock lock(FeedBufferLock);
    const int32_t index = FindCompetitor(text);
    if (index < 0 || LiveCompetitors[size_t(index)].CarColor == DefaultCarColor) return look;
    look = {true, LiveCompetitors[size_t(index)].CarColor, LiveCompetitors[size_t(index)].PenColor, text};
    return look;
  }
  // There is no test on Row here, so the two economy titles are filled like the cells below them.
  if (carCol >= 0 && (Col == carCol + 2 || Col == carCol + 3))
    return {true, Col == carCol + 2 ? kLimeFill : kYellowFill, kBlackText, text};
  if (Col == classCol && Row > 0) {
    const TColor fill = GetClassColor(Page.Grid[size_t(Row)][size_t(Col)]);
    return {true, fill, ContrastColor(fill, FontColor), Page.Grid[size_t(Row)][size_t(Col)]};
  }
  return look;
}

std::string FuelEconomyGridCsv(const TFuelEconomyPage& Page) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& r : Page.Grid) rows.emplace_back(r.begin(), r.end());
  return FuelCsvText(rows);
}

// ---- The pre-race pit calculator ------------------------------------------

void calculatePitWindows(TFuelEconomyPage& Page, IUserPrompts& Prompts) {
  // Works in steps: read the page, ask for what is missing, then calculate by the inputs given,
  // which are duration only, laps and duration, or laps only. Results go to the page, and
  // capacity, pit time and, where asked for, track length go to the shared state. Those are stored
  // along the way, so they remain when a later step stops the calculation.
  const TFuelUnits u = Units();
  const bool metric = u.Metric;
  // A metric 0 stays 0 instead of being divided, because 0 marks an economy the user is asked for
  // below.
  auto economy = [&](const std::string& text) {
    const double v = Num(text);
    return metric ? (v == 0 ? 0.0 : kEconomyFactor / v) : v;
  };
  auto setCapacity = [](double C) {
    TModelLock lock(FeedBufferLock);
    FuelCapacity = C;
  };
  try {
    double C = u.FuelInside(Num(Page[TFuelField::Capacity]));
    setCapacity(C);
    double G = economy(Page[TFuelField::FuelEconomy_G]);
    double Y = economy(Page[TFuelField::FuelEconomy_Y]);
    double D = double(TimeUnits(Page[TFuelField::RaceDuration]));
    double g = double(TimeUnits(Page[TFuelField::GreenLapTime]));
    const double y = double(TimeUnits(Page[TFuelField::YellowLapTime]));
    const int32_t t = Int(Page[TFuelField::YellowLaps]);
    int32_t N = Int(Page[TFuelField::TotalLaps]);
    double L = 0, P = 0;
    {
      TModelLock lock(FeedBufferLock);
      L = LiveSession.TrackLength;
      P = LiveSession.PaceLaps;
    }
    // The lock was released above, since the input box waits for the user; it is taken again just
    // to store the answer.
    if (L == 0) {
      L = u.LengthInside(Num(Prompts.InputBox("Track Length", metric ? "Track Length (km)" : "Track Length (miles)",
                                              LocaleNumberText("0.0"))));
      {
        TModelLock lock(FeedBufferLock);
        LiveSession.TrackLength = L;
      }
      Page[TFuelField::FuelEconomyTrackLength] = FuelFixedText(u.LengthShown(L), 6, 3);
    }
    if (C == 0) {
      C = u.FuelInside(
          Num(Prompts.InputBox("Fuel Tank Capacity", metric ? "Fuel Tank Capacity (L)" : "Fuel Tank Capacity (gallons)",
                               LocaleNumberText("0.0"))));
      setCapacity(C);
      Page[TFuelField::Capacity] = FuelGeneralText(u.FuelShown(C));
    }
    auto askEconomy = [&](TFuelField field, const std::string& what, double& E) {
      // An economy already known needs no question and counts as success.
      if (E != 0) return true;
      Page[field] = Prompts.InputBox(what, what + (metric ? " (L/100Km)" : " (mpg)"), "0");
      double v = 0;
      if (!ReadNumber(Page[field], v) || (metric && v == 0)) {
        Prompts.ShowMessage("Invalid " + what + " " + Page[field]);
        return false;
      }
      E = metric ? kEconomyFactor / v : v;
      return true;
    };
    if (!askEconomy(TFuelField::FuelEconomy_G, "Green Fuel Economy", G)) return;
    if (!askEconomy(TFuelField::FuelEconomy_Y, "Yellow Fuel Economy", Y)) return;
    if (D == 0 && N == 0) {
      Page[TFuelField::RaceDuration] =
          Prompts.InputBox("Race Duration", "Race Duration (hh:mm:ss)", Page[TFuelField::RaceDuration]);
      D = double(TimeUnits(Page[TFuelField::RaceDuration]));
      if (D == 0) {
        Page[TFuelField::TotalLaps] =
            Prompts.InputBox("Race Length", "Race Length (Laps)", Page[TFuelField::TotalLaps]);
        N = Int(Page[TFuelField::TotalLaps]);
      }
      if (D == 0 && N == 0) {
        Prompts.ShowMessage("Race Distance or Duration must be entered");
        Page.Focus = TFuelField::TotalLaps;
        return;
      }
    }
    // With a lap count given the stops follow without a lap time; only a race measured by time
    // needs it to find its laps.
    if (N == 0 && !(g > 0)) {
      Page[TFuelField::GreenLapTime] =
          Prompts.InputBox("Green Lap Time", "Green Lap Time (m:ss.zzz)", Page[TFuelField::GreenLapTime]);
      g = double(TimeUnits(Page[TFuelField::GreenLapTime]));
      if (g < 1) {
        Prompts.ShowMessage("Green Lap Time must be entered");
        Page.Focus = TFuelField::GreenLapTime;
        return;
      }
    }
    const int32_t pitMs = TimeTextToMs(Page[TFuelField::PitTime], LocaleDecimalSeparator());
    const double T = pitMs;
    {
      TModelLock lock(FeedBufferLock);
      PitStopTime = pitMs;
    }
    // Stops for k green and j yellow laps with the pace laps, in tanks beyond
    // the first; the settle test counts the pace laps at green economy.
    auto S = [&](double k, double j) { return (Div(k, G) + Div(j + P, Y)) * Div(L, C) - 1; };
    // With C = 18, G = 3.25, Y = 7, L = 2.5 and 2 pace laps, 100 green laps give 3.31 by S and
    // 3.36 by A. Both round up to 4, so settle would accept that count.
    auto A = [&](double k) { return Div(k + P, Div(C, Div(L, G))) - 1; };
    auto eta = [&](double time) { return FormatSeconds(time / 1000.0 / TimeFactor(), true, 3); };
    auto stopsText = [](double s) { return FuelFixedText(s, 3, 1) + " stops"; };
    auto yellowLapsText = [](int64_t laps, double b) {
      return std::to_string(laps) + "L (" + FuelFixedText(b, 2, 1) + " PS)";
    };
    auto setSessionLaps = [](int64_t K) {
      TModelLock lock(FeedBufferLock);
      LiveSession.SessionLaps = int32_t(K);
    };
    // K laps of green running in the duration, and their stops.
    auto settle = [&](int64_t& K, double& s) {
      // Stops cost laps and laps decide the stops, so a first count without stops is corrected by
      // their time. With the fuel figures above, 3600 s of 90 s laps give 40 laps and 0.75 stops;
      // less one stop of 60 s, 3540 / 90 still rounds up to 40, and the loop is not entered.
      K = Ceil(Div(D, g));
      s = S(double(K), 0);
      K = Ceil(Div(D - double(Ceil(s)) * T, g));
      // The two stop counts can disagree for ever at a lap count that no
      // longer moves: the loop gives up after 100 rounds with the last K and s.
      for (int round = 0; round < 100 && Ceil(s) != Ceil(A(double(K))); ++round) {
        s = S(double(K), 0);
        K = Ceil(Div(D - double(Ceil(s)) * T, g));
      }
    };
    auto fillYellowUp = [&](int64_t& V, double& b) {
      // Adds green laps until running, yellow laps and stops fill the duration. It relies on g
      // being above 0, which holds in both branches that call it.
      while (double(V) * g + t * y + double(Ceil(b)) * T < D) {
        ++V;
        b = S(double(V), t);
      }
    };

    if (N == 0 && D > 0) {
      int64_t K = 0;
      double s = 0;
      settle(K, s);
      Page[TFuelField::TotalLaps] = std::to_string(K);
      Page.StopsRequired = stopsText(s);
      setSessionLaps(K);
      Page.ETAGreen = eta(double(K) * g + double(Ceil(s)) * T);
      // Takes the time of the stops and the yellow laps, counted in green laps, off K. With 5
      // yellow laps of 180 s the example gives 40 - 0.67 - 10 + 5 = 34.33, so 34 laps, 29 of them
      // green. Those last 3570 s, so fillYellowUp adds one more and the total is 35.
      int64_t V = Trunc(double(K) - double(Ceil(s)) * Div(T, g) - t * Div(y, g) + t) - t;
      double b = S(double(V), t);
      fillYellowUp(V, b);
      Page.ETAYellow = eta(double(V) * g + t * y + double(Ceil(b)) * T);
      Page.TotalLapswYellow = yellowLapsText(V + t, b);
    } else if (N > 0 && D > 0 && g > 0) {
      int64_t K = 0;
      double s = 0;
      settle(K, s);
      // With both limits given the lap count is an upper bound: if more laps fit into the
      // duration, the race ends at N and the stops are counted again for N.
      if (K > N) {
        K = N;
        s = S(N, 0);
      }
      Page[TFuelField::TotalLaps] = std::to_string(K);
      Page.StopsRequired = stopsText(s);
      setSessionLaps(K);
      Page.ETAGreen = eta(double(K) * g + double(Trunc(s + 1)) * T);
      int64_t V = Ceil(Div(D - t * y, g));
      double b = S(double(V), t);
      // The first count ignores stops; this one takes off their time, with a part of a stop
      // counted as that part of T.
      V = Ceil(Div(D - t * y - double(Ceil(b * T)), g));
      b = S(double(V), t);
      fillYellowUp(V, b);
      int64_t W = V + t;
      // The limit applies to all laps, so the yellow laps are kept and the green ones cut to N -
      // t.
      if (W > N) {
        W = N;
        V = N - t;
        b = S(double(V), t);
      }
      Page.ETAYellow = eta(double(V) * g + t * y + double(Ceil(b)) * T);
      Page.TotalLapswYellow = yellowLapsText(W, b);
    } else if (N > 0) {
      // Without a duration N is fixed, so nothing has to settle. Yellow laps replace green ones
      // within N and change just the stops and the finish time; the session's lap count is not set
      // in this branch.
      const double s = S(N, 0);
      Page[TFuelField::TotalLaps] = std::to_string(N);
      Page.StopsRequired = stopsText(s);
      Page.ETAGreen = eta(double(N) * g + double(Ceil(s)) * T);
      const int64_t V = int64_t(N) - t;
      const double b = S(double(V), t);
      Page.ETAYellow = eta(double(V) * g + t * y + double(Ceil(b)) * T);
      Page.TotalLapswYellow = yellowLapsText(N, b);
    } else {
      Prompts.ShowMessage("TotalLaps or Race Duration Required");
    }
  } catch (const TCalcStop&) {
  }
}

#pragma once
// The driver classification store: one settings file held in memory for the
// whole run ("Drivers.txt" of the data folder). Section "Driver
// Classification" maps a driver's name, as the Stints table spells it, to its
// classification (free text; "" when none). Each window with a "Driver
// Ratings" sub-menu keeps that sub-menu's checks in a section of its own
// (keys: the rating items' names; default checked).
//
// Every classification taken is also written to the file at once (to a
// temporary name, then renamed over the old file), so a program that ends
// without its normal shut-down keeps the ratings given so far. Filter checks
// stay in memory until the write-back at the end of the run.
//
//   OpenDriverClassFile(DataFolder);                    // the main window, as it is made
//   DriverClassFile->SetClassification("Smith John", "Gold");
//   CloseDriverClassFile();                             // the main window, as it goes

#include <memory>
#include <string>

#include "platform/ini/IniFile.h"

class TDriverClassFile {
 public:
  // Reads the file; a missing file is an empty store.
  explicit TDriverClassFile(std::string FileName);

  const std::string& FileName() const { return FIni.FileName(); }
  IniFile& Ini() { return FIni; }
  const IniFile& Ini() const { return FIni; }

  // The driver's classification; "" for a driver without one.
  std::string Classification(const std::string& Driver) const;
  // Takes the classification and writes the file. False (Error set when
  // given) when the file could not be written: the store keeps the value
  // and the old file stays as it was.
  bool SetClassification(const std::string& Driver, const std::string& Classification, std::string* Error = nullptr);

  // A rating item's check in a window's section (default checked).
  bool RatingChecked(const std::string& Section, const std::string& ItemName) const;
  void SetRatingChecked(const std::string& Section, const std::string& ItemName, bool Checked);

  // Writes the whole store back to its file (temporary name, rename).
  bool UpdateFile(std::string* Error = nullptr) { return FIni.UpdateFile(Error); }

 private:
  IniFile FIni;
};

constexpr const char* kDriverClassSection = "Driver Classification";
// The item name of a rating in a "Driver Ratings" sub-menu: "mnu" + the
// rating with every "-" made "_" and every blank removed, made safe as a
// file name ("Silver-Am A" gives "mnuSilver_AmA"); the "All" item is
// "mnuAllRatings".
std::string RatingItemName(const std::string& Rating);
constexpr const char* kAllRatingsItem = "mnuAllRatings";
// The "Driver Ratings" sub-menu itself.
constexpr const char* kRatingsItem = "mnuRatings";

// The one store of the run; null before the main window opens it and after
// it is closed.
extern std::unique_ptr<TDriverClassFile> DriverClassFile;
// The main window: the store from DataFolder + "Drivers.txt".
void OpenDriverClassFile(const std::string& DataFolder);
// A report made before the main window opened the store: the store from
// DataFolder + "DriverClass.txt", only when none is open.
void OpenDriverClassFileForReport(const std::string& DataFolder);
// The main window's end: the store written back, freed and cleared. False
// (Error set) when the file could not be written.
bool CloseDriverClassFile(std::string* Error = nullptr);

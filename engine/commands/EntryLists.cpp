/*
 * Writes the live cars out as entry lists, downloads such lists, and imports them back into the
 * live cars. Saving collects everything under FeedBufferLock in one pass over the cars, into a
 * main text and ini pair plus a pair per class, and writes the new files after releasing it.
 * Downloading goes through a temporary file that replaces the current copy only once it is
 * complete. Both directions use IsProgramFile to keep a class name from landing on one of the
 * program's own files.
 */
#include "engine/commands/EntryLists.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "common/Cp1252.h"
#include "engine/commands/PathNames.h"
#include "common/DataFolder.h"
#include "common/FileNames.h"
#include "common/MemoryStream.h"
#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"
#include "model/EntryList.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "store/SessionDatabase.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The error_code overload does not throw on a file system error; a path that cannot be examined
// counts as missing.
bool Exists(const std::string& Path) {
  std::error_code Ec;
  return std::filesystem::exists(Path, Ec);
}

// Moves an existing file to its time-stamped backup, unless that backup is
// taken already; failures are ignored (the file is then overwritten).
void MoveAside(const std::string& Path, TDateTime At) {
  if (!Exists(Path)) return;
  // The extension is replaced, not kept, so EntryList.txt and EntryList.ini map to the same backup
  // name within one second. The check below then leaves the second file where it is.
  const std::string Backup = WithExtension(Path, "_" + FormatDateTime("yyyy-mm-dd_hhnnss", At) + ".bak");
  if (Exists(Backup)) return;
  std::rename(Path.c_str(), Backup.c_str());
}

// Reads the live ClassList, so call it with FeedBufferLock held. An index outside the list, such
// as -1, gives an empty name.
std::string ClassNameOf(const TCompetitorInfo& C) {
  if (C.ClassIndex >= 0 && C.ClassIndex < static_cast<int32_t>(ClassList.size())) return ClassList[C.ClassIndex].Name;
  return {};
}

// The car number is the section name, so a car without a number must be filtered out by the
// caller. NumDrivers tells a reader how many key groups follow; they count from 0, so two drivers
// give Driver0_ and Driver1_ keys.
void WriteSection(IniFile& Ini, const TCompetitorInfo& C) {
  const std::string& S = C.Number;
  Ini.WriteString(S, "ClassName", ClassNameOf(C));
  Ini.WriteString(S, "Residence", Trim(C.HomeTown));
  Ini.WriteString(S, "Driver", Trim(C.FirstName + " " + C.LastName));
  Ini.WriteString(S, "Team", C.TeamName);
  Ini.WriteString(S, "Make", C.Make);
  Ini.WriteString(S, "Sponsor", C.Sponsor);
  Ini.WriteInteger(S, "NumDrivers", static_cast<int32_t>(C.Drivers.size()));
  for (size_t N = 0; N < C.Drivers.size(); ++N) {
    const std::string Key = "Driver" + std::to_string(N) + "_";
    Ini.WriteString(S, Key + "DisplayName", C.Drivers[N].DisplayName);
    Ini.WriteString(S, Key + "Hometown", C.Drivers[N].Hometown);
    Ini.WriteString(S, Key + "Nationality", C.Drivers[N].Nationality);
    Ini.WriteString(S, Key + "Grade", C.Drivers[N].Grade);
  }
}

void SaveText(const std::string& Path, const std::string& Text) {
  // The byte count must come from the converted string, which can be shorter than the text: "é" is
  // two bytes in UTF-8 and one in Windows-1252.
  const std::string Bytes = Utf8ToCp1252(Text);
  TMemoryStream Stream;
  Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Stream.SaveToFile(Path);
}

// Turns the false result of UpdateFile into an exception, so a failed save ends WriteEntryList
// instead of passing unnoticed. The file name stands in when no error text was given.
void SaveIni(IniFile& Ini) {
  std::string Error;
  if (!Ini.UpdateFile(&Error)) throw EFileStreamError(Error.empty() ? "Cannot write " + Ini.FileName() : Error);
}

// Success means the file is gone afterwards, so a file that never existed also counts as removed.
bool RemoveFile(const std::string& Path) {
  std::error_code Ec;
  std::filesystem::remove(Path, Ec);
  return !Exists(Path);
}

bool MoveFile(const std::string& From, const std::string& To) {
  std::error_code Ec;
  std::filesystem::rename(From, To, Ec);
  return !Ec;
}

}  // namespace

std::string EntryListLine(const TCompetitorInfo& C) {
  std::string Driver;
  // A semicolon in the home town together with a slash in the last name selects the home town
  // field as the complete driver text. Otherwise Ann, Lee and Rome become "Ann Lee,Rome".
  if (C.HomeTown.find(';') != std::string::npos && C.LastName.find('/') != std::string::npos)
    Driver = Trim(C.HomeTown);
  else
    Driver = Trim(C.FirstName + " " + C.LastName + "," + C.HomeTown);
  // Seven fixed fields come first, the last being the driver count, then four per driver: a car
  // with two drivers has 15 fields.
  std::string Line = C.Number + "|" + ClassNameOf(C) + "|" + Driver + "|" + C.TeamName + "|" + C.Make + "|" +
                     C.Sponsor + "|" + std::to_string(C.Drivers.size());
  for (const TTeamDriver& D : C.Drivers)
    Line += "|" + D.DisplayName + "|" + D.Hometown + "|" + D.Nationality + "|" + D.Grade;
  return Line;
}

bool IsProgramFile(const std::string& Name) {
  std::string Settings = NameOf(SettingsBase);
  // Without the test for an empty base, a file named just ".ini" would count as the settings file.
  if (!Settings.empty() && SameText(Name, Settings + ".ini")) return true;
  static const char* const Own[] = {"logging.config",  "_logging.config",   "ClassColors.ini",   "ClassMenus.ini",
                                    "FuelEconomy.ini", "PracticeTimes.ini", "CurrentPoints.txt", "Korvane.ini"};
  for (const char* O : Own)
    if (SameText(Name, O)) return true;
  // The size check keeps the subtraction from wrapping around on names shorter than four
  // characters. "CarColorsGT.ini" matches, "CarColors.txt" does not.
  return StartsText("CarColors", Name) && SameText(Name.substr(Name.size() >= 4 ? Name.size() - 4 : 0), ".ini");
}

// Keeps only what stands before the first slash, so "GT3 / Pro" with ".txt" becomes "GT3.txt". An
// empty result means no usable name, and callers must test for it.
std::string EntryListFileName(const std::string& ClassName, const std::string& Extension) {
  std::string Base = ClassName;
  if (const size_t Slash = Base.find('/'); Slash != std::string::npos) Base = Trim(Base.substr(0, Slash));
  Base = CleanFileName(Base);
  if (Base.empty() || Base == "." || Base == "..") return {};
  return Base + Extension;
}

void WriteEntryList(const std::string& Path, TDateTime At) {
  const std::string Folder = FolderOf(Path);
  const std::string Stamp = "Entry List saved at " + FormatDateTime("yyyy-mm-dd h:nn:ss", At) + "\r\n";
  MoveAside(Path, At);
  IniFile Main(WithExtension(Path, ".ini"));
  std::string MainText;
  struct TClassFiles {
    bool Write = false;
    std::string Text;
    IniFile Ini;
  };
  // Runs parallel to ClassList, so a car's ClassIndex addresses both. A class whose ini or text
  // name belongs to the program keeps Write false, and its cars appear in the main list only.
  std::vector<TClassFiles> Classes;
  {
    Guard Lock(FeedBufferLock);
    Classes.resize(ClassList.size());
    for (size_t I = 0; I < ClassList.size(); ++I) {
      const std::string Ini = SafeFileName(ClassList[I].Name + ".ini");
      const std::string Txt = SafeFileName(ClassList[I].Name + ".txt");
      if (IsProgramFile(Ini) || IsProgramFile(Txt)) continue;
      Classes[I].Write = true;
      MoveAside(Folder + Ini, At);  // each class ini starts empty
      Classes[I].Ini = IniFile(Folder + Ini);
    }
    for (const TCompetitorInfo& C : LiveCompetitors) {
      if (C.Number.empty()) continue;
      const std::string Line = EntryListLine(C) + "\r\n";
      WriteSection(Main, C);
      MainText += Line;
      if (C.ClassIndex >= 0 && C.ClassIndex < static_cast<int32_t>(Classes.size()) && Classes[C.ClassIndex].Write) {
        WriteSection(Classes[C.ClassIndex].Ini, C);
        Classes[C.ClassIndex].Text += Line;
      }
    }
  }
  // The lock is already released here, so slow disk writes do not block the feed. SaveIni throws
  // on failure, so a main ini that cannot be written leaves the class files unwritten.
  SaveText(Path, MainText + Stamp);
  SaveIni(Main);
  for (TClassFiles& F : Classes) {
    if (!F.Write) continue;
    SaveText(WithExtension(F.Ini.FileName(), ".txt"), F.Text + Stamp);
    SaveIni(F.Ini);
  }
}

// Without Prompts the list goes to EntryList.txt in the data folder unasked. A cancelled dialog
// returns an empty path and writes nothing.
std::string SaveEntryList(IUserPrompts* Prompts) {
  std::string Path = DataFolder + "EntryList.txt";
  if (Prompts) {
    TFileRequest Request;
    Request.Caption = "Open Entry List";
    Request.Folder = DataFolder;
    Request.Filter = "EntryList (*.txt);;All Files (*)";
    Request.DefaultExt = "txt";
    Path.clear();
    if (!Prompts->SaveFileDialog(Request, Path)) return {};
  }
  WriteEntryList(Path, Now());
  return Path;
}

// Path in the result is set only after the new file has taken its final name, so an empty Path
// means failure. Messages alone do not: a leftover temporary file or backup that cannot be removed
// is reported and the download still goes on.
TDownloadResult DownloadFile(const std::string& Url, const std::string& Folder, const std::string& LocalName,
                             const TNetOptions& Options) {
  TDownloadResult R;
  const std::string File = Folder + LocalName;
  const std::string Temp = WithExtension(File, ".tmp");
  const std::string Backup = WithExtension(File, ".bak");
  if (Exists(Temp) && !RemoveFile(Temp))
    R.Messages.push_back("Could not download file. Please restart the software and try again.");
  R.Announcements.push_back("Downloading " + Url + " to " + File);
  const TNetResult Got = HttpsGetToFile(Url, Temp, Options);
  if (!Got.Ok) {
    // An error page or a half-received body never replaces the current copy.
    RemoveFile(Temp);
    R.Announcements.push_back(Url + " not found.");
    return R;
  }
  // The current copy is moved to the backup name only after the transfer succeeded; a failed
  // download returns above without touching it.
  if (Exists(File)) {
    if (Exists(Backup) && !RemoveFile(Backup))
      R.Messages.push_back("Could not delete previous update file " + Backup + ".\r\n" +
                           "Please rename or delete the file and try to download the update again.");
    if (!MoveFile(File, Backup))
      R.Messages.push_back("Could not rename " + File + ".\r\n" +
                           "Please rename or delete the file and try to download the update again.");
  }
  if (!MoveFile(Temp, File)) {
    R.Messages.push_back("Could not rename " + Temp + ".\r\n" + "Please try to download the update again.");
    RemoveFile(Temp);
    return R;
  }
  R.Path = File;
  return R;
}

std::vector<TEntryListFile> EntryListFiles(const std::string& Base, const std::vector<std::string>& ClassNames) {
  std::string Root = Base;
  while (!Root.empty() && Root.back() == '/') Root.pop_back();
  Root += "/Logfiles/ORVA/Archive/";
  std::vector<TEntryListFile> Files = {{Root + "EntryList.txt", "EntryList.txt"},
                                       {Root + "EntryList.ini", "EntryList.ini"}};
  // Each class adds two entries, so three classes give eight files in all. The address carries the
  // full class name, while the local name is the shortened one and may be empty.
  for (const std::string& Name : ClassNames)
    for (const char* Ext : {".txt", ".ini"})
      Files.push_back({Root + PercentEncode(Name + Ext), EntryListFileName(Name, Ext)});
  return Files;
}

// Returns copies, so the names can be used after the lock is released, for instance during a long
// download.
std::vector<std::string> LiveClassNames() {
  Guard Lock(FeedBufferLock);
  std::vector<std::string> Names;
  for (const TClassLeader& C : ClassList) Names.push_back(C.Name);
  return Names;
}

TDownloadResult DownloadEntryLists(const std::string& Base, const std::vector<std::string>& ClassNames,
                                   const std::string& Folder, const TNetOptions& Options) {
  TDownloadResult All;
  for (const TEntryListFile& F : EntryListFiles(Base, ClassNames)) {
    // Checked between files; what was gathered so far is still returned.
    if (Options.Abort && Options.Abort->load()) break;
    // Tested per file, not per class: a class named "ClassColors" has its ini refused, but its
    // text file is still fetched.
    if (F.LocalName.empty() || IsProgramFile(F.LocalName)) {
      All.Announcements.push_back(F.Url + " not downloaded: " +
                                  (F.LocalName.empty() ? std::string("no usable file name.")
                                                       : F.LocalName + " is one of the program's own files."));
      continue;
    }
    // A failed file only adds its messages, and the loop goes on to the next one.
    TDownloadResult R = DownloadFile(F.Url, Folder, F.LocalName, Options);
    All.Announcements.insert(All.Announcements.end(), R.Announcements.begin(), R.Announcements.end());
    All.Messages.insert(All.Messages.end(), R.Messages.begin(), R.Messages.end());
    if (!R.Path.empty()) All.Announcements.push_back("Downloaded " + R.Path);
  }
  return All;
}

void ImportEntryLists() {
  Guard Lock(FeedBufferLock);
  // Comes before the loop so that no car is imported from files remembered earlier.
  ForgetEntryListFiles();
  for (TCompetitorInfo& C : LiveCompetitors) ImportEntryList(C);
}

/*
 * Fills in a car's team, equipment and driver data from a per-class file in the data folder.
 * ImportEntryList turns the class name into a file name and hands the car to the ini reader or,
 * when there is no ini file, to the text reader, which finds the car's line and splits it by the
 * layout its delimiter implies. Cars are matched by CarNumber in both formats. Whether a file
 * exists is answered from a remembered table, so repeated imports skip that check on the disk.
 */
#include "model/EntryList.h"

#include <fstream>
#include <unordered_map>

#include "common/FileNames.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"
#include "common/Tokens.h"
#include "model/DataFiles.h"
#include "model/LiveClasses.h"
#include "platform/ini/IniFile.h"

namespace {

// Drivers counts beyond this are not an entry list but a damaged file.
constexpr int32_t kMaxEntryDrivers = 100;

// Removes every quote in the text, not just an enclosing pair.
std::string WithoutQuotes(std::string text) {
  std::erase(text, '"');
  return text;
}

void ImportFromIni(TCompetitorInfo& c, const std::string& path) {
  IniFile ini(path);
  // The section is the car's shown number, both when testing for it and
  // when reading from it.
  const std::string& section = c.CarNumber;
  if (!ini.SectionExists(section)) return;
  // The current value is passed as the default, so a key absent from the section changes nothing.
  c.TeamName = ini.ReadString(section, "Team", c.TeamName);
  c.Make = ini.ReadString(section, "Make", c.Make);
  c.Sponsor = ini.ReadString(section, "Sponsor", c.Sponsor);
  const int32_t count = ini.ReadInteger(section, "NumDrivers", int32_t(c.Drivers.size()));
  // A count outside 0 to 100 is ignored and the present drivers are still read. Growing adds blank
  // drivers; shrinking drops the last ones.
  if (count >= 0 && count <= kMaxEntryDrivers) c.Drivers.resize(size_t(count));
  for (size_t i = 0; i < c.Drivers.size(); ++i) {
    TTeamDriver& d = c.Drivers[i];
    // Keys count from zero: the first driver's name is under "Driver0_DisplayName".
    const std::string prefix = "Driver" + std::to_string(i) + "_";
    d.DisplayName = ini.ReadString(section, prefix + "DisplayName", d.DisplayName);
    d.Hometown = ini.ReadString(section, prefix + "Hometown", d.Hometown);
    d.Nationality = ini.ReadString(section, prefix + "Nationality", d.Nationality);
    d.Grade = ini.ReadString(section, prefix + "Grade", d.Grade);
  }
}

void ReadQuotedLine(TCompetitorInfo& c, std::string line, const std::string& delim) {
  if (WithoutQuotes(NextToken(line, delim)) != c.CarNumber) return;
  // Indexed by column counted from 1, the car number being column 1; columns 2 to 8 are read only
  // to step past them.
  std::string fields[17];
  for (int f = 2; f <= 16; ++f) fields[f] = WithoutQuotes(NextToken(line, delim));
  c.Make = Trim(fields[9]);
  c.Country = Trim(fields[10]);
  c.TeamName = Trim(fields[11]);
  c.Sponsor = Trim(fields[12]);
  c.HomeTown = Trim(fields[13]);
  c.Chassis = Trim(fields[14]);
  c.Engine = Trim(fields[15]);
  c.Tires = Trim(fields[16]);
}

void ReadBarLine(TCompetitorInfo& c, std::string line) {
  const std::string delim = "|";
  if (WithoutQuotes(NextToken(line, delim)) != c.CarNumber) return;
  NextToken(line, delim);
  NextToken(line, delim);
  c.TeamName = Trim(WithoutQuotes(NextToken(line, delim)));
  const std::string make = Trim(WithoutQuotes(NextToken(line, delim)));
  // A make already contained in the car's longer text is not put over it: "Ford" leaves "Ford
  // Mustang" alone.
  if (!make.empty() && c.Make.find(make) == std::string::npos) c.Make = make;
  c.Sponsor = Trim(WithoutQuotes(NextToken(line, delim)));
  const int32_t count = StrToIntDef(Trim(WithoutQuotes(NextToken(line, delim))), 0);
  if (count < 1 || count > 9) return;
  // Drivers already present keep their slots, so the blank fields tested below leave their earlier
  // values standing.
  c.Drivers.resize(size_t(count));
  size_t read = 0;
  while (!line.empty() && read < c.Drivers.size()) {
    TTeamDriver& d = c.Drivers[read];
    d.DisplayName = WithoutQuotes(NextToken(line, delim));
    const std::string hometown = Trim(WithoutQuotes(NextToken(line, delim)));
    const std::string nationality = Trim(WithoutQuotes(NextToken(line, delim)));
    const std::string grade = Trim(WithoutQuotes(NextToken(line, delim)));
    if (!hometown.empty()) d.Hometown = hometown;
    if (!nationality.empty()) d.Nationality = nationality;
    if (!grade.empty()) d.Grade = grade;
    ++read;
  }
  // A line that ends early yields fewer drivers than it announced; the slots not filled are
  // dropped.
  c.Drivers.resize(read);
}

void ImportFromText(TCompetitorInfo& c, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string line;
  if (!std::getline(in, line)) return;
  // The stream is binary, so a CRLF line still ends in a carriage return here.
  auto chomp = [](std::string& s) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
  };
  chomp(line);
  const std::string delim = line.find('|') != std::string::npos    ? "|"
                            : line.find('\t') != std::string::npos ? "\t"
                                                                   : ",";
  const bool bar = delim == "|";
  // The closing bar or quote is part of the marker, so car 1 does not match the line of car 12.
  const std::string marker = bar ? c.CarNumber + "|" : "\"" + c.CarNumber + "\"";
  // The first line is tested too, so a file without a header line also works.
  do {
    chomp(line);
    if (line.compare(0, marker.size(), marker) == 0) {
      if (bar)
        ReadBarLine(c, line);
      else
        ReadQuotedLine(c, line, delim);
      return;
    }
  } while (std::getline(in, line));
}

// Whether each entry-list file exists, as last seen: the decoder imports the
// lists on every car record, and a look at the disk per record costs more
// than the record. Forgotten when the data folder changes and by
// ForgetEntryListFiles.
struct TKnownFiles {
  std::string Folder;
  std::unordered_map<std::string, bool> Exists;
};

TKnownFiles& KnownFiles() {
  static TKnownFiles known;
  return known;
}

bool EntryListFileExists(const std::string& path) {
  TKnownFiles& known = KnownFiles();
  // Paths are built from the folder, so answers for the old one are of no use after a change.
  if (known.Folder != DataFolder) {
    known.Exists.clear();
    known.Folder = DataFolder;
  }
  const auto it = known.Exists.find(path);
  if (it != known.Exists.end()) return it->second;
  const bool exists = DataFileExists(path);
  // Absence is remembered as well: a file created later stays unseen until the table is cleared.
  known.Exists.emplace(path, exists);
  return exists;
}

}  // namespace

void ForgetEntryListFiles() { KnownFiles().Exists.clear(); }

void ImportEntryList(TCompetitorInfo& c) {
  // The name found through the class index is stored in the car, so it remains after the import.
  if (c.ClassName.empty() && c.ClassIndex >= 0 && c.ClassIndex < int32_t(ClassList.size())) {
    c.ClassName = ClassList[c.ClassIndex].Name;
  }
  if (c.ClassName.empty()) return;
  std::string className = c.ClassName;
  // "GT3 / Am" gives "GT3".
  if (auto slash = className.find('/'); slash != std::string::npos) className = Trim(className.substr(0, slash));
  const std::string fileName = CleanFileName(className);
  if (fileName.empty()) return;
  const std::string base = DataFilePath(fileName);
  if (const std::string ini = base + ".ini"; EntryListFileExists(ini)) {
    ImportFromIni(c, ini);
    // An ini file without this car's section still ends the search; the text file is not tried.
    return;
  }
  if (const std::string txt = base + ".txt"; EntryListFileExists(txt)) ImportFromText(c, txt);
}

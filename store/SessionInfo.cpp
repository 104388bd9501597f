/*
 * Moves the track of a session between the live model and the database. A save writes the session
 * row first, then the section rows in one transaction, then the aliases; an exception from either
 * table step ends it before the aliases. A load takes one session row into LiveSession and
 * TrackData, then turns the same table object to the section rows, sorts them into lists by name
 * and hands over to BuildTrackSections. Section lengths are inches in the database and miles in
 * memory, so both directions share one factor.
 */
#include "store/SessionInfo.h"

#include <cctype>

#include "common/Numeric.h"
#include "model/Classes.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/TrackSections.h"
#include "model/DebugLog.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/IniNames.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

namespace {

constexpr double kInchesPerMile = 63360.0;

// A stored track length above 100 was written in thousandths of a mile.
double TrackLengthOf(const DbValue& value) {
  double length = value.AsFloat();
  // 2500 becomes 2.5, while 2.5 and exactly 100 pass unchanged.
  return length > 100 ? length / 1000.0 : length;
}

// Only the text is put in capitals, so the prefix must be given in capitals or it cannot match. A
// text shorter than the prefix fails. The cast keeps toupper defined for bytes above 127.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// A section's alias in the track definition file, unless its name cannot be a
// key there (a name from the feed holding "=", a bracket or a control
// character would break the file or forge another key): then one line in
// the diagnostic log.
void WriteAlias(IniFile& definition, const TSectionData& section) {
  if (section.Name.empty()) return;
  const std::string problem = TrackDefinitionNameProblem(section.Name);
  if (!problem.empty()) {
    DebugLog("Track definition: alias of \"" + IniNameForLog(section.Name) + "\" not written (the name " + problem + ")");
    return;
  }
  definition.WriteString("Alias", section.Name, section.Alias);
}

}  // namespace

void SaveSessionInfo() {
  const std::string definitionFile = TrackDefinitionFileName();
  IniFile definition(definitionFile);

  if (SessionInfoTable) {
    DbTable& info = *SessionInfoTable;
    if (info.TableName() != "SessionInfo") {
      info.Close();
      info.SetTableName("SessionInfo");
    }
    if (!info.Active()) info.Open();
    // Looking the session code up first means a second save edits the row of the first instead of
    // adding another.
    if (info.Locate("SessionCode", {LiveSession.SessionCode})) {
      info.Edit();
    } else {
      info.Insert();
    }
    try {
      TSessionInfoRow row;
      row.SessionCode = LiveSession.SessionCode;
      row.Venue = TrackData.Venue;
      row.TrackLength = TrackData.Length;
      row.Sections = TrackData.Sections;
      row.TrackName = TrackData.TrackName;
      SetColumns(info, std::move(row));
    } catch (...) {
      info.Post();  // the row is posted with what was set
      // The rethrow ends the save here, so the section rows and SectionsSaved stay as they were.
      throw;
    }
    info.Post();
  }
  // Starts as true; a section without a start or end line, or a failed write, lowers it below.
  TrackData.SectionsSaved = true;

  if (SectionInfoTable) {
    DbTable& sections = *SectionInfoTable;
    // The old rows go in the same transaction the new ones come in: a row
    // the database refuses rolls both back, and the rows stay as they were.
    sections.Close();
    DbTransaction transaction(*sections.Database());
    try {
      // No session code limits the emptying, and the load reads the table without such a filter
      // too.
      sections.EmptyTable();
      sections.Open();
      for (size_t i = 0; i < TrackData.SectionList.size(); ++i) {
        const TSectionData& section = TrackData.SectionList[i];
        sections.Insert();
        TSectionInfoRow row;
        row.SessionCode = LiveSession.SessionCode;
        row.ID = static_cast<int64_t>(i);
        row.Name = section.Name;
        // 0.25 miles is stored as 15840 inches, and the load divides it back to 0.25. Rounding to
        // whole inches can shift a length by up to half an inch.
        row.Length = RoundHalfEven(section.Length * kInchesPerMile);
        row.Start = section.StartLine;
        row.End = section.EndLine;
        SetColumns(sections, std::move(row));
        sections.Post();
        // Such a section is still stored and committed; only the flag records that a line is
        // absent.
        if (section.StartLine.empty() || section.EndLine.empty()) TrackData.SectionsSaved = false;
      }
    } catch (...) {
      // A row refused midway leaves the table in its insert state, so the pending row is dropped
      // before the rollback.
      if (sections.State() == DbState::Insert) sections.Cancel();
      transaction.Rollback();
      TrackData.SectionsSaved = false;
      throw;
    }
    transaction.Commit();
  }
  if (definitionFile.empty()) return;
  // A definition file that is there but did not read keeps what it holds.
  if (!definition.LoadError().empty()) {
    DebugLog("Track definition: the aliases are not written, the file did not read: " + definition.LoadError());
    return;
  }
  for (const auto& section : TrackData.SectionList) WriteAlias(definition, section);
  std::string error;
  // A failure here is logged, not thrown: the database rows are already committed and stand.
  if (!definition.UpdateFile(&error)) DebugLog("Track definition: the aliases are not written: " + error);
}

void LoadSessionInfo(DbTable& Table) {
  // An open SessionInfo table keeps its position, which lets ReadSessionInfoRow pick a row by
  // start time before calling.
  if (!Table.Active() || Table.TableName() != "SessionInfo") {
    Table.Close();
    Table.SetTableName("SessionInfo");
    Table.Open();
    Table.First();
  }
  // A missing column or a null leaves the field with its earlier value, so files lacking some
  // columns still load.
  auto read = [&](const char* column, auto apply) {
    if (!Table.HasField(column)) return;
    DbValue value = Table.Get(column);
    if (!value.IsNull()) apply(value);
  };
  read("TrackName", [](const DbValue& v) { LiveSession.TrackName = v.AsString(); });
  read("TrackLength", [](const DbValue& v) { LiveSession.TrackLength = TrackLengthOf(v); });
  read("PitLaps", [](const DbValue& v) { LiveSession.PitLaps = v.AsInt32(); });
  read("StartTime", [](const DbValue& v) { LiveSession.StartTime = v.AsInt32(); });
  read("StartDate", [](const DbValue& v) { LiveSession.StartDate = v.AsInt32(); });
  read("StartDateTime", [](const DbValue& v) { LiveSession.StartDateTime = v.AsFloat(); });
  read("Venue", [](const DbValue& v) { LiveSession.RunDescription = v.AsString(); });

  read("TrackLength", [](const DbValue& v) { TrackData.Length = TrackLengthOf(v); });
  read("TrackName", [](const DbValue& v) { TrackData.TrackName = v.AsString(); });
  read("SessionCode", [](const DbValue& v) { TrackData.SessionCode = v.AsString(); });
  read("Venue", [](const DbValue& v) { TrackData.Venue = v.AsString(); });
  // Must follow the Venue read. It is worked out even when that column gave nothing, then from the
  // venue already held.
  TrackData.OvalTrack = TrackData.Venue == "O" || TrackData.Venue == "I";
  read("Sections", [](const DbValue& v) { TrackData.Sections = v.AsInt32(); });

  Table.Close();
  // ReadSessionInfoRow sets a StartDateTime index on this same object, so the index fields are
  // cleared before the switch to SectionInfo.
  Table.SetIndexFieldNames("");
  Table.SetTableName("SectionInfo");
  Table.Open();
  Table.First();

  // With no section rows the lists in memory and the section number read above are kept.
  if (!Table.IsEmpty()) {
    int32_t count = 0;
    TrackData.LSections = TrackData.SPSections = TrackData.SSections = 0;
    TrackData.SectionList.clear();
    TrackData.TimeLines.clear();
    TrackData.TrackDefinition.clear();
    TrackData.SpareDefinition.clear();
    for (Table.First(); !Table.Eof(); Table.Next()) {
      const std::string name = Table.Get("Name").AsString();
      if (name.empty()) continue;
      int32_t index = FindSection(name);
      if (index < 0) {
        TrackData.SectionList.emplace_back();
        index = static_cast<int32_t>(TrackData.SectionList.size()) - 1;
      }
      TSectionData& section = TrackData.SectionList[index];
      section.Name = name;
      section.Length = Table.Get("Length").AsFloat() / kInchesPerMile;
      const DbValue start = Table.Get("Start"), end = Table.Get("End");
      if (!start.IsNull()) section.StartLine = start.AsString();
      if (!end.IsNull()) section.EndLine = end.AsString();
      section.StartDistance = -1;
      section.EndDistance = -1;
      // The type must be empty here, because the last test of the loop takes an empty type to mean
      // that no other kind matched.
      section.SectionType.clear();
      if (name.size() == 3 && StartsWithNoCase(name, "S") && !StartsWithNoCase(name, "SPS") &&
          !StartsWithNoCase(name, "SPD")) {
        ++TrackData.SSections;
        // The counter restarts at 0 for each load, so the first match cuts an older, longer list
        // down to one entry.
        TrackData.StandardSections.resize(TrackData.SSections);
        // Set before the copy below, so the copied entry carries the type too.
        section.SectionType = "S";
        TrackData.StandardSections.back() = section;
      }
      if (name.size() == 3 && StartsWithNoCase(name, "SP")) {
        ++TrackData.SPSections;
        TrackData.SpeedTraps.resize(TrackData.SPSections);
        section.SectionType = "T";
        TrackData.SpeedTraps.back() = section;
      }
      // Tests for a capital P at any name length; indexing is valid because empty names were
      // skipped above.
      if (name[0] == 'P') {
        section.SectionType = "P";
        TSectionData pit;
        pit.Name = name;
        pit.StartLine = section.StartLine;
        pit.Length = section.Length;
        pit.EndLine = section.EndLine;
        pit.SectionValue = 0;
        pit.Active = true;
        pit.SectionType = "P";
        pit.StatusCode = "U";
        pit.StartDistance = 0;
        TrackData.PitSections.push_back(pit);
      }
      if (section.SectionType.empty()) {
        ++TrackData.LSections;
        section.SectionType = "L";
      }
      ++count;
    }
    TrackData.Sections = count;
    try {
      // Runs once all rows are in and typed; an exception does not stop the load.
      BuildTrackSections();
    } catch (...) {
      // The stored sections stay as read.
    }
  }
  TrackData.SectionsSaved = true;
}

void LoadSessionInfo() {
  // Without an open database this returns quietly and leaves the model unchanged.
  if (!SessionDatabase || !SessionDatabase->IsOpen()) return;
  DbTable table(SessionDatabase, "SessionInfo");
  LoadSessionInfo(table);
}

#pragma once
// The session database: one database file per session ("VnK") with its nine
// session tables, and the weather database ("Weather") with its one table.
//
// OpenSessionDatabase opens (or creates) the file and binds the global table
// handles below to it; the handles keep their addresses for the whole run,
// so a caller may keep the pointers, but not a row position or a filter
// across a call. Before the first call every pointer is null.
//
// Column widths given by the definitions are kept as sizes only: a longer
// text is stored whole, so keys stay unique and a status such as "TOWLAP"
// reads back as written.

#include <functional>
#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"

// The folder of the database files, ending with "/" once set ("" = the
// current folder). OpenSessionDatabase moves it to DataFolder + "databases/"
// when no database file can be created in it.
extern std::string DatabasesFolder;
// The main settings file is SettingsBase + ".ini" (else the executable's
// path with ".ini"); OpenSessionDatabase reads [Database] InMemory from it.
extern std::string SettingsBase;

extern DbDatabase* SessionDatabase;  // database name "VnK"
extern DbDatabase* WeatherDatabase;  // database name "Weather"

extern DbTable* CompetitorsTable;      // "Competitors", index "Number"
extern DbTable* SessionTable;          // "Session", index "Rank"
extern DbTable* SessionLogTable;       // "SessionLog", index "Rank"
extern DbTable* SessionInfoTable;      // "SessionInfo", index "Primary"
extern DbTable* SectionInfoTable;      // "SectionInfo", index "Primary"
extern DbTable* SectionLogTable;       // "SectionLog", index "Primary"
extern DbTable* LineCrossingLogTable;  // "LineCrossingLog", index "Primary"
extern DbTable* StintsTable;           // "Stints", index "Primary"
extern DbTable* FlagTimesTable;        // "FlagTimes", index "TOD"
extern DbTable* WeatherTable;          // "Weather" (weather database), index "TOD"

// Ad-hoc query on the session database (bound by OpenSessionDatabase).
extern DbQuery* SessionQuery;

// Opens FileName (in DatabasesFolder when it has no folder) as the session
// database, emptying the nine session tables when Empty is set, and the
// weather database; see the comments in the source for the fallbacks. A
// failure to create a file is shown as a message; other failures (a table
// that cannot be created or opened) are thrown as DbError.
void OpenSessionDatabase(const std::string& FileName, bool Empty);

// Closes every table handle and both databases (at shut-down).
void CloseSessionDatabase();

// The call the time card commands and windows make before their first
// refresh. The session keeps no time-card table, so nothing is built and
// nothing is read back: it is a hook for those windows, with no work yet.
void TimeCardQuery(bool Flag);

// The nine session tables in the order they are set up.
const std::vector<std::string>& SessionTableNames();
// Fills the table's field and index definitions for the session or weather
// table of its name (the "RRank" index of Session and SessionLog included);
// false for another name.
bool DefineSessionTable(DbTable& table);
// The index of the current standing order: Laps, then ElapsedTime descending.
DbIndexDef RRankIndex();
// The index current after opening, by table name ("" when unknown).
std::string DefaultIndexName(const std::string& tableName);

// The text of the message boxes of the session store. The shell installs a
// sink that shows it; without one the text goes to the diagnostic log.
using TStoreMessageSink = std::function<void(const std::string& Text)>;
TStoreMessageSink SetStoreMessageSink(TStoreMessageSink Sink);
void ShowStoreMessage(const std::string& Text);
// Progress of long store work for the main window's caption; the shell's
// sink also lets pending window messages run. Without one it is dropped.
TStoreMessageSink SetStoreCaptionSink(TStoreMessageSink Sink);
void ShowStoreCaption(const std::string& Text);

// Database helpers.
// Copies every table of the source database into the file (created when
// missing), replacing tables of the same names there.
void CopyDatabaseTables(const std::string& FileName, DbDatabase& Source);
// The table's index over the first field and, when not empty, the second,
// each written as a field name optionally followed by " DESC", without
// regard to case; created when the table has none. Returns its name.
std::string FindOrCreateSortIndex(const std::string& FirstField, const std::string& SecondField, DbTable& Table);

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
// weather database. A file that cannot be created is tried in the folder
// "databases" of DataFolder; a file that another running copy of the program
// holds is left to it and the same name with "_" + process id + ".abs" is
// used instead (with a line in the diagnostic log). Any other failure (a
// damaged or read-only file, a full disk) leaves the session database
// closed, removes what the call made, and is announced ("the session is NOT
// being stored"); the next call, or RetryOpenSessionDatabase, tries again
// and announces when the session is stored again. True when the session
// database is open. Failures of the weather database are shown and leave
// the session tables usable.
bool OpenSessionDatabase(const std::string& FileName, bool Empty);

// As OpenSessionDatabase(FileName, false), for a stored session to be loaded
// (File > Restore Session), without the wait for the file that was open: the
// last close of that file copies what is left of its write-ahead log into it
// and removes the log, which after a long race holds the closing thread for
// a fifth of a second and more. A connection of its own keeps that file open
// through the switch, and a thread of its own closes it afterwards (the
// file's last close then, unless the switch opened the same file again,
// which then goes on with the log as it is). The file is whole on its own
// once that close is done; the next open or close of the session database
// waits for it first.
bool OpenSessionDatabaseToLoad(const std::string& FileName);
// What runs the close of a file let go of by OpenSessionDatabaseToLoad (by
// default a thread of its own; empty sets that back): a test holds the close
// to look at the file before it and runs it later. Returns the one before.
using TSessionFileCloser = std::function<void(std::function<void()> Close)>;
TSessionFileCloser SetSessionFileCloser(TSessionFileCloser Closer);

// Opens exactly FileName, an existing file, as the session database (its
// tables emptied when Empty), for a caller that chose the path: no other
// folder or name is tried, no session database file is made, and a failure
// is not announced; false with the reason in Error, the session database
// closed and nothing this call made left behind.
bool OpenExactSessionDatabase(const std::string& FileName, bool Empty, std::string* Error);

// Empties the nine session tables of the open session database in one
// transaction and sets every table handle back as an emptying open leaves it:
// the table's current index, no filter, open at its first row; the query has
// been closed, and the opening counts as a new, emptied one. The file, the
// connection and the weather database stay as they are. False, with the
// rows as they were, when no session database is open or a table cannot be
// emptied. For a caller that starts one session after another on the same
// file without the cost of opening it again.
bool EmptyOpenSessionTables();

// Opens the file the last OpenSessionDatabase was asked for, as it was asked.
bool RetryOpenSessionDatabase();
// Whether the session database is open (the session is being stored), and,
// when the last open failed, what failed.
bool SessionDatabaseStored();
std::string SessionStoreProblem();
// A number that grows with every successful open of the session database,
// and whether that open emptied its tables: writes kept for the database of
// an earlier opening belong to it only while it was not emptied since.
uint64_t SessionDatabaseOpening();
bool SessionDatabaseOpenedEmptied();

// Opens exactly the chosen file as the session database, not emptied, for a
// stored session to be loaded from it: no other folder or name is tried and
// no file is made. The file is first tried on a database object of its own
// (it must be an existing, whole, writable session database that no other
// copy of the program holds, and Check, when given, must find nothing
// wrong with it: Check returns the problem or ""); when anything fails, the
// session database that was open stays open as it was and false is
// returned with the reason in Error.
bool OpenChosenSessionDatabase(const std::string& FileName, std::string* Error,
                               const std::function<std::string(DbDatabase&)>& Check = {});
// Whether the session database file holds rows of a run other than the
// one of SessionCode and RunNr: a SessionInfo row of another run, or rows
// while no SessionInfo row names a run. A file that cannot be read counts
// as holding another run's rows (it is not to be emptied), unless another
// running copy of the program holds it (it is that copy's session).
bool SessionFileHoldsOtherRun(const std::string& FileName, const std::string& SessionCode, int32_t RunNr);
// FileName when it holds no other run's rows, else the first of FileName
// with "_2", "_3", ... in place of its extension ".abs" that does not.
std::string SessionFileForRun(const std::string& FileName, const std::string& SessionCode, int32_t RunNr);
// Whether the file starts like a database file at all.
bool LooksLikeSessionDatabaseFile(const std::string& FileName);

// Closes every table handle and both databases (at shut-down), after the
// close of a file let go of (see OpenSessionDatabaseToLoad) is done.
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
// Announcements of the session store (a session that is not being stored,
// a session database that failed to commit): the main window core installs
// a sink that adds them to its announcements; without one they are dropped.
TStoreMessageSink SetStoreAnnouncementSink(TStoreMessageSink Sink);
void AnnounceStore(const std::string& Text);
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

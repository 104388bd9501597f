#include "store/SessionDatabase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "common/DataFolder.h"
#include "common/DateTime.h"
#include "model/DebugLog.h"
#include "model/LiveTrack.h"
#include "platform/db/DbFileKeeper.h"
#include "platform/ini/IniFile.h"

std::string DatabasesFolder;
std::string SettingsBase;

DbDatabase* SessionDatabase = nullptr;
DbDatabase* WeatherDatabase = nullptr;
DbTable* CompetitorsTable = nullptr;
DbTable* SessionTable = nullptr;
DbTable* SessionLogTable = nullptr;
DbTable* SessionInfoTable = nullptr;
DbTable* SectionInfoTable = nullptr;
DbTable* SectionLogTable = nullptr;
DbTable* LineCrossingLogTable = nullptr;
DbTable* StintsTable = nullptr;
DbTable* FlagTimesTable = nullptr;
DbTable* WeatherTable = nullptr;
DbQuery* SessionQuery = nullptr;

namespace {

using T = DbFieldType;

struct FieldSpec {
  const char* name;
  DbFieldType type;
  int size;
};

struct IndexSpec {
  const char* name;
  const char* fields;
  unsigned options;
  const char* descFields;
};

struct TableSpec {
  const char* name;
  std::vector<FieldSpec> fields;
  std::vector<IndexSpec> indexes;
  const char* currentIndex;
  bool rrank;  // gets the "RRank" index after creation
};

const std::vector<TableSpec>& TableSpecs() {
  static const std::vector<TableSpec> specs = {
      {"Competitors",
       {{"IDX", T::AutoInc, 0},
        {"SessionCode", T::Text, 4},
        {"Number", T::Text, 4},
        {"TransponderID", T::Int32, 0},
        {"ShortName", T::Text, 80},
        {"StartPosition", T::Int32, 0},
        {"Class", T::Text, 20},
        {"ClassNr", T::Int32, 0},
        {"HomeTown", T::Text, 40},
        {"Nation", T::Text, 3},
        {"Sponsor", T::Text, 80},
        {"Chassis", T::Text, 20},
        {"Engine", T::Text, 20},
        {"Tires", T::Text, 20},
        {"Points", T::Int32, 0},
        {"Group", T::Text, 10},
        {"PrevBestTime", T::Int32, 0},
        {"FullName", T::Text, 80},
        {"FirstName", T::Text, 80},
        {"LastName", T::Text, 80},
        {"TeamName", T::Text, 80},
        {"AbreviatedName", T::Text, 4},
        {"QualifyingPosition", T::Int32, 0},
        {"FuelEconomy_G", T::Float, 0},
        {"FuelEconomy_Y", T::Float, 0}},
       {{"Number", "Number", 0, ""}},
       "Number",
       false},
      {"Session",
       {{"IDX", T::AutoInc, 0},         {"SessionCode", T::Text, 4},
        {"Number", T::Text, 4},         {"TransponderID", T::Int32, 0},
        {"Class", T::Text, 20},         {"Rank", T::Int32, 0},
        {"ClassRank", T::Int32, 0},     {"Laps", T::Int32, 0},
        {"ElapsedTime", T::Int32, 0},   {"TOD", T::Int64, 0},
        {"LapTime", T::Int32, 0},       {"LapStatus", T::Text, 1},
        {"FastTime", T::Int32, 0},      {"FastLap", T::Int32, 0},
        {"TimeBLeader", T::Int32, 0},   {"LapsBLeader", T::Int32, 0},
        {"TimeBPrec", T::Int32, 0},     {"LapsBPrec", T::Int32, 0},
        {"OverallRank", T::Int32, 0},   {"OverallBestTime", T::Int32, 0},
        {"Status", T::Text, 20},        {"TrackStatus", T::Text, 1},
        {"PitStops", T::Int32, 0},      {"LastPitLap", T::Int32, 0},
        {"StartPosition", T::Int32, 0}, {"LapsLed", T::Int32, 0},
        {"LeaderLap", T::Int32, 0},     {"TimeStamp", T::DateTime, 0},
        {"QRank", T::Int32, 0},         {"TrackTemp", T::Float, 0},
        {"AmbTemp", T::Float, 0},       {"Humidity", T::Float, 0},
        {"Pressure", T::Float, 0},      {"WindSpeed", T::Float, 0},
        {"WindDirection", T::Text, 10}, {"DewPoint", T::Float, 0},
        {"HeatIndex", T::Float, 0},     {"WindChill", T::Float, 0},
        {"RainToday", T::Float, 0},     {"RainYesterday", T::Float, 0}},
       {{"Primary", "IDX", DbIndexPrimary, ""},
        {"Rank", "Rank", 0, ""},
        {"CRank", "OverallRank", 0, ""},
        {"Number", "Number", 0, ""},
        {"Laps", "Laps", 0, ""}},
       "Rank",
       true},
      {"SessionLog",
       {{"IDX", T::AutoInc, 0},
        {"SessionCode", T::Text, 4},
        {"Number", T::Text, 4},
        {"TransponderID", T::Int32, 0},
        {"Class", T::Text, 20},
        {"Driver", T::Text, 50},
        {"Rank", T::Int32, 0},
        {"ClassRank", T::Int32, 0},
        {"Laps", T::Int32, 0},
        {"ElapsedTime", T::Int32, 0},
        {"TOD", T::Int64, 0},
        {"LapTime", T::Int32, 0},
        {"LapStatus", T::Text, 1},
        {"FastTime", T::Int32, 0},
        {"FastLap", T::Int32, 0},
        {"TimeBLeader", T::Int32, 0},
        {"LapsBLeader", T::Int32, 0},
        {"TimeBPrec", T::Int32, 0},
        {"LapsBPrec", T::Int32, 0},
        {"OverallRank", T::Int32, 0},
        {"OverallBestTime", T::Int32, 0},
        {"Status", T::Text, 20},
        {"TrackStatus", T::Text, 1},
        {"PitStops", T::Int32, 0},
        {"LastPitLap", T::Int32, 0},
        {"StartPosition", T::Int32, 0},
        {"LapsLed", T::Int32, 0},
        {"GapOnTrack", T::Int32, 0},
        {"PriorCar", T::Text, 4},
        {"MinimumGap", T::Int32, 0},
        {"MinGapOnStraights", T::Int32, 0},
        {"LeaderLap", T::Int32, 0},
        {"ClassLeaderLap", T::Int32, 0},
        {"TimeStamp", T::DateTime, 0},
        {"TrackTemp", T::Float, 0},
        {"AmbTemp", T::Float, 0},
        {"Humidity", T::Float, 0},
        {"Pressure", T::Float, 0},
        {"WindSpeed", T::Float, 0},
        {"WindDirection", T::Text, 10},
        {"WindChill", T::Float, 0},
        {"DewPoint", T::Float, 0},
        {"HeatIndex", T::Float, 0},
        {"RainToday", T::Float, 0},
        {"RainYesterday", T::Float, 0}},
       {{"Primary", "IDX", DbIndexPrimary, ""}, {"Rank", "Rank", 0, ""}, {"CRank", "OverallRank", 0, ""}},
       "Rank",
       true},
      {"SessionInfo",
       {{"IDX", T::AutoInc, 0},
        {"SessionCode", T::Text, 4},
        {"EventName", T::Text, 80},
        {"EventShortName", T::Text, 20},
        {"RunName", T::Text, 80},
        {"Series", T::Text, 50},
        {"RunType", T::Text, 1},
        {"RunNr", T::Int32, 0},
        {"StartDate", T::Int64, 0},
        {"StartTime", T::Int64, 0},
        {"StartDateTime", T::DateTime, 0},
        {"QLaps", T::Int32, 0},
        {"PitLaps", T::Int32, 0},
        {"TrackName", T::Text, 80},
        {"Venue", T::Text, 20},
        {"TrackLength", T::Float, 0},
        {"Sections", T::Int32, 0}},
       {{"Primary", "IDX", DbIndexPrimary, ""}},
       "Primary",
       false},
      {"SectionInfo",
       {{"IDX", T::AutoInc, 0},
        {"SessionCode", T::Text, 4},
        {"ID", T::Int32, 0},
        {"Name", T::Text, 4},
        {"Length", T::Int32, 0},
        {"Start", T::Text, 6},
        {"End", T::Text, 6}},
       {{"Primary", "IDX", DbIndexPrimary, ""}, {"ID", "ID", 0, ""}},
       "Primary",
       false},
      {"SectionLog",
       {{"IDX", T::AutoInc, 0},
        {"SessionCode", T::Text, 4},
        {"Number", T::Text, 4},
        {"Driver", T::Text, 50},
        {"TransponderID", T::Int32, 0},
        {"Section", T::Text, 5},
        {"ElapsedTime", T::Int32, 0},
        {"TOD", T::Int64, 0},
        {"SectionTime", T::Int32, 0},
        {"Lap", T::Int32, 0},
        {"TrackStatus", T::Text, 1},
        {"Status", T::Text, 10},
        {"GapOnTrack", T::Int32, 0},
        {"PriorCar", T::Text, 4},
        {"LapStatus", T::Text, 1}},
       // Every index costs a seek and page writes on each of the session's
       // many section rows: only the car's rows are looked up (the charts
       // and time cards, and a section stored already by its time); a reader
       // sorting by another column makes its own index where it needs it
       // (FindOrCreateSortIndex).
       {{"Primary", "IDX", DbIndexPrimary, ""}, {"Number", "Number;ElapsedTime", 0, ""}},
       "Primary",
       false},
      {"LineCrossingLog",
       {{"IDX", T::AutoInc, 0},
        {"SessionCode", T::Text, 4},
        {"Number", T::Text, 4},
        {"TransponderID", T::Int32, 0},
        {"TimeLine", T::Text, 6},
        {"Source", T::Text, 1},
        {"ElapsedTime", T::Int32, 0},
        {"TOD", T::Int64, 0},
        {"TrackStatus", T::Text, 1},
        {"CrossingStatus", T::Text, 1},
        {"Driver", T::Text, 50},
        {"Lap", T::Int32, 0},
        {"LeaderLap", T::Int32, 0},
        {"GapOnTrack", T::Int32, 0},
        {"PriorCar", T::Text, 4},
        {"TimeStamp", T::DateTime, 0},
        {"TimeToLine", T::Int32, 0}},
       // The readers find crossings by line (the line ranks) and by time
       // (the passes, and a crossing found by car, line and time); one index
       // on the time serves either direction.
       {{"Primary", "IDX", DbIndexPrimary, ""},
        {"ElapsedTime", "ElapsedTime", 0, ""},
        {"TimeLine", "TimeLine", 0, ""}},
       "Primary",
       false},
      {"Stints",
       {{"IDX", T::AutoInc, 0},
        {"SessionCode", T::Text, 4},
        {"Number", T::Text, 4},
        {"Class", T::Text, 20},
        {"TransponderID", T::Int32, 0},
        {"DriverName", T::Text, 50},
        {"StartTime", T::Int32, 0},
        {"EndTime", T::Int32, 0},
        {"StartLap", T::Int32, 0},
        {"EndLap", T::Int32, 0},
        {"Status", T::Text, 10},
        {"StartTOD", T::DateTime, 0},
        {"EndTOD", T::DateTime, 0},
        {"StartRank", T::Int32, 0},
        {"EndRank", T::Int32, 0}},
       {{"Primary", "IDX", DbIndexPrimary, ""},
        {"Number", "Number", 0, ""},
        {"Car", "Number, StartTime, EndTime", 0, ""}},
       "Primary",
       false},
      {"FlagTimes",
       {{"IDX", T::AutoInc, 0},
        {"SessionCode", T::Text, 4},
        {"TrackStatus", T::Text, 10},
        {"TOD", T::DateTime, 0},
        {"ElapsedTime", T::Float, 0},
        {"Leader", T::Text, 4},
        {"LeaderLap", T::Int32, 0},
        {"GreenTime", T::Int32, 0},
        {"GreenLaps", T::Int32, 0},
        {"YellowTime", T::Int32, 0},
        {"YellowLaps", T::Int32, 0},
        {"RedTime", T::Int32, 0},
        {"NumYellows", T::Int32, 0},
        {"LeadChanges", T::Int32, 0},
        {"AverageSpeed", T::Float, 0},
        {"Duration", T::Float, 0},
        {"Comment", T::Text, 80}},
       {{"Primary", "IDX", DbIndexPrimary, ""}, {"Flag", "TrackStatus", 0, ""}, {"TOD", "TOD", 0, ""}},
       "TOD",
       false},
      {"Weather",
       {{"IDX", T::AutoInc, 0},
        {"TrackStatus", T::Text, 10},
        {"TOD", T::DateTime, 0},
        {"ElapsedTime", T::Int32, 0},
        {"TrackTemp", T::Float, 0},
        {"AmbientTemp", T::Float, 0},
        {"Pressure", T::Float, 0},
        {"Humidity", T::Float, 0},
        {"DewPoint", T::Float, 0},
        {"HeatIndex", T::Float, 0},
        {"WindSpeed", T::Int32, 0},
        {"WindDirection", T::Text, 3}},
       {{"Primary", "IDX", DbIndexPrimary, ""}, {"TOD", "TOD", 0, ""}},
       "TOD",
       false},
  };
  return specs;
}

// Indexes on the keys the writers find rows by, defined after files were
// first written: a table made now gets them with its other indexes, a table
// of an older file when the file is opened.
struct AddedIndexSpec {
  const char* table;
  IndexSpec index;
};

const std::vector<AddedIndexSpec>& AddedIndexes() {
  static const std::vector<AddedIndexSpec> added = {
      // The practice and qualifying log row of a car's lap.
      {"SessionLog", {"NumberLaps", "Number;Laps", 0, ""}},
      // A car's stint row, found by its laps.
      {"Stints", {"NumberStartEnd", "Number;StartLap;EndLap", 0, ""}},
  };
  return added;
}

DbIndexDef IndexDefOf(const IndexSpec& index) {
  return MakeIndexDef(index.name, index.fields, index.options, index.descFields);
}

// Adds the table's added indexes when it lacks them; a file another copy
// of the program is writing at the moment only misses the speed they give.
void EnsureAddedIndexes(DbTable& table) {
  for (const AddedIndexSpec& added : AddedIndexes()) {
    if (table.TableName() != added.table) continue;
    try {
      table.EnsureIndex(IndexDefOf(added.index));
    } catch (const DbError& e) {
      DebugLog("*** Index " + std::string(added.index.name) + " of table " + table.TableName() +
               " cannot be added: " + e.what());
    }
  }
}

const TableSpec* FindSpec(const std::string& name) {
  for (const auto& spec : TableSpecs()) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

// The objects behind the globals: made on the first call, kept for the run.
struct StoreObjects {
  DbDatabase session{"VnK"};
  DbDatabase weather{"Weather"};
  std::array<DbTable, 9> tables;
  DbTable weatherTable;
  DbQuery query;
  bool weatherTableMade = false;
  // The change stamps of the session tables when EmptyOpenSessionTables last
  // emptied them, and the database's generation then (0: not emptied since
  // the last open).
  std::array<uint64_t, 9> emptiedStamps{};
  uint64_t emptiedGeneration = 0;
};

// The change stamp of a session table: it grows with every write made
// through the database layer (and with every rollback).
uint64_t TableChangeStamp(const DbTable& table) {
  std::string key = (table.InMemory() ? "temp." : "main.") + table.TableName();
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return table.Database()->ChangeStamp(key);
}

StoreObjects* Objects() {
  static std::unique_ptr<StoreObjects> objects;
  if (!objects) {
    DbSetMissingColumnReporter([](const std::string& table, const std::string& column) {
      DebugLog("*** Table " + table + " of the session database has no column " + column +
               ": its rows are written without it");
    });
    objects = std::make_unique<StoreObjects>();
    SessionDatabase = &objects->session;
    WeatherDatabase = &objects->weather;
  }
  return objects.get();
}

TStoreMessageSink& MessageSink() {
  static TStoreMessageSink sink;
  return sink;
}

// Closes the keepers of the files let go of (see OpenSessionDatabaseToLoad):
// one at a time, each on a thread of its own, unless a test runs the closes.
struct TFileCloser {
  std::thread thread;
  TSessionFileCloser custom;
  ~TFileCloser() { Join(); }
  void Join() {
    if (thread.joinable()) thread.join();
  }
  void Close(std::unique_ptr<DbFileKeeper> keeper) {
    if (!keeper || !keeper->Keeping()) return;
    if (custom) {
      std::shared_ptr<DbFileKeeper> kept(std::move(keeper));
      custom([kept] { kept->Close(); });
      return;
    }
    Join();
    thread = std::thread([kept = std::move(keeper)] { kept->Close(); });
  }
};

TFileCloser& FileCloser() {
  static TFileCloser closer;
  return closer;
}

// Keeps the file of the open session database open on a connection of its
// own until the scope ends, and hands it to the closer then: the closes in
// between are not the file's last.
class TLetGo {
 public:
  TLetGo(bool letGo, DbDatabase& session) {
    if (letGo && session.IsOpen() && !session.IsMemory())
      FKeeper = std::make_unique<DbFileKeeper>(session.FileName());
  }
  ~TLetGo() { FileCloser().Close(std::move(FKeeper)); }
  TLetGo(const TLetGo&) = delete;
  TLetGo& operator=(const TLetGo&) = delete;

 private:
  std::unique_ptr<DbFileKeeper> FKeeper;
};

bool FileExists(const std::string& path) { return DbDatabase::FileExists(path); }

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its extension (from the last "." of the file name) replaced.
std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  std::string folder = FolderOf(path), name = NameOf(path);
  auto dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return folder + name + extension;
}

std::string ExecutablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("korvane") : path.string();
}

std::string ProcessId() { return std::to_string(static_cast<long>(getpid())); }

std::string FallbackFolder() { return DataFolder + "databases/"; }

// The files and folders one call of OpenSessionDatabase made, removed
// again when the call fails: a failed open leaves nothing behind.
struct TMade {
  std::vector<std::string> Files;
  std::vector<std::string> Folders;
  std::string LastError;  // why the last file could not be made
  void Remove() {
    for (const std::string& file : Files) DbDatabase::DeleteDatabaseFile(file);
    for (auto it = Folders.rbegin(); it != Folders.rend(); ++it) {
      std::error_code ignored;
      std::filesystem::remove(*it, ignored);  // only while empty
    }
    Files.clear();
    Folders.clear();
  }
};

bool CreateFile(const std::string& file, TMade& made) {
  if (FileExists(file)) return true;
  if (!DbDatabase::CreateDatabaseFile(file, &made.LastError)) return false;
  made.Files.push_back(file);
  return true;
}

// Creates the file, or, when that fails, the file of the same name in the
// fallback folder (made when missing). Returns the file that exists then,
// or "" when neither could be created.
std::string CreateWithFallback(const std::string& file, bool* createdInFallback, TMade& made) {
  if (CreateFile(file, made)) return file;
  std::string other = FallbackFolder() + NameOf(file);
  if (FileExists(other)) return other;
  std::error_code ec;
  std::string folder = FallbackFolder();
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (!std::filesystem::exists(folder, ec) && std::filesystem::create_directories(folder, ec))
    made.Folders.push_back(folder);
  if (!CreateFile(other, made)) return {};
  if (createdInFallback) *createdInFallback = true;
  return other;
}

// The page cache of the session database connection, in KiB.
constexpr int kSessionCacheKiB = 32 * 1024;

// Open and close alone: fails while another database object, of this or
// another program, has the file open (DbFailure::InUse), and when the file
// is not a database, is damaged or cannot be written.
bool OpenTest(DbDatabase& db, const std::string& file, DbFailure* failure, std::string* message) {
  db.Close();
  db.SetFileName(file);
  bool ok = db.TryOpen(DbOpenMode::Exclusive, message, failure);
  db.Close();
  return ok;
}

// The connection settings for a session database. The logs of a long race
// hold a million rows and more, and an index such as the car's takes rows
// at many places at once: with SQLite's small default page cache every
// drain read index pages back from the file and spilled changed ones into
// the write-ahead log before its commit. The
// cache holds the pages a drain changes (it grows only as pages are used).
// The log is copied back into the file every thousand pages, as SQLite
// does by default: larger steps save little and make the drain that takes
// one longer.
void TuneSessionConnection(DbDatabase& db) {
  try {
    db.Execute("PRAGMA cache_size = -" + std::to_string(kSessionCacheKiB));
  } catch (const DbError& e) {
    // The defaults only cost speed.
    DebugLog("*** Session database settings not taken: " + std::string(e.what()));
  }
}

// The reason of a failed open as the user reads it.
std::string ReasonText(DbFailure failure, const std::string& message) {
  switch (failure) {
    case DbFailure::Missing:
      return "the file does not exist";
    case DbFailure::InUse:
      return "it is in use by another running copy of the program";
    case DbFailure::NotADatabase:
      return "it is damaged or not a session database (" + message + ")";
    case DbFailure::ReadOnly:
      return "it cannot be written (read-only)";
    case DbFailure::Full:
      return "the disk is full";
    case DbFailure::Other:
      break;
  }
  return message;
}

// What the last call of OpenSessionDatabase was asked for and how it ended.
struct TStoreState {
  std::string AskedFile;
  bool AskedEmpty = false;
  bool Failed = false;  // the last live open failed: the session is not stored
  std::string Problem;
  uint64_t Opening = 0;  // grows with every successful open
  bool Emptied = false;  // the tables were emptied by the last open
};

TStoreState& StoreState() {
  static TStoreState state;
  return state;
}

TStoreMessageSink& AnnouncementSink() {
  static TStoreMessageSink sink;
  return sink;
}

void BindTable(DbTable& table, DbDatabase& db, const std::string& name, bool inMemory) {
  table.Close();
  table.SetDatabase(&db);
  table.SetTableName(name);
  table.SetInMemory(inMemory);
  table.SetFiltered(false);
  table.SetFilter({});
  table.SetIndexName("");
  table.FieldDefs().clear();
  table.IndexDefs().clear();
  // A file written by an older program lacks newer columns: its rows are
  // written with the columns it has.
  table.SetSkipMissingFields(true);
}

}  // namespace

const std::vector<std::string>& SessionTableNames() {
  static const std::vector<std::string> names = {"Competitors",     "Session",     "SessionLog",
                                                 "SessionInfo",     "SectionInfo", "SectionLog",
                                                 "LineCrossingLog", "Stints",      "FlagTimes"};
  return names;
}

DbIndexDef RRankIndex() { return MakeIndexDef("RRank", "Laps;ElapsedTime", 0, "ElapsedTime"); }

std::string DefaultIndexName(const std::string& tableName) {
  const TableSpec* spec = FindSpec(tableName);
  return spec ? spec->currentIndex : "";
}

bool DefineSessionTable(DbTable& table) {
  const TableSpec* spec = FindSpec(table.TableName());
  if (!spec) return false;
  table.FieldDefs().clear();
  table.IndexDefs().clear();
  for (const auto& field : spec->fields) table.AddFieldDef(field.name, field.type, field.size);
  for (const auto& index : spec->indexes) table.AddIndexDef(IndexDefOf(index));
  if (spec->rrank) table.AddIndexDef(RRankIndex());
  for (const AddedIndexSpec& added : AddedIndexes()) {
    if (table.TableName() == added.table) table.AddIndexDef(IndexDefOf(added.index));
  }
  return true;
}

TStoreMessageSink SetStoreMessageSink(TStoreMessageSink Sink) {
  TStoreMessageSink old = std::move(MessageSink());
  MessageSink() = std::move(Sink);
  return old;
}

void ShowStoreMessage(const std::string& Text) {
  if (MessageSink()) {
    MessageSink()(Text);
  } else {
    DebugLog(Text);
  }
}

TStoreMessageSink& CaptionSink() {
  static TStoreMessageSink sink;
  return sink;
}

TStoreMessageSink SetStoreCaptionSink(TStoreMessageSink Sink) {
  TStoreMessageSink old = std::move(CaptionSink());
  CaptionSink() = std::move(Sink);
  return old;
}

void ShowStoreCaption(const std::string& Text) {
  if (CaptionSink()) CaptionSink()(Text);
}

void TimeCardQuery(bool) {}

void CloseSessionDatabase() {
  // A file let go of before is closed for good first.
  FileCloser().Join();
  StoreObjects* objects = Objects();
  for (auto& table : objects->tables) table.Close();
  objects->weatherTable.Close();
  objects->query.Close();
  objects->session.Close();
  objects->weather.Close();
}

namespace {

std::string Stamp() { return FormatDateTime("yyyy-mm-dd h:nn:ss", Now()); }

// Ends a failed open: nothing stays open, what this call made is removed,
// and the reason is kept, logged and (for the live session) announced.
bool OpenFailed(TMade& made, const std::string& file, const std::string& reason, bool announce) {
  CloseSessionDatabase();
  made.Remove();
  if (!announce) return false;
  TStoreState& state = StoreState();
  state.Failed = true;
  state.Problem = "Session database " + file + " cannot be opened: " + reason;
  DebugLog("*** " + state.Problem + " - the session is not being stored");
  AnnounceStore("ERROR: " + state.Problem + " - the session is NOT being stored @ " + Stamp());
  return false;
}

// OpenSessionDatabase; Exact opens FileName itself or nothing: no file is
// made, no other folder or name is tried, and a failure is not announced.
// LetGo leaves the last close of the file that was open to the closer.
bool OpenDatabase(const std::string& FileName, bool Empty, bool Exact, std::string* Error, bool LetGo = false) {
  // The main settings file.
  std::string settingsFile = SettingsBase + ".ini";
  if (!FileExists(settingsFile)) {
    std::string besideProgram = ReplaceExtension(ExecutablePath(), ".ini");
    if (FileExists(besideProgram)) settingsFile = besideProgram;
  }
  IniFile settings(settingsFile);
  const bool inMemory = settings.ReadBool("Database", "InMemory", false);

  // Both databases are closed; every table handle goes with them.
  StoreObjects* objects = Objects();
  const TLetGo letGo(LetGo, objects->session);
  CloseSessionDatabase();
  TMade made;
  const bool announce = !Exact;
  // The session database file.
  std::string file = FileName;
  if (file.find('/') == std::string::npos) file = DatabasesFolder + file;
  const std::string asked = file;
  // A failure names the file asked for and the reason met on the last file tried.
  auto fail = [&](const std::string& tried, const std::string& reason) {
    const std::string text = tried == asked ? reason : reason + " (" + tried + ")";
    if (Error) *Error = text;
    return OpenFailed(made, asked, text, announce);
  };
  if (!Exact) {
    StoreState().AskedFile = file;
    StoreState().AskedEmpty = Empty;
  }
  if (!FileExists(file)) {
    if (Exact) return fail(file, "the file does not exist");
    bool createdInFallback = false;
    std::string created = CreateWithFallback(file, &createdInFallback, made);
    if (created.empty()) {
      file = FallbackFolder() + NameOf(file);
      ShowStoreMessage("Could not create database. Please check database path.");
    } else {
      if (createdInFallback) {
        // The user is told where the session databases now go.
        AnnounceStore("The databases folder " + FolderOf(file) + " cannot take files (" + made.LastError +
                      "): the session databases are kept in " + FolderOf(created) + " @ " + Stamp());
        DatabasesFolder = FolderOf(created);
      }
      file = created;
    }
  }
  if (FileExists(file)) {
    DbFailure failure = DbFailure::Other;
    std::string message;
    if (!OpenTest(objects->session, file, &failure, &message)) {
      // Only a file that another copy of the program holds is left to it;
      // a damaged or read-only file is neither replaced nor overwritten.
      if (failure != DbFailure::InUse || Exact) return fail(file, ReasonText(failure, message));
      const std::string own = ReplaceExtension(file, "_" + ProcessId() + ".abs");
      DebugLog("*** Session database " + file + " is in use by another running copy of the program: this copy uses " +
               own);
      file = own;
    }
  }
  if (!FileExists(file)) {
    std::string created = CreateWithFallback(file, nullptr, made);
    if (created.empty()) {
      objects->session.SetFileName(file);
      ShowStoreMessage("Could not create database " + file +
                       ". Please check database path and file for write permission");
      return fail(file, "the file cannot be created: " + made.LastError);
    }
    file = created;
  }
  objects->session.SetFileName(file);
  {
    DbFailure failure = DbFailure::Other;
    std::string message;
    if (!objects->session.TryOpen(DbOpenMode::Shared, &message, &failure))
      return fail(file, ReasonText(failure, message));
    TuneSessionConnection(objects->session);
  }

  // The weather database. Without it the session is still stored.
  std::string exeName = NameOf(ExecutablePath());
  std::string weatherFile = DatabasesFolder + ReplaceExtension(exeName, "_Weather.abs");
  bool weatherUsable = true;
  if (!FileExists(weatherFile)) {
    std::string created = CreateWithFallback(weatherFile, nullptr, made);
    if (created.empty()) {
      ShowStoreMessage("Could not create database " + weatherFile +
                       ". Please check database path and file for write permission");
      weatherUsable = false;
    } else {
      weatherFile = created;
    }
  }
  if (weatherUsable) {
    DbFailure failure = DbFailure::Other;
    if (!OpenTest(objects->weather, weatherFile, &failure, nullptr) && failure == DbFailure::InUse)
      weatherFile = DatabasesFolder + ReplaceExtension(exeName, "_Weather_" + ProcessId() + ".abs");
    if (!FileExists(weatherFile) && !CreateFile(weatherFile, made)) weatherUsable = false;
  }
  objects->weather.SetFileName(weatherFile);
  if (weatherUsable) objects->weather.TryOpen(DbOpenMode::Shared);

  try {
    // The nine session tables.
    DbTable** handles[] = {&CompetitorsTable,     &SessionTable,     &SessionLogTable,
                           &SessionInfoTable,     &SectionInfoTable, &SectionLogTable,
                           &LineCrossingLogTable, &StintsTable,      &FlagTimesTable};
    const auto& names = SessionTableNames();
    for (size_t i = 0; i < names.size(); ++i) {
      DbTable& table = objects->tables[i];
      BindTable(table, objects->session, names[i], inMemory);
      *handles[i] = &table;
      if (inMemory || !objects->session.TableExists(names[i])) {
        DefineSessionTable(table);
        // "RRank" is added to the created table, as an index of its own.
        table.IndexDefs().erase(std::remove_if(table.IndexDefs().begin(), table.IndexDefs().end(),
                                               [](const DbIndexDef& d) { return d.Name == "RRank"; }),
                                table.IndexDefs().end());
        table.CreateTable();
        if (FindSpec(names[i])->rrank) table.AddIndex(RRankIndex());
      } else {
        EnsureAddedIndexes(table);
      }
      table.SetIndexName(DefaultIndexName(names[i]));
    }
    if (Empty) {
      // The tables are emptied together or not at all: a table that keeps
      // its rows (another program holds a write lock on the file) fails the
      // open, so a new session is never written on top of the old one's.
      std::string table = names.front();
      try {
        DbTransaction emptying(objects->session);
        for (size_t i = 0; i < names.size(); ++i) {
          table = names[i];
          objects->tables[i].Close();
          objects->tables[i].EmptyTable();
        }
        emptying.Commit();
      } catch (const DbError& e) {
        return fail(file, "the tables could not be emptied (" + table + "): " + ReasonText(e.Failure(), e.what()));
      }
    }
    for (size_t i = 0; i < names.size(); ++i) {
      objects->tables[i].Open();
      objects->tables[i].First();
    }
  } catch (const DbError& e) {
    return fail(file, ReasonText(e.Failure(), e.what()));
  }

  // The weather table (never emptied here).
  DbTable& weather = objects->weatherTable;
  if (!objects->weatherTableMade || weather.InMemory() != inMemory) {
    BindTable(weather, objects->weather, "Weather", inMemory);
    objects->weatherTableMade = true;
  }
  WeatherTable = &weather;
  try {
    if (!weather.Exists()) {
      DefineSessionTable(weather);
      weather.CreateTable();
    }
    weather.SetIndexName("TOD");
    weather.Open();
    weather.First();
  } catch (const DbError&) {
    // A weather table that cannot be opened leaves the session usable.
  }

  objects->query.SetDatabase(&objects->session);
  SessionQuery = &objects->query;

  // Open: the sections are still to be saved to this file; a store that had failed says it is storing again.
  TrackData.SectionsSaved = false;
  TStoreState& state = StoreState();
  if (!Exact && state.Failed) {
    DebugLog("*** Session database " + file + " is open again - the session is being stored");
    AnnounceStore("Session database " + file + " is open - the session is being stored again @ " + Stamp());
  }
  state.Failed = false;
  state.Problem.clear();
  ++state.Opening;
  state.Emptied = Empty;
  return true;
}

}  // namespace

bool OpenSessionDatabase(const std::string& FileName, bool Empty) {
  return OpenDatabase(FileName, Empty, false, nullptr);
}

bool OpenSessionDatabaseToLoad(const std::string& FileName) { return OpenDatabase(FileName, false, false, nullptr, true); }

TSessionFileCloser SetSessionFileCloser(TSessionFileCloser Closer) {
  FileCloser().Join();
  TSessionFileCloser old = std::move(FileCloser().custom);
  FileCloser().custom = std::move(Closer);
  return old;
}

bool EmptyOpenSessionTables() {
  StoreObjects* objects = Objects();
  if (!SessionDatabase || !SessionDatabase->IsOpen() || SessionDatabase != &objects->session) return false;
  const auto& names = SessionTableNames();
  // A table no write reached since the last emptying (of this opening) is
  // still empty: neither a look for a row nor a transaction for it.
  const bool known = objects->emptiedGeneration == objects->session.Generation();
  std::array<bool, 9> untouched{};
  bool allUntouched = true;
  for (size_t i = 0; i < names.size(); ++i) {
    DbTable& table = objects->tables[i];
    untouched[i] = known && table.State() != DbState::Edit && table.State() != DbState::Insert &&
                   objects->emptiedStamps[i] == TableChangeStamp(table);
    allUntouched = allUntouched && untouched[i];
  }
  try {
    if (!allUntouched) {
      // An open handle stays open: opening one again reads the table's
      // columns and indexes back from the file.
      DbTransaction emptying(objects->session);
      // A table the last session left empty costs a look for a row.
      for (size_t i = 0; i < names.size(); ++i) {
        DbTable& table = objects->tables[i];
        if (table.State() == DbState::Edit || table.State() == DbState::Insert) table.Cancel();
        if (untouched[i]) continue;
        if (!table.HoldsNoRows()) {
          table.EmptyTable();
        } else if (table.Active()) {
          table.Refresh();  // what the handle read of it goes
        }
      }
      emptying.Commit();
    }
    for (size_t i = 0; i < names.size(); ++i) {
      DbTable& table = objects->tables[i];
      // A handle of a table still empty that stands at its start (before
      // the first row and after the last) is where First would put it.
      bool atStart = untouched[i] && table.Active() && table.Bof() && table.Eof();
      table.SetFiltered(false);
      table.SetFilterTree(std::nullopt);
      table.SetFilter({});
      // Setting an index reads the table's indexes back: only a handle
      // whose order moved to another index goes back.
      const std::string index = DefaultIndexName(names[i]);
      if (table.IndexName() != index) {
        table.SetIndexName(index);
        atStart = false;
      }
      if (!table.Active()) table.Open();
      if (!atStart) table.First();
    }
    for (size_t i = 0; i < names.size(); ++i) objects->emptiedStamps[i] = TableChangeStamp(objects->tables[i]);
    objects->emptiedGeneration = objects->session.Generation();
  } catch (const DbError&) {
    objects->emptiedGeneration = 0;
    return false;
  }
  objects->query.Close();
  objects->query.SetDatabase(&objects->session);
  SessionQuery = &objects->query;
  TrackData.SectionsSaved = false;
  TStoreState& state = StoreState();
  ++state.Opening;
  state.Emptied = true;
  return true;
}

bool OpenExactSessionDatabase(const std::string& FileName, bool Empty, std::string* Error) {
  return OpenDatabase(FileName, Empty, true, Error);
}

bool RetryOpenSessionDatabase() {
  const TStoreState state = StoreState();
  if (state.AskedFile.empty()) return false;
  return OpenSessionDatabase(state.AskedFile, state.AskedEmpty);
}

bool SessionDatabaseStored() { return SessionDatabase && SessionDatabase->IsOpen(); }

std::string SessionStoreProblem() { return StoreState().Problem; }

uint64_t SessionDatabaseOpening() { return StoreState().Opening; }

bool SessionDatabaseOpenedEmptied() { return StoreState().Emptied; }

TStoreMessageSink SetStoreAnnouncementSink(TStoreMessageSink Sink) {
  TStoreMessageSink old = std::move(AnnouncementSink());
  AnnouncementSink() = std::move(Sink);
  return old;
}

void AnnounceStore(const std::string& Text) {
  if (AnnouncementSink()) AnnouncementSink()(Text);
}

bool SessionFileHoldsOtherRun(const std::string& FileName, const std::string& SessionCode, int32_t RunNr) {
  if (!FileExists(FileName)) return false;
  DbDatabase probe("probe", FileName);
  DbFailure failure = DbFailure::Other;
  if (!probe.TryOpen(DbOpenMode::Shared, nullptr, &failure)) return failure != DbFailure::InUse;
  try {
    if (probe.TableExists("SessionInfo")) {
      probe.RequireColumns("SessionInfo", {"SessionCode", "RunNr"});
      DbQuery other(&probe,
                    "SELECT 1 FROM \"main\".\"SessionInfo\" WHERE \"SessionCode\" IS NOT ?1 OR "
                    "ifnull(\"RunNr\", 0) <> ?2 LIMIT 1");
      other.SetParams({SessionCode, RunNr});
      other.Open();
      if (!other.IsEmpty()) return true;
      DbQuery own(&probe, "SELECT 1 FROM \"main\".\"SessionInfo\" LIMIT 1");
      own.Open();
      if (!own.IsEmpty()) return false;  // rows of this run only
    }
    // No run named: any row is of an unknown run.
    for (const std::string& name : SessionTableNames()) {
      if (!probe.TableExists(name)) continue;
      DbQuery rows(&probe, "SELECT 1 FROM \"main\"." + DbQuoteIdentifier(name) + " LIMIT 1");
      rows.Open();
      if (!rows.IsEmpty()) return true;
    }
    return false;
  } catch (const DbError&) {
    return true;  // a file that cannot be read is not overwritten
  }
}

std::string SessionFileForRun(const std::string& FileName, const std::string& SessionCode, int32_t RunNr) {
  std::string file = FileName;
  for (int n = 2; SessionFileHoldsOtherRun(file, SessionCode, RunNr); ++n)
    file = ReplaceExtension(FileName, "_" + std::to_string(n) + ".abs");
  return file;
}

bool LooksLikeSessionDatabaseFile(const std::string& FileName) {
  static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  char head[16] = {};
  std::ifstream in(FileName, std::ios::binary);
  return in.read(head, sizeof head) && std::equal(head, head + sizeof head, kMagic);
}

bool OpenChosenSessionDatabase(const std::string& FileName, std::string* Error,
                               const std::function<std::string(DbDatabase&)>& Check) {
  auto refuse = [&](const std::string& reason) {
    if (Error) *Error = reason;
    return false;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileName, ec)) return refuse("the file does not exist");
  if (!LooksLikeSessionDatabaseFile(FileName)) return refuse("it is not a session database");
  StoreObjects* objects = Objects();
  const bool alreadyOpen =
      objects->session.IsOpen() && std::filesystem::equivalent(objects->session.FileName(), FileName, ec);
  if (!alreadyOpen) {
    // Everything is tried on a database object of its own first: a file
    // that fails leaves the open session database as it was.
    DbDatabase probe("probe", FileName);
    DbFailure failure = DbFailure::Other;
    std::string message;
    if (!probe.TryOpen(DbOpenMode::Exclusive, &message, &failure)) return refuse(ReasonText(failure, message));
    const auto& names = SessionTableNames();
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return probe.TableExists(n); }))
      return refuse("it is not a session database (it holds none of the session tables)");
    if (Check) {
      const std::string problem = Check(probe);
      if (!problem.empty()) return refuse(problem);
    }
  } else if (Check) {
    const std::string problem = Check(objects->session);
    if (!problem.empty()) return refuse(problem);
  }
  const std::string previous = objects->session.IsOpen() ? objects->session.FileName() : std::string();
  std::string error;
  if (OpenDatabase(FileName, false, true, &error)) return true;
  // Taken meanwhile: the session goes on in the database it had.
  if (!previous.empty()) OpenDatabase(previous, false, true, nullptr);
  return refuse(error);
}

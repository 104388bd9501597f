// The timing CSV import: a file of one line per lap of one car (the
// sanctioning body's export, or our own lap CSV) turned into a session in
// two steps. Process File defines the track's sections from the header and
// puts every line into the live model and the SessionLog, SectionLog and
// LineCrossingLog tables; Apply recalculates best splits and optimal laps,
// runs the chosen passes over the stored rows (gaps on track, pit laps,
// positions after each lap, race ranks and laps led), writes the cars and
// the session row and names the start-up database after the session.
//
// Both steps are plain functions over lines of text and the open session
// database; the window only shows their output. Model writes hold
// FeedBufferLock; the one question (the session type) is asked before it is
// taken. Every table filter is a bound parameter.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class IUserPrompts;

// The first 72 characters every timing CSV header starts with.
inline constexpr std::string_view kCsvImportHeader =
    R"("Car","Class","Driver","Lap","Lap Time","Session Time","Flag","Location")";

// The largest lap number a line may carry.
inline constexpr int32_t kMaxImportLap = 10000;

// The lines of a CSV file: Windows-1252, UTF-8 (with its byte-order mark) or
// UTF-16 of either byte order (by its mark), all as UTF-8. False with Error
// when it cannot be read.
bool LoadCsvFile(const std::string& FileName, std::vector<std::string>& Lines, std::string* Error = nullptr);

struct TCsvProcessResult {
  bool Processed = false;           // Apply may follow
  std::vector<std::string> Output;  // the file's lines, the caption as line 2, then what was skipped
  std::string SessionCode;
  bool RaceRank = false;  // the race-rank pass is proposed (a race)
};

// Process File over the loaded lines. A header that does not start with
// kCsvImportHeader shows "Could not identify Report Type" and changes
// nothing. Asks the session type ("R", "Q", "P"; anything else is "T").
// Empty lines are skipped; a line whose lap is not a whole number from 0 to
// kMaxImportLap is reported in the output with its line number and skipped.
// Progress gets the caption every tenth line and at the end.
TCsvProcessResult ProcessCsvLines(const std::vector<std::string>& Lines, IUserPrompts& Prompts,
                                  const std::function<void(const std::string& Caption)>& Progress = {});

// The pieces of ProcessCsvLines for a window that asks on the main thread
// and processes on a worker: the header test, the session-type question
// (showing the current run type), and the processing with that answer.
bool IsTimingCsvHeader(const std::string& Line);
std::string AskSessionType(IUserPrompts& Prompts);
TCsvProcessResult ProcessAnsweredLines(const std::vector<std::string>& Lines, const std::string& SessionType,
                                       const std::function<void(const std::string& Caption)>& Progress = {});

// The header's sections (one per column after the eighth; "SP..." a speed
// trap), completed by the track build and stored. Call with FeedBufferLock.
void ProcessHeader(const std::string& Line);

// One data line into the model and the tables. False with Error (the line
// left out) when its lap is not a whole number from 0 to kMaxImportLap. Call
// with FeedBufferLock held, after ProcessHeader.
// Lap, lap time, elapsed time and section times are checked before anything
// changes: a time that is not finite or lies beyond a week ("1e300") refuses
// the line. Times and speeds are read with "." (what our own lap CSV
// writes, on every locale) or, when a field holds no ".", with the locale's
// separator. Fields past the header's columns are left out, and Notice
// then says how many (empty otherwise); ProcessAnsweredLines reports it
// with the line number. A section time of zero is no crossing: no
// SectionLog or LineCrossingLog row is written for it.
bool ProcessLine(const std::string& Line, std::string& Error);
bool ProcessLine(const std::string& Line, std::string& Error, std::string& Notice);

// The pass boxes of the importer window. Keep, when set, is asked between
// rows with the pass's box name ("Crossings", "Sections", "Laps/PQRank",
// "Race Rank"): false (the box was unchecked) stops that pass there.
struct TImportPasses {
  bool Crossings = false;
  bool Sections = false;
  bool PitStops = true;
  bool Laps = true;
  bool RaceRank = false;
  std::function<bool(const std::string& Pass)> Keep;
};

// Apply: the recalculation, the chosen passes, the cars and the session row,
// and the start-up database renamed after the session. Returns the log lines
// it wrote; Caption gets each caption. Takes FeedBufferLock.
std::vector<std::string> ApplyImport(const TImportPasses& Passes,
                                     const std::function<void(const std::string& Caption)>& Caption = {});

// The session's own database file name: DatabasesFolder + the event, run
// name and session code made a file name + ".abs".
std::string SessionDatabaseFileName();

// Whether a database file is the start-up database ("database.abs", or the
// program's name with ".abs").
bool IsStartupDatabase(const std::string& FileName);

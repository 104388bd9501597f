#pragma once
// The "$" record feed decoder.
//
// TRMON cuts one record at a time out of the feed buffer (8-bit Windows-1252
// text), checks the record's filter box, hands the record (decoded to UTF-8
// and trimmed) to the reader of its type and returns a result code that tells
// the feed dispatch what changed:
//
//   -1          no complete record in the buffer: stop draining until the next tick
//    0          show StatsMessage when it is not empty
//    1, 4, 9    no action of their own
//    2          positions changed
//  100..999     the car at index result - 100 had a result, race or practice line
// 1000..1999    the car at index result - 1000 crossed a timing line
//
// Callers hold FeedBufferLock for the whole of every call; the decoder has no
// lock of its own and its readers write the session model under that lock.
//
// Adding a reader: declare it below, define it in its own <Name>Record.cpp and
// call it from the dispatch in RecordDecoder.cpp. A reader takes the whole trimmed
// record (command included), cuts its fields with NextToken(text, delimiter)
// and may throw: ProcessInput counts the failure, writes the record to the
// error log and returns 0.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// One record filter: a named on/off switch. The caption is also the key under
// which the state is stored in the settings file.
struct TRecordFilter {
  std::string Caption;
  bool Checked = false;
};

class TRMON {
 public:
  // Indexes of the record-filter boxes in InputFilters.
  enum FilterBox : int32_t {
    BoxNames = 0,             // "$A - Names"
    BoxRunDescription = 1,    // "$B - Run Description"
    BoxClassDescription = 2,  // "$C - Class Description"
    BoxResultInfo = 3,        // "$D - Result Info"
    BoxSettings = 4,          // "$E - Settings"
    BoxGeneralInfo = 5,       // "$F - General Info"
    BoxRaceInfo = 6,          // "$G - Race Info"
    BoxPracticeQual = 7,      // "$H/$Q - Practice/Qualifying Info"
    BoxInit = 8,              // "$I - Init/Start record"
    BoxPassing = 9,           // "$J/$JQ - Passing Info"
    BoxCompetitorInfo = 10,   // "$COMP - Competitor Info"
    BoxFilterUnrelated = 11,  // "Filter --- Unrelated ---"
    BoxOverrideFlag = 12,     // "OverRide Flag"
    BoxOverrideSession = 13,  // "OverRide Session"
    BoxTabDelimiter = 14,     // "tab delimiter"
    BoxLapRank = 15,          // "Lap Rank"
    BoxTrackDefinition = 16,  // "$T - Track Definition"
    BoxLineCrossing = 17,     // "$L - Line Crossing"
    FilterBoxCount = 18
  };

  // Buffer bound: text that cannot become a record (no "$" at all, or a "$"
  // never followed by a line feed) is dropped once more than this much of it
  // has piled up, with one line in the diagnostic log.
  static constexpr size_t kMaxStaleText = 1u << 20;

  // Record bound: no record of the feed comes near this length; a longer one
  // is dropped with one line in the diagnostic log and decoding goes on.
  static constexpr size_t kMaxRecordLength = 64u * 1024u;

  // Readers of the line crossing record return a car index of 0 or more for
  // a crossing newer than the car's last one, and a negative value for one
  // that changed nothing (ignored, older, or on an unknown line); the latter
  // gives the result 1.
  static constexpr int32_t kCrossingIgnored = -1;
  static constexpr int32_t kCrossingUnknownLine = -2;

  TRMON();
  ~TRMON();
  TRMON(const TRMON&) = delete;
  TRMON& operator=(const TRMON&) = delete;

  // Decodes the next record of the buffer and returns its result code.
  // Already decoded text may stay at the front of the buffer while more than
  // 4 characters remain undecoded; the buffer is compacted before -1 is
  // returned and whenever 4 or fewer characters remain, so a drain that runs
  // until -1 (or until the buffer holds 4 characters or fewer) leaves exactly
  // the undecoded text in it. Code that changes the buffer other than by
  // appending in the middle of a drain calls ReleaseBuffer first.
  int32_t ProcessInput(std::string& buffer);
  // Cuts the next record (8-bit text, line feed included) out of the buffer;
  // empty when there is no complete record.
  std::string getPacket(std::string& buffer);
  // Undecoded characters of the buffer.
  size_t PendingLength(const std::string& buffer) const;
  // Removes the decoded text from the front of the buffer now.
  void ReleaseBuffer(std::string& buffer);

  // Filters and settings. CreateFilters opens the error log next to the
  // settings base (its path without extension; "" opens none), reads section
  // "RMON" of the settings file and ends with ResetSession. The settings file
  // read is settingsBase + ".ini" when it exists, else executablePath +
  // ".ini" when that exists; SaveSettings always writes settingsBase + ".ini".
  void CreateFilters(const std::string& settingsBase, const std::string& executablePath = std::string());
  void ToggleFilters(int32_t box);
  bool SaveSettings();
  void ReleaseFilters();
  // State of a box; false for an index that is not a box.
  bool Filter(int32_t box) const;
  // Sets a box and applies it as its click handler does.
  void SetFilter(int32_t box, bool checked);

  void ResetSession();
  void UpdateElapsedTime();

  // Messages for the user (message boxes). The readers run with
  // FeedBufferLock held and possibly off the main thread, so they only queue
  // the text here; the main thread takes the queue (with or without
  // FeedBufferLock: the queue has a lock of its own) and shows the messages
  // once it no longer holds FeedBufferLock. Each distinct text is queued once
  // for the life of the decoder.
  void PostUserMessage(const std::string& text);
  std::vector<std::string> TakeUserMessages();

  // Readers of this decoder, one per record type.
  void ReadCompetitorRecord(const std::string& record);   // "$A"
  void ReadCompRecord(const std::string& record);         // "$COMP"
  void ReadRunRecord(const std::string& record);          // "$B"
  void ReadClassRecord(const std::string& record);        // "$C"
  void ReadSettingRecord(const std::string& record);      // "$E"
  int32_t ReadResultRecord(const std::string& record);    // "$D": car index or -1
  void ReadGeneralInfoRecord(const std::string& record);  // "$F"
  void PostFlagChange(const std::string& newFlag, const std::string& raceTime);
  std::string ReadInitRecord(const std::string& record);  // "$I": the record + CR LF
  int32_t getTrackInfo(const std::string& record);        // "$T": -99 new track, else 0
  int32_t ReadStatusRecord(const std::string& record);    // "$STAT": car index or -1
  // Timing readers: car index, or a negative value when nothing was usable.
  int32_t ReadRaceInfoRecord(const std::string& record);      // "$G"
  int32_t ReadPracticeQualRecord(const std::string& record);  // "$H"
  int32_t ReadQualifyRecord(const std::string& record);       // "$Q"
  int32_t ReadPassingRecord(const std::string& record);       // "$J"
  int32_t ReadQualPassingRecord(const std::string& record);   // "$JQ"
  int32_t getLineCrossing(const std::string& record);         // "$L", see kCrossing...

  // Field separator of the records: "," or a TAB, following "tab delimiter".
  std::string delimiter = ",";
  // Records counted as unrecognised since the last "$F" or delimiter switch.
  int32_t count = 0;
  // Status text of the current record.
  std::string StatsMessage;
  int32_t RunNr = 0;
  std::string LastRunPacket;
  std::vector<TRecordFilter> InputFilters;
  // Records taken in (every cut record of 2 or more characters).
  int32_t incount = 0;
  bool ResetFlagsOnFirstFlag = false;
  double CheckeredTime = 0;  // wall clock, days since 1899-12-30; 0 = none
  bool MergePitLane = false;
  int32_t EndOfSessionTimeout = 600000;  // milliseconds

  // Adds the user's custom sections of the track; the track definition
  // record calls it after building the sections. The owner of the decoder
  // sets it to the store's LoadCustomSections; unset, no custom sections
  // are added.
  std::function<void()> CustomSectionsLoader;

  // Path of the error log ("" while none is open).
  const std::string& ErrorLogPath() const { return errorLogPath_; }

 private:
  void OpenErrorLog(const std::string& settingsBase);
  void CloseErrorLog();
  void WriteErrorLog(const std::string& record);
  int32_t Dispatch(const std::string& command, const std::string& record);
  std::string SettingsFileForReading() const;
  void CommitOffset(std::string& buffer, size_t offset, bool endOfDrain);
  bool EarlierBestLookup(int32_t carIndex);
  // Steps of the "$F" reader that move the flag.
  void ApplyFinishFlag(std::string& flag, double elapsed);
  void ApplyFlagChange(std::string& flag);

  // Set by the init record; the next "$F" then purges placeholder cars.
  bool validateCompetitors = false;

  std::FILE* errorLog_ = nullptr;
  std::string errorLogPath_;
  std::string settingsBase_;
  std::string executablePath_;

  // Read position in the buffer last drained (decoded text before it).
  const std::string* drainBuffer_ = nullptr;
  size_t drainOffset_ = 0;

  std::mutex messagesLock_;
  std::vector<std::string> userMessages_;
  std::set<std::string> postedMessages_;
};

// The date text with each English short month name (Jan ... Dec, exact case,
// first occurrence) replaced by its number 1 to 12.
std::string ReplaceMonthNames(const std::string& text);

// Captions and defaults of the record-filter boxes, by index.
extern const char* const kRecordFilterCaptions[TRMON::FilterBoxCount];
extern const bool kRecordFilterDefaults[TRMON::FilterBoxCount];

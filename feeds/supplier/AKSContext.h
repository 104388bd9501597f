#pragma once
// What the supplier feed's readers share while one received line is
// dispatched: the line's DATA text, whether the line is handled on the
// background consumer ("AKSThread") or on the main thread, the window's
// option boxes, the relay caches, the state texts the window shows, and the
// ports through which the readers write their logs and raise window events.
//
// The supplier-feed window owns one TAKSContext for its whole life and sets
// Data and Background before each line. The readers never touch a control:
// memo text goes to AKSResult (or, on the main thread, to the Memo port) and
// events go through their ports, which the window hands to the main thread
// when Background is set.
//
// Every reader runs with FeedBufferLock held (each takes it again; the lock
// is recursive).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

class TJson;

// The option boxes of the supplier-feed window that the readers read.
struct TAKSOptions {
  bool AKSPriority = false;        // "AKS Priority": sectors of "numberOfSectors" get no name of their own
  bool TimingLoops = true;         // "TimingLoops": the track's timing loops define timing lines
  bool IgnoreClassColors = false;  // "Ignore Class Colors"
  bool UseLightColors = false;     // "Light Class Colors"
  bool DisplayLog = false;         // "Display Log"
  bool VerboseLog = false;         // "Verbose"
  bool LiveEvents = true;          // "Live Events"
  bool TimingPitInOut = true;      // "Pit In/Out"
  bool TimingStints = true;        // "Stints"
};

// The DATA texts the relay replays to a new peer: each is set by the first
// message that carries its part, only while it is empty, and emptied when
// the window connects or a relay peer asks for fresh data.
struct TAKSRelayCaches {
  std::string trackcache;
  std::string sessioncache;
  std::string classescache;
  std::string entrycache;
  std::string flagscache;
  std::string timingcache;
  std::string standingscache;
  std::string pitscache;
  std::string stintscache;

  void Clear() { *this = TAKSRelayCaches(); }
};

// One line of a log; the owner appends its line end.
using TAKSLogSink = std::function<void(const std::string& Line)>;

struct TAKSContext {
  // The line being dispatched.
  std::string Data;         // its DATA text (everything after the third colon)
  bool Background = false;  // dispatched on "AKSThread"

  TAKSOptions Options;
  TAKSRelayCaches Caches;

  // The "name" of the last LOGIN reply.
  std::string ProtocolName;

  // Ends a step of a flags message's FlagTimes rows: asked after each row,
  // true when the step's time is used (the rest wait for the owner's next
  // step, see WriteFlagRowsStep). Unset: the message writes every row.
  std::function<bool()> StepTimeUp;

  // The part of a message being handled (shown in the window caption).
  std::string AKSProcessingChannel;
  // Text waiting for the log memo; lines end with CR LF. The health tick
  // shows and clears it on the main thread.
  std::string AKSResult;

  // An entry list arrived that differs from the last one announced; the
  // health tick clears it and has the main window save the entry list.
  bool NewEntryList = false;
  // The JSON text of the entry list last announced through NewEntryList.
  std::string LastEntryList;

  // Logs: the processing ("parsed") log, the error log, and the log memo
  // (main thread only: the readers call Memo only when Background is not
  // set). An unset port drops its lines; a port that throws is ignored.
  TAKSLogSink ParsedLog;
  TAKSLogSink ErrorLog;
  TAKSLogSink Memo;
  // The window caption (window work: the owner hands it to the main thread
  // when Background is set).
  TAKSLogSink Caption;

  // A message for the user about content the readers could not place. The
  // owner shows it on the main thread, never while FeedBufferLock is held
  // (it queues the text). ShowNotice writes each distinct text to the error
  // log and hands it to this port once, so a bad member repeated in every
  // message cannot flood the window.
  TAKSLogSink Notice;
  std::set<std::string> NoticesShown;
  static constexpr size_t kMaxNotices = 100;

  // The window's crossing event (the main window's crossing refresh group).
  // It is raised with FeedBufferLock held, so the owner queues the refresh
  // for the main thread rather than running window work inside it (and
  // always does so when Background is set). Unset, no event is raised.
  std::function<void(int32_t lineIDX)> FOnNewCrossing;
  // The JSON tree of the window: each top-level member of a data message,
  // called only for dispatches on the main thread. Unset, nothing is shown.
  std::function<void(const std::string& name, const TJson* value)> DisplayJSON;

  // Writes to the ports; failures of a port are ignored.
  void WriteParsed(const std::string& Line) const;
  void WriteError(const std::string& Line) const;
  // The memo line, only on the main thread with "Display Log" and "Verbose".
  void WriteVerboseMemo(const std::string& Line) const;
  void RaiseNewCrossing(int32_t lineIDX) const;
  void ShowCaption(const std::string& Text) const;
  void ShowNotice(const std::string& Text);
};

// Writes the structure of JSON that no reader expects to the processing log,
// one line per member ("path.name") or value ("->\"value\""); on the main
// thread it descends into objects and arrays, on "AKSThread" it writes only
// the first level.
void LogUnhandledJSON(TAKSContext& aks, const std::string& path, const TJson* value);

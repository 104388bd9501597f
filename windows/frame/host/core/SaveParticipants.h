#pragma once
// The windows that write their own sections into the main settings file
// when the program settings are saved. Each window registers itself under
// its slot when it is created and removes itself when it is freed; the save
// calls the registered ones in slot order (and, within a slot, in the order
// they registered) with the content that is written once at the end.
//
//   int Id = Participants.Add(TSaveSlot::TimingWindow,
//                             {[&] { return Window.isVisible(); },
//                              [&](IniFile& Content, const std::string& Section) { Window.SaveSettings(Content,
//                              Section); }});
//   ...
//   Participants.Remove(Id);

#include <functional>
#include <string>
#include <vector>

class IniFile;

enum class TSaveSlot {
  // The single windows, saved one after the other with their captions.
  PrimaryMap,
  BestLapMap,
  BestSplitsMap,
  BestRollingLapMap,
  GraphAnalysis,
  PitStopAnalysis,
  Scoreboard,  // section "F7"
  LapChart,
  RunningOrder,
  // The analysis windows that write their sections with the settings,
  // without captions, after the single windows above.
  SplitAnalysis,  // "F1"
  TrapSpeeds,     // "F2"
  FlagTimes,      // "frmFlagTimes"
  PitLaneMonitor,  // "frmPitLaneMonitor"
  TimeLineAudit,   // "frmTimeLineAudit"
  // The window lists, counted into "Application".
  TimingWindow,  // visible ones only; sections "TimingWindow_" + i
  MapWindow,     // visible ones only; they also save their track definition
  GraphWindow,   // every one
  ClockWindow,   // visible ones only; sections "Clock_" + i, counted into "Clock" "Number"
};

struct TSaveParticipant {
  // Empty: always visible.
  std::function<bool()> Visible;
  // Writes the window's settings into the content. Section is "F7" for the
  // scoreboard, "TimingWindow_" + i for the scoreboard list, else "" (the
  // window names its own sections).
  std::function<void(IniFile& Content, const std::string& Section)> Save;
};

class TSaveParticipants {
 public:
  int Add(TSaveSlot Slot, TSaveParticipant Participant);
  void Remove(int Id);

  struct TEntry {
    int Id;
    TSaveSlot Slot;
    TSaveParticipant Participant;
  };
  // The participants of a slot, in the order they registered.
  std::vector<const TEntry*> Of(TSaveSlot Slot) const;

 private:
  int FNextId = 1;
  std::vector<TEntry> FEntries;
};

// The single windows of the save with the names and endings of their captions.
struct TSaveWindowStep {
  TSaveSlot Slot;
  const char* Name;  // "Primary Map" -> " Saving Primary Map Settings."
  const char* End;   // after "Saved Primary Map Settings: T (S)"
};
const std::vector<TSaveWindowStep>& SaveWindowSteps();
// The analysis windows' slots, in the order of the save.
const std::vector<TSaveSlot>& AnalysisSaveSlots();

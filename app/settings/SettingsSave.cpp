// The save of the program settings: the decoder's and the cars' own files,
// then the main settings file's content with every window's sections,
// written once at the end.
#include <mutex>
#include <stdexcept>

#include "app/settings/MainController.h"
#include "common/Numeric.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "platform/ini/IniFile.h"

void TMainController::saveProgramSettings() {
  const double Start = Clock();
  double StepStart = Start;
  const auto T = [&] { return FormatFixed(Clock() - Start, 3); };
  const auto S = [&] { return FormatFixed(Clock() - StepStart, 3); };
  const auto Begin = [&](const std::string& What) {
    StepStart = Clock();
    SetCaption(FCaption + " Saving " + What + " Settings.");
  };

  // The decoder writes its section to the file on disk.
  Call(Hooks.SaveInputSettings);
  SetCaption("Saved Input Settings: " + T() + ".");

  // Every car's colours.
  Begin("Car Color");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& Car : LiveCompetitors) SaveCarColors(Car);
  }
  SetCaption("Saved Car Color Settings: " + T() + " (" + S() + ").");

  // The own settings file as it is on disk now.
  const std::string File = OwnSettingsFile(SettingsBase);
  IniFile Content(File);
  if (!Content.LoadError().empty())
    throw std::runtime_error("The settings file " + File +
                             " could not be read, so it is not saved: " + Content.LoadError());

  // The single windows.
  for (const TSaveWindowStep& Step : SaveWindowSteps()) {
    for (const TSaveParticipants::TEntry* E : Participants.Of(Step.Slot)) {
      Begin(Step.Name);
      if (E->Participant.Save) E->Participant.Save(Content, Step.Slot == TSaveSlot::Scoreboard ? "F7" : "");
      SetCaption(std::string("Saved ") + Step.Name + " Settings: " + T() + " (" + S() + ")" + Step.End);
    }
  }
  // The analysis windows, each into its own section.
  for (TSaveSlot Slot : AnalysisSaveSlots())
    for (const TSaveParticipants::TEntry* E : Participants.Of(Slot))
      if (E->Participant.Save) E->Participant.Save(Content, "");

  // The main window's state and menu checks.
  StepStart = Clock();
  if (Hooks.SaveFormState) Hooks.SaveFormState(Content);
  SaveMenuChecks(Content, "frmMain");
  SetCaption("Saved Form Settings: " + T() + " (" + S() + ")");

  // The program-wide keys.
  Begin("Application Configuration");
  CaptureModelSettings(Settings);
  if (Hooks.CaptureWindowValues) Hooks.CaptureWindowValues(Settings);
  WriteMainSettings(Content, Settings, TSaveWrite::Settings, Hooks.PrinterOrientation, [&](const TSettingRow& Row) {
    if (!Row.NormalWindowFirst) return;
    Call(Hooks.NormalWindowState);
    if (Hooks.CaptureWindowValues) Hooks.CaptureWindowValues(Settings);
  });
  SetCaption("Saved Application Configuration Settings: " + T() + " (" + S() + ")");

  // The window lists, each counted into "Application".
  const auto SaveList = [&](TSaveSlot Slot, bool VisibleOnly, const char* Section, int32_t& Count) {
    Count = 0;
    for (const TSaveParticipants::TEntry* E : Participants.Of(Slot)) {
      if (VisibleOnly && E->Participant.Visible && !E->Participant.Visible()) continue;
      if (E->Participant.Save) E->Participant.Save(Content, Section ? Section + std::to_string(Count) : std::string());
      ++Count;
    }
  };
  const auto WriteCount = [&](const char* Key) {
    if (const TSettingRow* Row = FindSettingRow("Application", Key)) WriteSettingRow(Content, Settings, *Row);
  };
  Begin("TimingWindows");
  SaveList(TSaveSlot::TimingWindow, true, "TimingWindow_", Settings.TimingWindows);
  WriteCount("TimingWindows");
  SetCaption("Saved TimingWindows Settings: " + T() + " (" + S() + ")");

  Begin("Maps");
  SaveList(TSaveSlot::MapWindow, true, nullptr, Settings.Maps);
  WriteCount("Maps");
  SetCaption("Saved Maps Settings: " + T() + " (" + S() + ")");

  Begin("Graphs");
  SaveList(TSaveSlot::GraphWindow, false, nullptr, Settings.Graphs);
  WriteCount("Graphs");

  int32_t Clocks = 0;
  SaveList(TSaveSlot::ClockWindow, true, "Clock_", Clocks);
  Content.WriteInteger("Clock", "Number", Clocks);

  // The session-snapshot client's address.
  WriteMainSettings(Content, Settings, TSaveWrite::ClientSocket);

  // The file, written once.
  std::string Error;
  if (!Content.UpdateFile(&Error)) throw std::runtime_error("The settings file " + File + " was not saved: " + Error);
  Call(Hooks.RestoreWindowState);
  SetCaption("Saved Settings: " + T() + " (" + S() + ")");
}

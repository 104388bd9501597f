// The track map core in the program: the feed dispatch's hooks for new
// control lines and for saving the track definition, the questions,
// messages and record injection the track routines ask for, and what the
// map loading needs of the program: the prompts, the maps folder, the
// registry's "MapPath" and the main settings' map file. A save that fails
// says so, the track definition's after a new track record included.
#include <QObject>
#include <QTimer>

#include "engine/input/MainCore.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/sys/Registry.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/maps/core/ControlLines.h"
#include "windows/maps/core/PointFiles.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/window/MapWindowsWiring.h"

void WireTrackMapCore(IWindowHost& Host) {
  IUserPrompts& Prompts = Host.Prompts();
  TfrmMain& Core = Host.Core();
  TrackMapHooks.ShowMessage = [&Prompts](const std::string& Text) { Prompts.ShowMessage(Text); };
  TrackMapHooks.InputBox = [&Prompts](const std::string& Caption, const std::string& Prompt,
                                      const std::string& Default) {
    return Prompts.InputBox(Caption, Prompt, Default);
  };
  TrackMapHooks.InjectRecord = [&Core](const std::string& Record) { Core.InjectRecord(Record); };
  TrackMapHooks.AskYesNo = [&Host](const std::string& Question) { return Host.AskYesNoOrTimeOut(Question); };
  Core.Hooks.SetMapControlLines = [](const std::string& ControlLine, const std::string& PitControlLine) {
    SetMapControlLines(ControlLine, PitControlLine);
  };
  // Saved while the session switches: the message waits for the main loop,
  // so that the switch finishes first.
  Core.Hooks.SaveTrackDefinition = [&Host, &Prompts] {
    const std::string Problem = SaveTrackDefinitionProblem(PrimaryMapView);
    if (Problem.empty()) return;
    QTimer::singleShot(0, &Host.Lifetime(), [&Prompts, Problem] { Prompts.ShowMessage(Problem, TMessageKind::Error); });
  };

  MapFileHooks = TMapFileHooks{};
  MapFileHooks.Prompts = &Prompts;
  MapFileHooks.MapsFolder = &Host.MapsFolder();
  // Where the maps folder's registry value is read at start-up (RegistryMapPath).
  MapFileHooks.WriteMapPath = [&Core, &Prompts](const std::string& Folder) {
    TRegistry Registry;
    Registry.WriteString(VersionsKey(Core.AppTitle) + "\\Application", "MapPath", Folder);
    if (!Registry.Save())
      Prompts.ShowMessage("The maps folder \"" + Folder + "\" could not be saved in the registry: " +
                              Registry.LastError(),
                          TMessageKind::Error);
  };
  MapFileHooks.SaveMapSettings = [&Host, &Prompts](const std::string& FileName, const std::string& Folder) {
    const std::string File = Host.OwnSettingsFile();
    IniFile Ini(File);
    if (!Ini.LoadError().empty()) {
      Prompts.ShowMessage("The settings file \"" + File + "\" could not be read, so the map file \"" + FileName +
                              "\" is not saved: " + Ini.LoadError(),
                          TMessageKind::Error);
      return;
    }
    Ini.WriteString("TrackMap", "filename", FileName);
    Ini.WriteString("TrackMap", "Path", Folder);
    std::string Error;
    if (!Ini.UpdateFile(&Error))
      Prompts.ShowMessage("The map file \"" + FileName + "\" could not be saved to \"" + File + "\": " + Error,
                          TMessageKind::Error);
  };
}

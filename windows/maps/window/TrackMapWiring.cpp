// The track map core in the program: the feed dispatch's hooks for new
// control lines and for saving the track definition, the questions,
// messages and record injection the track routines ask for, and what the
// map loading needs of the program: the prompts, the maps folder, the
// registry's "MapPath" and the main settings' map file.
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
  Core.Hooks.SaveTrackDefinition = [] { SaveTrackDefinition(PrimaryMapView); };

  MapFileHooks = TMapFileHooks{};
  MapFileHooks.Prompts = &Prompts;
  MapFileHooks.MapsFolder = &Host.MapsFolder();
  // Where the maps folder's registry value is read at start-up (RegistryMapPath).
  MapFileHooks.WriteMapPath = [&Core](const std::string& Folder) {
    TRegistry Registry;
    Registry.WriteString(VersionsKey(Core.AppTitle) + "\\Application", "MapPath", Folder);
    Registry.Save();
  };
  MapFileHooks.SaveMapSettings = [&Host](const std::string& FileName, const std::string& Folder) {
    IniFile Ini(Host.OwnSettingsFile());
    Ini.WriteString("TrackMap", "filename", FileName);
    Ini.WriteString("TrackMap", "Path", Folder);
    Ini.UpdateFile();
  };
}

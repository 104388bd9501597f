// The main window's part in the track map's core: the feed dispatch's hooks
// for new control lines and for saving the track definition, the questions,
// messages and record injection the track routines ask for, and what the
// map loading needs of the program: the prompts, the maps folder, the
// registry's "MapPath" and the main settings' map file.
#include <QMessageBox>
#include <QTimer>

#include "app/input/MainCore.h"
#include "app/shell/settings/MainSettings.h"
#include "app/shell/window/MainWindow.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Registry.h"
#include "store/SessionDatabase.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/QtPrompts.h"
#include "windows/maps/core/ControlLines.h"
#include "windows/maps/core/PointFiles.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/TrackMapData.h"

void TfrmMainWindow::WireTrackMaps() {
  TrackMapHooks.ShowMessage = [this](const std::string& Text) { FPrompts->ShowMessage(Text); };
  TrackMapHooks.InputBox = [this](const std::string& Caption, const std::string& Prompt, const std::string& Default) {
    return FPrompts->InputBox(Caption, Prompt, Default);
  };
  TrackMapHooks.InjectRecord = [this](const std::string& Record) { FCore->InjectRecord(Record); };
  TrackMapHooks.AskYesNo = [this](const std::string& Question) {
    // Prompts given to the window (tests) answer themselves.
    if (!FOwnPrompts) return FPrompts->AskYesNo(Question);
    // The window's own box closes itself after 5 s, which counts as No: the
    // timer belongs to the box, so it closes this box and nothing else.
    QMessageBox Box(QMessageBox::Question, windowTitle(), QString::fromStdString(Question),
                    QMessageBox::Yes | QMessageBox::No, this);
    QTimer::singleShot(5000, &Box, &QMessageBox::reject);
    return Box.exec() == QMessageBox::Yes;
  };
  FCore->Hooks.SetMapControlLines = [](const std::string& ControlLine, const std::string& PitControlLine) {
    SetMapControlLines(ControlLine, PitControlLine);
  };
  FCore->Hooks.SaveTrackDefinition = [] { SaveTrackDefinition(PrimaryMapView); };

  MapFileHooks = TMapFileHooks{};
  MapFileHooks.Prompts = FPrompts;
  MapFileHooks.MapsFolder = &MapsFolder;
  // Where the maps folder's registry value is read at start-up (RegistryMapPath).
  MapFileHooks.WriteMapPath = [this](const std::string& Folder) {
    TRegistry Registry;
    Registry.WriteString(VersionsKey(FCore->AppTitle) + "\\Application", "MapPath", Folder);
    Registry.Save();
  };
  MapFileHooks.SaveMapSettings = [](const std::string& FileName, const std::string& Folder) {
    IniFile Ini(OwnSettingsFile(::SettingsBase));
    Ini.WriteString("TrackMap", "filename", FileName);
    Ini.WriteString("TrackMap", "Path", Folder);
    Ini.UpdateFile();
  };
}

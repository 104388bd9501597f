// Where the program keeps its data, and the register of installed versions:
// which copy of which version runs where, replacing an older registered copy
// with this one on a version's first start.
//
// API note
// - TDataFolderSetup holds what the rules need (the executable's path, this
//   version's text, the application title, the user's app-data folder, the
//   registry, the prompts, how to start a program and end this one); tests
//   fill it with their own folders. DefaultDataFolderSetup() fills it for
//   the running program.
// - SetupDataFolder(setup) sets DataFolder (common/DataFolder.h) and returns
//   the settings base in the result (the caller stores it in SettingsBase);
//   GoOn is false when this start replaced, or failed to replace, an older
//   copy and the program must end.
// - CleanVersionRegistrations(setup, delete old files).
// Only a regular file (no link) named like this program's executable, other
// than the running one, is ever renamed, overwritten, deleted or started;
// cleaning also deletes the "_V" + version backups that replacing a version
// kept (named like the executable with "_V" + that version before its
// extension).
#pragma once

#include <functional>
#include <string>

class IUserPrompts;
class TRegistry;

struct TDataFolderSetup {
  std::string ExePath;        // absolute path of the running executable
  std::string VersionText;    // "1.2.3.4"
  std::string AppTitle;       // names the versions key
  std::string AppDataFolder;  // the user's application-data folder (no trailing "/" needed)
  TRegistry* Registry = nullptr;
  IUserPrompts* Prompts = nullptr;
  // Starts the program at Path; false when it could not be started.
  std::function<bool(const std::string& Path)> StartProgram;
  // Detaches the main window's closing handlers and tells the application to
  // end.
  std::function<void()> Terminate;
};

struct TDataFolderResult {
  bool GoOn = true;
  std::string DataFolder;    // ends with "/"
  std::string SettingsBase;  // the executable's path inside the data folder
  // Where the data went when the program's folder could not be written, for
  // the user (the main window announces it); else empty.
  std::string Notice;
};

TDataFolderSetup DefaultDataFolderSetup(const std::string& AppTitle, TRegistry& Registry, IUserPrompts* Prompts);

TDataFolderResult SetupDataFolder(const TDataFolderSetup& Setup);

// Erases every version subkey but "Application" (with DeleteOldFiles, also
// the program files and "_V" backups they name, the running one excepted; a
// subkey whose file cannot be deleted is kept) and registers the running
// copy again. Always true.
bool CleanVersionRegistrations(const TDataFolderSetup& Setup, bool DeleteOldFiles);

#include "platform/sys/DataFolderSetup.h"

#include "common/DataFolder.h"
#include "common/DateTime.h"
#include "common/StringHelpers.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/sys/Registry.h"
#include "platform/sys/SystemFacts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char* const kCrLf = "\r\n";

std::string WithSlash(std::string Folder) {
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

void UseAppData(const TDataFolderSetup& S, TDataFolderResult& R) {
  const fs::path Exe(S.ExePath);
  R.DataFolder = WithSlash(S.AppDataFolder) + Exe.stem().string() + "/";
  R.SettingsBase = R.DataFolder + Exe.filename().string();
}

// A test file can be made, written, closed and deleted in the folder.
bool FolderWritable(const std::string& Folder) {
  const std::string Name = Folder + "testfile.tmp";
  const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (Fd < 0) return false;
  const std::string Line = FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()) + " Test file.\n";
  const bool Written = ::write(Fd, Line.data(), Line.size()) == static_cast<ssize_t>(Line.size());
  const bool Closed = ::close(Fd) == 0;
  const bool Deleted = ::unlink(Name.c_str()) == 0;
  return Written && Closed && Deleted;
}

// Only a regular file (no link) named like the running program, and not the
// running program itself, is ever renamed, overwritten, started or deleted.
bool IsOtherProgramCopy(const std::string& Location, const std::string& ExePath) {
  if (fs::path(Location).filename() != fs::path(ExePath).filename()) return false;
  struct stat St {};
  if (::lstat(Location.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return false;
  struct stat Own {};
  if (::stat(ExePath.c_str(), &Own) == 0 && Own.st_dev == St.st_dev && Own.st_ino == St.st_ino) return false;
  return true;
}

// The backup that replacing version Version kept: a regular file (no link)
// named like the running program with "_V" + Version before its extension,
// as VisitVersion names it, and not the running program itself.
bool IsProgramBackup(const std::string& Location, const std::string& ExePath, const std::string& Version) {
  const fs::path Exe(ExePath);
  if (Version.empty() ||
      fs::path(Location).filename() != Exe.stem().string() + "_V" + Version + Exe.extension().string())
    return false;
  struct stat St {};
  if (::lstat(Location.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return false;
  struct stat Own {};
  return !(::stat(ExePath.c_str(), &Own) == 0 && Own.st_dev == St.st_dev && Own.st_ino == St.st_ino);
}

// Copies the running program over Target through a temporary name in the
// target's folder; the copy keeps the program's permission bits.
bool CopyProgram(const std::string& Source, const std::string& Target) {
  const std::string Temp = Target + ".new~";
  std::error_code Ec;
  fs::remove(Temp, Ec);
  if (!fs::copy_file(Source, Temp, fs::copy_options::overwrite_existing, Ec)) return false;
  struct stat St {};
  if (::stat(Source.c_str(), &St) == 0) ::chmod(Temp.c_str(), St.st_mode & 07777);
  if (std::rename(Temp.c_str(), Target.c_str()) != 0) {
    fs::remove(Temp, Ec);
    return false;
  }
  return true;
}

void Tell(const TDataFolderSetup& S, const std::string& Text) {
  if (S.Prompts) S.Prompts->ShowMessage(Text);
}

void RegisterRunningCopy(const TDataFolderSetup& S) {
  if (!S.Registry) return;
  const std::string Key = VersionsKey(S.AppTitle) + "\\" + S.VersionText;
  S.Registry->WriteString(Key, "FileLocation", S.ExePath);
  S.Registry->WriteDateTime(Key, "LastUsed", Now());
}

enum class TVisit { Next, Stop, End };

// One older registered version: ask, back it up, copy this one over it.
TVisit VisitVersion(const TDataFolderSetup& S, const std::string& Other, TDataFolderResult& R) {
  TRegistry& Reg = *S.Registry;
  const std::string Versions = VersionsKey(S.AppTitle);
  const std::string OtherKey = Versions + "\\" + Other;
  if (!Reg.ValueExists(OtherKey, "FileLocation")) return TVisit::Next;
  const std::string Location = Reg.ReadString(OtherKey, "FileLocation");
  if (Location == S.ExePath) return TVisit::Stop;
  if (!IsOtherProgramCopy(Location, S.ExePath)) return TVisit::Next;
  const TPromptResult Answer =
      S.Prompts ? S.Prompts->Confirm({},
                                     "First time running this version (" + S.VersionText + ")." + kCrLf +
                                         "Would you like to replace version " + Other + " found at: " + Location + "?" +
                                         kCrLf + "Yes to update, No to register software in current location.",
                                     TButtonSet::YesNo)
                : TPromptResult::No;
  if (Answer != TPromptResult::Yes) return TVisit::Stop;

  const fs::path Old(Location);
  const std::string Backup =
      (Old.parent_path() / (Old.stem().string() + "_V" + Other + Old.extension().string())).string();
  if (std::rename(Location.c_str(), Backup.c_str()) != 0) {
    Tell(S, "Error backing up old version " + Location + kCrLf +
                "Make sure you are not running the old copy of the software. Please try again.");
    R.GoOn = false;
    return TVisit::End;
  }
  Reg.WriteString(OtherKey, "FileLocation", Backup);
  if (!CopyProgram(S.ExePath, Location)) {
    Tell(S, "Error copying new version to " + Location + kCrLf +
                "Make sure you are not running the old copy of the software. Please try again.");
    R.GoOn = false;
    return TVisit::End;
  }
  const std::string Own = Versions + "\\" + S.VersionText;
  Reg.WriteString(Own, "FileLocation", Location);
  Reg.WriteDateTime(Own, "LastUsed", Now());
  Tell(S, "Update complete. The program will close and the updated version will launch.");
  // The copy just written, at the place this routine wrote it.
  if (S.StartProgram) S.StartProgram(Location);
  if (S.Terminate) S.Terminate();
  R.GoOn = false;
  return TVisit::End;
}

}  // namespace

TDataFolderSetup DefaultDataFolderSetup(const std::string& AppTitle, TRegistry& Registry, IUserPrompts* Prompts) {
  TDataFolderSetup S;
  S.ExePath = QCoreApplication::applicationFilePath().toStdString();
  S.VersionText = ProgramVersionText();
  S.AppTitle = AppTitle;
  S.AppDataFolder = KnownFolderPath(TKnownFolder::AppData);
  S.Registry = &Registry;
  S.Prompts = Prompts;
  S.StartProgram = [](const std::string& Path) { return QProcess::startDetached(QString::fromStdString(Path), {}); };
  S.Terminate = [] {
    if (QCoreApplication* App = QCoreApplication::instance())
      QMetaObject::invokeMethod(App, &QCoreApplication::quit, Qt::QueuedConnection);
  };
  return S;
}

TDataFolderResult SetupDataFolder(const TDataFolderSetup& S) {
  TDataFolderResult R;
  const fs::path Exe(S.ExePath);
  const std::string ExeFolder = WithSlash(Exe.parent_path().string());
  R.DataFolder = ExeFolder;
  R.SettingsBase = S.ExePath;

  // A program right inside a folder named Desktop keeps its data elsewhere.
  const size_t Desk = ExeFolder.find("Desktop");
  if (Desk != std::string::npos && ExeFolder.compare(Desk, std::string::npos, "Desktop/") == 0) {
    UseAppData(S, R);
    Tell(S, "Running " + S.ExePath + " from Desktop is not recommended. Please consider moving " + S.ExePath +
                " to a different location." + kCrLf + "Saving data files to " + R.DataFolder);
  }
  if (!FolderWritable(R.DataFolder)) {
    const std::string Unwritable = R.DataFolder;
    UseAppData(S, R);
    std::error_code Ec;
    fs::create_directories(R.DataFolder, Ec);
    const bool OwnSettings = fs::exists(R.SettingsBase + ".ini", Ec);
    if (Unwritable != R.DataFolder)
      R.Notice = "The program's folder " + Unwritable + " cannot be written: the data files are kept in " + R.DataFolder +
                 (OwnSettings ? ", with the settings found there" : ", with new settings");
  }
  DataFolder = R.DataFolder;

  if (!S.Registry) return R;
  TRegistry& Reg = *S.Registry;
  const std::string Versions = VersionsKey(S.AppTitle);
  if (!Reg.ValueExists(Versions + "\\" + S.VersionText, "FileLocation")) {
    const std::vector<std::string> Keys = Reg.SubKeys(Versions);
    for (auto It = Keys.rbegin(); It != Keys.rend(); ++It) {
      if (SameText(*It, "Application") || *It == S.VersionText) continue;
      TVisit V = TVisit::Next;
      try {
        V = VisitVersion(S, *It, R);
      } catch (...) {
        V = TVisit::Next;  // a failing visit is dropped; the search goes on
      }
      if (V == TVisit::End) return R;
      if (V == TVisit::Stop) break;
    }
  }
  RegisterRunningCopy(S);
  return R;
}

bool CleanVersionRegistrations(const TDataFolderSetup& S, bool DeleteOldFiles) {
  if (!S.Registry) return true;
  TRegistry& Reg = *S.Registry;
  const std::string Versions = VersionsKey(S.AppTitle);
  const std::vector<std::string> Keys = Reg.SubKeys(Versions);
  for (auto It = Keys.rbegin(); It != Keys.rend(); ++It) {
    if (SameText(*It, "Application")) continue;
    const std::string Key = Versions + "\\" + *It;
    if (DeleteOldFiles) {
      // The copy a version names, or the "_V" backup that replacing it
      // kept. When that file stays (it cannot be deleted) its entry stays
      // too, so no program file is left that the registry no longer names.
      const std::string Location = Reg.ReadString(Key, "FileLocation");
      if (!Location.empty() && (IsOtherProgramCopy(Location, S.ExePath) || IsProgramBackup(Location, S.ExePath, *It)) &&
          ::unlink(Location.c_str()) != 0 && errno != ENOENT)
        continue;
    }
    Reg.DeleteKey(Key);
  }
  RegisterRunningCopy(S);
  return true;
}

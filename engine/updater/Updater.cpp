/*
 * Asks an update server for a version file, downloads the offered file with its signature, and
 * puts it in place of the program at ExePath with a backup of the old one. CheckUpdate fills
 * updateversion, updateurl and the download flag; DownloadUpdate fetches what updateurl names into
 * downloadpath; Install derives the same name again from updateurl, so the three run in that order
 * on one TUpdaterCore. Transfers go through Get, which keeps ClientState and feeds the progress
 * callbacks. Install verifies a private copy before it touches the program, and its TInstallEnd
 * result tells FinishInstall whether to start the program anew.
 */
#include "engine/updater/Updater.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/updater/UpdateSignature.h"
#include "engine/updater/UpdateVersions.h"
#include "common/DateTime.h"
#include "common/StringHelpers.h"
#include "common/Urls.h"
#include "platform/ini/IniFile.h"
#include "platform/zip/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

// lstat looks at the name itself, so a dangling symbolic link counts as existing and is still seen
// by the unlink and rename steps.
bool Exists(const std::string& Path) {
  struct stat S {};
  return ::lstat(Path.c_str(), &S) == 0;
}

std::string FileNameOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string FolderOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? std::string(".") : Path.substr(0, Slash);
}

std::string ReadText(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

bool CopyFile(const std::string& From, const std::string& To) {
  std::error_code Ec;
  return fs::copy_file(From, To, fs::copy_options::overwrite_existing, Ec) && !Ec;
}

// Source onto Target: a rename, or across file systems a copy to a
// temporary name beside Target renamed over it.
bool MoveIntoPlace(const std::string& Source, const std::string& Target,
                   const std::function<int(const char*, const char*)>& Rename) {
  if (Rename(Source.c_str(), Target.c_str()) == 0) return true;
  // errno is read straight after the failed rename, so a replacement Rename has to set it as well.
  // Only EXDEV, a move between file systems, can be solved by copying; other failures, such as a
  // folder without write permission, end here.
  if (errno != EXDEV) return false;
  // The temporary file lies in Target's own folder, so the second rename stays within one file
  // system and swaps the whole file in at once; nobody sees a half-copied Target.
  std::string Temp = FolderOf(Target) + "/." + FileNameOf(Target) + ".new-XXXXXX";
  const int Fd = ::mkstemp(Temp.data());
  if (Fd < 0) return false;
  ::close(Fd);
  // mkstemp creates the file with mode 0600, so the program's 0755 has to be set before it is
  // renamed into place.
  if (!CopyFile(Source, Temp) || ::chmod(Temp.c_str(), 0755) != 0 || Rename(Temp.c_str(), Target.c_str()) != 0) {
    ::unlink(Temp.c_str());
    return false;
  }
  ::unlink(Source.c_str());
  return true;
}

// 99.5 gives "99.50", while 123.456 is first rounded to 123.5 and gives "123.50".
std::string PercentText(double Value) {
  // Fixed point with 2 decimals, at most 4 significant digits.
  if (Value >= 100) Value = std::round(Value * 10) / 10;
  char Buffer[32];
  const auto R = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed, 2);
  return std::string(Buffer, R.ptr);
}

// A private staging folder (0700) below Parent.
std::string MakeStagingFolder(const std::string& Parent) {
  std::error_code Ec;
  fs::create_directories(Parent, Ec);
  std::string Pattern = Parent + "/korvane-update-XXXXXX";
  if (!::mkdtemp(Pattern.data())) return {};
  ::chmod(Pattern.c_str(), 0700);
  return Pattern;
}

// The empty name that a failed MakeStagingFolder returns is ignored, so callers may clean up
// without checking it.
void RemoveFolder(const std::string& Folder) {
  std::error_code Ec;
  if (!Folder.empty()) fs::remove_all(Folder, Ec);
}

}  // namespace

// The texts are padded with blanks to the 19 characters of the longest one, "WaitingProxyConnect".
// WaitingBody gives no text; DocData reports the byte counts in that state.
std::string ClientStateText(TClientState State) {
  switch (State) {
    case TClientState::Ready:
      return "Ready              ";
    case TClientState::NotConnected:
      return "NotConnected       ";
    case TClientState::Connected:
      return "Connected          ";
    case TClientState::DnsLookup:
      return "DnsLookup          ";
    case TClientState::DnsLookupDone:
      return "DnsLookupDone      ";
    case TClientState::WaitingHeader:
      return "WaitingHeader      ";
    case TClientState::WaitingBody:
      return "";
    case TClientState::BodyReceived:
      return "BodyReceived       ";
    case TClientState::WaitingProxyConnect:
      return "WaitingProxyConnect";
    case TClientState::Closing:
      return "Closing            ";
    case TClientState::Aborting:
      return "Aborting           ";
  }
  return "";
}

TUpdaterCore::TUpdaterCore(TUpdaterSettings Settings, IUpdaterOutput& Output)
    : FSettings(std::move(Settings)), FOut(Output) {
  currentversion = Trim(FSettings.CurrentVersion);
  // Settings may carry their own Rename; without one the system call is used, so the later steps
  // can call FSettings.Rename without testing it.
  if (!FSettings.Rename) FSettings.Rename = [](const char* From, const char* To) { return ::rename(From, To); };
}

std::string TUpdaterCore::DownloadName() const { return UrlFileName(updateurl, "/"); }

bool TUpdaterCore::BuildCheckUrl() {
  if (!checkurl.empty()) return true;
  std::string Server = Trim(FSettings.UpdateServer);
  while (!Server.empty() && Server.back() == '/') Server.pop_back();
  if (Server.empty()) {
    FOut.Log("No update server is set.");
    return false;
  }
  if (!StartsText("https://", Server)) {
    FOut.Log("Update server refused, only https servers are asked: " + Server);
    return false;
  }
  // The version file is named after the program: an ExePath of "/opt/prog.bin" asks for
  // "/updates/prog.txt" on the server.
  checkurl = Server + "/updates/" + ChangeExtension(Trim(FileNameOf(FSettings.ExePath)), ".txt");
  return true;
}

void TUpdaterCore::CompleteDownloadPath() {
  if (downloadpath.empty()) downloadpath = FSettings.DownloadFolder;
  if (downloadpath.empty() || downloadpath.back() != '/') downloadpath += '/';
}

std::string TUpdaterCore::Query() const {
  return "machine=" + PercentEncode(FSettings.ComputerName) + "&user=" + PercentEncode(FSettings.UserName) +
         "&version=" + PercentEncode(currentversion);
}

TNetResult TUpdaterCore::Get(const std::string& Url, const std::string& File, bool Progress, int64_t MaxBytes) {
  TNetOptions O = FSettings.Net;
  O.MaxRedirects = 5;
  O.TimeoutMs = FSettings.RequestTimeoutMs;
  O.MaxBytes = MaxBytes;
  if (const std::atomic<bool>* Abort = FAbort.load()) O.Abort = Abort;
  // Only the update file itself reports progress; were the small requests to do so as well, their
  // lengths would be mixed into bytesin and bytestotal.
  if (Progress) {
    O.OnHeaderLine = [this](std::string_view Line) { HeaderLine(Line); };
    O.OnData = [this](size_t Length) { DocData(Length); };
  }
  ClientState = TClientState::WaitingHeader;
  const TNetResult R = HttpsGetToFile(Url, File, O);
  ClientState = TClientState::Ready;
  return R;
}

// Registers this copy, then fetches the version file and reads the offer from it. Ordinary
// failures are logged and return false; a failed rename or a bad date is thrown, and the catch
// shows it only with ReportErrors. The members it fills describe a full offer only after true.
bool TUpdaterCore::CheckUpdate(bool ReportErrors) {
  try {
    if (!BuildCheckUrl()) return false;
    CompleteDownloadPath();
    std::error_code Ec;
    fs::create_directories(FSettings.CacheFolder, Ec);

    const std::string Register = UrlPath(checkurl, "/") + "Register/?" + Query();
    const std::string Discard = FSettings.CacheFolder + "/register.tmp";
    if (!Get(Register, Discard, false, FSettings.MaxVersionFileBytes).Ok)
      FOut.Log("Could not register version info: " + Register);
    ::unlink(Discard.c_str());

    FOut.Log("Connecting to server: " + checkurl);
    const std::string Request = checkurl + "?" + Query();
    const std::string Local = FSettings.CacheFolder + "/" + UrlFileName(checkurl, "/");
    // The answer is written beside Local and renamed over it, so a failed transfer leaves the
    // version file of an earlier check intact.
    const std::string Temp = Local + ".tmp";
    if (!Get(Request, Temp, false, FSettings.MaxVersionFileBytes).Ok) {
      ::unlink(Temp.c_str());
      FOut.Log("Could not reach update server: " + Request);
      return false;
    }
    if (::rename(Temp.c_str(), Local.c_str()) != 0) {
      ::unlink(Temp.c_str());
      throw std::runtime_error("Could not write " + Local);
    }
    if (!Exists(Local)) {
      FOut.Log(Local + " not found.");
      return false;
    }
    IniFile Ini(Local);
    updateversion = Ini.ReadString("Updater", "Version", "N/A");
    // "N/A" comes back when the answer has no Version key, for instance an HTML page, so the log
    // is replaced by the raw answer to show what the server sent.
    if (updateversion == "N/A") {
      FOut.ReplaceLog(ReadText(Local));
      FOut.Log("Connection to Server failed. Update Information not available. Please try again later.");
      return false;
    }
    FOut.Log("Version=" + updateversion);
    const std::string DateText = Ini.ReadString("Updater", "date", "N/A");
    double Date = 0;
    // The date is checked before updateurl is read, so a missing or malformed date ends the check
    // with no download address taken from this answer.
    if (!ParseUpdateDate(DateText, Date)) throw std::runtime_error("'" + DateText + "' is not a valid date");
    updatedate = Date;
    FOut.Log("Updated " + FormatDateTime("mm/dd/yyyy", updatedate));
    FOut.Log("URL:" + Ini.ReadString("Updater", "URL", "N/A"));
    updateurl = Ini.ReadString("Updater", "URL", "");
    // Depends on the address alone: the same or an older version can still be downloaded, and
    // NewVersionOffered only reports how the versions compare.
    DownloadEnabled = !updateurl.empty();
    NewVersionOffered = IsNewerVersion(updateversion, currentversion);
    VersionLabel = NewVersionOffered ? "Current: " + currentversion + ". New version available: " + updateversion + "."
                                     : "Current: " + currentversion + " is up to date (" + updateversion + ").";
    return true;
  } catch (const std::exception& E) {
    if (ReportErrors) FOut.Message(E.what());
    return false;
  }
}

bool TUpdaterCore::NeedUpdate() {
  if (!CheckUpdate(false)) return false;
  return IsNewerVersion(updateversion, currentversion);
}

void TUpdaterCore::HeaderLine(std::string_view Line) {
  const size_t Colon = Line.find(':');
  if (Colon == std::string_view::npos || !SameText(TrimView(Line.substr(0, Colon)), "Content-Length")) return;
  const std::string_view Value = TrimView(Line.substr(Colon + 1));
  int64_t Total = 0;
  const auto R = std::from_chars(Value.data(), Value.data() + Value.size(), Total);
  // The value is taken only if the whole of it is a number that fits: "1024" counts, "1024x"
  // leaves bytestotal as it was.
  if (!Value.empty() && R.ec == std::errc() && R.ptr == Value.data() + Value.size()) bytestotal = Total;
}

void TUpdaterCore::DocData(size_t Length) {
  ClientState = TClientState::WaitingBody;
  bytesin += static_cast<int64_t>(Length);
  // Without a known length only the count is shown, which also keeps the division below away from
  // zero. With 512 of 2048 bytes the status ends in "512/2048 (25.00%)".
  if (bytestotal <= 0) {
    FOut.Status("Downloading Update:" + std::to_string(bytesin));
  } else {
    FOut.Status("Downloading Update:" + std::to_string(bytesin) + "/" + std::to_string(bytestotal) + " (" +
                PercentText(static_cast<double>(bytesin) * 100 / static_cast<double>(bytestotal)) + "%)");
  }
}

bool TUpdaterCore::DownloadUpdate() {
  if (updateurl.empty()) return false;
  CompleteDownloadPath();
  const std::string N = DownloadName();
  if (N.empty()) {
    FOut.Message("Could not download file. No file name in " + updateurl);
    return false;
  }
  // For "prog.zip" the names are "prog.zip", "prog.tmp", "prog.bak" and "prog.zip.sig": two
  // replace the extension, the signature's is appended to the whole name.
  const std::string Final = downloadpath + N;
  const std::string Tmp = downloadpath + ChangeExtension(N, ".tmp");
  const std::string Bak = downloadpath + ChangeExtension(N, ".bak");
  const std::string Sig = Final + ".sig";
  std::error_code Ec;
  if (Exists(Tmp) && !fs::remove(Tmp, Ec)) {
    FOut.Message("Could not download file. Please restart the software and try again.");
    return false;
  }
  fs::create_directories(downloadpath, Ec);
  FOut.Log("Downloading " + updateurl + " to " + Final);
  // The length of an earlier answer says nothing about this one.
  bytesin = 0;
  bytestotal = 0;
  const TNetResult R = Get(updateurl, Tmp, true, FSettings.MaxDownloadBytes);
  if (!R.Ok) {
    ::unlink(Tmp.c_str());
    FOut.Message("Could not download " + updateurl + ": " + R.Error);
    return false;
  }
  const std::string SigTmp = Sig + ".tmp";
  // A missing signature does not fail the download and is only logged; Install is the step that
  // refuses a file without one.
  const TNetResult SigResult = Get(updateurl + ".sig", SigTmp, false, FSettings.MaxSignatureBytes);
  if (!SigResult.Ok) {
    ::unlink(SigTmp.c_str());
    FOut.Log("No signature for " + N + ": " + SigResult.Error);
  }
  if (Exists(Tmp)) {
    if (Exists(Final)) {
      if (Exists(Bak) && ::unlink(Bak.c_str()) != 0) {
        FOut.Message("Could not delete previous update file " + Bak + ".\r\n" +
                     "Please rename or delete the file and try to download the update again.");
        return false;
      }
      if (::rename(Final.c_str(), Bak.c_str()) != 0) {
        FOut.Message("Could not rename " + Final + ".\r\n" +
                     "Please rename or delete the file and try to download the update again.");
        return false;
      }
    }
    if (::rename(Tmp.c_str(), Final.c_str()) != 0) {
      FOut.Message("Could not rename " + Tmp + ".\r\n" + "Please try to download the update again.");
      return false;
    }
    // The signature always belongs to the file beside it: an old one goes.
    ::unlink(Sig.c_str());
    if (SigResult.Ok) ::rename(SigTmp.c_str(), Sig.c_str());
    FOut.Log("Update " + N + " downloaded, " + std::to_string(bytesin) + " bytes to " + downloadpath);
    InstallEnabled = Exists(Final);
    if (InstallEnabled) {
      FOut.Log("Update downloaded and ready to install.");
      FOut.Log("Please click Install Update to complete the installation.");
    }
  }
  return InstallEnabled;
}

// Stages, verifies, unpacks if needed, then swaps the program. Up to the backup steps nothing at
// ExePath is touched, so an Ended returned before them leaves the installed program as it was.
TInstallEnd TUpdaterCore::Install(bool Elevated) {
  std::string N = DownloadName();
  FOut.Log("Installing " + N);
  CompleteDownloadPath();
  const std::string Download = downloadpath + N;
  if (N.empty() || !Exists(Download)) {
    FOut.Log(Download + " not found.");
    return TInstallEnd::Ended;
  }
  // The download and its signature are copied where no other user can
  // change them, and checked there: what is checked is what is installed.
  const std::string Staging = MakeStagingFolder(FSettings.StagingParent);
  if (Staging.empty() || !CopyFile(Download, Staging + "/" + N) ||
      (Exists(Download + ".sig") && !CopyFile(Download + ".sig", Staging + "/" + N + ".sig"))) {
    FOut.Log("Not installed: " + Download + " could not be copied for its check.");
    RemoveFolder(Staging);
    return TInstallEnd::Ended;
  }
  std::string Error;
  if (!VerifyFileSignature(Staging + "/" + N, Staging + "/" + N + ".sig", FSettings.PublicKeyPem, Error)) {
    FOut.Log("Not installed: the signature check refused " + Download + " (" + Error + ").");
    RemoveFolder(Staging);
    return TInstallEnd::Ended;
  }
  const std::string ExeName = FileNameOf(FSettings.ExePath);
  if (FileExtension(N) == ".zip") {
    FOut.Log("Decompressing " + N);
    TZipReader Zip;
    if (!Zip.Open(Staging + "/" + N, &Error)) {
      FOut.Log("Not installed: " + Download + " cannot be read (" + Error + ").");
      RemoveFolder(Staging);
      return TInstallEnd::Ended;
    }
    // Only the program's own entry (a plain name, no folder part) is
    // unpacked; without one, the first plain entry without an extension.
    const TZipEntry* Program = nullptr;
    for (const TZipEntry& E : Zip.Entries())
      if (IsPlainFileEntry(E) && SameText(E.Name, ExeName)) {
        Program = &E;
        break;
      }
    if (!Program)
      for (const TZipEntry& E : Zip.Entries())
        if (IsPlainFileEntry(E) && FileExtension(E.Name).empty()) {
          Program = &E;
          break;
        }
    std::string Bytes;
    if (!Program || !Zip.Read(Program->Name, Bytes, &Error)) {
      FOut.Log("Not installed: no program in " + Download + ".");
      RemoveFolder(Staging);
      return TInstallEnd::Ended;
    }
    // Program points into the reader's entry list, so the name is copied before Close.
    const std::string Name = Program->Name;
    Zip.Close();
    std::ofstream Out(Staging + "/" + Name, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    Out.close();
    // Tested after close, because the last buffered bytes are written there and a full disk may
    // show only then.
    if (!Out) {
      FOut.Log("Not installed: " + Name + " could not be unpacked.");
      RemoveFolder(Staging);
      return TInstallEnd::Ended;
    }
    // From here N is the name of the program file, whether it was downloaded bare or came out of
    // an archive.
    N = Name;
  }
  const std::string Staged = Staging + "/" + N;
  ::chmod(Staged.c_str(), 0755);

  const std::string& E = FSettings.ExePath;
  // This return leaves the staging folder in place, unlike the refusals above, because the log
  // points the user to the file in it.
  if (!SameText(N, ExeName)) {
    FOut.Message("Different filename: " + N + "<>" + ExeName + " (" + E + ")");
    // There is no shell that starts any program by its name here: the file
    // is left where it lies for the user.
    FOut.Log("Not started: " + N + " lies in " + Staging + "; only " + ExeName + " is installed.");
    return TInstallEnd::Ended;
  }

  FOut.Log("Updating " + N);
  const std::string B = BackupName(E, currentversion);
  if (Exists(B)) {
    if (::unlink(B.c_str()) == 0)
      FOut.Log("Previous version backup found. Delete backup file: " + B);
    else
      FOut.Log("*** Previous version backup found. Delete backup file: " + B + " failed.");
  }
  // The old program is moved aside before the new one takes its name; a running process keeps its
  // file open under the backup name. A failure here is only logged, since a rename can also
  // replace E directly.
  if (FSettings.Rename(E.c_str(), B.c_str()) == 0)
    FOut.Log("Previous version found. Rename previous version to backup file from: " + E + " to " + B);
  else
    FOut.Log("*** Previous version found. Rename previous version to backup file from: " + E + " to " + B + " failed.");
  if (MoveIntoPlace(Staged, E, FSettings.Rename)) {
    FOut.Log("Rename downloaded file from: " + Staged + " to " + E + ". Update software.");
  } else {
    FOut.Log("*** Rename downloaded file from: " + Staged + " to " + E + " failed.");
    // The program is never left without its file.
    if (!Exists(E) && Exists(B) && FSettings.Rename(B.c_str(), E.c_str()) == 0)
      FOut.Log("Previous version restored: " + E);
    if (!Elevated) {
      // An elevated copy would run with another user's home: it would find
      // neither this download nor this user's settings and key. The user
      // installs as someone who may write the program's folder instead.
      FOut.Log("Please Run As administrator to update the software.");
      FOut.Message("The update could not be put in place: " + FolderOf(E) +
                   " cannot be written by this user. Start the program as a user who may write that folder "
                   "and install the update again.");
      RemoveFolder(Staging);
      return TInstallEnd::Ended;
    }
  }
  RemoveFolder(Staging);
  // Restart needs a file at E. If there is none, the backup is renamed back and the program is not
  // restarted.
  if (Exists(E)) {
    FOut.Log("Restarting Application");
    return TInstallEnd::Restart;
  }
  FOut.Log("Updated file (" + E + " not found. Revert back to previous version.");
  FSettings.Rename(B.c_str(), E.c_str());
  FOut.Log("Please try again with Run As Administrator.");
  return TInstallEnd::Ended;
}

// Carries out a Restart result; after Ended nothing is called. Hooks that are not set are skipped.
void FinishInstall(TInstallEnd End, TUpdaterCore& Core, const TRestartHooks& Hooks) {
  if (End == TInstallEnd::Ended) return;
  const std::string& E = Core.Settings().ExePath;
  // The order matters: saving precedes the start of the new process, which may read what was
  // saved, and Terminate comes last because the log line before it could otherwise be lost.
  if (Hooks.SaveBeforeRestart) Hooks.SaveBeforeRestart();
  if (Hooks.StartProgram) Hooks.StartProgram(E, "-UPDATING", FolderOf(E));
  Core.Output().Log("If this window does not close within 30 seconds, please close the program manually.");
  if (Hooks.Terminate) Hooks.Terminate();
}

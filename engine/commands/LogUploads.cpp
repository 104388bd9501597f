/*
 * Packs files into ZIP archives and sends them by FTP, once for replay logs and once for problem
 * reports. Both ways fill a TUploadJob on the calling thread and hand the worker three functions:
 * the transfer, the handler of its result, and one that turns an error text into a result. A
 * failure to connect or send therefore reaches the same handler as a success, which picks the
 * words for the user. The archive is complete before a transfer is queued, and the transfer works
 * on its own copy of the job.
 */
#include "engine/commands/LogUploads.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/commands/PathNames.h"
#include "common/DataFolder.h"
#include "common/StringHelpers.h"
#include "platform/ini/IniFile.h"
#include "platform/net/NetWorker.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/secret/ProtectedText.h"
#include "platform/zip/ZipArchive.h"
#include "store/SessionDatabase.h"

namespace fs = std::filesystem;

namespace {

// With the error code overload a path that cannot be examined counts as absent instead of
// throwing.
bool LogFileExists(const std::string& Path) {
  std::error_code Ec;
  return fs::is_regular_file(Path, Ec);
}

std::string Stamp(TDateTime At) { return FormatDateTime("yyyy-mm-dd h:nn:ss", At); }

std::string RemoteName(const std::string& Folder, const std::string& Archive) { return Folder + "/" + NameOf(Archive); }

// A password setting: the protected form, or a plain value as older files
// hold it. False when a protected value cannot be opened.
bool ReadPassword(const IniFile& Ini, const char* Section, const std::string& KeyFile, std::string& Plain) {
  // An empty setting is a valid, empty password and does not go through UnprotectText, so only a
  // stored value can make this fail.
  const std::string Stored = Ini.ReadString(Section, "Password", "");
  if (Stored.empty()) {
    Plain.clear();
    return true;
  }
  return UnprotectText(Stored, KeyFile, Plain);
}

// Host and port are replaced together once the text has been split; if that fails, Ftp.Host holds
// the whole server text. Port 21, the standard FTP port, is the default handed to the split.
bool SetServer(TFtpSettings& Ftp, const std::string& Server) {
  Ftp.Host = Server;
  std::string Host;
  int Port = 21;
  if (!SplitHostPort(Server, Host, Port, 21)) return false;
  Ftp.Host = Host;
  Ftp.Port = Port;
  return true;
}

}  // namespace

std::string LoggingConfigPath() {
  if (!SettingsBase.empty()) {
    const std::string Beside = WithExtension(SettingsBase, "_logging.config");
    if (LogFileExists(Beside)) return Beside;
  }
  const std::string InData = DataFolder + "logging.config";
  return LogFileExists(InData) ? InData : std::string();
}

std::optional<TUploadJob> PrepareLogUpload(const std::string& LogPath, const std::string& ExtraFile,
                                           const std::string& KeyFile, const TNetOptions& Net,
                                           std::vector<std::string>& Announcements, bool& PlainFtp) {
  // Cleared first so that an early return leaves a defined value. It is set again from the
  // settings before the password is read, so it can be true even when no job results.
  PlainFtp = false;
  const std::string Config = LoggingConfigPath();
  if (LogPath.empty() || Config.empty()) return std::nullopt;
  TUploadJob Job;
  Job.Archive = WithExtension(LogPath, ".zip");
  {
    std::string Error;
    TZipWriter Zip;
    // The steps are chained so that the first failure stops the rest and Error tells its reason.
    // Close has to succeed as well, because a ZIP archive carries its directory at the end and
    // cannot be opened normally without it.
    bool Ok = Zip.Create(Job.Archive, &Error) && Zip.AddFile(LogPath, NameOf(LogPath), &Error);
    if (Ok && !ExtraFile.empty()) Ok = Zip.AddFile(FolderOf(LogPath) + ExtraFile, NameOf(ExtraFile), &Error);
    if (Ok) Ok = Zip.Close(&Error);
    if (!Ok) {
      Announcements.push_back("File " + Job.Archive + " NOT made: " + Error);
      return std::nullopt;
    }
  }
  const IniFile Ini(Config);
  Job.Server = Ini.ReadString("FTP", "HostName", "");
  if (Job.Server.empty()) return std::nullopt;
  Job.Ftp.User = Ini.ReadString("FTP", "UserName", "");
  Job.Ftp.Passive = Ini.ReadBool("FTP", "Passive", true);
  Job.Ftp.RequireTls = Ini.ReadBool("FTP", "RequireTLS", true);
  Job.Ftp.Net = Net;
  PlainFtp = !Job.Ftp.RequireTls;
  if (!ReadPassword(Ini, "FTP", KeyFile, Job.Ftp.Password)) {
    Announcements.push_back("File " + Job.Archive + " NOT Sent. The FTP password of " + Config +
                            " cannot be read on this account.");
    return std::nullopt;
  }
  // Job.Server keeps the text as configured, for the announcements; only Job.Ftp gets the separate
  // host and port.
  if (!SetServer(Job.Ftp, Job.Server)) {
    Announcements.push_back("File " + Job.Archive + " NOT Sent. Could not connect to server: " + Job.Server);
    return std::nullopt;
  }
  Job.Remote = RemoteName(Ini.ReadString("FTP", "HostDirName", ""), Job.Archive);
  return Job;
}

std::string LogUploadAnnouncement(const TUploadJob& Job, const TFtpUploadResult& Result, bool SessionClose,
                                  TDateTime At) {
  const std::string When = " @ " + Stamp(At);
  if (Result.SentOnAttempt == 1) return "File " + Job.Archive + " Sent to " + Job.Server + ":" + Job.Remote + When;
  if (Result.SentOnAttempt > 1)
    return "File " + Job.Archive + " Sent to " + Job.Server + "/" + Job.Remote + " on 2nd attempt." + When;
  // A failed upload shows the time only outside the session close, while the texts for a sent file
  // carry it in both cases.
  if (Result.Connected) return "File " + Job.Archive + " NOT Sent." + (SessionClose ? std::string() : When);
  return "File " + Job.Archive + " NOT Sent. Could not connect to server: " + Job.Server +
         (SessionClose ? std::string() : When);
}

TLogUploader::TLogUploader(TNetWorker& Worker, std::function<void(const std::string&)> Announce, std::string KeyFile,
                           TNetOptions Net)
    : FWorker(Worker), FAnnounce(std::move(Announce)), FKeyFile(std::move(KeyFile)), FNet(std::move(Net)) {}

void TLogUploader::UploadLogPackage(const std::string& LogPath, const std::string& ExtraFile, bool SessionClose) {
  std::vector<std::string> Said;
  bool Plain = false;
  std::optional<TUploadJob> Job;
  // If the preparation throws, Job stays empty and nothing is queued. Messages collected up to
  // then are still announced, ahead of the failure text.
  try {
    Job = PrepareLogUpload(LogPath, ExtraFile, FKeyFile, FNet, Said, Plain);
  } catch (const std::exception& E) {
    Said.push_back(std::string("Log upload failed: ") + E.what());
  }
  for (const std::string& S : Said)
    if (FAnnounce) FAnnounce(S);
  if (!Job) return;
  // This is tested only once a job exists, so a failed preparation does not use up the single
  // warning. The flag belongs to this object: a new uploader warns again.
  if (Plain && !FWarnedPlain) {
    FWarnedPlain = true;
    if (FAnnounce)
      FAnnounce("Warning: log uploads to " + Job->Server + " use plain FTP; the password is sent unencrypted.");
  }
  // Job is a local variable and the transfer may outlast this call, so both functions capture a
  // copy. The abort flag is set on a further copy inside the transfer, since the captured job is
  // const there.
  FWorker.Run<TFtpUploadResult>(
      [J = *Job](const std::atomic<bool>& Abort) {
        TFtpSettings S = J.Ftp;
        S.Net.Abort = &Abort;
        return FtpUpload(S, J.Archive, J.Remote, 2);
      },
      [this, J = *Job, SessionClose](TFtpUploadResult R) {
        // Now() is read when the outcome is handled, so the announcement shows the end of the
        // upload and not the moment it was queued.
        if (FAnnounce) FAnnounce(LogUploadAnnouncement(J, R, SessionClose, Now()));
      },
      [](const std::string& Error) {
        TFtpUploadResult R;
        R.Error = Error;
        return R;
      });
}

TProblemReportSettings ReadProblemReportSettings(const std::string& SettingsFile, const std::string& KeyFile) {
  const IniFile Ini(SettingsFile);
  TProblemReportSettings S;
  S.Server = Ini.ReadString("ProblemReport", "Server", "");
  S.UserName = Ini.ReadString("ProblemReport", "UserName", "");
  S.Folder = Ini.ReadString("ProblemReport", "Folder", "");
  S.SupportEmail = Ini.ReadString("ProblemReport", "SupportEmail", "");
  // Unlike in PrepareLogUpload, a password that cannot be opened does not stop the work: the
  // report goes on with an empty one, and nothing is announced here.
  if (!ReadPassword(Ini, "ProblemReport", KeyFile, S.Password)) S.Password.clear();
  return S;
}

std::string ProblemReportArchiveName(const std::string& Installation, TDateTime At, const std::string& ProgramName) {
  return DataFolder + Installation + "_" + FormatDateTime("yyyy-mm-dd_hhnnss", At) + "_" +
         WithExtension(ProgramName, "_debugfiles.zip");
}

std::vector<std::string> ChooseReportLogs(IUserPrompts& Prompts, const std::string& LogFolder) {
  std::vector<std::string> Logs;
  if (Prompts.Confirm({}, "Include Log files?", TButtonSet::YesNo) != TPromptResult::Yes) return Logs;
  struct TLog {
    std::string Name;
    fs::file_time_type Written;
  };
  std::vector<TLog> Found;
  std::error_code Ec;
  // Each increment sets Ec anew, so trouble with one entry does not end the loop, but a failed
  // step does, keeping the files found so far. A missing folder gives an empty list. A file whose
  // time cannot be read gets the earliest possible time and so counts as old.
  for (fs::directory_iterator It(LogFolder, Ec), End; !Ec && It != End; It.increment(Ec)) {
    if (!It->is_regular_file(Ec) || !MatchesFileMask(It->path().filename().string(), "*.log")) continue;
    Found.push_back({It->path().filename().string(), It->last_write_time(Ec)});
  }
  // Directory order is unspecified; sorting makes the order of the logs repeatable.
  std::sort(Found.begin(), Found.end(), [](const TLog& A, const TLog& B) { return A.Name < B.Name; });
  // The age counts back from this moment, not from midnight. A log written 30 hours ago is left
  // out with 24 hours and taken with 7 days.
  auto Newer = [&](std::chrono::hours Age) {
    const fs::file_time_type Since = fs::file_time_type::clock::now() - Age;
    for (const TLog& L : Found)
      if (L.Written > Since) Logs.push_back(L.Name);
  };
  // Nine logs are taken without a further question; from ten on the user chooses.
  if (Found.size() <= 9) {
    for (const TLog& L : Found) Logs.push_back(L.Name);
    return Logs;
  }
  switch (Prompts.Confirm({},
                          "There are " + std::to_string(Found.size()) +
                              " log files. Include all, last 7 days (OK) or just today (Ignore old)?",
                          TButtonSet::OKCancelIgnoreAll)) {
    case TPromptResult::OK:
      Newer(std::chrono::hours(7 * 24));
      break;
    case TPromptResult::Ignore:
      Newer(std::chrono::hours(24));
      break;
    case TPromptResult::All:
      for (const TLog& L : Found) Logs.push_back(L.Name);
      break;
    // Cancel leaves the list empty, which drops the logs but not the report: the caller packs the
    // other files all the same.
    default:
      break;
  }
  return Logs;
}

bool PackProblemReport(const std::string& Archive, const std::string& AppDataFolder, const std::string& LogFolder,
                       const std::vector<std::string>& Logs, std::string* Error) {
  TZipWriter Zip;
  if (!Zip.Create(Archive, Error)) return false;
  std::error_code Ec;
  auto AddMatching = [&](const std::string& Folder, bool Below, std::initializer_list<const char*> Masks) -> bool {
    // A missing folder is no error, it just adds nothing. False is returned only when a file
    // cannot be added to the archive.
    if (Folder.empty() || !fs::is_directory(Folder, Ec)) return true;
    std::vector<std::string> Names;
    auto Take = [&](const fs::directory_entry& E) {
      if (!E.is_regular_file(Ec)) return;
      const std::string Name = E.path().filename().string();
      for (const char* M : Masks)
        if (MatchesFileMask(Name, M)) {
          // The path relative to Folder keeps files of the same name in different subfolders
          // apart. The return after the first matching mask lists a file once even if several
          // masks fit.
          Names.push_back(fs::relative(E.path(), Folder, Ec).generic_string());
          return;
        }
    };
    if (Below) {
      // The default options do not follow links to directories, so the walk does not leave the
      // folder through one.
      for (fs::recursive_directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) Take(*It);
    } else {
      for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) Take(*It);
    }
    std::sort(Names.begin(), Names.end());
    const std::string Base = Folder.back() == '/' ? Folder : Folder + "/";
    for (const std::string& N : Names)
      if (!Zip.AddFile(Base + N, N, Error)) return false;
    return true;
  };
  if (!AddMatching(AppDataFolder, false, {"*.el", "*.elf"})) return false;
  // The archive may lie in this same folder while it is being written; its ".zip" name fits none
  // of these masks, so it is not packed into itself.
  if (!AddMatching(DataFolder, true, {"*.ini", "*.tee", "*.dbg"})) return false;
  // The empty test must come first, because back() on an empty string is undefined.
  const std::string LogBase = LogFolder.empty() || LogFolder.back() == '/' ? LogFolder : LogFolder + "/";
  for (const std::string& L : Logs)
    if (!Zip.AddFile(LogBase + L, L, Error)) return false;
  return Zip.Close(Error);
}

TProblemReporter::TProblemReporter(TNetWorker& Worker, IUserPrompts& Prompts,
                                   std::function<void(const std::string&)> Announce, std::string KeyFile,
                                   TNetOptions Net)
    : FWorker(Worker),
      FPrompts(Prompts),
      FAnnounce(std::move(Announce)),
      FKeyFile(std::move(KeyFile)),
      FNet(std::move(Net)) {}

// Asks, packs and queues, in that order. A returned path means only that the archive exists;
// whether it was sent is known later, in Sent.
std::string TProblemReporter::PackageAndSendFiles(const TProblemReportSettings& Settings, const std::string& Archive,
                                                  const std::string& AppDataFolder, const std::string& LogFolder) {
  auto Say = [this](const std::string& S) {
    if (FAnnounce) FAnnounce(S);
  };
  Say("Packaging configuration and log files.");
  const std::vector<std::string> Logs = ChooseReportLogs(FPrompts, LogFolder);
  std::string Error;
  if (!PackProblemReport(Archive, AppDataFolder, LogFolder, Logs, &Error)) {
    FPrompts.ShowMessage("Could not create " + Archive + ": " + Error, TMessageKind::Error);
    return {};
  }
  Say(Archive + " archive created.");
  // Copied because the result handler needs the address after this call, when the caller's
  // Settings may be gone.
  const std::string Email = Settings.SupportEmail;
  const std::string PleaseSend = "Please Send file:" + Archive + " to " + Email + ". Thank you.";
  TUploadJob Job;
  Job.Archive = Archive;
  Job.Server = Settings.Server;
  Job.Remote = RemoteName(Settings.Folder, Archive);
  Job.Ftp.User = Settings.UserName;
  Job.Ftp.Password = Settings.Password;
  Job.Ftp.Passive = true;
  Job.Ftp.Net = FNet;
  // An empty server and one that cannot be split end alike: nothing is queued, the user is asked
  // to mail the archive, and its path is still returned.
  if (Settings.Server.empty() || !SetServer(Job.Ftp, Settings.Server)) {
    Say("File " + Archive + " NOT Sent. Could not connect to server: " + Settings.Server);
    FPrompts.ShowMessage(PleaseSend);
    return Archive;
  }
  Say("Sending " + Archive);
  FWorker.Run<TFtpUploadResult>(
      [Job](const std::atomic<bool>& Abort) {
        TFtpSettings S = Job.Ftp;
        S.Net.Abort = &Abort;
        return FtpUpload(S, Job.Archive, Job.Remote, 2);
      },
      [this, Job, Email](TFtpUploadResult R) { Sent(Job, R, Email); },
      [](const std::string& E) {
        TFtpUploadResult R;
        R.Error = E;
        return R;
      });
  return Archive;
}

// Handles the end of the transfer in three cases: no connection, connected but not sent, and sent.
// The first two keep the archive, since the user is asked to mail it.
void TProblemReporter::Sent(const TUploadJob& Job, const TFtpUploadResult& R, const std::string& Email) {
  auto Say = [this](const std::string& S) {
    if (FAnnounce) FAnnounce(S);
  };
  const std::string PleaseSend = "Please Send file:" + Job.Archive + " to " + Email + ". Thank you.";
  if (!R.Connected) {
    Say("File " + Job.Archive + " NOT Sent. Could not connect to server: " + Job.Server);
    FPrompts.ShowMessage(PleaseSend);
    return;
  }
  if (!R.Sent()) {
    Say("File " + Job.Archive + " NOT Sent to " + Job.Server + "/" + Job.Remote);
    FPrompts.ShowMessage(PleaseSend);
    return;
  }
  if (R.SentOnAttempt == 1)
    Say("File " + Job.Archive + " Sent to " + Job.Server + ":" + Job.Remote);
  else
    Say("File " + Job.Archive + " Sent to " + Job.Server + "/" + Job.Remote + " on 2nd attempt.");
  if (FPrompts.Confirm({}, "File sent. Thank you.\r\nDelete archive?", TButtonSet::YesNo) == TPromptResult::Yes) {
    // The error code keeps a failed removal from throwing; the archive then stays in place without
    // a message.
    std::error_code Ec;
    fs::remove(Job.Archive, Ec);
  }
}

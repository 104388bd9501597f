// The log upload (a replay log packed into a ZIP archive beside it and sent
// by FTP to the server that "logging.config" names) and the problem report
// (settings, layouts and, when the user agrees, replay logs packed into one
// archive in the data folder and sent to the report server).
//
// The packing and the questions run on the main thread; the FTP transfer
// runs on the net worker (TLogUploader and TProblemReporter, which hand the
// outcome back to the main thread as announcements). Passwords are read in
// their protected form (a plain value still works) and go to the server
// only: never into an announcement, a message or a log. FTP needs explicit
// TLS unless the settings say "RequireTLS" = 0, which is announced once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/LogUpload.h"
#include "common/DateTime.h"
#include "platform/net/NetTransfer.h"

class IUserPrompts;
class TNetWorker;

// SettingsBase + "_logging.config" when that file exists, else DataFolder +
// "logging.config" when that exists, else "".
std::string LoggingConfigPath();

// One upload of one archive.
struct TUploadJob {
  std::string Archive;  // local path
  std::string Remote;   // folder + "/" + archive file name
  std::string Server;   // as the settings name it
  TFtpSettings Ftp;
};

// Steps 1-3 of the log upload: finds "logging.config", packs the log (and
// ExtraFile from the log's folder) into the log's path with ".zip" (made
// anew) and reads the server. No job when there is no log, no config or no
// host name (the archive then stays when it was made); problems with the
// archive or the password are added to Announcements.
std::optional<TUploadJob> PrepareLogUpload(const std::string& LogPath, const std::string& ExtraFile,
                                           const std::string& KeyFile, const TNetOptions& Net,
                                           std::vector<std::string>& Announcements, bool& PlainFtp);

// The announcement of an ended log upload; At is the local time the
// command variant shows ("yyyy-mm-dd h:nn:ss").
std::string LogUploadAnnouncement(const TUploadJob& Job, const TFtpUploadResult& Result, bool SessionClose,
                                  TDateTime At);

// The log upload of the session close and the "Upload Logfile" command.
// The worker must end before the uploader (declare it after the uploader, or
// destroy it first): a finished transfer calls back into this object.
class TLogUploader : public ILogUpload {
 public:
  TLogUploader(TNetWorker& Worker, std::function<void(const std::string&)> Announce, std::string KeyFile,
               TNetOptions Net = {});
  // Packs on the calling (main) thread and queues the transfer; the outcome
  // is announced when it ends. Never throws: a failure is announced.
  void UploadLogPackage(const std::string& LogPath, const std::string& ExtraFile, bool SessionClose) override;

 private:
  TNetWorker& FWorker;
  std::function<void(const std::string&)> FAnnounce;
  std::string FKeyFile;
  TNetOptions FNet;
  bool FWarnedPlain = false;
};

// The problem-report account: section "ProblemReport" of the main settings
// file, keys "Server", "UserName", "Password" (protected), "Folder" and
// "SupportEmail", all empty by default.
struct TProblemReportSettings {
  std::string Server, UserName, Password, Folder, SupportEmail;
};
TProblemReportSettings ReadProblemReportSettings(const std::string& SettingsFile, const std::string& KeyFile);

// DataFolder + Installation + "_" + "yyyy-mm-dd_hhnnss" + "_" + the program
// name with "_debugfiles.zip".
std::string ProblemReportArchiveName(const std::string& Installation, TDateTime At, const std::string& ProgramName);

// The logs of LogFolder the report takes: asks "Include Log files?"; on Yes
// all of them when there are 9 or fewer, else asks which (OK: the last 7
// days, Ignore: the last 24 hours, All, Cancel: none). Names without folder.
std::vector<std::string> ChooseReportLogs(IUserPrompts& Prompts, const std::string& LogFolder);

// Packs the report: "*.el" and "*.elf" of AppDataFolder, "*.ini", "*.tee"
// and "*.dbg" of the data folder and below (by their relative paths), then
// Logs from LogFolder. False with Error when the archive cannot be made.
bool PackProblemReport(const std::string& Archive, const std::string& AppDataFolder, const std::string& LogFolder,
                       const std::vector<std::string>& Logs, std::string* Error = nullptr);

// "Package and Send configuration and log files". As with TLogUploader, the
// worker must end before this object.
class TProblemReporter {
 public:
  TProblemReporter(TNetWorker& Worker, IUserPrompts& Prompts, std::function<void(const std::string&)> Announce,
                   std::string KeyFile, TNetOptions Net = {});
  // Packs (asking about the logs) and queues the upload; without a server,
  // or when the server cannot be reached or takes nothing, the user is told
  // to send the archive by e-mail and it stays. The result is the archive
  // path ("" when it could not be made).
  std::string PackageAndSendFiles(const TProblemReportSettings& Settings, const std::string& Archive,
                                  const std::string& AppDataFolder, const std::string& LogFolder);

 private:
  void Sent(const TUploadJob& Job, const TFtpUploadResult& Result, const std::string& Email);
  TNetWorker& FWorker;
  IUserPrompts& FPrompts;
  std::function<void(const std::string&)> FAnnounce;
  std::string FKeyFile;
  TNetOptions FNet;
};

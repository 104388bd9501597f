// The log upload and the problem report against a local FTP server with
// explicit TLS: which "logging.config" is read, the archive, the retried
// store and its announcements, the protected password, and the problem
// report's choice of logs and its e-mail fallback.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/commands/LogUploads.h"
#include "common/DataFolder.h"
#include "platform/net/NetWorker.h"
#include "platform/secret/ProtectedText.h"
#include "platform/zip/ZipArchive.h"
#include "store/SessionDatabase.h"
#include "support/ScriptedPrompts.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/net/FtpTestServer.h"
#include "tests/support/net/NetTestApp.h"
#include "tests/support/net/TestCertificates.h"

namespace fs = std::filesystem;

namespace {

// The names come back in the order they have in the archive. An archive that cannot be opened
// gives an empty list, so a comparison with the expected names fails instead of stopping the test
// program.
std::vector<std::string> Entries(const std::string& Archive) {
  TZipReader Zip;
  std::vector<std::string> Names;
  if (!Zip.Open(Archive)) return Names;
  for (const TZipEntry& E : Zip.Entries()) Names.push_back(E.Name);
  return Names;
}

// Each test starts from a newly built folder tree under Root. Root ends in a slash, so file names
// are appended to it directly.
class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetTestApp();
    Root = TestRootFolder() + "/data/upload/";
    // The folder is the same for each test of this fixture, so it is emptied first. A
    // "logging.config" left by an earlier test would break the check that nothing happens without
    // one.
    fs::remove_all(Root);
    fs::create_directories(Root + "logs");
    fs::create_directories(Root + "appdata");
    // DataFolder and SettingsBase are globals that steer the code under test: "logging.config" is
    // looked for in the first, and the name made of the second plus "_logging.config" is the other
    // candidate. Both must be set before any upload is prepared.
    DataFolder = Root;
    SettingsBase = Root + "settings/Korvane";
    fs::create_directories(Root + "settings");
    KeyFile = TestRootFolder() + "/config/test.key";
    Net.CaFile = Certs().CaFile;
    Net.ConnectTimeoutMs = 5000;
    Net.StallTimeoutMs = 10000;
    Log = Root + "logs/Session_1.log";
    // Binary mode keeps the line end as written, so the log has 50000 + 8 bytes. The temporary
    // stream closes at the end of the statement, so the file is complete before an upload reads
    // it.
    std::ofstream(Log, std::ios::binary) << std::string(50000, 'r') << "$F,end\r\n";
  }
  // Keeps this thread's event loop turning until the worker is idle. The 20 second limit is longer
  // than the connect and stall limits set above, so a single one of those can run out before the
  // wait gives up.
  void Wait() {
    QElapsedTimer T;
    T.start();
    while (!Worker.Idle() && T.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(Worker.Idle()) << "the upload did not end";
  }
  // Must use the same KeyFile that is handed to the uploader, otherwise the stored password cannot
  // be turned back. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  std::string Protected(const std::string& Plain) {
    std::string Stored;
    EXPECT_TRUE(ProtectText(Plain, KeyFile, Stored));
    return Stored;
  }
  // Opening the stream truncates the file, so each call replaces the whole configuration and no
  // key of an earlier one survives.
  void WriteConfig(const std::string& Path, const std::string& Body) { std::ofstream(Path) << "[FTP]\n" << Body; }
  // Leaves out "Passive" and "RequireTLS", so their defaults apply unless Extra sets them. Extra
  // comes last and still belongs to the [FTP] section; it needs its own line end.
  std::string Config(const TFtpTestServer& S, const std::string& Extra = "") {
    return "HostName=" + S.Host() + "\nUserName=" + S.User + "\nPassword=" + Protected(S.Password) +
           "\nHostDirName=logs\n" + Extra;
  }
  std::string Root, KeyFile, Log;
  TNetOptions Net;
  // Collects the announcements in the order they are made. Tests that run several uploads clear it
  // between them, so that indexes and counts refer to one step.
  std::vector<std::string> Said;
  TScriptedPrompts Prompts;
  TNetWorker Worker;
};

TEST_F(UploadTest, TheConfigBesideTheSettingsWinsAndItsDefaults) {
  std::vector<std::string> Notes;
  bool Plain = false;
  // With no configuration file not even the archive is made. This differs from a file with an
  // empty host name, checked at the end of this test, where the archive is still written.
  EXPECT_FALSE(PrepareLogUpload(Log, "", KeyFile, Net, Notes, Plain));  // no config: nothing at all
  EXPECT_FALSE(fs::exists(Root + "logs/Session_1.zip"));

  WriteConfig(Root + "logging.config", "HostName=data.example\n");
  EXPECT_EQ(LoggingConfigPath(), Root + "logging.config");
  std::optional<TUploadJob> Job = PrepareLogUpload(Log, "", KeyFile, Net, Notes, Plain);
  ASSERT_TRUE(Job);
  EXPECT_EQ(Job->Server, "data.example");
  EXPECT_TRUE(Job->Ftp.Passive);  // "Passive" missing: passive
  EXPECT_TRUE(Job->Ftp.RequireTls);
  // A missing "HostDirName" counts as empty, and folder, slash and archive name are joined: "" +
  // "/" + "Session_1.zip". With "in" as the folder the same rule gives "in/Session_1.zip" below.
  EXPECT_EQ(Job->Remote, "/Session_1.zip");
  EXPECT_EQ(Entries(Root + "logs/Session_1.zip"), (std::vector<std::string>{"Session_1.log"}));

  // The file in the data folder stays in place, so both candidates exist from here on and the one
  // beside the settings has to take precedence.
  WriteConfig(SettingsBase + "_logging.config",
              "HostName=beside.example:2121\nPassive=0\nRequireTLS=0\nHostDirName=in\nPassword=plain old\n");
  EXPECT_EQ(LoggingConfigPath(), SettingsBase + "_logging.config");
  std::ofstream(Root + "logs/Session_1.csv") << "\"Car\"\r\n";
  // The second file is given by name only and is found in the folder of the log. It follows the
  // log in the archive.
  Job = PrepareLogUpload(Log, "Session_1.csv", KeyFile, Net, Notes, Plain);
  ASSERT_TRUE(Job);
  // "beside.example:2121" is split at the colon into host and port.
  EXPECT_EQ(Job->Ftp.Host, "beside.example");
  EXPECT_EQ(Job->Ftp.Port, 2121);
  EXPECT_FALSE(Job->Ftp.Passive);
  // The flag reports that the password in the file was not in protected form.
  EXPECT_TRUE(Plain);
  EXPECT_EQ(Job->Ftp.Password, "plain old");  // a plain value is still read
  EXPECT_EQ(Job->Remote, "in/Session_1.zip");
  EXPECT_EQ(Entries(Root + "logs/Session_1.zip"), (std::vector<std::string>{"Session_1.log", "Session_1.csv"}));

  // No host name: the archive is made, nothing is sent.
  WriteConfig(SettingsBase + "_logging.config", "HostName=\n");
  // Removed so that its presence after the next call can only come from that call.
  fs::remove(Root + "logs/Session_1.zip");
  EXPECT_FALSE(PrepareLogUpload(Log, "", KeyFile, Net, Notes, Plain));
  EXPECT_TRUE(fs::exists(Root + "logs/Session_1.zip"));
  EXPECT_FALSE(PrepareLogUpload("", "", KeyFile, Net, Notes, Plain));
  // The same list went through all the calls above, so this shows that none of them left a note,
  // not even the ones that returned no job.
  EXPECT_TRUE(Notes.empty());
}

TEST_F(UploadTest, StoresAreRetriedOnceAndEachOutcomeIsAnnounced) {
  struct Case {
    const char* Name;
    // How many stores the server refuses before it accepts one. With 1 the second attempt
    // succeeds; with 2 both attempts are used up and the upload is given up.
    int FailStores;
    bool RefuseLogin;
    bool SessionClose;
    std::string Expected;  // with ARCHIVE and SERVER put in; " @ " + time checked apart
    // Whether " @ " and the time follow the text. In the table they are left out only where a
    // failure meets a session close.
    bool Timed;
  } Cases[] = {
      {"first store", 0, false, false, "File ARCHIVE Sent to SERVER:logs/Session_1.zip", true},
      {"second store", 1, false, true, "File ARCHIVE Sent to SERVER/logs/Session_1.zip on 2nd attempt.", true},
      {"both fail, command", 2, false, false, "File ARCHIVE NOT Sent.", true},
      {"both fail, session close", 2, false, true, "File ARCHIVE NOT Sent.", false},
      {"login refused", 0, true, false, "File ARCHIVE NOT Sent. Could not connect to server: SERVER", true},
      {"login refused, close", 0, true, true, "File ARCHIVE NOT Sent. Could not connect to server: SERVER", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new server for each case starts with no files and no refused stores counted. It is
    // declared before the uploader and so outlives it.
    TFtpTestServer Server(Certs().ServerCertPem, Certs().ServerKeyPem);
    Server.FailStores = C.FailStores;
    Server.RefuseLogin = C.RefuseLogin;
    // Written anew in each turn because the host entry has to name the server just made.
    WriteConfig(Root + "logging.config", Config(Server));
    Said.clear();
    TLogUploader Uploader(
        Worker, [&](const std::string& S) { Said.push_back(S); }, KeyFile, Net);
    Uploader.UploadLogPackage(Log, "", C.SessionClose);
    Wait();
    // One announcement for each upload: a first store that fails is not reported on its own. The
    // check is an ASSERT because the first element is read below.
    ASSERT_EQ(Said.size(), 1u);
    std::string Expected = C.Expected;
    // Each row contains ARCHIVE, so its position is used unchecked. SERVER is missing from the
    // rows that only say "NOT Sent.", and replacing at npos would throw, hence the test on the
    // next line.
    Expected.replace(Expected.find("ARCHIVE"), 7, Root + "logs/Session_1.zip");
    if (const size_t S = Expected.find("SERVER"); S != std::string::npos) Expected.replace(S, 6, Server.Host());
    if (C.Timed) {
      EXPECT_EQ(Said[0].substr(0, Expected.size() + 3), Expected + " @ ");
      const std::string When = Said[0].substr(Expected.size() + 3);  // yyyy-mm-dd h:nn:ss
      // The hour has no leading zero: "2009-03-21 9:05:09" has 18 characters, the same day at
      // 14:05:09 has 19. Position 4 is the dash after the year, and the third character from the
      // end is the colon before the seconds.
      EXPECT_TRUE(When.size() == 18 || When.size() == 19) << When;
      EXPECT_EQ(When[4], '-');
      EXPECT_EQ(When[When.size() - 3], ':');
    } else {
      EXPECT_EQ(Said[0], Expected);
    }
    EXPECT_EQ(Said[0].find(Server.Password), std::string::npos);
    EXPECT_TRUE(Server.PlainPasswords.empty());
    // Only cases with a successful store leave a file on the server. Comparing its size with the
    // local archive shows that the transfer was not cut short.
    if (C.FailStores < 2 && !C.RefuseLogin) {
      ASSERT_EQ(Server.Files.count("logs/Session_1.zip"), 1u);
      EXPECT_EQ(Server.Files["logs/Session_1.zip"].size(),
                static_cast<int>(fs::file_size(Root + "logs/Session_1.zip")));
    }
  }
}

TEST_F(UploadTest, PlainFtpIsAllowedOnlyWhenAskedForAndWarnedOnce) {
  TFtpTestServer Server;  // no TLS
  WriteConfig(Root + "logging.config", Config(Server));
  TLogUploader Uploader(
      Worker, [&](const std::string& S) { Said.push_back(S); }, KeyFile, Net);
  Uploader.UploadLogPackage(Log, "", false);
  Wait();
  ASSERT_EQ(Said.size(), 1u);
  // Without "RequireTLS" in the file TLS is demanded, and a server that lacks it is reported like
  // one that could not be reached.
  EXPECT_NE(Said[0].find("NOT Sent. Could not connect to server: "), std::string::npos);
  EXPECT_TRUE(Server.PlainPasswords.empty());  // never sent in clear unasked

  // The uploader stays the same while the file changes, so the configuration must be read again
  // for each upload.
  WriteConfig(Root + "logging.config", Config(Server, "RequireTLS=0\n"));
  Said.clear();
  Uploader.UploadLogPackage(Log, "", false);
  Wait();
  Uploader.UploadLogPackage(Log, "", false);  // the same log again: the same remote name
  Wait();
  // Three entries: the warning, then one result for each of the two uploads. A warning repeated
  // for the second upload would make it four.
  ASSERT_EQ(Said.size(), 3u);
  EXPECT_NE(Said[0].find("plain FTP"), std::string::npos);
  EXPECT_EQ(Said[0].find(Server.Password), std::string::npos);
  EXPECT_NE(Said[1].find(" Sent to "), std::string::npos);
  EXPECT_NE(Said[2].find(" Sent to "), std::string::npos);
  // Two stores but one file: the second upload replaced the first under the same remote name.
  EXPECT_EQ(Server.Stores, 2);
  EXPECT_EQ(Server.Files.size(), 1u);
}

class ProblemReportTest : public UploadTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, since it empties and rebuilds the folders that are filled
    // here.
    UploadTest::SetUp();
    // The session log would otherwise count among the logs, and the tests below depend on exact
    // numbers.
    fs::remove(Log);
    std::ofstream(Root + "Korvane.ini") << "[Main]\n";
    fs::create_directories(Root + "Layouts");
    std::ofstream(Root + "Layouts/Race.dbg") << "grid";
    // Lies beside the settings file to show that the archive takes chosen files and not the whole
    // folder.
    std::ofstream(Root + "notes.txt") << "not taken";
    std::ofstream(Root + "appdata/a.el") << "el";
    std::ofstream(Root + "appdata/b.elf") << "elf";
  }
  // Gives the first OldOnes files an age of ten days, the next OldOnes thirty hours, and leaves
  // the rest new. With 10 and 2 that makes 2 + 2 + 6 files: 8 fall within seven days and 6 are
  // from today. Thirty hours is more than a day, so the middle group is never from today.
  void Logs(int Count, int OldOnes) {
    for (int I = 0; I < Count; ++I) {
      const std::string P = Root + "logs/L" + std::to_string(10 + I) + ".log";
      std::ofstream(P) << "log";
      if (I < OldOnes)
        fs::last_write_time(P, fs::file_time_type::clock::now() - std::chrono::hours(24 * 10));
      else if (I < 2 * OldOnes)
        fs::last_write_time(P, fs::file_time_type::clock::now() - std::chrono::hours(30));
    }
  }
  TProblemReportSettings Account(const TFtpTestServer& S) {
    TProblemReportSettings A;
    A.Server = S.Host();
    A.UserName = S.User;
    // Given as plain text: these settings hold the password after it has been unprotected.
    A.Password = S.Password;
    A.Folder = "reports";
    A.SupportEmail = "support@example.org";
    return A;
  }
};

TEST_F(ProblemReportTest, LogChoicesByCountAndAnswer) {
  // Answers are used in the order of the questions. Nine logs need only the question whether to
  // include logs; from ten on a second one asks which of them.
  struct Case {
    int Count;
    std::vector<TPromptAnswer> Answers;
    size_t Taken;
  } Cases[] = {
      {9, {TPromptAnswer::Button(TPromptResult::Yes)}, 9},  // 9: all, unasked
      {9, {TPromptAnswer::Button(TPromptResult::No)}, 0},
      {10, {TPromptAnswer::Button(TPromptResult::Yes), TPromptAnswer::Button(TPromptResult::All)}, 10},
      {10, {TPromptAnswer::Button(TPromptResult::Yes), TPromptAnswer::Button(TPromptResult::OK)}, 8},
      {10, {TPromptAnswer::Button(TPromptResult::Yes), TPromptAnswer::Button(TPromptResult::Ignore)}, 6},
      {10, {TPromptAnswer::Button(TPromptResult::Yes), TPromptAnswer::Button(TPromptResult::Cancel)}, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Count) + " logs, " + std::to_string(C.Taken));
    // Logs of the previous case must not be counted in this one.
    fs::remove_all(Root + "logs");
    fs::create_directories(Root + "logs");
    Logs(C.Count, 2);
    Prompts.Clear();
    for (const TPromptAnswer& A : C.Answers) Prompts.Expect(A);
    EXPECT_EQ(ChooseReportLogs(Prompts, Root + "logs").size(), C.Taken);
    // An answer left over would mean that a question was not asked, so this also checks the number
    // of questions.
    EXPECT_TRUE(Prompts.AllAnswered());
    if (C.Answers.size() > 1) {
      // The count in the text is fixed because the rows with a second question all use ten logs.
      EXPECT_EQ(Prompts.Asked()[1].Text,
                "There are 10 log files. Include all, last 7 days (OK) or just today (Ignore old)?");
    }
  }
}

TEST_F(ProblemReportTest, ArchiveIsSentAndWithoutAServerTheUserIsToldToMailIt) {
  Logs(10, 0);
  // Only the name is built here, no file is made. The time is written without colons, and the
  // given moment 14:05:09 becomes 140509.
  EXPECT_EQ(ProblemReportArchiveName("Pitwall", EncodeDate(2009, 3, 21) + EncodeTime(14, 5, 9, 0), "korvane"),
            Root + "Pitwall_2009-03-21_140509_korvane_debugfiles.zip");
  const std::string Archive = Root + "Pitwall_report_debugfiles.zip";
  {
    // Cancel to the many-logs question: an archive without logs, still sent.
    TFtpTestServer Server(Certs().ServerCertPem, Certs().ServerKeyPem);
    Server.FailStores = 1;
    TProblemReporter Reporter(
        Worker, Prompts, [&](const std::string& S) { Said.push_back(S); }, KeyFile, Net);
    // The answers in turn: include logs, cancel the choice among ten, and keep the archive after
    // it was sent.
    Prompts.Expect({TPromptAnswer::Button(TPromptResult::Yes), TPromptAnswer::Button(TPromptResult::Cancel),
                    TPromptAnswer::Button(TPromptResult::No)});
    // Returns the archive's path, while the sending goes on in the worker. The result can be
    // checked only after Wait.
    EXPECT_EQ(Reporter.PackageAndSendFiles(Account(Server), Archive, Root + "appdata", Root + "logs"), Archive);
    Wait();
    EXPECT_TRUE(Prompts.AllAnswered());
    // Files of the application data folder come first and without a folder name, then the settings
    // file, then the layouts with theirs.
    EXPECT_EQ(Entries(Archive), (std::vector<std::string>{"a.el", "b.elf", "Korvane.ini", "Layouts/Race.dbg"}));
    EXPECT_EQ(Said, (std::vector<std::string>{"Packaging configuration and log files.", Archive + " archive created.",
                                              "Sending " + Archive,
                                              "File " + Archive + " Sent to " + Server.Host() + "/reports/" +
                                                  fs::path(Archive).filename().string() + " on 2nd attempt."}));
    EXPECT_EQ(Prompts.Asked().back().Text, "File sent. Thank you.\r\nDelete archive?");
    EXPECT_EQ(Server.Files.count("reports/Pitwall_report_debugfiles.zip"), 1u);
    EXPECT_TRUE(fs::exists(Archive));  // No: kept
  }
  const struct {
    const char* Name;
    std::string Server;
  } Unreachable[] = {{"no server set", ""}, {"nobody listening", "127.0.0.1:1"}};
  for (const auto& U : Unreachable) {
    SCOPED_TRACE(U.Name);
    Said.clear();
    Prompts.Clear();
    // Without this the archive kept by the part above would satisfy the last check of the loop.
    fs::remove(Archive);
    TProblemReportSettings A;
    A.Server = U.Server;
    A.SupportEmail = "support@example.org";
    TProblemReporter Reporter(
        Worker, Prompts, [&](const std::string& S) { Said.push_back(S); }, KeyFile, Net);
    // Saying No to the logs is the only answer needed, as the choice among the ten is then not
    // asked.
    Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
    Reporter.PackageAndSendFiles(A, Archive, Root + "appdata", Root + "logs");
    Wait();
    // The server is shown as it stands in the settings, so with none set the text ends after the
    // colon and space.
    EXPECT_EQ(Said.back(), "File " + Archive + " NOT Sent. Could not connect to server: " + U.Server);
    EXPECT_EQ(Prompts.Messages(),
              (std::vector<std::string>{"Please Send file:" + Archive + " to support@example.org. Thank you."}));
    EXPECT_TRUE(fs::exists(Archive));
  }
}

TEST_F(ProblemReportTest, TheAccountIsReadWithItsPasswordProtected) {
  // Replaces the settings file from the set-up, which has no such section.
  std::ofstream(Root + "Korvane.ini") << "[ProblemReport]\nServer=reports.example\nUserName=u\nPassword="
                                      << Protected("hidden") << "\nSupportEmail=s@example.org\n";
  const TProblemReportSettings S = ReadProblemReportSettings(Root + "Korvane.ini", KeyFile);
  EXPECT_EQ(S.Server, "reports.example");
  EXPECT_EQ(S.Password, "hidden");
  EXPECT_EQ(S.Folder, "");
  // A file that does not exist gives empty fields, the same as missing keys.
  const TProblemReportSettings None = ReadProblemReportSettings(Root + "missing.ini", KeyFile);
  EXPECT_EQ(None.Server, "");
  EXPECT_EQ(None.SupportEmail, "");
}

}  // namespace

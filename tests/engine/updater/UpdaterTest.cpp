// The updater against a local HTTPS server: version order, the version
// file's keys, the download bookkeeping and progress texts, and installs of
// signed, tampered, unsigned and zipped downloads into a temporary program
// folder, with a key pair made here.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <unistd.h>

#include "engine/updater/UpdateSignature.h"
#include "engine/updater/UpdateVersions.h"
#include "engine/updater/Updater.h"
#include "platform/net/NetWorker.h"
#include "platform/sys/Elevation.h"
#include "platform/zip/ZipArchive.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/net/HttpsTestServer.h"
#include "tests/support/net/NetTestApp.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends, so contents can be compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Replaces earlier content. The stream is a temporary, so the bytes are on file when the function
// returns.
void WriteAll(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// An EC P-256 key pair made once per test program.
struct TKeyPair {
  EVP_PKEY* Key = nullptr;
  std::string PublicPem;
  // Makes an ECDSA signature over the SHA-256 digest. The first final call has no buffer and only
  // yields the largest possible length; the second writes the signature and sets the real one. The
  // encoding varies in length, so the string is cut to it: a P-256 signature may need 72 bytes but
  // often has 70 or 71.
  std::string Sign(const std::string& Bytes) const {
    EVP_MD_CTX* Ctx = EVP_MD_CTX_new();
    size_t Length = 0;
    EVP_DigestSignInit(Ctx, nullptr, EVP_sha256(), nullptr, Key);
    EVP_DigestSignUpdate(Ctx, Bytes.data(), Bytes.size());
    EVP_DigestSignFinal(Ctx, nullptr, &Length);
    std::string Signature(Length, '\0');
    EVP_DigestSignFinal(Ctx, reinterpret_cast<unsigned char*>(Signature.data()), &Length);
    Signature.resize(Length);
    EVP_MD_CTX_free(Ctx);
    return Signature;
  }
};

// The static is filled on the first call, so all tests sign and verify with the same pair. A new
// pair for each call would make the signatures useless against the public key in the settings.
const TKeyPair& Keys() {
  static const TKeyPair K = [] {
    TKeyPair P;
    P.Key = EVP_EC_gen("P-256");
    BIO* Bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(Bio, P.Key);
    char* Data = nullptr;
    const long Length = BIO_get_mem_data(Bio, &Data);
    // Data points into the memory of the BIO, so the text must be copied before BIO_free.
    P.PublicPem.assign(Data, static_cast<size_t>(Length));
    BIO_free(Bio);
    return P;
  }();
  return K;
}

// The bytes of a small real program built with the tests.
std::string NewProgramBytes() { return ReadAll(KORVANE_UPDATE_PAYLOAD); }

// Stores what the updater reports. The steps write to it on the worker thread and the tests read
// it after the step has ended, which is why it needs no lock.
struct TRecorder : IUpdaterOutput {
  std::vector<std::string> Lines, Messages, Statuses;
  void Log(const std::string& Line) override { Lines.push_back(Line); }
  // Drops the earlier lines: the text becomes the only entry, even if it contains line breaks.
  void ReplaceLog(const std::string& Text) override { Lines = {Text}; }
  void Message(const std::string& Text) override { Messages.push_back(Text); }
  void Status(const std::string& Text) override { Statuses.push_back(Text); }
  bool Has(const std::string& Line) const { return std::find(Lines.begin(), Lines.end(), Line) != Lines.end(); }
  // For lines with a part the test cannot know, such as the end of a staging folder's name. Has
  // wants the complete line.
  bool HasPart(const std::string& Part) const {
    return std::any_of(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.find(Part) != L.npos; });
  }
};

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetTestApp();
    // A folder named after the test keeps the tests' files apart; what an earlier run left there
    // is removed.
    Root = TestRootFolder() + "/updater/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(Root);
    for (const char* Sub : {"prog", "downloads", "cache", "staging"}) fs::create_directories(Root + Sub);
    Exe = Root + "prog/prog";
    // Plain text takes the place of the installed program, so reading the file shows at once
    // whether an install replaced it.
    WriteAll(Exe, "old program");
    fs::permissions(Exe, fs::perms::owner_all);
    Settings.ExePath = Exe;
    Settings.CurrentVersion = "3.1.0.7";
    Settings.UpdateServer = Server.BaseUrl();
    Settings.PublicKeyPem = Keys().PublicPem;
    Settings.CacheFolder = Root + "cache";
    Settings.DownloadFolder = Root + "downloads";
    Settings.StagingParent = Root + "staging";
    // The space here and the ampersand in the user name have to be escaped in a query.
    Settings.ComputerName = "pit wall";
    Settings.UserName = "eng&1";
    Settings.Net.CaFile = Certs().CaFile;
    Settings.Net.ConnectTimeoutMs = 5000;
    Settings.Net.StallTimeoutMs = 10000;
  }
  // Gives back the write permission that the read-only test takes away; otherwise the next run
  // could not clear the folder. The error code overload keeps a failure from throwing.
  void TearDown() override {
    std::error_code Ec;
    fs::permissions(Root + "prog", fs::perms::owner_all, Ec);
  }
  // The core is made on first use, so a test can change Settings before that. After FCore.reset()
  // the next call makes a new one with the settings of that moment and with no state from the
  // earlier check.
  TUpdaterCore& Core() {
    if (!FCore) FCore.emplace(Settings, Out);
    return *FCore;
  }
  // Runs a step on the worker while this thread serves the requests.
  template <class R>
  R Run(std::function<R()> Step) {
    // An empty optional means the step has not ended yet, which a plain bool could not tell from a
    // result of false.
    std::optional<R> Result;
    // The step must not run on this thread. It waits for answers from a server that depends on
    // this thread's event loop, so it would block the server it is waiting for.
    Worker.Run<R>([&](const std::atomic<bool>&) { return Step(); }, [&](R Value) { Result = Value; });
    QElapsedTimer T;
    T.start();
    while (!Result && T.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(Result.has_value());
    // After a timeout the EXPECT above has already failed the test; the default value only lets
    // the caller go on.
    return Result.value_or(R{});
  }
  // The version file carries the program's name, "prog" here, with the extension ".txt".
  void ServeVersionFile(const std::string& Text) { Server.Serve("/updates/prog.txt", 200, Text); }
  std::string VersionFile(const std::string& Version, const std::string& File) {
    return "[Updater]\r\nVersion=" + Version + "\r\ndate=12/01/2026\r\nURL=" + Server.BaseUrl() + "/files/" + File +
           "\r\n";
  }
  // Serves Bytes as the download File (with a signature unless told) and
  // runs check and download.
  void Offer(const std::string& File, const std::string& Bytes, std::optional<std::string> Signature = {}) {
    ServeVersionFile(VersionFile("3.2.0.0", File));
    Server.Serve("/files/" + File, 200, Bytes);
    // Without a given signature the right one is made for Bytes. An empty string is served as an
    // empty ".sig" file, which is not the same as serving none.
    Server.Serve("/files/" + File + ".sig", 200, Signature.value_or(Keys().Sign(Bytes)));
    // A failed ASSERT leaves only this helper and not the test that called it, so later failures
    // in the same test may follow from this one.
    ASSERT_TRUE(Run<bool>([&] { return Core().NeedUpdate(); }));
    ASSERT_TRUE(Run<bool>([&] { return Core().DownloadUpdate(); }));
  }
  // Works on what the last download left, so Offer or DownloadUpdate has to come first.
  TInstallEnd Install() {
    return Run<TInstallEnd>([&] { return Core().Install(false); });
  }

  // Members are initialised in the order of their declaration, so this line must stay above
  // Server. Making the application in SetUp would be too late, since SetUp runs after the members
  // exist.
  bool AppMade = (NetTestApp(), true);  // before the server's first Qt object
  THttpsTestServer Server{Certs().ServerCertPem, Certs().ServerKeyPem};
  TNetWorker Worker;
  std::string Root, Exe;
  TUpdaterSettings Settings;
  TRecorder Out;
  // Declared last and so destroyed first, while Out, which it reports to, still exists.
  std::optional<TUpdaterCore> FCore;
};

TEST(UpdateVersions, OrderOfOfferedAndCurrentVersions) {
  const struct {
    const char* Offered;
    const char* Current;
    bool Newer;
  } Cases[] = {
      {"2.10.0.0", "2.9.5.1", true},  {"2.1", "2.1.0.0", false},       {"2.1.0.1", "2.1", true},
      {"2.9.5.1", "2.10.0.0", false}, {"N/A", "1.0.0.0", false},       {"2.1a.0.0", "1.0.0.0", false},
      {"2..1", "1.0.0.0", false},     {"3", "2.99.99.99", true},       {" 3 . 0 ", "2.9", true},
      {"", "0.0.0.1", false},         {"2.0.0.0.9", "2.0.0.0", false}, {"2.0.0.1", "", true},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(IsNewerVersion(C.Offered, C.Current), C.Newer) << C.Offered << " / " << C.Current;
}

TEST(UpdateVersions, NamesAndDates) {
  EXPECT_EQ(BackupName("/opt/k/prog", "3.1.0.7"), "/opt/k/prog_V3.1.0.7");
  // The dot in the folder "k.d" must not be taken for the start of an extension: the version goes
  // before ".bin". Without an extension it goes at the end, as in the line above.
  EXPECT_EQ(BackupName("/opt/k.d/prog.bin", "3.1.0.7"), "/opt/k.d/prog_V3.1.0.7.bin");
  EXPECT_EQ(ChangeExtension("prog", ".tmp"), "prog.tmp");
  EXPECT_EQ(ChangeExtension("prog.zip", ".bak"), "prog.bak");
  double D = 0;
  // The order is month, day, year, and single digits are accepted. The refused values below
  // include month 13, the thirtieth of February, a two-digit year and a trailing letter.
  EXPECT_TRUE(ParseUpdateDate("12/01/2026", D));
  EXPECT_TRUE(ParseUpdateDate("2/9/2026", D));
  for (const char* Bad : {"N/A", "2026-12-01", "13/01/2026", "02/30/2026", "12/01/26", "12/01/2026x", ""})
    EXPECT_FALSE(ParseUpdateDate(Bad, D)) << Bad;
}

TEST_F(UpdaterTest, CheckReadsTheVersionFileAndRegistersFirst) {
  // Chosen so that the version offered below is newer only by number: compared as text, "2.10"
  // would come before "2.9".
  Settings.CurrentVersion = "2.9.5.1";
  Server.Serve("/updates/Register/", 200, "ok");
  ServeVersionFile(VersionFile("2.10.0.0", "prog"));
  EXPECT_TRUE(Run<bool>([&] { return Core().NeedUpdate(); }));
  // An ampersand left as it is would end the user parameter early, so "eng&1" must arrive as
  // "eng%261".
  const std::string Query = "?machine=pit%20wall&user=eng%261&version=2.9.5.1";
  // The list also fixes the order: registration first, then the version file, both with the same
  // query.
  EXPECT_EQ(Server.Requests(), (std::vector<std::string>{"/updates/Register/" + Query, "/updates/prog.txt" + Query}));
  EXPECT_TRUE(Out.Has("Connecting to server: " + Server.BaseUrl() + "/updates/prog.txt"));
  EXPECT_TRUE(Out.Has("Version=2.10.0.0"));
  EXPECT_TRUE(Out.Has("Updated 12/01/2026"));
  EXPECT_TRUE(Out.Has("URL:" + Server.BaseUrl() + "/files/prog"));
  EXPECT_TRUE(Core().DownloadEnabled);
  EXPECT_EQ(Core().VersionLabel, "Current: 2.9.5.1. New version available: 2.10.0.0.");
  // The answer is kept in the cache folder unchanged, with its line ends.
  EXPECT_EQ(ReadAll(Root + "cache/prog.txt"), VersionFile("2.10.0.0", "prog"));
}

TEST_F(UpdaterTest, VersionFilesThatOfferNoDownload) {
  const struct {
    const char* Name;
    std::string Text;
    const char* LastLine;
    // Download and Need are independent. The same version may be downloaded again though it is not
    // needed, and a newer one without a URL is needed but cannot be downloaded.
    bool Download;
    bool Need;
  } Cases[] = {
      {"same version", "[Updater]\r\nVersion=3.1.0.7\r\ndate=12/01/2026\r\nURL=https://x/p\r\n", "URL:https://x/p",
       true, false},
      {"no URL", "[Updater]\r\nVersion=3.2.0.0\r\ndate=12/01/2026\r\n", "URL:N/A", false, true},
      {"no Version", "[Updater]\r\ndate=12/01/2026\r\n",
       "Connection to Server failed. Update Information not available. Please try again later.", false, false},
      {"letters", "[Updater]\r\nVersion=3.x\r\ndate=12/01/2026\r\n", "URL:N/A", false, false},
      {"bad date", "[Updater]\r\nVersion=9.0.0.0\r\ndate=2026-12-01\r\nURL=https://x/p\r\n", "Version=9.0.0.0", false,
       false},
  };
  for (const auto& C : Cases) {
    // A new core and an empty record for each row, so that flags and lines of the row before
    // cannot satisfy the checks.
    FCore.reset();
    Out = {};
    ServeVersionFile(C.Text);
    EXPECT_EQ(Run<bool>([&] { return Core().NeedUpdate(); }), C.Need) << C.Name;
    // Reading the last element of an empty vector is undefined, so the row stops here if nothing
    // was logged.
    ASSERT_FALSE(Out.Lines.empty()) << C.Name;
    // Shows how far the check got. With the bad date the last line is the version: the check ends
    // there and no URL line follows.
    EXPECT_EQ(Out.Lines.back(), C.LastLine) << C.Name;
    EXPECT_EQ(Core().DownloadEnabled, C.Download) << C.Name;
    EXPECT_TRUE(Out.Messages.empty()) << C.Name;  // no notice at start-up
  }
  // The version file's own text is the log when it has no "Version".
  ServeVersionFile("[Updater]\r\nnote=maintenance\r\n");
  FCore.reset();
  Run<bool>([&] { return Core().CheckUpdate(); });
  // Out was not cleared after the loop. The text can only be in front because the earlier lines
  // were replaced.
  EXPECT_EQ(Out.Lines.front(), "[Updater]\r\nnote=maintenance\r\n");
  // A check from the button reports a bad date.
  ServeVersionFile(Cases[4].Text);
  // The argument true makes the bad date a message, while the same file gave none in the loop
  // above. Index 4 is the "bad date" row and has to follow if rows are moved.
  EXPECT_FALSE(Run<bool>([&] { return Core().CheckUpdate(true); }));
  EXPECT_EQ(Out.Messages, (std::vector<std::string>{"'2026-12-01' is not a valid date"}));
}

TEST_F(UpdaterTest, FailedAndRefusedServers) {
  // No version file on the server (404), no registration either.
  EXPECT_FALSE(Run<bool>([&] { return Core().NeedUpdate(); }));
  // A failed registration is logged but does not stop the check, as the request for the version
  // file follows.
  EXPECT_TRUE(Out.HasPart("Could not register version info: " + Server.BaseUrl() + "/updates/Register/?machine="));
  EXPECT_TRUE(Out.HasPart("Could not reach update server: " + Server.BaseUrl() + "/updates/prog.txt?machine="));
  EXPECT_FALSE(Core().DownloadEnabled);
  // A plain http server is never asked.
  FCore.reset();
  Out = {};
  // Taken before the refused check, so that an equal count afterwards shows that nothing new
  // arrived, registration included.
  const size_t Asked = Server.Requests().size();
  Settings.UpdateServer = "http://127.0.0.1:" + std::to_string(Server.Port());
  EXPECT_FALSE(Run<bool>([&] { return Core().NeedUpdate(); }));
  // The whole log is compared: the refusal is its only line, so no connection attempt was
  // reported.
  EXPECT_EQ(Out.Lines, (std::vector<std::string>{"Update server refused, only https servers are asked: " +
                                                 Settings.UpdateServer}));
  EXPECT_EQ(Server.Requests().size(), Asked);
}

TEST_F(UpdaterTest, DownloadKeepsTheEarlierOneAndShowsProgress) {
  const std::string Bytes(3000, 'a');
  Offer("prog", Bytes);
  EXPECT_EQ(Out.Statuses.back(), "Downloading Update:3000/3000 (100.00%)");
  EXPECT_TRUE(Out.Has("Update prog downloaded, 3000 bytes to " + Root + "downloads/"));
  EXPECT_TRUE(Core().InstallEnabled);
  // The second download: the first becomes the ".bak", no Content-Length.
  Server.ServeWithoutLength("/files/prog", "second");
  Out.Statuses.clear();
  // The same core downloads again without a new check; the result of the first one still holds.
  ASSERT_TRUE(Run<bool>([&] { return Core().DownloadUpdate(); }));
  EXPECT_EQ(Out.Statuses.back(), "Downloading Update:6");
  EXPECT_EQ(ReadAll(Root + "downloads/prog"), "second");
  EXPECT_EQ(ReadAll(Root + "downloads/prog.bak"), Bytes);
  // A left-over ".tmp" that cannot be deleted.
  fs::create_directories(Root + "downloads/prog.tmp/inside");
  EXPECT_FALSE(Run<bool>([&] { return Core().DownloadUpdate(); }));
  EXPECT_EQ(Out.Messages.back(), "Could not download file. Please restart the software and try again.");
  EXPECT_EQ(ReadAll(Root + "downloads/prog"), "second");
}

TEST_F(UpdaterTest, SignedProgramIsInstalledAndTheOldOneKept) {
  // The backup's name is already taken. The install has to delete this file before the old program
  // can be renamed to it.
  WriteAll(Exe + "_V3.1.0.7", "older backup");
  Offer("prog", NewProgramBytes());
  EXPECT_EQ(Install(), TInstallEnd::Restart);
  EXPECT_EQ(ReadAll(Exe), NewProgramBytes());
  // The downloaded bytes bring no permissions with them, so the install must see to it that the
  // new program can be executed.
  EXPECT_TRUE((fs::status(Exe).permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(ReadAll(Exe + "_V3.1.0.7"), "old program");
  EXPECT_TRUE(Out.Has("Previous version backup found. Delete backup file: " + Exe + "_V3.1.0.7"));
  EXPECT_TRUE(Out.Has("Restarting Application"));
  // The restart saves first, starts the new program and ends this one.
  std::vector<std::string> Calls;
  // The hooks stand in for the real actions, so the test program neither starts another one nor
  // ends itself. Their order matters: saving comes first, and the end comes only after the new
  // program was started.
  TRestartHooks Hooks;
  Hooks.SaveBeforeRestart = [&] { Calls.push_back("save"); };
  Hooks.StartProgram = [&](const std::string& P, const std::string& A, const std::string& F) {
    Calls.push_back(P + " " + A + " " + F);
  };
  Hooks.Terminate = [&] { Calls.push_back("end"); };
  FinishInstall(TInstallEnd::Restart, Core(), Hooks);
  EXPECT_EQ(Calls, (std::vector<std::string>{"save", Exe + " -UPDATING " + Root + "prog", "end"}));
  EXPECT_TRUE(fs::is_empty(Root + "staging"));
}

TEST_F(UpdaterTest, ZippedProgramIsTheOnlyEntryUnpacked) {
  const std::string Zip = Root + "update.zip";
  {
    TZipWriter W;
    ASSERT_TRUE(W.Create(Zip));
    // The name leads out of the folder being unpacked into. If it were followed from a folder
    // inside "staging", the file would appear as "staging/x", one of the places checked below.
    ASSERT_TRUE(W.AddData("../x", "escaped"));
    ASSERT_TRUE(W.AddData("readme.txt", "notes"));
    // Upper case on purpose: the entry is matched to "prog" without regard to case and is
    // installed under the existing name.
    ASSERT_TRUE(W.AddData("PROG", NewProgramBytes()));
    ASSERT_TRUE(W.Close());
  }
  // The signature is made over the zip file as downloaded, not over the program inside it.
  Offer("update.zip", ReadAll(Zip));
  EXPECT_EQ(Install(), TInstallEnd::Restart);
  EXPECT_TRUE(Out.Has("Decompressing update.zip"));
  EXPECT_EQ(ReadAll(Exe), NewProgramBytes());
  // The places where the other two entries could turn up, whether unpacked beside the download, in
  // the staging folder or beside the program.
  for (const char* Stray : {"x", "downloads/x", "staging/x", "downloads/readme.txt", "prog/readme.txt"})
    EXPECT_FALSE(fs::exists(Root + Stray)) << Stray;
}

TEST_F(UpdaterTest, DownloadsThatAreNotInstalled) {
  const std::string Good = NewProgramBytes();
  const struct {
    const char* Name;
    std::string Bytes;
    // With nullopt Offer signs the bytes itself. In the "tampered" row the signature belongs to
    // the program without the extra "x", so it is a real signature for other bytes.
    std::optional<std::string> Signature;  // "" = none served
    bool Key;
    const char* Reason;
  } Cases[] = {
      {"tampered", Good + "x", Keys().Sign(Good), true, "the signature does not match"},
      {"no signature", Good, std::string(), true, "no signature"},
      {"no key", Good, std::nullopt, false, "no update public key is set"},
  };
  for (const auto& C : Cases) {
    FCore.reset();
    Out = {};
    // Written again for each row. Its text must survive, which shows that the signature is checked
    // before the old backup is deleted.
    WriteAll(Exe + "_V3.1.0.7", "backup");
    // Has to be set between the reset above and Offer, as Offer makes the new core.
    Settings.PublicKeyPem = C.Key ? Keys().PublicPem : "";
    Offer("prog", C.Bytes, C.Signature);
    // Only the "no signature" row holds an empty string; the optional has to be tested first
    // because the "no key" row has no value.
    if (C.Signature && C.Signature->empty()) {
      // No ".sig" on the server: delete what the download fetched.
      fs::remove(Root + "downloads/prog.sig");
    }
    EXPECT_EQ(Install(), TInstallEnd::Ended) << C.Name;
    EXPECT_TRUE(Out.HasPart("Not installed: the signature check refused " + Root + "downloads/prog (" + C.Reason))
        << C.Name;
    EXPECT_EQ(ReadAll(Exe), "old program") << C.Name;
    EXPECT_EQ(ReadAll(Exe + "_V3.1.0.7"), "backup") << C.Name;
    // A refused download leaves nothing behind in the staging folder.
    EXPECT_TRUE(fs::is_empty(Root + "staging")) << C.Name;
  }
}

TEST_F(UpdaterTest, SignatureMissingOnTheServerIsLoggedAtDownload) {
  ServeVersionFile(VersionFile("3.2.0.0", "prog"));
  Server.Serve("/files/prog", 200, NewProgramBytes());
  ASSERT_TRUE(Run<bool>([&] { return Core().NeedUpdate(); }));
  // The download itself succeeds although its ".sig" gets a 404; the missing signature is only
  // logged here and stops the install later.
  ASSERT_TRUE(Run<bool>([&] { return Core().DownloadUpdate(); }));
  EXPECT_TRUE(Out.HasPart("No signature for prog: "));
  EXPECT_EQ(Install(), TInstallEnd::Ended);
  EXPECT_EQ(ReadAll(Exe), "old program");
}

TEST_F(UpdaterTest, ProgramOfAnotherNameIsLeftWhereItLies) {
  Offer("other", NewProgramBytes());
  EXPECT_EQ(Install(), TInstallEnd::Ended);
  EXPECT_EQ(Out.Messages.back(), "Different filename: other<>prog (" + Exe + ")");
  // The signature was good, so the program got as far as the staging folder and stays there. The
  // end of the folder's name is not known, hence the check for a part.
  EXPECT_TRUE(Out.HasPart("Not started: other lies in " + Root + "staging/korvane-update-"));
  EXPECT_EQ(ReadAll(Exe), "old program");
}

// A program folder this user cannot write: the install says so and ends;
// no elevated copy is started (it could not find this user's download,
// settings and key) and the program runs on as it was.
TEST_F(UpdaterTest, ReadOnlyProgramFolderEndsTheInstallWithAMessage) {
  // The superuser is not held back by permission bits, so taking away write permission would have
  // no effect and the refusal has to be produced another way.
  if (::geteuid() == 0) {
    // An administrator writes anywhere: the folder refuses through the seam.
    Settings.Rename = [this](const char* From, const char*) {
      // rfind with position 0 tests whether the path begins with the program folder, which covers
      // the move to the backup. The second half covers the move of the new file out of staging.
      if (std::string(From).rfind(Root + "prog/", 0) == 0 || std::string(From).find("staging") != std::string::npos) {
        // Fails the way rename does, with -1 and the reason in errno.
        errno = EACCES;
        return -1;
      }
      return 0;
    };
  } else {
    // Renaming a file needs write permission on its folder, not on the file. Read and execute
    // stay, so the program can still be looked up.
    fs::permissions(Root + "prog", fs::perms::owner_read | fs::perms::owner_exec);
  }
  Offer("prog", NewProgramBytes());
  EXPECT_EQ(Install(), TInstallEnd::Ended);
  EXPECT_TRUE(Out.Has("*** Previous version found. Rename previous version to backup file from: " + Exe + " to " + Exe +
                      "_V3.1.0.7 failed."));
  EXPECT_TRUE(Out.HasPart("*** Rename downloaded file from: "));
  EXPECT_TRUE(Out.Has("Please Run As administrator to update the software."));
  EXPECT_FALSE(Out.HasPart("Restarting application"));
  // Both renames are logged as failed, but the user gets a single message.
  ASSERT_EQ(Out.Messages.size(), 1u);
  EXPECT_EQ(Out.Messages[0], "The update could not be put in place: " + Root +
                                 "prog cannot be written by this user. Start the program as a user who may write that "
                                 "folder and install the update again.");
  EXPECT_EQ(ReadAll(Exe), "old program");
  EXPECT_TRUE(fs::is_empty(Root + "staging"));
  bool Ended = false, Saved = false;
  TRestartHooks Hooks;
  Hooks.SaveBeforeRestart = [&] { Saved = true; };
  Hooks.Terminate = [&] { Ended = true; };
  // An install that merely ended must neither save nor terminate, because the program goes on
  // running.
  FinishInstall(TInstallEnd::Ended, Core(), Hooks);
  EXPECT_FALSE(Saved);
  EXPECT_FALSE(Ended);
}

// Every request ends at its time limit or its size cap, however the server
// answers; what a refused download left is removed.
TEST_F(UpdaterTest, TransfersEndAtTheirLimits) {
  const std::string Version = VersionFile("3.2.0.0", "prog");
  const struct {
    const char* Name;
    std::function<void()> Serve;
    // When this is false the row ends after the check, and no download is tried.
    bool Checked;     // the check reads the version file
    const char* Why;  // part of the download's message ("" = no download)
  } Cases[] = {
      {"stalled version file", [&] { Server.ServeStalled("/updates/prog.txt", "[Updater]\r\n", 5000); }, false, ""},
      {"huge version file", [&] { ServeVersionFile(Version + std::string(70000, ';') + "\r\n"); }, false, ""},
      {"stalled download",
       [&] {
         ServeVersionFile(Version);
         Server.ServeStalled("/files/prog", "part", 100000);
       },
       true, "Could not download "},
      {"huge download",
       [&] {
         ServeVersionFile(Version);
         Server.Serve("/files/prog", 200, std::string(3000, 'a'));
       },
       true, "larger than 2000 bytes"},
      {"huge download without a length",
       [&] {
         ServeVersionFile(Version);
         Server.ServeWithoutLength("/files/prog", std::string(3000, 'a'));
       },
       true, "larger than 2000 bytes"},
  };
  // The time limit is far below the 20 seconds that Run waits, so a stalled answer has to be ended
  // by it. The stall limit is raised to a minute so that it cannot be the one that acts.
  Settings.RequestTimeoutMs = 700;
  // Below the 3000 bytes offered in the two huge downloads. One announces its length and one does
  // not, so the cap must also hold for bytes counted as they arrive.
  Settings.MaxDownloadBytes = 2000;
  Settings.Net.StallTimeoutMs = 60000;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    FCore.reset();
    Out = {};
    C.Serve();
    EXPECT_EQ(Run<bool>([&] { return Core().CheckUpdate(false); }), C.Checked);
    if (!C.Checked) {
      EXPECT_TRUE(Out.HasPart("Could not reach update server: "));
      continue;
    }
    EXPECT_FALSE(Run<bool>([&] { return Core().DownloadUpdate(); }));
    ASSERT_FALSE(Out.Messages.empty());
    EXPECT_NE(Out.Messages.back().find(C.Why), std::string::npos) << Out.Messages.back();
    // Neither the temporary file nor a finished one may remain, or an install could pick up part
    // of a program.
    EXPECT_FALSE(fs::exists(Root + "downloads/prog.tmp"));
    EXPECT_FALSE(fs::exists(Root + "downloads/prog"));
  }
}

// The abort flag ends a running transfer at once, long before any limit.
TEST_F(UpdaterTest, AbortEndsARunningDownload) {
  // With both limits at an hour, only the flag can end the transfer within the waiting time of
  // this test.
  Settings.RequestTimeoutMs = 3600000;
  Settings.Net.StallTimeoutMs = 3600000;
  ServeVersionFile(VersionFile("3.2.0.0", "prog"));
  Server.ServeStalled("/files/prog", "part", 100000);
  ASSERT_TRUE(Run<bool>([&] { return Core().CheckUpdate(false); }));
  std::atomic<bool> Abort{false};
  // The core gets the address of the flag, so Abort has to exist for as long as the transfer may
  // read it.
  Core().SetAbort(&Abort);
  std::optional<bool> Done;
  // Started directly and not through the fixture's Run, which would wait for the end, while the
  // flag has to be set during the transfer.
  Worker.Run<bool>([&](const std::atomic<bool>&) { return Core().DownloadUpdate(); }, [&](bool R) { Done = R; });
  QElapsedTimer T;
  T.start();
  // Looks for the request in the server's list, so that the flag is raised only after the download
  // has begun. An earlier abort would test a transfer that never started.
  const auto Asked = [&] {
    for (const std::string& R : Server.Requests())
      if (R == "/files/prog") return true;
    return false;
  };
  while (!Asked() && T.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(Asked()) << "the download did not start";
  // A few more rounds give the server time to send the first bytes before the flag is raised.
  for (int I = 0; I < 20; ++I) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  Abort = true;
  while (!Done && T.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Checked before the optional is read, since reading an empty one is undefined.
  ASSERT_TRUE(Done.has_value());
  EXPECT_FALSE(*Done);
  EXPECT_FALSE(fs::exists(Root + "downloads/prog.tmp"));
}

TEST_F(UpdaterTest, NewFileMissingAfterTheRenamesRestoresTheBackup) {
  // The move of the new file reports success but leaves nothing in place.
  Settings.Rename = [](const char* From, const char* To) {
    // Recognises the new file by the name of its staging folder and claims success without moving
    // it. The other renames are real, so the backup is truly made and truly moved back.
    if (std::string(From).find("korvane-update-") != std::string::npos) return 0;
    return ::rename(From, To);
  };
  Offer("prog", NewProgramBytes());
  EXPECT_EQ(Install(), TInstallEnd::Ended);
  EXPECT_TRUE(Out.Has("Updated file (" + Exe + " not found. Revert back to previous version."));
  EXPECT_EQ(Out.Lines.back(), "Please try again with Run As Administrator.");
  EXPECT_EQ(ReadAll(Exe), "old program");
  // The backup was renamed back to the program's name, so no copy remains under its own.
  EXPECT_FALSE(fs::exists(Exe + "_V3.1.0.7"));
}

TEST_F(UpdaterTest, ProgressTextsAndStates) {
  // Not a number, so the total stays unknown and the text below shows only the count. Lower case
  // and the second space are part of the check.
  Core().HeaderLine("content-length:  abc");
  Core().DocData(10);
  EXPECT_EQ(Out.Statuses.back(), "Downloading Update:10");
  Core().HeaderLine("Content-Length: 30");
  // Adds no bytes but writes the status again, now with the total: 10 of 30 is 33.33%.
  Core().DocData(0);
  EXPECT_EQ(Out.Statuses.back(), "Downloading Update:10/30 (33.33%)");
  // Shorter names are filled up with spaces, while WaitingProxyConnect needs none. A state without
  // a text gives an empty string, as the last check shows.
  EXPECT_EQ(ClientStateText(TClientState::Ready), "Ready              ");
  EXPECT_EQ(ClientStateText(TClientState::WaitingProxyConnect), "WaitingProxyConnect");
  EXPECT_EQ(ClientStateText(TClientState::WaitingBody), "");
}

TEST(UpdateSignature, RefusesABadKey) {
  std::string Error;
  const std::string File = TestRootFolder() + "/sig-file";
  WriteAll(File, "x");
  WriteAll(File + ".sig", "y");
  // The key has a heading but no usable content. The signature "y" is no good either, so the exact
  // error text shows that the unreadable key is what gets reported.
  EXPECT_FALSE(VerifyFileSignature(File, File + ".sig", "-----BEGIN PUBLIC KEY-----\nxx\n", Error));
  EXPECT_EQ(Error, "the update public key cannot be read");
}

}  // namespace

// "Get Entry List" against a local HTTPS server: the files asked for and
// their names, what a 404, an error page or a certificate for another host
// does to the current copy, and the import of what arrived.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/commands/EntryLists.h"
#include "common/DataFolder.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "platform/net/NetWorker.h"
#include "store/SessionDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/net/HttpsTestServer.h"
#include "tests/support/net/NetTestApp.h"
#include "tests/support/net/TestCertificates.h"

namespace {

// A file that cannot be opened reads as an empty string, so tests that care whether a file exists
// check that separately.
std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Each test starts with an empty folder and a reset live model, because downloads write real files
// and the import reads them back. Folder ends in a slash since file names are appended directly to
// it.
class EntryListDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetTestApp();
    ResetLiveModel();
    Folder = TestRootFolder() + "/data/entry/";
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    DataFolder = Folder;
    SettingsBase = Folder + "Korvane";
    // Trusting the test authority lets the valid server pass, so the wrong-host test fails on the
    // host name and not on an unknown issuer.
    Options.CaFile = Certs().CaFile;
    Options.ConnectTimeoutMs = 5000;
    Options.StallTimeoutMs = 10000;
  }
  // The downloads run on the worker while this thread serves them.
  TDownloadResult Download(const std::string& Base, const std::vector<std::string>& Classes) {
    std::optional<TDownloadResult> Result;
    Worker.Run<TDownloadResult>(
        [&](const std::atomic<bool>&) { return DownloadEntryLists(Base, Classes, Folder, Options); },
        [&](TDownloadResult R) { Result = std::move(R); });
    // The event loop must keep turning here: this thread both answers the requests and receives
    // the finished result. Twenty seconds bounds the wait if something hangs.
    QElapsedTimer T;
    T.start();
    while (!Result && T.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A fatal assertion cannot be used in a function that returns a value, so a timeout is
    // recorded as a failure and an empty result is returned.
    EXPECT_TRUE(Result.has_value());
    return Result.value_or(TDownloadResult{});
  }
  std::string Folder;
  TNetOptions Options;
  TNetWorker Worker;
};

TEST_F(EntryListDownloadTest, WithoutClassesOnlyTheTwoFieldFilesAreAskedFor) {
  THttpsTestServer Server(Certs().ServerCertPem, Certs().ServerKeyPem);
  Server.Serve("/Logfiles/ORVA/Archive/EntryList.txt", 200, "7|GT|Ann Lee,Leeds|Team 7|Audi|Acme|0\r\n");
  // The base ends in a slash here and has none in the next test; both must give URLs with a single
  // slash before Logfiles.
  const TDownloadResult R = Download(Server.BaseUrl() + "/", {});
  // Both general files are requested even with no classes, text file first. Only the first is
  // served, so the second shows how a missing file is announced.
  EXPECT_EQ(Server.Requests(),
            (std::vector<std::string>{"/Logfiles/ORVA/Archive/EntryList.txt", "/Logfiles/ORVA/Archive/EntryList.ini"}));
  const std::string Ini = Server.BaseUrl() + "/Logfiles/ORVA/Archive/EntryList.ini";
  EXPECT_EQ(R.Announcements,
            (std::vector<std::string>{"Downloading " + Server.BaseUrl() + "/Logfiles/ORVA/Archive/EntryList.txt to " +
                                          Folder + "EntryList.txt",
                                      "Downloaded " + Folder + "EntryList.txt",
                                      "Downloading " + Ini + " to " + Folder + "EntryList.ini", Ini + " not found."}));
  EXPECT_TRUE(R.Messages.empty());
  // The bytes must arrive unchanged, line ends included. The missing file leaves neither an empty
  // copy nor a temporary file behind.
  EXPECT_EQ(ReadAll(Folder + "EntryList.txt"), "7|GT|Ann Lee,Leeds|Team 7|Audi|Acme|0\r\n");
  EXPECT_FALSE(std::filesystem::exists(Folder + "EntryList.ini"));
  EXPECT_FALSE(std::filesystem::exists(Folder + "EntryList.tmp"));
}

// Three classes cover three outcomes. "GT Pro" is downloaded, "LMP/2" gets an error page and must
// leave the existing LMP.ini alone, and "ClassColors" would overwrite a settings file, so its ini
// is never requested.
TEST_F(EntryListDownloadTest, FailedAnswersLeaveTheCurrentCopyAndGoodOnesAreImported) {
  THttpsTestServer Server(Certs().ServerCertPem, Certs().ServerKeyPem);
  const std::string Root = "/Logfiles/ORVA/Archive/";
  Server.Serve(Root + "GT%20Pro.ini", 200, "[7]\r\nTeam=Downloaded Racing\r\nSponsor=Acme\r\n");
  Server.Serve(Root + "LMP%2F2.ini", 500, "<html><body>Internal Server Error</body></html>");
  // Class names that would land on the program's own files are not asked for.
  std::ofstream(Folder + "LMP.ini") << "[9]\r\nTeam=Current Copy\r\n";
  std::ofstream(Folder + "ClassColors.ini") << "[GT]\r\nColor=255\r\n";
  for (const char* Name : {"GT Pro", "LMP/2", "ClassColors"}) {
    TClassLeader L;
    L.Name = Name;
    ClassList.push_back(L);
  }
  TCompetitorInfo Car;
  // Number 7 matches the section [7] served for GT Pro, and class index 0 is GT Pro, the first
  // class added. Both are needed for the import check below.
  Car.Number = Car.CarNumber = "7";
  Car.ClassIndex = 0;
  LiveCompetitors.push_back(Car);

  const TDownloadResult R = Download(Server.BaseUrl(), LiveClassNames());
  // Two general files, two each for GT Pro and LMP/2, and one for ClassColors make seven requests.
  // Spaces and slashes in class names are escaped, so a slash cannot add a path level.
  EXPECT_EQ(Server.Requests(),
            (std::vector<std::string>{Root + "EntryList.txt", Root + "EntryList.ini", Root + "GT%20Pro.txt",
                                      Root + "GT%20Pro.ini", Root + "LMP%2F2.txt", Root + "LMP%2F2.ini",
                                      Root + "ClassColors.txt"}));
  EXPECT_EQ(ReadAll(Folder + "LMP.ini"), "[9]\r\nTeam=Current Copy\r\n");  // the error page was not kept
  EXPECT_EQ(ReadAll(Folder + "ClassColors.ini"), "[GT]\r\nColor=255\r\n");
  // No backup appears either: the current copy is moved aside only when a good answer replaces it.
  EXPECT_FALSE(std::filesystem::exists(Folder + "LMP.bak"));
  EXPECT_NE(
      std::find(R.Announcements.begin(), R.Announcements.end(), Server.BaseUrl() + Root + "LMP%2F2.ini not found."),
      R.Announcements.end());
  // The import works from the files now in the folder, so the team name shows that the download
  // was stored under the name the import looks for.
  ImportEntryLists();
  EXPECT_EQ(LiveCompetitors[0].TeamName, "Downloaded Racing");

  EXPECT_NE(std::find(R.Announcements.begin(), R.Announcements.end(),
                      Server.BaseUrl() + Root +
                          "ClassColors.ini not downloaded: ClassColors.ini is one of the "
                          "program's own files."),
            R.Announcements.end());
  // A second download keeps the first copy as the backup.
  Server.Serve(Root + "GT%20Pro.ini", 200, "[7]\r\nTeam=Second Racing\r\n");
  // Serving the same path again changes the answer, so the old ini should become the backup and
  // the new text take its place.
  Download(Server.BaseUrl(), {"GT Pro"});
  EXPECT_EQ(ReadAll(Folder + "GT Pro.bak"), "[7]\r\nTeam=Downloaded Racing\r\nSponsor=Acme\r\n");
  EXPECT_EQ(ReadAll(Folder + "GT Pro.ini"), "[7]\r\nTeam=Second Racing\r\n");
}

// The certificate is checked during the TLS handshake, before any HTTP request is sent, so the
// server sees no request at all and the current file stays as it was.
TEST_F(EntryListDownloadTest, AServerWithACertificateForAnotherHostDeliversNothing) {
  THttpsTestServer Wrong(Certs().WrongHostCertPem, Certs().WrongHostKeyPem);
  Wrong.Serve("/Logfiles/ORVA/Archive/EntryList.txt", 200, "7|GT");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // download starts.
  std::ofstream(Folder + "EntryList.txt") << "current";
  const TDownloadResult R = Download(Wrong.BaseUrl(), {});
  EXPECT_TRUE(Wrong.Requests().empty());
  EXPECT_EQ(ReadAll(Folder + "EntryList.txt"), "current");
  // Entry 0 is the "Downloading" line and entry 1 its outcome. A refused certificate is announced
  // with the same "not found" wording as a missing file.
  EXPECT_EQ(R.Announcements[1], Wrong.BaseUrl() + "/Logfiles/ORVA/Archive/EntryList.txt not found.");
}

// The list holds two general files and then a txt and ini pair per class, so two classes give 2 +
// 2 * 2 = 6. Index 2 is the first class's txt and index 5 the second class's ini.
TEST(EntryListFilesTest, NamesComeFromTheRequest) {
  const std::vector<TEntryListFile> F = EntryListFiles("https://lists.example/", {"GT Pro/Am", "../up"});
  ASSERT_EQ(F.size(), 6u);
  EXPECT_EQ(F[2].Url, "https://lists.example/Logfiles/ORVA/Archive/GT%20Pro%2FAm.txt");
  // The URL keeps the whole escaped class name, while the local name stops at the slash: "GT
  // Pro/Am" becomes "GT Pro.txt".
  EXPECT_EQ(F[2].LocalName, "GT Pro.txt");  // the name the import reads
  EXPECT_EQ(F[5].Url, "https://lists.example/Logfiles/ORVA/Archive/..%2Fup.ini");
  // Cutting "../up" at the slash leaves "..", which gives an empty local name although the URL is
  // still filled in. Callers must check LocalName before downloading.
  EXPECT_EQ(F[5].LocalName, "");  // ".." names no file: not asked for
  EXPECT_EQ(EntryListFileName("..", ".ini"), "");
}

}  // namespace

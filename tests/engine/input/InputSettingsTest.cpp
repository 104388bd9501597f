/*
 * Checks the input settings on real .ini files in temporary folders. The first test runs the
 * choice of file and then the reading of it, for a file of its own, one beside the executable and
 * none at all. The second takes addresses from an input thread through WriteServerAddresses and
 * back through ReadInputSettings, so both directions must agree on the stored names.
 */
#include "engine/input/InputSettings.h"
#include "engine/input/LiveSession.h"
#include "FakeSession.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include "tests/support/FileText.h"

namespace {

TEST(InputSettings, FileChoiceAndValues) {
  struct Case {
    const char* Name;
    const char* Own;     // text of SettingsBase.ini, nullptr: no file
    const char* Beside;  // text of the executable's .ini, nullptr: no file
    const char* Chosen;  // "own" or "beside"
    int32_t Idle;
    const char *Addr, *Port, *SecondAddr;
  } Cases[] = {
      {"own file", "[application]\nIDLETIMEOUT=25\n[Primary]\nAddr=10.1.1.5\nPort=50000\n[Secondary]\nAddr=h2\n",
       "[Primary]\nAddr=other\n", "own", 25, "10.1.1.5", "50000", "h2"},
      {"beside the executable", nullptr, "[Primary]\nAddr=beside\n", "beside", 10, "beside", "10030", ""},
      {"no file: defaults, file created", nullptr, nullptr, "own", 10, "feed.local", "10030", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new folder for each case, because the choice depends on which files exist and one left by
    // an earlier case would change it.
    QTemporaryDir Dir;
    const std::string Base = Dir.path().toStdString() + "/Korvane";
    const std::string Exe = Dir.path().toStdString() + "/bin";
    if (C.Own) WriteText(Base + ".ini", C.Own);
    if (C.Beside) WriteText(Exe + ".ini", C.Beside);
    const std::string File = InputSettingsFile(Base, Exe);
    EXPECT_EQ(File, std::string(C.Chosen) == "own" ? Base + ".ini" : Exe + ".ini");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(File)));
    TInputSettings S;
    // Set before reading: the case without any file expects this address back, while the case
    // beside the executable expects it replaced by "beside".
    S.PrimaryAddr = "feed.local";
    ReadInputSettings(File, S);
    EXPECT_EQ(S.Idletimeout, C.Idle);
    EXPECT_EQ(S.PrimaryAddr, C.Addr);
    EXPECT_EQ(S.PrimaryPort, C.Port);
    EXPECT_EQ(S.SecondaryAddr, C.SecondAddr);
  }
}

// An address typed into the connect prompt becomes the primary pair, the old
// primary the secondary one, and both are stored.
TEST(InputSettings, SavedAddressesMoveThePrimaryToSecondary) {
  QTemporaryDir Dir;
  const std::string Base = Dir.path().toStdString() + "/Korvane";
  std::string Buffer;
  std::recursive_mutex A, B;
  TFeedShared Shared{&Buffer, &A, &B, {}};
  TFakeSession Session;
  TInputSettings S;
  S.PrimaryAddr = "10.0.0.1";
  S.PrimaryPort = "10030";
  // The thread is never resumed, so it stays held and only its address handling is used.
  TInputThread Thread(S, Shared, &Session);
  // With no address typed yet, saving must not move anything: the primary stays and the secondary
  // is still empty.
  TServerAddresses Same = Thread.SaveServerAddresses();
  EXPECT_EQ(Same.PrimaryAddr, "10.0.0.1");
  EXPECT_EQ(Same.SecondaryAddr, "");
  Thread.SetSocketAddress("192.168.1.9", "50000");
  const TServerAddresses Moved = Thread.SaveServerAddresses();
  EXPECT_EQ(Moved.PrimaryAddr, "192.168.1.9");
  EXPECT_EQ(Moved.PrimaryPort, "50000");
  EXPECT_EQ(Moved.SecondaryAddr, "10.0.0.1");
  EXPECT_EQ(Moved.SecondaryPort, "10030");
  ASSERT_TRUE(WriteServerAddresses(Base, Moved));
  // Starts from fresh settings, so the four typed and moved values can only come from the file.
  TInputSettings Back;
  ReadInputSettings(Base + ".ini", Back);
  EXPECT_EQ(Back.PrimaryAddr, "192.168.1.9");
  EXPECT_EQ(Back.PrimaryPort, "50000");
  EXPECT_EQ(Back.SecondaryAddr, "10.0.0.1");
  EXPECT_EQ(Back.SecondaryPort, "10030");
}

}  // namespace

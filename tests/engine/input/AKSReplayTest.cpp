// Replay of a raw supplier-feed log through the dispatcher: the button's
// states, the file dialog, the abort question, a log that ends mid-line, the
// progress panel, and the logs a replay opens.
#include "AKSTestSupport.h"
#include "support/ScriptedPrompts.h"

#include "engine/input/AKSReplay.h"

#include <fstream>

namespace {

// Scripted prompts that keep the folder each file dialog started in.
class TFolderPrompts : public TScriptedPrompts {
 public:
  bool OpenFileDialog(const TFileRequest& Request, std::string& FileName) override {
    Folders.push_back(Request.Folder);
    return TScriptedPrompts::OpenFileDialog(Request, FileName);
  }
  std::vector<std::string> Folders;
};

class AKSReplayCoreTest : public AKSClientTest {
 protected:
  void SetUp() override {
    AKSClientTest::SetUp();
    Replayer = std::make_unique<TAKSReplay>(*Core);
    Replayer->Prompts = &ReplayPrompts;
    Replayer->CaptionChanged = [this](const std::string& C) { ReplayCaptions.push_back(C); };
    Replayer->StatusPanel = [this](int Panel, const std::string& Text) {
      if (Panel == 2) LastPanel = Text;
    };
    Replayer->Memo = [this](const std::string& L) { ReplayMemo.push_back(L); };
  }
  void TearDown() override {
    Replayer.reset();
    EXPECT_TRUE(ReplayPrompts.AllAnswered());
    AKSClientTest::TearDown();
  }
  std::string WriteLog(const std::string& Bytes) {
    const std::string Path = Dir.path().toStdString() + "/replay.log";
    std::ofstream(Path, std::ios::binary) << Bytes;
    return Path;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> L;
    for (const TSeenLine& S : SeenLines()) L.push_back(S.Line);
    return L;
  }

  TFolderPrompts ReplayPrompts;
  std::unique_ptr<TAKSReplay> Replayer;
  std::vector<std::string> ReplayCaptions;
  std::vector<std::string> ReplayMemo;
  std::string LastPanel;
};

TEST_F(AKSReplayCoreTest, CancelledDialogReadsNothing) {
  ReplayPrompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  Replayer->Replay();
  EXPECT_EQ(Replayer->Caption(), "Replay");
  EXPECT_FALSE(Replayer->FileOpen());
  // A right click on the idle button asks nothing.
  Replayer->btnReplayMouseDown();
  EXPECT_TRUE(SeenLines().empty());
}

TEST_F(AKSReplayCoreTest, WholeLogIsDispatchedAndTheLastPartLineToo) {
  const std::string Log = "** AKS V2 raw log **\r\nJSON:1:timing:{}\r\nACK:2:x:\r\nJSON:3:timing:{\"a\"";
  ReplayPrompts.Expect(TPromptAnswer::OpenFile(WriteLog(Log)));
  Replayer->Replay();
  EXPECT_EQ(Replayer->Caption(), "PAUSE");
  ASSERT_TRUE(Until([&] { return Replayer->Caption() == "Replay"; }));
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"** AKS V2 raw log **", "JSON:1:timing:{}", "ACK:2:x:", "JSON:3:timing:{\"a\""}));
  EXPECT_FALSE(SeenLines()[0].Background);
  EXPECT_FALSE(Replayer->FileOpen());
  EXPECT_EQ(ReplayCaptions, (std::vector<std::string>{"PAUSE", "Replay"}));
  EXPECT_EQ(LastPanel, "0/0 (100.00%)");
  EXPECT_EQ(Core->incount.load(), 4);
  // The replay opens the error, parsed and activity logs, not the raw log,
  // and relays nothing.
  EXPECT_TRUE(Core->Logs().Error.IsOpen());
  EXPECT_TRUE(Core->Logs().Parsed.IsOpen());
  EXPECT_TRUE(Core->Logs().Activity.IsOpen());
  EXPECT_FALSE(Core->Logs().Raw.IsOpen());
}

// The button's clicks reach the running replay between lines: here the
// dispatcher itself clicks at chosen lines, so the test knows where.
TEST_F(AKSReplayCoreTest, PauseResumeAndAbort) {
  std::string Log;
  for (int I = 0; I < 1000; ++I) Log += "JSON:" + std::to_string(I) + ":timing:{}\r\n";
  size_t Count = 0;
  Core->ProcessPacket = [&](IAKSClient&, std::string_view, bool) {
    if (++Count % 100 == 0) Replayer->Replay();  // "PAUSE" -> "RESUME"
  };
  ReplayPrompts.Expect(TPromptAnswer::OpenFile(WriteLog(Log)));
  Replayer->Replay();
  ASSERT_TRUE(Until([&] { return Replayer->Caption() == "RESUME"; }));
  EXPECT_EQ(Count, 100u);
  PumpFor(20);
  EXPECT_EQ(Count, 100u) << "a paused replay reads nothing";
  EXPECT_TRUE(Replayer->FileOpen());
  EXPECT_EQ(LastPanel, "14/155 (9.50%)") << "1,890 of 19,890 bytes";
  Replayer->Replay();  // resume
  EXPECT_EQ(Replayer->Caption(), "PAUSE");
  ASSERT_TRUE(Until([&] { return Replayer->Caption() == "RESUME"; }));
  EXPECT_EQ(Count, 200u);
  // Aborted while paused: the file closes at the next click, nothing more is read.
  ReplayPrompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Replayer->btnReplayMouseDown();
  EXPECT_EQ(Replayer->Caption(), "STOPPING");
  EXPECT_TRUE(Replayer->FileOpen());
  Replayer->Replay();
  EXPECT_EQ(Replayer->Caption(), "Replay");
  EXPECT_FALSE(Replayer->FileOpen());
  PumpFor(10);
  EXPECT_EQ(Count, 200u);
  EXPECT_EQ(ReplayCaptions, (std::vector<std::string>{"PAUSE", "RESUME", "PAUSE", "RESUME", "STOPPING", "Replay"}));
}

TEST_F(AKSReplayCoreTest, AbortWhileRunningEndsAtOnce) {
  std::string Log;
  for (int I = 0; I < 1000; ++I) Log += "JSON:" + std::to_string(I) + ":timing:{}\r\n";
  size_t Count = 0;
  Core->ProcessPacket = [&](IAKSClient&, std::string_view, bool) {
    if (++Count % 100 == 0) Replayer->btnReplayMouseDown();
  };
  ReplayPrompts.Expect({TPromptAnswer::OpenFile(WriteLog(Log)), TPromptAnswer::Button(TPromptResult::No),
                        TPromptAnswer::Button(TPromptResult::Yes)});
  Replayer->Replay();
  ASSERT_TRUE(Until([&] { return Replayer->Caption() == "Replay"; }));
  EXPECT_EQ(Count, 200u);
  EXPECT_FALSE(Replayer->FileOpen());
}

TEST_F(AKSReplayCoreTest, FailedLineIsReportedAndSkipped) {
  Core->ProcessPacket = [this](IAKSClient&, std::string_view Line, bool background) {
    {
      std::lock_guard<std::mutex> L(SeenMutex);
      Seen.push_back({std::string(Line), background});
    }
    if (Line == "bad") throw std::runtime_error("bad");
  };
  ReplayPrompts.Expect(TPromptAnswer::OpenFile(WriteLog("a\r\nbad\r\nc\r\n")));
  Replayer->Replay();
  ASSERT_TRUE(Until([&] { return Replayer->Caption() == "Replay"; }));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "bad", "c"}));
  EXPECT_EQ(ReplayMemo, std::vector<std::string>{"*** ERROR ProcessPacket *** bad"});
}

TEST(AKSReplayTexts, ProgressPanel) {
  EXPECT_EQ(AKSReplayProgress(1024, 8192), "8/64 (12.50%)");
  EXPECT_EQ(AKSReplayProgress(0, 0), "0/0 (0.00%)");
  EXPECT_EQ(AKSReplayProgress(127, 300), "0/2 (42.33%)");
}

// The dialog starts in the folder of the raw logs unless the window named
// one; a replayed line past the client's limit is dropped with an error-log
// line and the lines around it are dispatched.
TEST_F(AKSReplayCoreTest, DialogFolderAndLongLines) {
  ReplayPrompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  Replayer->Replay();
  Replayer->Folder = "/elsewhere/";
  ReplayPrompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  Replayer->Replay();
  EXPECT_EQ(ReplayPrompts.Folders, (std::vector<std::string>{Core->LogFolder, "/elsewhere/"}));

  Replayer->MaxLine = 64;
  const std::string Log = "ACK:1::\r\nJSON:2:timing:" + std::string(200, 'x') + "\r\nACK:3::\r\n";
  ReplayPrompts.Expect(TPromptAnswer::OpenFile(WriteLog(Log)));
  Replayer->Replay();
  ASSERT_TRUE(Until([&] { return Replayer->Caption() == "Replay"; }));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ACK:1::", "ACK:3::"}));
  const std::string Error = ReadFileBytes(Core->Logs().Error.Path());
  EXPECT_NE(Error.find("Replayed line of 214 characters dropped"), std::string::npos) << Error;
}

}  // namespace

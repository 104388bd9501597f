#pragma once
// The real main window's set-up for a benchmark: a private data folder
// named after the benchmark with a settings file whose feed address nothing
// listens on, the "-offline" start, and prompts that answer Yes to closing
// and No to saving the settings.
#include <filesystem>
#include <fstream>
#include <string>

#include "app/window/MainWindow.h"
#include "bench/BenchApp.h"
#include "common/DataFolder.h"
#include "platform/ui/QtPrompts.h"
#include "tests/support/TestEnvironment.h"

class TBenchAnswers : public TQtPrompts {
 public:
  TPromptResult Confirm(const std::string&, const std::string& Text, TButtonSet, TMessageKind) override {
    return Text == "Save Settings" ? TPromptResult::No : TPromptResult::Yes;
  }
  void ShowMessage(const std::string&, TMessageKind, const std::string&) override {}
  // A file to open: the open dialog's answer (none: the dialog is shown).
  bool OpenFileDialog(const TFileRequest& Request, std::string& FileName) override {
    if (OpenFile.empty()) return TQtPrompts::OpenFileDialog(Request, FileName);
    FileName = OpenFile;
    return true;
  }
  std::string OpenFile;
};

struct TBenchMainWindowSetup {
  explicit TBenchMainWindowSetup(const std::string& Name) {
    BenchApp(Name.c_str(), false);
    Dir = TestRootFolder() + "/" + Name;
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    std::ofstream(Dir + "/korvane.ini") << "[Primary]\nAddr=127.0.0.1\nPort=1\n";
    Setup.ExecutablePath = Dir + "/korvane";
    Setup.Arguments = {Setup.ExecutablePath, "-offline"};
    Setup.Prompts = &Prompts;
    const std::string D = Dir;
    Setup.SetupDataFolder = [D] {
      TDataFolderResult R;
      R.DataFolder = D + "/";
      R.SettingsBase = D + "/korvane";
      return R;
    };
  }
  std::string Dir;
  TBenchAnswers Prompts;
  TMainWindowSetup Setup;
};

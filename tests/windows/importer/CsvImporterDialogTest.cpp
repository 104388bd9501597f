// The importer window over a small CSV file: the instructions, Process File
// with its questions, Apply on the worker, and the buttons' states.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "engine/commands/CsvImport.h"
#include "windows/importer/CsvImporterDialog.h"
#include "common/DataFolder.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "store/SessionDatabase.h"
#include "support/RecordedFeed.h"
#include "support/ScriptedPrompts.h"

namespace {

// Builds the application on the first call and hands back the same one afterwards, as Qt allows
// one QApplication per process. The argument count and array are static because QApplication keeps
// referring to them for as long as it lives.
QApplication* App() {
  static int Argc = 1;
  static char Name[] = "test_windows_importer";
  static char* Argv[] = {Name, nullptr};
  static QApplication* A = new QApplication(Argc, Argv);
  return A;
}

// Keeps this thread's event loop turning, in passes of up to 10 ms, so that what the worker queues
// for the window gets delivered; a plain sleep would block it. After 20 seconds the assertion
// fails, but it returns from this helper alone and the test carries on.
void WaitUntil(const std::function<bool()>& Done) {
  QElapsedTimer T;
  T.start();
  while (!Done() && T.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(Done());
}

TEST(CsvImporterDialogTest, ProcessThenApply) {
  App();
  ResetSessionModel();
  // mkdtemp overwrites the X's in place, so the pattern has to be a writable array. The slash
  // added below lets paths be formed by plain concatenation.
  char Pattern[] = "/tmp/korvane_importer_XXXXXX";
  const std::string Folder = std::string(mkdtemp(Pattern)) + "/";
  DataFolder = DatabasesFolder = Folder;
  SettingsBase = Folder + "Korvane";
  OpenSessionDatabase(Folder + "database.abs", true);
  const std::string File = Folder + "csv/Race.csv";
  std::filesystem::create_directories(Folder + "csv");
  // The unnamed stream closes at the end of this statement, so the whole file is on disk before
  // the dialog opens it. Its two rows, cars 7 and 8, are the two competitors counted after
  // processing.
  std::ofstream(File, std::ios::binary) << std::string(kCsvImportHeader) << ",\"S1\"\r\n"
                                        << "\"7\",\"GT\",\"A\",1,\"1:40.000\",\"1:40.000\",\"G\",\"T\",\"40.0\"\r\n"
                                        << "\"8\",\"GT\",\"B\",1,\"1:41.000\",\"1:41.000\",\"G\",\"T\",\"41.0\"\r\n";
  TScriptedPrompts Prompts;
  std::string ReplayFolder = Folder;
  int Disconnects = 0;
  TfrmCSVImporter Dialog(Prompts, ReplayFolder, [&] { ++Disconnects; });
  std::vector<bool> Paused;
  Dialog.Import([&](bool On) { Paused.push_back(On); });
  EXPECT_EQ(Paused, std::vector<bool>{true});
  EXPECT_TRUE(Dialog.isVisible());
  EXPECT_EQ(Dialog.windowTitle().toStdString(), "Import CSV files");
  EXPECT_TRUE(Dialog.mmoOutput->toPlainText().startsWith("CSV Import Module."));
  EXPECT_FALSE(Dialog.btnApply->isEnabled());
  EXPECT_TRUE(Dialog.cbxLaps->isChecked());
  EXPECT_TRUE(Dialog.cbxPitStops->isChecked());

  // Even a cancelled file choice has run the disconnect callback once, and Process File must stay
  // usable for the next try.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  Dialog.btnProcess->click();
  EXPECT_TRUE(Dialog.btnProcess->isEnabled());
  EXPECT_EQ(Disconnects, 1);

  Prompts.Expect({TPromptAnswer::OpenFile(File), TPromptAnswer::Input("R")});
  Dialog.btnProcess->click();
  // Apply becoming enabled marks the end of processing, so the checks below must wait for it.
  WaitUntil([&] { return Dialog.btnApply->isEnabled(); });
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile)[0].Caption, "Load CSV file");
  // The dialog writes the chosen file's folder back into the caller's variable, trailing slash
  // included.
  EXPECT_EQ(ReplayFolder, Folder + "csv/");
  EXPECT_EQ(Dialog.edtFilename->text().toStdString(), File);
  EXPECT_TRUE(Dialog.cbxRaceRank->isChecked());
  EXPECT_NE(Dialog.mmoOutput->toPlainText().indexOf("Processing CSV File 100.0%"), -1);
  EXPECT_EQ(LiveCompetitors.size(), 2u);

  Dialog.close();                                       // not while it runs; now it may
  EXPECT_EQ(Paused, (std::vector<bool>{true, false}));  // the timers run again
  Dialog.show();
  Prompts.Clear();
  Dialog.btnApply->click();
  EXPECT_FALSE(Dialog.btnApply->isEnabled());
  WaitUntil([&] { return !Dialog.Busy() && Dialog.btnProcess->isEnabled(); });
  // One more pass delivers events still queued when the wait ended, before the final texts are
  // read.
  QApplication::processEvents();
  EXPECT_EQ(Dialog.windowTitle().toStdString(), "Import applied. Close window to continue.");
  EXPECT_TRUE(Dialog.mmoOutput->toPlainText().endsWith("Import applied. Close window to continue."));
  EXPECT_FALSE(Dialog.btnApply->isEnabled());
  // The database file lies in the folder removed next, so it is closed first.
  CloseSessionDatabase();
  std::filesystem::remove_all(Folder);
}

}  // namespace

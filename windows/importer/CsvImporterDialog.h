// The CSV importer window: a thin view over the import's two steps
// (engine/commands/CsvImport.h). Process File asks for the file and the session
// type on the main thread, then both steps run on a worker thread while the
// window shows their progress in its caption; the pass boxes can be unchecked
// while Apply runs and the pass stops. The window cannot be closed while a
// step runs. The caller stops the display timer and the feed pump around
// the modal showing, so nothing else writes the model meanwhile.
#pragma once

#include <QDialog>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class IUserPrompts;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmCSVImporter : public QDialog {
 public:
  // DisconnectFeed: runs the main window's "Connect to Timing & Scoring"
  // click when it is checked (the record feed stops before the model is
  // written). ReplayFolder: the folder the file dialog starts in; Process
  // File sets it to the chosen file's folder.
  TfrmCSVImporter(IUserPrompts& Prompts, std::string& ReplayFolder, std::function<void()> DisconnectFeed,
                  QWidget* Parent = nullptr);
  ~TfrmCSVImporter() override;

  // File > "Import": Pause(true) stops the display timer, the feed pump and
  // the primary map's timer; the window opens modally (without a nested
  // event loop) and Pause(false) starts them again when it closes.
  void Import(std::function<void(bool Pause)> Pause);

  void FormShow();
  void ProcessUnicode();
  void ApplyImport();
  bool Busy() const { return FBusy; }

  QLineEdit* edtFilename;
  QPushButton* btnProcess;
  QPlainTextEdit* mmoOutput;
  QLabel* labSessionCode;
  QLabel* Label1;
  QCheckBox* cbxCrossings;
  QCheckBox* cbxSections;
  QCheckBox* cbxPitStops;
  QCheckBox* cbxLaps;
  QLabel* Label2;
  QCheckBox* cbxRaceRank;
  QPushButton* btnApply;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void reject() override;

 private:
  void Run(std::function<void()> Work);
  void Caption(const std::string& Text);

  IUserPrompts& FPrompts;
  std::string& FReplayFolder;
  std::function<void()> FDisconnectFeed;
  std::function<void(bool)> FPause;
  std::thread FWorker;
  bool FBusy = false;
  std::atomic<bool> FKeepCrossings{false}, FKeepSections{false}, FKeepLaps{true}, FKeepRaceRank{false};
};

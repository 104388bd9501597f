/*
 * The updater window turns button clicks, timer ticks and the module's calls into steps of
 * TUpdaterCore. Step takes one piece of core work at a time, runs it on the net worker with the
 * buttons disabled, then brings the result back to the window's thread, where ShowState redraws
 * the buttons from the core's fields before the caller's Done runs. Text from a running step takes
 * its own way back, through TOutput and queued calls. One timer either refreshes the connection
 * label or, in a copy started with "INSTALLING", first starts the pending installation. Stop must
 * end the worker before the core goes away.
 */
#include "windows/updater/UpdaterWindow.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "common/DateTime.h"
#include "common/StringHelpers.h"
#include "platform/net/NetWorker.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/sys/Elevation.h"
#include "platform/sys/SystemFacts.h"
#include "platform/ui/QtText.h"

namespace {

// The first entry that begins with the label and " = " wins, and an unknown label gives an empty
// string. With "Product Name" the prefix is 15 characters long, so "Product Name = Korvane" gives
// "Korvane". Matching only at position 0 keeps "Version" from finding "File Version = 1".
std::string VersionValue(const std::vector<std::string>& List, const std::string& Label) {
  const std::string Prefix = Label + " = ";
  for (const std::string& L : List)
    if (L.rfind(Prefix, 0) == 0) return L.substr(Prefix.size());
  return {};
}

// Sets both text roles, so that the same helper colours a button (ButtonText) and a label
// (WindowText).
void SetFontColor(QWidget* W, const QColor& C) {
  QPalette P = W->palette();
  P.setColor(QPalette::ButtonText, C);
  P.setColor(QPalette::WindowText, C);
  W->setPalette(P);
}
}  // namespace

// The core's output, from the worker thread into the window's thread.
class TZDWUpdater::TOutput : public IUpdaterOutput {
 public:
  explicit TOutput(TZDWUpdater* W) : FWindow(W) {}
  void Log(const std::string& Line) override {
    Post([Line](TZDWUpdater& W) { W.mmoUpdate->appendPlainText(Q(Line)); });
  }
  void ReplaceLog(const std::string& Text) override {
    Post([Text](TZDWUpdater& W) { W.mmoUpdate->setPlainText(Q(Text)); });
  }
  void Message(const std::string& Text) override {
    Post([Text](TZDWUpdater& W) {
      W.mmoUpdate->appendPlainText(Q(Text));
      W.FPrompts.ShowMessage(Text);
    });
  }
  void Status(const std::string& Text) override {
    Post([Text](TZDWUpdater& W) { W.labConnectionState->setText(Q(Text)); });
  }

 private:
  // Work runs later, in the window's thread, so the callers capture their text by value. Queued
  // calls to one receiver run in the order they were posted, which keeps the log lines in sequence
  // and lets Step place its own end behind them. The QPointer is tested again when the call runs.
  void Post(std::function<void(TZDWUpdater&)> Work) {
    QPointer<TZDWUpdater> W(FWindow);
    QMetaObject::invokeMethod(
        FWindow,
        [W, Work = std::move(Work)] {
          if (W) Work(*W);
        },
        Qt::QueuedConnection);
  }
  TZDWUpdater* FWindow;
};

TZDWUpdater::TZDWUpdater(TUpdaterSettings Settings, IUserPrompts& Prompts, TRestartHooks Hooks, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint), FPrompts(Prompts), FHooks(std::move(Hooks)) {
  setObjectName("ZDWUpdater");
  FOutput = std::make_unique<TOutput>(this);
  // The fallback has to be filled in before the settings are moved into the core.
  if (Settings.CurrentVersion.empty()) Settings.CurrentVersion = ProgramVersionText();
  // The core is given a reference to the output, so the output is made first; the order of the
  // members in the class also destroys it last.
  FCore = std::make_unique<TUpdaterCore>(std::move(Settings), *FOutput);
  FWorker = std::make_unique<TNetWorker>(this);

  auto* Grid = new QGridLayout;
  // Value is a reference to the label member, so each call creates the label and stores it. "N/A"
  // stands only until FillVersionTexts writes the real texts.
  const auto Row = [&](int R, const char* Caption, QLabel*& Value, const char* Name) {
    Grid->addWidget(new QLabel(Caption), R, 0);
    Value = new QLabel("N/A");
    Value->setObjectName(Name);
    Grid->addWidget(Value, R, 1);
  };
  Row(0, "Application", labApplicationName, "labApplicationName");
  Row(1, "Title", labApplicationTItle, "labApplicationTItle");
  Row(2, "Executable", labApplicationExe, "labApplicationExe");
  Row(3, "Version", labApplicationVersion, "labApplicationVersion");
  Row(4, "Developer", labDeveloper, "labDeveloper");
  Row(5, "Copyright", labCopyright, "labCopyright");
  labConnectionState = new QLabel("Connection");
  labConnectionState->setObjectName("labConnectionState");
  labConnectionState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  btnCheckUpdate = new QPushButton("Check Update");
  btnCheckUpdate->setObjectName("btnCheckUpdate");
  btnDownloadUpdate = new QPushButton("Download");
  btnDownloadUpdate->setObjectName("btnDownloadUpdate");
  btnDownloadUpdate->setEnabled(false);
  btnInstallUpdate = new QPushButton("Install Update");
  btnInstallUpdate->setObjectName("btnInstallUpdate");
  btnInstallUpdate->setEnabled(false);
  mmoUpdate = new QPlainTextEdit;
  mmoUpdate->setObjectName("mmoUpdate");
  mmoUpdate->setReadOnly(true);
  auto* Buttons = new QHBoxLayout;
  Buttons->addWidget(btnCheckUpdate);
  Buttons->addWidget(btnDownloadUpdate);
  Buttons->addWidget(btnInstallUpdate);
  Buttons->addStretch();
  Buttons->addWidget(labConnectionState);
  auto* Main = new QVBoxLayout(this);
  Main->addLayout(Grid);
  Main->addLayout(Buttons);
  Main->addWidget(mmoUpdate, 1);
  resize(560, 420);

  tmrUpdate = new QTimer(this);
  tmrUpdate->setInterval(1000);
  connect(tmrUpdate, &QTimer::timeout, this, [this] {
    // While the continuation is armed, a tick belongs to it alone and the connection label is not
    // refreshed.
    if (FContinueArmed) {
      ContinueInstall();
      return;
    }
    tmrUpdateTimer();
  });
  connect(btnCheckUpdate, &QPushButton::clicked, this, [this] { CheckUpdate(); });
  connect(btnDownloadUpdate, &QPushButton::clicked, this, [this] { DownloadUpdate(); });
  connect(btnInstallUpdate, &QPushButton::clicked, this, [this] { btnInstallUpdateClick(); });
  // Comes last because it writes to the labels and the log and may already show the window.
  FormCreate();
}

TZDWUpdater::~TZDWUpdater() { Stop(); }

// May be called twice, by the shut-down and again by the destructor: resetting an empty pointer
// does nothing. Afterwards Step refuses work and Idle answers true.
void TZDWUpdater::Stop() {
  // The worker raises its abort flag, which ends the running request at
  // once, and waits for the step; its output is dropped.
  FWorker.reset();
  tmrUpdate->stop();
}

void TZDWUpdater::FormCreate() {
  tmrUpdate->stop();
  FillVersionTexts();
  mmoUpdate->appendPlainText("Your IP Addresses:");
  for (const std::string& A : LocalIpAddresses()) mmoUpdate->appendPlainText(Q(A));
  if (HasCmdLineText("INSTALLING")) show();
}

void TZDWUpdater::FillVersionTexts() {
  std::vector<std::string> List;
  GetVersionInfoList(List);
  // The list names each entry by its label ("Product Name = Korvane").
  const std::string Exe = VersionValue(List, "Original File Name");
  const std::string Product = VersionValue(List, "Product Name");
  labApplicationName->setText(Q(Product));
  labApplicationTItle->setText(Q(VersionValue(List, "Description")));
  // Without a file name in the version list, the name is taken from the program's path.
  labApplicationExe->setText(Q(Exe.empty() ? QFileInfo(Q(FCore->Settings().ExePath)).fileName().toStdString() : Exe));
  labApplicationVersion->setText(Q(FCore->currentversion));
  labDeveloper->setText(Q(VersionValue(List, "Company Name")));
  labCopyright->setText(Q(VersionValue(List, "Copyright")));
  setWindowTitle(Q("About: " + Product + " version " + FCore->currentversion));
}

void TZDWUpdater::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  raise();
  activateWindow();
  FillVersionTexts();
  // The first tick then comes five seconds after the show and goes to ContinueInstall instead of
  // the label refresh.
  if (HasCmdLineText("INSTALLING") && !FContinueArmed) {
    FContinueArmed = true;
    tmrUpdate->setInterval(5000);
  }
  tmrUpdate->start();
}

void TZDWUpdater::mouseDoubleClickEvent(QMouseEvent* Event) {
  QWidget::mouseDoubleClickEvent(Event);
  const QString Old = windowTitle();
  setWindowTitle("Form Pixels Per Inch: " + QString::number(logicalDpiY()));
  // The caption comes back after a second; the event loop goes on meanwhile.
  QTimer::singleShot(1000, this, [this, Old] { setWindowTitle(Old); });
}

// FBusy outlasts the worker's own work: it falls only when the queued end of the step has run in
// the window's thread.
bool TZDWUpdater::Idle() const { return !FWorker || (!FBusy && FWorker->Idle()); }

// Work runs on the worker's thread and must not touch widgets; Done runs in the window's thread. A
// call during a running step or after Stop is dropped, not queued, and its Done is never called.
void TZDWUpdater::Step(std::function<int()> Work, std::function<void(int)> Done) {
  if (FBusy || !FWorker) return;
  FBusy = true;
  btnCheckUpdate->setEnabled(false);
  btnDownloadUpdate->setEnabled(false);
  btnInstallUpdate->setEnabled(false);
  // The plain pointer stays valid for the whole step because Stop ends the worker before the core
  // is destroyed.
  TUpdaterCore* C = FCore.get();
  FWorker->Run<int>(
      [C, Work = std::move(Work)](const std::atomic<bool>& Abort) {
        // The worker's flag reaches every request of the step.
        C->SetAbort(&Abort);
        return Work();
      },
      [this, Done = std::move(Done)](int Result) {
        // The step's own output is queued before this: let it
        // land first.
        QMetaObject::invokeMethod(
            this,
            [this, Done, Result] {
              // Cleared before Done, so that Done may start the next step, as ContinueInstall
              // does. ShowState also comes first, so that Done can still change a button
              // afterwards.
              FBusy = false;
              ShowState();
              if (Done) Done(Result);
            },
            Qt::QueuedConnection);
      },
      [](const std::string&) { return 0; });
}

void TZDWUpdater::ShowState() {
  TUpdaterCore& C = *FCore;
  btnCheckUpdate->setEnabled(true);
  btnDownloadUpdate->setEnabled(C.DownloadEnabled);
  btnInstallUpdate->setEnabled(C.InstallEnabled);
  // Without a label from the core, the version text and the colours stay as they are.
  if (C.VersionLabel.empty()) return;
  labApplicationVersion->setText(Q(C.VersionLabel));
  SetFontColor(btnDownloadUpdate, C.NewVersionOffered ? QColor(0x00, 0x80, 0x00) : QColor(Qt::black));
  SetFontColor(labApplicationVersion, C.NewVersionOffered ? QColor(0xFF, 0x00, 0x00) : QColor(Qt::black));
  // A hidden window, as in the check at start-up, takes no focus.
  if (C.NewVersionOffered && isVisible()) btnDownloadUpdate->setFocus();
}

void TZDWUpdater::NeedUpdate(std::function<void(bool)> Done) {
  TUpdaterCore* C = FCore.get();
  Step([C] { return C->NeedUpdate() ? 1 : 0; },
       [Done](int R) {
         if (Done) Done(R == 1);
       });
}

void TZDWUpdater::CheckUpdate() {
  TUpdaterCore* C = FCore.get();
  Step([C] { return C->CheckUpdate(true) ? 1 : 0; }, {});
}

void TZDWUpdater::DownloadUpdate() {
  TUpdaterCore* C = FCore.get();
  Step([C] { return C->DownloadUpdate() ? 1 : 0; },
       [this](int Ok) {
         if (Ok) btnInstallUpdate->setFocus();
       });
}

void TZDWUpdater::btnInstallUpdateClick() {
  TUpdaterCore* C = FCore.get();
  const bool Elevated = IsElevated();
  // The install result travels through Step as an int and is cast back for FinishInstall, which
  // runs in the window's thread and gets the restart hooks.
  Step([C, Elevated] { return static_cast<int>(C->Install(Elevated)); },
       [this](int End) { FinishInstall(static_cast<TInstallEnd>(End), *FCore, FHooks); });
}

void TZDWUpdater::ContinueInstall() {
  // Disarmed before the step starts, so that later ticks refresh the connection label again, once
  // a second.
  FContinueArmed = false;
  tmrUpdate->setInterval(1000);
  if (!HasCmdLineText("INSTALLING")) return;
  TUpdaterCore* C = FCore.get();
  Step([C] { return C->CheckUpdate(true) ? 1 : 0; },
       [this](int) {
         // The check's result is not used: what decides is whether the file the core names exists
         // in the download folder.
         const std::string Name = FCore->DownloadName();
         if (Name.empty() || !QFileInfo::exists(Q(FCore->downloadpath + Name))) return;
         // ShowState has just set this button from the core's state, so it is enabled here, after
         // it.
         btnInstallUpdate->setEnabled(true);
         mmoUpdate->appendPlainText("Update downloaded and ready to install.");
         btnInstallUpdateClick();
       });
}

void TZDWUpdater::tmrUpdateTimer() {
  // The state is loaded directly from the core while a step may be running on the worker. An empty
  // text leaves the label's last message standing.
  const std::string Text = ClientStateText(FCore->ClientState.load());
  if (!Text.empty()) labConnectionState->setText(Q(Text));
}

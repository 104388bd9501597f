// The supplier-feed window "AKS V2 Protocol" (frmAKS): a thin view over the
// feed client, its relay and the replay of raw logs. Its boxes and edits
// are copied into the client's settings as they change; the client's ports
// fill the memo, the status bar, the caption and the JSON tree. Closing the
// window hides it; it stays on top of other windows.
//
// Settings: section "frmAKS" of the main settings file, with placement. The
// password is always stored protected, whether it is shown or masked; an
// older plain value is read and stored protected at the next save.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/core/MenuRow.h"

class IniFile;
class IUserPrompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAKSRelay;
class TAKSReplay;
class TfrmAKS;
class TJson;

// The rows of the window's popup menu (over the track memo) and of the JSON
// tree's popup menu.
std::vector<TMenuRow> AKSWindowPopupRows();
std::vector<TMenuRow> AKSTreePopupRows();

class TfrmAKSWindow : public QWidget {
 public:
  TfrmAKSWindow(TfrmAKS& AKS, TAKSRelay& Relay, IUserPrompts& Prompts, QWidget* Parent = nullptr);
  ~TfrmAKSWindow() override;

  QCheckBox* ckAKS = nullptr;
  QCheckBox* ckSSL = nullptr;
  QComboBox* cbxAKSServer = nullptr;
  QLineEdit* edtAKSPort = nullptr;
  QLineEdit* edtUserName = nullptr;
  QLineEdit* edtPassword = nullptr;
  QCheckBox* ckPassword = nullptr;
  QPushButton* btnLogin = nullptr;
  QPushButton* btnReset = nullptr;
  QPushButton* btnRefresh = nullptr;
  QCheckBox* ckTiming = nullptr;
  QCheckBox* ckTimingLoops = nullptr;
  QCheckBox* ckTimingPitInOut = nullptr;
  QCheckBox* ckTimingStints = nullptr;
  QCheckBox* ckLiveEvents = nullptr;
  QCheckBox* ckWeather = nullptr;
  QCheckBox* ckRaceControl = nullptr;
  QCheckBox* ckGPS = nullptr;
  QCheckBox* ckRGPS = nullptr;
  QCheckBox* cktelemEvent = nullptr;
  QCheckBox* ckProcessAKS = nullptr;
  QCheckBox* ckAKSThread = nullptr;
  QCheckBox* ckAKSPriority = nullptr;
  QCheckBox* ckIgnoreClassColors = nullptr;
  QCheckBox* ckUseLightColors = nullptr;
  QCheckBox* ckAKSRelayServer = nullptr;
  QLineEdit* edtAKSRelayServerPort = nullptr;
  QComboBox* cbxCommand = nullptr;
  QPushButton* btnSend = nullptr;
  QPushButton* btnReplay = nullptr;
  QTabWidget* pgMain = nullptr;
  QPlainTextEdit* mmoResults = nullptr;
  QCheckBox* ckDisplayLog = nullptr;
  QCheckBox* ckVerboseLog = nullptr;
  QTreeWidget* TreeView = nullptr;
  QCheckBox* ckDisplayJSON = nullptr;
  QPlainTextEdit* mmoAKSstats = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
  QMenu* ppmWindow = nullptr;  // "Clear Track"
  QMenu* ppmTree = nullptr;    // "Clear"

  // Reads section "frmAKS" (a missing key keeps the first-start default)
  // and copies the state into the client and the relay.
  void FormCreate(const IniFile& Ini);
  // Writes section "frmAKS" and "AKSRelayClient" into Ini and saves it.
  void FormDestroy(IniFile& Ini);

  // Handlers, as the controls run them.
  void btnSendClick();
  void togglePassword();
  void checkTmrHealth();
  void mnuClearJSONClick();
  void mnuClearTrackClick();
  void AddJSONNode(QTreeWidgetItem* Parent, const std::string& Prefix, const TJson* Value);
  TAKSReplay& Replayer() { return *FReplay; }

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildControls();
  void WireClient();
  void CopyToClient();
  void FormResize();
  void Memo(const std::string& Line);
  void ServerListToCombo();
  bool CommandKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
  bool cbxAKSServerKeyDown(int Key, Qt::KeyboardModifiers Modifiers);

  TfrmAKS& FAKS;
  TAKSRelay& FRelay;
  IUserPrompts& FPrompts;
  std::unique_ptr<TAKSReplay> FReplay;
  QWidget* FTop = nullptr;
};

// The replay remote's window, "Replay Remote (βeta)": a small always-on-top
// tool window over TReplayRemote. Live, Go To, the play button, the speed
// bar with its edit box, the position bar and a status bar of two panels;
// translucent while another window is active.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class QToolButton;
class TReplayRemote;

class TfrmReplayRemote : public QWidget {
 public:
  explicit TfrmReplayRemote(TReplayRemote& Remote, QWidget* Parent = nullptr);

  QPushButton* btnLive = nullptr;
  QPushButton* btnSetTargetTime = nullptr;
  QToolButton* btnPlay = nullptr;
  QToolButton* btnSeekTo = nullptr;
  QToolButton* btnPlayTo = nullptr;
  QLineEdit* edtSpeed = nullptr;
  QSlider* tbrSpeed = nullptr;
  QSlider* tbrPosition = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* Panels[2] = {nullptr, nullptr};

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void Mirror();
  TReplayRemote& FRemote;
  bool FMirroring = false;
};

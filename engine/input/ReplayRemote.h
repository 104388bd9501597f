// The replay remote without its window: the session shown as it stood at a
// target elapsed time (typed with "Go To", dragged on the position bar, or
// moved by a 100 ms step timer at the chosen speed, forwards or backwards),
// and "Live" back to the live model. The copy is built by BuildReplayCopy
// while FeedBufferLock is held and never changes the live model; every
// window reads ReplayState while ReplayState.Active.
//
// The window (a small always-on-top tool window) mirrors the states here:
// the speed bar and its edit box, the position bar, the play button's text,
// the two status panels and the Live button's colour.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

class TfrmMain;

enum class TRemoteSender { GoTo, PositionBar, Timer };

class TReplayRemote : public QObject {
 public:
  static constexpr uint32_t clLime = 0x0000FF00;
  static constexpr uint32_t clRed = 0x000000FF;
  // A rebuild slower than this is reported in panel 1.
  static constexpr int64_t kReportMs = 10;

  explicit TReplayRemote(TfrmMain& Main, QObject* Parent = nullptr);
  ~TReplayRemote() override;
  TReplayRemote(const TReplayRemote&) = delete;
  TReplayRemote& operator=(const TReplayRemote&) = delete;

  // The one operation: a new target from Sender.
  void SetReplayElapsedTime(TRemoteSender Sender);
  // Once a second: the Live button's colour, and while positioned the
  // refresh groups of the analysis windows.
  void UpdateStatus();

  void btnLiveClick();
  void btnPlayClick();
  void tbrSpeedChange(int Position);
  void edtSpeedChange(const std::string& Text);
  // The position bar moved by the user (it has the focus) or by code.
  void tbrPositionChange(int Position, bool HasFocus);
  void FormResize(int PositionBarWidth);

  // ---- State the window shows.
  int SpeedPosition() const { return FSpeed; }
  const std::string& SpeedText() const { return FSpeedText; }
  int Position() const { return FPosition; }
  int PositionMax() const { return FPositionMax; }
  const std::string& PlayCaption() const { return FPlayCaption; }
  const std::string& Panel(int I) const { return FPanels[I == 0 ? 0 : 1]; }
  uint32_t LiveColor() const { return FLiveColor; }
  bool Stepping() const { return FStepTimer.isActive(); }
  // The last rebuild in milliseconds.
  double LastRebuildMs() const { return FLastRebuildMs; }
  // Called after each change of the shown state.
  std::function<void()> OnChanged;

  // Wall clock text for the panels ("h:mm:ss.zzz"); tests may replace it.
  std::function<std::string()> ClockText;

 private:
  void Changed() {
    if (OnChanged) OnChanged();
  }
  TfrmMain& FMain;
  QTimer FStepTimer;
  QTimer FStatusTimer;
  int FSpeed = 1;
  std::string FSpeedText = "1";
  int FPosition = 0;
  int FPositionMax = 100;
  std::string FPlayCaption = ">";
  std::string FPanels[2];
  uint32_t FLiveColor = clLime;
  double FLastRebuildMs = 0;
};

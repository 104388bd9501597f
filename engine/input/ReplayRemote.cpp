/*
 * Moves a copy of the session to a chosen elapsed time and keeps the values its window shows. Go
 * To, the position bar and the step timer meet in SetReplayElapsedTime, which turns each into a
 * target T, has the copy built under FeedBufferLock and then sets position and panels. While
 * playing, a step starts from the elapsed time of the copy built before, so the steps add up. A
 * second timer has the other windows refreshed as long as a copy is active.
 */
#include "engine/input/ReplayRemote.h"

#include "engine/input/MainCore.h"
#include "engine/input/ReplayStops.h"
#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/ReplayCopy.h"
#include "model/ReplayRecords.h"

#include <QElapsedTimer>

#include <cmath>
#include <mutex>

TReplayRemote::TReplayRemote(TfrmMain& Main, QObject* Parent) : QObject(Parent), FMain(Main) {
  ClockText = [] { return FormatDateTime("h:mm:ss.zzz", Now()); };
  FStepTimer.setInterval(100);
  QObject::connect(&FStepTimer, &QTimer::timeout, this, [this] { SetReplayElapsedTime(TRemoteSender::Timer); });
  FStatusTimer.setInterval(1000);
  QObject::connect(&FStatusTimer, &QTimer::timeout, this, [this] { UpdateStatus(); });
  // Runs from the start and apart from Play, since a copy can be active while the step timer is
  // stopped.
  FStatusTimer.start();
}

TReplayRemote::~TReplayRemote() { FStepTimer.stop(); }

void TReplayRemote::SetReplayElapsedTime(TRemoteSender Sender) {
  QElapsedTimer Took;
  Took.start();
  int64_t k = 1;
  double LiveElapsed = 0, CopyElapsed = 0;
  int32_t Decimals = 0;
  {
    // The values are copied out together and the lock is released before the input box opens, so
    // the feed need not wait for the user's answer.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    k = TimeFactorOrOne(LiveSession.TimeFactor);
    LiveElapsed = LiveSession.ElapsedSeconds;
    CopyElapsed = ReplayState.Session.ElapsedSeconds;
    Decimals = LiveSession.Decimals;
  }
  int64_t T = 0;
  switch (Sender) {
    case TRemoteSender::GoTo: {
      if (!FMain.Prompts) return;
      const std::string Answer =
          FMain.Prompts->InputBox("Go to time", "Elapsed Time", FormatSeconds(CopyElapsed, true, Decimals));
      double Seconds = 0;
      if (!TryReadTimeSeconds(Answer, Seconds)) {
        {
          std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
          LeaveReplayCopy();
        }
        FMain.Prompts->ShowMessage("Invalid Time:" + Answer);
        Changed();
        return;
      }
      // T counts milliseconds times the time factor: 90 s at factor 10 gives 900000.
      T = int64_t(Trunc(Seconds * 1000.0 * double(k)));
      break;
    }
    case TRemoteSender::PositionBar:
      T = FPositionMax <= 0
              ? 0
              : int64_t(Trunc(double(FPosition) / double(FPositionMax) * LiveElapsed * 1000.0 * double(k)));
      break;
    case TRemoteSender::Timer:
      // At speed 5 a 100 ms tick adds 500 ms, so a copy at 60 s moves to 60.5 s. A negative speed
      // steps back, and a T below 0 leaves the copy.
      T = int64_t(Trunc((CopyElapsed * 1000.0 + double(FStepTimer.interval()) * FSpeed) * double(k)));
      break;
  }
  if (T < 0) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LeaveReplayCopy();
    Changed();
    return;
  }
  TReplayCopyResult R;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    R = BuildReplayCopy(T);
  }
  if (!R.NoCrossingCar.empty()) FPanels[1] = "No Line Crossing Found for Car #" + R.NoCrossingCar + " @ " + ClockText();
  // The bar is not set when it is the sender itself, as the rounding could shift it under the
  // user's hand. A live time of 0 would divide by zero.
  if (Sender != TRemoteSender::PositionBar && LiveElapsed > 0)
    FPosition = int(Trunc(double(T) / (LiveElapsed * 1000.0 * double(k)) * FPositionMax));
  FPanels[0] = FormatSeconds(double(T) / 1000.0 / double(k), true, 0);
  FLastRebuildMs = double(Took.nsecsElapsed()) / 1e6;
  if (FLastRebuildMs > double(kReportMs))
    FPanels[1] = "Took " + std::to_string(std::llround(FLastRebuildMs)) + " ms at " + ClockText();
  Changed();
}

void TReplayRemote::UpdateStatus() {
  bool Active = false;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Active = ReplayState.Active;
  }
  if (!Active) {
    // In the live state the window is told only when the colour changes, not at each tick.
    if (FLiveColor != clLime) {
      FLiveColor = clLime;
      Changed();
    }
    return;
  }
  FLiveColor = clRed;
  Changed();
  // One refresh after the other, without giving the event loop a turn in
  // between: events are handled once this tick has returned.
  FMain.RefreshCrossingWindows();
  FMain.RefreshSplitWindows();
  FMain.RefreshBestLapWindows();
  FMain.RefreshLapWindows();
}

void TReplayRemote::btnLiveClick() {
  // Stopped before the copy is left, as a further tick would build a new one and undo the return
  // to live.
  FStepTimer.stop();
  FPlayCaption = ">";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LeaveReplayCopy();
  }
  FLiveColor = clLime;
  Changed();
}

void TReplayRemote::btnPlayClick() {
  if (FPlayCaption != "||") {
    FStepTimer.start();
    FPlayCaption = "||";
  } else {
    FStepTimer.stop();
    FPlayCaption = ">";
  }
  Changed();
}

void TReplayRemote::tbrSpeedChange(int Position) {
  FSpeed = std::clamp(Position, -50, 50);
  FSpeedText = std::to_string(FSpeed);
  Changed();
}

void TReplayRemote::edtSpeedChange(const std::string& Text) {
  FSpeedText = Text;
  int32_t V = 0;
  // The box keeps the text as typed, while the speed follows only a readable number: "80" gives
  // 50, but "-", "0" and an empty box keep the last speed, so a number can be typed piece by
  // piece.
  if (!Text.empty() && Text != "0" && TryStrToInt(Trim(Text), V)) FSpeed = std::clamp<int32_t>(V, -50, 50);
  Changed();
}

void TReplayRemote::tbrPositionChange(int Position, bool HasFocus) {
  FPosition = std::clamp(Position, 0, FPositionMax);
  // A change made by code does nothing.
  if (HasFocus) SetReplayElapsedTime(TRemoteSender::PositionBar);
}

void TReplayRemote::FormResize(int PositionBarWidth) {
  // At least 1, because the maximum is used as a divisor. A position beyond a narrower bar is cut
  // to its end and not rescaled: 300 becomes 200 at a width of 200.
  FPositionMax = std::max(PositionBarWidth, 1);
  FPosition = std::min(FPosition, FPositionMax);
  Changed();
}

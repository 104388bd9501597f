// A user who lets a long query run while the feed goes on, then cancels it:
// once the "Query running" window shows, another thread decodes a feed
// record (it needs the model's lock), and once that is done the window's
// Cancel is clicked (Cancel false: the query is left to end). Made before
// the query starts, read after it ended.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <thread>

#include "tests/support/RecordedFeed.h"

class TCancelAfterFeed {
 public:
  explicit TCancelAfterFeed(bool Cancel = true) : FCancel(Cancel) {
    QObject::connect(&FPoll, &QTimer::timeout, [this] { Look(); });
    FPoll.start(1);
  }
  ~TCancelAfterFeed() { Stop(); }
  void Stop() {
    FPoll.stop();
    if (FFeed.joinable()) FFeed.join();
  }
  bool Shown() const { return FShown; }
  bool FeedDone() const { return FFeedDone; }

 private:
  void Look() {
    QWidget* W = nullptr;
    for (QWidget* Top : QApplication::topLevelWidgets())
      if (Top->objectName() == "frmQueryRunning" && Top->isVisible()) W = Top;
    if (!W) return;
    FShown = true;
    if (!FFeed.joinable())
      FFeed = std::thread([this] {
        DecodeFeedText("$F,9999,\"00:00:00\",\"12:00:00\",\"00:00:00\",\"Green \"\r\n");
        FFeedDone = true;
      });
    if (FFeedDone && FCancel)
      if (auto* Cancel = W->findChild<QPushButton*>("btnCancelQuery")) Cancel->click();
  }
  QTimer FPoll;
  std::thread FFeed;
  std::atomic<bool> FFeedDone{false};
  bool FShown = false;
  bool FCancel;
};

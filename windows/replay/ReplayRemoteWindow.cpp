/*
 * Builds the replay remote's window and keeps it in step with the remote object, which holds the
 * actual replay state. User input goes from the widgets to the remote; the remote answers through
 * OnChanged, which runs Mirror to copy its state back into the widgets. FMirroring marks that
 * return path, so that slider changes made by Mirror are not sent to the remote as new commands.
 * The remote is used by reference and must outlive the window.
 */
#include "windows/replay/ReplayRemoteWindow.h"

#include "engine/input/ReplayRemote.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QToolButton>

namespace {

QString Qs(const std::string& S) { return QString::fromStdString(S); }

// 0x00BBGGRR as a style sheet colour.
QString CssColor(uint32_t C) {
  // The low byte is red and has to come first in the style sheet: 0x000080FF becomes #ff8000.
  return QString("#%1%2%3")
      .arg(C & 0xFF, 2, 16, QChar('0'))
      .arg((C >> 8) & 0xFF, 2, 16, QChar('0'))
      .arg((C >> 16) & 0xFF, 2, 16, QChar('0'));
}

}  // namespace

TfrmReplayRemote::TfrmReplayRemote(TReplayRemote& Remote, QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint), FRemote(Remote) {
  setObjectName("frmReplayRemote");
  // The literal is split after \xB2 because a hex escape takes in every hex digit that follows,
  // and the "e" of "eta" is one.
  setWindowTitle(
      QString::fromUtf8("Replay Remote (\xCE\xB2"
                        "eta)"));
  auto* Grid = new QGridLayout(this);
  Grid->setContentsMargins(4, 4, 4, 0);
  btnLive = new QPushButton("Live", this);
  btnLive->setObjectName("btnLive");
  btnSetTargetTime = new QPushButton("Go To", this);
  btnSetTargetTime->setObjectName("btnSetTargetTime");
  btnPlay = new QToolButton(this);
  btnPlay->setObjectName("btnPlay");
  btnPlay->setText(">");
  btnSeekTo = new QToolButton(this);
  btnSeekTo->setObjectName("btnSeekTo");
  btnSeekTo->setText(">>");
  btnPlayTo = new QToolButton(this);
  btnPlayTo->setObjectName("btnPlayTo");
  btnPlayTo->setText(">|");
  auto* Label2 = new QLabel("SPEED", this);
  Label2->setObjectName("Label2");
  edtSpeed = new QLineEdit("1", this);
  edtSpeed->setObjectName("edtSpeed");
  edtSpeed->setMaximumWidth(40);
  tbrSpeed = new QSlider(Qt::Horizontal, this);
  tbrSpeed->setObjectName("tbrSpeed");
  tbrSpeed->setRange(-50, 50);
  tbrSpeed->setValue(1);
  tbrSpeed->setTickInterval(5);
  tbrSpeed->setTickPosition(QSlider::TicksBelow);
  tbrPosition = new QSlider(Qt::Horizontal, this);
  tbrPosition->setObjectName("tbrPosition");
  tbrPosition->setRange(0, 100);
  tbrPosition->setSingleStep(2);
  tbrPosition->setTickInterval(10);
  tbrPosition->setTickPosition(QSlider::TicksBelow);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  for (int I = 0; I < 2; ++I) {
    Panels[I] = new QLabel(this);
    Panels[I]->setMinimumWidth(50);
    // The index doubles as the stretch factor: panel 0 keeps its own width and panel 1 takes the
    // spare room.
    StatusBar->addWidget(Panels[I], I);
  }
  Grid->addWidget(btnLive, 0, 0);
  Grid->addWidget(btnSetTargetTime, 0, 1);
  Grid->addWidget(btnPlay, 0, 2);
  Grid->addWidget(btnSeekTo, 0, 3);
  Grid->addWidget(btnPlayTo, 0, 4);
  Grid->addWidget(Label2, 0, 5);
  Grid->addWidget(edtSpeed, 0, 6);
  Grid->addWidget(tbrSpeed, 1, 0, 1, 7);
  Grid->addWidget(tbrPosition, 2, 0, 1, 7);
  Grid->addWidget(StatusBar, 3, 0, 1, 7);
  resize(364, 126);

  // The signals are connected after the starting values are set, so filling in the widgets sends
  // nothing to the remote.
  connect(btnLive, &QPushButton::clicked, this, [this] { FRemote.btnLiveClick(); });
  connect(btnSetTargetTime, &QPushButton::clicked, this, [this] { FRemote.SetReplayElapsedTime(TRemoteSender::GoTo); });
  connect(btnPlay, &QToolButton::clicked, this, [this] { FRemote.btnPlayClick(); });
  connect(tbrSpeed, &QSlider::valueChanged, this, [this](int V) {
    if (!FMirroring) FRemote.tbrSpeedChange(V);
  });
  // textEdited fires for typing only, not for setText, so this handler needs no FMirroring test.
  connect(edtSpeed, &QLineEdit::textEdited, this,
          [this](const QString& T) { FRemote.edtSpeedChange(T.toStdString()); });
  // Focus covers moves by keyboard, isSliderDown a drag with the mouse; the remote gets the result
  // along with the value.
  connect(tbrPosition, &QSlider::valueChanged, this, [this](int V) {
    // Only a move by the user positions the session.
    if (!FMirroring) FRemote.tbrPositionChange(V, tbrPosition->hasFocus() || tbrPosition->isSliderDown());
  });
  FRemote.OnChanged = [this] { Mirror(); };
  // Shows the state the remote already has, without waiting for its first change.
  Mirror();
}

void TfrmReplayRemote::Mirror() {
  // setValue and setMaximum emit valueChanged before they return, so the flag must stay set until
  // the last slider is updated.
  FMirroring = true;
  btnPlay->setText(Qs(FRemote.PlayCaption()));
  if (tbrSpeed->value() != FRemote.SpeedPosition()) tbrSpeed->setValue(FRemote.SpeedPosition());
  // A field being typed in is left alone, or the remote's answer to a keystroke could overwrite
  // the text and move the cursor.
  if (!edtSpeed->hasFocus() && edtSpeed->text() != Qs(FRemote.SpeedText())) edtSpeed->setText(Qs(FRemote.SpeedText()));
  // The maximum goes before the value because a slider clips to its range: position 250 set while
  // the maximum is still 100 would end up at 100.
  if (tbrPosition->maximum() != FRemote.PositionMax()) tbrPosition->setMaximum(FRemote.PositionMax());
  if (tbrPosition->value() != FRemote.Position()) tbrPosition->setValue(FRemote.Position());
  Panels[0]->setText(Qs(FRemote.Panel(0)));
  Panels[1]->setText(Qs(FRemote.Panel(1)));
  btnLive->setStyleSheet("color: " + CssColor(FRemote.LiveColor()));
  FMirroring = false;
}

void TfrmReplayRemote::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // The remote is given the slider's width in pixels, not the window's.
  FRemote.FormResize(tbrPosition->width());
}

void TfrmReplayRemote::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // The window stays on top of others, so while inactive it fades to about a quarter opacity (64 /
  // 255) and what lies beneath shows through.
  if (Event->type() == QEvent::ActivationChange) setWindowOpacity(isActiveWindow() ? 1.0 : 64.0 / 255.0);
}

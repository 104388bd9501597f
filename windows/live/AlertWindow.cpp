/*
 * Shows a message in a square popup over the main window until the timer, a click or a caller
 * takes it away. Text and timer are set first, then Show places the window, copies AlertText into
 * the label, picks a contrasting text colour and starts the countdown. Hiding runs FormHide, which
 * resets the look for the next showing.
 */
#include "windows/live/AlertWindow.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>

#include "platform/ui/Controls.h"

namespace {

constexpr int kSide = 640;

// The picture under the text: the chequered flag's squares in a ring.
QPixmap AlertPicture() {
  QPixmap P(kSide, kSide);
  P.fill(Qt::transparent);
  QPainter G(&P);
  // Cells of 40 pixels; the ring is two cells wide on each side.
  const int Cell = kSide / 16;
  for (int R = 0; R < 16; ++R)
    for (int C = 0; C < 16; ++C) {
      const bool Ring = R < 2 || R > 13 || C < 2 || C > 13;
      if (Ring && (R + C) % 2 == 0) G.fillRect(C * Cell, R * Cell, Cell, Cell, QColor(0, 0, 0, 90));
    }
  return P;
}

TColor ColourOf(const QWidget& W, QPalette::ColorRole Role) {
  const QColor C = W.palette().color(Role);
  return static_cast<TColor>(C.red() | (C.green() << 8) | (C.blue() << 16));
}

}  // namespace

TfrmAlert::TfrmAlert(QWidget* MainWindow)
    : QWidget(MainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FMain(MainWindow) {
  setObjectName("frmAlert");
  setWindowTitle("Alert");
  setFixedSize(kSide, kSide);
  setWindowOpacity(200.0 / 255.0);
  setAutoFillBackground(true);
  imgAlert = new QLabel(this);
  imgAlert->setObjectName("imgAlert");
  imgAlert->setGeometry(0, 0, kSide, kSide);
  imgAlert->setAlignment(Qt::AlignCenter);
  imgAlert->setPixmap(AlertPicture());
  imgAlert->setAttribute(Qt::WA_TransparentForMouseEvents);
  txtAlert = new QLabel(this);
  txtAlert->setObjectName("txtAlert");
  txtAlert->setGeometry(0, 0, kSide, kSide);
  txtAlert->setAlignment(Qt::AlignCenter);
  txtAlert->setWordWrap(true);
  txtAlert->setText("TEST");
  QFont F("Tahoma");
  F.setPixelSize(48);
  txtAlert->setFont(F);
  txtAlert->installEventFilter(this);
  Timer.setObjectName("Timer");
  Timer.setInterval(0);
  Timer.setSingleShot(true);
  QObject::connect(&Timer, &QTimer::timeout, this, [this] { HideAlert(); });
}

void TfrmAlert::SetColor(TColor Color) {
  QPalette P = palette();
  P.setColor(QPalette::Window, ToQColor(Color));
  setPalette(P);
}

// Only sets the delay; the countdown of a hidden alert begins in Show. Zero or less means no timed
// hiding and ends a running countdown.
void TfrmAlert::SetTimer(int32_t Milliseconds) {
  Timer.setInterval(Milliseconds > 0 ? Milliseconds : 0);
  if (Milliseconds <= 0) Timer.stop();
}

void TfrmAlert::SetFontSize(int32_t Points) {
  QFont F = txtAlert->font();
  F.setPointSize(Points);
  txtAlert->setFont(F);
}

// Qt gives -1 for a font sized in pixels, as the constructor's is until SetFontSize is first
// called.
int32_t TfrmAlert::FontSize() const { return txtAlert->font().pointSize(); }

void TfrmAlert::SetPictureVisible(bool Visible) { imgAlert->setVisible(Visible); }
// isHidden is the picture's own state; isVisible would be false whenever the window is hidden.
bool TfrmAlert::PictureVisible() const { return !imgAlert->isHidden(); }

// AlertText is left alone, so the next FormShow puts that text back.
void TfrmAlert::SetLabelText(const std::string& Text) {
  txtAlert->setText(QString::fromStdString(Text));
  // A progress label is seen at once, even while the caller works on.
  if (isVisible()) txtAlert->repaint();
}

std::string TfrmAlert::LabelText() const { return txtAlert->text().toStdString(); }

void TfrmAlert::Show() {
  show();
  // Qt sends no show event to a window already shown, so a second Show gets its new text and place
  // here.
  if (isVisible()) FormShow();
  if (Timer.interval() > 0) Timer.start();
  // Painted now: the caller may go on with long work on the main thread.
  repaint();
}

void TfrmAlert::FormShow() {
  if (FMain) {
    const QRect M = FMain->geometry();
    // A main window at 100 and 1400 wide puts the left edge at 100 + (1400 - 640) / 2 = 480.
    move(M.left() + (M.width() - width()) / 2, M.top() + (M.height() - height()) / 2);
  }
  txtAlert->setText(QString::fromStdString(AlertText));
  const TColor Window = ColourOf(*this, QPalette::Window);
  const TColor Text = ContrastColor(Window, ContrastColor(Window, ColourOf(*txtAlert, QPalette::WindowText)));
  QPalette P = txtAlert->palette();
  P.setColor(QPalette::WindowText, ToQColor(Text));
  txtAlert->setPalette(P);
}

void TfrmAlert::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  FormShow();
}

void TfrmAlert::FormHide() {
  try {
    imgAlert->hide();
    txtAlert->setGeometry(0, 0, width(), height());
    SetFontSize(36);
  } catch (...) {
    // The next tick hides it again.
    Timer.setInterval(10000);
    Timer.start();
  }
}

void TfrmAlert::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  FormHide();
}

void TfrmAlert::HideAlert() {
  try {
    FormHide();
    Timer.stop();
    // A delay lasts for one showing: without a new SetTimer the next alert stays up.
    Timer.setInterval(0);
    hide();
  } catch (...) {
  }
}

bool TfrmAlert::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == txtAlert && Event->type() == QEvent::MouseButtonPress && FClickHides) HideAlert();
  return QWidget::eventFilter(Watched, Event);
}

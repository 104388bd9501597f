#include "platform/ui/UserQuery.h"

#include "platform/ui/StepClock.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

bool Running = false;

TStepClock& Clock() {
  static TStepClock C;
  return C;
}

int64_t NowMs() { return Clock().Now(); }

// The "Query running" window with its Cancel, a dialog of the asking
// window (so the window manager keeps it in front of that window).
class TQueryRunning : public QDialog {
 public:
  explicit TQueryRunning(QWidget* Asker) : QDialog(Asker ? Asker->window() : nullptr) {
    setObjectName("frmQueryRunning");
    setWindowTitle("Query running");
    setModal(false);
    if (const QWidget* Parent = parentWidget(); !Parent || (Parent->windowFlags() & Qt::WindowStaysOnTopHint))
      setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* L = new QVBoxLayout(this);
    L->addWidget(new QLabel("The query is running.", this));
    Rows = new QLabel(QString::fromStdString(RowsReadText(0)), this);
    Rows->setObjectName("labRowsRead");
    L->addWidget(Rows);
    auto* Cancel = new QPushButton("Cancel", this);
    Cancel->setObjectName("btnCancelQuery");
    Cancel->setDefault(true);
    L->addWidget(Cancel);
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancelled = true; });
    // The title in the window manager's frame: its bold font, with room for
    // the frame's buttons and icon.
    QFont Title = font();
    Title.setBold(true);
    const int TitleWidth = QFontMetrics(Title).horizontalAdvance(windowTitle());
    setMinimumWidth(std::max(sizeHint().width(), TitleWidth + 160));
    Cancel->setFocus();
  }
  // Centred over the asking window, in front and active.
  void ShowOver(QWidget* Asker) {
    adjustSize();
    if (const QWidget* Over = Asker ? Asker->window() : nullptr) {
      const QRect R = Over->frameGeometry();
      move(R.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
  }
  void ShowRows(int64_t Read) { Rows->setText(QString::fromStdString(RowsReadText(Read))); }
  bool Cancelled = false;

 protected:
  void closeEvent(QCloseEvent* Event) override {
    // Closing the window is a Cancel.
    Cancelled = true;
    QDialog::closeEvent(Event);
  }
  void reject() override {
    // Escape is a Cancel too; the window stays until the run has ended.
    Cancelled = true;
  }

 private:
  QLabel* Rows = nullptr;
};

}  // namespace

std::string RowsReadText(int64_t Rows) { return "Rows read: " + std::to_string(Rows); }

bool UserQueryRunning() { return Running; }

void SetUserQueryClock(std::function<int64_t()> Now) { Clock().Set(std::move(Now)); }

TUserQueryResult RunUserQuery(const TUserQueryRequest& Request) {
  TUserQueryResult Out;
  if (Running) {
    Out.End = DbUserSqlEnd::Refused;
    Out.Busy = true;
    Out.Message = "A query is running";
    return Out;
  }
  Running = true;
  struct TEnd {
    ~TEnd() { Running = false; }
  } End;
  QPointer<QWidget> Asker(Request.Asker);
  // Owned by the asking window as well: gone with it when it goes first.
  QPointer<TQueryRunning> Window;
  bool Shown = false, Cancelled = false;
  int64_t SliceStart = NowMs();
  DbUserSqlHooks H;
  H.Lock = Request.Lock;
  H.Writer = Request.Writer;
  H.HoldWriter = Request.HoldWriter;
  int64_t Read = 0;
  H.RowsRead = [&Read](int64_t Rows) { Read = Rows; };
  H.SliceOver = [&] { return NowMs() - SliceStart >= kUserQueryStepMs; };
  H.Yield = [&] {
    if (!Shown) {
      Shown = true;
      Window = new TQueryRunning(Asker.data());
      Window->ShowOver(Asker.data());
    }
    if (Window) Window->ShowRows(Read);
    QApplication::processEvents(QEventLoop::AllEvents);
    SliceStart = NowMs();
    Cancelled = Cancelled || !Window || Window->Cancelled;
    return !Cancelled;
  };
  static_cast<DbUserSqlResult&>(Out) = DbRunUserSql(Request.Text, Request.KeepRows, H);
  delete Window.data();
  return Out;
}

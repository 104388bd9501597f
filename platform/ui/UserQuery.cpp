#include "platform/ui/UserQuery.h"

#include "platform/ui/StepClock.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>


namespace {

bool Running = false;

TStepClock& Clock() {
  static TStepClock C;
  return C;
}

int64_t NowMs() { return Clock().Now(); }

// The "Query running" window with its Cancel.
class TQueryRunning : public QWidget {
 public:
  explicit TQueryRunning(QWidget* Asker)
      : QWidget(Asker ? Asker->window() : nullptr, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("frmQueryRunning");
    setWindowTitle("Query running");
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* L = new QVBoxLayout(this);
    auto* Text = new QLabel("The query is running.", this);
    L->addWidget(Text);
    auto* Cancel = new QPushButton("Cancel", this);
    Cancel->setObjectName("btnCancelQuery");
    L->addWidget(Cancel);
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancelled = true; });
  }
  bool Cancelled = false;

 protected:
  void closeEvent(QCloseEvent* Event) override {
    // Closing the window is a Cancel.
    Cancelled = true;
    QWidget::closeEvent(Event);
  }
};

}  // namespace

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
  H.SliceOver = [&] { return NowMs() - SliceStart >= kUserQueryStepMs; };
  H.Yield = [&] {
    if (!Shown) {
      Shown = true;
      Window = new TQueryRunning(Asker.data());
      Window->show();
    }
    QApplication::processEvents(QEventLoop::AllEvents);
    SliceStart = NowMs();
    Cancelled = Cancelled || !Window || Window->Cancelled;
    return !Cancelled;
  };
  static_cast<DbUserSqlResult&>(Out) = DbRunUserSql(Request.Text, Request.KeepRows, H);
  delete Window.data();
  return Out;
}

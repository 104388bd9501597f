// The map window's docking: drops of other windows onto a floating map, the
// floating rectangle it returns to, "detach", the minimise around the new
// session question, and the second post-pit projection of a tick.
#include <QAction>
#include <QEvent>
#include <QTabWidget>

#include "generated/MenuNames.h"
#include "model/LiveSessionRecord.h"
#include "platform/sys/SystemFacts.h"
#include "platform/ui/Dock.h"
#include "windows/maps/core/MapRefresh.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// Keeps the floating rectangle of the map before any docking takes it away
// from the desktop (drags, "Dock", a settings load, a drop onto it).
class TMapDockWatcher : public QObject {
 public:
  explicit TMapDockWatcher(TfrmCarTracker& Map) : QObject(&Map), FMap(Map) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == &FMap && Event->type() == QEvent::ParentAboutToChange && FMap.isWindow()) FMap.FormStartDock();
    return QObject::eventFilter(Watched, Event);
  }

 private:
  TfrmCarTracker& FMap;
};

}  // namespace

void TfrmCarTracker::InstallDocking() {
  MakeToolWindow(*this);
  installEventFilter(new TMapDockWatcher(*this));
  CreateParams(CommandLine());
}

void TfrmCarTracker::CreateParams(const std::vector<std::string>& Arguments) {
  FDetached = Arguments.size() > 1 && Arguments[1].find("detach") != std::string::npos;
  ApplyDetach();
}

void TfrmCarTracker::ApplyDetach() {
  if (!FDetached || !isWindow()) return;
  const bool WasVisible = isVisible();
  setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
  if (WasVisible) show();
}

void TfrmCarTracker::FormStartDock() {
  if (isWindow()) WindowPosition = geometry();
}

void TfrmCarTracker::Undock() {
  const QPoint At = WindowPosition.topLeft();
  if (parentWidget()) UndockWindow(*this, &At);
  ApplyDetach();
  if (!WindowPosition.isEmpty()) setGeometry(WindowPosition);
  TargetImage = imgWTrack;
  for (const char* Name : {mnu::HideBorders, mnu::StayOnTop})
    if (QAction* A = Menu.Item(Name)) A->setVisible(true);
  DockSite = !(FHooks.DockingLocked && FHooks.DockingLocked());
  setProperty("NoDockDrop", !DockSite);
}

bool TfrmCarTracker::CMDockClient(QWidget& Dropped) {
  if (parentWidget() || (FHooks.DockingLocked && FHooks.DockingLocked())) return false;
  DockSite = false;
  setProperty("NoDockDrop", true);
  TDockSite* Site = FHooks.Site ? FHooks.Site("pgPageControl") : nullptr;
  QTabWidget* Pages = Site ? Site->Pages() : nullptr;
  if (!Pages) return false;
  QWidget* Host = Pages->window();
  // An empty host opens where the map floated; one with pages stays put.
  if (Pages->count() == 0) Host->setGeometry(geometry());
  DockWindow(*this, *Site);
  DockWindow(Dropped, *Site);
  Host->show();
  Host->raise();
  return true;
}

bool TfrmCarTracker::MinimiseForPrompt() {
  FMinimisedForPrompt = isWindow() && isVisible() && Checked(mnu::StayOnTop);
  if (FMinimisedForPrompt) showMinimized();
  return FMinimisedForPrompt;
}

void TfrmCarTracker::RestoreAfterPrompt() {
  if (!FMinimisedForPrompt) return;
  FMinimisedForPrompt = false;
  showNormal();
}

void TfrmCarTracker::ProjectSecondCar() {
  if (!Checked(mnu::DisplayPostPitCar) || !Links.PostPit2Row) return;
  const std::optional<TPostPit2Row> Row = Links.PostPit2Row();
  if (!Row) return;
  const std::optional<TSecondProjection> P =
      SecondProjectionOf(Row->Car, Row->Start, Row->Range, LiveSession.TimeFactor);
  if (P) Renderer().ProjectCarPosition(P->Number, P->Loss, P->Range, static_cast<int64_t>(Row->Color));
}

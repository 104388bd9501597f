/*
 * Runs a tabbed window that gathers docked tool windows. A drop of one floating window on another
 * goes through DockClient, which finds or makes the host and docks both; from then on the site's
 * callbacks decide whether pages may come or go. The placement and the "Visible" flag travel
 * through the settings file: read by FormCreate, written on show, on close and on destruction.
 */
#include "app/popups/DockHost.h"

#include <QCloseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"

TfrmDockHost::TfrmDockHost(std::function<std::string()> SettingsFile, std::function<bool()> Locked, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint),
      FSettingsFile(std::move(SettingsFile)),
      FLocked(std::move(Locked)) {
  setObjectName("frmDockHost");
  setWindowTitle("Korvane");
  MarkAsForm(*this);
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  pgPageControl = new QTabWidget(this);
  pgPageControl->setObjectName("pgPageControl");
  pgPageControl->setTabPosition(QTabWidget::South);
  L->addWidget(pgPageControl);
  resize(635, 337);
  FSite = std::make_unique<TDockSite>(*pgPageControl);
  FSite->DockOver = [this](QWidget&) { return !FLocked || !FLocked(); };
  FSite->UnDock = [this](QWidget&) {
    // A locked host keeps its page. Otherwise the hide waits for the next pass of the event loop,
    // because the leaving page is still in the count here: a count of 1 means that none will
    // remain.
    if (FLocked && FLocked()) return false;
    // Counted before the page goes.
    if (pgPageControl->count() <= 1 || !AnyVisiblePage()) QTimer::singleShot(0, this, [this] { hide(); });
    return true;
  };
  AddDockSite(*FSite);
}

TfrmDockHost::~TfrmDockHost() {
  try {
    IniFile Ini(FSettingsFile ? FSettingsFile() : std::string());
    if (!Ini.FileName().empty()) SaveLayoutFile(*this, Ini);
  } catch (const std::exception&) {
  }
}

bool TfrmDockHost::AnyVisiblePage() const {
  for (int I = 0; I < pgPageControl->count(); ++I)
    if (pgPageControl->isTabVisible(I)) return true;
  return false;
}

std::string TfrmDockHost::FileToRead() const {
  if (ReadSettingsFile) return ReadSettingsFile();
  return FSettingsFile ? FSettingsFile() : std::string();
}

void TfrmDockHost::FormCreate() {
  IniFile Ini(FileToRead());
  LoadFormState(*this, Ini);
  KeepFormOnScreen(*this);
  // The default keeps the present state when the key is missing. A show from here runs showEvent,
  // which writes the flag back.
  setVisible(Ini.ReadBool("frmDockHost", "Visible", isVisible()));
}

void TfrmDockHost::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (FSettingsFile) {
    IniFile Ini(FSettingsFile());
    Ini.WriteBool("frmDockHost", "Visible", true);
    Ini.UpdateFile();
  }
  KeepFormOnScreen(*this);
}

void TfrmDockHost::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (FocusMain) FocusMain();
}

void TfrmDockHost::closeEvent(QCloseEvent* Event) {
  // Ignoring the event stops Qt from closing the widget itself; hide() then runs hideEvent, which
  // passes the focus on.
  Event->ignore();
  hide();
  const std::string File = FileToRead();
  if (File.empty()) return;
  try {
    IniFile Ini(File);
    WriteFormState(*this, Ini, true);
    Ini.WriteBool("frmDockHost", "Visible", false);
    Ini.UpdateFile();
  } catch (const std::exception&) {
  }
}

void TfrmDockHost::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (QScreen* S = screen()) setMaximumHeight(S->availableGeometry().height() + 15);
}

bool TfrmDockHost::DockClient(QWidget& Target, QWidget& Dropped, TfrmDockHost* Host,
                              const std::function<TfrmDockHost*()>& Make) {
  if (!Host && Make) {
    Host = Make();
    // This must come before the docking below: once the target is a page, its geometry is no
    // longer a place on the screen.
    if (Host && Host->pgPageControl->count() == 0) Host->setGeometry(Target.geometry());
  }
  if (!Host || (Host->FLocked && Host->FLocked())) return false;
  DockWindow(Target, Host->Site());
  DockWindow(Dropped, Host->Site());
  Host->show();
  Host->raise();
  return true;
}

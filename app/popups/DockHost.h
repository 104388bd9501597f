#pragma once
// The dock host "frmDockHost": a tabbed window on top of the others whose
// page control gathers docked tool windows, typically on a second screen.
// One exists; it is created at start-up or by the first drop of a tool
// window onto another floating one (DockClient). Closing it hides it; its
// placement and "Visible" live in the main settings file, section
// "frmDockHost".
//
//   TfrmDockHost Host(SettingsFile, [&] { return Locked(); });
//   Host.FormCreate();        // placement and visibility from the file

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QTabWidget;
class TDockSite;

class TfrmDockHost : public QWidget {
  Q_OBJECT
 public:
  // SettingsFile: the main settings file, written on show and as the host
  // is freed; Locked: "Docking Locked" (no drops, no page lets go).
  TfrmDockHost(std::function<std::string()> SettingsFile, std::function<bool()> Locked, QWidget* Parent = nullptr);
  ~TfrmDockHost() override;

  QTabWidget* pgPageControl = nullptr;
  TDockSite& Site() { return *FSite; }
  // The file read at creation and written on close (default SettingsFile):
  // the main settings file when it exists, else the executable's ".ini". A
  // show writes the main settings file first, so a close after it writes
  // there too and never beside the executable.
  std::function<std::string()> ReadSettingsFile;
  // The window that gets the focus when the host hides.
  std::function<void()> FocusMain;

  void FormCreate();
  // A tool window dropped on the floating Target: the host (created by
  // Make when there is none; an empty host takes the target's place) takes
  // the target and then the dropped window as pages and is shown. False
  // while docking is locked.
  static bool DockClient(QWidget& Target, QWidget& Dropped, TfrmDockHost* Host,
                         const std::function<TfrmDockHost*()>& Make);

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  bool AnyVisiblePage() const;
  std::string FileToRead() const;

  std::function<std::string()> FSettingsFile;
  std::function<bool()> FLocked;
  std::unique_ptr<TDockSite> FSite;
};

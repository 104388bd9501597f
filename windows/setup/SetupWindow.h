#pragma once
// The setup dialog "frmSetup" (caption "Setup"): the page control "pgMain"
// with its ten pages by name, the status bar, and the controls of the
// General, Session Results and Live Sections pages as a thin view over the
// dialog's core (windows/setup/core): each widget is named as its control,
// shows the control's state after every step of the core and reports the
// user's changes to it. The pages the later owners fill are disabled tabs
// until a window hands one in (AdoptPage). Esc hides the dialog from any
// control; hiding gives the focus back to the main window.

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "windows/setup/core/SetupCore.h"

class QButtonGroup;
class QStatusBar;
class QTabWidget;

class TfrmSetup : public QWidget {
  Q_OBJECT
 public:
  TfrmSetup(TSetupLinks Links, QWidget* MainWindow);
  ~TfrmSetup() override;

  TSetupCore& Core() { return *FCore; }
  QTabWidget* pgMain = nullptr;
  QTabWidget* pgReports = nullptr;
  QStatusBar* StatusBar = nullptr;

  // The page of pgMain by its name (null: none).
  QWidget* Page(const std::string& Name) const;
  // A page another window makes takes the place of the page of that name,
  // its tab enabled; Show is its show handler.
  void AdoptPage(const std::string& Name, QWidget* Widget, std::function<void()> Show);
  // The show handler of a page of the dialog's own (the Reports page's).
  void SetPageShow(const std::string& Name, std::function<void()> Show) { FPageShows[Name] = std::move(Show); }
  // Pages handed in at use: asked for when the dialog needs the page.
  std::function<void()> AdoptPages;
  // The page made current, its show handler run; false when there is none.
  // A page's show handler runs whenever its tab is shown while the dialog
  // shows, however it was reached (a click on its tab, a menu, the
  // dialog's showing).
  bool SelectPage(const std::string& Name);
  // The controls reloaded while the dialog shows.
  void RefreshSettings();
  // The loads of the pages made outside the dialog's core, run with its
  // own load (when it is shown and on RefreshSettings).
  std::vector<std::function<void()>> PageLoads;
  // Copies every control's state into its widget.
  void Sync();
  // The widget of a control (null: none).
  QWidget* ControlWidget(const std::string& Name) const;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildPages();
  QWidget* BuildGeneral();
  QWidget* BuildResults();
  QWidget* BuildLiveSections();
  QWidget* Check(QWidget* Parent, const std::string& Name, const std::string& Caption);
  QWidget* Radio(QWidget* Parent, const TRadioRow& Row);
  QWidget* Edit(QWidget* Parent, const std::string& Name, const std::string& Hint = "");
  QWidget* Button(QWidget* Parent, const std::string& Name, const std::string& Caption, const std::string& Hint = "");
  QWidget* Label(QWidget* Parent, const TLabelRow& Row);
  QWidget* List(QWidget* Parent, const std::string& Name);
  QWidget* Combo(QWidget* Parent, const std::string& Name, bool DropDownFills);
  void Named(QWidget* W, const std::string& Name);
  void AfterStep();

  QWidget* FMainWindow;
  std::unique_ptr<TSetupCore> FCore;
  std::map<std::string, QWidget*> FWidgets;
  std::map<std::string, QButtonGroup*> FRadios;
  std::map<std::string, std::function<void()>> FPageShows;
  // The labels of the General page's numeric edits.
  std::map<std::string, QWidget*> FLabelsOf;
  void RunPageShow(int Index);
  bool FSyncing = false;
};

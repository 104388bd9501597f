#pragma once
// The setup dialog's "Reports" page in the program: the ten sub-tabs of
// pgReports filled with their controls from the report tables (each widget
// named as its control), a thin view over the page's core
// (windows/setup/core/ReportTabs.h) and its owners in the running program.
// The core's states are copied into the widgets after every step with the
// widgets' signals blocked, so loading never runs a handler. The re-sync
// handlers are the setup pages' service (ISetupPages) the report windows
// find at use.
//
//   TReportPages& Pages = AddReportPages(Host, Dialog);
//   Pages.CheckOwners();     // the start-up's end: unbuilt owners' sub-tabs disabled

#include <QObject>

#include <map>
#include <memory>
#include <string>

#include "windows/setup/core/ReportTabs.h"

class IWindowHost;
class QWidget;
class TfrmSetup;
class TReportOwners;

class TReportPages : public QObject {
 public:
  TReportPages(IWindowHost& Host, TfrmSetup& Dialog);
  ~TReportPages() override;

  TReportTabs& Tabs() { return *FTabs; }
  void CheckOwners();
  // The widget of a control (null: none).
  QWidget* ControlWidget(const std::string& Name) const;
  // The sub-tab now shown in the shown dialog.
  bool Showing(const std::string& Tab) const;
  void Sync();

 private:
  void Build(QWidget& Page, const std::string& Tab);
  void Named(QWidget* W, const std::string& Name);

  TfrmSetup& FDialog;
  std::unique_ptr<TReportOwners> FOwners;
  std::unique_ptr<TReportTabs> FTabs;
  std::map<std::string, QWidget*> FWidgets;
  bool FSyncing = false;
};

// The page's controls made in the dialog's sub-tabs and the re-sync service
// provided while the dialog lives.
TReportPages& AddReportPages(IWindowHost& Host, TfrmSetup& Dialog);
// The dialog's report pages (null before AddReportPages).
TReportPages* ReportPagesOf(TfrmSetup& Dialog);

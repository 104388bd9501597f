// The main window's appearance, settings archive and Help commands: their
// menu items and handlers. The work lies in engine/commands; this is the wiring.
// The updater window behind "About" is its family's module's
// (windows/updater).

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>

#include <mutex>

#include "engine/commands/Appearance.h"
#include "engine/commands/HelpCommands.h"
#include "engine/commands/SettingsArchive.h"
#include "app/settings/MainController.h"
#include "app/settings/MainSettings.h"
#include "app/popups/ShellWindows.h"
#include "app/window/MainWindow.h"

#include "windows/frame/host/services/AlertWindow.h"
#include "common/DataFolder.h"
#include "common/DateTime.h"
#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/Housekeeping.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/DataFolderSetup.h"
#include "platform/sys/Elevation.h"
#include "platform/sys/Registry.h"
#include "platform/sys/SystemFacts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FormState.h"
#include "windows/supplier/AKSWindow.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"

namespace {

// The menu bar's menus come from the window's menu rows, whose submenus are
// named after their row with "_menu"; a menu is added only when no row made it.
QMenu* MenuNamed(QMenuBar* Bar, const char* Name, const char* Caption) {
  if (auto* M = Bar->findChild<QMenu*>(QString(Name) + "_menu")) return M;
  if (auto* M = Bar->findChild<QMenu*>(Name)) return M;
  auto* M = Bar->addMenu(Caption);
  M->setObjectName(Name);
  return M;
}

// An item that a menu row of the window already made is used as it is.
QAction* AddItem(QWidget* Window, QWidget* Menu, const char* Name, const char* Caption) {
  if (auto* A = Window->findChild<QAction*>(Name)) return A;
  auto* A = new QAction(Caption, Menu);
  A->setObjectName(Name);
  Menu->addAction(A);
  return A;
}

QColor FromColor(uint32_t C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

}  // namespace

void TfrmMainWindow::InstallShellCommands() {
  QMenuBar* Bar = menuBar();
  QMenu* File = MenuNamed(Bar, "mnuFile", "&File");
  QMenu* Layout = MenuNamed(Bar, "mnuLayout", "&Layout");
  QMenu* Windows = MenuNamed(Bar, "mnuWindows", "Windows");
  QMenu* PopUps = MenuNamed(Bar, "mnuPopUps", "PopUps");
  QMenu* Help = MenuNamed(Bar, "mnuHelp", "Help");
  const auto On = [this](QAction* A, std::function<void()> Work) {
    connect(A, &QAction::triggered, this, [Work = std::move(Work)] { Work(); });
  };
  if (QAction* Dark = Item("mnuDarkTheme")) On(Dark, [this] { toggleDarkTheme(true); });
  On(AddItem(this, Layout, "mnuResetFonts", "Reset Fonts"), [this] { ResetFonts(); });
  QAction* Export = AddItem(this, Layout, "mnuExportSettings", "Export Settings");
  Export->setToolTip("Export Settings");
  On(Export, [this] { mnuExportSettingsClick(); });
  QAction* Import = AddItem(this, Layout, "mnuImportSettings", "Import Settings");
  Import->setToolTip("Import Program Settings");
  On(Import, [this] { mnuImportSettingsClick(); });
  On(AddItem(this, Windows, "mnuResetWindowLocations", "Reset"), [this] { ResetWindowLocation(); });
  On(AddItem(this, File, "mnuReset", "Reset"), [this] { mnuResetClick(); });
  QAction* Main = AddItem(this, File, "mnuMain", "Main");
  Main->setShortcut(QKeySequence(Qt::Key_Home));
  Main->setVisible(false);
  addAction(Main);  // the shortcut works while the item is hidden
  On(Main, [this] { mnuMainClick(); });
  On(AddItem(this, PopUps, "mnuMapLegend", "Map Legend"), [this] { mnuMapLegendClick(); });
  // Help stays the last menu, after the menus that later rows added.
  QAction* HelpMenu = Help->menuAction();
  Bar->removeAction(HelpMenu);
  Bar->addAction(HelpMenu);
  On(AddItem(this, Bar, "mnuMinimize", "Minimize"), [this] { mnuMinimizeClick(); });
  QAction* About = AddItem(this, Help, "mnuAbout", "About");
  On(About, [this] { DisplayAbout(); });
  // The updater's module shows its window on "About": without the module
  // the item is disabled, as every item no registered module claims.
  if (!FModules.OwnerOfItem("mnuAbout")) About->setEnabled(false);
  On(AddItem(this, Help, "mnuCleanRegistry", "Clean Registry"), [this] { CleanRegistry(); });
  On(AddItem(this, Help, "est1", "Test"), [this] { est1Click(); });
  On(AddItem(this, Help, "mnuFixMap", "Fix Map"), [this] { FixMap(); });
  On(AddItem(this, Help, "mnuRenderColorList", "Render ColorList"), [this] { RenderColorList(); });
}

void TfrmMainWindow::toggleDarkTheme(bool FromMenu) {
  const bool Dark = Checked("mnuDarkTheme");
  ApplyTheme(Dark);  // the style and palette
  TTheme T;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    T = ToggledTheme(Dark);
    Shaded = T.ShadedColor;
    Title = T.TitleColor;
  }
  FWindowColor = T.WindowColor;
  QPalette P = palette();
  P.setColor(QPalette::Window, FromColor(FWindowColor));
  setPalette(P);
  FController->Settings.ShadedColor = T.ShadedColor;
  FController->Settings.TitleColor = T.TitleColor;
  FController->Settings.ApplicationColor = FWindowColor;
  std::string Error;
  if (!SaveThemeSettings(OwnSettingsFile(::SettingsBase), T, FromMenu, Dark, &Error))
    DebugLine("*** The settings file could not be written: " + Error);
  triggerUpdateDisplays();
}

void TfrmMainWindow::ResetFonts() {
  const QFont Current = font();
  TFontChoice F;
  F.Name = Current.family().toStdString();
  F.Size = Current.pointSize();
  F.Style = (Current.bold() ? fsBold : 0) | (Current.italic() ? fsItalic : 0);
  if (!FPrompts->FontDialog(F)) return;
  QFont N(QString::fromStdString(F.Name), F.Size);
  N.setBold(F.Style & fsBold);
  N.setItalic(F.Style & fsItalic);
  const QFontMetrics M(N);
  QWidget::setFont(N);
  pnlSessionResults->setFont(N);
  sgdSessionResults->setFont(N);
  sgdSessionResults->SetDefaultRowHeight(M.height());
  sgdSessionStatus->setFont(N);
  sgdSessionStatus->SetDefaultColWidth(M.horizontalAdvance("0:00:00.000"));
  sgdSessionStatus->SetDefaultRowHeight(M.height());
  SizeStatusGrid();
  pnlSessionResultsResize();
  if (FGrids.SizeResultsColumns) FGrids.SizeResultsColumns(true);
  lstAnnouncements->setFont(N);
  imgPitStatus->setFont(N);
  sgdLiveSections->setFont(N);
  sgdFastestSplits->setFont(N);
  pnlSplitsResize();
  if (FCore->Hooks.SizeLiveSectionsColumns) FCore->Hooks.SizeLiveSectionsColumns();
  // Every other window and its grids; a grid's rows fit "Xg".
  const int RowHeight = M.boundingRect("Xg").height();
  for (QWidget* W : QApplication::topLevelWidgets()) {
    if (W == this) continue;
    W->setFont(N);
    for (TStringGrid* G : W->findChildren<TStringGrid*>()) {
      G->setFont(N);
      G->SetDefaultRowHeight(RowHeight);
    }
    if (W->isVisible()) W->update();
  }
}

void TfrmMainWindow::mnuExportSettingsClick() {
  std::string Archive;
  if (!FPrompts->SaveFileDialog(ExportSettingsRequest(::SettingsBase), Archive)) return;
  const TSettingsArchiveResult R = ExportSettingsArchive(DataFolder, Archive);
  if (!R.Ok()) FPrompts->ShowMessage("Export Settings failed: " + R.Error, TMessageKind::Error);
}

void TfrmMainWindow::mnuImportSettingsClick() {
  std::string Archive;
  if (!FPrompts->OpenFileDialog(ImportSettingsRequest(::SettingsBase), Archive)) return;
  const TSettingsArchiveResult R = ImportSettingsArchive(Archive, DataFolder);
  for (const std::string& Line : ImportAnnouncement(R)) AddAnnouncement(Line);
  if (!R.Ok() || R.Written.empty()) return;
  // The imported settings are read and applied by the show sequence; the
  // start-up database is left as it is.
  FormShow();
}

void TfrmMainWindow::ResetWindowLocation() {
  for (QWidget* W : QApplication::topLevelWidgets())
    if (W->isVisible() && W->isWindow() && !W->parentWidget()) KeepFormOnScreen(*W);
}

void TfrmMainWindow::RenderColorList() {
  std::vector<uint32_t> Colors;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Colors = ColorList;
  }
  if (!::RenderColorList(Colors, "ColorList.bmp")) DebugLine("*** ColorList.bmp could not be written.");
}

void TfrmMainWindow::mnuResetClick() {
  FCore->EndProcessing();
  tmrDisplay->start();
  FCycle.SetDisplayBusy(false);
}

void TfrmMainWindow::mnuMainClick() {
  pgMaster->setCurrentIndex(0);
  if (pgMain->currentWidget() != tabPQ) pgMain->setCurrentWidget(tabPQ);
  if (isMinimized()) showNormal();
}

void TfrmMainWindow::mnuMapLegendClick() {
  if (QWidget* Legend = ShellViews.LegendWindow ? ShellViews.LegendWindow() : nullptr) {
    Legend->show();
    Legend->raise();
  }
}

void TfrmMainWindow::mnuMinimizeClick() { showMinimized(); }

void TfrmMainWindow::DisplayAKS() {
  if (!FAKSWindow) return;
  FAKSWindow->show();
  BringWindowToFront(FAKSWindow.get());
}

void TfrmMainWindow::DisplayAbout() {
  IAlertWindow* A = Alert();
  if (!A) return;
  // The updater's module shows its window after this (its own binding of
  // the item); without it the alert tells the title and version.
  if (FModules.OwnerOfItem("mnuAbout")) {
    A->Hide();
    return;
  }
  A->SetText(FCore->AppTitle + " " + VersionText);
  A->SetTimer(10000);
  A->SetFontSize(12);
  A->SetPictureVisible(true);
  A->Show();
}

void TfrmMainWindow::CleanRegistry() {
  TRegistry Registry;
  TDataFolderSetup Setup = DefaultDataFolderSetup(FCore->AppTitle, Registry, FPrompts);
  ::CleanRegistry(Setup, *FPrompts);
}

void TfrmMainWindow::est1Click() {
  // The visible clocks back beside the primary map while it is docked in
  // the main window and the display timer runs (the clocks' service moves
  // each linked one).
  if (FWindows) FWindows->RefreshCustomWindows();
}

void TfrmMainWindow::FixMap() {
  ::FixMap(ShellViews.PrimaryMap ? ShellViews.PrimaryMap() : nullptr,
           ShellViews.ExtraMaps ? ShellViews.ExtraMaps() : std::vector<IMapView*>{});
}

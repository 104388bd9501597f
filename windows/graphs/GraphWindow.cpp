#include "windows/graphs/GraphWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "common/TimeText.h"
#include "platform/chart/ChartTemplate.h"
#include "platform/chartview/ChartView.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Dock.h"
#include "platform/ui/MenuChecks.h"
#include "windows/graphs/core/GapCharts.h"
#include "windows/graphs/core/LapCharts.h"

namespace {

QPointer<TfrmGraphAnalysis>& LastWindow() {
  static QPointer<TfrmGraphAnalysis> Last;
  return Last;
}

}  // namespace

TfrmGraphAnalysis* TfrmGraphAnalysis::LastActivated() { return LastWindow().data(); }

TfrmGraphAnalysis::TfrmGraphAnalysis(THooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  setObjectName(kGraphWindowName);
  setWindowTitle(kGraphCaption);
  setFont(QFont("Tahoma", font().pointSize()));
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  dbcLapTimes = new TChartView(this);
  dbcLapTimes->setObjectName("dbcLapTimes");
  Layout->addWidget(dbcLapTimes);
  ppmChart.setObjectName("ppmChart");
  ppmEditCar.setObjectName("ppmEditCar");
  ChartMenu = BuildPopupMenu(ppmChart, ChartMenuRows(), this);
  EditCarMenu = BuildPopupMenu(ppmEditCar, EditCarMenuRows(), this);
  // Esc, Ctrl+C and Ctrl+Shift+C work while the window has the focus.
  for (const auto& [Name, A] : ChartMenu.Items())
    if (!A->shortcut().isEmpty()) {
      A->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      addAction(A);
    }
  FItems.AddRoot("ppmChart", &ppmChart);
  FItems.SetTriggerHandler([this](TMenuItem I) { MenuClick(FItems.Name(I)); });
  FCore = std::make_unique<TGraphCore>(dbcLapTimes->Model(), FItems, FHooks.Session);
  TGraphCore::THost& H = FCore->Host;
  H.CanDraw = [this] { return CanDraw(); };
  H.Caption = [this] { return windowTitle().toStdString(); };
  H.SetCaption = [this](const std::string& C) { setWindowTitle(QString::fromStdString(C)); };
  H.Replot = [this] { dbcLapTimes->Refresh(); };
  H.Prompts = FHooks.Prompts;
  RegisterLapCharts(*FCore);
  RegisterGapCharts(*FCore);
  DisableUnbuiltChartTypes(FItems, *FCore);
  // The chart's design look.
  TChartModel& M = dbcLapTimes->Model();
  M.SetTitle("Lap Times");
  M.Legend.Transparent = true;
  M.BackColor = kWhite;
  M.MarginLeft = 24, M.MarginTop = 15, M.MarginRight = 24, M.MarginBottom = 15;
  dbcLapTimes->OnContextMenu = [this](QPoint At) { ppmChart.popup(At); };
  QObject::connect(&ppmChart, &QMenu::aboutToShow, this, [this] { ppmChartPopup(); });
  FHooks.Options.ClearHint = [this] { dbcLapTimes->setToolTip(QString()); };
  FHooks.Options.StartTimer = [this](int32_t Period) {
    tmrUpdate.SetInterval(Period);
    tmrUpdate.SetEnabled(true);
  };
  // A docked window is never the active window: a click on its chart counts.
  dbcLapTimes->OnClick = [this](const TChartMouse&) { LastWindow() = this; };
  tmrUpdate.SetInterval(30000);
  tmrUpdate.SetOnTimer([this](TSVATimer*) { RefreshChart("tmrUpdate"); });
  resize(547, 521);
  MakeToolWindow(*this);
  // "detach": a window of its own with a taskbar button, without an owner.
  if (FHooks.Detach && FHooks.Detach()) setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
}

TfrmGraphAnalysis::~TfrmGraphAnalysis() { tmrUpdate.SetEnabled(false); }

bool TfrmGraphAnalysis::Checked(const std::string& Item) const {
  const QAction* A = ChartMenu.Item(Item);
  return A && A->isChecked();
}

std::string TfrmGraphAnalysis::TemplateFile() const {
  return (FHooks.DataFolder ? FHooks.DataFolder() : std::string()) + kGraphTemplateFile;
}

void TfrmGraphAnalysis::FormCreate(const IniFile& MainSettings) {
  ApplyCreationMenuState(FItems);
  DisableUnbuiltChartTypes(FItems, *FCore);
  LoadSettings(MainSettings);
  ApplyStayOnTop();
  if (!Checked("mnuLockScale"))
    for (TAxisSide S : {TAxisSide::Bottom, TAxisSide::Left, TAxisSide::Right}) {
      TChartAxis& A = dbcLapTimes->Model().Axis(S);
      A.Automatic = A.AutomaticMinimum = A.AutomaticMaximum = true;
    }
  toggleChartMenuItem("");
}

void TfrmGraphAnalysis::toggleChartMenuItem(const std::string& Sender, bool Flipped) {
  ::toggleChartMenuItem(*FCore, FHooks.Options, Sender, Flipped);
}

void TfrmGraphAnalysis::mnuTimeRangeClick() {
  auto Ask = [this](const std::string& Text, double& Value) {
    const std::string Shown = FormatSeconds(Value, false, 3);
    const std::string Answer =
        FHooks.Prompts ? FHooks.Prompts->InputBox("Time Range to Graph", Text, Shown) : Shown;
    Value = TimeTextToSeconds(Answer);
  };
  Ask("Enter minimum Time Of Day to graph", FCore->TimeRangeStart);
  Ask("Enter maximum Time Of Day to graph", FCore->TimeRangeEnd);
  toggleChartMenuItem("mnuTimeRange", true);
}

void TfrmGraphAnalysis::ppmChartPopup() {
  TGraphCore& C = *FCore;
  const bool Sections = Checked("mnuSectionAnalysis") || Checked("mnuTowAnalysis") ||
                        Checked("mnuP2PUsedPerSection") || Checked("mnuPassesPerSection");
  if (QAction* A = Item("mnuSelectSection")) {
    A->setVisible(Sections);
    A->setEnabled(Sections);
  }
  if (Sections && FHooks.Options.SectionAliases) AddSectionItems(C, FHooks.Options.SectionAliases(), 2);
  const TGraphSession& S = C.Session();
  if (S.ClassCount && S.ClassCount() > 1 && S.TeamCar && !S.TeamCar().ClassName.empty())
    SetCaption(FItems, "mnuMyClass", "My Class (" + S.TeamCar().ClassName + ")");
}

void TfrmGraphAnalysis::LoadSettings(const IniFile& Ini) {
  const std::string S = objectName().toStdString();
  // 1. - 2. The shared chart template; one that does not read is skipped.
  const std::string Template = TemplateFile();
  std::error_code Ec;
  if (std::filesystem::exists(Template, Ec)) {
    try {
      LoadChartTemplate(dbcLapTimes->Model(), IniFile(Template));
    } catch (const std::exception&) {
    }
  }
  // 3.
  TGraphSettings Current;
  Current.Width = width();
  Current.Height = height();
  Current.MaxLapsToGraph = FCore->MaxLapsToGraph;
  const TGraphSettings V = ReadGraphSettings(Ini, S, Current);
  if (isWindow()) {
    move(V.Left, V.Top);
    resize(V.Width, V.Height);
  }
  FCore->GraphLineWidth = V.GraphLineWidth;
  FCore->GraphPointSize = V.GraphPointSize;
  FCore->MaxLapsToGraph = V.MaxLapsToGraph;
  FCore->TelemetryDisplayDuration = V.TelemetryDisplayDuration;
  FCore->TelemetryLaps = V.TelemetryLaps;
  FCore->BaseLapColor = V.BaseLapColor;
  // 4.
  ::LoadMenuChecks(&ppmChart, Ini, S);
  // 5. - 6.
  if (V.Docked) {
    TDockSite* Site = FHooks.Site ? FHooks.Site(V.DockSite) : nullptr;
    if (Site && DockWindow(*this, *Site)) {
      setProperty("BorderStyle", 0);
      show();
    }
  } else if (!isWindow()) {
    Undock();
    setProperty("BorderStyle", 2);
  }
  // 7.
  setVisible(V.Visible);
  // 8. On the desktop.
  if (isWindow()) {
    const QRect D = FHooks.Desktop ? FHooks.Desktop()
                    : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                       : QRect(0, 0, 1920, 1080);
    const int L = std::min(std::max(D.left(), x()), D.left() + D.width() - width());
    const int T = std::min(std::max(D.top(), y()), D.top() + D.height() - height());
    move(std::max(D.left(), L), std::max(D.top(), T));
  }
  // 9. Docked: the parent's client area.
  if (!isWindow() && parentWidget()) resize(parentWidget()->size());
  ApplyStayOnTop();
}

void TfrmGraphAnalysis::SaveSettings(IniFile& Ini) {
  const std::string S = objectName().toStdString();
  TGraphSettings V;
  V.Docked = !isWindow();
  if (V.Docked) {
    if (TDockSite* Site = DockSiteOf(*this); Site && Site->Widget()) V.DockSite = Site->Widget()->objectName().toStdString();
  } else {
    V.Left = x();
    V.Top = y();
    V.Width = width();
    V.Height = height();
  }
  V.GraphLineWidth = FCore->GraphLineWidth;
  V.GraphPointSize = FCore->GraphPointSize;
  V.MaxLapsToGraph = FCore->MaxLapsToGraph;
  V.TelemetryDisplayDuration = FCore->TelemetryDisplayDuration;
  V.TelemetryLaps = FCore->TelemetryLaps;
  V.BaseLapColor = FCore->BaseLapColor;
  WriteGraphSettings(Ini, S, V);
  ::SaveMenuChecks(&ppmChart, Ini, S);
  Ini.WriteBool(S, "Visible", isVisible());
  // The one chart template, written under the name it is read by.
  IniFile Template(TemplateFile());
  SaveChartTemplate(dbcLapTimes->Model(), Template);
  Template.UpdateFile();
}

void TfrmGraphAnalysis::Undock() {
  if (isWindow()) return;
  UndockWindow(*this);
  if (!WindowPosition.isNull()) setGeometry(WindowPosition);
  ApplyStayOnTop();
}

void TfrmGraphAnalysis::ApplyStayOnTop() {
  if (!isWindow()) return;
  const bool OnTop = Checked("mnuStayOnTop");
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == OnTop) return;
  const bool Shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
  if (Shown) show();
}

bool TfrmGraphAnalysis::CanDraw() const {
  if (!isVisible()) return false;
  const QWidget* P = parentWidget();
  if (P && !P->isVisible()) return false;
  if (P && P->parentWidget() && !P->parentWidget()->isVisible()) return false;
  return true;
}

void TfrmGraphAnalysis::RefreshChart(const std::string& Sender) { FCore->RefreshChart(Sender); }

bool TfrmGraphAnalysis::PrintChart(QPrinter& Printer) { return dbcLapTimes->Print(Printer); }

void TfrmGraphAnalysis::MenuClick(const std::string& Item) {
  if (FMenuBusy) return;
  FMenuBusy = true;
  try {
    if (Item == "mnuCustomCarList") {
      FCore->EditCarList(Item);
    } else if (Item == "mnuSynchronizeCarList") {
      FCore->SynchronizeCarList(Item);
    } else if (Item == "mnuAddVirtualCar") {
      FCore->AddVirtualCar(Item);
    } else if (RunsOptionsPass(Item) || IsSectionItem(*FCore, Item)) {
      toggleChartMenuItem(Item, true);
    } else if (Item == "mnuTimeRange") {
      mnuTimeRangeClick();
    } else if (Item == "mnuBaseLapColor") {
      uint32_t Color = FCore->BaseLapColor;
      if (FHooks.Prompts && FHooks.Prompts->ColorDialog(Color)) FCore->BaseLapColor = Color;
      toggleChartMenuItem(Item, true);
    } else if (Item == "mnuStayOnTop") {
      ApplyStayOnTop();
    } else if (Item == "CopyImageToClipboard1") {
      QApplication::clipboard()->setImage(dbcLapTimes->Picture(dbcLapTimes->size()));
    } else if (Item == "mnuPrint") {
      QPrinter Printer;
      const bool OnTop = windowFlags() & Qt::WindowStaysOnTopHint;
      if (OnTop && isWindow()) setWindowFlag(Qt::WindowStaysOnTopHint, false), show();
      if (FHooks.Prompts && FHooks.Prompts->PrintDialog(Printer)) PrintChart(Printer);
      if (OnTop && isWindow()) setWindowFlag(Qt::WindowStaysOnTopHint, true), show();
    } else if (Item != "mnuPause" && Item != "mnuLockScale" && Item != "mnuGapAtEachLine") {
      // Options redraw the chart with the item as sender.
      FCore->RefreshChart(Item);
    }
  } catch (const std::exception&) {
  }
  FMenuBusy = false;
}

void TfrmGraphAnalysis::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // 1. A drop site only while floating and docking is not locked.
  setProperty("DockSiteEnabled", isWindow() && !(FHooks.DockingLocked && FHooks.DockingLocked()));
  // 2. A docked window on a hidden page or behind another tab does not draw.
  if (!isWindow()) {
    const QWidget* P = parentWidget();
    if (P && !P->isVisible()) return;
    if (P && P->parentWidget() && !P->parentWidget()->isVisible()) return;
  }
  // 3. - 4.
  SetChecked(FItems, "mnuExtrapolateLaps", FCore->ExtrapolateLaps > 0);
  FCore->SynchronizeCarList("");
  FCore->RefreshChart("FormShow");
}

void TfrmGraphAnalysis::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (FHooks.FocusMain) FHooks.FocusMain();
}

void TfrmGraphAnalysis::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (isWindow()) WindowPosition = geometry();
}

void TfrmGraphAnalysis::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() == QEvent::ActivationChange && isActiveWindow() && isWindow()) LastWindow() = this;
}

void TfrmGraphAnalysis::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  if (isWindow()) WindowPosition = geometry();
}

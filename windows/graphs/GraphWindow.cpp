/*
 * Runs a graph window around a chart view: menu and mouse input become changes to the chart core's
 * options, and the core fills the view's chart model and asks for a replot through its Host
 * callbacks. The constructor wires menus, core, mouse and timer; FormCreate then loads the saved
 * state and runs the first options pass. Menu clicks pass through MenuClick, which sends each item
 * to a command of its own, to the options pass or to a plain redraw. The window can float or be
 * docked, and several methods branch on isWindow() for that. Model data shared with the feed
 * threads is read under a lock.
 */
#include "windows/graphs/GraphWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <filesystem>

#include "common/Numeric.h"
#include "common/Streams.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "platform/export/GridText.h"
#include "platform/chart/ChartTemplate.h"
#include "platform/chartview/ChartEditor.h"
#include "platform/chartview/ChartView.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Dock.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/MenuChecks.h"
#include "windows/graphs/core/ChartBands.h"
#include "windows/graphs/core/ChartInteraction.h"
#include "windows/graphs/core/GapCharts.h"
#include "windows/graphs/core/LapCharts.h"

namespace {

// A number in the general form, with the user's decimal separator.
std::string FormatFloatG(double Value) {
  // Up to 15 significant digits without trailing zeros: 83.25 gives "83.25", or "83,25" where the
  // user's separator is a comma.
  char B[64];
  std::snprintf(B, sizeof B, "%.15g", Value);
  std::string S = B;
  for (char& C : S)
    if (C == '.') C = LocaleDecimalSeparator();
  return S;
}

// The weak pointer goes null when its window is destroyed, so LastActivated() then gives null
// instead of a dead window.
QPointer<TfrmGraphAnalysis>& LastWindow() {
  static QPointer<TfrmGraphAnalysis> Last;
  return Last;
}

}  // namespace

TfrmGraphAnalysis* TfrmGraphAnalysis::LastActivated() { return LastWindow().data(); }

// The order matters: the view and the menus come first because the core is built on the view's
// chart model and on FItems, and the chart types are registered before the items without one are
// disabled.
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
  AddMenuShortcuts(*this, ChartMenu);
  FItems.AddRoot("ppmChart", &ppmChart);
  // Clicks arrive here as item handles and go on as names, which is what MenuClick and the core
  // use as sender.
  FItems.SetTriggerHandler([this](TMenuItem I) { MenuClick(FItems.Name(I)); });
  FCore = std::make_unique<TGraphCore>(dbcLapTimes->Model(), FItems, FHooks.Session);
  // The core reaches the window through these callbacks alone; they capture this window, which
  // owns the core.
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
  dbcLapTimes->OnContextMenu = [this](QPoint At) { ChartPopup()->popup(At); };
  WireChartMouse();
  for (const auto& [Name, A] : EditCarMenu.Items()) {
    // Copied, because the loop's Name is only a reference into the menu's items while the handler
    // runs much later.
    const std::string N = Name;
    QObject::connect(A, &QAction::triggered, this, [this, N] {
      const TCarLook Look = N == mnu::EditCarColor       ? TCarLook::Color
                            : N == mnu::EditCarLineWidth ? TCarLook::Width
                            : N == mnu::EditCarShape     ? TCarLook::Shape
                                                         : TCarLook::Size;
      EditCar(Look, N);
    });
  }
  // Used when the host gives no hook of its own. The car is looked up, changed and saved under one
  // hold of the feed lock, so its index cannot go stale in between; an unknown car gives false.
  if (!FHooks.SetCarLook)
    FHooks.SetCarLook = [](const std::string& Car, TCarLook Look, int32_t Value) {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      const int32_t I = FindCompetitor(Car, -1, false);
      if (I < 0 || static_cast<size_t>(I) >= LiveCompetitors.size()) return false;
      TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
      CarLookField(C, Look) = Value;
      SaveCarColors(C);
      return true;
    };
  // The reading counterpart. No value means the car was not found, and EditCar then stops before
  // it asks the user anything.
  if (!FHooks.CarLook)
    FHooks.CarLook = [](const std::string& Car, TCarLook Look) -> std::optional<int32_t> {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      const int32_t I = FindCompetitor(Car, -1, false);
      if (I < 0 || static_cast<size_t>(I) >= LiveCompetitors.size()) return std::nullopt;
      return CarLookField(LiveCompetitors[static_cast<size_t>(I)], Look);
    };
  // The section items and the class caption depend on the current checks and session, so they are
  // renewed each time the menu opens.
  QObject::connect(&ppmChart, &QMenu::aboutToShow, this, [this] { ppmChartPopup(); });
  // These two option hooks are set by the window itself, replacing whatever the host passed in,
  // since they act on its own view and timer.
  FHooks.Options.ClearHint = [this] { dbcLapTimes->setToolTip(QString()); };
  FHooks.Options.StartTimer = [this](int32_t Period) {
    tmrUpdate.SetInterval(Period);
    tmrUpdate.SetEnabled(true);
  };
  // This is the interval until the options pass calls StartTimer, which sets another one and
  // enables the timer.
  tmrUpdate.SetInterval(30000);
  tmrUpdate.SetOnTimer([this](TSVATimer*) { RefreshChart("tmrUpdate"); });
  resize(547, 521);
  MakeToolWindow(*this);
  // "detach": a window of its own with a taskbar button, without an owner.
  if (FHooks.Detach && FHooks.Detach()) setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
}

// The timer's handler uses this window and its core, so it is stopped before the members are
// destroyed.
TfrmGraphAnalysis::~TfrmGraphAnalysis() { tmrUpdate.SetEnabled(false); }

// An item that does not exist counts as unchecked.
bool TfrmGraphAnalysis::Checked(const std::string& Item) const {
  const QAction* A = ChartMenu.Item(Item);
  return A && A->isChecked();
}

// The two parts are joined as they are, so the separator must already be in one of them. Without a
// folder hook the bare file name is used.
std::string TfrmGraphAnalysis::TemplateFile() const {
  return (FHooks.DataFolder ? FHooks.DataFolder() : std::string()) + kGraphTemplateFile;
}

// The creation defaults go in first and the saved settings over them; the other way round the
// defaults would wipe out the user's saved checks.
void TfrmGraphAnalysis::FormCreate(const IniFile& MainSettings) {
  ApplyCreationMenuState(FItems);
  DisableUnbuiltChartTypes(FItems, *FCore);
  LoadSettings(MainSettings);
  ApplyStayOnTop();
  ApplyBorders();
  // With the scale unlocked, limits that came with the chart template are given up and the axes
  // fit the data again. With it locked they stay.
  if (!Checked(mnu::LockScale))
    for (TAxisSide S : {TAxisSide::Bottom, TAxisSide::Left, TAxisSide::Right}) {
      TChartAxis& A = dbcLapTimes->Model().Axis(S);
      A.Automatic = A.AutomaticMinimum = A.AutomaticMaximum = true;
    }
  // An empty sender means that no item was clicked: the pass only brings the chart in line with
  // the checks just loaded.
  toggleChartMenuItem("");
}

void TfrmGraphAnalysis::toggleChartMenuItem(const std::string& Sender, bool Flipped) {
  ::toggleChartMenuItem(*FCore, FHooks.Options, Sender, Flipped);
}

void TfrmGraphAnalysis::mnuTimeRangeClick() {
  // The value is shown as time text and the answer read back into the same variable. Without
  // prompts the shown text is its own answer, so the value survives up to the three decimals
  // shown.
  auto Ask = [this](const std::string& Text, double& Value) {
    const std::string Shown = FormatSeconds(Value, false, 3);
    const std::string Answer =
        FHooks.Prompts ? FHooks.Prompts->InputBox("Time Range to Graph", Text, Shown) : Shown;
    Value = TimeTextToSeconds(Answer);
  };
  Ask("Enter minimum Time Of Day to graph", FCore->TimeRangeStart);
  Ask("Enter maximum Time Of Day to graph", FCore->TimeRangeEnd);
  toggleChartMenuItem(mnu::TimeRange, true);
}

void TfrmGraphAnalysis::ppmChartPopup() {
  TGraphCore& C = *FCore;
  // Choosing sections only has a meaning for these four charts, so the submenu is hidden and
  // disabled with the others.
  const bool Sections = Checked(mnu::SectionAnalysis) || Checked(mnu::TowAnalysis) || Checked(mnu::P2PUsedPerSection) ||
                        Checked(mnu::PassesPerSection);
  if (QAction* A = Item(mnu::SelectSection)) {
    A->setVisible(Sections);
    A->setEnabled(Sections);
  }
  if (Sections && FHooks.Options.SectionAliases) AddSectionItems(C, FHooks.Options.SectionAliases(), 2);
  // The team car and the classes are the feed threads' too: copied under the
  // model's lock, the menu changed after it.
  const TGraphSession& S = C.Session();
  std::string TeamClass;
  const auto Read = [&] {
    // The name is filled only with more than one class; left empty, it keeps the item's caption
    // below as it is.
    if (S.ClassCount && S.ClassCount() > 1 && S.TeamCar) TeamClass = S.TeamCar().ClassName;
  };
  if (S.Locked)
    S.Locked(Read);
  else
    Read();
  if (!TeamClass.empty()) SetCaption(FItems, mnu::MyClass, "My Class (" + TeamClass + ")");
}

void TfrmGraphAnalysis::LoadSettings(const IniFile& Ini) {
  // The object name is the settings section for both the values and the menu checks; SaveSettings
  // must use the same one.
  const std::string S = objectName().toStdString();
  // The shared chart template; one that does not read is skipped.
  const std::string Template = TemplateFile();
  std::error_code Ec;
  if (std::filesystem::exists(Template, Ec)) {
    try {
      LoadChartTemplate(dbcLapTimes->Model(), IniFile(Template));
    } catch (const std::exception&) {
    }
  }
  // Place, size and the chart values.
  TGraphSettings Current;
  Current.Width = width();
  Current.Height = height();
  Current.MaxLapsToGraph = FCore->MaxLapsToGraph;
  const TGraphSettings V = ReadGraphSettings(Ini, S, Current);
  // The saved place only applies to a floating window; a docked one takes its size from its parent
  // further down.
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
  // The menu checks.
  ::LoadMenuChecks(&ppmChart, Ini, S);
  // Docked at its site without a frame, or floating in a frame of its own.
  if (V.Docked) {
    TDockSite* Site = FHooks.Site ? FHooks.Site(V.DockSite) : nullptr;
    // If the site is not found or the docking fails, the window stays as it was and the rest of
    // the load goes on.
    if (Site && DockWindow(*this, *Site)) {
      setProperty("BorderStyle", 0);
      show();
    }
  } else if (!isWindow()) {
    Undock();
    setProperty("BorderStyle", 2);
  }
  // Comes after the show() of the docking, so that a docked window saved as hidden ends up hidden.
  setVisible(V.Visible);
  // On the desktop.
  if (isWindow()) {
    // The host's desktop area is preferred, then the primary screen without its task bar, then a
    // fixed rectangle when there is no screen at all.
    const QRect D = FHooks.Desktop ? FHooks.Desktop()
                    : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                       : QRect(0, 0, 1920, 1080);
    // Pulls the window back inside. On a desktop from 0 to 1920, a window 547 wide at x 1800 moves
    // to 1373. One 2000 wide gives -80 here, and the max in the move below makes that 0, so the
    // left and top edges stay in reach.
    const int L = std::min(std::max(D.left(), x()), D.left() + D.width() - width());
    const int T = std::min(std::max(D.top(), y()), D.top() + D.height() - height());
    move(std::max(D.left(), L), std::max(D.top(), T));
  }
  // Docked: the parent's client area.
  if (!isWindow() && parentWidget()) resize(parentWidget()->size());
  // Both read the menu checks and whether the window floats, so they have to follow the loading of
  // the checks and the docking.
  ApplyStayOnTop();
  ApplyBorders();
}

void TfrmGraphAnalysis::SaveSettings(IniFile& Ini) {
  const std::string S = objectName().toStdString();
  TGraphSettings V;
  V.Docked = !isWindow();
  // For a docked window the name of its site is stored instead of a position, and LoadSettings
  // finds the site again by that name.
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
  Ini.WriteBool(S, "Visible", IsOpenWindow(*this));
  // The one chart template, written under the name it is read by.
  IniFile Template(TemplateFile());
  SaveChartTemplate(dbcLapTimes->Model(), Template);
  Template.UpdateFile();
}

void TfrmGraphAnalysis::Undock() {
  if (isWindow()) return;
  UndockWindow(*this);
  // A null rectangle means no floating geometry has been recorded yet; the window then keeps what
  // UndockWindow gave it.
  if (!WindowPosition.isNull()) setGeometry(WindowPosition);
  ApplyStayOnTop();
  ApplyBorders();
}

void TfrmGraphAnalysis::ApplyStayOnTop() {
  if (!isWindow()) return;
  const bool OnTop = Checked(mnu::StayOnTop);
  // Leaving early when nothing changes matters: setting a window flag hides the window, and
  // showing it again runs showEvent with its full refresh.
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == OnTop) return;
  // Visibility is read before the flag changes, because Qt hides the window as part of that
  // change.
  const bool Shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
  if (Shown) show();
}

void TfrmGraphAnalysis::ApplyBorders() {
  const bool Hide = Checked(mnu::HideBorders);
  // Docked, the host draws the frame: the choice is kept for the next undock.
  if (!isWindow()) {
    setProperty("BorderStyle", Hide ? "None" : "ToolWindow");
    return;
  }
  setProperty("BorderStyle", Hide ? "None" : "Sizeable");
  // As in ApplyStayOnTop, an unchanged flag is left alone to avoid a needless hide, show and
  // redraw.
  if (bool(windowFlags() & Qt::FramelessWindowHint) == Hide) return;
  const bool Shown = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, Hide);
  if (Shown) show();
}

// The core asks this through Host.CanDraw. The parent is checked for floating windows too, so one
// with a hidden owner does not draw; showEvent makes its similar check only when docked.
bool TfrmGraphAnalysis::CanDraw() const {
  if (!isVisible()) return false;
  const QWidget* P = parentWidget();
  if (P && !P->isVisible()) return false;
  if (P && P->parentWidget() && !P->parentWidget()->isVisible()) return false;
  return true;
}

void TfrmGraphAnalysis::RefreshChart(const std::string& Sender) { FCore->RefreshChart(Sender); }

bool TfrmGraphAnalysis::PrintChart(QPrinter& Printer) { return dbcLapTimes->Print(Printer, windowTitle().toStdString()); }

void TfrmGraphAnalysis::MenuClick(const std::string& Item) {
  // A click that arrives while a command still runs, for instance because the command changes a
  // check or has a dialog open, is dropped. Exceptions derived from std::exception end in the
  // catch below, so the flag is cleared after them as well.
  if (FMenuBusy) return;
  FMenuBusy = true;
  try {
    // The order of the tests counts: an item accepted by RunsOptionsPass or IsSectionItem never
    // reaches the branches after that one.
    if (Item == mnu::CustomCarList) {
      FCore->EditCarList(Item);
    } else if (Item == mnu::SynchronizeCarList) {
      FCore->SynchronizeCarList(Item);
    } else if (Item == mnu::AddVirtualCar) {
      FCore->AddVirtualCar(Item);
    } else if (RunsOptionsPass(Item) || IsSectionItem(*FCore, Item)) {
      toggleChartMenuItem(Item, true);
    } else if (Item == mnu::CopyDatatoClipboard) {
      CopyDatatoClipboard();
    } else if (Item == mnu::SaveCSV) {
      SaveCSV();
    } else if (Item == mnu::LineWidth) {
      setLineWidth(Item);
    } else if (Item == mnu::PointSize) {
      setPointSize(Item);
    } else if (Item == mnu::SetMinMax) {
      if (SetLeftAxisLimits(*FCore, FHooks.Prompts, dbcLapTimes->ShownRange(TAxisSide::Left)))
        FCore->RefreshChart(Item);
    } else if (Item == mnu::ExtrapolateLaps) {
      const std::string Shown = std::to_string(FCore->ExtrapolateLaps);
      const std::string Answer =
          FHooks.Prompts ? FHooks.Prompts->InputBox("Extrapolate laps",
                                                    "Enter number of laps to extrapolate (zero to disable)", Shown)
                         : Shown;
      int32_t Laps = 0;
      // Text that is no integer leaves the count as it was. The check then follows the count and
      // not the click: 5 ticks the item, 0 clears it.
      if (TryStrToInt(Trim(Answer), Laps)) FCore->ExtrapolateLaps = Laps;
      SetChecked(FItems, mnu::ExtrapolateLaps, FCore->ExtrapolateLaps > 0);
      FCore->RefreshChart("");
    } else if (Item == mnu::DarkMode) {
      TChartModel& M = dbcLapTimes->Model();
      // The check is read as the state after the click. Only colours change here, so the view is
      // repainted without the core building the data again.
      const bool Dark = Checked(mnu::DarkMode);
      M.BackColor = Dark ? kBlack : kWhite;
      M.TitleColor = Dark ? kWhite : kBlack;
      for (TAxisSide S : {TAxisSide::Left, TAxisSide::Right, TAxisSide::Top, TAxisSide::Bottom}) {
        TChartAxis& A = M.Axis(S);
        A.LineColor = A.TitleColor = A.LabelColor = M.TitleColor;
      }
      dbcLapTimes->Refresh();
    } else if (Item == mnu::ChartEditor) {
      showChartEditor();
    } else if (Item == mnu::SaveChartSettings || Item == mnu::LoadChartSettings) {
      ChartTemplateFile(Item == mnu::SaveChartSettings);
    } else if (Item == mnu::TimeRange) {
      mnuTimeRangeClick();
    } else if (Item == mnu::BaseLapColor) {
      // The dialog starts at the current colour and changes it in place. An accepted colour is
      // also written to the main settings file at once, not only when the window saves its
      // settings; the options pass runs even after a cancel.
      uint32_t Color = FCore->BaseLapColor;
      if (FHooks.Prompts && FHooks.Prompts->ColorDialog(Color)) {
        FCore->BaseLapColor = Color;
        if (FHooks.MainSettingsFile) {
          IniFile Main(FHooks.MainSettingsFile());
          Main.WriteInteger("BaseLap", "Color", static_cast<int32_t>(Color));
          std::string Error;
          if (!Main.UpdateFile(&Error)) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
        }
      }
      toggleChartMenuItem(Item, true);
    } else if (Item == mnu::StayOnTop) {
      ApplyStayOnTop();
    } else if (Item == mnu::HideBorders) {
      ApplyBorders();
    } else if (Item == "CopyImageToClipboard1") {
      QApplication::clipboard()->setImage(dbcLapTimes->Picture(dbcLapTimes->size()));
    } else if (Item == mnu::Print) {
      // The program's printer, so that the dialog's choice is kept.
      QPrinter& Printer = CurrentPrinter();
      // Stay-on-top is taken off while the dialog is open, so that this window does not cover it,
      // and put back afterwards. Each change hides the window, hence the show() after it.
      const bool OnTop = windowFlags() & Qt::WindowStaysOnTopHint;
      if (OnTop && isWindow()) setWindowFlag(Qt::WindowStaysOnTopHint, false), show();
      if (FHooks.Prompts && FHooks.Prompts->PrintDialog(Printer)) {
        const std::string Title = windowTitle().toStdString();
        // PrintChart runs first, as an argument, and its result is turned into the text; an empty
        // text means there is nothing to report.
        const std::string Failed = ChartPrintedText(Printer, PrintChart(Printer), Title);
        if (!Failed.empty()) FHooks.Prompts->ShowMessage(Failed, TMessageKind::Error);
      }
      if (OnTop && isWindow()) setWindowFlag(Qt::WindowStaysOnTopHint, true), show();
    } else if (Item != mnu::Pause && Item != mnu::LockScale && Item != mnu::GapAtEachLine) {
      // Options redraw the chart with the item as sender.
      FCore->RefreshChart(Item);
    }
  } catch (const std::exception&) {
  }
  FMenuBusy = false;
}

void TfrmGraphAnalysis::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // A drop site only while floating and docking is not locked.
  setProperty("DockSiteEnabled", isWindow() && !(FHooks.DockingLocked && FHooks.DockingLocked()));
  // A docked window on a hidden page or behind another tab does not draw.
  if (!isWindow()) {
    const QWidget* P = parentWidget();
    if (P && !P->isVisible()) return;
    if (P && P->parentWidget() && !P->parentWidget()->isVisible()) return;
  }
  // The car list and the chart are brought up to date.
  SetChecked(FItems, mnu::ExtrapolateLaps, FCore->ExtrapolateLaps > 0);
  FCore->SynchronizeCarList("");
  FCore->RefreshChart("FormShow");
}

void TfrmGraphAnalysis::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  // Hands the focus back to the main window instead of leaving the choice to the desktop.
  if (FHooks.FocusMain) FHooks.FocusMain();
}

void TfrmGraphAnalysis::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // Recorded only while floating, here and in moveEvent, so that a docked size does not replace
  // the geometry Undock restores.
  if (isWindow()) WindowPosition = geometry();
}

void TfrmGraphAnalysis::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // isActiveWindow() is also true for a child of the active window, so without isWindow() a docked
  // graph would claim this whenever the window around it became active.
  if (Event->type() == QEvent::ActivationChange && isActiveWindow() && isWindow()) LastWindow() = this;
}

void TfrmGraphAnalysis::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  if (isWindow()) WindowPosition = geometry();
}

void TfrmGraphAnalysis::WireChartMouse() {
  TChartView& V = *dbcLapTimes;
  // Any left click: this window counts as the last one used (a docked window
  // is never the active window), and the options menu comes back.
  V.OnClick = [this](const TChartMouse&) {
    LastWindow() = this;
    FEditCarPopup = false;
  };
  V.OnClickAxis = [this](TAxisSide Side, const TChartMouse&) {
    // Clicks on the top and right axes do nothing.
    if (Side == TAxisSide::Left) {
      if (SetLeftAxisLimits(*FCore, FHooks.Prompts)) FCore->RefreshChart("");
    } else if (Side == TAxisSide::Bottom) {
      BottomAxisPrompts(*FCore, FHooks.Prompts);
      dbcLapTimes->Refresh();
    }
  };
  V.OnClickLegend = [this](int Row, const TChartMouse& M) {
    if (M.Modifiers & Qt::ControlModifier) {
      showChartEditor();
      return;
    }
    TChartModel& C = dbcLapTimes->Model();
    // With a single series there is nothing to set apart. The legend row is used directly as the
    // series index.
    if (C.SeriesCount() <= 1 || Row < 0) return;
    const std::string Hint = HighlightSeries(*FCore, static_cast<size_t>(Row), M.Modifiers & Qt::ShiftModifier, "");
    dbcLapTimes->SetHint(QString::fromStdString(Hint));
    // Only a right click that highlighted something asks for the car menu; the next left click
    // takes this back through OnClick.
    if (M.Button == Qt::RightButton && !Hint.empty()) FEditCarPopup = true;
    dbcLapTimes->Refresh();
  };
  V.OnClickSeries = [this](int Series, int Point, const TChartMouse& M) {
    TChartModel& C = dbcLapTimes->Model();
    if (Series < 0 || static_cast<size_t>(Series) >= C.SeriesCount()) return;
    const TChartSeries& S = C.Series(static_cast<size_t>(Series));
    std::string Text;
    // A click on the line between points may carry no valid index; the text then stays empty. A
    // point at 12 and 83.25 gives "(12,83.25)", with its label in place of the 12 if it has one.
    if (Point >= 0 && static_cast<size_t>(Point) < S.Count()) {
      const TChartPoint& P = S.Points()[static_cast<size_t>(Point)];
      Text = "(" + (P.Label.empty() ? FormatFloatG(P.X) : P.Label) + "," + FormatFloatG(P.Y) + ")";
    }
    const std::string Hint =
        HighlightSeries(*FCore, static_cast<size_t>(Series), M.Modifiers & Qt::ShiftModifier, Text);
    dbcLapTimes->SetHint(QString::fromStdString(Hint));
    dbcLapTimes->Refresh();
  };
  V.OnClickTitle = [this](const TChartMouse&) {
    // The title only reacts in the gap chart against the average lap, the one this value is for.
    if (!Checked(mnu::GapAnalysis) || !Checked(mnu::vsAverageLap)) return;
    if (FCore->AverageLapTime <= 0) FCore->AverageLapTime = 0;
    // A missing or non-positive factor counts as 1, which keeps the division below valid.
    const double Factor = FHooks.Options.TimeFactor && FHooks.Options.TimeFactor() > 0 ? FHooks.Options.TimeFactor() : 1;
    const int32_t Decimals = FHooks.Options.Decimals ? FHooks.Options.Decimals() : 3;
    // The average is kept in milliseconds and shown in seconds divided by the factor: 83250 with
    // factor 2 shows 41.625. The answer is multiplied back the same way, 41.625 * 1000 * 2 =
    // 83250.
    const std::string Shown = FixedDecimalText(FCore->AverageLapTime / 1000.0 / Factor, Decimals);
    const std::string Answer =
        FHooks.Prompts ? FHooks.Prompts->InputBox("Set Average Laptime", "Average Laptime to use. Enter 0 to reset.", Shown)
                       : Shown;
    double Seconds = 0;
    const bool Read = TryStrToFloat(Trim(Answer), Seconds, LocaleDecimalSeparator());
    if (Read) FCore->AverageLapTime = static_cast<int32_t>(RoundHalfEven(Seconds * 1000 * Factor));
    FCore->RefreshChart("Chart");
    // An unreadable answer has kept the old average; the message comes after the redraw, so the
    // chart is already current behind it.
    if (!Read && FHooks.Prompts)
      FHooks.Prompts->ShowMessage("'" + Answer + "' is not a valid floating point value", TMessageKind::Error);
  };
  V.OnWheel = [this](Qt::KeyboardModifiers Mods, int Delta, QPoint Pos) {
    if (!(Mods & Qt::ShiftModifier)) return false;
    const QRect R = dbcLapTimes->PlotRect();
    TChartAxis& A = dbcLapTimes->Model().Axis(TAxisSide::Left);
    const TAxisRange Shown = dbcLapTimes->ShownRange(TAxisSide::Left);
    // An automatic axis may have no limits of its own yet, so it is first fixed to the range on
    // screen; the zoom then starts from what the user sees.
    A.SetMinMax(Shown.Min, Shown.Max);
    WheelZoom(A, Pos.y() - R.top(), R.height(), Delta);
    dbcLapTimes->Refresh();
    return true;
  };
  V.OnPaintBands = [this](QPainter& P) { PaintBands(P); };
  V.OnDoubleClick = [this] { showChartEditor(); };
  V.OnThinLabels = ThinAxisLabels;
  V.OnZoom = [this] {
    // Pause is set and not toggled, so a second zoom leaves it on.
    if (Checked(mnu::Telemetry)) SetChecked(FItems, mnu::Pause, true);
  };
}

void TfrmGraphAnalysis::CopyDatatoClipboard() {
  const int32_t Decimals = FHooks.Options.Decimals ? FHooks.Options.Decimals() : 3;
  const std::string Text = ChartClipboardText(dbcLapTimes->Model(), Decimals);
  // An empty text leaves the clipboard's present content alone.
  if (!Text.empty()) QApplication::clipboard()->setText(QString::fromStdString(Text));
}

void TfrmGraphAnalysis::SaveCSV() {
  if (!FHooks.Prompts) return;
  TFileRequest R;
  R.Caption = "Save CSV";
  R.DefaultExt = "csv";
  std::vector<TFileType> Types;
  FillFileTypes(Types, "CSV|*.csv|All Files|*.*");
  // The pairs are rewritten in Qt's filter form, here "CSV (*.csv);;All Files (*.*)".
  for (const TFileType& T : Types) {
    if (!R.Filter.empty()) R.Filter += ";;";
    R.Filter += T.DisplayName + " (" + T.FileMask + ")";
  }
  std::string File;
  if (!FHooks.Prompts->SaveFileDialog(R, File)) return;
  const int32_t Decimals = FHooks.Options.Decimals ? FHooks.Options.Decimals() : 3;
  std::string Error;
  if (!WriteCsvFile(File, ChartCsvText(dbcLapTimes->Model(), Decimals), &Error))
    FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
}

void TfrmGraphAnalysis::setLineWidth(const std::string& Sender) {
  // Only the menu item itself asks for a width. Any other sender, such as the setup port's empty
  // one, reads the stored number back from this text and applies it again.
  std::string Text = std::to_string(FCore->GraphLineWidth);
  if (Sender == mnu::LineWidth && FHooks.Prompts)
    Text = FHooks.Prompts->InputBox("Set Graph Line Width", "Graph Line Width", Text);
  int32_t Width = 0;
  if (!TryStrToInt(Trim(Text), Width)) {
    if (FHooks.Prompts)
      FHooks.Prompts->ShowMessage("Invalid integer:" + Text + ". Please try again.", TMessageKind::Error);
    return;
  }
  FCore->GraphLineWidth = Width;
  ApplyLineWidth(dbcLapTimes->Model(), Width);
  dbcLapTimes->Refresh();
}

void TfrmGraphAnalysis::setPointSize(const std::string& Sender) {
  // As with the line width, other senders just apply the stored size again. An unreadable answer
  // ends the call with the old size kept, here without a message.
  if (Sender == mnu::PointSize && FHooks.Prompts) {
    int32_t Size = 0;
    const std::string Shown = std::to_string(FCore->GraphPointSize);
    if (!TryStrToInt(Trim(FHooks.Prompts->InputBox("Graph Point Size", "Graph Point Size", Shown)), Size)) return;
    FCore->GraphPointSize = Size;
  }
  ApplyPointSize(dbcLapTimes->Model(), FCore->GraphPointSize);
  dbcLapTimes->Refresh();
}

void TfrmGraphAnalysis::EditCar(TCarLook Look, const std::string& Sender) {
  const std::string Car = CarOfHighlight(FCore->HighlightedCar);
  // The hooks are tested before use although the constructor fills in the two look hooks, since
  // Prompts has no such default.
  if (Car.empty() || !FHooks.CarLook || !FHooks.SetCarLook || !FHooks.Prompts) return;
  const std::optional<int32_t> Found = FHooks.CarLook(Car, Look);
  if (!Found) return;
  const int32_t Current = *Found;
  int32_t Value = 0;
  if (Look == TCarLook::Color) {
    // A negative stored colour cannot be offered by the dialog, which then starts at 0.
    uint32_t Color = Current < 0 ? 0 : static_cast<uint32_t>(Current);
    if (!FHooks.Prompts->ColorDialog(Color)) return;
    Value = static_cast<int32_t>(Color);
  } else {
    const std::string Answer =
        FHooks.Prompts->InputBox(CarLookCaption(Look, Car), CarLookPrompt(Look), std::to_string(Current));
    if (!TryStrToInt(Trim(Answer), Value)) return;
  }
  // The chart is redrawn only when the value was really stored; the car may have left the list
  // while the dialog was open.
  if (FHooks.SetCarLook(Car, Look, Value)) FCore->RefreshChart(Sender);
}

void TfrmGraphAnalysis::ChartTemplateFile(bool Saving) {
  if (!FHooks.Prompts) return;
  TFileRequest R;
  R.Caption = Saving ? "Save Chart Template" : "Load Chart Template";
  R.DefaultExt = "tee";
  std::vector<TFileType> Types;
  FillFileTypes(Types, "Chart Template|*.tee|All Files|*.*");
  for (const TFileType& T : Types) {
    if (!R.Filter.empty()) R.Filter += ";;";
    R.Filter += T.DisplayName + " (" + T.FileMask + ")";
  }
  std::string File;
  TChartModel& M = dbcLapTimes->Model();
  if (Saving) {
    if (!FHooks.Prompts->SaveFileDialog(R, File)) return;
    IniFile Ini(File);
    // An existing file is emptied first, so that no old keys remain beside the new template's.
    Ini.Clear();
    SaveChartTemplate(M, Ini);
    std::string Error;
    if (!Ini.UpdateFile(&Error)) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
    return;
  }
  if (!FHooks.Prompts->OpenFileDialog(R, File)) return;
  if (!LoadChartTemplate(M, IniFile(File))) {
    FHooks.Prompts->ShowMessage("\"" + File + "\" is not a chart template.", TMessageKind::Error);
    return;
  }
  // The loaded limits were made for other data, so the bottom and left axes go back to fitting
  // what is shown now.
  for (TAxisSide S : {TAxisSide::Bottom, TAxisSide::Left}) {
    TChartAxis& A = M.Axis(S);
    A.Automatic = A.AutomaticMinimum = A.AutomaticMaximum = true;
  }
  dbcLapTimes->Refresh();
}

void TfrmGraphAnalysis::PaintBands(QPainter& P) {
  const std::string RunType = FHooks.Options.RunType ? FHooks.Options.RunType() : std::string();
  const bool Bands = CautionBandsShown(FItems, RunType);
  const bool Marker = PresentMarkerShown(FItems, RunType, FCore->ExtrapolateLaps);
  // Most repaints of a chart without bands or marker end here, before the feed lock is taken.
  if (!Bands && !Marker) return;
  TChartView& V = *dbcLapTimes;
  const QRect R = V.PlotRect();
  const TBandAxis Axis = BandAxisOf(FItems);
  std::vector<std::pair<double, double>> Ranges;
  double MarkerX = 0;
  {
    // The painting reads the session model: held briefly, nothing waited for.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (Bands) {
      TBandSession S;
      // The session struct holds pointers into the live model, so it is built and used inside the
      // lock; only the plain numbers in Ranges and MarkerX leave it.
      S.Order = &PerLapOrder;
      S.StartTime = LiveSession.StartTime;
      S.TimeFactor = LiveSession.TimeFactor;
      S.TeamCar = &TeamCarInfo;
      // Runs while the bands are computed, thus still under the lock. A car that is not in the
      // viewed list has no class.
      S.ClassOf = [](const std::string& Number) -> std::optional<int32_t> {
        const int32_t I = FindCompetitor(Number, -1, false);
        if (!ViewCompetitors || I < 0 || static_cast<size_t>(I) >= ViewCompetitors->size()) return std::nullopt;
        return (*ViewCompetitors)[static_cast<size_t>(I)].ClassIndex;
      };
      const TAxisRange Shown = V.ShownRange(TAxisSide::Bottom);
      Ranges = CautionBands(S, Axis, Shown.Min, Shown.Max);
    }
    if (Marker) {
      TMarkerSession S;
      // The pointer is set only when the index lies within the viewed list; otherwise the marker
      // is computed without a team car.
      if (!TeamCarInfo.Number.empty() && ViewCompetitors && TeamCarIndex >= 0 &&
          static_cast<size_t>(TeamCarIndex) < ViewCompetitors->size())
        S.TeamCar = &(*ViewCompetitors)[static_cast<size_t>(TeamCarIndex)];
      S.FeedTimeOfDay = ViewSession.FeedTimeOfDay;
      S.ElapsedSeconds = ViewSession.ElapsedSeconds;
      S.LeaderLap = ViewSession.LeaderLap;
      S.TimeFactor = LiveSession.TimeFactor;
      MarkerX = PresentMarkerX(S, Axis);
    }
  }
  // From here on only the copied numbers are used, so the feed threads are not held up by the
  // drawing. The painter belongs to the view and gets its pen and brush back at the end.
  P.save();
  P.setPen(Qt::NoPen);
  P.setBrush(QColor(255, 255, 0));
  for (const auto& [From, To] : Ranges) {
    // Axis values become pixels. The ends are sorted below, because an inverted axis would give
    // the larger pixel first.
    const double X1 = V.ToPixel(TAxisSide::Bottom, From), X2 = V.ToPixel(TAxisSide::Bottom, To);
    P.drawRect(QRectF(QPointF(std::min(X1, X2), R.top()), QPointF(std::max(X1, X2), R.bottom())));
  }
  if (Marker) {
    const double X = V.ToPixel(TAxisSide::Bottom, MarkerX);
    P.setPen(QColor(255, 255, 255));
    P.setBrush(QColor(0, 0, 0));
    // Two pixels to each side of the position: at pixel 100 the marker reaches from 98 to 102. It
    // is drawn after the bands, so it lies on top of them.
    P.drawRect(QRectF(QPointF(X - 2, R.top()), QPointF(X + 2, R.bottom())));
  }
  P.restore();
}

void TfrmGraphAnalysis::showChartEditor() {
  // One editor per graph window: asking again brings the existing one to the front. The new one
  // gets this window as parent and goes away with it.
  if (Editor) {
    Editor->raise();
    return;
  }
  Editor = new TChartEditor(*dbcLapTimes, FHooks.Prompts, this);
  Editor->show();
}

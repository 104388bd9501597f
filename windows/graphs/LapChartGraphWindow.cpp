/*
 * Draws a position line for each chosen car from the session database and keeps those lines in
 * step with the user's choices. Menu clicks arrive by item name in Command, which hands them to
 * the method that does the work. Cars added by prompt or by class go through AddToLapChart, while
 * checked cars come through FollowCheckedCars; both end in AddLine. FLines holds the lines on the
 * chart's model, and FChecks remembers which of them exist only because of a check mark. Live data
 * is copied out under a read guard, which is released before any line is changed.
 */
#include "windows/graphs/LapChartGraphWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "generated/MenuNames.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/ModelView.h"
#include "platform/chartview/ChartEditor.h"
#include "platform/chartview/ChartView.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/core/MenuItems.h"
#include "store/SessionDatabase.h"
#include "windows/frame/core/FrameCore.h"
#include "windows/graphs/core/ChartOutput.h"

namespace {

TAnalysisWindow::TTraits LapChartGraphTraits() {
  TAnalysisWindow::TTraits T;
  T.FormName = "frmLapChartGraph";
  T.Caption = "Graph";
  T.HasClassMenu = true;
  T.ClassMenu = TClassMenuWindow::LapChartGraph;
  return T;
}

}  // namespace

// The rows are built once, on the first call, and shared from then on. Command compares these
// names, so a row renamed here without its branch there would do nothing when clicked.
const std::vector<TMenuRow>& LapChartGraphMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    Cmd("mnuChartEditor", "Chart Editor");
    Cmd("mnuAddCar", "Add Car");
    Cmd("mnuAddAllCars", "Add All Cars");
    Cmd("mnuClearAllCars", "Clear All");
    R.push_back({.Name = "mnuExcludeOtherClasses", .Caption = "Exclude Other Classes", .Checkable = true});
    R.push_back({.Name = "mnuClasses", .Caption = "Classes", .SubMenu = true});
    R.push_back({.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All Classes"});
    Cmd("mnuRefresh", "Refresh");
    Cmd("mnuPrint", "Print");
    Cmd("mnuSaveSettings", "Save Settings");
    Cmd("mnuLoadSettings", "Load Settings");
    R.push_back({.Name = "N1", .Caption = "-"});
    Cmd("mnuCopyImageToClipboard", "Copy Image To Clipboard", "Shift+Ctrl+C");
    Cmd("mnuCopyToClipboard", "Copy To Clipboard", "Ctrl+C");
    return R;
  }();
  return Rows;
}

// FLines needs the chart's model while it is being constructed, so its initializer creates the
// chart. This relies on DBChart being declared before FLines: in the other order, DBChart's null
// default would overwrite the new pointer. The base gets Hooks before it is moved into FHooks.
TfrmLapChartGraph::TfrmLapChartGraph(TAnalysisHooks Hooks)
    : TAnalysisWindow(LapChartGraphTraits(), Hooks), FHooks(std::move(Hooks)), FLines([this]() -> TChartModel& {
        DBChart = new TChartView(this);
        return DBChart->Model();
      }()) {
  setObjectName("frmLapChartGraph");
  setWindowTitle("Graph");
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  DBChart->setObjectName("DBChart");
  Layout->addWidget(DBChart);
  StyleLapChart(DBChart->Model());
  DBChart->Refresh();
  SetGrip(*DBChart);
  SetMenuRows(LapChartGraphMenuRows());
  AddMenuShortcuts(*this, Menu);
  DBChart->OnContextMenu = [this](QPoint Global) {
    ppmMenuPopup();
    ppmMenu.popup(Global);
  };
  // The legend row is ignored, as one editor serves the whole chart.
  DBChart->OnClickLegend = [this](int, const TChartMouse&) { EditChart(); };
  SetVisible(Menus(), mnu::ExcludeOtherClasses, true);
  SetVisible(Menus(), mnu::Classes, true);
  resize(640, 480);
  // "Visible" is written here only after ShutDownBegins has recorded a value, so the windows being
  // hidden during shut-down do not change what is kept.
  SaveOwnSettings = [this](IniFile& Ini, const std::string& Section) {
    if (FVisibleAtShutDown) Ini.WriteBool(Section, "Visible", *FVisibleAtShutDown);
  };
  Refresh = [this] { RefreshChart(); };
  MenuClick = [this](const std::string& Item) { Command(Item); };
}

TfrmLapChartGraph::~TfrmLapChartGraph() {
  // The section straight into the main settings file: docking or
  // placement, the menu checks and the visibility. A settings file that
  // is there but cannot be read is left as it is.
  const std::string Base = FHooks.SettingsBase ? FHooks.SettingsBase() : std::string();
  if (Base.empty()) return;  // a program that ended before it chose its settings file
  const std::string File = Base + ".ini";
  std::error_code Error;
  // symlink_status does not follow links, so a link whose target is gone still counts as there; it
  // then fails to open and the save is skipped.
  const bool There = std::filesystem::exists(std::filesystem::symlink_status(File, Error));
  if (There && !std::ifstream(File).good()) return;
  // An exception leaving a destructor would end the program, so a failed save is dropped silently.
  try {
    SaveSettings(nullptr, "");
  } catch (const std::exception&) {
  }
}

bool TfrmLapChartGraph::IsClassItem(const std::string& Item) const {
  const TMenuItem It = const_cast<TfrmLapChartGraph*>(this)->Menus().Find(Item);
  if (It == NoMenuItem) return false;
  for (TMenuItem C : ClassItems(const_cast<TfrmLapChartGraph*>(this)->Menus(), TClassMenuNames()))
    if (C == It) return true;
  return false;
}

// Clicking a class item or "Exclude Other Classes" runs AddAllCars, which only adds cars, so
// unchecking a class takes no line off by itself. A name that matches no branch is ignored.
void TfrmLapChartGraph::Command(const std::string& Item) {
  if (Item == mnu::ChartEditor) {
    EditChart();
  } else if (Item == "mnuAddCar") {
    AddCar();
  } else if (Item == "mnuAddAllCars" || Item == mnu::ExcludeOtherClasses || IsClassItem(Item)) {
    AddAllCars();
  } else if (Item == mnu::ClearAllCars) {
    ClearAllCars();
  } else if (Item == mnu::AllClasses) {
    mnuAllClassesClick();
  } else if (Item == mnu::Refresh) {
    RefreshChart();
  } else if (Item == mnu::Print) {
    Print();
  } else if (Item == mnu::SaveSettings) {
    SaveSettings(nullptr, "");
  } else if (Item == mnu::LoadSettings) {
    LoadSettings(nullptr, "");
  } else if (Item == mnu::CopyImageToClipboard) {
    CopyImageToClipboard();
  } else if (Item == mnu::CopyToClipboard) {
    CopyToClipboard();
  }
}

void TfrmLapChartGraph::RefreshChart() {
  if (!RefreshGuard()) return;
  FLines.Refresh(SessionDatabase);
  DBChart->Refresh();
}

// Claiming the car first marks it as wanted for its own sake, so a later uncheck in the results
// grid leaves its line. The series name carries a four-character prefix, which substr drops to
// leave the trimmed number.
void TfrmLapChartGraph::AddToLapChart(const std::string& RegNr) {
  FChecks.Claimed(LapChartSeriesName(RegNr).substr(4));
  AddLine(RegNr);
}

// Only differences from the last known checks are applied. If 5 and 12 were checked and now 12 and
// 20 are, 5 is taken off, 20 is added and 12 is untouched; with no difference the chart is not
// redrawn.
void TfrmLapChartGraph::FollowCheckedCars() {
  std::vector<std::string> Checked;
  {
    TModelReadGuard Guard;
    const TModelView& V = Guard.View();
    const TArrayOfScoreboard& P = V.PositionOrder();
    // Entry 0 of the position order is skipped, as are entries without a live car.
    for (size_t S = 1; S < P.size(); ++S)
      if (const TCompetitorInfo* C = V.LiveCar(P[S].CompetitorIndex); C && C->Selected) Checked.push_back(C->Number);
  }
  const TLapChartChecks::TChange Change = FChecks.Follow(Checked);
  if (Change.Add.empty() && Change.Remove.empty()) return;
  for (const std::string& Number : Change.Remove) FLines.Remove(Number);
  for (const std::string& Number : Change.Add) AddLine(Number);
  DBChart->Refresh();
}

// Check marks are not followed while the window is hidden, so it catches up here.
void TfrmLapChartGraph::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  FollowCheckedCars();
}

void TfrmLapChartGraph::AddLine(const std::string& RegNr) {
  const std::string Number = LapChartSeriesName(RegNr).substr(4);
  uint32_t Color = kSeriesColor;
  // The lookup can extend the live list, so it runs under the feed lock, and only for a car
  // without a line. The lock ends with this block, before the database is read.
  if (!FLines.Shows(Number)) {
    // A number the session does not know joins the live list.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t I = FindCompetitor(Number, -1, true);
    // A car that is not found, or still has the default colour, keeps kSeriesColor.
    if (I >= 0 && LiveCompetitors[size_t(I)].CarColor != DefaultCarColor) Color = LiveCompetitors[size_t(I)].CarColor;
  }
  FLines.Add(Number, Checked(mnu::ExcludeOtherClasses), Color, SessionDatabase);
  DBChart->Refresh();
}

void TfrmLapChartGraph::AddCar() {
  std::string Answer;
  if (!FHooks.Prompts || !FHooks.Prompts->InputQuery("Car to add to Lap Chart", "Car to Add to Lap Chart", Answer))
    return;
  for (const std::string& Car : LapChartCarsOfAnswer(Answer)) AddToLapChart(Car);
}

// Positions, classes and the team's class are copied under the guard, since AddToLapChart later
// takes the feed lock itself.
void TfrmLapChartGraph::AddAllCars() {
  std::vector<TLapChartCandidate> Order;
  const size_t ClassCount = FHooks.Classes ? FHooks.Classes().size() : 0;
  std::string TeamClass;
  {
    TModelReadGuard Guard;
    const TModelView& V = Guard.View();
    TeamClass = V.TeamCarIndex() >= 0 ? V.TeamCar().ClassName : std::string();
    const TArrayOfScoreboard& P = V.PositionOrder();
    for (size_t S = 1; S < P.size(); ++S)
      if (const TCompetitorInfo* C = V.LiveCar(P[S].CompetitorIndex)) Order.push_back({C->Number, C->ClassName});
  }
  // The class items by caption.
  std::vector<std::pair<std::string, bool>> Items;
  for (TMenuItem I : ClassItems(Menus(), TClassMenuNames())) Items.emplace_back(PlainCaption(Menus().Caption(I)), Menus().Checked(I));
  // The answer has three states: with items GT checked and LMP unchecked, "GT" gives true, "LMP"
  // false, and a class without an item gives none.
  const auto ClassItem = [&Items](const std::string& Class) -> std::optional<bool> {
    for (const auto& [Caption, On] : Items)
      if (Caption == Class) return On;
    return std::nullopt;
  };
  for (const std::string& Car :
       LapChartAllCars(Order, ClassCount, ClassItem, Checked(mnu::ExcludeOtherClasses), TeamClass))
    AddToLapChart(Car);
}

void TfrmLapChartGraph::ClearAllCars() {
  FLines.Clear();
  // FChecks must hear of the clear too, because FollowCheckedCars works out its changes from that
  // record.
  FChecks.Cleared();
  DBChart->Refresh();
}

// This only sets checks and adds no cars. "All Classes" ends unchecked because it acts as a
// command, not a state.
void TfrmLapChartGraph::mnuAllClassesClick() {
  for (TMenuItem I : ClassItems(Menus(), TClassMenuNames())) Menus().SetChecked(I, true);
  SetChecked(Menus(), mnu::AllClasses, false);
}

void TfrmLapChartGraph::EditChart() {
  // The QPointer turns null once the editor is destroyed, so a new one is made then; otherwise the
  // existing one is shown again.
  if (!ChartEditor) {
    ChartEditor = new TChartEditor(*DBChart, FHooks.Prompts, this);
    ChartEditor->setWindowTitle("Lap Chart Editor");
  }
  ChartEditor->show();
  ChartEditor->raise();
}

void TfrmLapChartGraph::CopyToClipboard() {
  int32_t Decimals = 0;
  {
    TModelReadGuard Guard;
    Decimals = Guard.View().LiveSession().Decimals;
  }
  const std::string Text = ChartClipboardText(DBChart->Model(), Decimals);
  // With no text to copy, the clipboard keeps its contents.
  if (!Text.empty()) QApplication::clipboard()->setText(QString::fromStdString(Text));
}

// The leading :: is needed because the method hides the global function of the same name.
void TfrmLapChartGraph::CopyImageToClipboard() { ::CopyImageToClipboard(DBChart->Picture(DBChart->size())); }

void TfrmLapChartGraph::Print() {
  QPrinter& Printer = CurrentPrinter();
  if (!FHooks.Prompts || !FHooks.Prompts->PrintDialog(Printer)) return;
  const std::string Title = windowTitle().toStdString();
  // An empty result means there is nothing to report; otherwise it is the message shown.
  const std::string Failed = ChartPrintedText(Printer, DBChart->Print(Printer, Title), Title);
  if (!Failed.empty()) FHooks.Prompts->ShowMessage(Failed, TMessageKind::Error);
}

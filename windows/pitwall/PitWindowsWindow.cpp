/*
 * Shows a table of pit stops and a chart beside it, both fed by one core object. The core reaches
 * the widgets through the cells and the Host callbacks that the constructor fills in. A timer runs
 * a pass every half second: the core updates its data, the chart is painted from it into an image,
 * and the grid is told to repaint. Menu clicks travel the other way, through MenuClick into the
 * core. Each check exists twice, in the menu item and in the core, and much of the code here keeps
 * the two equal.
 */
#include "windows/pitwall/PitWindowsWindow.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>

#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/MenuChecks.h"
#include "platform/ui/StringGrid.h"
#include "windows/pitwall/GridCells.h"
#include "windows/pitwall/GridWindow.h"
#include "windows/pitwall/PitWindowsChart.h"

namespace {

constexpr const char* kPwSection = "frmPitWindows";
constexpr const char* kPwCaption = "Pit Windows";

// The items whose click rebuilds the rows.
constexpr const char* kPwToggled[] = {"mnuShowAllPitWindows", "mnuPitWindowsExcludeOtherClasses",
                                      "mnuAllPitStopClasses"};

}  // namespace

class TfrmPitWindows::TCells : public TStringGridCells {
 public:
  using TStringGridCells::TStringGridCells;
};

const std::vector<TMenuRow>& PitWindowsMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    // Caption and default come from the core's own row, so menu and core start from the same
    // state. A name the core doesn't list adds no row.
    const auto Check = [&R](const char* Name) {
      for (const TPitWindows::TMenuRow& M : TPitWindows::MenuRows())
        if (std::string(M.Name) == Name)
          R.push_back({.Name = M.Name, .Caption = M.Caption, .Checkable = true, .Checked = M.Default});
    };
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    for (const char* N : {"mnuDrawAllPitStops", "mnuDrawTireType", "mnuDrawDriver", "mnuDrawPitLap",
                          "mnuIncludeStintlength", "mnuShowAllPitWindows", "mnuUseIndividualMaxLaps", "mnuShadeRows",
                          "mnuFullName", "mnuCarColorRows", "mnuPitWindowsExcludeOtherClasses"})
      Check(N);
    R.push_back({.Name = "mnuPitStopClasses", .Caption = "Classes"});
    R.push_back({.Parent = "mnuPitStopClasses", .Name = "mnuMyPitStopClass", .Caption = "My Class"});
    R.push_back({.Parent = "mnuPitStopClasses", .Name = "mnuAllPitStopClasses", .Caption = "All"});
    Check("mnuZoomInPitWindows");
    R.push_back({.Name = "N1", .Caption = "-"});
    Cmd("mnuSetFont", "Set Font");
    Cmd("mnuCopyCharttoClipboard", "Copy Chart to Clipboard");
    Cmd("mnuCopyTabletoClipboard", "Copy Table to Clipboard", "Ctrl+C");
    R.push_back({.Name = "N2", .Caption = "-"});
    Cmd("mnuDeletePitStop", "Delete Pit Stop");
    Cmd("mnuDeleteLastPitStops", "Delete Last PitStops");
    Cmd("mnuSetMinimumPitStopTime", "Set Minimum Pit Stop Time");
    Cmd("mnuRecalculate", "Recalculate Current Stint");
    return R;
  }();
  return Rows;
}

TfrmPitWindows::TfrmPitWindows(THooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  setObjectName(kPwSection);
  setWindowTitle(kPwCaption);
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  splPitStops = new QSplitter(::Qt::Horizontal, this);
  splPitStops->setObjectName("splPitStops");
  sgdPitStops = new TStringGrid(splPitStops);
  sgdPitStops->setObjectName("sgdPitStops");
  sgdPitStops->SetColCount(8);
  sgdPitStops->SetRowCount(21);
  sgdPitStops->SetFixedRows(1);
  sgdPitStops->SetFixedCols(4);
  sgdPitStops->SetDefaultRowHeight(16);
  sgdPitStops->setMinimumWidth(200);
  imgPitWindows = new QLabel(splPitStops);
  imgPitWindows->setObjectName("imgPitWindows");
  imgPitWindows->setAlignment(::Qt::AlignLeft | ::Qt::AlignTop);
  // A label that holds a pixmap asks for at least the pixmap's size. The explicit minimum lets the
  // splitter make the chart narrower again after it has been drawn.
  imgPitWindows->setMinimumSize(1, 1);
  splPitStops->addWidget(sgdPitStops);
  splPitStops->addWidget(imgPitWindows);
  splPitStops->setSizes({448, 400});
  Layout->addWidget(splPitStops);
  FCells = std::make_unique<TCells>(*sgdPitStops);
  // Tested before the next line dereferences the pointer; the core can't be built without prompts.
  if (!FHooks.Prompts) throw std::invalid_argument("the pit windows need the prompts");
  FCore = std::make_unique<TPitWindows>(*FCells, *FHooks.Prompts);

  ppmPitStops.setObjectName("ppmPitStops");
  Menu = BuildPopupMenu(ppmPitStops, PitWindowsMenuRows(), this);
  ConnectMenuItems(
      *this, Menu, [this](const std::string& N) { MenuClick(N); },
      [this](const std::string& N, bool On) {
        // Passes a check on only if the core's copy differs. H.CheckChanged makes the same test in
        // the other direction, so a change isn't sent back and forth.
        if (FCore->Checked(N) != On) FCore->SetChecked(N, On);
      });
  QObject::connect(&ppmPitStops, &QMenu::aboutToShow, this, [this] { ppmPitStopsPopup(); });
  AttachPopupMenu(*sgdPitStops, ppmPitStops);
  AttachPopupMenu(*imgPitWindows, ppmPitStops);

  TPitWindows::THost& H = FCore->Host;
  H.TextWidth = [this](const std::string& S) {
    return QFontMetrics(sgdPitStops->font()).horizontalAdvance(QString::fromStdString(S));
  };
  H.TextHeight = [this] { return QFontMetrics(sgdPitStops->font()).height(); };
  // Gives the row's top in the grid's own coordinates, viewport offset added: a cell at 32 in a
  // viewport that starts at 1 gives 33. The chart lies beside the grid in the splitter with its
  // image aligned to the top, so the same y fits both. A row with an empty cell rectangle gives
  // -1.
  H.RowTop = [this](int Row) {
    const QRect R = sgdPitStops->CellRect(0, Row);
    if (R.isEmpty()) return -1;
    return R.top() + sgdPitStops->Viewport()->mapTo(sgdPitStops, QPoint(0, 0)).y();
  };
  H.RowHeight = [this](int Row) { return sgdPitStops->RowHeight(Row); };
  H.TopRow = [this] { return sgdPitStops->TopRow(); };
  H.TableHeight = [this] { return sgdPitStops->height(); };
  H.ChartWidth = [this] { return imgPitWindows->width(); };
  H.DefaultRowHeight = [this] { return sgdPitStops->DefaultRowHeight(); };
  H.SetDefaultRowHeight = [this](int Height) {
    if (sgdPitStops->DefaultRowHeight() != Height) sgdPitStops->SetDefaultRowHeight(Height);
  };
  // The hooks read here are optional; the fixed colours and the 4 digits stand in for those left
  // empty.
  H.FormColor = [this] { return FHooks.FormColor ? FHooks.FormColor() : TColor(0x00F0F0F0); };
  H.TeamCarColor = [this] { return FHooks.TeamCarColor ? FHooks.TeamCarColor() : TColor(0x0000A5FF); };
  H.HighlightColor = [this] { return FHooks.HighlightColor ? FHooks.HighlightColor() : TColor(0x0000A5FF); };
  H.PitTimeDigits = [this] { return FHooks.PitTimeDigits ? FHooks.PitTimeDigits() : 4; };
  H.CheckChanged = [this](const std::string& Name, bool On) {
    if (QAction* A = Item(Name); A && A->isChecked() != On) A->setChecked(On);
  };
  H.ShowFuelPage = [this](const std::string&) {
    if (FHooks.ShowFuelPage) FHooks.ShowFuelPage();
  };
  // Looks up the start state of a class item. This window's own section wins as a whole if it
  // exists: a name missing there isn't looked for in "frmMain" but counts as checked. The file
  // name is appended directly, so the folder must end with its separator.
  FCore->ClassItemDefault = [this](const std::string& Name) {
    IniFile Ini((FHooks.DataFolder ? FHooks.DataFolder() : std::string()) + "ClassMenus.ini");
    const std::string S = Ini.SectionExists(kPwSection) ? kPwSection : "frmMain";
    return Ini.ReadBool(S, Name, true);
  };

  // Painting reads only what the last pass copied.
  sgdPitStops->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    const TPitCellLook L = PitCellLook(FCore->CellPaint(), *FCells, Col, Row);
    Look.Background = L.Background;
    Look.TextColor = L.TextColor;
    Look.Text = L.Text;
    Look.Alignment = L.Alignment == TOrderAlign::Right ? TCellAlign::Right : TCellAlign::Center;
    Look.Indent = L.Indent;
    Look.Bold = L.Bold;
    Look.Italic = L.Italic;
    // The growth is added to the grid's point size and may be negative; the floor of 1 keeps the
    // size valid, so 8 with a growth of -8 gives 1.
    if (L.FontGrow != 0) Look.FontSize = std::max(1, sgdPitStops->font().pointSize() + L.FontGrow);
    Look.RightLine = true;
    Look.RightLineColor = 0x00C0C0C0;
  });
  QObject::connect(sgdPitStops, &TStringGrid::cellDoubleClicked, this, [this](int, int) { FCore->SetFuelEconomy(); });
  // Mouse events of the cells arrive at the viewport, not at the grid itself, so eventFilter has
  // to watch that.
  sgdPitStops->Viewport()->installEventFilter(this);

  tmrDisplay.setObjectName("tmrDisplay");
  tmrDisplay.setInterval(500);
  QObject::connect(&tmrDisplay, &QTimer::timeout, this, [this] { UpdateDisplay(); });

  resize(848, 400);
  MakeToolWindow(*this);
  FCore->DrawPitStopTitles();
  // "Draw Tire Type" is the setup dialog's to switch on.
  if (QAction* A = Item("mnuDrawTireType")) {
    A->setChecked(false);
    A->setVisible(false);
    A->setEnabled(false);
  }
  // Set directly as well, so the core's copy is off even if the item wasn't found.
  FCore->SetChecked("mnuDrawTireType", false);
  tmrDisplay.start();
}

TfrmPitWindows::~TfrmPitWindows() { tmrDisplay.stop(); }

QAction* TfrmPitWindows::Item(const std::string& Name) const { return FindMenuItem(*this, Menu, Name); }

void TfrmPitWindows::ppmPitStopsPopup() {
  // Must come first: the visibility and the items of the submenu are read from the core right
  // after it.
  FCore->ppmPitStopsPopup();
  QMenu* Classes = Menu.SubMenu("mnuPitStopClasses");
  if (!Classes) return;
  Classes->menuAction()->setVisible(FCore->ClassesVisible);
  SyncClassItems(*this, Classes, FCore->ClassItems, true, [this](const std::string& N) { MenuClick(N); });
}

// Carries out one menu item. The busy flag drops clicks that come in while another is being
// handled, such as those a setChecked below may set off. A std::exception ends in the empty catch,
// so the flag is still cleared and the menu goes on working.
void TfrmPitWindows::MenuClick(const std::string& Name) {
  if (FMenuBusy) return;
  FMenuBusy = true;
  try {
    QAction* A = Item(Name);
    auto ClassIt = std::find_if(FCore->ClassItems.begin(), FCore->ClassItems.end(),
                                [&](const TRunningOrder::TClassItem& I) { return I.Name == Name; });
    if (ClassIt != FCore->ClassItems.end()) {
      // The action's check already changed: the core toggles it back to the same state.
      ClassIt->Checked = !(A && A->isChecked());
      FCore->toggleMenuItem(Name);
    } else if (std::any_of(std::begin(kPwToggled), std::end(kPwToggled), [&](const char* N) { return Name == N; })) {
      if (Name == "mnuAllPitStopClasses") {
        // "All" can change several classes at once, so each class's state is copied back from the
        // core to its menu item.
        FCore->toggleMenuItem("All");
        for (const TRunningOrder::TClassItem& I : FCore->ClassItems)
          if (QAction* C = Item(I.Name)) C->setChecked(I.Checked);
      } else {
        // The check was toggled by the click: the core toggles its copy.
        FCore->SetChecked(Name, !(A && A->isChecked()));
        FCore->toggleMenuItem(Name);
      }
    } else if (Name == "mnuSetFont") {
      SetFont();
    } else if (Name == "mnuCopyCharttoClipboard") {
      CopyPitWindowsToClipboard();
    } else if (Name == "mnuCopyTabletoClipboard") {
      CopyGridToClipboard(*sgdPitStops, false, "\t");
    } else if (Name == "mnuDeletePitStop") {
      FCore->DeletePitStop();
    } else if (Name == "mnuDeleteLastPitStops") {
      FCore->mnuDeleteLastPitStopsClick();
    } else if (Name == "mnuSetMinimumPitStopTime") {
      FCore->SetMinimumPitStopTime(true);
    } else if (Name == "mnuRecalculate") {
      FCore->RecalculatePitWindows();
    }
  } catch (const std::exception&) {
  }
  FMenuBusy = false;
}

// Decides whether a pass is worth running. A floating window answers for itself; a docked one
// needs its parent to be visible too.
bool TfrmPitWindows::CanBeSeen() const {
  if (isWindow()) return isVisible();
  const QWidget* P = parentWidget();
  return isVisible() && P && P->isVisible();
}

void TfrmPitWindows::DrawChart() {
  const QSize S = imgPitWindows->size();
  // A label without area can't hold an image; the last one is kept.
  if (S.width() < 1 || S.height() < 1) return;
  // The image is made anew only when the label's size changed, otherwise the old one is painted
  // over. The background fills all of it, so nothing of the last pass remains.
  if (FImage.size() != S) FImage = QImage(S, QImage::Format_RGB32);
  DrawPitWindowsChart(FImage, FCore->Chart(), sgdPitStops->font());
  imgPitWindows->setPixmap(QPixmap::fromImage(FImage));
}

// The order matters: the core's pass fills the chart data that DrawChart reads, and the repaint
// then shows the new cells. If the pass throws, the chart keeps its last picture.
void TfrmPitWindows::RunPass() {
  try {
    FCore->UpdatePitStops();
    DrawChart();
    sgdPitStops->Invalidate();
  } catch (const std::exception&) {
    // The core clears its guard however the pass ends; the next tick runs again.
  }
}

void TfrmPitWindows::UpdateDisplay() {
  // Leaves the timer running, so the passes resume on their own once the window can be seen again.
  if (!CanBeSeen()) return;
  // Stopped during the pass so that no second tick can start inside it. Starting it again
  // afterwards puts a full interval between the end of one pass and the next.
  tmrDisplay.stop();
  RunPass();
  tmrDisplay.start();
}

// Does its work only with the timer stopped and its interval set to 0. With the 500 ms of the
// constructor it returns at once and leaves the passes to the timer.
void TfrmPitWindows::RefreshPitStops() {
  if (tmrDisplay.isActive() || tmrDisplay.interval() != 0) return;
  // While floating, the window may take docked windows only if docking isn't locked; an empty hook
  // counts as not locked.
  if (isWindow()) setProperty("DockSiteEnabled", !(FHooks.DockingLocked && FHooks.DockingLocked()));
  if (!CanBeSeen()) return;
  RunPass();
}

// A refused dialog changes nothing. The chart is drawn with the grid's font, so the grid must get
// the new one too; the row height follows it, a font 14 pixels high giving rows of 16. The chart
// itself changes with the next pass.
void TfrmPitWindows::SetFont() {
  if (!FHooks.Prompts) return;
  QFont Font;
  if (!AskFont(*FHooks.Prompts, sgdPitStops->font(), Font)) return;
  setFont(Font);
  sgdPitStops->setFont(Font);
  imgPitWindows->setFont(Font);
  sgdPitStops->SetDefaultRowHeight(QFontMetrics(Font).height() + 2);
}

void TfrmPitWindows::CopyPitWindowsToClipboard() {
  // Copies the picture of the last pass without drawing a new one; before the first pass there is
  // nothing to copy.
  if (!FImage.isNull()) CopyImageToClipboard(FImage);
}

void TfrmPitWindows::Undock() {
  if (isWindow()) return;
  UndockWindow(*this);
  // The place is null until the window has been resized once while floating; it then stays where
  // UndockWindow left it.
  if (!WindowPosition.isNull()) setGeometry(WindowPosition);
}

// Values missing from the file keep what the window has now, as the current font, place and size
// serve as defaults; a missing "Visible" hides it.
void TfrmPitWindows::LoadSettings(const IniFile& Ini, bool AtCreation) {
  const std::string S = kPwSection;
  QFont F = sgdPitStops->font();
  F.setFamily(QString::fromStdString(Ini.ReadString(S, "Font", F.family().toStdString())));
  F.setPointSize(std::max(1, Ini.ReadInteger(S, "FontSize", F.pointSize())));
  sgdPitStops->setFont(F);
  imgPitWindows->setFont(F);
  ::LoadMenuChecks(&ppmPitStops, Ini, S);
  // The checks were loaded into the menu, so each one is copied to the core, which would otherwise
  // go on with its old state.
  for (const auto& [Name, A] : Menu.Items())
    if (A->isCheckable()) FCore->SetChecked(Name, A->isChecked());
  if (!DockFromSettings(*this, Ini, S, true, AtCreation ? "pgMain" : "", FHooks.Site)) {
    // Place, size and visibility are read only when the window wasn't docked from the settings.
    // One that is still docked is taken out first, because the saved place is meant for a floating
    // window.
    if (!isWindow()) Undock();
    PlaceWindowFrame(*this, QPoint(Ini.ReadInteger(S, "Left", x()), Ini.ReadInteger(S, "Top", y())));
    resize(Ini.ReadInteger(S, "Width", width()), Ini.ReadInteger(S, "Height", height()));
    setVisible(Ini.ReadBool(S, "Visible", false));
  }
  FCore->DrawPitStopTitles();
}

void TfrmPitWindows::SaveSettings(IniFile& Ini) {
  const std::string S = kPwSection;
  SaveDockState(*this, Ini, S);
  Ini.WriteBool(S, "Visible", IsOpenWindow(*this));
  SaveGridFont(*sgdPitStops, Ini, S);
  ::SaveMenuChecks(&ppmPitStops, Ini, S);
}

void TfrmPitWindows::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // Recorded only while floating; the size given by a dock site would otherwise replace the place
  // Undock returns to.
  if (isWindow()) WindowPosition = geometry();
}

bool TfrmPitWindows::eventFilter(QObject* Watched, QEvent* Event) {
  // Acts on the release of any button and tells the core whether it was the left one. The event
  // still goes on to the base class, so the grid handles the click as usual.
  if (Watched == sgdPitStops->Viewport() && Event->type() == QEvent::MouseButtonRelease) {
    auto* M = static_cast<QMouseEvent*>(Event);
    const TGridCoord C = sgdPitStops->MouseToCell(M->position().toPoint());
    FCore->setActiveCellFuelInCar(C.Col, C.Row, M->button() == ::Qt::LeftButton);
  }
  return QWidget::eventFilter(Watched, Event);
}

/*
 * Shows one scoreboard window: one or two grids, a session panel beside or above them, and the
 * menu commands that change both. UpdateBoard has Core rebuild its table from the model, lays the
 * columns out again when Rebuild returns true, and ends in FillGrids, which copies texts and look
 * data out under the model lock and then writes the widgets without it. DrawCell later paints from
 * those copies. Row 0 of sgdResults is itself the column list, read by the fill, the painting, the
 * saving and the column commands. Settings go to an ini section per board, the titles also to a
 * fields file chosen by session code.
 */
#include "windows/scoreboards/ScoreboardWindow.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QLineEdit>
#include <QApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "common/FileNames.h"
#include "model/ChampionshipPoints.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveView.h"
#include "model/LiveTrack.h"
#include "model/ModelView.h"
#include "model/SessionRecords.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Menus.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"
#include "platform/ui/MenuChecks.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/core/FrameCore.h"
#include "windows/frame/grids/CellPictures.h"
#include "windows/frame/host/services/TimeCards.h"
#include "common/StringHelpers.h"
#include "windows/scoreboards/core/ScoreboardColumns.h"
#include "windows/scoreboards/core/ScoreboardMenus.h"

namespace {

// Board 0 has the bare form name "F7" and board 2 has "F7_2", but the section of the class checks
// is numbered for both: "TimingWindow_0" and "TimingWindow_2". BoardSection builds the same
// section name from the tag, so the two must change together.
TAnalysisWindow::TTraits ScoreboardTraits(int32_t Tag) {
  TAnalysisWindow::TTraits T;
  T.FormName = Tag == 0 ? "F7" : "F7_" + std::to_string(Tag);
  T.Caption = "F7 - Scoreboard";
  T.HasClassMenu = true;
  T.ClassMenu = TClassMenuWindow::Scoreboard;
  T.ClassChecksSection = "TimingWindow_" + std::to_string(Tag);
  T.Csv = TCsvWindow::Other;
  T.CsvInLogFolder = true;
  return T;
}

// Columns 0 to 20 of a board without settings.
const std::vector<std::string>& DefaultTitles() {
  // The constructor lays these titles out before any settings are read. They then serve as the
  // current titles that the later loading steps start from and replace.
  static const std::vector<std::string> Titles = {
      "CK",          "P",    "Nr",     "Name", "FastTime", "Gap", "FL",     "Laps",      "LapTime",  "± FLT", "PTS",
      "PTime",       "± PT", "ElapsedTime", "Diff", "Gap2Us", "Pits", "LSP", "Status", "BestSpeed", "LastSpeed"};
  return Titles;
}

// A built-in flag: a plain field of the flag's colour (a chequered one for
// the chequered flag).
QImage BuiltInFlag(TScoreboardFlag Flag) {
  QImage Image(48, 32, QImage::Format_ARGB32);
  QColor Colour = Qt::lightGray;
  switch (Flag) {
    case TScoreboardFlag::Green: Colour = QColor(0, 160, 0); break;
    case TScoreboardFlag::Yellow: Colour = Qt::yellow; break;
    case TScoreboardFlag::Red: Colour = Qt::red; break;
    case TScoreboardFlag::White: Colour = Qt::white; break;
    case TScoreboardFlag::Checker: Colour = Qt::white; break;
    case TScoreboardFlag::Unflagged: break;
  }
  Image.fill(Colour);
  if (Flag == TScoreboardFlag::Checker) {
    QPainter P(&Image);
    // Six by four squares of 8 pixels fill the 48 by 32 image exactly. A square is black when X +
    // Y is odd, so the top left one stays white and the one at pixel (8, 0) is black.
    for (int Y = 0; Y < 4; ++Y)
      for (int X = 0; X < 6; ++X)
        if ((X + Y) % 2) P.fillRect(X * 8, Y * 8, 8, 8, Qt::black);
  }
  return Image;
}

// The built-in logo: the program's name on a plain field.
QImage BuiltInLogo() {
  QImage Image(140, 48, QImage::Format_ARGB32);
  Image.fill(Qt::white);
  QPainter P(&Image);
  P.setPen(Qt::darkBlue);
  QFont F("Tahoma");
  F.setPixelSize(20);
  F.setBold(true);
  P.setFont(F);
  P.drawText(Image.rect(), Qt::AlignCenter, "Korvane");
  return Image;
}

// Every column as wide as its widest text plus 10 (the title "P" at least
// "X XX" wide), over both grids while the second one shows.
void AutoSizeBoardColumns(TStringGrid& Grid, TStringGrid* Second) {
  if (Grid.isHidden() && Grid.isVisibleTo(Grid.parentWidget())) return;
  const bool Both = Second && !Second->isHidden();
  // The second grid first gets as many columns as the first, because the loop below uses one index
  // C for both and writes the common width back to both.
  if (Both && Second->ColCount() != Grid.ColCount()) Second->SetColCount(Grid.ColCount());
  const QFontMetrics M(Grid.font());
  for (int C = 0; C < Grid.ColCount(); ++C) {
    int W = Grid.Cell(C, 0) == "P" ? M.horizontalAdvance("X XX") + 10 : 0;
    // Row 0 is measured with the rest, so a title wider than its values still sets the width. With
    // texts of 30, 52 and 41 pixels the column becomes 62 wide.
    for (int R = 0; R < Grid.RowCount(); ++R)
      W = std::max(W, M.horizontalAdvance(QString::fromStdString(Grid.Cell(C, R))) + 10);
    if (Both)
      for (int R = 0; R < Second->RowCount(); ++R)
        W = std::max(W, M.horizontalAdvance(QString::fromStdString(Second->Cell(C, R))) + 10);
    Grid.SetColWidth(C, W);
    if (Both) Second->SetColWidth(C, W);
  }
}

// The strip of the window's surface a borderless board keeps along its edges.
constexpr int kSurfaceEdge = 6;

// The folder of a settings file, "" for content without a file.
std::string FolderOf(const std::string& File) {
  // The slash is kept, so a file name can be appended directly: for "conf/board.ini" the slash is
  // at 4 and the first 5 characters, "conf/", come back.
  const size_t Slash = File.rfind('/');
  return Slash == std::string::npos ? std::string() : File.substr(0, Slash + 1);
}

// Makes a label as a child of the panel, so Qt deletes it with the panel, and appends it to the
// layout. The order of the calls in the constructor is therefore the order on the screen.
QLabel* PanelLabel(QWidget* Parent, QBoxLayout* Layout, const char* Name, const char* Text, bool Bold) {
  auto* L = new QLabel(QString::fromUtf8(Text), Parent);
  L->setObjectName(Name);
  if (Bold) {
    QFont F = L->font();
    F.setBold(true);
    L->setFont(F);
  }
  Layout->addWidget(L);
  return L;
}

}  // namespace

const std::vector<TMenuRow>& ScoreboardMenuRows() {
  // OnMenuItem compares against these Name strings and Checked looks options up by them, so
  // renaming a row also means changing its users. The order counts as well: mnuApplyToAllClick
  // pairs the entries of two boards by position, which works because each board builds its menu
  // from this one list.
  static const std::vector<TMenuRow> Rows = {
      {.Name = "mnuRefresh", .Caption = "Refresh", .ShortCut = "F5"},
      {.Name = "mnuEditColumn", .Caption = "Edit Column"},
      {.Name = "mnuAddColumn", .Caption = "Insert Column"},
      {.Name = "mnuDeleteColumn", .Caption = "Delete Column"},
      {.Name = "N1", .Caption = "-"},
      {.Name = "mnuFullScreen", .Caption = "Full Screen"},
      {.Name = "mnuSetFont", .Caption = "Results Font"},
      {.Name = "mnuSessionFont", .Caption = "Session Font"},
      {.Name = "mnuTopRow", .Caption = "TopRow"},
      {.Name = "mnuApplyToAll", .Caption = "Apply To All"},
      {.Name = "mnuBackgroundColor", .Caption = "Background Color"},
      {.Name = "N2", .Caption = "-"},
      {.Name = "mnuPrint", .Caption = "Print", .ShortCut = "Ctrl+P"},
      {.Name = "mnuSaveCSV", .Caption = "Save CSV", .ShortCut = "Ctrl+S"},
      {.Name = "mnuSaveFields", .Caption = "Save Fields"},
      {.Name = "mnuLoadFields", .Caption = "Load Fields"},
      {.Name = "mnuCopyFieldsfromSessionResults", .Caption = "Copy Fields from Session Results"},
      {.Name = "mnuCopyToClipboard", .Caption = "Copy To Clipboard", .ShortCut = "Ctrl+C"},
      {.Name = "mnuClose", .Caption = "Close"},
      {.Name = "N3", .Caption = "-"},
      {.Name = "mnuAutoDisplayMode", .Caption = "Auto Display Mode", .Checkable = true, .Checked = true},
      {.Name = "mnuAutosize", .Caption = "Autosize", .Checkable = true},
      {.Name = "mnuShowAll", .Caption = "Show All Cars", .Checkable = true, .Checked = true},
      {.Name = "mnuShadeRows", .Caption = "Shade Rows", .Checkable = true, .Checked = true},
      {.Name = "mnuGridBorders", .Caption = "Grid borders", .Checkable = true},
      {.Name = "mnuHideBorders", .Caption = "Hide Borders", .Checkable = true},
      {.Name = "mnuShowSpeed", .Caption = "ShowAsSpeed", .Checkable = true},
      {.Name = "mnuExcludeOtherClasses", .Caption = "Exclude Other Classes", .Checkable = true},
      {.Name = "mnuClasses", .Caption = "Classes", .SubMenu = true},
      {.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All"},
      {.Name = "mnuResetColumnWidths", .Caption = "Reset Column Widths"},
  };
  return Rows;
}

// Builds the widgets, connects the grids, fills the menu and only then calls FormCreate, which
// reads settings into all of them. The base class is initialised from Hooks before FHooks takes
// them over by move, as bases are constructed before members.
TF7::TF7(int32_t BoardTag, TAnalysisHooks Hooks)
    : TAnalysisWindow(ScoreboardTraits(BoardTag), Hooks), Core(BoardTag), Tag(BoardTag), FHooks(std::move(Hooks)) {
  auto* Layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
  Layout->setContentsMargins(0, 0, 0, 0);
  pnlSessionInfo = new QWidget(this);
  pnlSessionInfo->setObjectName("pnlSessionInfo");
  QFont PanelFont("Tahoma");
  // The size is given in pixels, so pointSize() of this font is -1 until a point size is set. The
  // places that read the panel's point size fall back to 13 for that reason.
  PanelFont.setPixelSize(17);
  pnlSessionInfo->setFont(PanelFont);
  pnlSessionInfo->setFixedWidth(158);
  auto* Panel = new QBoxLayout(QBoxLayout::TopToBottom, pnlSessionInfo);
  imgLogo1 = PanelLabel(pnlSessionInfo, Panel, "imgLogo1", "", false);
  imgFlag = PanelLabel(pnlSessionInfo, Panel, "imgFlag", "", false);
  labSession = PanelLabel(pnlSessionInfo, Panel, "labSession", "Session", false);
  valSession = PanelLabel(pnlSessionInfo, Panel, "valSession", "", true);
  labSessionTime = PanelLabel(pnlSessionInfo, Panel, "labSessionTime", "Session Time", false);
  valSessionTime = PanelLabel(pnlSessionInfo, Panel, "valSessionTime", "", true);
  labTimeToGo = PanelLabel(pnlSessionInfo, Panel, "labTimeToGo", "Time To Go", false);
  valTimeToGo = PanelLabel(pnlSessionInfo, Panel, "valTimeToGo", "", true);
  labGreenTime = PanelLabel(pnlSessionInfo, Panel, "labGreenTime", "Green Time", false);
  valGreenTime = PanelLabel(pnlSessionInfo, Panel, "valGreenTime", "", true);
  labYellowTime = PanelLabel(pnlSessionInfo, Panel, "labYellowTime", "Yellow Time", false);
  valYellowTime = PanelLabel(pnlSessionInfo, Panel, "valYellowTime", "", true);
  labYellowPeriods = PanelLabel(pnlSessionInfo, Panel, "labYellowPeriods", "Yellow Periods", false);
  valYellowPeriods = PanelLabel(pnlSessionInfo, Panel, "valYellowPeriods", "", true);
  labTimeOfDay = PanelLabel(pnlSessionInfo, Panel, "labTimeOfDay", "Time Of Day", false);
  valTimeOfDay = PanelLabel(pnlSessionInfo, Panel, "valTimeOfDay", "", true);
  labTotalLaps = PanelLabel(pnlSessionInfo, Panel, "labTotalLaps", "Total Laps", false);
  valTotalLaps = PanelLabel(pnlSessionInfo, Panel, "valTotalLaps", "", true);
  imgLogo2 = PanelLabel(pnlSessionInfo, Panel, "imgLogo2", "", false);
  imgLogo2->hide();
  Panel->addStretch(1);
  // Double clicks on the logos and the panel arrive in eventFilter, which tells the three apart by
  // the watched object.
  for (QLabel* L : {imgLogo1, imgLogo2}) L->installEventFilter(this);
  pnlSessionInfo->installEventFilter(this);
  Layout->addWidget(pnlSessionInfo);
  // The grids side by side (two halves in the two-grid layout).
  auto* GridArea = new QWidget(this);
  auto* Grids = new QHBoxLayout(GridArea);
  Grids->setContentsMargins(0, 0, 0, 0);
  Grids->setSpacing(0);
  sgdResults = new TStringGrid(GridArea);
  sgdResults->setObjectName("sgdResults");
  sgdResults2 = new TStringGrid(GridArea);
  sgdResults2->setObjectName("sgdResults2");
  sgdResults2->hide();
  Grids->addWidget(sgdResults, 1);
  Grids->addWidget(sgdResults2, 1);
  Layout->addWidget(GridArea, 1);
  // One fixed row holds the titles, and a second row is there from the start so that the grid has
  // a body before the first fill.
  for (TStringGrid* G : {sgdResults, sgdResults2}) {
    G->SetFixedRows(1);
    G->SetRowCount(2);
    G->SetColMoving(true);
  }
  for (TStringGrid* G : {sgdResults, sgdResults2}) {
    // The handler captures its own grid, since DrawCell takes the title, the text and the
    // background colour from the grid it is called for.
    G->SetDrawCellHandler([this, G](int Col, int Row, const TCellState&, TCellLook& Look) { DrawCell(*G, Col, Row, Look); });
    // The popup opens on the right press here: that press tells the column
    // commands their cell, as the release before a popup would.
    QObject::connect(G, &TStringGrid::mousePressed, this, [this, G](Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint Pos) {
      if (Button != Qt::RightButton) return;
      const TGridCoord C = G->MouseToCell(Pos);
      ClickedCol = C.Col;
      ClickedRow = C.Row;
    });
    QObject::connect(G, &TStringGrid::mouseReleased, this,
                     [this, G](Qt::MouseButton Button, Qt::KeyboardModifiers Keys, QPoint Pos) {
                       const TGridCoord C = G->MouseToCell(Pos);
                       // An exception must not travel out of a slot into Qt's event handling, so a
                       // click that fails simply has no further effect.
                       try {
                         sgdResultsMouseUp(*G, Button, Keys, C.Col, C.Row);
                       } catch (const std::exception&) {
                       }
                     });
    QObject::connect(G, &TStringGrid::cellDoubleClicked, this, [this, G](int Col, int Row) {
      ClickedCol = Col;
      ClickedRow = Row;
      sgdResultsDblClick(*G);
    });
    // Dragging a title changes the column order in the grid itself. Both stores of the titles are
    // written at once, and the index of the car column is looked up again because "Nr" may have
    // moved.
    QObject::connect(G, &TStringGrid::columnMoved, this, [this](int, int) {
      SaveFields(false);
      SaveAtOnce();
      FindCarColumn();
    });
  }
  // The field chooser, over the edited title.
  cbxFieldList = new QComboBox(this);
  cbxFieldList->setObjectName("cbxFieldList");
  cbxFieldList->setEditable(true);
  cbxFieldList->setInsertPolicy(QComboBox::NoInsert);
  cbxFieldList->setMaxVisibleItems(50);
  // Typing drops the matching fields down.
  if (QCompleter* C = cbxFieldList->completer()) C->setCompletionMode(QCompleter::PopupCompletion);
  for (const std::string& F : ScoreboardFieldList()) cbxFieldList->addItem(QString::fromStdString(F));
  // In an editable combo box the keyboard focus may sit in the inner line edit, so both objects
  // are watched for the loss of focus that ends the choice.
  cbxFieldList->installEventFilter(this);
  cbxFieldList->lineEdit()->installEventFilter(this);
  cbxFieldList->hide();
  cbxFieldList->move(0, 0);
  SetGrid(*sgdResults);
  SetGrip(*sgdResults);
  // The rows must be in the menu before it is attached to the grids and before AddMenuShortcuts
  // reads the shortcuts from it.
  SetMenuRows(ScoreboardMenuRows());
  AttachPopupMenu(*sgdResults, ppmMenu);
  AttachPopupMenu(*sgdResults2, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  resize(900, 600);
  SetColumnKeys(DefaultTitles());
  ApplyPanelLooks();
  // A new font changes the text widths, so the columns are measured again right after it is set.
  // SetBoardFont itself adjusts only the row height.
  FontChanged = [this](const QFont& F) {
    SetBoardFont(F);
    AutoSizeBoardColumns(*sgdResults, sgdResults2);
  };
  Refresh = [this] { UpdateBoard(false); };
  // Errors of a menu command end here and are shown as a message, or dropped when there are no
  // prompts, instead of passing into the event loop.
  MenuClick = [this](const std::string& Item) {
    try {
      OnMenuItem(Item);
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  // This stays last: it loads menu checks, sets logo pixmaps and may dock or show the window,
  // which needs the widgets and the callbacks above.
  FormCreate();
}

TF7::~TF7() {
  // Set before anything else so that a hide event arriving during destruction does not start a
  // second save in hideEvent. The save below swallows its exceptions, because one leaving a
  // destructor would end the program.
  FDestroying = true;
  // The save of a board that goes while it is shown.
  if (isVisible()) try {
      SaveAtOnce();
    } catch (...) {
    }
}

// Maps an item name to its command. The class entries are made at run time and have no fixed
// names, so they are recognised by their parent, mnuClasses. The plain options share
// toggleMenuItem, which reads the check marks afresh instead of being told which one changed. A
// name that matches nothing does nothing.
void TF7::OnMenuItem(const std::string& Item) {
  static const std::set<std::string> Options = {"mnuAutoDisplayMode", "mnuAutosize",    "mnuShowAll", "mnuShadeRows",
                                                "mnuGridBorders",     "mnuHideBorders", "mnuShowSpeed"};
  const TMenuItem Clicked = Menus().Find(Item);
  const TMenuItem Classes = Menus().Find("mnuClasses");
  if (Item == "mnuRefresh") {
    UpdateBoard(true);
  } else if (Item == "mnuClose") {
    mnuCloseClick();
  } else if (Item == "mnuExcludeOtherClasses" || (Clicked != NoMenuItem && Menus().Parent(Clicked) == Classes)) {
    UpdateMenuItem(Item);
  } else if (Options.count(Item)) {
    toggleMenuItem();
  } else if (Item == "mnuApplyToAll") {
    mnuApplyToAllClick();
  } else if (Item == "mnuSetFont") {
    SetFont(*sgdResults);
  } else if (Item == "mnuSessionFont") {
    setSessionFont();
  } else if (Item == "mnuBackgroundColor") {
    // The dialog works on a copy, so FBackground changes only through SetBackground and only when
    // the dialog returns true.
    uint32_t C = FBackground;
    if (FHooks.Prompts && FHooks.Prompts->ColorDialog(C)) SetBackground(C);
  } else if (Item == "mnuTopRow") {
    mnuTopRowClick();
  } else if (Item == "mnuFullScreen") {
    mnuFullScreenClick();
  } else if (Item == "mnuAddColumn") {
    InsertColumn();
  } else if (Item == "mnuEditColumn") {
    EditColumn();
  } else if (Item == "mnuDeleteColumn") {
    DeleteColumn();
  } else if (Item == "mnuSaveFields") {
    SaveFields(true);
  } else if (Item == "mnuLoadFields") {
    LoadFields();
  } else if (Item == "mnuCopyFieldsfromSessionResults") {
    CopyFieldsfromSessionResults();
  } else if (Item == "mnuResetColumnWidths") {
    SetupColumns();
    SaveAtOnce();
  } else if (Item == "mnuPrint") {
    mnuPrintClick(sgdResults, nullptr, BoardDecimals());
  } else if (Item == "mnuSaveCSV") {
    SaveCSV(sgdResults, nullptr);
  } else if (Item == "mnuCopyToClipboard") {
    CopyToClipboard(sgdResults, nullptr, false, BoardDecimals());
  }
}

// Sets up the first state of the window from the settings file. Placement, logo and menu checks
// come from the section "F7", which is the same for every board, while docking is read from the
// board's own form name, such as "F7_2". LoadSettings later replaces placement and checks with
// those of the board's own section.
void TF7::FormCreate() {
  setWindowTitle("F7 - Scoreboard");
  const IniFile Ini(SettingsFileName());
  const QRect G = geometry();
  if (isWindow())
    setGeometry(Ini.ReadInteger("F7", "Left", 0), Ini.ReadInteger("F7", "Top", 0), Ini.ReadInteger("F7", "Width", G.width()),
                Ini.ReadInteger("F7", "Height", G.height()));
  // Logo 1: the named picture when it exists, else the built-in one.
  const std::string Logo = Ini.ReadString("F7", "Logo1", "");
  std::error_code Ec;
  QImage Picture;
  if (!Logo.empty() && std::filesystem::is_regular_file(Logo, Ec)) {
    if (Picture.load(QString::fromStdString(Logo))) imgLogo1->setPixmap(QPixmap::fromImage(Picture));
  } else {
    imgLogo1->setPixmap(QPixmap::fromImage(BuiltInLogo()));
  }
  imgLogo2->hide();
  ::LoadMenuChecks(&ppmMenu, Ini, "F7");
  // Docking, from the section of the window's own name.
  const std::string Own = Traits().FormName;
  // A window already sitting in the wanted site is not docked a second time, only shown. When the
  // hook gives no site or the docking fails, the window stays as it is.
  if (Ini.ReadBool(Own, "Docked", false)) {
    TDockSite* Site = FHooks.Site ? FHooks.Site(DockTargetFor(Ini.ReadString(Own, "DockSite", ""))) : nullptr;
    if (Site && (DockSiteOf(*this) == Site || DockWindow(*this, *Site, true))) show();
  } else if (Docked()) {
    Undock();
    setVisible(Ini.ReadBool(Own, "Visible", false));
  }
  LoadFlagPictures(FHooks.DataFolder ? FHooks.DataFolder() : std::string());
  KeepOnDesktop();
}

// Moves a free window back onto the desktop after its position was read from a file, for example
// when a screen is gone. Only Left and Top of the clamped rectangle are used, so the size is kept.
// A docked window returns early, as its geometry is relative to its parent.
void TF7::KeepOnDesktop() {
  if (!isWindow()) return;
  const QRect D = FHooks.Desktop ? FHooks.Desktop() : ::DesktopRect();
  const TFrameRect R =
      ClampToDesktop({geometry().x(), geometry().y(), width(), height()}, {D.x(), D.y(), D.width(), D.height()});
  setGeometry(R.Left, R.Top, width(), height());
}

std::string TF7::SettingsFileName(const std::string& Given) const {
  return AnalysisSettingsFile(Given, FHooks.SettingsBase ? FHooks.SettingsBase() : std::string(),
                              FHooks.ExecutableIni ? FHooks.ExecutableIni() : std::string(),
                              [](const std::string& F) {
                                // The overload with an error code reports an unreadable path as
                                // not existing instead of throwing.
                                std::error_code Ec;
                                return std::filesystem::exists(F, Ec);
                              });
}

// Fills one slot of FFlags per flag, indexed by the enum value. A picture that is missing or does
// not load is replaced by BuiltInFlag, so each slot holds an image when FillGrids picks one.
void TF7::LoadFlagPictures(const std::string& DataFolder) {
  const TScoreboardFlag Flags[6] = {TScoreboardFlag::Unflagged, TScoreboardFlag::Green, TScoreboardFlag::Yellow,
                                    TScoreboardFlag::Red,       TScoreboardFlag::White, TScoreboardFlag::Checker};
  for (TScoreboardFlag F : Flags) {
    QImage Image;
    const std::string Path = DataFolder + "images/" + ScoreboardFlagFile(F);
    if (!DataFolder.empty() && std::filesystem::exists(Path)) Image.load(QString::fromStdString(Path));
    if (Image.isNull()) Image = BuiltInFlag(F);
    FFlags[static_cast<size_t>(F)] = Image.convertToFormat(QImage::Format_ARGB32);
  }
  // FillGrids sets the flag pixmap only when the file name changes. Clearing the remembered name
  // makes the next fill show the newly loaded picture even for the same flag.
  FFlagImageName.clear();
}

// Gives both grids the same number of columns and the same titles. Only row 0 is written, and
// neither the widths nor CarColumn are touched, so callers follow with AutoSizeBoardColumns or
// FindCarColumn where they need them.
void TF7::SetColumnKeys(const std::vector<std::string>& Keys) {
  for (TStringGrid* G : {sgdResults, sgdResults2}) {
    G->SetColCount(static_cast<int>(Keys.size()));
    for (size_t C = 0; C < Keys.size(); ++C) G->SetCell(static_cast<int>(C), 0, Keys[C]);
  }
}

std::vector<std::string> TF7::ColumnKeys() const {
  std::vector<std::string> Keys;
  for (int C = 0; C < sgdResults->ColCount(); ++C) Keys.push_back(sgdResults->Cell(C, 0));
  return Keys;
}

// Copies the facts out while the guard is held, so the caller can change widgets afterwards
// without the lock. They describe the live session, whereas FillGrids takes its rows from the
// viewed one. Sections may be null when the caller has no use for the section count.
TScoreboardSessionFacts TF7::SessionFacts(int32_t* Sections) const {
  TModelReadGuard Guard;
  const TModelView& View = Guard.View();
  const TSessionInfo& L = View.LiveSession();
  TScoreboardSessionFacts F{L.RunType, L.Series, L.SessionCode, L.RunName, View.Track().OvalTrack, L.QRollingLaps};
  if (Sections) *Sections = View.Track().SSections;
  return F;
}

std::string TF7::FieldsFile(const std::string& SessionCode) const {
  return ScoreboardFieldsFile(FHooks.DataFolder ? FHooks.DataFolder() : std::string(), SessionCode,
                              [](const std::string& F) {
                                std::error_code Ec;
                                return std::filesystem::is_regular_file(F, Ec);
                              });
}

// Rebuilds the column list from scratch: the automatic set from the session facts, or the manual
// set from the settings file. Manual titles changed in the grid but not yet saved are therefore
// replaced here, which is why the column commands save at once.
void TF7::SetupColumns() {
  int32_t Sections = 0;
  const TScoreboardSessionFacts F = SessionFacts(&Sections);
  LoadSeriesLogo(F.Series);
  if (Checked("mnuAutoDisplayMode")) {
    DefaultFieldSet(F);
  } else {
    pnlSessionInfo->hide();
    sgdResults2->hide();
    ResetSessionInfo(false);
    // The manual set: the starting titles, then the section's (or the
    // results grid's) titles with the blank ones left out.
    const std::vector<std::string> Start = ScoreboardManualTitles(Sections, Options.DeltaPercentage);
    const IniFile Ini(SettingsFileName());
    const std::string S = BoardSection("F7");
    // A board without a section of its own takes over the columns of the session results. ColCount
    // is read from that same section, so the count and the titles belong together.
    const std::string Columns = Ini.SectionExists(S) ? S : std::string("SessionResults");
    const int Count = Ini.ReadInteger(Columns, "ColCount", static_cast<int>(Start.size()));
    std::vector<std::string> Keys;
    for (int I = 0; I < Count; ++I) {
      const std::string Def = static_cast<size_t>(I) < Start.size() ? Start[static_cast<size_t>(I)] : std::string();
      const std::string Title = ScoreboardManualTitle(Ini.ReadString(Columns, "ColumnTitle_" + std::to_string(I), Def));
      // A dropped title lets the later ones move left, so a column's index in the grid can be
      // smaller than its number in the file.
      if (!Title.empty()) Keys.push_back(Title);
    }
    SetColumnKeys(Keys);
  }
  AutoSizeBoardColumns(*sgdResults, sgdResults2);
  CarColumn = -1;
  // Counting down makes the leftmost "Nr" win: for the titles P, Nr, Name, Nr the index is first 3
  // and then 1. Without such a title it stays -1, and RowCar then finds no car for any row.
  for (int C = sgdResults->ColCount() - 1; C >= 0; --C)
    if (sgdResults->Cell(C, 0) == "Nr") CarColumn = C;
}

// Chooses the columns in three steps: the existing titles, cut or extended to five for two grids,
// then the fields file of the session code if there is one, and last the built-in set when fewer
// than three columns are left. Without a file, a grid that already has three or more columns keeps
// them.
void TF7::DefaultFieldSet(const TScoreboardSessionFacts& F) {
  pnlSessionInfo->show();
  const bool Two = ScoreboardTwoGrids(F);
  ResetSessionInfo(Two);
  if (Two) {
    std::vector<std::string> Keys = ColumnKeys();
    Keys.resize(5);
    SetColumnKeys(Keys);
    // FillGrids writes only cells for which the fill supplies a text, so old texts of the second
    // grid would otherwise remain visible when it is shown again.
    for (int R = 1; R < sgdResults2->RowCount(); ++R)
      for (int C = 0; C < sgdResults2->ColCount(); ++C) sgdResults2->SetCell(C, R, "");
    sgdResults2->show();
  } else {
    sgdResults2->hide();
  }
  // The most specific column file of the session code.
  const std::string File = FieldsFile(F.SessionCode);
  std::error_code Ec;
  if (std::filesystem::is_regular_file(File, Ec)) {
    std::ifstream In(File, std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    SetColumnKeys(ReadScoreboardFields(Bytes));
  }
  // An empty or nearly empty fields file also ends up here, since its titles have already been set
  // above.
  if (sgdResults->ColCount() < 3) {
    SetColumnKeys(ScoreboardDefaultFields(F));
    CarColumn = 1;
  }
}

void TF7::resizeEvent(QResizeEvent* Event) {
  TAnalysisWindow::resizeEvent(Event);
  FormResize();
}

void TF7::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  FormShow();
}

void TF7::hideEvent(QHideEvent* Event) {
  TAnalysisWindow::hideEvent(Event);
  // A board that is closed keeps its settings (not while it goes).
  if (!FDestroying && !Event->spontaneous()) try {
      SaveAtOnce();
    } catch (...) {
    }
}

// Ends the field choice when the focus leaves the chooser, and takes the double clicks of the
// panel and its logos. Returning true consumes a double click; otherwise one on a logo would go on
// to its parent, the panel, and switch the borders as well.
bool TF7::eventFilter(QObject* Watched, QEvent* Event) {
  // FChoosing limits this to an open choice. ChangeField clears it first, so the focus loss caused
  // by hiding the chooser does not run the change again.
  if (Event->type() == QEvent::FocusOut && (Watched == cbxFieldList || Watched == cbxFieldList->lineEdit()) &&
      FChoosing) {
    // Focus moving between the chooser and its own editor, or to its drop
    // down list, is no leaving.
    const QWidget* Now = QApplication::focusWidget();
    const bool ToList = static_cast<QFocusEvent*>(Event)->reason() == Qt::PopupFocusReason;
    if (!ToList && (!Now || (Now != cbxFieldList && Now != cbxFieldList->lineEdit()))) ChangeField();
  }
  if (Event->type() == QEvent::MouseButtonDblClick) {
    if (Watched == imgLogo1) {
      setDefaultLogo();
      return true;
    }
    if (Watched == imgLogo2) {
      imgLogo2DblClick();
      return true;
    }
    if (Watched == pnlSessionInfo) {
      toggleBorders();
      return true;
    }
  }
  return TAnalysisWindow::eventFilter(Watched, Event);
}

// Reached for double clicks that no child widget has taken, such as those on the strip that
// SetBorder leaves free around a borderless window.
void TF7::mouseDoubleClickEvent(QMouseEvent* Event) {
  toggleFullScreenMode();
  Event->accept();
}

// Reads the check marks anew for every update, so no second copy of the options has to be kept in
// step with the menu. The classes to leave out are derived from the class submenu and the team's
// class name, which is empty when the hook is missing.
TScoreboardOptions TF7::BoardOptions() {
  TScoreboardOptions O;
  O.ShowAllCars = Checked("mnuShowAll");
  O.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  O.AutoDisplayMode = Checked("mnuAutoDisplayMode");
  O.UncheckedClasses =
      ScoreboardExcludedClasses(Menus(), O.ExcludeOtherClasses, FHooks.TeamClassName ? FHooks.TeamClassName() : "");
  O.PositionPoints = PointsByPosition;
  return O;
}

// Brings the board up to date with the model. A hidden board returns at once and leaves
// FLastSessionCode alone, so a session change that happened meanwhile is still noticed at the
// first update after it is shown. The first call only records the session and the oval flag; later
// differences set ResetPending.
void TF7::UpdateBoard(bool Reset) {
  if (!isVisible()) return;
  TScoreboardOptions O = BoardOptions();
  bool Laid = false;
  {
    TModelReadGuard Guard;
    const TModelView& View = Guard.View();
    // A new session code or a change of the oval flag: the next rebuild
    // starts from an empty table.
    if (!FSeen || View.ViewSession().SessionCode != FLastSessionCode || View.Track().OvalTrack != FLastOval) {
      if (FSeen) Core.ResetPending = true;
      FSeen = true;
      FLastSessionCode = View.ViewSession().SessionCode;
      FLastOval = View.Track().OvalTrack;
    }
    // The guard ends with this block. SetupColumns and FillGrids change widgets and take guards of
    // their own, so they run after it.
    Laid = Core.Rebuild(View, O, Reset);
  }
  // Auto Display Mode orders the table by "P" again: the sort field, and so
  // the title's triangle, says so too.
  if (O.AutoDisplayMode && Sort.SortField != "P") {
    Sort.PreviousSortField = Sort.SortField;
    Sort.SortField = "P";
  }
  // New columns have to be in place before FillGrids, which takes its keys from the title row. The
  // flag's remembered name is cleared so that its picture is set again too.
  if (Laid) {
    FFlagImageName.clear();
    SetupColumns();
  }
  // O started from this same menu item, so the two can differ only when Rebuild has switched the
  // option on. The check mark then follows the option actually used.
  if (O.ShowAllCars && !Checked("mnuShowAll")) ::SetChecked(Menus(), "mnuShowAll", true);
  FillGrids();
}

// Works in two halves. The first, under the guard, has the texts made and copies into FLook and
// FCars what painting needs. The second writes rows, widths, panel and flag without the lock,
// because widget calls can trigger painting, resizing and further events.
void TF7::FillGrids() {
  TScoreboardGridText First, Second;
  First.Keys = ColumnKeys();
  Second.Keys = First.Keys;
  TScoreboardFillOptions O;
  O.TopRow = TopRow;
  O.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  O.ShowMinutes = Options.ShowMinutes;
  // The body rows the grid's height holds: measured with every car's row in
  // place (the grid counts the rows it has).
  {
    int Length = 0;
    {
      TModelReadGuard Guard;
      Length = static_cast<int>(Guard.View().ViewOrder().size());
    }
    // The grid is only enlarged here, for the measurement. The final number of rows is set further
    // down from the filled text, which may be smaller.
    if (sgdResults->RowCount() < Length + 1) sgdResults->SetRowCount(Length + 1);
    O.VisibleRows = sgdResults->VisibleRowCount();
  }
  O.ShowAsSpeed = Checked("mnuShowSpeed");
  O.TwoGrids = Checked("mnuAutoDisplayMode") && !sgdResults2->isHidden();
  TScoreboardPanel Panel;
  {
    TModelReadGuard Guard;
    const TModelView& View = Guard.View();
    O.TeamClass = View.TeamCarIndex() >= 0 ? View.TeamCar().ClassName : std::string();
    O.OrderLength = static_cast<int>(View.ViewOrder().size());
    const TSessionInfo& S = View.ViewSession();
    // Auto Display Mode, the run type, the series and the track must all fit for this row layout;
    // one mismatch gives the normal one.
    O.RowByPosition =
        Checked("mnuAutoDisplayMode") && S.RunType == "Q" && S.Series == "INDY" && !View.Track().OvalTrack;
    FillScoreboardGrids(Core.Table(), View, O, First, Second);
    Panel = ScoreboardPanelValues(View.ViewSession(), View.LiveSession(), View.Track().OvalTrack);
    // What painting reads until the next fill.
    const TSessionInfo& V = View.ViewSession();
    TScoreboardLookContext& X = FLook;
    X.TitleColor = Options.Paint.TitleColor;
    X.ShadedColor = Options.Paint.ShadedColor;
    X.TeamCarColor = Options.Paint.TeamCarColor;
    X.HighlightColor = Options.Paint.HighlightColor;
    X.RowsToShade = Options.Paint.RowsToShade;
    X.TeamCars = Options.Paint.TeamCars;
    X.HoldTime = Options.Paint.HoldTime;
    X.DefaultCarColor = ::DefaultCarColor;
    X.AlternateTireColor = ::AlternateTireColor;
    X.GridColor = FBackground;
    X.FontColor = FFontColor;
    X.ShadeRows = Checked("mnuShadeRows");
    X.AutoDisplayMode = Checked("mnuAutoDisplayMode");
    X.ShowAsSpeed = Checked("mnuShowSpeed");
    X.RunType = V.RunType;
    X.RunName = V.RunName;
    X.Series = V.Series;
    X.SessionCode = V.SessionCode;
    X.Oval = View.Track().OvalTrack;
    X.ElapsedSeconds = V.ElapsedSeconds;
    X.TimeFactor = V.TimeFactor;
    const auto& Order = View.ViewOrder();
    const auto& Cars = View.ViewCompetitors();
    X.OrderLength = static_cast<int>(Order.size());
    // The first place is at index 1 of the order, so at least two entries are needed before there
    // is a leader. The value is reset first: without a leader, or with an index outside the cars,
    // painting sees no time rather than that of the previous fill.
    X.LeaderElapsed.reset();
    if (Order.size() >= 2 && Order[1].CompetitorIndex >= 0 && static_cast<size_t>(Order[1].CompetitorIndex) < Cars.size())
      X.LeaderElapsed = Cars[static_cast<size_t>(Order[1].CompetitorIndex)].ElapsedTime;
    // The map is rebuilt in each fill and keyed by car number, which is how DrawCell gets from a
    // row to its car. Cars without a number are left out, and of two cars with the same number the
    // later one stays.
    FCars.clear();
    for (const TCompetitorInfo& C : Cars) {
      if (C.Number.empty()) continue;
      TScoreboardLookCar& L = FCars[C.Number];
      L = {C.Number, C.FirstName, C.TrackStatus, C.Status, C.ClassName, C.Rank, C.QualifyingPosition, C.FastTime,
           C.ElapsedTime, C.LapTime, C.CarColor, C.PenColor, GetClassColor(C.ClassName), C.PushToPassCount,
           C.PushToPassActive != 0, C.Live.PushToPassTime};
    }
  }
  // The widgets take only what the fill copied, without the lock.
  const int Line = Checked("mnuGridBorders") ? 1 : 0;
  for (TStringGrid* G : {sgdResults, sgdResults2}) G->SetGridLineWidth(Line);
  TScoreboardGridText* Texts[2] = {&First, &Second};
  TStringGrid* Grids[2] = {sgdResults, sgdResults2};
  for (int G = 0; G < 2; ++G) {
    if (G == 1 && !O.TwoGrids) break;
    Grids[G]->SetRowCount(Texts[G]->RowCount);
    // Counting starts at 1 because row 0 holds the titles. A cell without a value in the fill
    // keeps the text it has, which is different from a cell that is given an empty text.
    for (size_t R = 1; R < Texts[G]->Rows.size(); ++R)
      for (size_t C = 0; C < Texts[G]->Keys.size(); ++C)
        if (const auto& Text = Texts[G]->Rows[R][C]) Grids[G]->SetCell(static_cast<int>(C), static_cast<int>(R), *Text);
  }
  // Runs after the cells are written and before Autosize adds up the column widths, so the window
  // is sized for the widened columns.
  WidenColumnsToTexts(Texts, O.TwoGrids);
  const std::string Picture = ScoreboardFlagFile(Panel.Flag);
  // Compared by file name so that the pixmap is not set again in every fill while the flag stays
  // the same.
  if (Picture != FFlagImageName) {
    FFlagImageName = Picture;
    imgFlag->setPixmap(QPixmap::fromImage(FFlags[static_cast<size_t>(Panel.Flag)]));
  }
  auto Q = [](const std::string& S) { return QString::fromStdString(S); };
  valSession->setText(Q(Panel.Session));
  valSessionTime->setText(Q(Panel.SessionTime));
  valTimeToGo->setText(Q(Panel.TimeToGo));
  valGreenTime->setText(Q(Panel.GreenTime));
  valYellowTime->setText(Q(Panel.YellowTime));
  valYellowPeriods->setText(Q(Panel.YellowPeriods));
  valTimeOfDay->setText(Q(Panel.TimeOfDay));
  valTotalLaps->setText(Q(Panel.TotalLaps));
  labTimeToGo->setText(Q(Panel.TimeToGoCaption));
  labGreenTime->setText(Q(Panel.GreenCaption));
  labYellowTime->setText(Q(Panel.YellowCaption));
  labTotalLaps->setVisible(Panel.TotalLapsVisible);
  valTotalLaps->setVisible(Panel.TotalLapsVisible);
  // A change of layout goes through ResetSessionInfo, which also fits the width in the side
  // layout. Without a change the width is still fitted, because the values and captions just set
  // may have become longer. The strip has no fixed width to fit.
  if (Panel.StripLayout != FStripLayout)
    ResetSessionInfo(Panel.StripLayout);
  else if (!FStripLayout)
    FitPanelWidth();
  // "Autosize": the window as large as its grid.
  if (Checked("mnuAutosize") && isWindow() && !FFullScreen) {
    // The grid's left edge in the window (the session panel beside it
    // counts) and what the grid shows besides its cells (a scroll bar).
    int W = sgdResults->mapTo(this, QPoint(0, 0)).x() + sgdResults->width() - sgdResults->Viewport()->width() + 12,
        H = 50;
    // A shown cell takes its size and one pixel for its line, drawn or not.
    for (int C = 0; C < sgdResults->ColCount(); ++C)
      if (sgdResults->ColWidth(C) > 0) W += sgdResults->ColWidth(C) + std::max(Line, 1);
    for (int R = 0; R < sgdResults->RowCount(); ++R)
      if (sgdResults->RowHeight(R) > 0) H += sgdResults->RowHeight(R) + std::max(Line, 1);
    // A real change of size comes back through resizeEvent to FormResize, which writes the fields
    // file and sets Core.ResetPending.
    resize(W, H);
  }
  // The grids repaint after every fill: a cell whose look changed without
  // its text (a pit marker, a car colour, a flag dot, the sort triangle) too.
  for (TStringGrid* G : {sgdResults, sgdResults2}) G->InvalidateChangedLooks();
}

// The car number shown in a row, without surrounding blanks. The title row, a missing car column
// and a car column outside the grid all give an empty string, which the callers can treat as no
// car.
std::string TF7::RowCar(const TStringGrid& Grid, int Row) const {
  if (CarColumn < 0 || CarColumn >= Grid.ColCount() || Row < 1) return {};
  return Trim(Grid.Cell(CarColumn, Row));
}

// Paints one cell from FLook and FCars, so no model lock is taken however often the grid repaints.
// The new look is put together in L and moved into Look only at the end, so an exception on the
// way leaves Look as it was handed in.
void TF7::DrawCell(TStringGrid& Grid, int Col, int Row, TCellLook& Look) {
  try {
    TScoreboardLookContext X = FLook;
    X.HasCarColumn = CarColumn >= 0;
    X.SortIndexName = Sort.SortField;
    X.LastCrossingCar = Core.LastCrossingCar();
    // The chosen background belongs to the first grid only; cells of the second one use white.
    X.GridColor = &Grid == sgdResults ? FBackground : 0xFFFFFF;
    const auto Found = FCars.find(RowCar(Grid, Row));
    const TScoreboardLookCar* Car = Row > 0 && Found != FCars.end() ? &Found->second : nullptr;
    const TScoreboardLook Out =
        ScoreboardCellLook(Grid.Cell(Col, 0), Row, Grid.Cell(Col, Row), Grid.ColWidth(Col), Grid.RowHeight(Row), Car, X);
    if (!Out.Draw) {
      Look.Text.clear();
      Look.Background = X.GridColor;
      return;
    }
    TCellLook L;
    L.FontSize = Look.FontSize;
    L.Background = Out.Look.Background;
    L.TextColor = Out.Look.TextColor;
    L.Text = Out.Look.Text;
    L.Alignment = Out.Look.Alignment == TScoreboardAlign::Left     ? TCellAlign::Left
                  : Out.Look.Alignment == TScoreboardAlign::Center ? TCellAlign::Center
                                                                   : TCellAlign::Right;
    L.Indent = Out.Look.Indent;
    L.Shapes = Out.Look.Shapes;
    // The picture replaces the text only when it has been loaded. Otherwise the cell keeps the
    // text and shapes set above.
    if (!Out.EnginePicture.empty() && FHooks.DataFolder) {
      const TCellPicture P =
          LoadCellPicture(FHooks.DataFolder() + "images/" + CleanFileName(Out.EnginePicture) + ".png");
      if (P.State == TCellPictureState::Loaded) {
        L.Picture = P.Image;
        L.PicturePlace = TPicturePlace::Centred;
        L.Text.clear();
      }
    }
    Look = std::move(L);
  } catch (const std::exception&) {
    // The cell stays as far as it was drawn.
  }
}

// Handles a released button: it remembers the cell for the column commands, saves after work on
// the title row, and on a left click in a car's row reacts to Ctrl and Shift. In the car column
// Ctrl edits the two colours and Shift switches the car's selection; Ctrl in any column of the row
// passes the car to the time cards.
void TF7::sgdResultsMouseUp(TStringGrid& Grid, Qt::MouseButton Button, Qt::KeyboardModifiers Keys, int Col, int Row) {
  ClickedCol = Col;
  ClickedRow = Row;
  // Comes before the test of the button and the row, so a release over the titles, such as after
  // dragging a column's width, stores the layout.
  if (Row == 0) SaveAtOnce();
  if (Col < 0 || Row <= 0 || Button != Qt::LeftButton) return;
  const bool Ctrl = Keys & Qt::ControlModifier, Shift = Keys & Qt::ShiftModifier;
  const std::string Number = RowCar(Grid, Row);
  if (Col == CarColumn && !Number.empty()) {
    bool Found = false;
    uint32_t CarColour = 0, PenColour = 0;
    {
      TModelReadGuard Guard;
      const TModelView& View = Guard.View();
      if (static_cast<size_t>(Row) <= View.ViewOrder().size() - 1)
        for (const TCompetitorInfo& C : View.ViewCompetitors())
          if (C.Number == Number) {
            Found = true;
            CarColour = C.CarColor;
            PenColour = C.PenColor;
          }
    }
    if (Found && Ctrl && FHooks.Prompts) {
      // The dialogs before the write, never under the lock.
      const QString Caption = windowTitle();
      setWindowTitle("Change Car Color");
      FHooks.Prompts->ColorDialog(CarColour);
      setWindowTitle("Change Outline Color");
      FHooks.Prompts->ColorDialog(PenColour);
      // The car is searched again by number because the list may have changed while the dialogs
      // were open, so nothing from the first search is reused. The copy lets SaveCarColors run
      // after the lock is released.
      std::optional<TCompetitorInfo> Copy;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        if (ViewCompetitors)
          for (TCompetitorInfo& C : *ViewCompetitors)
            if (C.Number == Number) {
              C.CarColor = CarColour;
              C.PenColor = PenColour;
              Copy = C;
              break;
            }
      }
      if (Copy) SaveCarColors(*Copy);
      setWindowTitle("F7 - _Scoreboard");
      (void)Caption;
    }
    if (Found && Shift) {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      if (ViewCompetitors)
        for (TCompetitorInfo& C : *ViewCompetitors)
          if (C.Number == Number) {
            C.Selected = C.Selected ? 0 : 1;
            break;
          }
    }
  }
  if (Ctrl && CarColumn >= 0 && !Number.empty())
    if (ITimeCards* Cards = Service<ITimeCards>())
      if (!Cards->AddCars(Number)) Cards->ShowTimeCard(Number);
}

// A double click on a title sorts the table by that column and refills the grids; one on a car's
// row opens its time card. ClickedCol and ClickedRow have been set by the caller. The title "POS"
// is sorted as "P".
void TF7::sgdResultsDblClick(TStringGrid& Grid) {
  if (ClickedRow == 0 && ClickedCol >= 0 && ClickedCol < Grid.ColCount()) {
    const std::string Title = Grid.Cell(ClickedCol, 0) == "POS" ? std::string("P") : Grid.Cell(ClickedCol, 0);
    // A failure to build the index keeps the current one.
    try {
      SelectIndex(Core.Table(), Title);
    } catch (const std::exception&) {
    }
    FillGrids();
    return;
  }
  if (ClickedRow > 0) try {
      if (ITimeCards* Cards = Service<ITimeCards>()) Cards->ShowTimeCard(RowCar(Grid, ClickedRow));
    } catch (const std::exception&) {
    }
}

// Turns the general name "F7" or an empty one into the board's own section, so board 2 reads and
// writes "TimingWindow_2". Any other name passes unchanged, which lets a caller store a board
// under a section of its choice.
std::string TF7::BoardSection(const std::string& Section) const {
  return Section.empty() || Section == "F7" ? "TimingWindow_" + std::to_string(Tag) : Section;
}

int32_t TF7::BoardDecimals() const {
  TModelReadGuard Guard;
  return Guard.View().ViewSession().Decimals;
}

void TF7::SetBoardFont(const QFont& F) {
  setFont(F);
  sgdResults->setFont(F);
  sgdResults2->setFont(F);
  // A text height of 16 with RowSpace 0 gives rows of 18 pixels. RowSpace comes from the settings
  // and may be negative, hence the lower limit of 1.
  const int Height = QFontMetrics(F).size(0, "X").height() + RowSpace + 2;
  for (TStringGrid* G : {sgdResults, sgdResults2}) G->SetDefaultRowHeight(std::max(1, Height));
}

// The colour is needed twice: FBackground is what DrawCell uses behind the cells, and the
// palette's Base role colours the area that no cell covers.
void TF7::SetBackground(uint32_t Colour) {
  FBackground = Colour;
  QPalette P = sgdResults->palette();
  P.setColor(QPalette::Base, ToQColor(Colour));
  sgdResults->setPalette(P);
  sgdResults->Invalidate();
}

QFont TF7::SessionFont() const { return pnlSessionInfo->font(); }

void TF7::SetSessionFont(const QFont& F) {
  pnlSessionInfo->setFont(F);
  ApplyPanelLooks();
}

// Each label gets its own copy of the panel's font with its own weight, so labels no longer follow
// the panel by themselves. This has to run again after every change of the panel's font. Captions
// are plain and values bold, with green and yellow times in their colours.
void TF7::ApplyPanelLooks() {
  const QFont F = pnlSessionInfo->font();
  const auto Look = [&F](QLabel* L, const char* Colour, bool Bold) {
    QFont LF = F;
    LF.setBold(Bold);
    L->setFont(LF);
    L->setStyleSheet(QString("color: %1").arg(Colour));
  };
  for (QLabel* L : {labSession, labSessionTime, labTimeOfDay, labTotalLaps}) Look(L, "#c0c0c0", false);
  Look(valSession, "#000000", true);
  for (QLabel* L : {valSessionTime, valTimeOfDay, valTotalLaps, valTimeToGo}) Look(L, "#000000", true);
  Look(labTimeToGo, "#000000", false);
  Look(labGreenTime, "#008000", false);
  Look(valGreenTime, "#008000", true);
  for (QLabel* L : {labYellowTime, labYellowPeriods}) Look(L, "#808000", false);
  for (QLabel* L : {valYellowTime, valYellowPeriods}) Look(L, "#808000", true);
}

// Switches the window frame; docked windows are left alone as they have none. Bringing the border
// back also ends full screen mode, so Autosize works again. Removing it does not set FFullScreen,
// which is done by mnuFullScreenClick alone.
void TF7::SetBorder(bool On) {
  if (!isWindow()) return;
  const bool Shown = isVisible();
  if (On) FFullScreen = false;
  setWindowFlag(Qt::FramelessWindowHint, !On);
  // Without a border the grid and the panel leave a strip of the window's
  // own surface along its edges: its double click brings the border back.
  const int Edge = On ? 0 : kSurfaceEdge;
  layout()->setContentsMargins(Edge, Edge, Edge, Edge);
  // Changing window flags hides a widget in Qt, so a window that was visible has to be shown
  // again.
  if (Shown) show();
}

// Applies the check marks as a whole. The columns come first because FillGrids reads its keys from
// them, and the border is taken from mnuHideBorders, so a frame changed in another way is brought
// back in line with that item here.
void TF7::toggleMenuItem() {
  SetupColumns();
  FillGrids();
  SetBorder(!Checked("mnuHideBorders"));
  ApplyPanelLooks();
}

// The frameless flag is handed over directly as the wish for a border: a window without one gets
// it, and a window with one loses it.
void TF7::toggleBorders() { SetBorder(windowFlags().testFlag(Qt::FramelessWindowHint)); }

void TF7::toggleFullScreenMode() {
  if (!isWindow()) return;
  if (windowFlags().testFlag(Qt::FramelessWindowHint)) {
    SetBorder(true);
    showNormal();
  } else {
    SetBorder(false);
    showMaximized();
  }
}

// Covers the window's whole screen without a frame. Unlike toggleFullScreenMode it sets the
// geometry itself and does not maximise the window. Checking mnuHideBorders matters, as the next
// toggleMenuItem would otherwise restore the frame.
void TF7::mnuFullScreenClick() {
  if (!isWindow()) return;
  QScreen* Screen = screen() ? screen() : QGuiApplication::primaryScreen();
  SetBorder(false);
  if (Screen) setGeometry(Screen->geometry());
  FFullScreen = Screen != nullptr;
  ::SetChecked(Menus(), "mnuHideBorders", true);
}

void TF7::setSessionFont() {
  if (!FHooks.Prompts) return;
  const QFont Current = pnlSessionInfo->font();
  TFontChoice F;
  F.Name = Current.family().toStdString();
  // A font set in pixels reports a point size of -1, as the panel's first font does, and the
  // dialog then starts at 13.
  F.Size = Current.pointSize() > 0 ? Current.pointSize() : 13;
  F.Style = Current.bold() ? fsBold : 0;
  if (!FHooks.Prompts->FontDialog(F)) return;
  QFont Chosen(QString::fromStdString(F.Name), F.Size);
  Chosen.setBold(F.Style & fsBold);
  Chosen.setItalic(F.Style & fsItalic);
  SetSessionFont(Chosen);
  SetupColumns();
}

// With a TopRow of 0 or less the user scrolls and gets a scroll bar when needed. A positive value
// goes to the fill as the top row, and the bar is switched off.
void TF7::ApplyTopRow() {
  sgdResults->View()->setVerticalScrollBarPolicy(TopRow <= 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TF7::mnuTopRowClick() {
  if (!FHooks.Prompts) return;
  const std::string Answer = FHooks.Prompts->InputBox("Top Row", "Top Row", std::to_string(TopRow));
  // An answer that is not a usable number keeps the present value, and the caption and the grid
  // are then simply refreshed with it.
  if (const std::optional<int32_t> N = ReadTopRow(Answer)) TopRow = *N;
  ApplyTopRow();
  ::SetCaption(Menus(), "mnuTopRow", TopRowCaption(TopRow));
  FillGrids();
}

// Handles a click in the class menu. The class names are collected under the guard, but the menu
// is changed after it is released. ResetPending makes the following rebuild start from an empty
// table, and on a hidden board it stays set until the board is updated again.
void TF7::UpdateMenuItem(const std::string& Item) {
  std::vector<std::string> Classes;
  {
    TModelReadGuard Guard;
    for (const auto& C : Guard.View().ClassList()) Classes.push_back(C.Name);
  }
  const TMenuItem Sub = Menus().Find("mnuClasses");
  ScoreboardClassClick(Menus(), Item, Sub != NoMenuItem && Menus().Visible(Sub), Classes.size(),
                       Checked("mnuExcludeOtherClasses"));
  AutoSizeBoardColumns(*sgdResults, sgdResults2);
  Core.ResetPending = true;
  UpdateBoard(false);
}

// Does more than its name says: each resize, each SaveSettings and each column deletion writes the
// current titles over the fields file of the live session code. The titles must therefore be
// complete before any of these run. Without a data folder nothing is written, but the window
// position is still noted and the next rebuild starts afresh.
void TF7::FormResize() {
  // The title row into the column file of the session code (a file that
  // cannot be written is skipped).
  std::string Code;
  {
    TModelReadGuard Guard;
    Code = Guard.View().LiveSession().SessionCode;
  }
  if (FHooks.DataFolder && !FHooks.DataFolder().empty()) {
    const std::string File = FieldsFile(Code);
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    if (Out) Out << WriteScoreboardFields(ColumnKeys());
  }
  if (isWindow()) WindowPosition = geometry();
  Core.ResetPending = true;
}

// Together with SetColumns this allows a column change to be made on a plain list of titles and
// widths instead of in the grids. InsertColumn and DeleteColumn read the list, alter it and write
// it back.
std::vector<TScoreboardColumn> TF7::Columns() const {
  std::vector<TScoreboardColumn> Out;
  for (int C = 0; C < sgdResults->ColCount(); ++C) Out.push_back({sgdResults->Cell(C, 0), sgdResults->ColWidth(C)});
  return Out;
}

void TF7::SetColumns(const std::vector<TScoreboardColumn>& Columns) {
  std::vector<std::string> Keys;
  for (const TScoreboardColumn& C : Columns) Keys.push_back(C.Title);
  // The titles go first because they set the number of columns; only then do all the widths have a
  // column to go to.
  SetColumnKeys(Keys);
  for (TStringGrid* G : {sgdResults, sgdResults2})
    for (size_t C = 0; C < Columns.size(); ++C) G->SetColWidth(static_cast<int>(C), Columns[C].Width);
}

void TF7::FindCarColumn() {
  CarColumn = ScoreboardCarColumn(ColumnKeys());
  // The repaint is needed because DrawCell finds a row's car through CarColumn, so colours may
  // change although no text did.
  sgdResults->Viewport()->update();
}

// ClickedCol takes the index returned for the new column, and EditColumn then opens the chooser
// over it. The column must be in the grid by then, as EditColumn checks the index against
// ColCount. Nothing is saved here; ChangeField does that when the choice ends.
void TF7::InsertColumn() {
  std::vector<TScoreboardColumn> Cols = Columns();
  ClickedCol = ScoreboardInsertColumn(Cols, ClickedCol, sgdResults->DefaultColWidth());
  SetColumns(Cols);
  FindCarColumn();
  EditColumn();
}

// Places the field chooser over the clicked title and gives it the focus. The change itself is
// made by ChangeField once the focus leaves. An index outside the grid, such as -1 after the last
// column was deleted, does nothing.
void TF7::EditColumn() {
  if (ClickedCol < 0 || ClickedCol >= sgdResults->ColCount()) return;
  QRect Cell = sgdResults->CellRect(ClickedCol, 0);
  // A column at or beyond the grid's left edge: the window widens to show
  // every column first.
  if (isWindow() && !isMaximized() && (Cell.isEmpty() || Cell.left() <= 0)) {
    int Sum = 0;
    for (int C = 0; C < sgdResults->ColCount(); ++C) Sum += sgdResults->ColWidth(C);
    // The part of the window beside the cells is kept and the sum of the columns added to it. The
    // cell's rectangle must be read again afterwards, since the resize can move or reveal it.
    const int Frame = width() - sgdResults->Viewport()->width();
    resize(Frame + Sum, height());
    Cell = sgdResults->CellRect(ClickedCol, 0);
  }
  // The chooser is a child of the window, not of the grid, so the cell's corner is converted from
  // viewport to window coordinates. A cell that still has no rectangle places it at the viewport's
  // corner.
  const QPoint At = sgdResults->Viewport()->mapTo(this, Cell.isEmpty() ? QPoint(0, 0) : Cell.topLeft());
  cbxFieldList->setFont(sgdResults->font());
  cbxFieldList->setEditText(QString::fromStdString(sgdResults->Cell(ClickedCol, 0)));
  const int Points = std::max(1, sgdResults->font().pointSize());
  // Narrow columns get a usable editor: with a 9 point font it is at least 90 pixels wide, even
  // over a column of 30.
  cbxFieldList->setGeometry(At.x(), At.y(), std::max(sgdResults->ColWidth(ClickedCol), 10 * Points),
                            cbxFieldList->sizeHint().height());
  FChoosing = true;
  cbxFieldList->show();
  cbxFieldList->raise();
  cbxFieldList->setFocus();
  if (sgdResults->Cell(ClickedCol, 0) == "Nr") CarColumn = ClickedCol;
}

// Ends a choice and takes the text over as the title in both grids. A text that
// ScoreboardFieldChosen rejects deletes the column instead. The fields file and the settings are
// written in either case, also when ClickedCol no longer lies in the grid.
void TF7::ChangeField() {
  if (!FChoosing) return;
  // Cleared before anything else, because hiding the chooser below makes it lose the focus, and
  // that event leads back to this method.
  FChoosing = false;
  if (ClickedCol >= 0 && ClickedCol < sgdResults->ColCount()) {
    const std::string Text = cbxFieldList->currentText().toStdString();
    if (!ScoreboardFieldChosen(Text, ScoreboardFieldList())) {
      DeleteColumn();
    } else {
      for (TStringGrid* G : {sgdResults, sgdResults2})
        if (ClickedCol < G->ColCount()) G->SetCell(ClickedCol, 0, Text);
      FindCarColumn();
    }
  }
  cbxFieldList->hide();
  SaveFields(false);
  SaveAtOnce();
}

void TF7::DeleteColumn() {
  std::vector<TScoreboardColumn> Cols = Columns();
  if (!ScoreboardDeleteColumn(Cols, ClickedCol)) return;
  SetColumns(Cols);
  FindCarColumn();
  // After the last of 5 columns is removed, ClickedCol is 4 and ColCount is 4, so the index is
  // dropped. For any other column it stays and now points to the one that moved into its place.
  if (ClickedCol >= sgdResults->ColCount()) ClickedCol = -1;
  SaveAtOnce();
  FormResize();
}

// Writes the titles to the fields file of the live session code, or with Dialog set to a file the
// user picks, with that file as the suggestion. Cancelling writes nothing. Without the dialog an
// empty data folder ends the method, as there would be no proper place for the file.
void TF7::SaveFields(bool Dialog) {
  const std::string Folder = FHooks.DataFolder ? FHooks.DataFolder() : std::string();
  std::string Code;
  {
    TModelReadGuard Guard;
    Code = Guard.View().LiveSession().SessionCode;
  }
  std::string File = FieldsFile(Code);
  if (Dialog) {
    if (!FHooks.Prompts) return;
    TFileRequest R;
    R.Caption = "Save Fields";
    R.Folder = Folder;
    R.FileName = File;
    R.Filter = "Fields (*.fields);;All Files (*)";
    R.DefaultExt = "fields";
    if (!FHooks.Prompts->SaveFileDialog(R, File)) return;
  } else if (Folder.empty()) {
    return;
  }
  std::ofstream Out(File, std::ios::binary | std::ios::trunc);
  if (Out) Out << WriteScoreboardFields(ColumnKeys());
}

void TF7::LoadFields() {
  std::string File;
  if (FHooks.Prompts) {
    TFileRequest R;
    R.Caption = "Load Fields";
    R.Folder = FHooks.DataFolder ? FHooks.DataFolder() : std::string();
    R.Filter = "Fields (*.fields);;All Files (*)";
    R.DefaultExt = "fields";
    if (FHooks.Prompts->OpenFileDialog(R, File)) {
      std::ifstream In(File, std::ios::binary);
      std::error_code Ec;
      // Both tests are needed, since on some systems a folder can be opened as a stream without an
      // error.
      if (!In || !std::filesystem::is_regular_file(File, Ec)) {
        // The columns stay; the save below is made all the same.
        FHooks.Prompts->ShowMessage("Cannot open " + File, TMessageKind::Error);
      } else {
        const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        SetColumnKeys(ReadScoreboardFields(Bytes));
        AutoSizeBoardColumns(*sgdResults, sgdResults2);
        FindCarColumn();
      }
    }
  }
  SaveAtOnce();
}

// Replaces the titles by those of the session results. Widths and the car column are brought in
// line before the save, because SaveSettings stores the widths together with the titles.
void TF7::CopyFieldsfromSessionResults() {
  if (!SessionResultsTitles) return;
  SetColumnKeys(SessionResultsTitles());
  AutoSizeBoardColumns(*sgdResults, sgdResults2);
  FindCarColumn();
  SaveAtOnce();
}

// Saves to the main settings file without a question. The name "F7" is turned into this board's
// own section by BoardSection, so boards do not overwrite each other. Without a settings base
// nothing is saved.
void TF7::SaveAtOnce() {
  const std::string Base = FHooks.SettingsBase ? FHooks.SettingsBase() : std::string();
  if (Base.empty()) return;
  SaveSettings(nullptr, Base + ".ini", "F7");
}

// Restores the board from a section, using the caller's ini when one is given and opening the file
// itself otherwise. A key that is absent mostly keeps the present value, as that is passed as the
// default. The order matters: placement, checks and fonts first, then columns and widths, and last
// toggleMenuItem, which puts the loaded options into effect.
void TF7::LoadSettings(const IniFile* Given, const std::string& FileName, const std::string& GivenSection) {
  std::unique_ptr<IniFile> Own;
  if (!Given) {
    Own = std::make_unique<IniFile>(SettingsFileName(FileName));
    Given = Own.get();
  }
  const IniFile& Ini = *Given;
  const std::string S = BoardSection(GivenSection);
  // While the window is maximised its normal placement serves as the default, so the size of the
  // screen is not taken for the size to return to.
  const QRect G = isMaximized() ? normalGeometry() : geometry();
  if (isWindow()) {
    setGeometry(Ini.ReadInteger(S, "Left", G.left()), Ini.ReadInteger(S, "Top", G.top()),
                Ini.ReadInteger(S, "Width", G.width()), Ini.ReadInteger(S, "Height", G.height()));
    KeepOnDesktop();
  }
  ::LoadMenuChecks(&ppmMenu, Ini, S);
  if (Ini.ReadBool(S, "Maximized", false) && isWindow()) showMaximized();
  QFont F = font();
  F.setFamily(QString::fromStdString(Ini.ReadString(S, "FontName", F.family().toStdString())));
  F.setPointSize(std::max(1, Ini.ReadInteger(S, "FontSize", F.pointSize() > 0 ? F.pointSize() : 9)));
  FFontColor = static_cast<uint32_t>(Ini.ReadInteger(S, "FontColor", static_cast<int32_t>(FFontColor)));
  SetBackground(static_cast<uint32_t>(Ini.ReadInteger(S, "Background", static_cast<int32_t>(FBackground))));
  QFont P = pnlSessionInfo->font();
  P.setFamily(QString::fromStdString(Ini.ReadString(S, "SessionFontName", P.family().toStdString())));
  const int PanelSize = P.pointSize() > 0 ? P.pointSize() : 13;
  P.setPointSize(std::max(1, Ini.ReadInteger(S, "SessionFontSize", PanelSize)));
  pnlSessionInfo->setFont(P);
  SetBoardFont(F);
  {
    // The window's own section: its form state (the routines read a copy).
    IniFile Copy;
    Copy.LoadFromString(Ini.ToString());
    LoadFormState(*this, Copy, FolderOf(Ini.FileName()));
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    KeepOnDesktop();
  }
  RowSpace = Ini.ReadInteger(S, "RowSpace", RowSpace);
  // The row height is worked out again because SetBoardFont ran above with the RowSpace from
  // before this load.
  const int Height = QFontMetrics(sgdResults->font()).size(0, "X").height() + RowSpace + 2;
  for (TStringGrid* Grid : {sgdResults, sgdResults2}) Grid->SetDefaultRowHeight(std::max(1, Height));
  const std::string Columns = Ini.SectionExists(S) ? S : std::string("SessionResults");
  const std::vector<std::string> Current = ColumnKeys();
  const int Count = Ini.ReadInteger(Columns, "ColCount", static_cast<int>(Current.size()));
  std::vector<std::string> Keys;
  std::vector<int> Widths;
  for (int I = 0; I < Count; ++I) {
    const std::string Def = static_cast<size_t>(I) < Current.size() ? Current[static_cast<size_t>(I)] : std::string();
    std::string Title = Ini.ReadString(Columns, "ColumnTitle_" + std::to_string(I), Def);
    // A stored title "LastTime" is read as the column "LapTime", and the next save writes it under
    // that name.
    if (Title == "LastTime") Title = "LapTime";
    Keys.push_back(Title);
    const int Width = I < sgdResults->ColCount() ? sgdResults->ColWidth(I) : sgdResults->DefaultColWidth();
    Widths.push_back(Ini.ReadInteger(Columns, "ColumnWidth_" + std::to_string(I), Width));
  }
  SetColumnKeys(Keys);
  for (TStringGrid* Grid : {sgdResults, sgdResults2})
    for (size_t I = 0; I < Widths.size(); ++I) Grid->SetColWidth(static_cast<int>(I), Widths[I]);
  TopRow = Ini.ReadInteger(Columns, "TopRow", 0);
  // Without a given ini, Ini refers to the object destroyed here, so nothing after this line may
  // read from it.
  Own.reset();
  ApplyTopRow();
  Core.ResetPending = true;
  toggleMenuItem();
  if (isVisible()) UpdateBoard(false);
}

// Writes the board into its section. With a given ini only its contents change and the caller has
// to write the file; only an ini opened here is written to disk at the end. FormResize comes
// first, so each save also updates the fields file.
void TF7::SaveSettings(IniFile* Given, const std::string& FileName, const std::string& GivenSection) {
  FormResize();
  std::unique_ptr<IniFile> Own;
  if (!Given) {
    Own = std::make_unique<IniFile>(SettingsFileName(FileName));
    Given = Own.get();
  }
  IniFile& Ini = *Given;
  const std::string S = BoardSection(GivenSection);
  const bool Maximized = isMaximized();
  Ini.WriteBool(S, "Maximized", Maximized);
  WriteFormState(*this, Ini, true, FolderOf(Ini.FileName()));
  const std::string OwnName = objectName().isEmpty() ? Traits().FormName : objectName().toStdString();
  // A docked window writes its site but no placement, so the keys of its last free position are
  // not overwritten and can be used when it is undocked.
  if (Docked()) {
    Ini.WriteBool(OwnName, "Docked", true);
    std::string Site;
    if (TDockSite* D = DockSiteOf(*this); D && D->Widget()) Site = D->Widget()->objectName().toStdString();
    Ini.WriteString(OwnName, "DockSite", Site);
  } else {
    Ini.WriteBool(OwnName, "Docked", false);
    // The normal placement, also while maximised.
    const QRect G = Maximized ? normalGeometry() : geometry();
    Ini.WriteInteger(S, "Left", G.left());
    Ini.WriteInteger(S, "Top", G.top());
    Ini.WriteInteger(S, "Width", G.width());
    Ini.WriteInteger(S, "Height", G.height());
  }
  Ini.WriteString(S, "FontName", font().family().toStdString());
  Ini.WriteInteger(S, "FontSize", font().pointSize());
  Ini.WriteString(S, "SessionFontName", pnlSessionInfo->font().family().toStdString());
  Ini.WriteInteger(S, "SessionFontSize", pnlSessionInfo->font().pointSize());
  Ini.WriteInteger(S, "RowSpace", RowSpace);
  // Colours are unsigned but the ini stores signed numbers. The bits survive both casts:
  // 0xFF000000 is written as -16777216 and becomes 0xFF000000 again in LoadSettings.
  Ini.WriteInteger(S, "FontColor", static_cast<int32_t>(FFontColor));
  Ini.WriteInteger(S, "Background", static_cast<int32_t>(FBackground));
  Ini.WriteInteger(S, "RowsToShade", Options.Paint.RowsToShade);
  ::SaveMenuChecks(&ppmMenu, Ini, S);
  const std::vector<std::string> Keys = ColumnKeys();
  // The number of columns is stored because the readers loop up to it. Titles with higher numbers,
  // left from a time with more columns, are thus not read.
  Ini.WriteInteger(S, "ColCount", static_cast<int>(Keys.size()));
  for (size_t I = 0; I < Keys.size(); ++I) {
    Ini.WriteString(S, "ColumnTitle_" + std::to_string(I), Keys[I]);
    Ini.WriteInteger(S, "ColumnWidth_" + std::to_string(I), sgdResults->ColWidth(static_cast<int>(I)));
  }
  Ini.WriteInteger(S, "TopRow", TopRow);
  if (Own) {
    std::string Error;
    if (!Own->UpdateFile(&Error) && FHooks.Prompts) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
  }
}

// Copies this board's options, columns and fonts to the other boards and saves each one. Skipping
// itself is needed, as the list may contain this board. Only the top level of the menu is copied,
// so the checks inside the class submenu stay as they are on each board.
void TF7::mnuApplyToAllClick() {
  if (!OtherBoards) return;
  const QList<QAction*> Mine = ppmMenu.actions();
  for (TF7* Other : OtherBoards()) {
    if (!Other || Other == this) continue;
    const QList<QAction*> Theirs = Other->ppmMenu.actions();
    for (qsizetype I = 0; I < std::min(Mine.size(), Theirs.size()); ++I)
      if (Theirs[I]->isCheckable()) Theirs[I]->setChecked(Mine[I]->isChecked());
    Other->toggleMenuItem();
    // The titles are set after toggleMenuItem, because that lays the other board's columns out
    // from its own settings and would replace them. The save at the end then stores the copied
    // ones.
    Other->SetColumnKeys(ColumnKeys());
    Other->SetBoardFont(font());
    Other->SetSessionFont(pnlSessionInfo->font());
    AutoSizeBoardColumns(*Other->sgdResults, Other->sgdResults2);
    Other->SaveSettings(nullptr, "", "F7");
  }
}

// Lets the user choose a picture for a logo and remembers its path under Key. The path is stored
// only when the picture loads, so a file that is no image changes neither the label nor the
// setting. The ini is read anew for each call, so the write is based on the file's present
// contents.
void TF7::PickLogo(QLabel& Logo, const char* Key) {
  if (!FHooks.Prompts) return;
  IniFile Ini(SettingsFileName());
  TFileRequest R;
  R.Caption = "Open Picture";
  R.FileName = Ini.ReadString("F7", Key, "");
  R.Filter = "Pictures (*.bmp *.png *.jpg *.jpeg);;All files (*)";
  std::string Chosen = R.FileName;
  if (FHooks.Prompts->OpenFileDialog(R, Chosen)) {
    QImage Picture;
    if (Picture.load(QString::fromStdString(Chosen))) {
      Logo.setPixmap(QPixmap::fromImage(Picture));
      Logo.show();
      Ini.WriteString("F7", Key, Chosen);
    }
  }
  std::string Error;
  if (!Ini.UpdateFile(&Error)) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
}

void TF7::setDefaultLogo() { PickLogo(*imgLogo1, "Logo1"); }
void TF7::imgLogo2DblClick() { PickLogo(*imgLogo2, "Logo2"); }

// Switches the panel between a strip above the grids and a column beside them by turning the two
// box layouts. The casts rely on the constructor having created both as QBoxLayout, so a different
// layout class there would break this method.
void TF7::ResetSessionInfo(bool Strip) {
  FStripLayout = Strip;
  auto* Main = static_cast<QBoxLayout*>(layout());
  auto* Panel = static_cast<QBoxLayout*>(pnlSessionInfo->layout());
  if (Strip) {
    Main->setDirection(QBoxLayout::TopToBottom);
    Panel->setDirection(QBoxLayout::LeftToRight);
    // The side layout fixes the panel's width, which sets its minimum and maximum. Both limits
    // have to be lifted, or the strip would stay as narrow as the column was.
    pnlSessionInfo->setMinimumWidth(0);
    pnlSessionInfo->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    Main->setDirection(QBoxLayout::LeftToRight);
    Panel->setDirection(QBoxLayout::TopToBottom);
    FitPanelWidth();
  }
}

void TF7::FitPanelWidth() {
  // As wide as the widest of the logos and of the captions and values it
  // shows ("Yellow Laps/Time" in a race), plus 10.
  int Width = std::max(imgLogo1->sizeHint().width(), imgLogo2->isVisible() ? imgLogo2->sizeHint().width() : 0);
  for (const QLabel* L : {labSession, valSession, labSessionTime, valSessionTime, labTimeToGo, valTimeToGo, labGreenTime,
                          valGreenTime, labYellowTime, valYellowTime, labYellowPeriods, valYellowPeriods, labTimeOfDay,
                          valTimeOfDay, labTotalLaps, valTotalLaps})
    if (!L->isHidden()) {
      // The label's text with its own margins and frame.
      const QMargins M = L->contentsMargins();
      const int Text = L->fontMetrics().horizontalAdvance(L->text()) + M.left() + M.right() + 2 * L->margin() +
                       std::max(0, L->indent());
      Width = std::max(Width, Text);
    }
  // The panel's layout keeps its margins beside the labels.
  if (const QLayout* Panel = pnlSessionInfo->layout()) {
    const QMargins M = Panel->contentsMargins();
    Width += M.left() + M.right();
  }
  const QMargins Frame = pnlSessionInfo->contentsMargins();
  Width += Frame.left() + Frame.right();
  // With 18 pixels of margins, a text of 150 gives 150 + 18 + 10 = 178, while one of 100 gives 128
  // and is raised to the minimum of 158.
  Width = std::max(Width + 10, 158);
  // The width is set only when it differs, which spares a new layout in each fill.
  if (pnlSessionInfo->minimumWidth() != Width || pnlSessionInfo->maximumWidth() != Width)
    pnlSessionInfo->setFixedWidth(Width);
}

void TF7::WidenColumnsToTexts(TScoreboardGridText* const* Texts, bool TwoGrids) {
  // A column set up while its texts were short ("" or ".657") widens to
  // the widest text the fill wrote ("1:05.376"); it never narrows here.
  const QFontMetrics M(sgdResults->font());
  for (int C = 0; C < sgdResults->ColCount(); ++C) {
    // A width of 0 marks a hidden column, and widening it would bring it back into view.
    if (sgdResults->ColWidth(C) <= 0) continue;
    int W = 0;
    for (int G = 0; G < (TwoGrids ? 2 : 1); ++G)
      for (size_t R = 1; R < Texts[G]->Rows.size(); ++R)
        if (static_cast<size_t>(C) < Texts[G]->Rows[R].size())
          if (const auto& Text = Texts[G]->Rows[R][static_cast<size_t>(C)]; Text && !Text->empty())
            W = std::max(W, M.horizontalAdvance(QString::fromStdString(*Text)) + 10);
    // For a column of 40 pixels a text of 52 asks for 62 and widens it, while a text of 25 asks
    // for 35 and changes nothing. The second grid takes the same width, so the two halves stay
    // aligned.
    if (W <= sgdResults->ColWidth(C)) continue;
    sgdResults->SetColWidth(C, W);
    if (TwoGrids && C < sgdResults2->ColCount()) sgdResults2->SetColWidth(C, W);
  }
}

// Shows the picture named after the series as the first logo. The name goes through CleanFileName
// because it becomes part of a path. An empty folder or name, or a missing file, keeps the present
// logo.
void TF7::LoadSeriesLogo(const std::string& Series) {
  const std::string Folder = FHooks.DataFolder ? FHooks.DataFolder() : std::string();
  const std::string Name = CleanFileName(Series);
  if (Folder.empty() || Name.empty()) return;
  const std::string Path = Folder + "images/" + Name + ".bmp";
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(Path, Ec)) return;
  QImage Logo;
  // A picture that does not load leaves the logo as it was.
  if (Logo.load(QString::fromStdString(Path))) imgLogo1->setPixmap(QPixmap::fromImage(Logo));
}

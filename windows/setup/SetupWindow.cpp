/*
 * Builds the setup dialog's tab pages in code and ties their controls by name to the states
 * TSetupCore holds. A user's action runs from the widget's signal to the core: the handler stores
 * the new value in the named state, calls the core, and AfterStep moves the focus if the core
 * asked for it. The way back is Sync, the core's change callback, which copies the states into the
 * registered widgets while FSyncing is set. Pages made elsewhere replace empty placeholder tabs
 * through AdoptPage and bring a handler that runs when they come up. BuildPages has to run before
 * the event filters are installed and before the core's FormCreate.
 */
#include "windows/setup/SetupWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/ui/Controls.h"
#include "platform/ui/QtText.h"

namespace {

// A combo box that fills its entries just before it drops down.
class TDropDownCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // May be left empty; the popup then opens with the entries already in the box.
  std::function<void()> BeforeDropDown;
  void showPopup() override {
    if (BeforeDropDown) BeforeDropDown();
    QComboBox::showPopup();
  }
};

// Name becomes the page's object name, the key that Page, AdoptPage and FPageShows look up;
// Caption is only the text on the tab.
struct TPageName {
  const char* Name;
  const char* Caption;
};
// The order here is the order of the tabs, so "tabGeneral" is index 0, the page the constructor
// selects. BuildPages compares these names to choose a builder, so a changed name must be changed
// there too.
const TPageName kPages[] = {{"tabGeneral", "General"},      {"tabResults", "Session Results"},
                            {"tabLiveSections", "Live Sections"}, {"tabPitStops", "Pit Stops"},
                            {"tabGraphing", "Graphing"},    {"tabTrackmap", "Track map"},
                            {"tabTrackEditor", "Track Editor"}, {"tabReports", "Reports"},
                            {"tabDatabase", "Database"},    {"tabGPSMap", "GPS Map"}};
const TPageName kReportPages[] = {
    {"tabF1", "F1 - Best Splits"},  {"tabF2", "F2 - Best Traps"},     {"tabF3", "F3 - Lap Times"},
    {"tabF4", "F4 - Best Laps"},    {"tabF6", "F6 - Timecards"},      {"tabF8", "F8 - Lap Chart"},
    {"tabF9", "F9 - Running Order"}, {"tabZU2", "ZU2 - Pit Stop Report"}, {"tabDriverPerformance", "Driver Performance"},
    {"tabStints", "Stints"}};

// Works on a copy of the palette and changes the Base role alone, so the widget's other colours
// stay as they were.
void SetBase(QWidget* W, TColor Color) {
  QPalette P = W->palette();
  P.setColor(QPalette::Base, ToQColor(Color));
  W->setPalette(P);
}

}  // namespace

TfrmSetup::TfrmSetup(TSetupLinks Links, QWidget* MainWindow)
    : QWidget(MainWindow, Qt::Window | Qt::WindowStaysOnTopHint),
      FMainWindow(MainWindow),
      FCore(std::make_unique<TSetupCore>(std::move(Links))) {
  setObjectName("frmSetup");
  setWindowTitle("Setup");
  resize(815, 583);
  QFont F("Tahoma");
  F.setPixelSize(11);
  setFont(F);
  // Set before FormCreate, so that a change the core reports while it starts already reaches the
  // widgets.
  FCore->Changed_ = [this] { Sync(); };
  BuildPages();
  // Esc hides the dialog from whichever control has the focus.
  installEventFilter(this);
  // The search finds only widgets that exist at this moment, so it must come after BuildPages.
  for (QWidget* W : findChildren<QWidget*>()) W->installEventFilter(this);
  FCore->FormCreate();
  pgMain->setCurrentIndex(0);
  // Copies the starting states once more, whether or not FormCreate reported a change.
  Sync();
}

// The core is a member and the child widgets belong to the QWidget base, so both are still to be
// destroyed after this body. Clearing the callback keeps a late change from running Sync on a
// half-destroyed window.
TfrmSetup::~TfrmSetup() { FCore->Changed_ = nullptr; }

// Makes one tab per entry of kPages. Three pages get their controls here; the others start as bare
// widgets that hold the tab's place, index and caption until AdoptPage swaps the real page in.
void TfrmSetup::BuildPages() {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  pgMain = new QTabWidget(this);
  pgMain->setObjectName("pgMain");
  Layout->addWidget(pgMain, 1);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  auto* First = new QLabel(StatusBar);
  First->setMinimumWidth(100);
  auto* Progress = new QLabel(StatusBar);
  // The name is how code outside this class finds the label, with findChild, to show progress
  // text.
  Progress->setObjectName("StatusBarProgress");
  Progress->setMinimumWidth(50);
  StatusBar->addWidget(First);
  StatusBar->addWidget(Progress, 1);
  Layout->addWidget(StatusBar);
  for (const TPageName& P : kPages) {
    QWidget* Page = nullptr;
    const std::string Name = P.Name;
    if (Name == "tabGeneral") Page = BuildGeneral();
    if (Name == "tabResults") Page = BuildResults();
    if (Name == "tabLiveSections") Page = BuildLiveSections();
    if (!Page) Page = new QWidget;
    Page->setObjectName(P.Name);
    const int Index = pgMain->addTab(Page, P.Caption);
    if (Name == "tabReports") {
      auto* L = new QVBoxLayout(Page);
      pgReports = new QTabWidget(Page);
      pgReports->setObjectName("pgReports");
      for (const TPageName& R : kReportPages) {
        auto* Sub = new QWidget;
        Sub->setObjectName(R.Name);
        // addTab returns the new tab's index, which is passed straight on to disable that tab.
        pgReports->setTabEnabled(pgReports->addTab(Sub, R.Caption), false);
      }
      L->addWidget(pgReports);
    } else if (Name == "tabDatabase") {
      auto* L = new QVBoxLayout(Page);
      auto* Buttons = new QWidget(Page);
      L->addWidget(Buttons);
      auto* Tables = new QTabWidget(Page);
      Tables->setObjectName("pgDatabaseTables");
      for (const TPageName& R : {TPageName{"tabTables", "Tables"}, TPageName{"tabCustomQuery", "Custom"}}) {
        auto* Sub = new QWidget;
        Sub->setObjectName(R.Name);
        Tables->addTab(Sub, R.Caption);
      }
      L->addWidget(Tables, 1);
    }
    // The pages later owners fill stay disabled until then.
    const bool Built = Name == "tabGeneral" || Name == "tabResults" || Name == "tabLiveSections";
    pgMain->setTabEnabled(Index, Built);
  }
  // Connected after the tabs were added, so adding them runs no page handler and the title stays
  // "Setup" until the current tab changes.
  connect(pgMain, &QTabWidget::currentChanged, this, [this](int Index) {
    if (Index < 0) return;
    setWindowTitle("Settings - " + pgMain->tabText(Index));
    RunPageShow(Index);
  });
}

// ---- Controls -----------------------------------------------------------------

void TfrmSetup::Named(QWidget* W, const std::string& Name) {
  // Registers the widget under its name, which must match the core's control name for Sync and the
  // event filter to find it. A name must be used once: a second widget under it would replace the
  // first in the map.
  W->setObjectName(Q(Name));
  FWidgets[Name] = W;
  const std::string Hint = SetupControlHint(Name);
  if (!Hint.empty()) W->setToolTip(Q(Hint));
}

QWidget* TfrmSetup::Check(QWidget* Parent, const std::string& Name, const std::string& Caption) {
  auto* B = new QCheckBox(Q(Caption), Parent);
  Named(B, Name);
  // Uses clicked and not toggled: clicked comes from the user only, so a setChecked made by Sync
  // does not come back as a new change.
  connect(B, &QCheckBox::clicked, this, [this, Name](bool On) {
    FCore->Control(Name).Checked = On;
    FCore->Changed(Name);
    AfterStep();
  });
  return B;
}

QWidget* TfrmSetup::Radio(QWidget* Parent, const TRadioRow& Row) {
  auto* G = new QGroupBox(Row.Caption, Parent);
  Named(G, Row.Control);
  auto* L = new QVBoxLayout(G);
  auto* Group = new QButtonGroup(G);
  // Ids count up from 0 in the order of the entries and are the same numbers the state's Index
  // holds. A row with three entries gets ids 0, 1 and 2, and its buttons are named with the
  // control's name plus "_0", "_1" and "_2".
  int Id = 0;
  for (const auto& E : Row.Entries) {
    auto* B = new QRadioButton(E.first, G);
    B->setObjectName(Q(std::string(Row.Control) + "_" + std::to_string(Id)));
    Group->addButton(B, Id++);
    L->addWidget(B);
  }
  FRadios[Row.Control] = Group;
  const std::string Name = Row.Control;
  connect(Group, &QButtonGroup::idClicked, this, [this, Name](int Index) {
    FCore->Control(Name).Index = Index;
    FCore->Changed(Name);
    AfterStep();
  });
  return G;
}

QWidget* TfrmSetup::Edit(QWidget* Parent, const std::string& Name, const std::string& Hint) {
  auto* E = new QLineEdit(Parent);
  Named(E, Name);
  // Runs after Named, so a hint passed in replaces the one from SetupControlHint.
  if (!Hint.empty()) E->setToolTip(Q(Hint));
  // textEdited reports typing but not setText. Each keystroke is stored in the state, yet only the
  // two names below act on it at once; the other edits wait for Enter or for the focus to leave.
  connect(E, &QLineEdit::textEdited, this, [this, Name](const QString& Text) {
    FCore->Control(Name).Text = Text.toStdString();
    if (Name == "edtRowsToGroup" || Name == "edtSessionFilter") FCore->TextChanged(Name);
  });
  connect(E, &QLineEdit::returnPressed, this, [this, Name] {
    FCore->KeyPress(Name, '\r');
    AfterStep();
  });
  return E;
}

QWidget* TfrmSetup::Button(QWidget* Parent, const std::string& Name, const std::string& Caption,
                           const std::string& Hint) {
  auto* B = new QPushButton(Q(Caption), Parent);
  Named(B, Name);
  if (!Hint.empty()) B->setToolTip(Q(Hint));
  connect(B, &QPushButton::clicked, this, [this, Name] {
    FCore->Pressed(Name);
    AfterStep();
  });
  return B;
}

QWidget* TfrmSetup::Label(QWidget* Parent, const TLabelRow& Row) {
  auto* L = new QLabel(Row.Caption, Parent);
  Named(L, Row.Control);
  L->setAlignment(Qt::AlignCenter);
  // Without this the label would not paint the Window colour that Sync puts into its palette.
  L->setAutoFillBackground(true);
  L->setMinimumSize(120, 16);
  // Read back in eventFilter, which uses it to decide whether a single or a double click counts
  // for this label.
  L->setProperty("SetupDoubleClick", Row.DoubleClick);
  return L;
}

QWidget* TfrmSetup::List(QWidget* Parent, const std::string& Name) {
  auto* L = new QListWidget(Parent);
  Named(L, Name);
  // The row also changes when Sync refills the list; the flag keeps such a change from being
  // written back into the state being copied.
  connect(L, &QListWidget::currentRowChanged, this, [this, Name](int Row) {
    if (!FSyncing) FCore->Control(Name).Index = Row;
  });
  connect(L, &QListWidget::itemClicked, this, [this, Name] {
    // Stores the row before the core is asked for the hint, as a click on the row that is already
    // current sends no currentRowChanged.
    FCore->Control(Name).Index = static_cast<QListWidget*>(ControlWidget(Name))->currentRow();
    FCore->UpdateHint(Name);
  });
  connect(L, &QListWidget::itemDoubleClicked, this, [this, Name] {
    FCore->Control(Name).Index = static_cast<QListWidget*>(ControlWidget(Name))->currentRow();
    // A double click does the work of the arrow button: in "lbxFields" it presses "btnRight", in
    // the other list "btnLeft".
    FCore->Pressed(Name == "lbxFields" ? "btnRight" : "btnLeft");
    AfterStep();
  });
  return L;
}

QWidget* TfrmSetup::Combo(QWidget* Parent, const std::string& Name, bool DropDownFills) {
  auto* C = new TDropDownCombo(Parent);
  C->setEditable(true);
  // Enter on typed text must not add an entry, since the box's entries are meant to equal the
  // state's Items.
  C->setInsertPolicy(QComboBox::NoInsert);
  Named(C, Name);
  // The focus and the keys are seen on the inner edit, so it needs a name of its own; eventFilter
  // turns "edtAddress_Edit" back into "edtAddress".
  C->lineEdit()->setObjectName(Q(Name + "_Edit"));
  // Fires for typed text and for a chosen entry alike, so one handler covers both; the flag leaves
  // out text set by Sync.
  connect(C, &QComboBox::editTextChanged, this, [this, Name](const QString& Text) {
    if (!FSyncing) FCore->Control(Name).Text = Text.toStdString();
  });
  if (DropDownFills) C->BeforeDropDown = [this] { FCore->UpdateSectionsList(); };
  return C;
}

// ---- Pages ---------------------------------------------------------------------------

QWidget* TfrmSetup::BuildGeneral() {
  auto* Page = new QWidget;
  auto* G = new QGridLayout(Page);
  // The feed row.
  auto* Top = new QHBoxLayout;
  Top->addWidget(new QLabel("V&&K Server IP", Page));
  auto* Address = static_cast<QComboBox*>(Combo(Page, "edtAddress", false));
  // The box sizes to its text's room, never to its longest entry: an
  // address of any length in the history keeps the dialog on the screen.
  Address->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  Address->setMinimumContentsLength(24);
  Top->addWidget(Address, 1);
  Top->addWidget(new QLabel("Port", Page));
  Top->addWidget(Edit(Page, "edtPort"));
  Top->addWidget(Button(Page, "btnApply", "Apply"));
  Top->addWidget(Button(Page, "btnLaunchTS", "VAR U2.0"));
  Top->addWidget(Button(Page, "btnResetInput", "Reset Input"));
  G->addLayout(Top, 0, 0, 1, 3);
  // Row is the grid row and also decides about the counter: only row 1, the log path, gets
  // "labInCount" at its end.
  const auto PathRow = [&](int Row, const char* Caption, const char* EditName, const char* Browse, const char* Clean) {
    auto* L = new QHBoxLayout;
    L->addWidget(new QLabel(Caption, Page));
    L->addWidget(Edit(Page, EditName), 1);
    L->addWidget(Button(Page, Browse, "Browse"));
    L->addWidget(Button(Page, Clean, "Clean"));
    if (Row == 1) {
      auto* Counter = new QLabel(Page);
      Named(Counter, "labInCount");
      L->addWidget(Counter);
    }
    G->addLayout(L, Row, 0, 1, 3);
  };
  PathRow(1, "Log Path", "edtLogPath", "btnLogBrowse", "btnCleanLogs");
  PathRow(2, "Database Path", "edtDatabasePath", "btnDatabaseBrowse", "btnCleanDatabase");
  // Left: the colour labels and the race kind.
  auto* Left = new QVBoxLayout;
  // The two font labels are left out because BuildResults and BuildLiveSections place them on
  // their own pages. string_view compares the characters, where comparing the char pointers would
  // not.
  for (const TLabelRow& R : SetupLabelRows())
    if (std::string_view(R.Control) != "labResultsFont" && std::string_view(R.Control) != "labLiveSectionsFont")
      Left->addWidget(Label(Page, R));
  for (const TRadioRow& R : SetupRadioRows())
    if (std::string_view(R.Page) == "tabGeneral") Left->addWidget(Radio(Page, R));
  Left->addStretch(1);
  G->addLayout(Left, 3, 0);
  // Middle: the options.
  auto* Middle = new QVBoxLayout;
  for (const TCheckRow& R : SetupCheckRows()) {
    if (std::string_view(R.Page) != "tabGeneral") continue;
    // This box shares its line with the rows-to-group edit, so it is laid out apart from the plain
    // boxes.
    if (std::string_view(R.Control) == "ckShadeRows") {
      auto* L = new QHBoxLayout;
      L->addWidget(Check(Page, R.Control, R.Caption));
      L->addWidget(new QLabel("Rows to Group", Page));
      L->addWidget(Edit(Page, "edtRowsToGroup"));
      Middle->addLayout(L);
      continue;
    }
    Middle->addWidget(Check(Page, R.Control, R.Caption));
  }
  Middle->addWidget(new QLabel("Session Filter", Page));
  Middle->addWidget(Edit(Page, "edtSessionFilter"));
  Middle->addStretch(1);
  G->addLayout(Middle, 3, 1);
  // Right: the numbers.
  auto* Right = new QFormLayout;
  const std::pair<const char*, const char*> Edits[] = {
      {"edtMaxLapTime", "Max LapTime"},         {"edtFollowCars", "Follow Cars"},
      {"edtTowThreshold", "Tow Threshold"},     {"edtDiffThreshold", "Diff/Pace Threshold"},
      {"edtReportDigits", "Report Digits"},     {"edtLapsToAverage", "Laps To Average"},
      {"edtBrakeThreshold", "Brake Threshold (psi)"}, {"edtThrottleThreshold", "Throttle Threshold"},
      {"edtSteeringThreshold", "Steering Threshold"}};
  for (const auto& [Name, Caption] : Edits) {
    // The label goes with its edit when the edit is hidden.
    auto* L = new QLabel(Caption, Page);
    FLabelsOf[Name] = L;
    Right->addRow(L, Edit(Page, Name));
  }
  G->addLayout(Right, 3, 2);
  // Ctrl+Del in the address box, and its leaving.
  return Page;
}

QWidget* TfrmSetup::BuildResults() {
  auto* Page = new QWidget;
  auto* G = new QGridLayout(Page);
  G->addWidget(new QLabel("Available Fields", Page), 0, 0);
  G->addWidget(new QLabel("Selected Fields", Page), 0, 2);
  // Both lists span rows 1 to 6, beside the buttons and small edits in rows 1 to 4.
  G->addWidget(List(Page, "lbxFields"), 1, 0, 6, 1);
  G->addWidget(List(Page, "lbxSelected"), 1, 2, 6, 1);
  G->addWidget(Button(Page, "btnRight", "\u02c3"), 1, 1);
  G->addWidget(Button(Page, "btnLeft", "\u02c2"), 2, 1);
  G->addWidget(Button(Page, "btnUP", "\u02c4"), 1, 3);
  G->addWidget(Button(Page, "btnDown", "\u02c5"), 2, 3);
  auto* Top = new QHBoxLayout;
  Top->addWidget(new QLabel("TOP_", Page));
  Top->addWidget(Edit(Page, "edtTopLaps"));
  Top->addWidget(Button(Page, "btnAddTopLaps", "\u02c3"));
  G->addLayout(Top, 3, 1);
  auto* Custom = new QHBoxLayout;
  // Each box as wide as its longest entry, its text never cut.
  for (auto [Name, Fills] : {std::pair{"cbxFieldType", false}, std::pair{"cbxFieldSection", true}}) {
    auto* C = static_cast<QComboBox*>(Combo(Page, Name, Fills));
    C->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    C->setMinimumContentsLength(6);
    C->setSizePolicy(QSizePolicy::Fixed, C->sizePolicy().verticalPolicy());
    Custom->addWidget(C);
  }
  Custom->addWidget(Button(Page, "btnAddCustomField", "\u02c3"));
  G->addLayout(Custom, 4, 1);
  auto* Options = new QVBoxLayout;
  for (const TCheckRow& R : SetupCheckRows())
    if (std::string_view(R.Page) == "tabResults") Options->addWidget(Check(Page, R.Control, R.Caption));
  auto* Numbers = new QFormLayout;
  Numbers->addRow("Results Digits", Edit(Page, "edtResultsDigits"));
  Numbers->addRow("Highlight Time", Edit(Page, "edtHoldTime"));
  Options->addLayout(Numbers);
  for (const TLabelRow& R : SetupLabelRows())
    if (std::string_view(R.Control) == "labResultsFont") Options->addWidget(Label(Page, R));
  Options->addStretch(1);
  G->addLayout(Options, 1, 4, 6, 1);
  // The lists take the height the page has; the titles keep their own.
  G->setRowStretch(6, 1);
  return Page;
}

QWidget* TfrmSetup::BuildLiveSections() {
  auto* Page = new QWidget;
  auto* G = new QGridLayout(Page);
  auto* Boxes = new QVBoxLayout;
  for (const TCheckRow& R : SetupCheckRows())
    if (std::string_view(R.Page) == "tabLiveSections") Boxes->addWidget(Check(Page, R.Control, R.Caption));
  Boxes->addStretch(1);
  G->addLayout(Boxes, 0, 0);
  auto* Right = new QVBoxLayout;
  for (const TRadioRow& R : SetupRadioRows())
    if (std::string_view(R.Page) == "tabLiveSections") Right->addWidget(Radio(Page, R));
  auto* Digits = new QFormLayout;
  Digits->addRow("Live Section Digits", Edit(Page, "edtLiveSectionDigits"));
  Right->addLayout(Digits);
  for (const TLabelRow& R : SetupLabelRows())
    if (std::string_view(R.Control) == "labLiveSectionsFont") Right->addWidget(Label(Page, R));
  auto* Delta = new QLabel("Delta Colors also used by Track Map. Set on Track Tab.", Page);
  Named(Delta, "labLiveSectionsDeltaColors");
  // This label is made without Label(), so it sets the property itself to answer to a double
  // click.
  Delta->setProperty("SetupDoubleClick", true);
  Right->addWidget(Delta);
  Right->addStretch(1);
  G->addLayout(Right, 0, 1);
  return Page;
}

// ---- Pages by name -----------------------------------------------------------------------

QWidget* TfrmSetup::Page(const std::string& Name) const {
  // Searches the tabs as they stand now, so after an adoption it returns the adopted widget; an
  // unknown name gives null.
  for (int I = 0; I < pgMain->count(); ++I)
    if (pgMain->widget(I)->objectName().toStdString() == Name) return pgMain->widget(I);
  return nullptr;
}

// Puts Widget in the place of the page called Name, keeping its index and caption. Name must be
// one of the tabs: otherwise nothing is stored and Widget stays with the caller. Adopting the same
// widget again only replaces its Show handler.
void TfrmSetup::AdoptPage(const std::string& Name, QWidget* Widget, std::function<void()> Show) {
  if (!Widget) return;
  for (int I = 0; I < pgMain->count(); ++I) {
    QWidget* Old = pgMain->widget(I);
    if (Old->objectName().toStdString() != Name) continue;
    FPageShows[Name] = std::move(Show);
    if (Old == Widget) return;
    const QString Caption = pgMain->tabText(I);
    const bool Current = pgMain->currentIndex() == I;
    {
      // Removing and inserting the current tab changes the current index twice. With signals
      // blocked, neither change sets the title or runs a page handler, and the selection is put
      // back below.
      const QSignalBlocker Block(pgMain);
      pgMain->removeTab(I);
      pgMain->insertTab(I, Widget, Caption);
      if (Current) pgMain->setCurrentIndex(I);
    }
    // The page control shows it when its tab is chosen: shown now, a page
    // not current would be drawn over the current one.
    Widget->setObjectName(Q(Name));
    pgMain->setTabEnabled(I, true);
    // removeTab does not delete the page. The deletion waits for the event loop, so code of the
    // old page that may still be on the call stack can finish first.
    Old->deleteLater();
    return;
  }
}

// Takes in late pages first, so that a page handed over just now can be chosen. Returns false for
// an unknown name and for a tab that is still disabled.
bool TfrmSetup::SelectPage(const std::string& Name) {
  if (AdoptPages) AdoptPages();
  QWidget* P = Page(Name);
  if (!P) return false;
  const int Index = pgMain->indexOf(P);
  if (!pgMain->isTabEnabled(Index)) return false;
  // Decides who runs the page's handler. If the tab changes while the dialog shows, the
  // currentChanged signal runs it through RunPageShow. If the tab was already current there is no
  // signal, and while the dialog is hidden RunPageShow returns early, so in both cases it is
  // called here.
  const bool Changed = pgMain->currentIndex() != Index;
  pgMain->setCurrentIndex(Index);
  // A change of the tab while the dialog shows has run it.
  if (!Changed || !isVisible())
    if (const auto It = FPageShows.find(Name); It != FPageShows.end() && It->second) It->second();
  return true;
}

// Does nothing while the dialog is hidden; showEvent calls it for the current page once the dialog
// comes up. A page selected while hidden therefore has its handler run in SelectPage and again on
// showing, so handlers must bear being repeated.
void TfrmSetup::RunPageShow(int Index) {
  if (!isVisible() || Index < 0) return;
  QWidget* P = pgMain->widget(Index);
  if (!P) return;
  if (const auto It = FPageShows.find(P->objectName().toStdString()); It != FPageShows.end() && It->second)
    It->second();
}

// A hidden dialog is skipped, because showEvent runs FormShow and the page loads when it next
// opens.
void TfrmSetup::RefreshSettings() {
  if (!isVisible()) return;
  FCore->RefreshSettings();
  for (const auto& Load : PageLoads) Load();
}

QWidget* TfrmSetup::ControlWidget(const std::string& Name) const {
  const auto It = FWidgets.find(Name);
  return It == FWidgets.end() ? nullptr : It->second;
}

// Carries out the core's focus request after a step. The request is cleared even when no widget
// has that name, so it cannot take effect at a later step.
void TfrmSetup::AfterStep() {
  if (!FCore->FocusRequest.empty()) {
    if (QWidget* W = ControlWidget(FCore->FocusRequest)) W->setFocus();
    FCore->FocusRequest.clear();
  }
}

// ---- States into widgets --------------------------------------------------------------------

void TfrmSetup::Sync() {
  // Marks the copying for the list and combo handlers, which would otherwise store half-copied
  // values. The blocker below also silences the signals of the widget being written.
  FSyncing = true;
  for (const auto& [Name, C] : FCore->Controls()) {
    QWidget* W = ControlWidget(Name);
    // The core may hold states for controls that are not registered here; these are passed over.
    if (!W) continue;
    const QSignalBlocker Block(W);
    // isVisibleTo asks about the control relative to the dialog, where isVisible would be false
    // for all controls while the dialog is hidden.
    if (W->isVisibleTo(this) != C.Visible) W->setVisible(C.Visible);
    if (const auto L = FLabelsOf.find(Name); L != FLabelsOf.end() && L->second->isVisibleTo(this) != C.Visible)
      L->second->setVisible(C.Visible);
    if (W->isEnabled() != C.Enabled) W->setEnabled(C.Enabled);
    if (auto* B = qobject_cast<QCheckBox*>(W)) {
      if (B->isChecked() != C.Checked) B->setChecked(C.Checked);
    } else if (auto* E = qobject_cast<QLineEdit*>(W)) {
      const QString T = Q(C.Text);
      // Written only when different: setText moves the cursor to the end and drops the undo
      // history, which would disturb someone typing.
      if (E->text() != T) E->setText(T);
      if (E->palette().color(QPalette::Base) != ToQColor(C.Color)) SetBase(E, C.Color);
    } else if (auto* Box = qobject_cast<QComboBox*>(W)) {
      QStringList Items;
      for (const std::string& I : C.Items) Items << Q(I);
      QStringList Now;
      for (int I = 0; I < Box->count(); ++I) Now << Box->itemText(I);
      // The entries are rebuilt only when the list differs, so an unchanged box is left alone.
      if (Now != Items) {
        Box->clear();
        Box->addItems(Items);
      }
      // Has to follow the refill: clear empties the edit, and adding entries to an empty box makes
      // the first one current and shows its text.
      if (Box->currentText() != Q(C.Text)) Box->setEditText(Q(C.Text));
    } else if (auto* L = qobject_cast<QListWidget*>(W)) {
      QStringList Items;
      for (const std::string& I : C.Items) Items << Q(I);
      QStringList Now;
      for (int I = 0; I < L->count(); ++I) Now << L->item(I)->text();
      if (Now != Items) {
        L->clear();
        L->addItems(Items);
      }
      // Set after the refill, since clearing the list loses the current row. An Index of -1 leaves
      // no row current.
      if (L->currentRow() != C.Index) L->setCurrentRow(C.Index);
      if (L->toolTip() != Q(C.Hint)) L->setToolTip(Q(C.Hint));
    } else if (auto* Lab = qobject_cast<QLabel*>(W)) {
      // The counter takes its text alone from the state; the colour and font steps below are for
      // the sample labels.
      if (Name == "labInCount") {
        if (Lab->text() != Q(C.Text)) Lab->setText(Q(C.Text));
        continue;
      }
      QPalette P = Lab->palette();
      if (P.color(QPalette::Window) != ToQColor(C.Color) || P.color(QPalette::WindowText) != ToQColor(C.FontColor)) {
        P.setColor(QPalette::Window, ToQColor(C.Color));
        P.setColor(QPalette::WindowText, ToQColor(C.FontColor));
        Lab->setPalette(P);
      }
      if (!C.Font.Name.empty()) {
        QFont F(Q(C.Font.Name));
        // A size of 0 or less falls back to 9 points, so 0 gives 9 while 12 stays 12. With an
        // empty font name the label keeps the font it has.
        F.setPointSize(C.Font.Size > 0 ? C.Font.Size : 9);
        if (Lab->font() != F) Lab->setFont(F);
      }
    } else if (auto* Group = qobject_cast<QGroupBox*>(W)) {
      const auto It = FRadios.find(Name);
      if (It == FRadios.end()) continue;
      // Gives null when Index matches no id, for example -1; the group is then left with nothing
      // chosen.
      QAbstractButton* B = It->second->button(C.Index);
      if (B && !B->isChecked()) B->setChecked(true);
      if (!B && It->second->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for that one step and restored after it.
        It->second->setExclusive(false);
        It->second->checkedButton()->setChecked(false);
        It->second->setExclusive(true);
      }
      (void)Group;
    }
  }
  FSyncing = false;
}

// ---- Window events --------------------------------------------------------------------------

void TfrmSetup::showEvent(QShowEvent* Event) {
  // The order matters: late pages are adopted first so that they take part, then the core prepares
  // its states, then the adopted pages load. The current page's handler comes last, as opening the
  // dialog sends no tab change.
  QWidget::showEvent(Event);
  if (AdoptPages) AdoptPages();
  FCore->FormShow();
  for (const auto& Load : PageLoads) Load();
  RunPageShow(pgMain->currentIndex());
}

void TfrmSetup::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  // Gives the focus back to the main window once the dialog is gone from the screen.
  if (FMainWindow) {
    FMainWindow->activateWindow();
    FMainWindow->setFocus();
  }
}

bool TfrmSetup::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type T = Event->type();
  if (T == QEvent::KeyPress || T == QEvent::ShortcutOverride) {
    auto* K = static_cast<QKeyEvent*>(Event);
    if (K->key() == Qt::Key_Escape) {
      if (T == QEvent::ShortcutOverride) {
        // Accepting the override tells Qt to deliver Esc as an ordinary key press and not as a
        // shortcut. That press then arrives in this filter and hides the dialog.
        Event->accept();
        return false;
      }
      hide();
      return true;
    }
    // A user's key goes to the box (which hands it to its edit).
    if (T == QEvent::KeyPress && K->key() == Qt::Key_Delete && (K->modifiers() & Qt::ControlModifier) &&
        (Watched->objectName() == "edtAddress" || Watched->objectName() == "edtAddress_Edit")) {
      // The core handles the key first, and returning false still lets the box receive it.
      FCore->AddressCtrlDelete();
      return false;
    }
  }
  // Leaving an edit commits it; another window or a popup taking the focus
  // does not leave it.
  const auto Reason = T == QEvent::FocusOut ? static_cast<QFocusEvent*>(Event)->reason() : Qt::OtherFocusReason;
  if (T == QEvent::FocusOut && Reason != Qt::ActiveWindowFocusReason && Reason != Qt::PopupFocusReason) {
    std::string Name = Watched->objectName().toStdString();
    if (Name == "edtAddress_Edit") Name = "edtAddress";
    const auto It = FWidgets.find(Name);
    // Only line edits and the address box commit when left; the other combos store their text as
    // it changes and need no commit.
    if (It != FWidgets.end() && (qobject_cast<QLineEdit*>(It->second) || Name == "edtAddress")) {
      // A focus change inside the dialog's own teardown is no commit.
      if (isVisible()) {
        FCore->FieldChanged(Name);
        AfterStep();
      }
    }
  }
  if ((T == QEvent::MouseButtonPress || T == QEvent::MouseButtonDblClick) && qobject_cast<QLabel*>(Watched)) {
    const std::string Name = Watched->objectName().toStdString();
    const bool WantsDouble = Watched->property("SetupDoubleClick").toBool();
    // A single-click label acts on the press and ignores the double-click event, so a quick double
    // click runs it once. A double-click label ignores the press and acts on the second event.
    // Plain captions are not in FWidgets and fall through.
    if ((T == QEvent::MouseButtonDblClick) == WantsDouble && FWidgets.count(Name)) {
      FCore->LabelClicked(Name);
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

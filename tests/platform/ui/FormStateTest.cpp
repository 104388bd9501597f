/*
 * Checks what a window leaves in a settings file and what it takes back: its placement, its dock
 * site and the values of its controls. The round trips build a window, save it, read the file
 * through a second IniFile, often edit that copy, and load it into the same window. The edits
 * stand for old, missing, damaged or out of range values, which must leave controls as they are or
 * fall back to defaults. The password key file and the prompts are set for each test by the
 * fixture and cleared after it.
 */
#include "platform/ui/FormState.h"

#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "platform/export/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/secret/ProtectedText.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Menus.h"
#include "tests/support/WidgetFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <fstream>

namespace {

class FormStateTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    // The key file path lies in the test's own folder, so stored passwords do not depend on a key
    // from elsewhere.
    SetPasswordKeyFile(PathOf("keys/protect.key"));
    SetFormStatePrompts(&Prompts);
  }
  void TearDown() override {
    // Both settings are cleared before the base class tears down, so that form state code is not
    // left pointing at this fixture's prompts or key path.
    SetFormStatePrompts(nullptr);
    SetPasswordKeyFile({});
    TWidgetTest::TearDown();
  }
  // Each call makes a new object over the same file. A value seen through a second call must
  // therefore have reached the disk, even while the first object is still alive.
  IniFile Settings() { return IniFile(PathOf("Korvane.ini")); }
};

// Whatever the state at the time of saving, the stored size and corner are those of the normal
// window, here 300 by 200 at left 100. A minimised window is stored as state 0 and is back to
// normal after the save, while a maximised one is stored as 2 and stays maximised.
TEST_F(FormStateTest, MinimisedAndMaximisedWindowsStoreTheirNormalPlacement) {
  const struct {
    const char* What;
    Qt::WindowState State;
    int Stored;
    bool NormalAfter;
  } Cases[] = {
      {"normal", Qt::WindowNoState, 0, true},
      {"minimised", Qt::WindowMinimized, 0, true},
      {"maximised", Qt::WindowMaximized, 2, false},
  };
  for (const auto& C : Cases) {
    QWidget W;
    W.setObjectName("frmLaps");
    W.move(100, 80);
    W.resize(300, 200);
    W.show();
    (void)QTest::qWaitForWindowExposed(&W);
    W.setWindowState(C.State);
    // Lets the state change take effect before the window is saved.
    QApplication::processEvents();
    IniFile Ini = Settings();
    SaveFormState(W, Ini, true);
    const IniFile Back = Settings();
    // The default of -1 matches no expected value, so a key that was not written fails the check
    // instead of passing by chance. The default of true for "Docked" below works the same way.
    EXPECT_EQ(Back.ReadInteger("frmLaps", "WindowState", -1), C.Stored) << C.What;
    EXPECT_EQ(Back.ReadInteger("frmLaps", "Width", -1), 300) << C.What;
    EXPECT_EQ(Back.ReadInteger("frmLaps", "Height", -1), 200) << C.What;
    EXPECT_EQ(Back.ReadInteger("frmLaps", "Left", -1), 100) << C.What;
    EXPECT_EQ(Back.ReadBool("frmLaps", "Docked", true), false);
    EXPECT_TRUE(Back.ValueExists("frmLaps", "Visible"));
    EXPECT_EQ(W.windowState() == Qt::WindowNoState, C.NormalAfter) << C.What;
    EXPECT_FALSE(W.isMinimized()) << C.What;
  }
  // "WindowState" 1 restores a normal window.
  QWidget W;
  W.setObjectName("frmLaps");
  IniFile Ini;
  Ini.WriteInteger("frmLaps", "WindowState", 1);
  LoadFormState(W, Ini);
  EXPECT_FALSE(W.isMinimized());
}

TEST_F(FormStateTest, DockedWindowsNameTheirSite) {
  QWidget Main;
  QTabWidget Pages(&Main);
  Pages.setObjectName("pgMain");
  auto* Sheet = new QWidget;
  // Adding the page puts it below the tab control's inner page stack, so the docked window is
  // several parents away from "pgMain". The site's name comes from the tab control, but the parent
  // class comes from the page itself, a plain QWidget here.
  Pages.addTab(Sheet, "Laps");
  auto* Docked = new QWidget(Sheet);
  Docked->setObjectName("frmLaps");
  MarkAsForm(*Docked);
  TPanel Panel(&Main);
  Panel.setObjectName("pnlRight");
  // This window is not marked as a form, yet it still gets the name of the panel around it when
  // saved directly.
  auto* InPanel = new QWidget(&Panel);
  InPanel->setObjectName("frmFlags");
  IniFile Ini = Settings();
  SaveLayoutFile(*Docked, Ini);
  EXPECT_EQ(Ini.ReadString("frmLaps", "Docked", ""), "1");
  EXPECT_EQ(Ini.ReadString("frmLaps", "DockSite", ""), "pgMain");
  EXPECT_EQ(Ini.ReadString("frmLaps", "DockParentClass", ""), "QWidget");
  // Visibility is left out for a docked window, though a floating one stores it.
  EXPECT_FALSE(Ini.ValueExists("frmLaps", "Visible"));
  SaveLayoutFile(*InPanel, Ini);
  EXPECT_EQ(Ini.ReadString("frmFlags", "DockSite", ""), "pnlRight");
  // The main window does not store the docked window's controls.
  auto* Box = new QCheckBox(Docked);
  // The box is made after frmLaps was saved, so only the save of Main could write its key. Main
  // has no object name, so the check goes through every section rather than one.
  Box->setObjectName("chkInside");
  SaveLayoutFile(Main, Ini);
  for (const std::string& Section : Ini.ReadSections()) EXPECT_FALSE(Ini.ValueExists(Section, "chkInside")) << Section;
}

// In these cases the separator that comes first decides the form. "a,b<CRLF>" splits at the comma
// and keeps the marker as text in "b<CRLF>", while "x<CRLF>,y<CRLF>" splits at the markers and
// keeps the comma in ",y". An empty or blank value leaves the items the box already had.
TEST_F(FormStateTest, ComboBoxItemListsInBothStoredForms) {
  const struct {
    const char* Stored;
    std::vector<std::string> Items;
  } Cases[] = {
      {"A<CRLF>B<CRLF>", {"A", "B"}},
      {"A,B", {"A", "B"}},
      {"a,b<CRLF>", {"a", "b<CRLF>"}},
      {"x<CRLF>,y<CRLF>", {"x", ",y"}},
      {",a", {",a"}},  // a comma in first place is no list
      {"   ", {"design1", "design2"}},
      {"", {"design1", "design2"}},
  };
  for (const auto& C : Cases) {
    QWidget W;
    W.setObjectName("frmSetup");
    auto* Box = new QComboBox(&W);
    Box->setObjectName("cbxMode");
    Box->addItems({"design1", "design2"});
    IniFile Ini;
    Ini.WriteString("frmSetup", "cbxMode_Items", C.Stored);
    LoadFormState(W, Ini);
    std::vector<std::string> Items;
    for (int I = 0; I < Box->count(); ++I) Items.push_back(Box->itemText(I).toStdString());
    EXPECT_EQ(Items, C.Items) << C.Stored;
  }
  QWidget W;
  W.setObjectName("frmSetup");
  auto* Box = new QComboBox(&W);
  Box->setObjectName("cbxMode");
  Box->addItems({"A", "B"});
  Box->setCurrentIndex(1);
  IniFile Ini = Settings();
  SaveFormState(W, Ini, false);
  // On saving, the marker follows every item, the last one included, and the chosen text goes
  // under a key of its own.
  EXPECT_EQ(Ini.ReadString("frmSetup", "cbxMode_Items", ""), "A<CRLF>B<CRLF>");
  EXPECT_EQ(Ini.ReadString("frmSetup", "cbxMode_Text", ""), "B");
  EXPECT_FALSE(Ini.ValueExists("frmSetup", "Top")) << "no placement asked for";
  Box->clear();
  // The cleared box gets A and B back from the stored list. "C" is not among them, so the load
  // selects nothing rather than adding an item.
  Ini.WriteString("frmSetup", "cbxMode_Text", "C");
  LoadFormState(W, Ini);
  EXPECT_EQ(Box->count(), 2);
  EXPECT_EQ(Box->currentIndex(), -1) << "no item reads C";
}

TEST_F(FormStateTest, ControlsRoundTripAndMissingKeysLeaveThemAsTheyAre) {
  QWidget W;
  W.setObjectName("frmOptions");
  auto* Layout = new QVBoxLayout(&W);
  auto* Box = new QCheckBox(&W);
  Box->setObjectName("chkTow");
  int Clicks = 0;
  QObject::connect(Box, &QCheckBox::toggled, [&] { ++Clicks; });
  auto* Edit = new QLineEdit(&W);
  Edit->setObjectName("edtServer");
  auto* Timer = new QTimer(&W);
  Timer->setObjectName("tmrRefresh");
  Timer->setInterval(500);
  auto* Radio = new TRadioGroup(&W);
  Radio->setObjectName("rgView");
  Radio->SetItems({"Live", "Replay"});
  auto* List = new TCheckListBox(&W);
  List->setObjectName("clbClasses");
  List->AddItem("GT", true);
  List->AddItem("P2", false);
  auto* Shape = new TShape(&W);
  Shape->setObjectName("shpFlag");
  Shape->SetBrushColor(0x0000FF);
  // Without an object name this box has no name to be stored under. It is here so that saving and
  // loading both meet such a control.
  auto* Unnamed = new QCheckBox(&W);
  for (QWidget* C : std::initializer_list<QWidget*>{Box, Edit, Radio, List, Shape, Unnamed}) Layout->addWidget(C);
  QMenu Popup(&W);
  BuildPopupMenu(Popup, {{.Name = "mnuGaps", .Caption = "Gaps", .Checkable = true}}, &W);

  Box->setChecked(true);
  Edit->setText("10.0.0.5");
  Radio->SetItemIndex(1);
  // Checking the box by hand above ran the handler once. Starting again from zero means a later
  // count can only come from loading.
  Clicks = 0;
  IniFile Ini = Settings();
  SaveFormState(W, Ini, true);
  IniFile Back = Settings();
  EXPECT_EQ(Back.ReadString("frmOptions", "chkTow", ""), "1");
  EXPECT_EQ(Back.ReadString("frmOptions", "edtServer", ""), "10.0.0.5");
  EXPECT_EQ(Back.ReadInteger("frmOptions", "tmrRefresh", 0), 500);
  EXPECT_EQ(Back.ReadInteger("frmOptions", "rgView", 0), 1);
  // Most values here share the window's section, but a check list has a section named after itself
  // with one key per item text, and the shape below keeps its colour in its own section too.
  EXPECT_EQ(Back.ReadString("clbClasses", "GT", ""), "1");
  EXPECT_EQ(Back.ReadString("frmOptions", "mnuGaps", ""), "0");
  EXPECT_EQ(Back.ReadInteger("shpFlag", "BrushColor", 0), 0x0000FF);

  // Changed values come back; the check box's handler does not run.
  Back.WriteString("frmOptions", "chkTow", "0");
  Back.WriteInteger("frmOptions", "tmrRefresh", 250);
  Back.WriteString("Menu", "mnuGaps", "1");
  // With the window's own key gone, the load has to fall back to the "Menu" section, which now
  // holds 1.
  Back.DeleteKey("frmOptions", "mnuGaps");
  Back.WriteInteger("frmOptions", "rgView", 7);  // out of range: that control stays
  Back.WriteString("clbClasses", "P2", "1");
  // No item is called "Unknown". A list that already has items must not gain one from its section,
  // so the count stays at 2 after the load.
  Back.WriteString("clbClasses", "Unknown", "1");
  Back.DeleteKey("frmOptions", "edtServer");
  Edit->setText("kept");
  LoadFormState(W, Back);
  EXPECT_FALSE(Box->isChecked());
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Timer->interval(), 250);
  EXPECT_EQ(Edit->text(), "kept");
  EXPECT_EQ(Radio->ItemIndex(), 1);
  EXPECT_TRUE(List->Checked(1));
  EXPECT_EQ(List->Count(), 2);
  EXPECT_TRUE(W.findChild<QAction*>("mnuGaps")->isChecked()) << "the program-wide menu section";
  // Both sections now hold the item, with 1 under "Menu" and 0 under the window, so the result
  // shows which one takes precedence.
  Back.WriteString("frmOptions", "mnuGaps", "0");
  LoadFormState(W, Back);
  EXPECT_FALSE(W.findChild<QAction*>("mnuGaps")->isChecked()) << "the window's own section wins";

  // An empty check list box takes its items from its section.
  TCheckListBox Fresh(&W);
  Fresh.setObjectName("clbClasses");
  // The old list gives up its name so that only the new one answers to the section. That section
  // holds GT, P2 and Unknown, in that order, hence three items with "Unknown" at index 2.
  List->setObjectName("clbOld");
  LoadFormState(W, Back);
  EXPECT_EQ(Fresh.Count(), 3);
  EXPECT_EQ(Fresh.ItemText(2), "Unknown");
}

// Controls on the pages of a tab control sit below Qt's own page stack
// ("qt_tabwidget_stackedwidget"): they are the window's components all the
// same, stored and read back with the others.
TEST_F(FormStateTest, ControlsOnTabPagesAreStoredAndReadBack) {
  QWidget W;
  W.setObjectName("frmLink");
  auto* Pages = new QTabWidget(&W);
  Pages->setObjectName("pgMain");
  auto* Live = new QWidget;
  Live->setObjectName("tabLive");
  auto* Box = new QCheckBox(Live);
  Box->setObjectName("ckLiveUpdate");
  auto* Edit = new QLineEdit(Live);
  Edit->setObjectName("edtLapCell");
  // Adding the page moves it, with its box and edit, below the page stack. Their keys still go to
  // the window's section, not to one named after the page or the tab control.
  Pages->addTab(Live, "Live");
  Box->setChecked(true);
  Edit->setText("C5");
  IniFile Ini = Settings();
  SaveFormState(W, Ini, true);
  IniFile Back = Settings();
  EXPECT_EQ(Back.ReadString("frmLink", "ckLiveUpdate", ""), "1");
  EXPECT_EQ(Back.ReadString("frmLink", "edtLapCell", ""), "C5");
  Back.WriteString("frmLink", "ckLiveUpdate", "0");
  Back.WriteString("frmLink", "edtLapCell", "A1");
  LoadFormState(W, Back);
  EXPECT_FALSE(Box->isChecked());
  EXPECT_EQ(Edit->text(), "A1");
}

TEST_F(FormStateTest, PasswordBoxesAreStoredProtectedAndPlainOldValuesStillRead) {
  QWidget W;
  W.setObjectName("frmSupplier");
  auto* Pass = new QLineEdit(&W);
  Pass->setObjectName("edtPassword");
  Pass->setEchoMode(QLineEdit::Password);
  // An IniFile made without a path serves as an older settings file whose password is still plain
  // text.
  IniFile Old;
  Old.WriteString("frmSupplier", "edtPassword", "plain-old");
  LoadFormState(W, Old);
  EXPECT_EQ(Pass->text(), "plain-old");

  IniFile Ini = Settings();
  SaveFormState(W, Ini, false);
  // Read through a fresh object to see what the file really holds. Below, the whole file is
  // searched too, so that the plain text cannot sit under some other key.
  const std::string Stored = Settings().ReadString("frmSupplier", "edtPassword", "");
  EXPECT_TRUE(IsProtectedText(Stored));
  EXPECT_EQ(Stored.find("plain-old"), std::string::npos);
  EXPECT_EQ(IniFile(PathOf("Korvane.ini")).ToString().find("plain-old"), std::string::npos);
  // The box is emptied first, so the old text can only return by way of the stored value.
  Pass->clear();
  IniFile Back = Settings();
  LoadFormState(W, Back);
  EXPECT_EQ(Pass->text(), "plain-old");
  // A damaged value leaves the box as it is.
  Back.WriteString("frmSupplier", "edtPassword", "KVP1:AAAA");
  Pass->setText("typed");
  LoadFormState(W, Back);
  EXPECT_EQ(Pass->text(), "typed");
}

TEST_F(FormStateTest, DataGridsKeepTheirColumnFileBesideTheSettings) {
  DbDatabase Db("mem", ":memory:");
  Db.Open();
  DbTable T(&Db, "Laps");
  T.SetInMemory(true);
  T.AddFieldDef("Number", DbFieldType::Text);
  T.AddFieldDef("Lap", DbFieldType::Int32);
  T.CreateTable();
  T.Open();
  // The grid will point at D, which wraps T, which uses Db. The window is declared after them and
  // so is destroyed first, before the data its grid shows.
  TDbTableDataset D(T);
  QWidget W;
  W.setObjectName("frmLaps");
  auto* Grid = new TDbGrid(&W);
  Grid->setObjectName("grdLaps");
  Grid->SetDataset(&D);
  Grid->SetColWidth(1, 33);
  IniFile Ini = Settings();
  SaveFormState(W, Ini, false);
  // The column file sits beside the settings file and is named after the window and the grid,
  // joined by an underscore.
  EXPECT_TRUE(std::filesystem::exists(PathOf("frmLaps_grdLaps.dbg")));
  EXPECT_TRUE(Settings().SectionExists("grdLaps"));

  // Moving away from the saved 33 makes sure that the width seen after loading came from the file.
  Grid->SetColWidth(1, 80);
  IniFile Back = Settings();
  LoadFormState(W, Back);
  EXPECT_EQ(Grid->ColWidth(1), 33);

  // A column file that cannot be loaded: a message, the file goes, the
  // columns return to their defaults.
  { std::ofstream(PathOf("frmLaps_grdLaps.dbg")) << "[Columns]\nCount=1\n[Column0]\nFieldName=Nope\nWidth=5\n"; }
  // The temporary stream closed at the end of its statement, so its text is on disk by now. It
  // names a field the dataset does not have, which makes the load fail.
  LoadFormState(W, Back);
  EXPECT_EQ(Prompts.Messages(),
            std::vector<std::string>{"grdLaps grid cannot be restored. Error loading frmLaps_grdLaps.dbg"});
  EXPECT_FALSE(std::filesystem::exists(PathOf("frmLaps_grdLaps.dbg")));
  // The defaults give one column for each of the two fields, Number and Lap.
  EXPECT_EQ(Grid->ColCount(), 2);
  EXPECT_EQ(Grid->ColWidth(1), Grid->DefaultColWidth());

  // A grid with one column writes neither its section nor a file.
  QWidget W2;
  W2.setObjectName("frmOne");
  auto* One = new TDbGrid(&W2);
  One->setObjectName("grdOne");
  One->SetColumns({{"Number", "No", 40}});
  IniFile Ini2(PathOf("One.ini"));
  SaveFormState(W2, Ini2, false);
  EXPECT_FALSE(IniFile(PathOf("One.ini")).SectionExists("grdOne"));
  EXPECT_FALSE(std::filesystem::exists(PathOf("frmOne_grdOne.dbg")));
}

TEST_F(FormStateTest, KeepFormOnScreenMovesOnlyWindowsWhoseCornerLeftTheDesktop) {
  // Each axis is judged alone by the window's top left corner. A corner at or past the far edge is
  // pulled back by the window's size, so y 1080 becomes 1080 - 200 = 880, and a negative one
  // becomes 0. At (1800, 1000) the window hangs 180 and 120 pixels over the edges but stays, as
  // its corner is still inside.
  const QRect Desktop(0, 0, 1920, 1080);
  const struct {
    QPoint At;
    QPoint Expected;
  } Cases[] = {
      {{1920, 100}, {1920 - 300, 100}},  // left at the right edge
      {{1919, 100}, {1919, 100}},        // one pixel inside stays
      {{100, -20}, {100, 0}},           {{-5, 1080}, {0, 1080 - 200}},
      {{1800, 1000}, {1800, 1000}},  // only partly off: not moved
  };
  for (const auto& C : Cases) {
    QWidget W;
    W.resize(300, 200);
    W.move(C.At);
    KeepFormOnScreen(W, Desktop);
    EXPECT_EQ(W.pos(), C.Expected) << C.At.x() << "," << C.At.y();
  }
}

TEST_F(FormStateTest, ASettingsFileThatCannotBeWrittenReachesTheCaller) {
  QWidget W;
  W.setObjectName("frmX");
  // Making the object for a file in a folder that does not exist is accepted. The error has to
  // come from the save, as an exception that is not swallowed on the way.
  IniFile Ini(PathOf("missing/Korvane.ini"));
  EXPECT_THROW(SaveFormState(W, Ini, true), std::runtime_error);
}

}  // namespace

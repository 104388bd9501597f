#include "platform/ui/DbGrid.h"

#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "platform/export/GridText.h"
#include "platform/ui/GridOutput.h"
#include "tests/support/WidgetFixture.h"

#include <QClipboard>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <functional>

namespace {

class DbGridTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    Db.Open();
    T.SetInMemory(true);
    T.AddFieldDef("Number", DbFieldType::Text);
    T.AddFieldDef("Lap", DbFieldType::Int32);
    T.AddFieldDef("LastLap", DbFieldType::Float);
    T.CreateTable();
    T.Open();
    for (int I = 1; I <= 3; ++I) {
      T.Insert();
      T.Set("Number", std::to_string(I * 7));
      T.Set("Lap", I);
      T.Set("LastLap", 80.0 + I);
      T.Post();
    }
  }
  DbDatabase Db{"mem", ":memory:"};
  DbTable T{&Db, "Laps"};
};

TEST_F(DbGridTest, ShowsTheDatasetAndKeepsItsColumnLayoutInItsFile) {
  TDbTableDataset D(T);
  D.SetDisplayLabel("LastLap", "Last");
  TDbGrid G;
  G.SetDataset(&D);
  EXPECT_EQ(G.RowTexts(0), (std::vector<std::string>{"Number", "Lap", "Last"}));
  EXPECT_EQ(G.RowTexts(3), (std::vector<std::string>{"21", "3", "83"}));
  G.SetColumns({{"LastLap", "Time", 70}, {"Number", "", 40}, {"Lap", "", 0}});
  ASSERT_TRUE(G.SaveColumns(PathOf("frmLaps_grdLaps.dbg")));
  G.DefaultColumns();
  EXPECT_EQ(G.Cell(0, 0), "Number");
  std::string Error;
  ASSERT_TRUE(G.LoadColumns(PathOf("frmLaps_grdLaps.dbg"), &Error)) << Error;
  EXPECT_EQ(G.RowTexts(0), (std::vector<std::string>{"Time", "Number", "Lap"}));
  EXPECT_EQ(G.RowTexts(1), (std::vector<std::string>{"81", "7", "1"}));
  EXPECT_EQ(G.ColWidth(2), 0);
  EXPECT_EQ(G.FieldWidths(), (std::vector<int>{40, 0, 70}));

  // The clipboard copy leaves the hidden field out.
  CopyDbGridToClipboard(G, true, 3);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString().substr(0, 18), "Number\tLast\t\r\n7\t1:");

  const struct {
    const char* What;
    const char* Text;
  } Bad[] = {{"no count", "[Columns]\n"},
             {"unknown field", "[Columns]\nCount=1\n[Column0]\nFieldName=Nope\nWidth=5\n"},
             {"damaged width", "[Columns]\nCount=1\n[Column0]\nFieldName=Lap\nWidth=x\n"}};
  for (const auto& B : Bad) {
    std::ofstream(PathOf("bad.dbg")) << B.Text;
    EXPECT_FALSE(G.LoadColumns(PathOf("bad.dbg"), &Error)) << B.What;
    EXPECT_EQ(G.RowTexts(0), (std::vector<std::string>{"Time", "Number", "Lap"})) << "columns kept";
  }
  EXPECT_FALSE(G.LoadColumns(PathOf("missing.dbg")));
}

// The texts a grid that reads every record must show: the titles, then per
// record the dataset's text of each column's field. The dataset's position
// is kept.
std::vector<std::vector<std::string>> FullTexts(TDbGrid& G, IGridDataset& D) {
  std::vector<std::vector<std::string>> Out{G.RowTexts(0)};
  const int Keep = D.RecNo();
  for (D.First(); !D.Eof(); D.Next()) {
    std::vector<std::string> Row;
    for (int C = 0; C < G.ColCount(); ++C) Row.push_back(G.FieldIndex(C) >= 0 ? D.Text(G.FieldIndex(C)) : "");
    Out.push_back(std::move(Row));
  }
  if (Keep > 0) D.SetRecNo(Keep);
  return Out;
}

// A long table (more rows than a view or a read block holds) shown in a small
// grid, so most rows are out of view when the grid refreshes.
class DbGridRowsTest : public DbGridTest {
 protected:
  void SetUp() override {
    DbGridTest::SetUp();
    Other.SetInMemory(true);
    Other.AddFieldDef("Number", DbFieldType::Text);
    Other.AddFieldDef("Lap", DbFieldType::Int32);
    Other.AddFieldDef("LastLap", DbFieldType::Float);
    Other.CreateTable();
    Other.Open();
    for (int I = 1; I <= 150; ++I) AddRecord(Other, 1000 + I);
  }
  // The laps table in its id order with records 1 to 300.
  void FillLaps() {
    T.SetIndexFieldNames("");
    while (T.RecordCount() > 0) {
      T.First();
      T.Delete();
    }
    for (int I = 1; I <= 300; ++I) AddRecord(T, I);
  }
  static void AddRecord(DbTable& Table, int I) {
    Table.Insert();
    Table.Set("Number", std::to_string(I * 7));
    Table.Set("Lap", I);
    Table.Set("LastLap", 60.0 + (I * 37) % 101 + 0.25);
    Table.Post();
  }
  DbTable Other{&Db, "OtherLaps"};
};

TEST_F(DbGridRowsTest, EveryRowReadsAsAFullRefreshAfterTheTableChanges) {
  TDbTableDataset D(T);
  TDbTableDataset D2(Other);
  const struct {
    const char* What;
    std::function<void(TDbGrid&)> Change;
    int Records;
  } Cases[] = {
      {"nothing changed", [](TDbGrid& G) { G.Refresh(); }, 300},
      {"a record appended",
       [&](TDbGrid& G) {
         AddRecord(T, 301);
         G.Refresh();
       },
       301},
      {"re-sorted by the last lap",
       [&](TDbGrid& G) {
         T.SetIndexFieldNames("LastLap");
         G.Refresh();
       },
       300},
      {"a value changed in a row already read",
       [&](TDbGrid& G) {
         T.SetRecNo(2);
         T.Edit();
         T.Set("Lap", 999);
         T.Post();
         G.Refresh();
       },
       300},
      {"records deleted",
       [&](TDbGrid& G) {
         for (int I = 0; I < 100; ++I) {
           T.SetRecNo(1);
           T.Delete();
         }
         G.Refresh();
       },
       200},
      {"another dataset bound", [&](TDbGrid& G) { G.SetDataset(&D2); }, 150},
      {"no dataset, then the first again",
       [&](TDbGrid& G) {
         G.SetDataset(nullptr);
         EXPECT_EQ(G.RowCount(), 1);
         EXPECT_EQ(G.Cell(0, 1), "");
         G.SetDataset(&D);
       },
       300},
      {"the column layout changed",
       [](TDbGrid& G) { G.SetColumns({{"LastLap", "Time", 70}, {"Number", "", 40}, {"Lap", "", 30}}); }, 300},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    FillLaps();
    TDbGrid G;
    G.SetDataset(&D);
    Show(G, 400, G.DefaultRowHeight() * 10);
    // Some rows read before the change: the first ones in view, a block in
    // the middle, the last one.
    G.SetTopRow(120);
    for (int R = 118; R < 125; ++R) G.RowTexts(R);
    G.RowTexts(300);
    QApplication::processEvents();

    Case.Change(G);
    IGridDataset& Shown = *G.Dataset();
    Shown.SetRecNo(5);
    const std::vector<std::vector<std::string>> Want = FullTexts(G, Shown);
    ASSERT_EQ(static_cast<int>(Want.size()), Case.Records + 1);
    ASSERT_EQ(G.RowCount(), Case.Records + 1);
    // Read out of order (the last row, one in the middle, then all), as a
    // paint, a copy and a test would.
    EXPECT_EQ(G.RowTexts(Case.Records), Want[Case.Records]);
    EXPECT_EQ(G.RowTexts(Case.Records / 2), Want[Case.Records / 2]);
    for (int R = 0; R <= Case.Records; ++R) ASSERT_EQ(G.RowTexts(R), Want[R]) << "row " << R;
    EXPECT_EQ(Shown.RecNo(), 5) << "reading the rows keeps the dataset's record";
    // The rows in view paint the same texts.
    for (int R = G.TopRow(); R < G.TopRow() + G.VisibleRowCount() && R <= Case.Records; ++R)
      for (int C = 0; C < G.ColCount(); ++C) EXPECT_EQ(G.CellLook(C, R).Text, Want[R][C]) << C << "," << R;
  }
}

TEST_F(DbGridRowsTest, GridEditsOfRowsNotReadYetActOnTheDatasetsTexts) {
  TDbTableDataset D(T);
  const struct {
    const char* What;
    std::function<void(TDbGrid&)> Edit;
    std::function<void(std::vector<std::vector<std::string>>&)> Expect;
  } Cases[] = {
      {"a column moved",
       [](TDbGrid& G) { G.MoveColumn(0, 2); },
       [](std::vector<std::vector<std::string>>& Rows) {
         for (auto& Row : Rows) std::rotate(Row.begin(), Row.begin() + 1, Row.end());
       }},
      {"one cell written",
       [](TDbGrid& G) { G.SetCell(1, 250, "x"); },
       [](std::vector<std::vector<std::string>>& Rows) { Rows[250][1] = "x"; }},
      {"the cells cleared",
       [](TDbGrid& G) { G.ClearCells(); },
       [](std::vector<std::vector<std::string>>& Rows) {
         for (size_t R = 1; R < Rows.size(); ++R)
           for (auto& Text : Rows[R]) Text.clear();
       }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    FillLaps();
    TDbGrid G;
    G.SetDataset(&D);
    Show(G, 400, G.DefaultRowHeight() * 10);
    std::vector<std::vector<std::string>> Want = FullTexts(G, D);
    Case.Edit(G);
    Case.Expect(Want);
    ASSERT_EQ(G.RowCount(), 301);
    for (int R = 0; R < G.RowCount(); ++R) ASSERT_EQ(G.RowTexts(R), Want[R]) << "row " << R;
    // The whole grid as the CSV and clipboard texts walk it.
    std::string Csv;
    for (const auto& Row : Want) Csv += Row[0] + "," + Row[1] + "," + Row[2] + "\r\n";
    EXPECT_EQ(GridCsvText(G), Csv);
  }
}

}  // namespace

namespace {

// Typed texts and Ctrl+Del go to the table; every read and write runs in
// the owner's access scope, the delete's question before it.
TEST_F(DbGridTest, TypedTextsArePostedAndDeletesAskBeforeTheAccessScope) {
  TDbTableDataset D(T);
  TDbGrid G;
  G.SetEditing(true);
  std::vector<std::string> Events;
  bool Inside = false;
  G.SetAccessScope([&](const std::function<void()>& Access) {
    Inside = true;
    Events.push_back("scope");
    Access();
    Inside = false;
  });
  G.SetDataset(&D);
  ASSERT_FALSE(Events.empty());  // the first read is in the scope too
  struct Case {
    int Col;
    std::string Text;
    bool Posted;
    std::string Shown;
  } const Cases[] = {
      {0, "99", true, "99"},     {1, "12", true, "12"},    {2, "81.25", true, "81.25"},
      {1, "twelve", false, "12"}, {2, "1,5", false, "81.25"}, {1, "", true, ""},
  };
  for (const Case& C : Cases) {
    Events.clear();
    EXPECT_EQ(G.PostText(C.Col, 2, C.Text), C.Posted) << C.Text;
    EXPECT_EQ(G.Cell(C.Col, 2), C.Shown) << C.Text;
    EXPECT_FALSE(Events.empty());
  }
  T.SetRecNo(2);
  EXPECT_EQ(T.Get("Number").AsString(), "99");
  EXPECT_TRUE(T.Get("Lap").IsNull());
  EXPECT_DOUBLE_EQ(T.Get("LastLap").AsFloat(), 81.25);
  // A typed text through the grid's own editor reaches the table as well.
  ASSERT_TRUE(G.View()->model()->setData(G.View()->model()->index(1, 0), QString("5"), Qt::EditRole));
  T.SetRecNo(1);
  EXPECT_EQ(T.Get("Number").AsString(), "5");

  bool Answer = false;
  G.ConfirmDelete = [&] {
    EXPECT_FALSE(Inside);  // nothing is held while the user answers
    Events.push_back("ask");
    return Answer;
  };
  G.SetCurrent(0, 3);
  Events.clear();
  QTest::keyClick(G.View(), Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events.front(), "ask");
  EXPECT_EQ(T.RecordCount(), 3);
  Answer = true;
  Events.clear();
  QTest::keyClick(G.View(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Events.front(), "ask");
  EXPECT_EQ(T.RecordCount(), 2);
  EXPECT_EQ(G.RowCount(), 3);
  // Without editing, Ctrl+Del does nothing.
  G.SetEditing(false);
  Events.clear();
  QTest::keyClick(G.View(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(T.RecordCount(), 2);
  EXPECT_TRUE(std::find(Events.begin(), Events.end(), "ask") == Events.end());
}

}  // namespace

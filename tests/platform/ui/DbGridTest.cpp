#include "platform/ui/DbGrid.h"

#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "platform/ui/GridOutput.h"
#include "tests/support/WidgetFixture.h"

#include <QClipboard>

#include <fstream>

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

}  // namespace

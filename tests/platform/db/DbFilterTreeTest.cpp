// Filter trees on a table (AND, OR, NOT of bound conditions) and the filter
// expressions users type, read into such trees.
#include <gtest/gtest.h>

#include "platform/db/DbFilterText.h"
#include "platform/db/DbTable.h"

namespace {

// Five rows give the filter cases something to tell apart: cars 1, 4 and 7 fly flag G, cars 2 and
// 3 flag Y. The laps run from 10 to 14 and no two rows share a lost time. The expected strings in
// the tests are worked out from these rows, so changing a value here changes many of them.
class FilterTreeTable : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open();
    table.SetInMemory(true);
    table.AddFieldDef("Car", DbFieldType::Text, 3);
    table.AddFieldDef("Lap", DbFieldType::Int32);
    table.AddFieldDef("TimeLost", DbFieldType::Float);
    table.AddFieldDef("Flag", DbFieldType::Text, 1);
    table.AddIndexDef(MakeIndexDef("Car", "Car"));
    table.CreateTable();
    // Rows are read in Car order, which the expected strings rely on.
    table.SetIndexName("Car");
    table.Open();
    struct Row {
      const char* car;
      int lap;
      double lost;
      const char* flag;
    };
    for (const Row& r : {Row{"1", 10, 25.5, "G"}, Row{"2", 11, 18.0, "Y"}, Row{"3", 12, 30.0, "Y"},
                         Row{"4", 13, 21.0, "G"}, Row{"7", 14, 19.0, "G"}}) {
      table.Append();
      table.Set("Car", r.car);
      table.Set("Lap", r.lap);
      table.Set("TimeLost", r.lost);
      table.Set("Flag", r.flag);
      table.Post();
    }
  }
  // Walks the cursor over the rows it currently shows and joins their Car values. Each car is one
  // character, so "237" means three rows; a longer number would make the result ambiguous.
  std::string Cars() {
    std::string out;
    for (table.First(); !table.Eof(); table.Next()) out += table.Get("Car").AsString();
    return out;
  }
  // Returns the parse error as text, so a case that fails to parse shows its reason in the
  // comparison. A parsed tree stays on the table and is replaced by the next call.
  std::string Filtered(const std::string& text) {
    std::string error;
    auto tree = DbParseFilter(text, table.FieldNames(), &error);
    if (!tree) return "error: " + error;
    table.SetFilterTree(std::move(tree));
    table.SetFiltered(true);
    return Cars();
  }
  // Declared before the table, which holds its address and so must be destroyed first.
  DbDatabase db{"Mem", ":memory:"};
  DbTable table{&db, "Stops"};
};

TEST_F(FilterTreeTable, ExpressionsFilterAsWritten) {
  // Take the AND/OR pair: AND alone gives cars 1 and 4, and OR adds car 2, hence "124". With the
  // brackets car 2 must also fly G, which it does not, so "14" remains.
  const struct {
    const char* text;
    const char* cars;
  } cases[] = {
      {"TimeLost > 20 AND Flag = 'G'", "14"},
      {"TimeLost > 20 and flag = 'g'", ""},  // values keep their case
      {"Flag = 'Y' OR Lap = 14", "237"},
      {"NOT Flag = 'G'", "23"},
      {"NOT (Flag = 'G' OR TimeLost < 20)", "3"},
      {"Flag = 'G' AND TimeLost >= 21 OR Car = '2'", "124"},  // AND before OR
      {"Flag = 'G' AND (TimeLost >= 21 OR Car = '2')", "14"},
      {"20 < TimeLost", "134"},  // a value first mirrors the comparison
      {"Lap <= 11 OR Lap >= 14", "127"},
      {"Lap <> 12", "1247"},
      {"Car = 7", "7"},  // a number against a text field compares as text
      {"TimeLost = 25.5", "1"},
      {"[TimeLost] > 29 OR \"Lap\" = 10", "13"},
  };
  for (const auto& c : cases) EXPECT_EQ(Filtered(c.text), c.cars) << c.text;
}

TEST_F(FilterTreeTable, BadTextsAreRefusedWithTheReason) {
  // Positions count from 1, and a missing piece at the end is reported one past the last
  // character: "TimeLost >" has 10 characters, so 11. Unterminated text is reported at its opening
  // quote.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"Car = '7'; DROP TABLE x", "unexpected ';' at position 10"},
      {"Speed > 3", "unknown field Speed"},
      {"TimeLost >", "value expected at position 11"},
      {"(Lap = 1", "')' expected at position 9"},
      {"Lap = 'open", "unterminated text at position 7"},
      {"Lap 3", "comparison expected at position 5"},
      {"   ", "empty filter"},
      {"Lap = 1 AND", "field or value expected at position 12"},
      {"1 = 2", "field expected at position 5"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(DbParseFilter(c.text, table.FieldNames(), &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  // Balanced brackets nested this deep are refused too. The call also shows that the error
  // argument may be left out.
  EXPECT_FALSE(DbParseFilter(std::string(500, '(') + "Lap = 1" + std::string(500, ')'), table.FieldNames()));
  // The table and its rows are untouched.
  EXPECT_TRUE(table.Exists());
  EXPECT_EQ(Cars(), "12347");
}

TEST_F(FilterTreeTable, TreeJoinsTheFlatFilterAndLocateSeesBoth) {
  // The flat filter drops car 1 (lap 10). The tree then keeps cars 2 and 3 by flag and 2 and 7 by
  // time, so a row must pass both.
  table.SetFilter({DbCondition{"Lap", DbCompare::Greater, 10}});
  std::vector<DbFilterNode> either;
  either.push_back(DbFilterLeaf(DbEq("Flag", "Y")));
  either.push_back(DbFilterLeaf(DbCondition{"TimeLost", DbCompare::Less, 20.0}));
  table.SetFilterTree(DbFilterJoin(DbFilterNode::Kind::Or, std::move(either)));
  table.SetFiltered(true);
  EXPECT_EQ(Cars(), "237");
  EXPECT_TRUE(table.Locate("Car", {"7"}));
  EXPECT_FALSE(table.Locate("Car", {"4"}));
  // An edit that takes a row out of the filter takes it out of the cursor.
  ASSERT_TRUE(table.Locate("Car", {"2"}));
  // Edits the row Locate has just stopped on. Both fields must change, since either flag Y or a
  // time under 20 would keep car 2 in the filter.
  table.Edit();
  table.Set("Flag", "G");
  table.Set("TimeLost", 22.0);
  table.Post();
  EXPECT_EQ(Cars(), "37");
  // Removes only the tree; the flat filter still hides car 1, and the edited car 2 comes back.
  table.SetFilterTree(std::nullopt);
  EXPECT_EQ(Cars(), "2347");
  table.SetFiltered(false);
  EXPECT_EQ(Cars(), "12347");
}

TEST_F(FilterTreeTable, TreeNamingAMissingFieldIsRefusedAndTheOldOneKept) {
  table.SetFilterTree(DbFilterLeaf(DbEq("Flag", "G")));
  table.SetFiltered(true);
  // The bad field name is refused when the tree is set, before it can replace the working one.
  EXPECT_THROW(table.SetFilterTree(DbFilterLeaf(DbEq("Nope", 1))), DbError);
  EXPECT_EQ(Cars(), "147");
}

}  // namespace

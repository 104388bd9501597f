/*
 * Checks DbTable, a cursor over one SQL table, by comparing what the cursor reports with what is
 * stored. The LapTable tests share a fixture that builds and opens a Laps table in memory, while
 * the later tests create database files in a temporary directory so that a second opening or a
 * second connection can read them. A typical test appends rows, changes the order, the filter or a
 * value, and reads back through the same cursor, another handle or a DbQuery. Order matters
 * throughout: the database is opened first, definitions are added before CreateTable, and edits
 * run from Edit or Append through Set to Post.
 */
#include "platform/db/DbTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/db/DbQuery.h"
#include "platform/db/TempDir.h"

namespace {

// Input for one appended row. The texts are borrowed pointers, so they must stay alive until Add
// returns; a null status leaves LapStatus unset, which stores null.
struct Lap {
  const char* number;
  int laps;
  int elapsed;
  const char* status;
};

// A small lap table with an index like the standings' "RRank" (laps up,
// elapsed time down) and a case-blind one on the number.
class LapTable : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so the rows and the IDX count start afresh
  // and tests can rely on IDX beginning at 1.
  void SetUp() override {
    db.Open();
    Define(table);
    table.CreateTable();
    table.Open();
  }
  static void Define(DbTable& t) {
    t.AddFieldDef("IDX", DbFieldType::AutoInc);
    t.AddFieldDef("Number", DbFieldType::Text, 4);
    t.AddFieldDef("Laps", DbFieldType::Int32);
    t.AddFieldDef("ElapsedTime", DbFieldType::Int32);
    t.AddFieldDef("LapStatus", DbFieldType::Text, 1);
    t.AddFieldDef("TOD", DbFieldType::DateTime);
    t.AddIndexDef(MakeIndexDef("Primary", "IDX", DbIndexPrimary));
    // The last argument names the field that runs downwards: with equal laps, elapsed 900 comes
    // before 600.
    t.AddIndexDef(MakeIndexDef("RRank", "Laps;ElapsedTime", 0, "ElapsedTime"));
    t.AddIndexDef(MakeIndexDef("Number", "Number", DbIndexNoCase));
  }
  // Appends through the shared cursor, which afterwards stands on the last row posted. Some tests
  // read or edit that row without moving first.
  void Add(const std::vector<Lap>& laps) {
    for (const auto& lap : laps) {
      table.Append();
      table.Set("Number", lap.number);
      table.Set("Laps", lap.laps);
      table.Set("ElapsedTime", lap.elapsed);
      if (lap.status) table.Set("LapStatus", lap.status);
      table.Post();
    }
  }
  // Walks the rows in the current order and under the current filter. This moves the cursor and
  // leaves it at the end, so a test that needs a certain row must locate it again.
  std::vector<std::string> Numbers() {
    std::vector<std::string> out;
    for (table.First(); !table.Eof(); table.Next()) out.push_back(table.FieldByName("Number").AsString());
    return out;
  }
  DbDatabase db{"Mem", ":memory:"};
  // Declared after db because members are destroyed in reverse order: the table holds a pointer to
  // the database and has to go first.
  DbTable table{&db, "Laps"};
};

TEST_F(LapTable, IndexOrderFollowsFieldsAndDirections) {
  Add({{"1", 5, 500, "T"},
       {"2", 6, 600, "T"},
       {"3", 6, 900, "T"},
       {"4", 5, 400, "T"},
       {"b", 1, 0, "T"},
       {"A", 1, 0, "T"}});
  // For RRank, the two rows with 1 lap and elapsed 0 tie and stay as inserted (b, A), then 5 laps
  // gives 500 before 400 (1, 4), then 6 laps gives 900 before 600 (3, 2).
  struct Case {
    const char* index;
    std::vector<std::string> order;
  } cases[] = {
      {"", {"1", "2", "3", "4", "b", "A"}},
      {"Primary", {"1", "2", "3", "4", "b", "A"}},
      {"RRank", {"b", "A", "1", "4", "3", "2"}},  // ties keep insertion order
      {"Number", {"1", "2", "3", "4", "A", "b"}},
  };
  for (const auto& c : cases) {
    table.SetIndexName(c.index);
    EXPECT_EQ(Numbers(), c.order) << c.index;
  }
  // A field list gives an order without a defined index on those fields. Elapsed 0 occurs twice,
  // so Number decides A before b; then follow 400, 500, 600 and 900.
  table.SetIndexFieldNames("ElapsedTime;Number");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"A", "b", "4", "1", "2", "3"}));
}

TEST_F(LapTable, NavigationFlagsAndRecordNumbers) {
  Add({{"1", 1, 1, "T"}, {"2", 2, 2, "T"}, {"3", 3, 3, "T"}});
  table.First();
  EXPECT_TRUE(table.Bof());
  EXPECT_FALSE(table.Eof());
  EXPECT_EQ(table.RecNo(), 1);
  table.Next();
  table.Next();
  EXPECT_EQ(table.RecNo(), 3);
  // Standing on the last row is not yet the end; Eof turns true on the step that finds no further
  // row.
  EXPECT_FALSE(table.Eof());
  table.Next();  // past the last row: stays on it
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(table.RecNo(), 3);
  // Unlike reaching the last row with Next, Last raises Eof at once, and the following Prior
  // clears it.
  table.Last();
  EXPECT_TRUE(table.Eof());
  table.Prior();
  EXPECT_FALSE(table.Eof());
  EXPECT_EQ(table.FieldByName("Number").AsString(), "2");
  // The cursor is on row 2: the first Prior reaches row 1, the second finds nothing before it and
  // raises Bof while staying there.
  table.Prior();
  table.Prior();
  EXPECT_TRUE(table.Bof());
  EXPECT_EQ(table.RecNo(), 1);
  EXPECT_EQ(table.RecordCount(), 3);
  table.SetRecNo(2);
  EXPECT_EQ(table.FieldByName("Laps").AsInt32(), 2);
}

TEST_F(LapTable, AKeptRowListIgnoresOtherHandlesAppendsUntilRefresh) {
  Add({{"1", 1, 1, "T"}, {"2", 2, 2, "T"}});
  DbTable view(&db, "Laps");
  // Set before Open, so the list of rows is read with the option already in force.
  view.SetKeepRowList(true);
  view.Open();
  ASSERT_EQ(view.RecordCount(), 2);
  // The writer appends; the view walks the rows it read, each still itself.
  Add({{"3", 3, 3, "T"}});
  // The count comes from the kept list, so the third row does not show although it is already
  // stored.
  EXPECT_EQ(view.RecordCount(), 2);
  view.SetRecNo(2);
  EXPECT_EQ(view.FieldByName("Number").AsString(), "2");
  // A changed row reads as it now is.
  table.First();
  table.Edit();
  table.Set("Laps", 9);
  table.Post();
  view.SetRecNo(1);
  // The kept list fixes which rows the view walks, not their values: the 9 written through the
  // other handle is read without a Refresh.
  EXPECT_EQ(view.FieldByName("Laps").AsInt32(), 9);
  view.Refresh();
  EXPECT_EQ(view.RecordCount(), 3);
  // Without the option every append is seen at once.
  DbTable live(&db, "Laps");
  live.Open();
  ASSERT_EQ(live.RecordCount(), 3);
  Add({{"4", 4, 4, "T"}});
  EXPECT_EQ(live.RecordCount(), 4);
  // The earlier Refresh made a new list of three rows, which is kept in its turn and so leaves out
  // the fourth.
  EXPECT_EQ(view.RecordCount(), 3);
}

TEST_F(LapTable, EmptyTableIsAtBothEnds) {
  // The loop variable is a pointer to a member function, so First and Last must have the same
  // signature for its type to be deduced.
  for (auto move : {&DbTable::First, &DbTable::Last}) {
    (table.*move)();
    EXPECT_TRUE(table.Eof());
    EXPECT_TRUE(table.Bof());
    // Record numbers count from 1, so 0 means that there is no current row. Reading a field then
    // gives null instead of throwing.
    EXPECT_EQ(table.RecNo(), 0);
    EXPECT_TRUE(table.FieldByName("Number").IsNull());
  }
  EXPECT_TRUE(table.IsEmpty());
}

TEST_F(LapTable, FilterConditionsAreBoundValues) {
  // The last number is a text that would change the condition if it were pasted into the SQL.
  // Bound as a value, it can only equal the same text.
  Add({{"7", 1, 100, "T"}, {"7", 2, 200, "P"}, {"8", 1, 110, "T"}, {"x' OR '1'='1", 9, 9, "T"}});
  // With Greater 105, the elapsed times 200 and 110 pass while 100 and 9 do not, giving 7 and 8.
  // TOD is not set by Add, so the null test matches all four rows.
  struct Case {
    const char* name;
    DbFilter filter;
    std::vector<std::string> numbers;
  } cases[] = {
      {"text equal", {DbEq("Number", "7")}, {"7", "7"}},
      {"text and number", {DbEq("Number", "7"), DbEq("Laps", 2)}, {"7"}},
      {"greater", {{"ElapsedTime", DbCompare::Greater, 105}}, {"7", "8"}},
      {"not equal", {{"LapStatus", DbCompare::NotEqual, "T"}}, {"7"}},
      {"pasted quote matches only itself", {DbEq("Number", "x' OR '1'='1")}, {"x' OR '1'='1"}},
      {"is null", {{"TOD", DbCompare::IsNull, {}}}, {"7", "7", "8", "x' OR '1'='1"}},
      {"nothing", {DbEq("Number", "9")}, {}},
  };
  for (const auto& c : cases) {
    table.SetFilter(c.filter);
    table.SetFiltered(true);
    EXPECT_EQ(Numbers(), c.numbers) << c.name;
    // The count must apply the same filter as the walk, so both are compared with one list.
    EXPECT_EQ(table.RecordCount(), static_cast<int>(c.numbers.size())) << c.name;
    table.SetFiltered(false);
  }
  EXPECT_EQ(table.RecordCount(), 4);
  // With filtering off, SetFilter accepts a field the table lacks; the error comes when filtering
  // is switched on.
  table.SetFilter({DbEq("NoSuchField", 1)});
  EXPECT_THROW(table.SetFiltered(true), DbError);
}

TEST_F(LapTable, LocateAndLookupOnOneOrSeveralFields) {
  Add({{"7", 1, 100, "T"}, {"7", 2, 200, nullptr}, {"8", 2, 210, "T"}});
  // The order is now 100 (1 lap), then 210 and 200 (2 laps, elapsed downwards). The record numbers
  // checked below count along it.
  table.SetIndexName("RRank");
  struct Case {
    const char* fields;
    std::vector<DbValue> values;
    bool found;
    int elapsed;
  } cases[] = {
      {"Number", {"8"}, true, 210},
      {"Number;Laps", {"7", 2}, true, 200},
      {"Number; Laps", {"7", "2"}, true, 200},            // a number text finds the number
      {"Number;LapStatus", {"7", DbValue()}, true, 200},  // null matches null
      {"Number;Laps", {"7", 3}, false, 0},
      {"Number", {"7' OR '1'='1"}, false, 0},
      {"Number", {"7 "}, false, 0},  // exact, no trimming
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    // Puts the cursor on the same row before each case, so a result does not depend on where the
    // last search ended.
    table.First();
    EXPECT_EQ(table.Locate(c.fields, c.values), c.found);
    if (c.found) {
      EXPECT_EQ(table.FieldByName("ElapsedTime").AsInt32(), c.elapsed);
    }
    // ElapsedTime is set in all three rows, so a null from Lookup can only mean that no row
    // matched.
    DbValue looked = table.Lookup(c.fields, c.values, "ElapsedTime");
    EXPECT_EQ(looked.IsNull(), !c.found);
    if (c.found) {
      EXPECT_EQ(looked.AsInt32(), c.elapsed);
    }
  }
  // Locate's first match is the first in index order; the cursor's place in
  // that order is known afterwards.
  EXPECT_TRUE(table.Locate("Number", {"7"}));
  EXPECT_EQ(table.RecNo(), 1);
  EXPECT_TRUE(table.Locate("Laps", {2}));
  EXPECT_EQ(table.FieldByName("Number").AsString(), "8");  // 210 before 200: descending
  // The match is second in the order 100, 210, 200, and Next goes on from there to 200.
  EXPECT_EQ(table.RecNo(), 2);
  table.Next();
  EXPECT_EQ(table.FieldByName("ElapsedTime").AsInt32(), 200);
  // The number of values must equal the number of fields; two fields with one value is an error,
  // not a search on the first field alone.
  EXPECT_THROW(table.Locate("Number;Laps", {"7"}), DbError);
  EXPECT_THROW(table.Locate("Nope", {"7"}), DbError);
}

// A cursor keeps the statements it runs again and again; each change of the
// order or the filter must give the answer of the new order and filter.
TEST_F(LapTable, LocateFollowsEveryChangeOfOrderAndFilter) {
  Add({{"7", 1, 100, "T"}, {"7", 2, 200, "T"}, {"8", 2, 210, "P"}});
  // The steps build on each other: a change acts on the order and filter left by the steps before
  // it, so they can't be reordered or run singly. An elapsed of 0 can stand for "not found"
  // because no row here has that time.
  struct Step {
    const char* what;
    std::function<void(DbTable&)> change;
    const char* fields;
    DbValue value;
    int elapsed;  // 0: not found
  } steps[] = {
      {"row order", [](DbTable&) {}, "Laps", 2, 200},
      {"index RRank", [](DbTable& t) { t.SetIndexName("RRank"); }, "Laps", 2, 210},
      {"field list", [](DbTable& t) { t.SetIndexFieldNames("ElapsedTime"); }, "Laps", 2, 200},
      {"index again", [](DbTable& t) { t.SetIndexName("RRank"); }, "Laps", 2, 210},
      {"filter on",
       [](DbTable& t) {
         // RRank is still in force and would give 210 first for 2 laps. That row has number 8, so
         // the filter hides it and 200 is the answer. The later steps replace the filter while it
         // is on, and the new one counts at once.
         t.SetFilter({DbEq("Number", "7")});
         t.SetFiltered(true);
       },
       "Laps", 2, 200},
      {"filter hides", [](DbTable&) {}, "Number", "8", 0},
      {"other filter value", [](DbTable& t) { t.SetFilter({DbEq("Number", "8")}); }, "Laps", 2, 210},
      {"other filter field", [](DbTable& t) { t.SetFilter({DbEq("LapStatus", "T")}); }, "Laps", 2, 200},
      {"null filter value", [](DbTable& t) { t.SetFilter({DbEq("LapStatus", DbValue())}); }, "Laps", 2, 0},
      {"filter off", [](DbTable& t) { t.SetFiltered(false); }, "Laps", 2, 210},
  };
  for (auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(table);
    const bool found = table.Locate(step.fields, {step.value});
    EXPECT_EQ(found, step.elapsed != 0);
    if (found) {
      EXPECT_EQ(table.FieldByName("ElapsedTime").AsInt32(), step.elapsed);
    }
    // Lookup gives null when nothing matches and null reads as 0, so the same expected number
    // serves both outcomes.
    EXPECT_EQ(table.Lookup(step.fields, {step.value}, "ElapsedTime").AsInt32(), step.elapsed);
  }
}

// An edit reads the row only when a value it did not set is asked for; the
// values it did not set are the stored ones before and after Post.
TEST_F(LapTable, EditKeepsTheValuesItDoesNotSet) {
  Add({{"1", 1, 100, "T"}, {"2", 2, 200, "T"}});
  ASSERT_TRUE(table.Locate("Number", {"1"}));
  table.Edit();
  table.Set("Laps", 5);
  table.Post();
  EXPECT_EQ(table.FieldByName("Laps").AsInt32(), 5);
  EXPECT_EQ(table.FieldByName("ElapsedTime").AsInt32(), 100);
  EXPECT_EQ(table.FieldByName("LapStatus").AsString(), "T");

  ASSERT_TRUE(table.Locate("Number", {"2"}));
  table.Edit();
  table.Set("LapStatus", "P");
  EXPECT_EQ(table.FieldByName("LapStatus").AsString(), "P");   // the value set
  EXPECT_EQ(table.FieldByName("ElapsedTime").AsInt32(), 200);  // read from the row
  EXPECT_FALSE(table.FieldByName("IDX").IsNull());
  table.Set("ElapsedTime", 250);
  EXPECT_EQ(table.FieldByName("ElapsedTime").AsInt32(), 250);
  table.Post();

  // Reading value after value: the set ones stay as set.
  ASSERT_TRUE(table.Locate("Number", {"1"}));
  table.Edit();
  table.Set("Laps", 6);
  EXPECT_EQ(table.FieldByName("Number").AsString(), "1");
  EXPECT_EQ(table.FieldByName("ElapsedTime").AsInt32(), 100);
  table.Set("ElapsedTime", 150);
  EXPECT_EQ(table.FieldByName("LapStatus").AsString(), "T");
  EXPECT_TRUE(table.FieldByName("TOD").IsNull());
  EXPECT_EQ(table.FieldByName("Laps").AsInt32(), 6);
  EXPECT_EQ(table.FieldByName("ElapsedTime").AsInt32(), 150);
  table.Cancel();
  // Cancel drops both pending values, 6 and 150, and the fields read as stored again: 5 from the
  // first edit and the original 100.
  EXPECT_EQ(table.FieldByName("Laps").AsInt32(), 5);
  EXPECT_EQ(table.FieldByName("ElapsedTime").AsInt32(), 100);

  ASSERT_TRUE(table.Locate("Number", {"2"}));
  table.Edit();
  table.Post();  // nothing set: nothing written
  // Reads the rows with plain SQL, past the cursor and its edit buffer, to show what was really
  // written. Row 2 keeps its 2 laps, which no edit set, beside the new 250 and P.
  DbQuery query(&db);
  query.SetSQL("SELECT Number, Laps, ElapsedTime, LapStatus FROM Laps ORDER BY IDX");
  query.Open();
  std::vector<std::string> rows;
  for (; !query.Eof(); query.Next()) {
    rows.push_back(query.FieldByName("Number").AsString() + "," + query.FieldByName("Laps").AsString() + "," +
                   query.FieldByName("ElapsedTime").AsString() + "," + query.FieldByName("LapStatus").AsString());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1,5,100,T", "2,2,250,P"}));
}

// Whether an edit can move its row depends on the order and the filter of
// the moment, not on those of an earlier edit of the same columns.
TEST_F(LapTable, AnEditLeavesAFilterSetAfterAnEarlierEdit) {
  Add({{"1", 1, 100, "T"}, {"2", 2, 200, "T"}, {"3", 3, 300, "T"}});
  EXPECT_EQ(table.RecordCount(), 3);
  ASSERT_TRUE(table.Locate("Number", {"1"}));
  // No filter is on and the order does not use LapStatus, so this edit can't move the row or take
  // it out of the set.
  table.Edit();
  table.Set("LapStatus", "T");
  table.Post();
  table.SetFilter({DbEq("LapStatus", "T")});
  table.SetFiltered(true);
  EXPECT_EQ(table.RecordCount(), 3);
  ASSERT_TRUE(table.Locate("Number", {"2"}));
  // The same column is edited again, but the filter now depends on it: posting P must take row 2
  // out. Reusing what held for the first edit would leave the count at 3.
  table.Edit();
  table.Set("LapStatus", "P");
  table.Post();
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1", "3"}));
}

TEST_F(LapTable, TextsAreStoredWholeWhateverTheDefinedSize) {
  Add({{"12345", 1, 1, "TOWLAP"}});
  table.First();
  EXPECT_EQ(table.FieldByName("Number").AsString(), "12345");
  EXPECT_EQ(table.FieldByName("LapStatus").AsString(), "TOWLAP");
  // Size reports the defined length, not that of the value: the field is defined with 1 and holds
  // the six letters of TOWLAP.
  EXPECT_EQ(table.FieldByName("LapStatus").Size(), 1);
}

TEST_F(LapTable, EditPostCancelDelete) {
  Add({{"1", 1, 100, "T"}, {"2", 2, 200, "T"}, {"3", 3, 300, "T"}});
  table.SetIndexName("RRank");
  ASSERT_TRUE(table.Locate("Number", {"1"}));
  table.Edit();
  table.Set("Laps", 9);  // moves the row to the end of the order
  table.Post();
  // The cursor follows its row. With 9 laps it goes from first to last place, so the record number
  // becomes 3.
  EXPECT_EQ(table.RecNo(), 3);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"2", "3", "1"}));

  ASSERT_TRUE(table.Locate("Number", {"2"}));
  table.Edit();
  table.Set("LapStatus", "P");
  table.Cancel();
  EXPECT_EQ(table.FieldByName("LapStatus").AsString(), "T");
  // Lookup must not move the cursor: the Edit that follows acts on the current row and is expected
  // to change number 2.
  EXPECT_EQ(table.Lookup("Number", {"2"}, "LapStatus").AsString(), "T");

  // Moving posts a pending edit.
  table.Edit();
  table.Set("LapStatus", "P");
  table.Next();
  EXPECT_EQ(table.Lookup("Number", {"2"}, "LapStatus").AsString(), "P");

  // The Next above posted the edit and ended the editing state, so a value can no longer be set
  // without another Edit.
  EXPECT_THROW(table.Set("Laps", 1), DbError);  // not editing

  table.First();
  table.Delete();
  // After Delete the cursor stands on the row that followed the deleted one. The order was 2, 3,
  // 1, so that is number 3.
  EXPECT_EQ(table.FieldByName("Number").AsString(), "3");
  EXPECT_EQ(table.RecordCount(), 2);
  table.Last();
  table.Delete();  // the last row: at the end afterwards
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"3"}));
}

TEST_F(LapTable, EditingTheWholeTableInALoopVisitsEveryRowOnce) {
  std::vector<Lap> laps;
  // Laps and elapsed time both differ from row to row, so each row has its own definite place in
  // RRank.
  for (int i = 0; i < 50; ++i) laps.push_back({"5", i, i * 10, "T"});
  Add(laps);
  table.SetIndexName("RRank");
  int visited = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    table.Edit();
    // LapStatus is not part of RRank, so posting leaves the row in its place and Next reaches the
    // one after it. Setting Laps here would move rows within the order during the walk.
    table.Set("LapStatus", "Y");
    table.Post();
    ++visited;
  }
  EXPECT_EQ(visited, 50);
  DbQuery query(&db, "SELECT count(*) FROM Laps WHERE LapStatus = ?1");
  query.SetParams({"Y"});
  query.Open();
  EXPECT_EQ(query.Field(0).AsInt32(), 50);
}

TEST_F(LapTable, DeleteLoopRemovesMatchingRowsOnly) {
  Add({{"1", 1, 1, "P"}, {"2", 2, 2, "T"}, {"3", 3, 3, "P"}, {"4", 4, 4, "P"}});
  table.First();
  while (!table.Eof()) {
    if (table.FieldByName("LapStatus").AsString() == "P") {
      // Delete already brings the cursor to the following row, so Next belongs in the other branch
      // only. With rows 3 and 4 both P, a Next after deleting 3 would skip 4.
      table.Delete();
    } else {
      table.Next();
    }
  }
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"2"}));
}

TEST_F(LapTable, AppendSetsTheAutoIncrementAndEditOnEmptyInserts) {
  table.Edit();  // nothing to edit: becomes an insert
  EXPECT_EQ(table.State(), DbState::Insert);
  table.Set("Number", "9");
  table.Post();
  // Post leaves the cursor on the inserted row, so the number assigned by the database can be read
  // at once, without a search.
  EXPECT_EQ(table.FieldByName("IDX").AsInt32(), 1);
  Add({{"10", 1, 1, "T"}});
  EXPECT_EQ(table.FieldByName("IDX").AsInt32(), 2);
  EXPECT_EQ(table.FieldByName("Number").AsString(), "10");
  EXPECT_TRUE(table.FieldByName("TOD").IsNull());  // not set: null
}

TEST_F(LapTable, SecondHandleSeesChangesOfTheFirst) {
  DbTable other(&db, "Laps");
  other.Open();
  EXPECT_EQ(other.RecordCount(), 0);
  Add({{"1", 1, 1, "T"}});
  EXPECT_EQ(other.RecordCount(), 1);
  other.First();
  EXPECT_EQ(other.FieldByName("Number").AsString(), "1");
  // Edits the row that Add has just appended, since the cursor still stands on it.
  table.Edit();
  table.Set("Number", "11");
  table.Post();
  // The other handle neither moved nor refreshed, yet reads the new number; the same holds below
  // for a change made by plain SQL.
  EXPECT_EQ(other.FieldByName("Number").AsString(), "11");
  DbQuery update(&db, "UPDATE Laps SET Laps = ?1 WHERE Number = ?2");
  update.SetParams({7, "11"});
  EXPECT_EQ(update.ExecSQL(), 1);
  EXPECT_EQ(table.FieldByName("Laps").AsInt32(), 7);
}

TEST_F(LapTable, RollbackTakesRowsOutOfTheCursor) {
  Add({{"1", 1, 1, "T"}});
  {
    // There is no Commit, so the closing brace rolls back. The count inside the block still
    // includes the two uncommitted rows.
    DbTransaction transaction(db);
    Add({{"2", 2, 2, "T"}, {"3", 3, 3, "T"}});
    EXPECT_EQ(table.RecordCount(), 3);
  }
  // The cursor had stood on a row that the rollback removed, and the count must fall back from 3
  // to 1 without a reopening.
  EXPECT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1"}));
}

TEST_F(LapTable, FindNearestOnAscendingAndDescendingKeys) {
  Add({{"1", 1, 100, "T"}, {"2", 1, 300, "T"}, {"3", 2, 200, "T"}, {"4", 4, 100, "T"}});
  table.SetIndexName("RRank");  // Laps, ElapsedTime DESC
  // In RRank order the rows are 2 (1 lap, 300), 1 (1 lap, 100), 3 (2, 200) and 4 (4, 100). The
  // search takes the first row at or after the key in that order: for {1, 200} it passes 300 and
  // stops at 100, number 1. A key may be shorter than the index, so {1} finds the first row with 1
  // lap.
  struct Case {
    std::vector<DbValue> key;
    bool found;
    const char* number;
  } cases[] = {
      {{1}, true, "2"},      {{3}, true, "4"},  {{1, 200}, true, "1"},
      {{1, 300}, true, "2"}, {{5}, false, "4"},  // nothing after: the last row
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table.FindNearest(c.key), c.found);
    EXPECT_EQ(table.FieldByName("Number").AsString(), c.number);
  }
}

TEST_F(LapTable, UnknownFieldsAndIndexesAreErrors) {
  EXPECT_THROW(table.FieldByName("Nope"), DbError);
  EXPECT_FALSE(table.HasField("Nope"));
  EXPECT_TRUE(table.HasField("elapsedtime"));  // names without regard to case
  EXPECT_THROW(table.SetIndexName("Nope"), DbError);
  DbTable missing(&db, "NoSuchTable");
  EXPECT_THROW(missing.Open(), DbError);
  DbTable bad(&db, "Bad");
  // The space in the name is accepted here and refused by CreateTable, which must then leave no
  // table behind.
  bad.AddFieldDef("Lap Time", DbFieldType::Int32);
  EXPECT_THROW(bad.CreateTable(), DbError);
  EXPECT_FALSE(db.TableExists("Bad"));
}

TEST_F(LapTable, FindOrCreateIndexReusesAnExactMatch) {
  // In a column the first flag means descending and the second case-blind, as the matches with
  // "Number" and "RRank" below show.
  std::string a = table.FindOrCreateIndex({{"Number", true, true}});
  std::string b = table.FindOrCreateIndex({{"number", true, true}});
  EXPECT_EQ(a, b);
  EXPECT_NE(table.FindOrCreateIndex({{"Number", false, true}}), a);  // ascending is "Number"
  EXPECT_EQ(table.FindOrCreateIndex({{"Number", false, true}}), "Number");
  std::string c = table.FindOrCreateIndex({{"Laps", false, false}, {"ElapsedTime", true, false}});
  EXPECT_EQ(c, "RRank");
  EXPECT_THROW(table.FindOrCreateIndex({{"Nope", false, false}}), DbError);
  table.SetIndexName(a);
  Add({{"a", 1, 1, "T"}, {"B", 1, 1, "T"}});
  // Case-blind and downwards, B precedes a. Compared by character codes, a (97) would precede B
  // (66) in a descending order.
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"B", "a"}));
}

// An index defined after a file was written is added once; an index of
// that name is left as it is, and rows are found by its fields as before.
TEST_F(LapTable, EnsureIndexAddsAMissingIndexOnceAndKeepsAnExistingOne) {
  std::vector<Lap> laps;
  std::vector<std::string> numbers;
  // The rows hold c_str() pointers into these strings. Growing the vector could move the strings
  // and leave those pointers dangling, so room for all 4000 is taken first.
  numbers.reserve(200 * 20);  // the rows point into it
  for (int lap = 1; lap <= 200; ++lap) {
    for (int car = 1; car <= 20; ++car) {
      numbers.push_back(std::to_string(car));
      // The elapsed time encodes lap and car, so a search can be checked by its number: lap 150 of
      // car 7 gives 150007.
      laps.push_back({numbers.back().c_str(), lap, lap * 1000 + car, "T"});
    }
  }
  Add(laps);
  const DbIndexDef carLap = MakeIndexDef("CarLap", "Number;Laps");
  table.EnsureIndex(carLap);
  table.EnsureIndex(carLap);
  table.EnsureIndex(MakeIndexDef("Number", "LapStatus"));  // the name is taken: unchanged
  // Collects index names with their fields, to show that CarLap was added and that "Number" still
  // covers Number and not LapStatus.
  std::map<std::string, std::string> indexes;
  for (const DbIndexDef& index : table.Indexes()) {
    std::string fields;
    for (const DbIndexColumn& column : index.Columns) fields += (fields.empty() ? "" : ",") + column.Field;
    indexes[index.Name] = fields;
  }
  EXPECT_EQ(indexes, (std::map<std::string, std::string>{
                         {"Primary", "IDX"}, {"RRank", "Laps,ElapsedTime"}, {"Number", "Number"}, {"CarLap", "Number,Laps"}}));
  ASSERT_TRUE(table.Locate("Number;Laps", {"7", 150}));
  EXPECT_EQ(table.Get("ElapsedTime").AsInt32(), 150007);
  EXPECT_EQ(table.Lookup("Number;Laps", {"20", 200}, "ElapsedTime").AsInt32(), 200020);
  EXPECT_FALSE(table.Locate("Number;Laps", {"21", 1}));
  DbTable missing(&db, "NoSuchTable");
  EXPECT_THROW(missing.EnsureIndex(carLap), DbError);
}

TEST_F(LapTable, ClosingTheDatabaseClosesItsTables) {
  Add({{"1", 1, 1, "T"}});
  db.Close();
  EXPECT_FALSE(table.Active());
  EXPECT_THROW(table.First(), DbError);
  EXPECT_THROW(table.Append(), DbError);
}

TEST(DbTableFile, DefinitionsSurviveReopening) {
  TempDir dir;
  std::string file = dir.File("defs.abs");
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  {
    DbDatabase db("VnK", file);
    db.Open();
    DbTable table(&db, "Stints");
    table.AddFieldDef("IDX", DbFieldType::AutoInc);
    table.AddFieldDef("Number", DbFieldType::Text, 4);
    table.AddFieldDef("StartTime", DbFieldType::Int32);
    table.AddFieldDef("TOD", DbFieldType::Int64);
    table.AddFieldDef("StartTOD", DbFieldType::DateTime);
    table.AddFieldDef("Speed", DbFieldType::Float);
    table.AddFieldDef("Active", DbFieldType::Boolean);
    table.AddIndexDef(MakeIndexDef("Primary", "IDX", DbIndexPrimary));
    // Fields may also be separated by a comma and a space; the names come back without the spaces,
    // as "Number;StartTime;TOD;".
    table.AddIndexDef(MakeIndexDef("Car", "Number, StartTime, TOD"));
    table.CreateTable();
    // Added to a table that already exists, in contrast to the two indexes that CreateTable makes
    // from the definitions.
    table.AddIndex(MakeIndexDef("Late", "StartTime", DbIndexDescending));
    table.Open();
    table.Append();
    table.Set("Number", "42");
    table.Set("StartTOD", 46000.75);
    table.Set("TOD", int64_t{86399999});
    table.Post();
  }
  DbDatabase db("VnK", file);
  db.Open();
  DbTable table(&db, "Stints");
  // No fields or indexes are defined on this handle, so what is compared below can only come from
  // the file.
  table.ReadDefinitions();
  std::vector<std::pair<std::string, DbFieldType>> expected = {
      {"IDX", DbFieldType::AutoInc},   {"Number", DbFieldType::Text},       {"StartTime", DbFieldType::Int32},
      {"TOD", DbFieldType::Int64},     {"StartTOD", DbFieldType::DateTime}, {"Speed", DbFieldType::Float},
      {"Active", DbFieldType::Boolean}};
  ASSERT_EQ(table.FieldDefs().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(table.FieldDefs()[i].Name, expected[i].first);
    EXPECT_EQ(table.FieldDefs()[i].Type, expected[i].second) << expected[i].first;
  }
  EXPECT_EQ(table.FieldDefs()[1].Size, 4);
  std::map<std::string, std::string> indexes;
  for (const auto& index : table.IndexDefs()) {
    std::string text;
    for (const auto& c : index.Columns) text += c.Field + (c.Descending ? " DESC;" : ";");
    indexes[index.Name] = text + (index.Unique ? "unique" : "");
  }
  EXPECT_EQ(indexes["Primary"], "IDX;unique");
  EXPECT_EQ(indexes["Car"], "Number;StartTime;TOD;");
  EXPECT_EQ(indexes["Late"], "StartTime DESC;");
  table.SetIndexName("Car");
  table.Open();
  // Open leaves the cursor on the first row, so the fields can be read without calling First.
  EXPECT_EQ(table.FieldByName("Number").AsString(), "42");
  EXPECT_DOUBLE_EQ(table.FieldByName("StartTOD").AsDateTime(), 46000.75);
  EXPECT_EQ(table.FieldByName("TOD").AsInt64(), 86399999);
}

// Statements kept by a cursor belong to one opening of the database; an
// index made by another connection is found by name.
TEST(DbTableFile, CursorsFollowReopeningAndIndexesOfOtherConnections) {
  TempDir dir;
  std::string file = dir.File("reopen.abs");
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  DbDatabase db("VnK", file);
  db.Open();
  DbTable table(&db, "Laps");
  table.AddFieldDef("IDX", DbFieldType::AutoInc);
  table.AddFieldDef("Number", DbFieldType::Text, 4);
  table.AddFieldDef("Laps", DbFieldType::Int32);
  table.AddIndexDef(MakeIndexDef("Primary", "IDX", DbIndexPrimary));
  table.CreateTable();
  table.SetIndexName("Primary");
  table.Open();
  // Updates the row with this number or inserts it if there is none, so repeated calls never add a
  // second row for a number.
  auto write = [&](const char* number, int laps) {
    if (table.Locate("Number", {number})) {
      table.Edit();
    } else {
      table.Insert();
      table.Set("Number", number);
    }
    table.Set("Laps", laps);
    table.Post();
  };
  write("1", 1);
  // This call finds the row and edits it, so both the insert and the edit path have run before the
  // database is closed for the first time.
  write("1", 2);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    db.Close();
    db.Open();
    // Closing the database closed the table too, so it needs its own Open; the index chosen before
    // stays set on the handle.
    table.Open();
    write("1", 3 + round);
    write("2", 10 + round);
    EXPECT_EQ(table.Lookup("Number", {"1"}, "Laps").AsInt32(), 3 + round);
    // Number 2 is inserted in the first round and edited in the second, where its laps go from 10
    // to 11, so the count stays at 2.
    EXPECT_EQ(table.RecordCount(), 2);
  }

  {
    DbDatabase other("Other", file);
    other.Open();
    DbTable otherTable(&other, "Laps");
    otherTable.ReadDefinitions();
    otherTable.AddIndex(MakeIndexDef("ByLaps", "Laps", DbIndexDescending));
  }
  table.SetIndexName("ByLaps");
  table.First();
  // The table has stayed open while another connection made the index. Laps downwards puts number
  // 2 with 11 laps before number 1 with 4.
  EXPECT_EQ(table.FieldByName("Number").AsString(), "2");
}

TEST(DbTableMemory, InMemoryTableShadowsTheFileTableAndStartsEmpty) {
  TempDir dir;
  std::string file = dir.File("mem.abs");
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  DbDatabase db("VnK", file);
  db.Open();
  auto define = [](DbTable& t) {
    t.AddFieldDef("Number", DbFieldType::Text, 4);
    t.AddIndexDef(MakeIndexDef("Number", "Number"));
  };
  DbTable onFile(&db, "Session");
  define(onFile);
  onFile.CreateTable();
  onFile.Open();
  onFile.Append();
  onFile.Set("Number", "file");
  onFile.Post();

  // The second round creates the same table again and must find it empty, although the first round
  // stored a row in it.
  for (int round = 0; round < 2; ++round) {
    DbTable inMemory(&db, "Session");
    inMemory.SetInMemory(true);
    define(inMemory);
    inMemory.CreateTable();
    inMemory.SetIndexName("Number");
    inMemory.Open();
    EXPECT_TRUE(inMemory.IsEmpty()) << round;
    inMemory.Append();
    inMemory.Set("Number", "mem");
    inMemory.Post();
    DbQuery query(&db, "SELECT Number FROM Session");  // the in-memory table
    query.Open();
    EXPECT_EQ(query.FieldByName("Number").AsString(), "mem");
  }
  EXPECT_EQ(onFile.RecordCount(), 1);
  // The in-memory table lasts no longer than this opening of the database, so afterwards the same
  // unqualified query reads the row of the file.
  db.Close();
  db.Open();
  DbQuery query(&db, "SELECT Number FROM Session");
  query.Open();
  EXPECT_EQ(query.RecordCount(), 1);
  EXPECT_EQ(query.FieldByName("Number").AsString(), "file");
}

}  // namespace

// A primary index on the auto-increment field is the order of the row ids:
// it is known by name and orders and finds rows as any index does, while the
// rows it would hold (the ids over again) cost no page of the file. A copy of
// the table keeps it so.
TEST(DbTableFile, PrimaryIndexOnTheRowIdsHoldsNoPages) {
  TempDir dir;
  std::string file = dir.File("rowids.abs");
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file));
  DbDatabase db("VnK", file);
  db.Open();
  DbTable table(&db, "Log");
  table.AddFieldDef("IDX", DbFieldType::AutoInc);
  table.AddFieldDef("Number", DbFieldType::Text, 4);
  table.AddIndexDef(MakeIndexDef("Primary", "IDX", DbIndexPrimary));
  table.AddIndexDef(MakeIndexDef("Number", "Number"));
  table.CreateTable();
  table.Open();
  {
    // One transaction around all 3000 inserts; without the Commit at its end the rows would be
    // rolled back.
    DbTransaction transaction(db);
    for (int i = 0; i < 3000; ++i) {
      table.Insert();
      // The numbers run against the ids, so the two orders differ: id 1 gets "3000", id 1500 gets
      // "1501" and id 3000 gets "1".
      table.Set("Number", std::to_string(3000 - i));
      table.Post();
    }
    transaction.Commit();
  }
  // SQLite's dbstat table has a row for each page, so counting the rows of a name gives the pages
  // it uses. In the file an index is named after its table and itself, as in "Log:Primary".
  auto pages = [&](DbDatabase& in, const std::string& index) {
    DbQuery q(&in, "SELECT count(*) FROM dbstat WHERE name = ?1");
    q.SetParams({DbValue(index)});
    q.Open();
    return q.Field(0).AsInt64();
  };
  auto indexes = [](DbTable& t) {
    std::map<std::string, std::string> out;
    for (const auto& index : t.Indexes()) {
      std::string text;
      for (const auto& c : index.Columns) text += c.Field + ";";
      out[index.Name] = text + (index.Unique ? "unique" : "");
    }
    return out;
  };
  const std::map<std::string, std::string> expected = {{"Primary", "IDX;unique"}, {"Number", "Number;"}};
  EXPECT_EQ(indexes(table), expected);
  EXPECT_EQ(pages(db, "Log:Primary"), 1);  // its empty root
  EXPECT_GT(pages(db, "Log:Number"), 1);

  table.SetIndexName("Number");
  table.First();
  EXPECT_EQ(table.Get("IDX").AsInt64(), 3000);  // "1", the last one written, comes first
  table.SetIndexName("Primary");
  std::vector<int64_t> ids;
  for (table.First(); !table.Eof() && ids.size() < 3; table.Next()) ids.push_back(table.Get("IDX").AsInt64());
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3}));
  ASSERT_TRUE(table.Locate("IDX", {int64_t{1500}}));
  EXPECT_EQ(table.Get("Number").AsString(), "1501");
  table.Last();
  EXPECT_EQ(table.Get("IDX").AsInt64(), 3000);

  std::string copyFile = dir.File("copy.abs");
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(copyFile));
  DbDatabase copy("Copy", copyFile);
  copy.Open();
  DbCopyTable(db, "Log", copy);
  DbTable copied(&copy, "Log");
  // The index list of the copy is read before the table is opened, from the database alone, and
  // must match name, fields and uniqueness.
  EXPECT_EQ(indexes(copied), expected);
  EXPECT_EQ(pages(copy, "Log:Primary"), 1);
  copied.SetIndexName("Primary");
  copied.Open();
  EXPECT_EQ(copied.RecordCount(), 3000);
  copied.Last();
  EXPECT_EQ(copied.Get("Number").AsString(), "1");
}

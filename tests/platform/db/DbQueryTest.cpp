/*
 * Runs SQL through DbQuery against a small in-memory table and checks the rows, counts and errors
 * that come back. A query is built from a database and a text, given its parameters, and then
 * either opened for walking back and forth, run for its count of changed rows, or streamed row by
 * row to a callback. Further tests cover the column checks on the database, the check that a text
 * is one read-only query, and the conversions of DbValue that the row readers lean on.
 */
#include "platform/db/DbQuery.h"

#include <gtest/gtest.h>

#include "platform/db/DbTable.h"

namespace {

// Each test gets its own freshly filled database, so one that updates rows cannot disturb another.
// Car 4 has zero laps and a null class, which makes it the row that class and lap conditions leave
// out.
class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open();
    db.Execute("CREATE TABLE Session (Number TEXT(4), Laps INT32, LastPitLap INT32, Class TEXT(20))");
    struct Row {
      const char* number;
      int laps, pit;
      const char* cls;
    } rows[] = {{"1", 50, 40, "GTP"}, {"2", 49, 10, "GTP"}, {"3", 45, 44, "GTD"}, {"4", 0, 0, nullptr}};
    for (const auto& r : rows)
      db.Execute("INSERT INTO Session VALUES (?1, ?2, ?3, ?4)",
                 {r.number, r.laps, r.pit, r.cls ? DbValue(r.cls) : DbValue()});
  }
  DbDatabase db{"VnK", ":memory:"};
};

TEST_F(QueryTest, SelectWithParametersExpressionsAndOrder) {
  // In the first case the sort key is computed: car 1 gives 50-40=10 and car 2 gives 49-10=39, so
  // descending order puts 2 first. The last case passes quotes and OR inside a parameter; it is
  // compared as plain text, matches no class and returns nothing.
  struct Case {
    const char* sql;
    std::vector<DbValue> params;
    std::vector<std::string> numbers;
  } cases[] = {
      {"SELECT Number, Laps-LastPitLap AS LSP FROM Session WHERE Class = ?1 ORDER BY LSP DESC", {"GTP"}, {"2", "1"}},
      {"SELECT DISTINCT Class AS Number FROM Session WHERE Class IS NOT NULL ORDER BY Class", {}, {"GTD", "GTP"}},
      {"SELECT [Number] FROM Session WHERE Laps >= ?1 AND Laps <> ?2 ORDER BY Number LIMIT 1", {45, 50}, {"2"}},
      {"SELECT Number FROM Session WHERE Number IN (SELECT Number FROM Session WHERE LastPitLap > ?1)",
       {30},
       {"1", "3"}},
      {"SELECT Number FROM Session s WHERE s.Class = ?1", {"x' OR '1'='1"}, {}},
  };
  for (const auto& c : cases) {
    DbQuery query(&db, c.sql);
    query.SetParams(c.params);
    query.Open();
    std::vector<std::string> numbers;
    // Each statement must yield a column called Number, which is why the DISTINCT case renames
    // Class.
    for (; !query.Eof(); query.Next()) numbers.push_back(query.FieldByName("Number").AsString());
    EXPECT_EQ(numbers, c.numbers) << c.sql;
    // The count is still the full number of rows after the cursor has run to the end.
    EXPECT_EQ(query.RecordCount(), static_cast<int>(c.numbers.size()));
  }
}

TEST_F(QueryTest, NamedParametersAndWalkingBack) {
  DbQuery query(&db, "SELECT Number, Laps FROM Session WHERE Laps > :min ORDER BY Laps");
  query.SetParam("min", 40);
  query.Open();
  ASSERT_EQ(query.RecordCount(), 3);
  // The rows are 45, 49 and 50 laps, so the last is car 1, and one step back is car 2 as record 2,
  // counted from 1.
  query.Last();
  EXPECT_EQ(query.FieldByName("laps").AsInt32(), 50);
  query.Prior();
  EXPECT_EQ(query.FieldByName("Number").AsString(), "2");
  EXPECT_EQ(query.RecNo(), 2);
  EXPECT_THROW(query.FieldByName("Nope"), DbError);
  // An unknown parameter name is accepted here and only reported when the query opens.
  query.SetParam("nope", 1);
  EXPECT_THROW(query.Open(), DbError);
}

TEST_F(QueryTest, UpdateReportsChangedRows) {
  DbQuery update(&db, "UPDATE Session SET LastPitLap = ?1 WHERE Class = ?2");
  update.SetParams({0, "GTP"});
  // Cars 1 and 2 are in GTP, so two rows change. Their pit laps become 0 and the sum keeps only
  // car 3's 44.
  EXPECT_EQ(update.ExecSQL(), 2);
  DbQuery check(&db, "SELECT sum(LastPitLap) FROM Session");
  check.Open();
  EXPECT_EQ(check.Field(0).AsInt32(), 44);
}

TEST_F(QueryTest, BadStatementsAreErrors) {
  // A column name in double quotes that the table lacks is an error, not the
  // text "Lap" that no row holds (an older table without the column).
  for (const char* sql : {"SELEC Number FROM Session", "SELECT Nope FROM Session", "SELECT * FROM Missing",
                          "SELECT Number FROM Session WHERE \"Lap\" = 'Lap'", "SELECT \"Lap\" FROM Session",
                          "UPDATE Session SET Laps = 1 WHERE \"Lap\" >= 1"}) {
    // Building the query does not throw even for a broken statement; the error comes from Open.
    DbQuery query(&db, sql);
    EXPECT_THROW(query.Open(), DbError) << sql;
  }
  // This database is never opened, so even a statement without a table must fail.
  DbDatabase closed("X", ":memory:");
  DbQuery query(&closed, "SELECT 1");
  EXPECT_THROW(query.Open(), DbError);
}

// Rows handed over one at a time read as the kept rows do, the statement is
// free for the next run, and an exception from the caller ends the run and
// leaves the query usable.
TEST_F(QueryTest, RowsHandedOverOneAtATime) {
  DbQuery query(&db, "SELECT Number, Laps, Class, Laps / 2.0 FROM Session WHERE Laps >= ?1 ORDER BY Laps DESC");
  // The bound of 1 leaves out car 4, and it stays set for the later runs of this query.
  query.SetParams({1});
  std::vector<std::string> seen;
  query.ForEachRow([&](const DbRowView& row) {
    // A failed ASSERT leaves only the callback, not the test, and needs the callback to return
    // void.
    ASSERT_EQ(row.FieldCount(), 4);
    seen.push_back(row.Field(0).AsString() + "/" + std::to_string(row.AsFloat(1)) + "/" +
                   (row.IsNull(2) ? "null" : row.Field(2).AsString()) + "/" + std::to_string(row.AsFloat(3)));
    EXPECT_THROW(row.Field(4), DbError);
    EXPECT_THROW(row.IsNull(-1), DbError);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1/50.000000/GTP/25.000000", "2/49.000000/GTP/24.500000",
                                            "3/45.000000/GTD/22.500000"}));
  // Streaming keeps no rows, so afterwards the query is inactive and its count is 0.
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(query.RecordCount(), 0);

  // A text that is not a number reads as 0; a null as 0.
  DbQuery texts(&db, "SELECT Class, NULL FROM Session WHERE Number = '1'");
  texts.ForEachRow([&](const DbRowView& row) {
    EXPECT_EQ(row.AsFloat(0), 0);
    EXPECT_EQ(row.AsFloat(1), 0);
    // Starting at -1 proves that Float writes the 0 for text. Its result separates the two zeros:
    // true for text, false for null.
    double value = -1;
    EXPECT_TRUE(row.Float(0, value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(row.Float(1, value));
  });

  int calls = 0;
  EXPECT_THROW(query.ForEachRow([&](const DbRowView&) {
    ++calls;
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  // The exception stops the run at the first row, with no further calls.
  EXPECT_EQ(calls, 1);
  query.Open();
  EXPECT_EQ(query.RecordCount(), 3);
}

TEST_F(QueryTest, RequiredColumnsAreCheckedAgainstTheTable) {
  EXPECT_TRUE(db.HasColumn("Session", "laps"));
  // Names match without regard to case but must match whole: Lap is not found in Laps.
  EXPECT_FALSE(db.HasColumn("Session", "Lap"));
  EXPECT_NO_THROW(db.RequireColumns("Session", {"Number", "LastPitLap"}));
  try {
    // Two columns are missing, and the message names the first one in the order asked for.
    db.RequireColumns("Session", {"Number", "Lap", "Section"});
    ADD_FAILURE() << "no error";
  } catch (const DbError& e) {
    EXPECT_STREQ(e.what(), "Table Session has no column Lap");
  }
  EXPECT_THROW(db.RequireColumns("Missing", {"Number"}), DbError);
}

// A leading comment, lower case and one closing semicolon are accepted. Starting with WITH is not
// enough, because a DELETE may follow it. The reason must be filled exactly when the text is
// refused.
TEST_F(QueryTest, OnlyOneReadOnlyQueryPassesTheCheck) {
  struct Case {
    const char* sql;
    bool passes;
  } cases[] = {
      {"SELECT * FROM Session", true},
      {"  -- the laps\n select Number FROM Session WHERE Laps > 10;", true},
      {"WITH T AS (SELECT Laps FROM Session) SELECT * FROM T", true},
      {"SELECT * FROM Session;  ", true},
      {"DELETE FROM Session", false},
      {"UPDATE Session SET Laps = 0", false},
      {"DROP TABLE Session", false},
      {"SELECT * FROM Session; DELETE FROM Session", false},
      {"SELECT 1; SELECT 2", false},
      {"WITH T AS (SELECT 1) DELETE FROM Session", false},
      {"ATTACH DATABASE 'other.db' AS other", false},
      {"PRAGMA journal_mode = DELETE", false},
      {"SELECT * FROM Missing", false},
      {"", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(DbQuery::IsSingleReadOnlyQuery(db, c.sql, &why), c.passes) << c.sql;
    EXPECT_EQ(why.empty(), c.passes) << c.sql;
  }
  // All four rows are still there, so checking the DELETE texts did not run them.
  DbQuery count(&db, "SELECT COUNT(*) AS N FROM Session");
  count.Open();
  EXPECT_EQ(count.FieldByName("N").AsInt32(), 4);
}

// Fractions are cut toward zero, so -2.7 gives -2. Spaces around a number are ignored when it is
// read as a number but kept in the text. "True" counts as true although its number is 0, while
// "abc" is false.
TEST(DbValue, ConversionsNeverThrow) {
  struct Case {
    DbValue value;
    int64_t asInt;
    double asFloat;
    std::string asString;
    bool asBool;
  } cases[] = {
      {DbValue(), 0, 0.0, "", false},
      {DbValue(42), 42, 42.0, "42", true},
      {DbValue(2.5), 2, 2.5, "2.5", true},
      {DbValue(-2.7), -2, -2.7, "-2.7", true},
      {DbValue("17"), 17, 17.0, "17", true},
      {DbValue(" 3.25 "), 3, 3.25, " 3.25 ", true},
      {DbValue("abc"), 0, 0.0, "abc", false},
      {DbValue("True"), 0, 0.0, "True", true},
      {DbValue(int64_t{86400000} * 3), 259200000, 259200000.0, "259200000", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.AsInt64(), c.asInt) << c.asString;
    EXPECT_DOUBLE_EQ(c.value.AsFloat(), c.asFloat) << c.asString;
    EXPECT_EQ(c.value.AsString(), c.asString);
    EXPECT_EQ(c.value.AsBool(), c.asBool) << c.asString;
  }
}

}  // namespace

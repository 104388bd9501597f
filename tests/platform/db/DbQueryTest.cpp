#include "platform/db/DbQuery.h"

#include <gtest/gtest.h>

#include "platform/db/DbTable.h"

namespace {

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
    for (; !query.Eof(); query.Next()) numbers.push_back(query.FieldByName("Number").AsString());
    EXPECT_EQ(numbers, c.numbers) << c.sql;
    EXPECT_EQ(query.RecordCount(), static_cast<int>(c.numbers.size()));
  }
}

TEST_F(QueryTest, NamedParametersAndWalkingBack) {
  DbQuery query(&db, "SELECT Number, Laps FROM Session WHERE Laps > :min ORDER BY Laps");
  query.SetParam("min", 40);
  query.Open();
  ASSERT_EQ(query.RecordCount(), 3);
  query.Last();
  EXPECT_EQ(query.FieldByName("laps").AsInt32(), 50);
  query.Prior();
  EXPECT_EQ(query.FieldByName("Number").AsString(), "2");
  EXPECT_EQ(query.RecNo(), 2);
  EXPECT_THROW(query.FieldByName("Nope"), DbError);
  query.SetParam("nope", 1);
  EXPECT_THROW(query.Open(), DbError);
}

TEST_F(QueryTest, UpdateReportsChangedRows) {
  DbQuery update(&db, "UPDATE Session SET LastPitLap = ?1 WHERE Class = ?2");
  update.SetParams({0, "GTP"});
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
    DbQuery query(&db, sql);
    EXPECT_THROW(query.Open(), DbError) << sql;
  }
  DbDatabase closed("X", ":memory:");
  DbQuery query(&closed, "SELECT 1");
  EXPECT_THROW(query.Open(), DbError);
}

TEST_F(QueryTest, RequiredColumnsAreCheckedAgainstTheTable) {
  EXPECT_TRUE(db.HasColumn("Session", "laps"));
  EXPECT_FALSE(db.HasColumn("Session", "Lap"));
  EXPECT_NO_THROW(db.RequireColumns("Session", {"Number", "LastPitLap"}));
  try {
    db.RequireColumns("Session", {"Number", "Lap", "Section"});
    ADD_FAILURE() << "no error";
  } catch (const DbError& e) {
    EXPECT_STREQ(e.what(), "Table Session has no column Lap");
  }
  EXPECT_THROW(db.RequireColumns("Missing", {"Number"}), DbError);
}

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

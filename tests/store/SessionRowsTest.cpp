// The session tables' row writers: a row writes the columns it carries and
// leaves the others as the stored row has them.

#include "store/SessionRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"

namespace {

class SessionRowsTest : public ::testing::Test {
 protected:
  void SetUp() override { db.Open(); }

  DbTable& Stints() {
    stints.AddFieldDef("IDX", DbFieldType::AutoInc);
    for (const char* text : {"SessionCode", "Number", "Class", "DriverName", "Status"})
      stints.AddFieldDef(text, DbFieldType::Text, 50);
    for (const char* number : {"TransponderID", "StartTime", "EndTime", "StartLap", "EndLap", "StartRank", "EndRank"})
      stints.AddFieldDef(number, DbFieldType::Int32);
    stints.AddFieldDef("StartTOD", DbFieldType::DateTime);
    stints.AddFieldDef("EndTOD", DbFieldType::DateTime);
    stints.CreateTable();
    stints.Open();
    return stints;
  }

  DbDatabase db{"Mem", ":memory:"};
  DbTable stints{&db, "Stints"};
};

TEST_F(SessionRowsTest, EditKeepsTheColumnsTheRowLeavesOut) {
  DbTable& table = Stints();
  TStintRow start;
  start.SessionCode = "R1";
  start.Number = "7";
  start.DriverName = "A. Driver";
  start.StartLap = 3;
  start.StartTOD = 46000.5;
  start.EndLap = 9;
  start.EndTime = 540000;
  start.EndRank = 2;
  start.EndTOD = 46000.6;
  start.Status = "COMPLETED";
  table.Insert();
  SetColumns(table, std::move(start));
  table.Post();

  TStintRow status;
  status.Status = "RUNNING";
  table.Edit();
  SetColumns(table, std::move(status));
  table.Post();
  EXPECT_EQ(table.Get("Status").AsString(), "RUNNING");
  EXPECT_EQ(table.Get("DriverName").AsString(), "A. Driver");
  EXPECT_EQ(table.Get("StartLap").AsInt32(), 3);
  EXPECT_EQ(table.Get("EndLap").AsInt32(), 9);
  EXPECT_DOUBLE_EQ(table.Get("StartTOD").AsFloat(), 46000.5);

  // A stint running again loses its end, and only its end.
  TStintRow again;
  again.ClearEnd = true;
  table.Edit();
  SetColumns(table, std::move(again));
  table.Post();
  for (const char* column : {"EndTime", "EndLap", "EndTOD", "EndRank"})
    EXPECT_TRUE(table.Get(column).IsNull()) << column;
  EXPECT_EQ(table.Get("StartLap").AsInt32(), 3);
  EXPECT_EQ(table.Get("Number").AsString(), "7");
}

// Session files of older versions have no StartDate or Venue: the session's
// row is written without them instead of failing.
TEST_F(SessionRowsTest, SessionInfoWithoutTheNewerColumns) {
  DbTable info(&db, "SessionInfo");
  info.AddFieldDef("IDX", DbFieldType::AutoInc);
  info.AddFieldDef("SessionCode", DbFieldType::Text, 4);
  info.AddFieldDef("TrackName", DbFieldType::Text, 80);
  info.AddFieldDef("TrackLength", DbFieldType::Float);
  info.CreateTable();
  info.Open();
  TSessionInfoRow row;
  row.SessionCode = "R1";
  row.TrackName = "Sebring";
  row.TrackLength = 3.74;
  row.Venue = "Sebring";
  row.StartDate = 46000;
  info.Insert();
  ASSERT_NO_THROW(SetColumns(info, std::move(row)));
  info.Post();
  EXPECT_EQ(info.Get("TrackName").AsString(), "Sebring");
  EXPECT_DOUBLE_EQ(info.Get("TrackLength").AsFloat(), 3.74);

  // A column the row carries that the table lacks otherwise still fails.
  TSessionInfoRow other;
  other.RunName = "Race";
  info.Edit();
  EXPECT_THROW(SetColumns(info, std::move(other)), DbError);
  info.Cancel();
}

// Writers find each column by number, looked up once per opening of a table:
// a table made again with its columns in another order, and two tables of
// different orders written in turn, get every value in its own column.
TEST_F(SessionRowsTest, ColumnsFollowTheTableTheyAreWrittenTo) {
  auto make = [&](DbTable& table, const std::vector<const char*>& columns) {
    table.Close();
    table.FieldDefs().clear();
    table.AddFieldDef("IDX", DbFieldType::AutoInc);
    for (const char* column : columns) table.AddFieldDef(column, DbFieldType::Text, 50);
    table.CreateTable();
    table.Open();
  };
  auto write = [](DbTable& table, const std::string& number, const std::string& driver) {
    TStintRow row;
    row.Number = number;
    row.DriverName = driver;
    row.Status = "RUNNING";
    table.Insert();
    SetColumns(table, std::move(row));
    table.Post();
    EXPECT_EQ(table.Get("Number").AsString(), number);
    EXPECT_EQ(table.Get("DriverName").AsString(), driver);
    EXPECT_EQ(table.Get("Status").AsString(), "RUNNING");
  };
  DbTable first(&db, "First"), second(&db, "Second");
  make(first, {"Number", "DriverName", "Status"});
  make(second, {"Status", "Number", "DriverName"});
  write(first, "7", "A. Driver");
  write(second, "8", "B. Driver");
  write(first, "9", "C. Driver");
  make(first, {"DriverName", "Status", "Number"});  // the same handle, opened again
  write(first, "10", "D. Driver");
  write(second, "11", "E. Driver");
}

}  // namespace

// The analysis windows' result tables: labels that cannot stand in SQL (a
// feed's section name, "± FLT") are fields under generated names yet read,
// sort, locate and export under their labels; a table made again takes its
// new fields; a second index orders the rows.
#include "windows/frame/core/ResultTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/StringHelpers.h"
#include "platform/export/Dataset.h"
#include "windows/frame/core/FrameCore.h"

namespace {

std::vector<std::string> ResultColumn(TResultTable& R, const std::string& Label) {
  std::vector<std::string> Out;
  for (R.Table().First(); !R.Table().Eof(); R.Table().Next()) Out.push_back(R.Get(Label).AsString());
  return Out;
}

void ResultAddRow(TResultTable& R, const std::vector<std::pair<std::string, DbValue>>& Values) {
  R.Table().Insert();
  for (const auto& [Label, Value] : Values) R.Set(Label, Value);
  R.Table().Post();
}

TEST(ResultTableTest, LabelsThatCannotStandInSqlGetGeneratedNames) {
  struct Case {
    std::string Label;
    bool KeepsItsName;
  } const Cases[] = {
      {"Lap", true},
      {"± FLT", false},
      {"Seg 1\"; DROP TABLE x; --", false},
      {"3Turn", false},       // begins with a digit
      {"lap", false},         // the same name as "Lap" without regard to case
      {"Fld_1", false},       // the generated form is never a label's own
      {"S1_Speed", true},
  };
  std::vector<TResultField> Fields;
  for (const Case& C : Cases) Fields.push_back({C.Label, DbFieldType::Text});
  // "lap" names the same field as "Lap": the table refuses it.
  TResultTable Twice("Names");
  EXPECT_THROW(Twice.Define(Fields), DbError);
  EXPECT_FALSE(Twice.Defined());
  Fields.erase(Fields.begin() + 4);
  TResultTable R("Names");
  R.Define(Fields);
  ASSERT_TRUE(R.Defined());
  EXPECT_EQ(R.Labels().size(), Fields.size());
  for (const Case& C : Cases) {
    if (C.Label == "lap") continue;
    const std::string Sql = R.SqlName(C.Label);
    EXPECT_TRUE(DbValidIdentifier(Sql)) << C.Label;
    EXPECT_EQ(Sql == C.Label, C.KeepsItsName) << C.Label;
    EXPECT_EQ(R.LabelOf(Sql), C.Label);
  }
  // Every database name is different.
  for (size_t I = 0; I < R.Labels().size(); ++I)
    for (size_t J = I + 1; J < R.Labels().size(); ++J)
      EXPECT_NE(UpperCase(R.SqlName(R.Labels()[I])), UpperCase(R.SqlName(R.Labels()[J])));
  // The hostile label's value is only a value.
  ResultAddRow(R, {{"Seg 1\"; DROP TABLE x; --", DbValue(std::string("x"))}});
  EXPECT_EQ(ResultColumn(R, "Seg 1\"; DROP TABLE x; --"), std::vector<std::string>{"x"});
  EXPECT_EQ(R.SqlName("No such field"), "");
  EXPECT_THROW(R.Get("No such field"), DbError);
}

TEST(ResultTableTest, AFieldNamedPlusMinusFltIsFilledSortedAndExportedUnderItsLabel) {
  TResultTable R(ResultTableName("TrapSpeed"));
  R.Define({{"Car", DbFieldType::Text, 8}, {"± FLT", DbFieldType::Float}, {"Lap", DbFieldType::Int32}},
           {{"Delta", "± FLT"}, {"ByLap", "Lap;Car", DbIndexDescending}});
  ResultAddRow(R, {{"Car", DbValue(std::string("7"))}, {"± FLT", DbValue(0.5)}, {"Lap", DbValue(int64_t(3))}});
  ResultAddRow(R, {{"Car", DbValue(std::string("12"))}, {"± FLT", DbValue(-1.25)}, {"Lap", DbValue(int64_t(9))}});
  ResultAddRow(R, {{"Car", DbValue(std::string("3"))}, {"± FLT", DbValue(2.0)}, {"Lap", DbValue(int64_t(5))}});
  // The Part's index names order the rows.
  R.SetIndex("Delta");
  EXPECT_EQ(ResultColumn(R, "Car"), (std::vector<std::string>{"12", "7", "3"}));
  R.SetIndex("ByLap");
  EXPECT_EQ(ResultColumn(R, "Car"), (std::vector<std::string>{"12", "3", "7"}));
  EXPECT_THROW(R.SetIndex("NoSuchIndex"), DbError);
  // A title click on the label sorts by the field, a second one turns it.
  TSortState Sort;
  EXPECT_TRUE(R.SelectSort(Sort, "± FLT"));
  EXPECT_EQ(Sort.SortField, "± FLT");
  EXPECT_EQ(ResultColumn(R, "Car"), (std::vector<std::string>{"12", "7", "3"}));
  EXPECT_TRUE(R.SelectSort(Sort, "± FLT"));
  EXPECT_EQ(Sort.SortField, "± FLT DESC");
  EXPECT_EQ(ResultColumn(R, "Car"), (std::vector<std::string>{"3", "7", "12"}));
  EXPECT_FALSE(R.SelectSort(Sort, "Nothing"));
  EXPECT_EQ(Sort.SortField, "± FLT DESC");
  // Locate by labels.
  EXPECT_TRUE(R.Locate("± FLT", {DbValue(0.5)}));
  EXPECT_EQ(R.Get("Car").AsString(), "7");
  // What the grid, the printout and the CSV file see: the labels.
  IGridDataset& D = R.Dataset();
  ASSERT_EQ(D.FieldCount(), 3);
  EXPECT_EQ(D.FieldName(1), "± FLT");
  EXPECT_EQ(D.Title(1), "± FLT");
  EXPECT_EQ(D.FindField("± FLT"), 1);
  EXPECT_EQ(D.Kind(1), TFieldKind::Float);
  const std::string Csv = DatasetCsvText(D);
  EXPECT_EQ(Csv.substr(0, Csv.find("\r\n")), "Car,± FLT,Lap,");
  EXPECT_NE(Csv.find("3,2,5,"), std::string::npos) << Csv;
}

TEST(ResultTableTest, MadeAgainTheTableTakesItsNewFieldsEmpty) {
  TResultTable R("FastestSplits");
  R.Define({{"Car", DbFieldType::Text}, {"Turn 1", DbFieldType::Int32}}, {{"Primary", "Car", DbIndexPrimary}});
  ResultAddRow(R, {{"Car", DbValue(std::string("7"))}, {"Turn 1", DbValue(int64_t(31000))}});
  ASSERT_EQ(R.Table().RecordCount(), 1);
  // The feed's track now has other sections.
  R.Define({{"Car", DbFieldType::Text}, {"Hairpin", DbFieldType::Int32}, {"Back Straight", DbFieldType::Float}},
           {{"Primary", "Car", DbIndexPrimary}});
  EXPECT_EQ(R.Table().RecordCount(), 0);
  EXPECT_FALSE(R.HasField("Turn 1"));
  EXPECT_TRUE(R.HasField("Back Straight"));
  EXPECT_EQ(R.Dataset().FieldCount(), 3);
  ResultAddRow(R, {{"Car", DbValue(std::string("9"))}, {"Back Straight", DbValue(1.5)}});
  EXPECT_EQ(ResultColumn(R, "Back Straight"), std::vector<std::string>{"1.5"});
  // The primary index is unique.
  EXPECT_THROW(ResultAddRow(R, {{"Car", DbValue(std::string("9"))}}), DbError);
  R.Table().Cancel();
  // Emptied, the fields stay.
  R.Empty();
  EXPECT_EQ(R.Table().RecordCount(), 0);
  EXPECT_TRUE(R.HasField("Hairpin"));
  // An index over a label the fields lack is refused.
  EXPECT_THROW(R.Define({{"Car", DbFieldType::Text}}, {{"Bad", "Missing"}}), DbError);
  EXPECT_FALSE(R.Defined());
}

TEST(ResultTableTest, TwoWindowsTablesOfOneNameNeverMeet) {
  // Each window has a database of its own: the split window and a copy of
  // it (or a line the audit names like another) keep their rows apart.
  TResultTable A("S/F Line"), B("S/F Line");
  A.Define({{"Car", DbFieldType::Text}});
  B.Define({{"Car", DbFieldType::Text}});
  ResultAddRow(A, {{"Car", DbValue(std::string("7"))}});
  EXPECT_EQ(A.Table().RecordCount(), 1);
  EXPECT_EQ(B.Table().RecordCount(), 0);
  EXPECT_EQ(A.TableName(), "S/F Line");
}

}  // namespace

#pragma once
// Fixture of the analysis readers' tests: analysis objects through the
// router with a recording client, a track with a pit section, and SQL
// over the real session database the rows are written to.

#include <string>
#include <vector>

#include "DispatchTest.h"
#include "feeds/supplier/AnalysisReaders.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveLaps.h"
#include "model/Settings.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"

class AnalysisTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    WriteToDatabase = 1;
    aks.Options.TimingStints = true;
    aks.Options.TimingPitInOut = true;
    LiveSession.UtcOffset = 0;
    LiveSession.TrackStatus = "G";
    TrackData.SectionList.clear();
    for (const char* name : {"S1", "PIT"}) {
      TSectionData s;
      s.Name = name;
      TrackData.SectionList.push_back(s);
    }
    PitSectionName = "PIT";
  }
  void TearDown() override {
    TrackData.SectionList.clear();
    DispatchTest::TearDown();
  }

  // One "analysis" object as the timing router hands it over, with its
  // message's DATA text.
  void Analysis(const std::string& analysis) {
    aks.Data = R"({"timing":{"analysis":)" + analysis + "}}";
    const TJson* value = Json(analysis);
    ASSERT_TRUE(value && value->IsObject()) << analysis;
    ProcessAnalysis(client, *static_cast<const TJsonObject*>(value));
  }

  TCompetitorInfo& CarNamed(const std::string& number) {
    int32_t index = Car(number);
    if (index < 0) index = FindCompetitor(number, -1, true);
    return LiveCompetitors.at(static_cast<size_t>(index));
  }

  // The rows an SQL query gives, each as its columns' texts joined by "|".
  static std::vector<std::string> Sql(const std::string& sql) {
    std::vector<std::string> rows;
    DbQuery query(SessionDatabase, sql);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (int i = 0; i < query.FieldCount(); ++i) {
        if (i) row += "|";
        const DbValue& v = query.Field(i);
        row += v.IsNull() ? "null" : v.AsString();
      }
      rows.push_back(row);
    }
    return rows;
  }
  static void SqlExec(const std::string& sql) {
    DbQuery query(SessionDatabase, sql);
    query.ExecSQL();
  }
  static std::string SqlOne(const std::string& sql) {
    const std::vector<std::string> rows = Sql(sql);
    return rows.empty() ? "none" : rows.front();
  }

  std::vector<std::string> ParsedWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : parsed)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  size_t LapEvents() const {
    size_t n = 0;
    for (const std::string& call : client.calls) n += call == "lap";
    return n;
  }

  std::vector<std::string> captions;
  void RecordCaptions() {
    aks.Caption = [this](const std::string& text) { captions.push_back(text); };
  }
};

// A recorded race decoded into the live model, then every column key and
// every title form (with the track's own section names) for every car under
// every combination of the options that change what the columns read. Runs
// under the sanitizers: no column may read outside a list.

#include "RecordedSweep.h"
#include "windows/results/core/ResultColumnKeys.h"
#include "windows/results/core/ResultText.h"
#include "windows/results/core/TitleForms.h"
#include "feeds/record/DecoderTest.h"
#include "model/CompetitorRecords.h"

using SebringSweepTest = DecoderTest;

namespace {

struct TSweep {
  size_t Texts = 0;
  size_t Shown = 0;
};

// Every key and form for every car under settings that change what the
// columns read.
void SweepModel(TSweep& sweep) {
  TeamCarIndex = 0;
  TeamCarInfo = LiveCompetitors[0];
  const std::vector<std::string> titles = FormTitlesOfTrack();
  std::vector<TResultTitleForm> forms;
  for (const std::string& title : titles) forms.push_back(MatchResultColumnForm(title));
  struct TSetting {
    bool minutes, metric, exclude, options;
    int32_t mode;
  };
  const TSetting settings[] = {{false, false, false, false, 0},
                               {true, true, true, true, 3},
                               {true, false, false, true, 4},
                               {false, true, true, false, 5}};
  for (const TSetting& setting : settings) {
    ShowMinutes = setting.minutes;
    LiveSession.Metric = setting.metric;
    ExcludeOtherClasses = setting.exclude;
    TResultColumnOptions options;
    options.ShowAsSpeed = options.FullName = options.LiveGapOnTrack = options.IncludeTowCar = setting.options;
    options.LTRMode = setting.mode;
    for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
      const TCompetitorInfo car = LiveCompetitors[i];  // the row's copy
      auto count = [&](const std::string& text) {
        ++sweep.Texts;
        if (!text.empty()) ++sweep.Shown;
      };
      for (const TResultColumnKey& key : ResultColumnKeys()) count(key.Text(car, LiveSession, options));
      for (const TResultTitleForm& form : forms) count(ResultFormText(form, car, LiveSession, options));
    }
  }
  ShowMinutes = 0;
  LiveSession.Metric = false;
  ExcludeOtherClasses = 0;
}

}  // namespace

TEST_F(SebringSweepTest, EveryColumnOfEveryCarRenders) {
  const std::string feed = ReadRecordedFeed("2009_Sebring_ALMS_Session_4.txt");
  ASSERT_FALSE(feed.empty());
  // The model at four points of the session, the last after its end.
  TSweep sweep;
  size_t from = 0;
  for (int quarter = 1; quarter <= 4; ++quarter) {
    size_t to = quarter == 4 ? feed.size() : feed.find('\n', feed.size() * quarter / 4);
    to = to == std::string::npos ? feed.size() : to + 1;
    Feed(feed.substr(from, to - from));
    from = to;
    SCOPED_TRACE(quarter);
    ASSERT_GE(LiveCompetitors.size(), 5u);
    ASSERT_FALSE(TrackData.SectionList.empty());
    for (const TSectionData& section : TrackData.SectionList)
      for (const char* prefix : {"", "BL_", "BLD_", "BS_", "BSD_"})
        EXPECT_GE(MatchResultColumnForm(prefix + section.Name).Section, 0) << prefix << section.Name;
    SweepModel(sweep);
  }
  EXPECT_GT(sweep.Shown, sweep.Texts / 2) << "most cells of a decoded session show something";

  // The car that ran the most laps, as a reader would check it.
  const TCompetitorInfo* most = &LiveCompetitors[0];
  for (const TCompetitorInfo& c : LiveCompetitors)
    if (c.Laps > most->Laps) most = &c;
  ASSERT_GT(most->Laps, 0);
  const TResultColumnOptions plain;
  EXPECT_EQ(FindResultColumnKey("Laps")->Text(*most, LiveSession, plain), std::to_string(most->Laps));
  EXPECT_EQ(FindResultColumnKey("Nr")->Text(*most, LiveSession, plain), most->Number);
  EXPECT_FALSE(FindResultColumnKey("LapTime")->Text(*most, LiveSession, plain).empty());
  EXPECT_FALSE(ResultFormText(MatchResultColumnForm("LAP_1"), *most, LiveSession, plain).empty());
}

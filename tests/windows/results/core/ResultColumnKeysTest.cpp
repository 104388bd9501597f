// The key table the grid's row update looks titles up in.

#include <set>

#include "ColumnsFixture.h"

using ResultColumnKeysTest = ColumnsTest;

TEST_F(ResultColumnKeysTest, EveryKeyFindsItsOwnEntry) {
  std::set<std::string_view> seen;
  // The loop variable must be a reference: the lookup is checked by address, and a copy of the
  // entry would never match.
  for (const TResultColumnKey& key : ResultColumnKeys()) {
    // The insert reports false for a key already seen. A repeated key would leave one of its
    // entries out of reach of the lookup.
    EXPECT_TRUE(seen.insert(key.Key).second) << "key twice: " << key.Key;
    EXPECT_EQ(FindResultColumnKey(key.Key), &key) << key.Key;
    EXPECT_TRUE(key.Renderer.starts_with("ResultColumn")) << key.Key;
    // This holds both ways: a picture column must have a picture name, and a column of another
    // kind must have none.
    EXPECT_EQ(key.Write == TResultColumnWrite::Picture, key.PictureName != nullptr) << key.Key;
  }
  // Near misses of real keys: other case, a trailing space, a cut or extended title. The lookup
  // has to match exactly.
  for (const char* notKey : {"", "laps", "LAPS", "Laps ", "P1", "Proj", "FastTime*"})
    EXPECT_EQ(FindResultColumnKey(notKey), nullptr) << notKey;
}

TEST_F(ResultColumnKeysTest, SharedRenderersAndTheirInputs) {
  struct Case {
    const char* key;
    const char* renderer;
    uint8_t inputs;
    TResultColumnWrite write;
  };
  using W = TResultColumnWrite;
  // Several titles share one renderer, such as LapTime with LastTime or the three section titles.
  // The inputs name the option a renderer depends on, so QL3 lists the speed option and LapTime
  // none.
  const Case cases[] = {
      {"LapTime", "ResultColumnLapTime", kNoInput, W::Text},
      {"LastTime", "ResultColumnLapTime", kNoInput, W::Text},
      {"LapsDown", "ResultColumnLapsDown", kNoInput, W::Text},
      {"LD", "ResultColumnLapsDown", kNoInput, W::Text},
      {"CurrentSection", "ResultColumnSection", kNoInput, W::Text},
      {"Section", "ResultColumnSection", kNoInput, W::Text},
      {"Sec", "ResultColumnSection", kNoInput, W::Text},
      {"LastLine", "ResultColumnLine", kNoInput, W::Text},
      {"SecSpd", "ResultColumnSectionSpeed", kNoInput, W::Text},
      {"Name", "ResultColumnName", kFullNameInput, W::Text},
      {"TrackGap2Us", "ResultColumnTrackGap2Us", kLiveGapOnTrackInput, W::Text},
      {"Pace", "ResultColumnPace", kShowAsSpeedInput, W::Text},
      {"QL3", "ResultColumnQL3", kShowAsSpeedInput, W::Text},
      {"2ndFTime", "ResultColumn2ndFTime", kShowAsSpeedInput, W::Text},
      {"Tow FL", "ResultColumnTowFL", kIncludeTowCarInput, W::Text},
      {"Tow LL", "ResultColumnTowLL", kIncludeTowCarInput, W::Text},
      {"LTR", "ResultColumnLTR", kLTRInput, W::Text},
      {"\xC2\xB1 FLT", "ResultColumnPlusMinusFLT", kNoInput, W::Text},
      {"Status", "ResultColumnStatus", kNoInput, W::Status},
      {"MNT", "ResultColumnMNT", kNoInput, W::Nothing},
      {"Engine", "ResultColumnEngine", kNoInput, W::Picture},
      {"Make", "ResultColumnMake", kNoInput, W::Picture},
  };
  for (const Case& c : cases) {
    const TResultColumnKey* key = FindResultColumnKey(c.key);
    // A missing key ends the whole test here, since the checks below read through the pointer.
    ASSERT_NE(key, nullptr) << c.key;
    EXPECT_EQ(key->Renderer, c.renderer) << c.key;
    EXPECT_EQ(key->Inputs, c.inputs) << c.key;
    EXPECT_EQ(key->Write, c.write) << c.key;
  }
}

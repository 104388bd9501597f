// The weather, race-control and position channels.

#include <clocale>

#include "DispatchTest.h"
#include "model/CompetitorRecords.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {


// Puts dayTime first and the caller's members after it: Report(5, "\"a\":1") gives
// {"dayTime":5,"a":1}. The comma is written in all cases, so fields must hold at least one member.
std::string Report(int64_t dayTime, const std::string& fields) {
  return R"({"dayTime":)" + std::to_string(dayTime) + "," + fields + "}";
}

}  // namespace

class ChannelsTest : public DispatchTest {
 protected:
  // The numeric locale belongs to the whole process, so it is set to "C" on both sides of a test.
  // A test that stops early under another locale then can't pass it on to the next one.
  void SetUp() override {
    DispatchTest::SetUp();
    std::setlocale(LC_NUMERIC, "C");
    LiveSession.UtcOffset = 0;
  }
  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    DispatchTest::TearDown();
  }
  // EXPECT_GE records the failure but lets the test go on. An index of -1 becomes a huge size_t,
  // which at() refuses by throwing.
  TCompetitorInfo& CarOf(const std::string& number) {
    const int32_t idx = Car(number);
    EXPECT_GE(idx, 0) << number;
    return LiveCompetitors.at(static_cast<size_t>(idx));
  }
};

// In a German locale the decimal sign is a comma, so a locale-bound conversion would stop at the
// point and read 77.5 as 77. The same report has to give the same values under both locales.
TEST_F(ChannelsTest, CurrentWeatherReadsJsonDecimalsInAnyLocale) {
  for (const char* locale : {"C", "de_DE.utf8"}) {
    SCOPED_TRACE(locale);
    // setlocale returns null for a locale the machine doesn't have. The skip leaves the whole
    // test, but "C" comes first in the list and has been checked by then.
    if (!std::setlocale(LC_NUMERIC, locale)) GTEST_SKIP() << "no " << locale << " locale";
    // Both passes send the same values with the same dayTime. Results and times are cleared so
    // that the second pass can't succeed on what the first one left.
    ResetSessionInfo();
    LiveSession.UtcOffset = 0;
    LiveSession.CurrentDateTime = 0;
    LiveSession.WeatherTime = 0;
    Packet(R"(JSON:1:weather:{"weather":{"currentData":)" +
           Report(kNoon, R"("ambientTemperatureF":77.5,"humidity":45,"windDirection":270.9,"pressureInHg":"29.92")") +
           "}}");
    EXPECT_THAT(errors, IsEmpty());
    EXPECT_DOUBLE_EQ(LiveSession.AmbTemp, 77.5);
    // Humidity comes as a percentage and is kept as a fraction: 45 becomes 0.45.
    EXPECT_DOUBLE_EQ(LiveSession.Humidity, 0.45);
    EXPECT_DOUBLE_EQ(LiveSession.Pressure, 29.92);
    // The direction is cut to whole degrees, not rounded: 270.9 gives "270".
    EXPECT_EQ(LiveSession.WindDirection, "270");
    EXPECT_EQ(LiveSession.TimeOfDay, "12:00:00");
  }
}

TEST_F(ChannelsTest, OlderOrUntimedReportsChangeNothing) {
  // The noon report sets 70. After it, "a" is a minute older and "b" has no dayTime, so neither 60
  // nor 50 may replace it.
  processweather(client, Json(R"({"currentData":)" + Report(kNoon, R"("ambientTemperatureF":70)") + "}"));
  processweather(client, Json(R"({"sessionData":{"a":)" + Report(kNoon - 60000, R"("ambientTemperatureF":60)") +
                              R"(,"b":{"ambientTemperatureF":50}}})"));
  EXPECT_DOUBLE_EQ(LiveSession.AmbTemp, 70);
  // A number field holding text fails the whole member.
  EXPECT_THROW(processweather(client, Json(R"({"currentData":{"humidity":"wet"}})")), std::exception);
  // Unknown members of a report go to the processing log.
  processweather(client, Json(R"({"currentData":{"rain":1}})"));
  EXPECT_THAT(parsed, ElementsAre("Unknown Weather message:rain - 1"));
  // A value that is no object: one memo line.
  processweather(client, Json("12.5"));
  EXPECT_EQ(aks.AKSResult, "12.5\r\n");
}

TEST_F(ChannelsTest, RaceControlMessagesRaiseTheEvent) {
  // Message "2" has no dayTime and raises no event. "odd" is no object and ends in the memo as
  // name=value.
  Packet(R"(JSON:1:raceControl:{"raceControl":{"messages":{"1":{"text":"Car 5 black flag","dayTime":)" +
         std::to_string(kNoon) + R"(,"foregroundColor":"#FF0000","blink":true},"2":{"text":"untimed"}},"odd":3}})");
  EXPECT_THAT(client.calls, ElementsAre("status Receiving Data", "message Car 5 black flag"));
  ASSERT_EQ(client.messageTimes.size(), 1u);
  // TDateTime counts days from 1899-12-30, where 1970-01-01 is day 25569. kNoon is 20463.5 days
  // after that, which gives 46032.5.
  EXPECT_NEAR(client.messageTimes[0], 46032.5, 1e-9);
  EXPECT_THAT(MemoLines(), ElementsAre("Unknown raceControl message:odd=3"));
  EXPECT_THAT(errors, IsEmpty());
  // Colours turn from #RRGGBB into 0xBBGGRR, so #00FF80 below is expected as 0x80FF00.
  EXPECT_EQ(client.messages[0].Foreground, 0x0000FFu);  // red, in the low byte
  EXPECT_EQ(client.messages[0].Background, 0u);

  // Every member reaches the event; a background that is no colour is 0.
  client.calls.clear();
  client.messages.clear();
  Packet(R"(JSON:3:raceControl:{"raceControl":{"currentMessages":{"7":{"text":"FCY","dayTime":)" +
         std::to_string(kNoon) + R"(,"showTime":)" + std::to_string(kNoon + 1000) + R"(,"hideTime":)" +
         std::to_string(kNoon + 61000) +
         R"(,"backgroundColor":"#00FF80","foregroundColor":"#102030","blinkTime":3,"groupText":"Track",)"
         R"("line":2,"id":77,"isNull":false},"8":{"text":"x","dayTime":)" +
         std::to_string(kNoon) + R"(,"backgroundColor":"green"}}}})");
  ASSERT_EQ(client.messages.size(), 2u);
  const TRCMessage& m = client.messages[0];
  EXPECT_EQ(m.Text, "FCY");
  EXPECT_EQ(m.Background, 0x80FF00u);
  EXPECT_EQ(m.Foreground, 0x302010u);
  EXPECT_EQ(m.BlinkTime, 3);
  // The stamps are in days, hence the factor of 86400000 to milliseconds. Near 46032 a double
  // moves in steps of about 0.0006 ms, so the tolerance can't be much tighter than 0.001.
  EXPECT_NEAR((m.ShowTime - m.When) * 86400000.0, 1000, 1e-3);
  EXPECT_NEAR((m.HideTime - m.When) * 86400000.0, 61000, 1e-3);
  EXPECT_EQ(m.GroupText, "Track");
  EXPECT_EQ(m.Line, 2);
  EXPECT_EQ(m.Id, 77);
  EXPECT_EQ(client.messages[1].Background, 0u);
  EXPECT_THAT(errors, IsEmpty());

  // A foreground that is no colour fails the rest of the member.
  client.calls.clear();
  Packet(R"(JSON:2:raceControl:{"raceControl":{"messages":{"1":{"text":"a","foregroundColor":"red","dayTime":1}}}})");
  EXPECT_THAT(errors, ElementsAre("ERROR processraceControl:", ::testing::_));
}

TEST_F(ChannelsTest, GpsAddsCarsAndCountsSamples) {
  // Coordinates come in millionths of a degree: 51500000 is 51.5. The status 2.7 is cut to 2. Car
  // 13 is no object and car 14 has text for a number, and each adds one error heading.
  Packet(R"(JSON:1:gps:{"gps":{"12":{"lat":51500000,"lon":-120000,"status":2.7},"13":5,"14":{"lat":"x"}}})");
  TCompetitorInfo& car = CarOf("12");
  EXPECT_DOUBLE_EQ(car.Live.Latitude, 51.5);
  EXPECT_DOUBLE_EQ(car.Live.Longitude, -0.12);
  EXPECT_EQ(car.Live.PositionStatus, 2);
  EXPECT_TRUE(car.Live.HasPosition);
  EXPECT_EQ(car.Live.Source, "X2");
  EXPECT_EQ(car.Live.SampleCount, 1);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "ERROR processing gps, not array of gps locations:"), 2);
  // Car 13 is in the list although its value was refused, because the car is added before the
  // value is read. No sample is counted for it.
  EXPECT_EQ(CarOf("13").Live.SampleCount, 0);
}

TEST_F(ChannelsTest, RgpsMovesTheCarOnlyWhileGpsIsOff) {
  Packet(R"(JSON:1:gps:{"gps":{"12":{"lat":1000000,"lon":2000000}}})");
  // With the GPS box on, an rgps fix is stored in NewLatitude while the live position and the
  // sample count stay as gps left them.
  Packet(R"(JSON:2:rgps:{"rgps":{"12":{"lat":3000000,"lon":4000000}}})");
  EXPECT_DOUBLE_EQ(CarOf("12").Live.Latitude, 1);
  EXPECT_DOUBLE_EQ(CarOf("12").Live.NewLatitude, 3);
  EXPECT_EQ(CarOf("12").Live.SampleCount, 1);

  // With the box off the rgps fix moves the car itself and counts as its second sample.
  client.boxes.GPS = false;
  Packet(R"(JSON:3:rgps:{"rgps":{"12":{"lat":5000000,"lon":6000000}}})");
  EXPECT_DOUBLE_EQ(CarOf("12").Live.Latitude, 5);
  EXPECT_DOUBLE_EQ(CarOf("12").Live.Longitude, 6);
  EXPECT_EQ(CarOf("12").Live.SampleCount, 2);
}

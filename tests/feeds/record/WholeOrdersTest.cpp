// The orders the windows read, checked after every record of a session as
// the feed pump may stop its drain there: whatever the feed has sent so far,
// each car stands in one slot of the running order, and the class positions
// along the order count 1, 2, 3 ... in every class. In a race a car's Rank is
// its slot; in the order by best lap it is the place its own last record
// gave it.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "common/Numeric.h"
#include "common/Tokens.h"
#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/ViewAccess.h"
#include "tests/feeds/record/DecoderTest.h"
#include "tests/support/TestPaths.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

std::string Slot(size_t j) { return " (slot " + std::to_string(j) + ")"; }

// What is wrong with the orders as they stand; empty when they are whole:
// no car in two slots, every car with a position in the slot of it (or, with
// `given`, at the place the car's last record gave it), and, after a standing
// record, the class positions of every class counting each of its cars once
// (1, 2, 3 ...).
std::string OrderFault(bool classRanks = true, const std::map<std::string, int32_t>* given = nullptr) {
  if (&ViewOrder() != &PositionOrder) return "the view shows another order than the running order";
  std::set<int32_t> placed;
  std::map<int32_t, std::set<int32_t>> classPlaces;
  for (size_t j = 1; j < PositionOrder.size(); ++j) {
    const int32_t i = PositionOrder[j].CompetitorIndex;
    if (i < 0 || static_cast<size_t>(i) >= LiveCompetitors.size()) continue;
    const TCompetitorInfo& car = LiveCompetitors[i];
    if (!placed.insert(i).second) return "car " + car.Number + " twice in the running order" + Slot(j);
    const auto own = given ? given->find(car.Number) : std::map<std::string, int32_t>::const_iterator();
    const int32_t expected = !given ? static_cast<int32_t>(j) : own != given->end() ? own->second : car.Rank;
    if (car.Rank != expected)
      return "car " + car.Number + " shows P" + std::to_string(car.Rank) + Slot(j) + ", not P" +
             std::to_string(expected);
    if (car.ClassIndex < 0 || !classRanks) continue;
    if (!classPlaces[car.ClassIndex].insert(car.ClassRank).second)
      return "car " + car.Number + " shows PIC " + std::to_string(car.ClassRank) + " twice in its class" + Slot(j);
  }
  for (const auto& [cls, places] : classPlaces)
    if (*places.begin() != 1 || *places.rbegin() != static_cast<int32_t>(places.size()))
      return "class " + std::to_string(cls) + " shows PIC " + std::to_string(*places.begin()) + " to " +
             std::to_string(*places.rbegin()) + " for " + std::to_string(places.size()) + " cars";
  for (size_t i = 0; i < LiveCompetitors.size(); ++i)
    if (LiveCompetitors[i].Rank >= 1 && !placed.count(static_cast<int32_t>(i)))
      return "car " + LiveCompetitors[i].Number + " with P" + std::to_string(LiveCompetitors[i].Rank) +
             " is not in the running order";
  return std::string();
}

class WholeOrdersTest : public DecoderTest {
 protected:
  // Decodes the text one record at a time; the first fault found after a
  // record, with the record that left it.
  std::string FirstFault(const std::string& text) {
    size_t records = 0;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string record = text.substr(at, end - at);
      at = end + 1;
      if (!record.empty() && record.back() == '\r') record.pop_back();
      if (record.empty()) continue;
      ++records;
      Feed(record + "\r\n");  // a drain of its own
      FeedMessage.clear();
      // The standing records that give the class positions: "$G" in a race,
      // "$H" in other sessions.
      const bool race = LiveSession.RunType == "R";
      const bool standing = record.rfind(race ? "$G" : "$H", 0) == 0;
      if (standing && !race) {
        std::string fields = record;
        NextToken(fields, ",");
        const int32_t p = StrToIntDef(NextToken(fields, ","), 0);
        given[NextToken(fields, ",")] = p;
      }
      const std::string fault = OrderFault(standing, race ? nullptr : &given);
      if (!fault.empty()) return fault + " after record " + std::to_string(records) + ": " + record;
    }
    return std::string();
  }
  std::map<std::string, int32_t> given;  // the place each car's last "$H" gave it
};

std::string Recorded(const std::string& name) {
  std::string text, error;
  EXPECT_TRUE(ReadLogFile(std::string(KORVANE_FEEDS_DIR) + "/" + name, text, error)) << error;
  return text;
}

TEST_F(WholeOrdersTest, EveryCarStandsOnceAfterEveryRecord) {
  TRaceOptions hour = EnduranceRaceOptions(1.0);
  struct TCase {
    const char* Name;
    std::string Text;
  } cases[] = {
      // Passes on track and cars passed in the pit lane: the car that moves up
      // sends its record a lap before the car it displaced.
      {"generated race", RaceLogText(TRaceOptions())},
      {"generated hour of 60 cars", RaceLogText(hour)},
      {"recorded race", Recorded("Orbits_Mock_Session.txt")},
      {"recorded endurance start", Recorded("club_endurance_start.txt")},
      // Practice: the order by best lap, one "$H" a car.
      {"recorded practice", Recorded("2009_Sebring_ALMS_Session_4.txt")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetDecoderModel();
    ResetSessionInfo();
    decoder.CreateFilters(std::string());
    given.clear();
    EXPECT_EQ(FirstFault(c.Text), "");
    EXPECT_GT(PositionOrder.size(), 2u);
  }
}

// A car that takes a slot moves the car it displaces into the slot it left;
// a car new to the order moves it to the next free slot.
TEST_F(WholeOrdersTest, DisplacedCarTakesTheSlotLeft) {
  Feed(F("9999", "00:00:00", "12:00:00", "00:10:00", "Green ") + "\r\n" + "$B,1,\"Race\"\r\n");
  LiveSession.RunType = "R";
  std::string records;
  for (const char* number : {"1", "2", "3"})
    records += std::string("$A,\"") + number + "\",\"" + number + "\",1,\"A\",\"Driver\",\"\",1\r\n";
  records += "$G,1,\"1\",3,\"00:05:00.000\"\r\n$G,2,\"2\",3,\"00:05:01.000\"\r\n$G,3,\"3\",3,\"00:05:02.000\"\r\n";
  Feed(records);
  ASSERT_EQ(OrderFault(), "");

  struct TStep {
    const char* Record;
    const char* Order;  // the numbers of slots 1 on
  } steps[] = {
      // Car 3 passes car 2 and reports first: car 2 drops to 3rd at once.
      {"$G,2,\"3\",4,\"00:06:30.000\"", "1,3,2"},
      {"$G,3,\"2\",4,\"00:06:31.000\"", "1,3,2"},
      // A new leader: car 2 goes to the front, cars 1 and 3 follow.
      {"$G,1,\"2\",5,\"00:07:40.000\"", "2,3,1"},
      // A car the order did not hold yet pushes car 1 into the free slot.
      {"$G,3,\"4\",5,\"00:07:45.000\"", "2,3,4,1"},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Record);
    Feed(std::string(s.Record) + "\r\n");
    std::string order;
    for (size_t j = 1; j < PositionOrder.size(); ++j) {
      const int32_t i = PositionOrder[j].CompetitorIndex;
      if (i < 0) continue;
      order += (order.empty() ? "" : ",") + LiveCompetitors[i].Number;
    }
    EXPECT_EQ(order, s.Order);
    EXPECT_EQ(OrderFault(), "");
  }
}

}  // namespace

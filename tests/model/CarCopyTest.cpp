#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/RecordStream.h"
#include "model/CarCopy.h"
#include "model/CompetitorRecords.h"
#include "model/RecordLayouts.h"

namespace {

// Gives every member the record layout names a value of its own (counting
// from n), and every list `length` entries: a member the levelled copy
// leaves out then differs from the car.
void Fill(void* value, const TKBTypeInfo& type, int& n, int64_t length) {
  switch (type.Rep) {
    case TKBRep::Int32:
      *static_cast<int32_t*>(value) = ++n;
      break;
    case TKBRep::UInt32:
      *static_cast<uint32_t*>(value) = uint32_t(++n);
      break;
    case TKBRep::Int64:
      *static_cast<int64_t*>(value) = int64_t(++n) << 33;
      break;
    case TKBRep::Double:
      *static_cast<double*>(value) = ++n + 0.25;
      break;
    case TKBRep::Bool:
      *static_cast<bool*>(value) = ++n % 2 == 0;
      break;
    case TKBRep::WChar:
      *static_cast<char16_t*>(value) = char16_t(++n);
      break;
    case TKBRep::RawBytes:
      std::memset(value, ++n & 0xFF, size_t(type.Size));
      break;
    case TKBRep::UString:
    case TKBRep::AnsiString:
      // Short texts of one length differ in one character; every third is
      // longer than the inline compare's reach.
      ++n;
      {
        std::string text = (n % 3 ? "t" : "a text of more than sixteen characters, ") + std::to_string(n % 1000 + 1000);
        if (type.SetText)
          type.SetText(value, std::move(text));
        else
          *static_cast<std::string*>(value) = std::move(text);
      }
      break;
    case TKBRep::DynArray:
      type.SetLength(value, length);
      for (int64_t k = 0; k < length; ++k)
        Fill(type.At ? type.At(value, k) : static_cast<char*>(type.Data(value)) + k * type.Stride, *type.ElementType,
             n, length);
      break;
    case TKBRep::StaticArray:
      for (int32_t k = 0; k < type.ElementCount; ++k)
        Fill(static_cast<char*>(type.Data(value)) + k * type.Stride, *type.ElementType, n, length);
      break;
    case TKBRep::Record:
      for (const TKBField& field : type.Fields) {
        if (field.Access) Fill(field.Access(value), *field.Type, n, length);
      }
      break;
    case TKBRep::ObjectRef:
    case TKBRep::Unsupported:
      break;
  }
}

TCompetitorInfo FilledCar(int from, int64_t length) {
  TCompetitorInfo car{};
  int n = from;
  Fill(&car, KBTypeOf<TCompetitorInfo>(), n, length);
  return car;
}

// The copy a fresh whole-car copy would give: the car without its lap lists.
TCompetitorInfo WithoutLaps(TCompetitorInfo car) {
  car.LapTimes.clear();
  car.LapsByTime.clear();
  car.QRollingLapList.clear();
  return car;
}

// The levelled copy equals the car in every member but the lap lists, from
// an empty copy and from a copy of another car whose lists are longer,
// shorter or as long, whose texts are as long but differ, and again from
// itself.
TEST(CarCopyTest, LevelledCopyEqualsTheCarButItsLaps) {
  struct Case {
    int from;
    int64_t length;
  };
  const Case cases[] = {{0, 2}, {5000, 3}, {9000, 1}, {9001, 1}, {9001, 1}, {100, 0}, {200, 2}};
  TCompetitorInfo copy{};
  for (const auto& c : cases) {
    const TCompetitorInfo car = FilledCar(c.from, c.length);
    ASSERT_EQ(car.LapTimes.size(), size_t(c.length));
    LevelCarCopy(copy, car);
    EXPECT_TRUE(TKBDynamic::Compare(copy, WithoutLaps(car), KBTypeOf<TCompetitorInfo>()))
        << "from " << c.from << ", lists of " << c.length;
    EXPECT_TRUE(copy.LapTimes.empty() && copy.LapsByTime.empty() && copy.QRollingLapList.empty());
    EXPECT_EQ(copy.Stints.size(), size_t(c.length));
  }
}

// A text as long as the one in the copy but different in any one place is
// taken, at every length up to past the inline compare's reach; the car's
// own texts and those of its list entries alike.
TEST(CarCopyTest, TextsOfOneLengthDifferingAnywhere) {
  TCompetitorInfo car{};
  car.BestLap.Sections.resize(1);
  TCompetitorInfo copy{};
  for (size_t length = 1; length <= 20; ++length) {
    for (size_t at = 0; at < length; ++at) {
      const std::string before(length, 'a');
      std::string after = before;
      after[at] = 'b';
      car.Status = car.BestLap.Sections[0].PriorCar = before;
      LevelCarCopy(copy, car);
      car.Status = car.BestLap.Sections[0].PriorCar = after;
      LevelCarCopy(copy, car);
      EXPECT_EQ(copy.Status, after) << length << " " << at;
      EXPECT_EQ(copy.BestLap.Sections[0].PriorCar, after) << length << " " << at;
    }
  }
}

// What the record layout does not hold: the stint's tyres and the owned
// objects, which the copy shares with the car.
TEST(CarCopyTest, MembersOutsideTheStoredRecord) {
  TCompetitorInfo car = FilledCar(0, 2);
  TCompetitorInfo copy{};
  car.Stints[1].Tires = "Soft";
  car.CarImage = std::make_shared<TOwnedObject>();
  car.BestLap.Telemetry = std::make_shared<TTelemetrySampleList>();
  LevelCarCopy(copy, car);
  EXPECT_EQ(copy.Stints[1].Tires, "Soft");
  EXPECT_EQ(copy.CarImage, car.CarImage);
  EXPECT_EQ(copy.BestLap.Telemetry, car.BestLap.Telemetry);
  car.Stints[1].Tires = "Hard";
  car.CarImage.reset();
  // Another object at the same address under another ownership is taken too.
  const std::shared_ptr<TTelemetrySampleList> owner = std::make_shared<TTelemetrySampleList>();
  car.BestLap.Telemetry = std::shared_ptr<TTelemetrySampleList>(owner, copy.BestLap.Telemetry.get());
  LevelCarCopy(copy, car);
  EXPECT_EQ(copy.Stints[1].Tires, "Hard");
  EXPECT_EQ(copy.CarImage, nullptr);
  EXPECT_FALSE(copy.BestLap.Telemetry.owner_before(owner) || owner.owner_before(copy.BestLap.Telemetry));
}

}  // namespace

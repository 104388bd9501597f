// A printed map page's caption line fitted into its room: its own size when
// it fits, a smaller one down to the smallest, else broken at its spaces in
// the smallest size, a word too wide alone taking a size it fits in.
#include <gtest/gtest.h>

#include "windows/maps/core/PrintedCaption.h"

namespace {

// Each character as wide as the point size.
int SizeWideChars(double Size, const std::string& Text) { return static_cast<int>(Size * static_cast<double>(Text.size())); }

TEST(PrintedCaptionTest, ALineKeepsItsSizeShrinksOrIsBrokenToFitItsRoom) {
  struct TCase {
    const char* Name;
    std::string Text;
    int Room;
    double Size;
    std::vector<std::string> Lines;
  } const Cases[] = {
      {"fits", "Track Map", 100, 8, {"Track Map"}},
      {"fits exactly", "Track Map", 9 * 8, 8, {"Track Map"}},
      {"one step smaller", "Track Map", 70, 7.5, {"Track Map"}},
      {"the smallest size", "Track Map", 54, 6, {"Track Map"}},
      {"broken at its spaces", "Test Session 4 [RMON] Printed at: 10:03:56", 96, 6,
       {"Test Session 4", "[RMON] Printed", "at: 10:03:56"}},
      {"a word wider than the room alone", "Sebring-International Raceway", 60, 2.5,
       {"Sebring-International", "Raceway"}},
      {"an empty line", "", 10, 8, {""}},
      {"spaces only", "   ", 1, 8, {"   "}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TPrintedCaption Fitted = FitPrintedCaption(C.Text, C.Room, 8, 6, SizeWideChars);
    EXPECT_DOUBLE_EQ(Fitted.PointSize, C.Size);
    EXPECT_EQ(Fitted.Lines, C.Lines);
    for (const std::string& L : Fitted.Lines) {
      if (L.find_first_not_of(' ') != std::string::npos) {
        EXPECT_LE(SizeWideChars(Fitted.PointSize, L), C.Room) << L;
      }
    }
  }
}

}  // namespace

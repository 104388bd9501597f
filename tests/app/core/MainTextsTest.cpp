// The main window's composed texts: the caption of every display update,
// the Replay menu's caption, announcement lines, the command line's feed
// switch and the themes.
#include "app/core/MainTexts.h"

#include <gtest/gtest.h>

namespace {

// Compares the main window's text functions with literal expected strings, so a changed space or
// bracket fails a test. The caption cases start from the plain inputs built here, alter a few
// fields through a small function and compare the whole caption. The other tests pass their
// arguments straight to the function under test. No test leaves state behind for another.
TCaptionInputs Base() {
  TCaptionInputs In;
  In.AppTitle = "Korvane";
  In.VersionText = "0.1.0.0";
  In.Venue = "Sebring";
  In.RunName = "Race";
  In.SessionCode = "RMON";
  return In;
}

TEST(MainCaptionTest, Parts) {
  struct Case {
    const char* Name;
    // A plain function pointer, so the case lambdas cannot capture anything; they work only on the
    // inputs handed to them.
    void (*Set)(TCaptionInputs&);
    const char* Caption;
  } Cases[] = {
      {"plain", [](TCaptionInputs&) {}, "Korvane (V0.1.0.0) - Sebring Race (RMON)"},
      {"metric", [](TCaptionInputs& I) { I.Metric = true; }, "Korvane (V0.1.0.0) - Sebring Race (RMON) METRIC"},
      {"socket not connected",
       [](TCaptionInputs& I) {
         I.HasSocket = true;
         I.SocketAddress = "10.0.0.5";
       },
       "Korvane (V0.1.0.0) - Sebring Race (RMON)[10.0.0.5 NOT CONNECTED]"},
      {"not connected but the supplier feed is",
       [](TCaptionInputs& I) {
         // SocketConnected is not set here, yet the connected supplier feed replaces the NOT
         // CONNECTED part with its own mark.
         I.HasSocket = true;
         I.SupplierConnected = true;
       },
       "Korvane (V0.1.0.0) - Sebring Race (RMON) (AKS)"},
      {"connected to the default host",
       [](TCaptionInputs& I) {
         I.HasSocket = I.SocketConnected = true;
         // The loopback address adds no "Connected to" part; the next case shows that another
         // address does.
         I.SocketAddress = "127.0.0.1";
       },
       "Korvane (V0.1.0.0) - Sebring Race (RMON) (RMON)"},
      {"connected elsewhere, both feeds",
       [](TCaptionInputs& I) {
         I.HasSocket = I.SocketConnected = I.SupplierConnected = true;
         I.SocketAddress = "10.0.0.5";
       },
       "Korvane (V0.1.0.0) - Sebring Race (RMON) * Connected to: 10.0.0.5 (RMON+AKS)"},
      {"loading a session",
       [](TCaptionInputs& I) {
         I.AlertExists = I.AlertVisible = true;
         I.AlertText = "Loading Session file";
         // Record 50 of 200 gives the 25% in the caption, which takes the place of the word "file"
         // in the alert text.
         I.LoadRecord = 50;
         I.LoadCount = 200;
       },
       "Korvane (V0.1.0.0) - Sebring Race (RMON)  Loading Session 25%"},
      {"restoring a session",
       [](TCaptionInputs& I) {
         I.AlertExists = true;
         // The label replaces the whole caption, application title included.
         I.AlertLabel = "Restoring Session 3";
       },
       "Restoring Session 3"},
      {"session filter and tow filter",
       [](TCaptionInputs& I) {
         // The session filter goes in front of the title, while the tow filter's note goes at the
         // end.
         I.SessionFilter = "ABC";
         I.TowFilter = true;
       },
       "[ ABC ONLY ] Korvane (V0.1.0.0) - Sebring Race (RMON) Tow Filter Enabled (70.00s )"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Fresh inputs for each case, so no field set by an earlier case carries over.
    TCaptionInputs In = Base();
    C.Set(In);
    EXPECT_EQ(ComposeMainCaption(In), C.Caption);
    // Composed anew each time: never a growing caption.
    EXPECT_EQ(ComposeMainCaption(In), C.Caption);
  }
}

TEST(MainCaptionTest, ReplayMenu) {
  EXPECT_EQ(ReplayMenuCaption(true, false, 512, 2048), "Replay [||] (512/2048 - 25%)");
  EXPECT_EQ(ReplayMenuCaption(true, true, 1024, 2048), "Replay [>] (1024/2048 - 50%)");
  EXPECT_EQ(ReplayMenuCaption(true, true, 5, 2000), "Replay [>] (5/2000 - 0%)");  // 0.25 rounds to 0
  // With the first argument false the position is left out, even though both counts are given.
  EXPECT_EQ(ReplayMenuCaption(false, false, 512, 2048), "Replay");
  // A total of zero yields the bare caption, as no percentage can be worked out from it.
  EXPECT_EQ(ReplayMenuCaption(true, false, 0, 0), "Replay");
}

TEST(AnnouncementLineTest, TimeOfDayLessTheOffset) {
  // The offset is in hours and is subtracted: 14:00 less 2 gives 12:00:00.
  const TDateTime At = EncodeDate(2026, 5, 24) + EncodeTime(14, 0, 0, 0);
  EXPECT_EQ(AnnouncementLine("Car 7 drive-through", At, 2), "12:00:00 - Car 7 drive-through");
  EXPECT_EQ(AnnouncementLine("Car 7 drive-through", At, 0), "14:00:00 - Car 7 drive-through");
  EXPECT_EQ(AnnouncementLine("No time", 0, 2), "No time");
  // 0.5 is noon with a day part of zero; without a date the line gets no time prefix.
  EXPECT_EQ(AnnouncementLine("Time of day only", 0.5, 0), "Time of day only");
}

TEST(CommandLineTest, OfflineSwitches) {
  struct Case {
    std::vector<std::string> Args;
    bool Feed;
  } Cases[] = {
      {{"/opt/korvane"}, true},
      {{"/opt/korvane", "-offline"}, false},
      {{"/opt/korvane", "-OffLine"}, false},
      {{"/opt/korvane", "-ostra"}, false},
      {{"/opt/korvane", "-aks"}, false},
      {{"/opt/korvane", "/OFFLINE"}, true},
      {{"/opt/korvane", "-OFFLINEX"}, true},
      {{"/opt/korvane", "x-AKS"}, true},
  };
  // A switch counts in either letter case, but only with a leading dash and as the whole argument.
  // The last argument labels a failure, so Args must not be empty.
  for (const Case& C : Cases) EXPECT_EQ(FeedWantedByCommandLine(C.Args), C.Feed) << C.Args.back();
}

TEST(ClosingCaptionTest, SecondsFollowTheText) {
  // The seconds are appended with three decimals and no added separator; the space comes from the
  // end of the text.
  EXPECT_EQ(ClosingCaption("Korvane closing... Input Thread Terminated. ", 0.042),
            "Korvane closing... Input Thread Terminated. 0.042");
}

}  // namespace

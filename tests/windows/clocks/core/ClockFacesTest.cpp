// Every clock type's face, headless: a table of cases per group of types
// over the inputs a tick copies, with the clock's state and its label as
// they stand, checking the text, caption and colours the label gets.
#include "windows/clocks/core/ClockFaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

#include "common/DateTime.h"

namespace {

// Checks the function that turns a tick's copied inputs into a clock face, together with the small
// rules beside it. RunClocksCases builds race or practice inputs, lets a case's setter change the
// inputs, the clock's state and its label, calls ClockFace once and compares the parts the case
// names. A face without a text tells the window to keep the label as it is, which differs from an
// empty text. ClockFace can also write into the state and the view's counts, so the tests of those
// effects keep the same objects from call to call.
constexpr TColor kClocksOrange = 0x0000A5FF;

// A race session at 10:00:00 with time factor 1.
TClockInputs ClocksRace() {
  // The view and the live session get the same values, because some faces read one and some the
  // other. A case then changes just the session its type reads, as event names do with Live and
  // the time of day with View.
  TClockInputs In;
  for (TSessionInfo* S : {&In.View, &In.Live}) {
    S->RunType = "R";
    S->TimeFactor = 1;
    S->Decimals = 3;
    S->TimeOfDay = "10:00:00.000";
    S->TrackStatus = "G";
  }
  return In;
}

TClockInputs ClocksPractice() {
  TClockInputs In = ClocksRace();
  // Both sessions must change together, so that the run type is the same whichever of them a face
  // asks.
  In.View.RunType = In.Live.RunType = "P";
  return In;
}

// Fills in the number alone; the other fields keep their defaults until a case sets them.
TClockCar ClocksCar(const std::string& Number) {
  TClockCar C;
  C.Number = Number;
  return C;
}

using ClocksSetter = std::function<void(TClockInputs&, TClockState&, TClockLabel&)>;
// The constructor gives the trailing checks default values, so a case can stop after its text. A
// null setter leaves the standard inputs unchanged.
struct ClocksCase {
  ClocksCase(const char* N, TClockType Ty, ClocksSetter S, std::optional<std::string> Tx,
             std::optional<std::string> C = std::nullopt, std::optional<TColor> B = std::nullopt, bool R = true)
      : Name(N), Type(Ty), Set(std::move(S)), Text(std::move(Tx)), Caption(std::move(C)), Background(B), StartsRace(R) {}
  // Shown in the trace of a failure, so that the case can be told from the others in its table.
  const char* Name;
  TClockType Type;
  ClocksSetter Set;
  // This one has no default in the constructor: a case has to say nullopt when it expects the text
  // to be kept.
  std::optional<std::string> Text;     // unset: the label keeps its text
  std::optional<std::string> Caption;  // unset: not checked
  std::optional<TColor> Background;    // unset: not checked
  bool StartsRace = true;
};

void RunClocksCases(const std::vector<ClocksCase>& Cases) {
  for (const ClocksCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TClockInputs In = C.StartsRace ? ClocksRace() : ClocksPractice();
    TClockState St;
    TClockLabel L;
    // Gives the label a known old text. The face must signal "keep it" by leaving its own text
    // unset, not by returning this one.
    L.Text = "before";
    // Calling an empty std::function throws, so cases without a setter are skipped here.
    if (C.Set) C.Set(In, St, L);
    const TClockFace F = ClockFace(C.Type, In, St, L);
    if (C.Text) {
      // A missing text is compared as "<kept>", so the failure message tells an unset text from an
      // empty one.
      EXPECT_EQ(F.Text.value_or("<kept>"), *C.Text);
    } else {
      EXPECT_FALSE(F.Text.has_value()) << F.Text.value_or("");
    }
    if (C.Caption) {
      EXPECT_EQ(F.Caption.value_or("<none>"), *C.Caption);
    }
    if (C.Background) {
      // An unset background is compared as 0xDEAD, so a missing colour is reported as a failed
      // comparison.
      EXPECT_EQ(F.Background.value_or(0xDEAD), *C.Background);
    }
  }
}

using T = TClockType;
using In_ = TClockInputs;
using St_ = TClockState;
using L_ = TClockLabel;

TEST(ClockFaces, TimeTypes) {
  RunClocksCases({
      {"time of day without its fraction", T::TimeOfDay,
       [](In_& I, St_&, L_&) {
         // The fraction is cut from the label. The start time is in milliseconds: 36000000 is ten
         // hours, and the caption keeps its fraction.
         I.View.TimeOfDay = "14:05:30.250";
         I.View.StartTime = 36000000;
       },
       "14:05:30", "Time Of Day: (StartTime:10:00:00.000)"},
      {"an empty time of day gives an empty label", T::TimeOfDay,
       [](In_& I, St_&, L_&) { I.View.TimeOfDay = ""; }, ""},
      {"elapsed time on the flag's colours", T::ElapsedTime,
       [](In_& I, St_&, L_&) {
         I.View.RaceTime = "1:02:03.500";
         I.View.TrackStatus = "Y";
       },
       "1:02:03", std::nullopt, kClockYellow},
      {"session time since the start date-time", T::SessionTime,
       [](In_& I, St_&, L_&) {
         I.View.StartDateTime = 46000.5;
         // Date-times count in days, so 125 seconds are added as 125 / 86400 and come out as 2:05.
         I.View.CurrentDateTime = 46000.5 + 125.0 / 86400;
         I.View.TrackStatus = "R";
       },
       "2:05", std::nullopt, kClockRed},
      {"session time before the start", T::SessionTime, nullptr, "0"},
      {"time to go with a duration", T::TimeToGo,
       [](In_& I, St_&, L_&) {
         // With a duration set, the decoded time to go is shown, cut to whole seconds and not
         // rounded.
         I.View.SessionDuration = 3600;
         I.View.TimeToGo = "0:59:58.123";
       },
       "0:59:58", "Time To Go"},
      {"time to go of a lap race shows the laps", T::TimeToGo,
       [](In_& I, St_&, L_&) {
         // The session has a number of laps and no duration, so the face changes to laps, and the
         // caption with it. The total is read from Live, the laps left from View.
         I.Live.SessionLaps = 50;
         I.View.LapsToGo = 12;
       },
       "12L", "Laps To Go"},
      {"TTG at the line from the leader's crossing", T::TTGatSF,
       [](In_& I, St_&, L_&) {
         // The duration is in seconds, the car's crossing in milliseconds: 3600 - 3000.5 = 599.5
         // seconds, which is 9:59.500.
         I.View.SessionDuration = 3600;
         I.Leader = ClocksCar("7");
         I.Leader->ElapsedTime = 3000500;
       },
       "9:59.500"},
      {"TTG without a leader keeps its text", T::TTGatSF, nullptr, std::nullopt},
      {"green running total of 1 h 2 min 3 s", T::GreenTime,
       [](In_& I, St_&, L_&) {
         // The stored total covers the finished green periods, and the running one is added: 3600
         // + (4000 - 3877) = 3723 seconds, which is 1:02:03.
         I.View.GreenTime = 3600;
         I.View.ElapsedSeconds = 4000;
         I.View.FlagStart = 3877;
       },
       "1:02:03"},
      {"green total of 45 s under yellow", T::GreenTime,
       [](In_& I, St_&, L_&) {
         // Under yellow no green period is running, so the stored total stands alone, and 45.4 is
         // shown as 45.
         I.View.GreenTime = 45.4;
         I.View.TrackStatus = "Y";
       },
       "45"},
      {"yellow in a race with its laps", T::YellowTime,
       [](In_& I, St_&, L_&) {
         I.View.YellowTime = 250;
         I.View.YellowLaps = 12;
       },
       "4:10 / 12 L"},
      {"yellow outside a race has no laps", T::YellowTime,
       [](In_& I, St_&, L_&) {
         // Changing the view's run type alone is enough to drop the lap count from the yellow
         // time.
         I.View.RunType = "P";
         I.View.YellowTime = 250;
         I.View.YellowLaps = 12;
       },
       "4:10"},
      {"red keeps the whole text", T::RedTime, [](In_& I, St_&, L_&) { I.View.RedTime = 61; }, "1:01"},
      {"guaranteed green counted down past the guarantee", T::GuaranteedGreenTime,
       [](In_& I, St_& St, L_&) {
         // The green so far is 600 + (1000 - 940) = 660 seconds against 600 guaranteed; the
         // surplus of 60 is shown with a plus sign.
         St.GuaranteedGreen = 600000;
         I.View.GreenTime = 600;
         I.View.ElapsedSeconds = 1000;
         I.View.FlagStart = 940;
       },
       "+1:00"},
      {"guaranteed green left while yellow", T::GuaranteedGreenTime,
       [](In_& I, St_& St, L_&) {
         // Of the 400 green seconds the first 100 lie before the base and do not count. So 300 of
         // the 600 guaranteed are used and five minutes are left.
         St.GuaranteedGreen = 600000;
         St.BaseTime = 100000;
         I.View.GreenTime = 400;
         I.View.TrackStatus = "Y";
       },
       "5:00"},
      {"guaranteed green without an amount counts up from its base", T::GuaranteedGreenTime,
       [](In_& I, St_& St, L_&) {
         // Without a guaranteed amount there is nothing to count down, so the green time since the
         // base is shown: 200 + (500 - 400) - 60 = 240 seconds.
         St.BaseTime = 60000;
         I.View.GreenTime = 200;
         I.View.ElapsedSeconds = 500;
         I.View.FlagStart = 400;
       },
       "4:00"},
      {"current flag time, a new period names the last one", T::CurrentFlagTime,
       [](In_& I, St_&, L_& L) {
         // The label still has the yellow background while the session is green, and that
         // difference marks a new period. The old text moves into the caption before it is
         // replaced, and the new period has run 130 - 100 = 30 seconds.
         L.Text = "12:00";
         L.Background = kClockYellow;
         I.View.ElapsedSeconds = 130;
         I.View.FlagStart = 100;
       },
       "30", "Previous Flag Time: 12:00", kClockLime},
      {"previous flag time after a yellow of 5 min", T::PreviousFlagTime,
       [](In_& I, St_&, L_&) {
         // The period lasted 900000 - 600000 ms, which is 5:00, and the face adds one second. The
         // case below with a start of 0 and an end of 10000 gives 11 in the same way.
         I.FlagPeriodCount = 3;
         I.PreviousFlag = "Y";
         I.PreviousFlagStart = 600000;
         I.LastFlagStart = 900000;
       },
       "5:01", "Previous Flag Time", kClockYellow},
      {"previous flag time with one period", T::PreviousFlagTime,
       [](In_& I, St_&, L_&) { I.FlagPeriodCount = 1; }, "N/A"},
      {"previous flag without a flag is white", T::PreviousFlagTime,
       [](In_& I, St_&, L_&) {
         I.FlagPeriodCount = 2;
         I.LastFlagStart = 10000;
       },
       "11", std::nullopt, kClockWhite},
      {"lap timer since the team car's crossing", T::LapTimer,
       [](In_& I, St_&, L_&) {
         // The car's crossing is in milliseconds and the session's elapsed time in seconds: 165 -
         // 100 = 65, shown as 1:05.
         I.Team = ClocksCar("7");
         I.Team.ElapsedTime = 100000;
         I.View.ElapsedSeconds = 165;
       },
       "1:05"},
      {"lap timer without a team car", T::LapTimer, nullptr, "N/A"},
      {"P1 lap countdown at P1's best pace", T::LapCountDownTimer,
       [](In_& I, St_&, L_&) {
         // The team car crossed at 100 s and the leader's best lap is 90 s, so the count ends at
         // 190; at 150 there are 40 seconds left. The flag for a valid best lap is needed too, as
         // the next case keeps its text without it.
         I.Team = ClocksCar("7");
         I.Team.ElapsedTime = 100000;
         I.Leader = ClocksCar("3");
         I.Leader->FastTime = 90000;
         I.BestLapP1Valid = true;
         I.View.ElapsedSeconds = 150;
       },
       "40"},
      {"P1 lap countdown without a best-lap order", T::LapCountDownTimer,
       [](In_& I, St_&, L_&) { I.Leader = ClocksCar("3"); }, std::nullopt},
      {"best lap countdown", T::BestLapCountdownTimer,
       [](In_& I, St_&, L_&) {
         // The same count on the team car's own best lap: 100 + 95 = 195. At 200 it is 5 seconds
         // over, and the result goes negative and does not stop at 0.
         I.Team = ClocksCar("7");
         I.Team.ElapsedTime = 100000;
         I.Team.FastTime = 95000;
         I.View.ElapsedSeconds = 200;
       },
       "-5"},
      {"event name", T::EventName, [](In_& I, St_&, L_&) { I.Live.EventName = "12 Hours"; }, "12 Hours"},
      {"track name", T::TrackName, [](In_& I, St_&, L_&) { I.Live.TrackName = "Sebring"; }, "Sebring"},
      {"session name", T::SessionName, [](In_& I, St_&, L_&) { I.Live.RunDescription = "Race 1"; }, "Race 1"},
      {"date", T::Date,
       [](In_& I, St_&, L_&) {
         // 0.9 of a day is 21:36, and three elapsed hours lead past midnight. The date shown is
         // therefore that of the current moment, not of the start.
         I.Live.StartDateTime = EncodeDate(2026, 3, 14) + 0.9;
         I.Live.ElapsedSeconds = 3 * 3600;
       },
       "Mar 15 2026"},
  });
}

TEST(ClockFaces, CountdownsAndPenalty) {
  RunClocksCases({
      {"elapsed target before the start shows the raw duration", T::CountdownTo,
       [](In_&, St_& St, L_&) { St.BaseTime = 5400000; }, "1:30:00"},
      {"65 s past a time-of-day target", T::CountdownTo,
       [](In_&, St_& St, L_&) { St.TargetTime = EncodeTime(9, 58, 55, 0); }, "-1:05"},
      {"5 s past", T::CountDownFrom, [](In_&, St_& St, L_&) { St.TargetTime = EncodeTime(9, 59, 55, 0); }, "-5"},
      {"before a dated target", T::CountdownTo,
       [](In_& I, St_& St, L_&) {
         // With a start date-time known, the present moment is the start plus the elapsed time:
         // 9:00 plus an hour is 10:00, two minutes before the target.
         I.View.StartDateTime = EncodeDate(2026, 3, 14) + EncodeTime(9, 0, 0, 0);
         I.View.ElapsedSeconds = 3600;
         St.TargetTime = EncodeDate(2026, 3, 14) + EncodeTime(10, 2, 0, 0);
       },
       "2:00"},
      {"an unreadable time of day keeps the text", T::CountdownTo,
       [](In_& I, St_& St, L_&) {
         // A target without a date is compared with the time of day, and if that cannot be read
         // there is no countdown, so the old text stays.
         St.TargetTime = 0.5;
         I.View.TimeOfDay = "garbage";
       },
       std::nullopt},
      {"penalty before its end is red", T::PenaltyClock,
       [](In_&, St_& St, L_&) { St.TargetTime = EncodeTime(10, 3, 59, 0); }, "3:59", std::nullopt, kClockRed},
      {"penalty 5 s past its end is lime", T::PenaltyClock,
       [](In_&, St_& St, L_&) { St.TargetTime = EncodeTime(9, 59, 55, 0); }, "-5", std::nullopt, kClockLime},
      {"penalty waiting for green", T::PenaltyClock,
       [](In_& I, St_& St, L_&) {
         // The flag is read from Live. The caption alone changes during the wait, and the label
         // keeps its text.
         St.PenaltyWaiting = true;
         I.Live.TrackStatus = "Y";
       },
       std::nullopt, "Penalty Clock - WAITING FOR GREEN"},
      {"penalty starts at the green", T::PenaltyClock,
       [](In_& I, St_& St, L_&) {
         St.PenaltyWaiting = true;
         // The leading star is accepted and does not appear in the caption.
         I.Live.TimeOfDay = "*10:00:00.000";
       },
       std::nullopt, "Penalty Clock - started at: 10:00:00.000"},
  });
}

// A countdown to an elapsed time needs the session's start. The first call that knows it turns the
// base time into a target date-time and returns no text; the calls after it count down to that
// target.
TEST(ClockFaces, ElapsedTargetTurnsIntoATargetOnceTheStartIsKnown) {
  TClockInputs In = ClocksRace();
  TClockState St;
  St.BaseTime = 600000;
  In.Live.StartDateTime = EncodeDate(2026, 3, 14) + EncodeTime(9, 55, 0, 0);
  TClockFace F = ClockFace(T::CountdownTo, In, St, {});
  EXPECT_FALSE(F.Text.has_value());
  // The base time is set to -1 once it is used, so that the conversion does not happen a second
  // time.
  EXPECT_EQ(St.BaseTime, -1);
  // The base time is in milliseconds, so it is divided by the 86400000 in a day.
  EXPECT_DOUBLE_EQ(St.TargetTime, In.Live.StartDateTime + 600000 / 86400000.0);
  In.View.StartDateTime = In.Live.StartDateTime;
  // The start at 9:55 plus 300 seconds is 10:00, and the target is 10:05, so five minutes are
  // left.
  In.View.ElapsedSeconds = 300;
  F = ClockFace(T::CountdownTo, In, St, {});
  EXPECT_EQ(F.Text.value_or(""), "5:00");
}

TEST(ClockFaces, PenaltyStartSetsItsTargetFromTheGreen) {
  TClockInputs In = ClocksRace();
  TClockState St;
  St.PenaltyWaiting = true;
  // The penalty is kept as a part of a day: 240 / 86400 is four minutes. The green comes at
  // 10:00:00, so the target is 10:04:00.
  St.PenaltyTime = 240.0 / 86400;
  // The returned face is not needed; the call is made for its effect on the state, which ends the
  // wait and sets the target.
  ClockFace(T::PenaltyClock, In, St, {});
  EXPECT_FALSE(St.PenaltyWaiting);
  In.View.TimeOfDay = "10:00:01.000";
  EXPECT_EQ(ClockFace(T::PenaltyClock, In, St, {}).Text.value_or(""), "3:59");
}

TEST(ClockFaces, ColourStagesPickTheFirstStageAboveTheValue) {
  const std::vector<TStages> Stages = {{10, 0x000001}, {30, 0x000002}, {60, 0x000003}};
  struct Case {
    double Value;
    TColor Color;
  } Cases[] = {{20, 0x000002}, {5, 0x000001}, {100, kClocksOrange}, {60, kClocksOrange}, {59.9, 0x000003}};
  // The stages rise in time, and the first one strictly above the value wins: 20 falls to the
  // stage of 30. At exactly 60 no stage is above, so the window's own colour is used, while 59.9
  // still gets the third stage.
  for (const Case& C : Cases) EXPECT_EQ(StageColor(Stages, C.Value, kClocksOrange).value(), C.Color) << C.Value;
  // No stages means no colour, not the window's colour, so the caller can tell that nothing was
  // chosen.
  EXPECT_FALSE(StageColor({}, 5, kClocksOrange).has_value());
  // On a countdown: 20 s left.
  TClockInputs In = ClocksRace();
  TClockState St;
  St.Stages = Stages;
  St.WindowColor = kClocksOrange;
  // The session stands at 10:00:00, so 20 seconds are left and the stage of 30 gives the
  // background.
  St.TargetTime = EncodeTime(10, 0, 20, 0);
  EXPECT_EQ(ClockFace(T::CountdownTo, In, St, {}).Background.value_or(0), 0x000002u);
}

TEST(ClockFaces, FlagColours) {
  struct Case {
    const char* Flag;
    std::optional<std::pair<TColor, TColor>> Colors;
  } Cases[] = {
      {"C", {{kClockWhite, kClockBlack}}}, {"K", {{kClockWhite, kClockBlack}}}, {"G", {{kClockLime, kClockBlack}}},
      {"R", {{kClockRed, kClockWhite}}},   {"U", {{kClockAqua, kClockBlack}}},  {"Yellow", {{kClockYellow, kClockBlack}}},
      {"W", std::nullopt},                 {"", std::nullopt},
  };
  // The pair is background, then text; red is the one flag with white text. "Yellow" written out
  // gives the same colours as a code of one letter would, and a code without colours gives
  // nullopt.
  for (const Case& C : Cases) EXPECT_EQ(FlagColors(C.Flag), C.Colors) << C.Flag;
}

TEST(ClockFaces, LapTypes) {
  // A leader one hour into the race after 180 laps, at 90 seconds a lap, in an order of 10 cars.
  // The projections below start from these numbers.
  const auto Leader = [](In_& I) {
    I.Leader = ClocksCar("3");
    I.Leader->ElapsedTime = 3600000;
    I.Leader->Laps = 180;
    I.LeaderAverageLapTime = 90000;
    I.OrderSize = 10;
  };
  RunClocksCases({
      {"laps to go with the finish projected", T::LapsToGo,
       [Leader](In_& I, St_&, L_&) {
         // The 20 laps take 20 * 90 = 1800 seconds. Added to the leader's hour they give 1:30:00,
         // and with the start at 10:00 the end falls at 11:30.
         Leader(I);
         I.View.LapsToGo = 20;
         I.View.StartTime = 36000000;
       },
       "20L = 1:30:00.000", "End Of Race: 11:30:00.000 using 90.000"},
      {"laps to go from the finish estimate, kept within the scheduled laps", T::LapsToGo,
       [Leader](In_& I, St_&, L_&) {
         Leader(I);
         I.View.LapsToGo = 20;
         // The estimate of 15 replaces the 20, but 190 scheduled laps less the 180 done allow just
         // 10. These take 900 seconds, so the finish moves to 1:15:00.
         I.View.LapsToGoEstimate = 15;
         I.View.SessionLaps = 190;
       },
       "10L = 1:15:00.000"},
      {"laps to go under the checkered flag", T::LapsToGo,
       [Leader](In_& I, St_& St, L_& L) {
         Leader(I);
         I.View.TrackStatus = "K";
         // At the finish the clock's own colour comes back, although the label was lime until
         // then.
         St.ClockColor = kClocksOrange;
         L.Background = kClockLime;
       },
       "CHECKERED", "Laps To Go", kClocksOrange},
      {"laps to go above 65000 counts 0", T::LapsToGo,
       [](In_& I, St_&, L_&) {
         // A count this high does not stand for real laps and is taken as 0. Without a leader to
         // project from, the session's duration is shown as the finish.
         I.View.LapsToGo = 99999;
         I.View.SessionDuration = 600;
       },
       "0L = 10:00.000", "Laps To Go"},
      {"laps to go outside a race without a duration", T::LapsToGo, nullptr, "N/A", "Laps To Go", std::nullopt, false},
      {"laps to go outside a race with a duration", T::LapsToGo,
       [](In_& I, St_&, L_&) {
         // Outside a race the laps give way to the time to go, and the caption changes with them.
         I.View.SessionDuration = 600;
         I.View.TimeToGo = "5:00.000";
       },
       "5:00", "Time To Go", std::nullopt, false},
      {"team laps to go on the override", T::TeamLapsToGo,
       [](In_& I, St_&, L_&) {
         I.OrderSize = 5;
         I.Team = ClocksCar("7");
         I.Team.ElapsedTime = 1000000;
         I.Team.RollingAverage = 95000;
         // The override wins over the rolling average: 1000 s + 10 * 100 s = 2000 s, which is
         // 33:20. With the average of 95 s it would be 32:30, so the two cannot be mistaken for
         // each other.
         I.Team.AverageLapOverride = 100000;
         I.Team.ProjectedLaps = 10;
       },
       "10L = 33:20.000", "Team End Of Race: 33:20.000 using OVERRIDE 100.000"},
      {"team laps to go without an average", T::TeamLapsToGo,
       [](In_& I, St_&, L_&) {
         // No average lap time is known for the team car, so the session's laps and duration are
         // shown in place of a projection.
         I.View.LapsToGo = 4;
         I.View.SessionDuration = 60;
       },
       "4L = 1:00.000", "Team Laps To Go"},
      {"team laps to go outside a race", T::TeamLapsToGo,
       [](In_& I, St_&, L_&) { I.Team.ProjectedLaps = 17; }, "17", "Team Laps To Go", std::nullopt, false},
      {"current/total laps, leader on 150 of 200", T::CurrentTotalLaps,
       [](In_& I, St_&, L_&) {
         I.View.SessionLaps = 200;
         I.View.LeaderLap = 150;
       },
       "150 / 200"},
      {"current/total laps, leader on 200 without the checkered flag", T::CurrentTotalLaps,
       [](In_& I, St_&, L_&) {
         I.View.SessionLaps = 200;
         I.View.LeaderLap = 200;
       },
       "200 / 200"},
      {"current/total laps under the white-and-checkered code C", T::CurrentTotalLaps,
       [](In_& I, St_&, L_&) {
         // The leader's value from the order is used for both numbers, so the face agrees with the
         // result whatever the lap counts said before.
         I.View.TrackStatus = "C";
         I.OrderSize = 3;
         I.LeaderValue = 88;
       },
       "88 / 88"},
      {"current/total laps of a timed race", T::CurrentTotalLaps,
       [](In_& I, St_&, L_&) {
         // The estimate includes the lap the leader is on, so one lap is taken off: 40 + 11 - 1 =
         // 50.
         I.View.SessionDuration = 7200;
         I.View.LeaderLap = 40;
         I.View.LapsToGoEstimate = 11;
       },
       "40 / 50"},
      {"current/total laps outside a race", T::CurrentTotalLaps,
       [](In_& I, St_&, L_&) { I.View.SessionLaps = 30; }, "30", std::nullopt, std::nullopt, false},
      {"team current/total laps", T::TeamCurrentTotalLaps,
       [](In_& I, St_&, L_&) {
         I.TeamEntry = ClocksCar("7");
         // The car is on lap 40 with 39 done, and 39 + 11 projected laps make 50.
         I.TeamEntry->CurrentLap = 40;
         I.TeamEntry->Laps = 39;
         I.TeamEntry->ProjectedLaps = 11;
         I.Team.Laps = 39;
       },
       "40 / 50"},
      {"team current/total laps with an empty number", T::TeamCurrentTotalLaps,
       [](In_& I, St_&, L_&) { I.TeamEntry = ClocksCar(""); }, "N/A"},
      {"team current/total laps without a team entry", T::TeamCurrentTotalLaps, nullptr, std::nullopt},
  });
}

TEST(ClockFaces, LapTypesWriteTheirCountsIntoTheirCopy) {
  // Two calls on the same inputs show that a face writes corrected counts back into the view it
  // was given. The window passes the tick's copy, so a caller handing over a shared session would
  // have it changed.
  TClockInputs In = ClocksRace();
  In.View.LapsToGo = 70000;
  In.View.TrackStatus = "K";
  TClockState St;
  ClockFace(T::LapsToGo, In, St, {});
  EXPECT_EQ(In.View.LapsToGo, 0);
  In.View.TrackStatus = "C";
  In.OrderSize = 2;
  // Under code C with cars in the order, the leader's value of 77 is stored as the leader's lap.
  In.LeaderValue = 77;
  ClockFace(T::CurrentTotalLaps, In, St, {});
  EXPECT_EQ(In.View.LeaderLap, 77);
}

TEST(ClockFaces, InformationTypes) {
  RunClocksCases({
      {"weather with no values is empty", T::Weather, nullptr, ""},
      {"weather in imperial units", T::Weather,
       [](In_& I, St_&, L_&) {
         // Humidity is a fraction and is shown as a percentage, 0.45 as 45%. Values left at their
         // defaults, such as the track temperature here, are left out of the text.
         I.View.AmbTemp = 77;
         I.View.Humidity = 0.45;
         I.View.WindSpeed = 10;
         I.View.WindDirection = "NW";
       },
       "Ambient: 77\u00BA" "F Humidity: 45% Wind: 10mph NW"},
      {"weather in metric units", T::Weather,
       [](In_& I, St_&, L_&) {
         // The session's values stay imperial and are converted for display: 212 degrees are (212
         // - 32) * 5 / 9 = 100, and a pressure of 30 is shown as 101.60.
         I.View.Metric = true;
         I.View.TrackTemp = 212;
         I.View.Pressure = 30;
       },
       "Track: 100\u00BA" "C Pressure: 101.60kpa "},
      {"biometric car missing", T::BioMetric, nullptr, "N/A"},
      {"biometric car found", T::BioMetric, [](In_& I, St_&, L_&) { I.BioMetricCarFound = true; },
       "HR:0.0 RR:0.0 SkinTemp:0.0"},
      {"total passes", T::TotalPasses, [](In_& I, St_&, L_&) { I.View.TotalPasses = 42; }, "42"},
      {"manufacturer points", T::ManufacturerPoints,
       [](In_& I, St_&, L_&) {
         // A value may be a whole number, a fraction or a text. Each is written in its own way and
         // the entries keep their order.
         I.View.Values = {{"Ford", int64_t(12)}, {"Audi", 8.5}, {"BMW", std::string("none")}};
       },
       "Ford: 12\r\nAudi: 8.5\r\nBMW: none"},
      {"most improved keeps the earlier of two equal gains", T::MostImproved,
       [](In_& I, St_&, L_&) {
         // The gain is the starting position less the rank: 12 - 7 and 9 - 4 are both 5, and 2 - 3
         // is a loss. The first car in the list keeps the lead on a tie, so the order of these
         // rows matters.
         for (auto [N, Start, Rank] : {std::tuple{"9", 12, 7}, std::tuple{"4", 9, 4}, std::tuple{"1", 2, 3}}) {
           TClockCar C = ClocksCar(N);
           C.StartPosition = Start;
           C.Rank = Rank;
           I.Cars.push_back(C);
         }
       },
       "#9 (+5, P7)", "Most Improved: #9 (+5, P7)"},
      {"most improved without a gain", T::MostImproved, nullptr, "", "Most Improved: "},
      {"best lap of P1 outside a race", T::MostImproved,
       [](In_& I, St_&, L_&) {
         // In practice there are no places to gain, so the best lap of the car ranked first is
         // shown: 83456 ms is 1:23.456.
         I.Leader = ClocksCar("3");
         I.Leader->Rank = 1;
         I.Leader->FastTime = 83456;
       },
       "P1 #3 (1:23.456)", "Best Lap: P1 #3 (1:23.456)", std::nullopt, false},
      {"fueling in litres", T::Fueling,
       [](In_& I, St_&, L_&) {
         // The fuel to add is the 10 used, which is below the capacity of 18. At a flow of 1 it
         // takes 10 seconds, and the stop adds 15 more; 10 gallons are 37.9 litres.
         I.Team = ClocksCar("7");
         I.Team.FuelCapacity = 18;
         I.Team.LastLapFuelUsed = 10;
         I.FuelFlowRate = 1;
         I.PitStopTime = 15000;
         I.Live.Metric = true;
       },
       "ADD: 37.9 L (10.0s + 15.0s = 25.0s)", "Fueling: ADD: 37.9 L (10.0s + 15.0s = 25.0s)"},
      {"fueling without a flow rate", T::Fueling,
       [](In_& I, St_&, L_&) {
         I.Team = ClocksCar("7");
         // The capacity limits the amount here: 10 were used, but 8 fit. A missing flow rate gives
         // a fuelling time of 0 and not a division by zero.
         I.Team.FuelCapacity = 8;
         I.Team.LastLapFuelUsed = 10;
         I.PitStopTime = 15000;
       },
       "ADD: 8.0 gal (0.0s + 15.0s = 15.0s)"},
      {"fueling without a team car keeps the text", T::Fueling, nullptr, std::nullopt},
      {"track car without a team car", T::TrackCar, nullptr, "N/A", "Team Car Not Selected."},
      {"track car on the lap", T::TrackCar,
       [](In_& I, St_&, L_&) {
         // The car must be there both as the chosen team car and as an entry in the order; the
         // distance is rounded to one decimal.
         I.Team = ClocksCar("7");
         I.TeamEntry = ClocksCar("7");
         I.TeamEntry->EstimatedDistance = 1234.56;
         I.TeamEntry->LastLineName = "SF";
         I.TeamSectionName = "S2";
       },
       "1234.6", "Car #7 Current Section:S2 LastLine:SF"},
  });
}

TEST(ClockFaces, PitTimers) {
  // Puts the team car into the pit lane with an open stop. The start is given twice, in elapsed
  // milliseconds and as a date-time; passing 0 for the date-time makes the timers use the elapsed
  // one.
  const auto InPit = [](In_& I, int32_t StartElapsed, TDateTime StartDateTime) {
    I.Team = ClocksCar("7");
    I.Team.Status = "In Pit";
    I.Team.HasPitStop = true;
    I.Team.LastPitStop.StartElapsed = StartElapsed;
    I.Team.LastPitStop.StartDateTime = StartDateTime;
  };
  const TDateTime Start = EncodeDate(2026, 3, 14) + EncodeTime(10, 0, 0, 0);
  RunClocksCases({
      {"pit timer from the elapsed time", T::PitTimer,
       [InPit](In_& I, St_&, L_&) {
         InPit(I, 100000, 0);
         // 130 seconds less the stop's start at 100 gives 30.
         I.Live.ElapsedSeconds = 130;
       },
       "30", "Pit Lane Timer for Car #7"},
      {"pit timer from the date-times", T::PitTimer,
       [InPit, Start](In_& I, St_&, L_&) {
         // The stop began 100 seconds after the session's start and it is now 145 seconds after
         // it, so 45 seconds have passed.
         InPit(I, 100000, Start + 100.0 / 86400);
         I.Live.StartDateTime = Start;
         I.Live.ElapsedSeconds = 145;
       },
       "45"},
      {"pit timer shows the last stop once out", T::PitTimer,
       [](In_& I, St_&, L_&) {
         I.Team = ClocksCar("7");
         I.Team.HasPitStop = true;
         // The car is out of the pit, so the finished stop's own time is shown, 65.432 seconds,
         // with the one decimal asked for by the results' digits.
         I.Team.LastPitStop.SectionTime = 65432;
         I.ResultsDigits = 1;
       },
       "1:05.4"},
      {"pit timer without stops", T::PitTimer, [](In_& I, St_&, L_&) { I.Team = ClocksCar("7"); }, "N/A"},
      {"launch timer, date-times, 0.6 s left", T::PitLaunchTimer,
       [InPit, Start](In_& I, St_& St, L_&) {
         InPit(I, 100000, Start + 100.0 / 86400);
         I.Live.StartDateTime = Start;
         St.MinimumPitTime = 30000;
         St.BoxToOutTime = 10000;
         St.ClockColor = kClocksOrange;
         // The car may leave its box at 100 + 30 - 10 = 120 seconds. With 0.6 left the count is
         // rounded up to 1, and the clock's own colour stays.
         I.Live.ElapsedSeconds = 119.4;
       },
       "1", "Leave Pit Box Timer for Car #7, Pit Time:30, Box To Out:10", kClocksOrange},
      {"launch timer, date-times, 0.4 s left turns lime", T::PitLaunchTimer,
       [InPit, Start](In_& I, St_& St, L_&) {
         InPit(I, 100000, Start + 100.0 / 86400);
         I.Live.StartDateTime = Start;
         St.MinimumPitTime = 30000;
         St.BoxToOutTime = 10000;
         // With 0.4 seconds left the count rounds to 0, and reaching 0 is what turns the label
         // lime.
         I.Live.ElapsedSeconds = 119.6;
       },
       "0", std::nullopt, kClockLime},
      {"launch timer, elapsed times, 0.8 s left turns lime", T::PitLaunchTimer,
       [InPit](In_& I, St_& St, L_&) {
         InPit(I, 100000, 0);
         St.MinimumPitTime = 30000;
         St.BoxToOutTime = 10000;
         // From the elapsed times the label is lime with 0.8 seconds left, while the text still
         // reads 1. The colour therefore changes earlier here than with date-times.
         I.Live.ElapsedSeconds = 119.2;
       },
       "1", std::nullopt, kClockLime},
      {"launch timer past its time is negative", T::PitLaunchTimer,
       [InPit](In_& I, St_& St, L_&) {
         InPit(I, 100000, 0);
         St.MinimumPitTime = 30000;
         St.BoxToOutTime = 10000;
         // Seven seconds past the 120: the count goes on below zero, so the crew sees how late it
         // is.
         I.Live.ElapsedSeconds = 127;
       },
       "-7", std::nullopt, kClockLime},
      {"launch timer out of the pit", T::PitLaunchTimer,
       [](In_& I, St_& St, L_&) {
         I.Team = ClocksCar("7");
         // A car outside the pit has nothing to count, and the lime of an earlier stop must give
         // way to the clock's own colour.
         St.ClockColor = kClocksOrange;
       },
       "N/A", std::nullopt, kClocksOrange},
  });
}

TEST(ClockFaces, FontSearchesFindTheSizesALinearSearchFinds) {
  // A font whose "X" is as high as its size and whose characters are each
  // 0.6 of it wide.
  const TTextMeasure Measure = [](int32_t P, const std::string& Text) {
    return TTextSize{static_cast<int32_t>(Text.size() * P * 6 / 10), P};
  };
  // The plain search the others are measured against: it starts at 8 and goes up one size at a
  // time, so its answer is the first size that reaches the limit.
  const auto Linear = [&](const std::function<bool(int32_t)>& Reached) {
    int32_t P = 8;
    while (!Reached(P)) ++P;
    return P;
  };
  struct Case {
    std::string Sample;
    int32_t Width, Height;
  } Cases[] = {{"00:00:00", 668, 180}, {"0:00", 668, 180}, {"00:00:00", 100, 400}, {"XXXX", 20, 5}};
  // For "00:00:00" in 668 by 180 the height is reached at 180 and the width at 140, so the
  // first-fit size is 139. In the last case size 8 is already higher than 5, so the result of 7
  // lies below the starting size.
  for (const Case& C : Cases) {
    const int32_t H = Linear([&](int32_t P) { return Measure(P, "X").Height >= C.Height; });
    const int32_t W = Linear([&](int32_t P) { return Measure(P, C.Sample).Width >= C.Width; });
    const int32_t W5 = Linear([&](int32_t P) { return Measure(P, C.Sample).Width + 5 >= C.Width; });
    EXPECT_EQ(FirstFitFontSize(Measure, C.Sample, C.Width, C.Height), std::min(H, W) - 1) << C.Sample;
    // This search stops on the first size that reaches a limit, with 5 pixels added to the width,
    // where the one above steps back by one.
    EXPECT_EQ(OverflowFontSize(Measure, C.Sample, C.Width, C.Height), std::min(H, W5)) << C.Sample;
    // The height of 1000 plays no part in the expected size: for weather the width alone decides.
    EXPECT_EQ(WeatherFontSize(Measure, C.Sample, C.Width, 1000), W - 1) << C.Sample;
  }
  EXPECT_EQ(FontSample(T::Weather, ""), "XXXXXXXXXXXXXXXXXXXX");
  // The sample is a fixed pattern for the type, not the present text "12", so the font does not
  // jump as the digits change.
  EXPECT_EQ(FontSample(T::LapTimer, "12"), "0:00");
  EXPECT_EQ(FontSample(T::GreenTime, "12"), "00:00:00");
}

TEST(ClockFaces, CommandRules) {
  struct Opacity {
    const char* Answer;
    std::optional<int32_t> Value;
  } Opacities[] = {{"0", 10}, {"50", 128}, {"100", 255}, {"150", 255}, {"x", std::nullopt}, {"2.5", std::nullopt}};
  // Percentages become 0 to 255 with rounding, 50 as 127.5 and so 128. Low results are raised to
  // 10 and high ones held at 255, and answers that are not whole numbers give nothing.
  for (const Opacity& O : Opacities) EXPECT_EQ(OpacityOfPercent(O.Answer), O.Value) << O.Answer;
  EXPECT_EQ(PercentOfOpacity(255), 100);
  struct Penalty {
    const char* Code;
    const char* Default;
  } Penalties[] = {{"A1", "4:00"}, {"AB", "4:00"}, {"A", "8:00"}, {"B1", "8:00"}, {"", "8:00"}};
  // The short penalty needs an A followed by another character; a lone A gets the long one.
  for (const Penalty& P : Penalties) EXPECT_EQ(PenaltyDefault(P.Code), P.Default) << P.Code;
  EXPECT_EQ(StageCountMessage("three"), "\"three\" is not a valid number of stages. Please try again.");
  // The first two arguments are milliseconds, the guaranteed amount and the initial green time.
  // Each adds its part to the caption if it is not 0.
  EXPECT_EQ(GuaranteedGreenCaption(0, 0, 1), "Guaranteed Green Time");
  EXPECT_EQ(GuaranteedGreenCaption(0, 90000, 1), "Guaranteed Green Time (initial Green Time: 1:30)");
  EXPECT_EQ(GuaranteedGreenCaption(600000, 0, 1), "Guaranteed Green Time 10:00");
  EXPECT_EQ(GuaranteedGreenCaption(600000, 90000, 1), "Guaranteed Green Time 10:00 (initial Green Time: 1:30)");
}

TEST(ClockFaces, TimesOfDayAreRead) {
  struct Case {
    const char* Text;
    bool Ok;
    TDateTime Value;
  } Cases[] = {
      {"14:05:30.250", true, EncodeTime(14, 5, 30, 250)},
      {"*14:05:30", true, EncodeTime(14, 5, 30, 0)},
      {"2:05 PM", true, EncodeTime(14, 5, 0, 0)},
      {"12:00 AM", true, 0},
      {"3/14/2026 9:30:00", true, EncodeDate(2026, 3, 14) + EncodeTime(9, 30, 0, 0)},
      {"25:00", false, 0},
      {"13:00 PM", false, 0},
      {"noon", false, 0},
      {"", false, 0},
  };
  for (const Case& C : Cases) {
    // Starts at -1, a value none of the readable cases expects, so a success that does not store
    // its result is caught.
    TDateTime V = -1;
    EXPECT_EQ(ReadTimeOfDay(C.Text, V), C.Ok) << C.Text;
    if (C.Ok) {
      // The tolerance is in days: 1e-9 is less than a tenth of a millisecond, so a wrong
      // millisecond still fails.
      EXPECT_NEAR(V, C.Value, 1e-9) << C.Text;
    }
  }
}

TEST(ClockFaces, EveryTypeHasItsItem) {
  std::set<std::string> Components;
  for (size_t I = 0; I < kClockTypeCount; ++I) {
    const TClockTypeItem& Item = ClockTypeItems()[I];
    // The table is indexed by the type's value, so its rows must stand in the order of the enum. A
    // type inserted in one place but not in the other fails here.
    EXPECT_EQ(static_cast<size_t>(Item.Type), I);
    TClockType Back;
    // Stops the test if the name is unknown, because Back would be read without having been set.
    ASSERT_TRUE(ClockTypeOfComponent(Item.Component, Back));
    EXPECT_EQ(Back, Item.Type);
    Components.insert(Item.Component);
  }
  // A set drops duplicates, so an equal size proves that no two types share a component name.
  // Saved settings are keyed by these names, and a shared one would load the wrong type.
  EXPECT_EQ(Components.size(), kClockTypeCount);
  EXPECT_TRUE(ClockTypeItem(T::BioMetric).Hidden && !ClockTypeItem(T::BioMetric).Disabled);
  EXPECT_TRUE(ClockTypeItem(T::TotalPasses).Hidden && ClockTypeItem(T::TotalPasses).Disabled);
  EXPECT_TRUE(ClockTypeItem(T::ManufacturerPoints).Hidden && ClockTypeItem(T::ManufacturerPoints).Disabled);
}

}  // namespace

/*
 * Table-driven checks of the functions that take a "$B" run line apart and decide what it means
 * for the session. They cover the run number as text, whether a new number replaces the running
 * run, the name, type, number and series drawn from the description, and the split of a whole
 * record. Each test loops over its own local table and shares no state, so the tests can run in
 * any order.
 */
#include "engine/input/RunChange.h"

#include <gtest/gtest.h>

namespace {

// The number comes back trimmed, so " 7 " gives "7". Text ahead of "$B" is skipped, and an empty
// field gives an empty string.
TEST(RunChange, RunNumberOfRunLines) {
  struct Case {
    const char* Line;
    const char* Run;
  } Cases[] = {
      {"$B,32,\"Test Session 4\"\r\n", "32"},
      {"$B, 7 ,\"Race\"\r\n", "7"},
      {"junk before $B,5,\"Qualifying 2\"\r\n", "5"},
      {"$B,,\"Practice\"\r\n", ""},
  };
  for (const Case& C : Cases) EXPECT_EQ(RunNumberText(C.Line), C.Run) << C.Line;
}

// The rule is not symmetric: 7 to 95 is no change, yet 95 to 32 is one. An empty or "0" last
// number never starts a run here, nor does a new "0", while non-numeric text such as "abc" does.
TEST(RunChange, WhichRunNumbersStartANewRun) {
  struct Case {
    const char* Last;
    const char* New;
    bool Change;
  } Cases[] = {
      {"5", "6", true},   {"", "5", false},  {"0", "7", false},  {"7", "0", false},
      {"7", "95", false}, {"7", "7", false}, {"95", "32", true}, {"7", "abc", true},
  };
  for (const Case& C : Cases) EXPECT_EQ(IsRunChange(C.Last, C.New), C.Change) << C.Last << " -> " << C.New;
}

// Name and type can disagree: "Practice StartRank" is named Race but keeps type P. A trailing
// number is not always taken: "Session X9" gives 9, "Test Session 4" stays at 1.
TEST(RunChange, RunNameTypeAndNumberFromDescription) {
  struct Case {
    const char* Description;
    const char* RunName;
    const char* RunType;
    int32_t Grid;
    bool StartRank;
  } Cases[] = {
      {"Qualifying 2", "Qualifying", "Q", 2, false},
      {"Race", "Race", "R", 1, false},
      {"Warm-Up", "Warmup", "W", 1, false},
      {"Sunday WARMUP 3", "Warmup", "W", 3, false},
      {"Session R", "Race", "R", 1, false},
      {"Track Recon", "Unknown", "U", 1, false},
      {"Recon R1", "Race", "R", 1, false},
      {"Session Q3", "Qualifying", "Q", 3, false},
      {"Open P", "Practice", "P", 1, false},
      {"Session X9", "Test", "T", 9, false},
      {"Practice StartRank", "Race", "P", 1, true},
      {"Test Session 4", "Test", "T", 1, false},
      {"Practice 3", "Practice", "P", 3, false},
      {"GTO/GTU Qualifying", "Qualifying", "Q", 1, false},
      {"Grid", "Race", "R", 1, false},
      // A later keyword overrides an earlier one.
      {"Race Practice 1", "Race", "R", 1, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Description);
    const TRunDescription R = DescribeRun(C.Description, {});
    EXPECT_EQ(R.RunName, C.RunName);
    EXPECT_EQ(R.RunType, C.RunType);
    EXPECT_EQ(R.GridSession, C.Grid);
    EXPECT_EQ(R.StartRank, C.StartRank);
  }
}

// A series name found in the description beats the classes, in any letter case. Otherwise each
// non-blank class is trimmed and followed by an underscore, and "Series" is the fallback when none
// remain.
TEST(RunChange, SeriesFromDescriptionOrClasses) {
  struct Case {
    const char* Description;
    std::vector<std::string> Classes;
    const char* Series;
  } Cases[] = {
      {"Peltra Race 1", {}, "PELTRA"},
      {"the halvard sprint", {}, "HALVARD SERIES"},
      {"Quillon Qualifying", {"Alpha"}, "QUILLON"},
      {"Peltra and Quillon", {}, "QUILLON"},
      {"Race 1", {"Alpha", "Beta"}, "Alpha_Beta_"},
      {"Race 1", {" Alpha ", "", "Beta"}, "Alpha_Beta_"},
      {"Race 1", {"", " "}, "Series"},
      {"Race 1", {}, "Series"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Description);
    EXPECT_EQ(DescribeRun(C.Description, C.Classes).Series, C.Series);
  }
}

// A delimiter inside quotes does not split the description, and a bad run number still leaves the
// description readable.
TEST(RunChange, RunRecordFields) {
  struct Case {
    const char* Record;
    char Delimiter;
    bool Valid;
    int32_t Nr;
    const char* Description;
    const char* InvalidRest;
  } Cases[] = {
      {"$B,33,\"Qualifying 2\"", ',', true, 33, "Qualifying 2", ""}, {"$B\t34\t\"Race\"", '\t', true, 34, "Race", ""},
      {"$B,x1,\"Race\"", ',', false, 0, "Race", "\"Race\""},         {"$B,35,\"\"\"\"", ',', true, 35, "", ""},
      {"$B,36,\"Race, Sunday\"", ',', true, 36, "Race, Sunday", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Record);
    const TRunRecord R = ReadRunRecord(C.Record, C.Delimiter);
    EXPECT_EQ(R.RunNrValid, C.Valid);
    // Nr is compared only for valid rows and InvalidRest only for invalid ones, so the other
    // column is just a filler.
    if (C.Valid)
      EXPECT_EQ(R.RunNr, C.Nr);
    else
      EXPECT_EQ(R.InvalidRest, C.InvalidRest);
    EXPECT_EQ(R.Description, C.Description);
  }
}

}  // namespace

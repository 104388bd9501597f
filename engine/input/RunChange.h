// Reading a "$B" run record on the feed input thread: the run number of the
// line, whether it starts a new run, and the series, run name, run type and
// number within the type that the run description gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Run number text of a line that holds "$B,": the trimmed field between the
// first and the second comma of the line.
std::string RunNumberText(const std::string& Line);

// True when a "$B," line with run number NewRun starts a new run after
// LastRun: a previous run is known and is not "0", and the new one differs
// and is neither "0" nor "95" (the timing system's placeholder runs).
bool IsRunChange(const std::string& LastRun, const std::string& NewRun);

struct TRunDescription {
  std::string Series = "Series";
  std::string RunName = "Unknown";
  std::string RunType;      // first letter of the run name before "StartRank"
  int32_t GridSession = 1;  // the run's number within its type
  bool StartRank = false;   // the description holds "StartRank" (any case)
};

// Series, run name, run type and number from a run description (double
// quotes already removed) and the names of the known classes in list order.
TRunDescription DescribeRun(const std::string& Description, const std::vector<std::string>& ClassNames);

// The fields of a "$B" record (cut at its first line end and trimmed) as the
// run-change handler reads them.
struct TRunRecord {
  bool RunNrValid = false;
  int32_t RunNr = 0;
  std::string InvalidRest;  // the text after the run-number field when it is not a number
  std::string Description;  // third field without double quotes
};
TRunRecord ReadRunRecord(const std::string& Record, char Delimiter);

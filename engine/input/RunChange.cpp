/*
 * Takes the run number and description out of feed records, tells whether a new run has begun, and
 * derives series, run name, type and session number from the free text of a description.
 * RunNumberText and ReadRunRecord cut fields off the front of a working copy of the record. The
 * functions keep no state, so the caller has to hold the last run number that IsRunChange compares
 * with.
 */
#include "engine/input/RunChange.h"

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/Tokens.h"

namespace {
std::string Upper(const std::string& S) { return UpperCase(S); }
}  // namespace

std::string RunNumberText(const std::string& Line) {
  std::string Rest = Line;
  // This call only removes the first field from Rest; the next one yields the number, so
  // "X,12,Race" gives "12".
  NextToken(Rest, ",");
  return Trim(NextToken(Rest, ","));
}

bool IsRunChange(const std::string& LastRun, const std::string& NewRun) {
  // The first run after none or "0" is no change, and neither is a move to "0" or "95": "5" to "6"
  // counts, "5" to "95" does not.
  return !LastRun.empty() && LastRun != "0" && NewRun != "0" && NewRun != "95" && NewRun != LastRun;
}

namespace {

bool HasBlank(const std::string& S) { return S.find(' ') != std::string::npos; }

std::string FirstWord(const std::string& S) {
  const std::string T = Trim(S);
  const size_t B = T.find(' ');
  return Trim(B == std::string::npos ? T : T.substr(0, B));
}

std::string LastWord(const std::string& S) {
  const std::string T = Trim(S);
  const size_t B = T.rfind(' ');
  return B == std::string::npos ? T : T.substr(B + 1);
}

}  // namespace

TRunDescription DescribeRun(const std::string& D, const std::vector<std::string>& ClassNames) {
  TRunDescription R;
  const std::string U = Upper(D);
  auto Has = [&U](const char* Word) { return U.find(Word) != std::string::npos; };

  // Series words; a later match overrides an earlier one.
  if (Has("PELTRA")) R.Series = "PELTRA";
  if (Has("HALVARD")) R.Series = "HALVARD SERIES";
  if (Has("QUILLON")) R.Series = "QUILLON";
  if (R.Series == "Series" && !ClassNames.empty()) {
    std::string Joined;
    for (const std::string& Name : ClassNames) {
      const std::string T = Trim(Name);
      // Each name brings its own "_", the last one too: "GT" and "LM" give "GT_LM_".
      if (!T.empty()) Joined += T + "_";
    }
    if (!Joined.empty()) R.Series = Joined;
  }

  // Run name and the number text after the keyword.
  struct Keyword {
    const char* Word;
    const char* Alt;
    const char* RunName;
    bool NoDefaultNumber;
  };
  static const Keyword Keywords[] = {
      {"TEST", nullptr, "Test", false},       {"GRID", nullptr, "Race", false},
      {"WARMUP", "WARM-UP", "Warmup", false}, {"PRAC", nullptr, "Practice", false},
      {"QUAL", nullptr, "Qualifying", false}, {"RACE", nullptr, "Race", true},
  };
  std::string S;
  // The loop has no break, so the last table entry found in the text decides both the name and the
  // number.
  for (const Keyword& K : Keywords) {
    size_t Pos = U.find(K.Word);
    if (Pos == std::string::npos && K.Alt) Pos = U.find(K.Alt);
    if (Pos == std::string::npos) continue;
    R.RunName = K.RunName;
    // The position was found in the upper-case copy but cuts the original, which relies on both
    // having the same length. "Qualifying 2" leaves "2", and "Qualifying" alone gets "1".
    S = D.substr(Pos);
    if (HasBlank(S))
      S = Trim(S.substr(S.find(' ')));
    else
      S = K.NoDefaultNumber ? "" : "1";
  }
  if (HasBlank(S)) S = FirstWord(S);
  // With no keyword found, the last word decides by its first letter: "Session Q2" gives
  // Qualifying and leaves "2" as the number. The letter must be upper case, as the original text
  // is used.
  if (R.RunName == "Unknown") {
    S = LastWord(D);
    if (!S.empty()) {
      switch (S[0]) {
        case 'P':
          R.RunName = "Practice";
          break;
        case 'Q':
          R.RunName = "Qualifying";
          break;
        case 'R':
          if (Upper(S).find("RECON") == std::string::npos) R.RunName = "Race";
          break;
        default:
          R.RunName = "Test";
      }
      if (S.size() > 1) S = S.substr(1);
    }
  }

  // Taken before the STARTRANK test, which changes only the name, so a qualifying description with
  // that word keeps type "Q" under the name "Race".
  R.RunType = R.RunName.substr(0, 1);
  int32_t N = 0;
  R.GridSession = (!S.empty() && TryStrToInt(S, N)) ? N : 1;

  if (Upper(D).find("STARTRANK") != std::string::npos) {
    R.StartRank = true;
    R.RunName = "Race";
  }
  return R;
}

TRunRecord ReadRunRecord(const std::string& Record, char Delimiter) {
  TRunRecord R;
  std::string Rest = Record;
  NextToken(Rest, std::string(1, Delimiter));  // record type
  const std::string NrText = Trim(NextToken(Rest, std::string(1, Delimiter)));
  R.RunNrValid = TryStrToInt(NrText, R.RunNr);
  // Saved before the description is cut off, so it holds everything after the unreadable number.
  if (!R.RunNrValid) R.InvalidRest = Rest;
  std::string D = NextToken(Rest, std::string(1, Delimiter));
  std::string Clean;
  for (char C : D)
    if (C != '"') Clean += C;
  R.Description = Clean;
  return R;
}

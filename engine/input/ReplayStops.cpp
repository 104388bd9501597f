/*
 * Turns the user's stop answers and time texts into numbers and decides, after a replayed line,
 * whether to pause and how long to wait. ReadStopPoint fills a TReplayStops, StopPointText shows
 * it again, and TestStops compares it with the live values and clears each stop it reports, so a
 * stop fires once. ReplayPacing keeps no state: through TPacing it tells the caller whether to run
 * that test and when to reset the mark that DMs is measured from.
 */
#include "engine/input/ReplayStops.h"

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>

namespace {

bool AllDigits(std::string_view S) {
  // Refusing an empty field here is what rejects "1::30" and ":30".
  if (S.empty()) return false;
  for (const char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

// The text the time readers look at: blanks and "-" dropped, "'" as ":".
std::string Cleaned(std::string_view Text, bool Upper) {
  std::string Out;
  for (char C : Text) {
    if (C == '-' || C == ' ') continue;
    if (C == '\'') C = ':';
    if (Upper && C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    Out.push_back(C);
  }
  return Out;
}

// [[h:]m:]s[<sep>fff]: every field digits, the seconds with an optional
// fraction after the decimal separator.
bool IsColonForm(std::string_view S, char Separator) {
  int Fields = 1;
  for (const char C : S) Fields += C == ':';
  if (Fields > 3) return false;
  size_t From = 0;
  for (int F = 1; F < Fields; ++F) {
    const size_t Colon = S.find(':', From);
    if (!AllDigits(S.substr(From, Colon - From))) return false;
    From = Colon + 1;
  }
  const std::string_view Seconds = S.substr(From);
  const size_t Dot = Seconds.find(Separator);
  if (Dot == std::string_view::npos) return AllDigits(Seconds);
  const std::string_view Fraction = Seconds.substr(Dot + 1);
  // A trailing separator is accepted, as in "5.", but the whole seconds need a digit, so ".5" is
  // refused.
  return AllDigits(Seconds.substr(0, Dot)) && (Fraction.empty() || AllDigits(Fraction));
}

std::string StopTime(int32_t Seconds) { return FormatSeconds(double(Seconds), true, 0); }

}  // namespace

bool TryReadTimeMs(std::string_view Text, int32_t& Ms) {
  const char Separator = LocaleDecimalSeparator();
  // The cleaned copy serves only the check of the form; the reader below is given the text as
  // typed.
  const std::string S = Cleaned(Text, false);
  if (!IsColonForm(S, Separator)) return false;
  Ms = TimeTextToMs(Text, Separator);
  // A readable text the reader still gives 0 for is outside its range.
  return Ms != 0 || std::string_view(S).find_first_not_of("0:.,") == std::string_view::npos;
}

bool TryReadTimeSeconds(std::string_view Text, double& Seconds) {
  const char Separator = LocaleDecimalSeparator();
  if (Text.empty() || Text == "N/A" || Text.find('<') != std::string_view::npos) {
    Seconds = 0;
    return true;
  }
  const std::string S = Cleaned(Text, true);
  if (S.find('H') != std::string::npos || S.find('M') != std::string::npos) {
    // Each unit letter needs digits before it, so "1H30M" and "2M30" pass and "M30" does not. The
    // pattern is static so that it is built only once.
    static const std::regex Units("^([0-9]+([.,][0-9]*)?[HMS])+([0-9]+([.,][0-9]*)?)?$");
    if (!std::regex_match(S, Units)) return false;
  } else if (!IsColonForm(S, Separator)) {
    return false;
  }
  Seconds = TimeTextToSeconds(Text, Separator);
  return true;
}

TStopKind ReadStopPoint(const std::string& Answer, TReplayStops& Stops) {
  // Tested before the colon, because "TOD=14:30:00" holds both; that answer gives 52200 s.
  const size_t Tod = Answer.find("TOD=");
  if (Tod != std::string::npos) {
    std::string Rest = Answer;
    Rest.erase(Tod, 4);
    int32_t Ms = 0;
    Stops.StopTOD = TryReadTimeMs(Trim(Rest), Ms) ? int32_t(RoundHalfEven(Ms / 1000.0)) : -1;
    return TStopKind::TimeOfDay;
  }
  if (Answer.find(':') != std::string::npos) {
    int32_t Ms = 0;
    Stops.StopElapsed = TryReadTimeMs(Trim(Answer), Ms) ? int32_t(RoundHalfEven(Ms / 1000.0)) : -1;
    return TStopKind::Elapsed;
  }
  // Only the first character is looked at, and its case matters: "Yellow" is a flag, while
  // "yellow" falls through to the lap and sets StopLap to -1.
  if (!Answer.empty() && std::string_view("CGKRY").find(Answer[0]) != std::string_view::npos) {
    Stops.StopFlag = Answer;
    return TStopKind::Flag;
  }
  int32_t Lap = -1;
  if (!TryStrToInt(Trim(Answer), Lap)) Lap = -1;
  Stops.StopLap = Lap;
  return TStopKind::Lap;
}

std::string StopPointText(const TReplayStops& Stops) {
  std::string Text;
  if (Stops.StopLap != -1) Text = std::to_string(Stops.StopLap);
  if (Stops.StopElapsed != -1) Text = StopTime(Stops.StopElapsed);
  if (Stops.StopTOD != -1) Text = StopTime(Stops.StopTOD);
  if (!Stops.StopFlag.empty()) Text = Stops.StopFlag;
  return Text;
}

std::vector<std::string> TestStops(TReplayStops& Stops, const TStopView& View, const std::string& W, bool FirstOnly) {
  std::vector<std::string> Messages;
  const auto Held = [&](std::string Message) {
    Messages.push_back(std::move(Message) + ". " + W + ".");
    return FirstOnly;
  };
  // The lap has to be met exactly, so a lap already passed does not pause, whereas the elapsed
  // time and the time of day hold from their limit onwards.
  if (Stops.StopLap != -1 && View.LeaderLap == Stops.StopLap) {
    const int32_t Lap = Stops.StopLap;
    Stops.StopLap = -1;
    if (Held("Replay paused on Lap " + std::to_string(Lap))) return Messages;
  }
  if (Stops.StopElapsed != -1 && View.ElapsedSeconds >= Stops.StopElapsed) {
    const int32_t At = Stops.StopElapsed;
    Stops.StopElapsed = -1;
    if (Held("Replay paused at " + StopTime(At))) return Messages;
  }
  if (!Stops.StopFlag.empty() && !View.TrackStatus.empty()) {
    const std::string& F = Stops.StopFlag;
    // A one-letter stop such as "Y" is compared with the first letter of the status, a longer one
    // with the whole status.
    const bool Holds = (F.size() == 1 && SameText(F, View.TrackStatus.substr(0, 1))) || SameText(F, View.TrackStatus);
    if (Holds) {
      // F refers to StopFlag itself, so the text is copied for the message before the clear
      // empties it.
      const std::string Flag = F;
      Stops.StopFlag.clear();
      if (Held("Replay paused at Flag=" + Flag)) return Messages;
    }
  }
  // The limit is scaled by 1000 and the time factor before the comparison: 52200 s at factor 10
  // gives 522000000.
  if (Stops.StopTOD != -1) {
    // The product is a 32-bit one, as the time of day it is compared with.
    const int32_t Limit =
        static_cast<int32_t>(static_cast<int64_t>(Stops.StopTOD) * 1000 * TimeFactorOrOne(View.TimeFactor));
    if (View.FeedTimeOfDay >= Limit) {
      const int32_t At = Stops.StopTOD;
      Stops.StopTOD = -1;
      Held("Replay paused at " + StopTime(At));
    }
  }
  return Messages;
}

std::string DurationHmsz(int64_t Ms) {
  if (Ms < 0) Ms = 0;
  char Out[48];
  // Hours are not wrapped at 24, and 3723004 ms gives "1:02:03.004".
  std::snprintf(Out, sizeof Out, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(Ms / 3600000),
                static_cast<long long>(Ms / 60000 % 60), static_cast<long long>(Ms / 1000 % 60),
                static_cast<long long>(Ms % 1000));
  return Out;
}

TPacing ReplayPacing(double S, int64_t DMs, bool HasFlagRecord, size_t BufferedChars) {
  TPacing P;
  // Fast speeds go from line to line without a stop test until the mark is more than 5 s old, or
  // more than 1 s for speeds from 40 to below 50. The branches below then reset the mark, which
  // starts the next such stretch.
  if ((S >= 50 && DMs <= 5000) || (S >= 40 && DMs <= 1000)) {
    P.StopTest = false;
    return P;
  }
  if (S == 99) {
    P.ResetMark = true;
    P.Progress = true;
    return P;
  }
  if (S >= 40) {
    P.ResetMark = true;
    P.Messages = true;
    return P;
  }
  if (S > 20) {
    P.Messages = true;
    return P;
  }
  // Speeds up to 20 wait at a flag record (below 20 only) or once more than 32000 characters are
  // buffered. At speed 2 with 200 ms since the mark, 800 / 2 / 10 gives 40 ticks of 10 ms; past
  // 1000 ms the result is not positive and there is no wait. S must be above 0, as it divides.
  if ((HasFlagRecord && S < 20) || BufferedChars > 32000) {
    const int64_t N = Trunc((1000.0 - double(DMs)) / S / 10.0);
    P.WaitTicks = N > 0 ? int32_t(N) : 0;
    P.ResetMark = true;
  }
  return P;
}

std::string ReplayProgressCaption(uint64_t BytesRead, uint64_t FileSize) {
  const int64_t Percent = FileSize == 0 ? 0 : RoundHalfEven(100.0 * double(BytesRead) / double(FileSize));
  return "Replay (" + std::to_string(BytesRead) + "/" + std::to_string(FileSize) + " - " + std::to_string(Percent) +
         "%)";
}

std::string ShortestNumber(double Value) {
  char Out[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // with a point in every locale. 64 characters hold the longest such text, so the error code is
  // not tested.
  const auto R = std::to_chars(Out, Out + sizeof Out, Value);
  return std::string(Out, R.ptr);
}

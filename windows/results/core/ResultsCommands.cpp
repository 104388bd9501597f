/*
 * Edits the team car list as plain text and changes the cars' check marks in the live model. The
 * list functions take the old list and return the new one without storing it. The mark functions
 * work in two steps: under the lock they change the cars and collect pairs of number and new mark,
 * then StoreSelected writes those pairs to the colour file.
 */
#include "windows/results/core/ResultsCommands.h"

#include <mutex>
#include <stdexcept>
#include <vector>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/TeamCars.h"
#include "platform/ini/IniFile.h"

const char* const kFindCarPrompt =
    "Enter Car Number(s) to Find. Use comma or space to separate car numbers.\r\nEnter 'x' to clear all, 'xNr' to "
    "remove Nr";
const char* const kQRankTitle = "Set Lap for QRank to sort by";
const char* const kQRankPrompt =
    "Set Lap for QRank. Enter <0 to disable.\r\nOnly available with Ostra OvalDHQualifying";

namespace {

void ReplaceAll(std::string& Text, std::string_view From, std::string_view To) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t P = Text.find(From); P != std::string::npos; P = Text.find(From, P + To.size()))
    Text.replace(P, From.size(), To);
}

// Writes "Selected" of the cars into the car colour file.
void StoreSelected(const std::vector<std::pair<std::string, bool>>& Marks) {
  // With nothing changed the file is neither opened nor written.
  if (Marks.empty()) return;
  IniFile Ini(CarColorsFilePath());
  for (const auto& [Number, Selected] : Marks) Ini.WriteBool(Number, "Selected", Selected);
  std::string Error;
  if (!Ini.UpdateFile(&Error)) throw std::runtime_error("Cannot write " + Ini.FileName() + ": " + Error);
}

}  // namespace

std::string ShiftClickTeamCars(std::string_view TeamCars, std::string_view N, bool Alt) {
  const std::string Number(N);
  if (TeamCars.empty()) return Number;
  if (!IsTeamCarNumber(TeamCars, Number))
    return Alt ? std::string(TeamCars) + "," + Number : Number + "," + std::string(TeamCars);
  std::string List(TeamCars);
  ReplaceAll(List, ",", " ");
  // The spaces around the list let the first and last number match like the others, and keep 2
  // from matching inside 12. Taking 12 out of "7,12,3" goes from " 7 12 3 " to " 7 3 " and ends as
  // "7,3".
  List = " " + List + " ";
  const size_t P = List.find(" " + Number + " ");
  if (P != std::string::npos) List.replace(P, Number.size() + 2, " ");
  List = Trim(List);
  ReplaceAll(List, " ", ",");
  return List;
}

std::string FindCarTitle(std::string_view TeamCars) { return "Find Car (" + std::string(TeamCars) + ")"; }

std::string FindCarTeamCars(std::string_view TeamCars, std::string_view Answer) {
  std::string List(TeamCars);
  if (Answer == "x" || Answer == "X") {
    List.clear();
  } else if (!Answer.empty() && Answer[0] == 'x') {
    List = "," + List + ",";
    ReplaceAll(List, "," + std::string(Answer.substr(1)) + ",", ",");
  } else if (!Answer.empty()) {
    // The framing commas make the answer match whole entries. With list "7,12" and answer "12",
    // ",7,12," becomes ",7," and "12,7," goes on to NormaliseTeamCars.
    std::string Framed = "," + List + ",";
    ReplaceAll(Framed, "," + std::string(Answer) + ",", ",");
    List = std::string(Answer) + Framed;
  }
  return NormaliseTeamCars(List);
}

TQRankAnswer ReadQRankLap(std::string_view Answer) {
  const std::string T = Trim(Answer);
  TQRankAnswer Out;
  Out.Valid = TryStrToInt(T, Out.Lap);
  if (!Out.Valid) {
    // The conversion was given Lap itself to write to, so a failed one is set back to -1 here. A
    // negative number that can be read stays valid and leads to the "QRank+" caption.
    Out.Lap = -1;
    Out.Message = "Invalid Lap Number " + T + ". Lap not changed.";
  }
  return Out;
}

std::string QRankCaption(int32_t Lap) { return Lap >= 0 ? "Sort By QRank_" + std::to_string(Lap) : "Sort By QRank+"; }

std::optional<std::string> HiddenCarStatus(std::string_view Status) {
  if (Status == "Active" || SameText(Status, "IN PIT")) return std::string("(Active)");
  return std::nullopt;
}

bool ToggleCarSelected(std::string_view Number) {
  // Holds copies, because the car reference must not be used once the lock is released.
  std::vector<std::pair<std::string, bool>> Marks;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t I = FindCompetitor(Number, -1, false);
    if (I < 0 || size_t(I) >= LiveCompetitors.size()) return false;
    TCompetitorInfo& C = LiveCompetitors[size_t(I)];
    C.Selected = !C.Selected;
    Marks.emplace_back(C.Number, C.Selected);
  }
  StoreSelected(Marks);
  return true;
}

int32_t ClearAllSelected(const std::function<bool(const std::string&)>& ClassHidden) {
  std::vector<std::pair<std::string, bool>> Marks;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const bool Classes = ClassList.size() > 1;
    // Slot 0 is passed over; the order's first car is in slot 1.
    for (size_t P = 1; P < PositionOrder.size(); ++P) {
      const int32_t I = PositionOrder[P].CompetitorIndex;
      if (I < 0 || size_t(I) >= LiveCompetitors.size()) continue;
      TCompetitorInfo& C = LiveCompetitors[size_t(I)];
      // An empty ClassHidden hides no class; it is tested first because calling an empty
      // std::function throws. The callback runs while FeedBufferLock is held, so it must not wait
      // for a thread that needs that lock.
      if (Classes && ClassHidden && ClassHidden(C.ClassName)) continue;
      // Cars that were not marked are left out of both the file and the returned count.
      if (!C.Selected) continue;
      C.Selected = false;
      Marks.emplace_back(C.Number, false);
    }
  }
  // If this throws, the marks are already cleared in the model and no count is returned.
  StoreSelected(Marks);
  return int32_t(Marks.size());
}

std::string ResultsPrintTitle(std::string_view EventName, std::string_view TrackName, std::string_view Stamp) {
  return std::string(EventName) + "-" + std::string(TrackName) + " (Printed at:" + std::string(Stamp) + ")";
}

#pragma once
// The results grid's car commands without the window: the team car list as
// the Shift-clicks and "Find Car" edit it, the check mark of a car and its
// file, "Clear All", the status a hidden car gets, the lap of "Sort by
// QRank+" and the printout's title. The grid's widget asks the questions
// (prompts) and hands the answers in.
//
// The functions that touch the model take FeedBufferLock themselves and
// write files after releasing it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Shift-click on car N: an empty list becomes N; a number not in the list
// goes in front (the new team car) or, with Alt, at the end; a number in the
// list is taken out.
std::string ShiftClickTeamCars(std::string_view TeamCars, std::string_view N, bool Alt);

// "Find Car": the question's title and prompt, and the list after an answer
// ("x" / "X" empties it, "x" + number takes that number out, anything else
// goes to the front, moved there when it is in the list already), in its
// normal form.
std::string FindCarTitle(std::string_view TeamCars);
extern const char* const kFindCarPrompt;
std::string FindCarTeamCars(std::string_view TeamCars, std::string_view Answer);

// "Sort by QRank+": the question, an answer read, the item's caption.
extern const char* const kQRankTitle;
extern const char* const kQRankPrompt;
struct TQRankAnswer {
  bool Valid = false;
  int32_t Lap = -1;
  std::string Message;  // "Invalid Lap Number " + answer + ". Lap not changed."
};
TQRankAnswer ReadQRankLap(std::string_view Answer);
std::string QRankCaption(int32_t Lap);  // "Sort By QRank_3" / "Sort By QRank+"

// The status a hidden car gets: "(Active)" for a car on track ("Active",
// or "IN PIT" in any case); nothing for another status (the user is asked).
std::optional<std::string> HiddenCarStatus(std::string_view Status);

// The check mark of the car with that number (looked up without adding):
// inverted in the model and stored as "Selected" in its section of the car
// colour file. False when no car has the number. Throws std::runtime_error
// when the file cannot be written; the model keeps the inverted mark.
bool ToggleCarSelected(std::string_view Number);

// "Clear All": every car of the overall order is unmarked, except the cars
// of a class whose item the "Classes" sub-menu has unchecked (asked only
// while more than one class exists). The cleared marks are stored like the
// check marks. Returns how many cars changed.
int32_t ClearAllSelected(const std::function<bool(const std::string& ClassName)>& ClassHidden);

// The printout's title: event + "-" + track + " (Printed at:" +
// "yyyy-mm-dd hh:nn:ss" + ")".
std::string ResultsPrintTitle(std::string_view EventName, std::string_view TrackName, std::string_view Stamp);

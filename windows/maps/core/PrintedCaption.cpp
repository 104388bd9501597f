#include "windows/maps/core/PrintedCaption.h"

#include <algorithm>
#include <sstream>

namespace {

// The size steps tried below the caption's own, half a point apart.
constexpr double kStep = 0.5;

std::vector<std::string> Words(const std::string& Text) {
  std::vector<std::string> Out;
  std::istringstream In(Text);
  for (std::string W; In >> W;) Out.push_back(W);
  return Out;
}

// The words laid greedily into lines no wider than Room at Size.
std::vector<std::string> Broken(const std::vector<std::string>& List, int Room, double Size, const TCaptionWidth& Width) {
  std::vector<std::string> Lines;
  for (const std::string& W : List) {
    if (!Lines.empty() && Width(Size, Lines.back() + " " + W) <= Room)
      Lines.back() += " " + W;
    else
      Lines.push_back(W);
  }
  return Lines;
}

}  // namespace

TPrintedCaption FitPrintedCaption(const std::string& Text, int Room, double PointSize, double Smallest,
                                  const TCaptionWidth& Width) {
  Smallest = std::min(Smallest, PointSize);
  for (double Size = PointSize; Size >= Smallest; Size -= kStep)
    if (Width(Size, Text) <= Room) return {Size, {Text}};
  const std::vector<std::string> List = Words(Text);
  if (List.empty()) return {PointSize, {Text}};
  // Broken into lines at the smallest size; a word too wide alone shrinks
  // the size for every line until it fits.
  double Size = Smallest;
  const auto Widest = [&] {
    int W = 0;
    for (const std::string& Word : List) W = std::max(W, Width(Size, Word));
    return W;
  };
  while (Size > kStep && Widest() > Room) Size -= kStep;
  return {Size, Broken(List, Room, Size, Width)};
}

/*
 * Works out the quick print's numbers and texts from its arguments alone, keeping no state between
 * calls. Text from the dialog's lists goes through one strict number parser, and the caller gets
 * an empty result or 0 instead of an exception when it fails. The page functions use printer
 * pixels with y growing downwards.
 */
#include "windows/quickprint/core/QuickPrintPlan.h"

#include <charconv>
#include <filesystem>

#include "common/DateTime.h"

namespace {

// Outer spaces are dropped, but the rest must be used up entirely: " 12 " gives 12, while "1 2",
// "2x", blank text and a number too big for 32 bits give none.
std::optional<int32_t> WholeNumber(const std::string& Text) {
  size_t B = Text.find_first_not_of(' ');
  const size_t E = Text.find_last_not_of(' ');
  if (B == std::string::npos) return std::nullopt;
  // from_chars accepts no leading plus sign, so it is skipped here.
  if (Text[B] == '+') ++B;
  int32_t V = 0;
  const char* First = Text.data() + B;
  const char* Last = Text.data() + E + 1;
  const auto R = std::from_chars(First, Last, V);
  if (R.ec != std::errc() || R.ptr != Last || First == Last) return std::nullopt;
  return V;
}

}  // namespace

std::optional<int32_t> QuickPrintCopies(const std::string& Text) { return WholeNumber(Text); }

int32_t QuickPrintFontSize(const std::string& Text, bool Chosen) {
  if (!Chosen || Text == "Auto") return 0;
  return WholeNumber(Text).value_or(0);
}

std::string QuickPrintTitle(const std::string& Caption, const std::string& Event, const std::string& Track,
                            double Now) {
  return Caption + " " + Event + "-" + Track + " (Printed at:" + FormatDateTime("yyyy-mm-dd hh:nn:ss", Now) + ")";
}

std::string QuickPrintDoneText(int32_t Count, const std::vector<std::string>& Files,
                               const std::vector<std::string>& Failed) {
  std::string Text = std::to_string(Count) + " Reports Printed.";
  for (const std::string& F : Files) Text += "\nWritten: " + F;
  for (const std::string& F : Failed) Text += "\nNot printed: " + F + ".";
  return Text;
}

std::string QuickPrintJobFile(const std::string& Chosen, int32_t Job) {
  if (Job <= 1 || Chosen.empty()) return Chosen;
  const std::filesystem::path P(Chosen);
  const std::string Name = P.stem().string() + "-" + std::to_string(Job) + P.extension().string();
  return P.has_parent_path() ? (P.parent_path() / Name).string() : Name;
}

// With a page 3000 high, offset 100 and H 50, a grouped map gets 1500 - 100 - 150 = 1250, a single
// one 2750.
int32_t QuickPrintMapHeight(int32_t PageHeight, int32_t OffsetY, int32_t H, bool GroupMaps) {
  return (GroupMaps ? PageHeight / 2 : PageHeight) - OffsetY - 3 * H;
}

bool QuickPrintFootFits(int32_t Y, int32_t PageHeight, int32_t OffsetY) { return Y < PageHeight - OffsetY; }

TMapBesideGrid QuickPrintMapBesideGrid(const TPrintPage& Page, int32_t GridRight, int32_t XWidth, int32_t TopBefore,
                                       int32_t Y, int32_t H) {
  TMapBesideGrid M;
  M.X = GridRight + XWidth;
  M.Top = TopBefore;
  M.Y = Y;
  // On a page 1000 wide, X = 810 leaves 190, under the 200 needed, so the map gets its own page; X
  // = 790 leaves 210 and stays beside the grid. A top below Y means the grid ran onto a new page,
  // so the map starts at that page's top.
  if (0.2 * Page.Width > Page.Width - M.X) {
    M.OwnPage = true;
    M.X = Page.OffsetX;
    M.Top = Page.OffsetY + H;
    M.Y = Page.Height;
  } else if (M.Top > M.Y) {
    M.Top = Page.OffsetY;
  }
  M.Top += H;
  M.Width = Page.Width - M.X;
  M.Height = M.Y - M.Top;
  return M;
}

#pragma once
// The quick print's numbers and texts, headless: the copies and font size
// read from the dialog's lists, a report's title, the maps' heights, where
// the primary map goes beside the trap speed grid, whether a job's foot line
// fits, each job's file when the printer writes a file, and the closing
// message.
//
//   const std::optional<int32_t> Copies = QuickPrintCopies("2");      // 2; "x" gives none
//   const TMapBesideGrid M = QuickPrintMapBesideGrid(Page, GridRight, XWidth, TopBefore, Y, H);

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The copies list's text as a whole number; none when it is not one.
std::optional<int32_t> QuickPrintCopies(const std::string& Text);
// The font size list: 0 (automatic) for "Auto", a typed text or a text that
// is not a whole number; else the chosen number.
int32_t QuickPrintFontSize(const std::string& Text, bool Chosen);
// Caption + " " + event + "-" + track + " (Printed at:" + yyyy-mm-dd hh:nn:ss + ")".
std::string QuickPrintTitle(const std::string& Caption, const std::string& Event, const std::string& Track, double Now);
// Count + " Reports Printed.", then a line "Written: " for each file the
// jobs wrote and a line "Not printed: " for each report that failed (its
// caption and why, ended by a full stop).
std::string QuickPrintDoneText(int32_t Count, const std::vector<std::string>& Files = {},
                               const std::vector<std::string>& Failed = {});
// The file of a command's Job-th job (from 1) when the printer writes the
// file Chosen: the first job writes Chosen, each later one Chosen's name
// with "-" and its number before the extension, so no job overwrites
// another ("QuickPrint.pdf", "QuickPrint-2.pdf", ...).
std::string QuickPrintJobFile(const std::string& Chosen, int32_t Job);
// A map's height: half the page (Group Maps) or the whole page, less the top
// offset and three head lines.
int32_t QuickPrintMapHeight(int32_t PageHeight, int32_t OffsetY, int32_t H, bool GroupMaps);
// Whether a job ending at Y still gets its foot line.
bool QuickPrintFootFits(int32_t Y, int32_t PageHeight, int32_t OffsetY);

// The printed page as the job gives it (printer pixels).
struct TPrintPage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;
};
// The primary map beside the trap speed grid: OwnPage when less than a fifth
// of the page lies right of the grid (the map then gets a job and a page of
// its own below the head line); the map's rectangle and the y after it.
struct TMapBesideGrid {
  bool OwnPage = false;
  int32_t X = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Y = 0;
};
// GridRight: the pen's x after the grid; TopBefore: the y before the report
// was printed; Y: the y below the grid; H: the head line's height.
TMapBesideGrid QuickPrintMapBesideGrid(const TPrintPage& Page, int32_t GridRight, int32_t XWidth, int32_t TopBefore,
                                       int32_t Y, int32_t H);

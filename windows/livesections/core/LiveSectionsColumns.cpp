// The live sections grid's cell models and its column set.

#include <algorithm>

#include "windows/livesections/core/LiveSections.h"
#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/ini/IniFile.h"

namespace {

// Titles, widths and cells of the live sections grid share one column index, so an operation that
// shifts columns must move the cells along or drop them. A reset runs through the rebuild of the
// titles from the track's sections, their speed or time naming, and then the sizing, which finds
// columns by the names just given. Moving a column rotates the cells with it, while sizing and
// loading a layout clear them. The bounds checks let callers pass a column that a lookup did not
// find (-1) without testing it first.
const std::string kEmpty;
constexpr int32_t kDefaultWidth = 45;

}  // namespace

// ---- Cell models -----------------------------------------------------------

std::string TLiveGrid::Cell(int Col, int Row) const {
  // Titles live in the layout and not in Rows, so row 0 has to be answered before At, which
  // rejects it.
  if (Row == 0) return Title(Col);
  const TLiveCell* C = At(Col, Row);
  return C ? C->Text : std::string();
}

int TLiveGrid::ColWidth(int Col) const {
  return Col >= 0 && size_t(Col) < Layout.Columns.size() ? Layout.Columns[size_t(Col)].Width : 0;
}

// Returns a reference, which is why an index outside the grid yields the static empty string and
// not a temporary. The reference is good only until the columns are changed.
const std::string& TLiveGrid::Title(int32_t Col) const {
  return Col >= 0 && size_t(Col) < Layout.Columns.size() ? Layout.Columns[size_t(Col)].Title : kEmpty;
}

int32_t TLiveGrid::Find(std::string_view T) const {
  for (size_t C = 0; C < Layout.Columns.size(); ++C)
    if (SameText(Layout.Columns[C].Title, T)) return int32_t(C);
  return -1;
}

void TLiveGrid::Paint(int32_t Col, int32_t Row, std::string Text, bool Bar) {
  if (Col < 0 || size_t(Col) >= Layout.Columns.size() || Row < 1) return;
  // Rows grow to the highest one painted: painting row 5 of an empty grid makes six rows, and
  // those skipped hold no cells yet. At therefore checks each row's own length, not the column
  // count.
  if (Rows.size() <= size_t(Row)) Rows.resize(size_t(Row) + 1);
  auto& R = Rows[size_t(Row)];
  if (R.size() < Layout.Columns.size()) R.resize(Layout.Columns.size());
  R[size_t(Col)] = {std::move(Text), Bar};
}

// Null means the cell has no storage yet, while a cell painted blank gives a pointer to an empty
// text. A later Paint may grow the vectors and invalidate the pointer.
const TLiveCell* TLiveGrid::At(int32_t Col, int32_t Row) const {
  if (Row < 1 || size_t(Row) >= Rows.size() || Col < 0 || size_t(Col) >= Rows[size_t(Row)].size()) return nullptr;
  return &Rows[size_t(Row)][size_t(Col)];
}

void TLiveGrid::ClearRow(int32_t Row) {
  if (Row >= 1 && size_t(Row) < Rows.size())
    for (TLiveCell& C : Rows[size_t(Row)]) C = {};
  // The car number goes too: CopyLivePaintFacts looks the car up by it, and a number left behind
  // would keep colouring the emptied row.
  if (Row >= 1 && size_t(Row) < RowCars.size()) RowCars[size_t(Row)].clear();
}

void TLiveGrid::MoveColumn(int32_t From, int32_t To) {
  const int32_t N = ColCount();
  if (From < 0 || To < 0 || From >= N || To >= N || From == To) return;
  const auto Move = [From, To](auto& List) {
    const auto First = List.begin();
    // Only the span between the two indices rotates, by one place. With columns A B C D, moving 1
    // to 3 gives A C D B, and moving 3 to 1 gives A D B C.
    if (From < To)
      std::rotate(First + From, First + From + 1, First + To + 1);
    else
      std::rotate(First + To, First + From, First + From + 1);
  };
  Move(Layout.Columns);
  for (auto& R : Rows)
    if (!R.empty()) {
      // A row painted when there were fewer columns may be shorter than the grid; it is filled up
      // first, or the rotation would run past its end.
      if (R.size() < size_t(N)) R.resize(size_t(N));
      Move(R);
    }
  // The move can shift the number column even when another column was dragged, so its cached index
  // is looked up again.
  Layout.NrCol = Find("Nr");
}

std::string TTextGrid::Cell(int Col, int Row) const {
  if (Row < 0 || size_t(Row) >= Cells.size() || Col < 0 || size_t(Col) >= Cells[size_t(Row)].size()) return {};
  return Cells[size_t(Row)][size_t(Col)];
}

int TTextGrid::ColWidth(int Col) const { return Col >= 0 && size_t(Col) < Widths.size() ? Widths[size_t(Col)] : 0; }

// Discards the old contents as well as the size. Every width starts at 0, which hides the column,
// so widths must be set after this call. Negative counts are taken as 0.
void TTextGrid::Resize(int32_t Cols, int32_t RowCount) {
  Widths.assign(size_t(std::max(0, Cols)), 0);
  Cells.assign(size_t(std::max(0, RowCount)), std::vector<std::string>(size_t(std::max(0, Cols))));
}

// Unlike TLiveGrid::Paint this never grows the grid: a write outside the size given to Resize is
// dropped.
void TTextGrid::Set(int32_t Col, int32_t Row, std::string Text) {
  if (Row >= 0 && size_t(Row) < Cells.size() && Col >= 0 && size_t(Col) < Cells[size_t(Row)].size())
    Cells[size_t(Row)][size_t(Col)] = std::move(Text);
}

int32_t TTextGrid::Find(std::string_view T) const {
  if (Cells.empty()) return -1;
  for (size_t C = 0; C < Cells[0].size(); ++C)
    if (SameText(Cells[0][C], T)) return int32_t(C);
  return -1;
}

// ---- Columns ---------------------------------------------------------------

int32_t TimeWidthForDigits(int32_t Digits, const TTextWidth& Width) {
  return Width(SectionTimeSample(Digits < 0 || Digits > 4 ? 4 : Digits)) + 5;
}

void RebuildLiveSectionsColumns(TLiveGrid& Grid, const TLiveSectionsOptions& O) {
  static const char* const kFixed[] = {"P",   "Nr", "Name",     "Time", "Proj.",      "P+", "\xC2\xB1 FLT",
                                       "Gap", "FL", "FastTime", "Lap",  "\xC2\xB1 P1"};
  std::vector<std::string> Titles(std::begin(kFixed), std::end(kFixed));
  // The column appears either by the option or when an oval track is in a "Q" session. It is
  // placed before the sections, so their indices are not fixed and must be found by title.
  if (O.QualifyingOval || (TrackData.OvalTrack && LiveSession.RunType == "Q")) Titles.push_back("QTotal+");
  for (const TSectionData& S : TrackData.SectionList) {
    Titles.push_back(S.Name);
    // Each section gives a pair, such as "S1" and "DS1". ApplySpeedTitles relies on the leading D
    // to leave the second one alone when it switches to speed.
    Titles.push_back("D" + S.Name);
  }
  Titles.push_back("Rolling");
  auto& Cols = Grid.Layout.Columns;
  const size_t Old = Cols.size();
  Cols.resize(Titles.size());
  for (size_t C = 0; C < Titles.size(); ++C) {
    Cols[C].Title = Titles[C];
    // Columns that already existed keep their width by position, not by title; only those added at
    // the end get the default.
    if (C >= Old) Cols[C].Width = kDefaultWidth;
  }
  // Matches the place of "Nr" in kFixed; change both together.
  Grid.Layout.NrCol = 1;
}

void ApplySpeedTitles(TLiveGrid& Grid, const TLiveSectionsOptions& O) {
  static constexpr std::string_view kKept[] = {
      "P",           "P+",    "Nr",   "Name",     "FL",       "Lap",    "Gap", "\xC2\xB1 FLT", "\xC2\xB1 P1",
      "\xC2\xB1 P6", "Speed", "Gear", "Throttle", "MaxSpeed", "MaxRPM", "RPM", "Brake"};
  const bool Speed = O.Columns.AllAsSpeed;
  for (TColumnEntry& C : Grid.Layout.Columns) {
    std::string& T = C.Title;
    // This comparison is exact, unlike the lookups by title, which ignore case.
    if (std::find(std::begin(kKept), std::end(kKept), T) != std::end(kKept)) continue;
    // A title that resolves to a section whose type contains 'T' keeps its name in both modes.
    const int32_t Sec = FindSection(T);
    if (Sec >= 0 && size_t(Sec) < TrackData.SectionList.size() &&
        TrackData.SectionList[size_t(Sec)].SectionType.find('T') != std::string::npos)
      continue;
    if (Speed && (T == "Pace" || T == "STOPTIME" || (!T.empty() && T[0] == 'D'))) continue;
    if (Speed) {
      if (T == "LapSpeed" || T == "Time")
        T = "LapSpeed";
      else if (T == "FastSpeed" || T == "FastTime")
        T = "FastSpeed";
      else if (T.find('*') == std::string::npos)
        T += "*";
    } else {
      if (T == "LapSpeed")
        T = "Time";
      else if (T == "FastSpeed")
        T = "FastTime";
      else
        std::erase(T, '*');
    }
  }
}

void SetupLiveSectionsColumns(TLiveGrid& Grid, bool FullRebuild, const TLiveSectionsOptions& O) {
  if (FullRebuild) RebuildLiveSectionsColumns(Grid, O);
  ApplySpeedTitles(Grid, O);
}

void SizeLiveSectionsColumns(TLiveGrid& Grid, TSizeSender Sender, const TLiveSectionsOptions& O,
                             const TTextWidth& Width, int32_t TextHeight) {
  Grid.RowHeight = TextHeight;
  const int32_t TimeWidth = TimeWidthForDigits(O.Digits, Width);
  auto& Cols = Grid.Layout.Columns;
  // The size test keeps the last remaining column from being removed. C advances only at the end
  // of the body, because after an erase the next column already stands at C.
  for (size_t C = 0; C < Cols.size() && Cols.size() > 1;) {
    TColumnEntry& E = Cols[C];
    const std::string& T = E.Title;
    // Set ahead of the rules by title, which may still override it: on a reset "Lap" is widened
    // here and then hidden again if only the basic fields are shown.
    if (Sender == TSizeSender::ResetColumns) E.Width = std::max(Width(T) + 5, TimeWidth);
    if (T.empty()) {
      Cols.erase(Cols.begin() + std::ptrdiff_t(C));
      continue;
    }
    if (T == "STOPTIME" || T == "LAP")
      E.Width = 0;
    else if (T == "Pace")
      E.Width = Width("000.000") + 10;
    else if (T == "FL" || T == "Lap")
      E.Width = O.BasicFieldsOnly ? 0 : Width("000") + 10;
    else if (T == "LapSpeed" || T == "Time" || T == "FastTime" || T == "FastSpeed" || T == "QTotal+") {
      if (O.BasicFieldsOnly)
        E.Width = 0;
      else if (Sender == TSizeSender::BasicFieldsOnly)
        E.Width = TimeWidth;
    }
    ++C;
  }
  for (TColumnEntry& E : Cols) {
    if (E.Title == "P")
      E.Width = Width("00") + 10;
    else if (E.Title == "P+")
      E.Width = LiveSession.RunType == "R" ? 0 : Width("00") + 10;
    else if (E.Title == "Nr")
      E.Width = Width("00X") + 5;
    else if (E.Title == "Name")
      E.Width = Width("XXXXXXXXXXXXXXXXXXXX") + 5;
  }
  // A shown column is never narrower than the texts it and the fastest
  // splits grid above it (which takes its widths) put into it: a time, the
  // splits' "P1 Time" and "P6 Time" titles and the gap threshold ("105%").
  static constexpr std::string_view kTimes[] = {"Time",     "Proj.",     "Proj.*",  "FastTime",    "LapSpeed",
                                                "FastSpeed", "QTotal+",   "Rolling", "\xC2\xB1 FLT", "\xC2\xB1 P1",
                                                "\xC2\xB1 P6"};
  for (TColumnEntry& E : Cols) {
    // Hidden columns must be skipped, or the minimum would make them visible again.
    if (E.Width <= 0) continue;
    int32_t Least = 0;
    if (std::find(std::begin(kTimes), std::end(kTimes), E.Title) != std::end(kTimes)) Least = TimeWidth;
    // With a time width of 50 and "P1 Time" measuring 52, the least width is 57; a column already
    // wider keeps its width.
    if (E.Title == "\xC2\xB1 P1") Least = std::max(Least, Width("P1 Time") + 5);
    if (E.Title == "\xC2\xB1 P6") Least = std::max(Least, Width("P6 Time") + 5);
    // The gap column holds gaps and, in the splits, a time.
    if (E.Title == "Gap") Least = std::max({Least, TimeWidth, Width("000%") + 5});
    E.Width = std::max(E.Width, Least);
  }
  ResetSectionColumns(Grid.Layout, O.Columns, TimeWidth);
  // The columns moved: the next refresh paints the rows again.
  Grid.Rows.clear();
}

void ResetLiveSectionColumns(TLiveGrid& Grid, const TLiveSectionsOptions& O, const TTextWidth& Width,
                             int32_t TextHeight) {
  // Twelve is the number of titles in kFixed. Cutting back to it makes the rebuild treat every
  // later column as new, so none inherits the width of an old section column.
  Grid.Layout.Columns.resize(12);
  SetupLiveSectionsColumns(Grid, true, O);
  SizeLiveSectionsColumns(Grid, TSizeSender::ResetColumns, O, Width, TextHeight);
}

void LoadGridLayout(const IniFile& Ini, TLiveGrid& Grid, int32_t& LiveSectionsDigits, int32_t& ReportsDigits) {
  static constexpr std::string_view S = "LiveSections";
  LiveSectionsDigits = Ini.ReadInteger(S, "Digits", LiveSectionsDigits);
  ReportsDigits = Ini.ReadInteger("Reports", "Digits", ReportsDigits);
  auto& Cols = Grid.Layout.Columns;
  // Only indices below the present column count are read, so the columns must be set up before
  // loading; entries for further columns are ignored.
  for (size_t N = 0; N < Cols.size(); ++N) {
    const std::string Index = std::to_string(N);
    Cols[N].Width = Ini.ReadInteger(S, "ColumnWidth_" + Index, Cols[N].Width);
    Cols[N].Title = Ini.ReadString(S, "ColumnTitle_" + Index, Cols[N].Title);
  }
  // The loaded titles may put "Nr" elsewhere or nowhere; in the latter case the index becomes -1.
  Grid.Layout.NrCol = Grid.Find("Nr");
  Grid.Rows.clear();
}

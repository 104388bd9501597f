/*
 * Turns TrackData and the line globals into the texts of a track editing page, and turns the
 * edited texts back into the model. Both grids keep their titles in row 0, and a refresh rewrites
 * the rows below from the model, so a command finds its line or section again by the name in
 * column 0 and not by row number. Questions and messages are shown outside the FeedBufferLock
 * scopes; after an answer the lock is taken again and the name looked up afresh, because the lists
 * may have changed meanwhile. Commands that change sections call BuildTrackSections under the
 * lock. Saving, adding and deleting then write the definition and the session rows, and refresh
 * the page last.
 */
#include "windows/maps/core/TrackEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/SectionTimes.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/IniNames.h"
#include "platform/prompts/UserPrompts.h"
#include "store/SessionInfo.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/TrackMapData.h"

namespace {

using TFeedLock = std::lock_guard<std::recursive_mutex>;

// FillSectionRows gives the section of this name no row, so a section's index and its grid row can
// differ.
constexpr const char* kStopTime = "STOPTIME";
constexpr const char* kTimelineCaption = "Add/Edit Timeline";
// The pit lane section "Apply Timeline to Sections" adds: 200 m.
constexpr double kDefaultPitSectionMiles = 0.1242742384474668;

// The type letters and the sections grid's columns that show them.
struct TTypeColumn {
  const char* Title;
  char Letter;
};
// The order must match the last six titles of SectionTitles, because FillSectionRows writes entry
// T to column 6 + T. A section type of "LP" shows "Y" under LOG (column 7) and PIT (column 9).
constexpr TTypeColumn kTypeColumns[] = {{"PHY", 'S'}, {"LOG", 'L'}, {"SPD", 'T'},
                                        {"PIT", 'P'}, {"INT", 'I'}, {"CUS", 'C'}};

// Reads with the user's decimal separator, the same one EditorFixedText writes, so a cell the page
// filled can be read back. Callers must test the result before they use Value.
bool ReadNumber(const std::string& Text, double& Value) {
  return TryStrToFloat(Trim(Text), Value, LocaleDecimalSeparator());
}

// The grids' decimals per unit: metres 4, inches 0, miles 6 (precision 7).
int32_t UnitDecimals(int32_t Units) { return Units == UnitsInches ? 0 : (Units == UnitsMiles ? 6 : 4); }

// A length in miles, and a distance in metres, as the grids show them in the
// chosen unit.
std::string LengthText(double Miles, int32_t Units) {
  // The model holds section lengths in miles. 2.5 miles shown in metres is 4023.36 and becomes
  // "4023.3600"; in inches it is "158400".
  return EditorFixedText(MilesToUnits(Miles, Units), 7, UnitDecimals(Units));
}
// Line distances are held in metres, unlike section lengths, so they are turned into miles first
// to share the one conversion.
std::string DistanceText(double Metres, int32_t Units) { return LengthText(Metres / kMetresPerMile, Units); }

double UnitsToMetres(double Value, int32_t Units) { return UnitsToMiles(Value, Units) * kMetresPerMile; }

// Used as a divisor of stored times, so a factor of 0 or less must not get through. With a factor
// of 10, a stored 123450 is shown as 123450 / 1000 / 10 = 12.345.
int32_t TimeFactorOrOne() { return LiveSession.TimeFactor < 1 ? 1 : LiveSession.TimeFactor; }

// The class library's conversion error of a text that is not a number, with
// the row and the column it was typed in.
std::string NotAFloatMessage(const std::string& Text, const std::string& Row, const std::string& Column) {
  return "'" + Text + "' is not a valid floating point value (" + Row + ", column " + Column + ")";
}

// The lap's length in metres; 0 when the track has none.
double LapMetres() { return TrackData.Length > 0 ? TrackData.Length * kMetresPerMile : 0; }

// A timing line's distance that lies past the lap's end; empty when it fits.
std::string PastLapEndMessage(const std::string& Line, double Metres) {
  // Without a track length there is no end to compare with, so any distance is accepted. A
  // distance equal to the lap's length still fits.
  const double Lap = LapMetres();
  if (Lap <= 0 || Metres <= Lap) return {};
  // Only the two numbers go through the fixed buffer; the line's name can have any length and is
  // joined as a string.
  char Text[160];
  std::snprintf(Text, sizeof Text, "%.1f m from the start/finish line is past the end of the lap (%.1f m)", Metres,
                Lap);
  return "Timing line \"" + Line + "\": " + Text + "; the distance is not taken.";
}

// The index of the section named exactly Name; -1 when none.
int32_t SectionNamed(const std::string& Name) {
  // The comparison is exact and the first match wins. Deleting and deactivating use this with the
  // name shown in the grid, so that they act on the section the user picked.
  for (size_t I = 0; I < TrackData.SectionList.size(); ++I)
    if (TrackData.SectionList[I].Name == Name) return static_cast<int32_t>(I);
  return -1;
}

}  // namespace

// Any unit other than inches and miles counts as metres. UnitsToMiles must keep the same default,
// or a value shown in the grid would be read back in another unit.
double MilesToUnits(double Miles, int32_t Units) {
  switch (Units) {
    case UnitsInches: return Miles * kInchesPerMile;
    case UnitsMiles: return Miles;
    default: return Miles * kMetresPerMile;
  }
}

double UnitsToMiles(double Value, int32_t Units) {
  switch (Units) {
    case UnitsInches: return Value / kInchesPerMile;
    case UnitsMiles: return Value;
    default: return Value / kMetresPerMile;
  }
}

// Rounds twice: first to Precision significant digits, then to Decimals places. With 7 and 4,
// 4023.36789 becomes 4023.368 and then "4023.3680", so the last places can be zeros that carry no
// precision. Values that are not finite become "NAN", "INF" or "-INF".
std::string EditorFixedText(double Value, int32_t Precision, int32_t Decimals) {
  if (!std::isfinite(Value)) return Value != Value ? "NAN" : (Value > 0 ? "INF" : "-INF");
  const char Sep = LocaleDecimalSeparator();
  // A negative precision passed through "*" is ignored by printf, which would then write its
  // default of six places.
  if (Precision < 1) Precision = 1;
  // Rounded to Precision significant digits first.
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.*e", static_cast<int>(Precision - 1), Value);
  // Both the text and its reading follow the C library's numeric locale.
  const double Rounded = std::strtod(Buf, nullptr);
  // A number with more integer digits than Precision stays in exponent form: with 7 digits,
  // 12345678 gives "1.234568e+07" and not a row of digits that looks exact.
  if (Rounded != 0 && std::fabs(Rounded) >= std::pow(10.0, Precision)) return Buf;
  return FormatFixed(Rounded, Decimals, Sep);
}

// Rows that remain keep their text, so a fill has to overwrite or clear them itself. New rows
// start with ColCount empty cells, and a negative count empties the grid.
void TEditorGrid::SetRowCount(int32_t Count) {
  Cells.resize(static_cast<size_t>(std::max(0, Count)), std::vector<std::string>(static_cast<size_t>(ColCount)));
}

void TEditorGrid::SetColCount(int32_t Count) {
  // Existing rows are widened or cut as well, so that every row stays ColCount cells wide, which
  // SetCell relies on when it checks only against ColCount.
  ColCount = std::max(0, Count);
  for (auto& Row : Cells) Row.resize(static_cast<size_t>(ColCount));
}

// A position outside the grid reads as empty. Callers can therefore pass the -1 of ColumnOf
// directly: a missing type column simply reads as not "Y".
std::string TEditorGrid::Cell(int32_t Col, int32_t Row) const {
  if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= static_cast<int32_t>(Cells[static_cast<size_t>(Row)].size()))
    return {};
  return Cells[static_cast<size_t>(Row)][static_cast<size_t>(Col)];
}

void TEditorGrid::SetCell(int32_t Col, int32_t Row, const std::string& Text) {
  if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= ColCount) return;
  Cells[static_cast<size_t>(Row)][static_cast<size_t>(Col)] = Text;
}

int32_t TEditorGrid::ColumnOf(const std::string& Title) const {
  for (int32_t C = 0; C < ColCount; ++C)
    if (Cell(C, 0) == Title) return C;
  return -1;
}

// The order is fixed by FillTimeLineGrid, which writes columns 0 to 4 by number, and by the key
// handler, which reads the name, distance and track line from columns 0, 1 and 2.
const std::vector<std::string>& TimeLineTitles() {
  static const std::vector<std::string> T{"TL", "Distance", "Track", "Pit", "Active"};
  return T;
}

// FillSectionRows writes these columns by position, while the save finds them by title. A moved or
// renamed title needs a change in both places.
const std::vector<std::string>& SectionTitles() {
  static const std::vector<std::string> T{"SEC", "ALIAS", "START", "END", "Length", "MinTime",
                                          "PHY", "LOG",   "SPD",   "PIT", "INT",    "CUS"};
  return T;
}

// Expects at least one of the two lines to be missing; with both found it would still return the
// text about the start line.
std::string MissingTimeLinesMessage(const std::string& StartLabel, const std::string& EndLabel, bool StartFound,
                                    bool EndFound) {
  if (!StartFound && !EndFound)
    return "Section Timelines (" + StartLabel + ", " + EndLabel +
           ") not found. Please use valid timelines for the start and end of the section. Cancel to Abort, Ignore "
           "to Add anyways.";
  if (!EndFound)
    return "Section End Timeline (" + EndLabel +
           ") not found. Please use a valid timeline for the end of the section. Cancel to Abort, Ignore to Add "
           "anyways.";
  return "Section Start Timeline (" + StartLabel +
         ") not found. Please use a valid timeline for the start of the section. Cancel to Abort, Ignore to Add "
         "anyways.";
}

// Each grid starts with the title row and one blank data row, the same minimum the fill methods
// keep when the track is empty.
TTrackEditor::TTrackEditor(TTrackEditorHooks Hooks) : H(std::move(Hooks)) {
  Page.sgdTimeLines.SetColCount(static_cast<int32_t>(TimeLineTitles().size()));
  Page.sgdTimeLines.SetRowCount(2);
  for (size_t C = 0; C < TimeLineTitles().size(); ++C)
    Page.sgdTimeLines.SetCell(static_cast<int32_t>(C), 0, TimeLineTitles()[C]);
  Page.sgdSections.SetColCount(static_cast<int32_t>(SectionTitles().size()));
  Page.sgdSections.SetRowCount(2);
  for (size_t C = 0; C < SectionTitles().size(); ++C)
    Page.sgdSections.SetCell(static_cast<int32_t>(C), 0, SectionTitles()[C]);
}

// Without a prompt object the text is dropped and the command carries on.
void TTrackEditor::Message(const std::string& Text) {
  if (H.Prompts) H.Prompts->ShowMessage(Text, TMessageKind::Error);
}

// ---- Page refresh -----------------------------------------------------------

void TTrackEditor::FillTimeLineGrid() {
  TEditorGrid& G = Page.sgdTimeLines;
  const auto& Lines = TrackData.TimeLines;
  G.SetRowCount(std::max<int32_t>(2, static_cast<int32_t>(Lines.size()) + 1));
  // Resizing keeps old text, so the cells are cleared first; otherwise the blank row of an empty
  // track would still show a deleted line.
  for (int32_t R = 1; R < G.RowCount(); ++R)
    for (int32_t C = 0; C < G.ColCount; ++C) G.SetCell(C, R, {});
  for (size_t I = 0; I < Lines.size(); ++I) {
    const TTimeLine& L = Lines[I];
    const int32_t R = static_cast<int32_t>(I) + 1;
    // A line without a name is listed under its loop name, which is then also the text the
    // commands search for.
    G.SetCell(0, R, L.Name.empty() ? L.AKSLoopName : L.Name);
    G.SetCell(1, R, DistanceText(L.LapDistance, Page.rdoUnits));
    G.SetCell(2, R, L.TrackLine);
    G.SetCell(3, R, L.Pit ? "Y" : "N");
    G.SetCell(4, R, L.NewCrossing ? "Y" : "X");
  }
}

// Needs FeedBufferLock held by the caller. Besides filling the grid it changes the model: a
// section with an empty alias gets its own name as alias.
void TTrackEditor::FillSectionRows() {
  TEditorGrid& G = Page.sgdSections;
  const int32_t Factor = TimeFactorOrOne();
  int32_t R = 1;
  std::vector<std::vector<std::string>> Rows;
  for (size_t I = 0; I < TrackData.SectionList.size(); ++I) {
    TSectionData& S = TrackData.SectionList[I];
    if (S.Name == kStopTime) continue;
    if (S.Alias.empty()) S.Alias = S.Name;
    std::vector<std::string> Row(SectionTitles().size());
    Row[0] = S.Name;
    Row[1] = S.Alias;
    Row[2] = S.StartLine;
    Row[3] = S.EndLine;
    Row[4] = LengthText(S.Length, Page.rdoUnits);
    // MinimumSectionTimes runs parallel to SectionList, so it is read with the section's index and
    // not with the grid row. A section past its end shows a time of 0.
    const int32_t Min = I < MinimumSectionTimes.size() ? MinimumSectionTimes[I].SectionTime : 0;
    Row[5] = EditorFixedText(Min / 1000.0 / Factor, 7, 4);
    for (size_t T = 0; T < std::size(kTypeColumns); ++T)
      Row[6 + T] = S.SectionType.find(kTypeColumns[T].Letter) != std::string::npos ? "Y" : "";
    Rows.push_back(std::move(Row));
    ++R;
  }
  G.SetColCount(static_cast<int32_t>(SectionTitles().size()));
  // R started at 1 for the title row and went up once per listed section, so it is already the
  // full row count.
  G.SetRowCount(std::max<int32_t>(2, R));
  for (int32_t Row = 1; Row < G.RowCount(); ++Row)
    for (int32_t C = 0; C < G.ColCount; ++C)
      G.SetCell(C, Row, static_cast<size_t>(Row - 1) < Rows.size() ? Rows[static_cast<size_t>(Row - 1)][static_cast<size_t>(C)] : "");
}

// WithSender also reloads the text boxes and so discards what was typed there; without it the
// boxes keep their text. The section rows are refilled in either case.
void TTrackEditor::tabTrackEditorShow(bool WithSender, bool TimeLines) {
  // Read before the lock: the filter box belongs to the decoder's owner.
  const bool TrackRecordsOn = H.TrackRecordsOn ? H.TrackRecordsOn() : true;
  TFeedLock Lock(FeedBufferLock);
  if (WithSender) {
    Page.edtTrackName = TrackData.TrackName;
    Page.edtTrackVenue = TrackData.Venue;
    // The length is held in miles. A metric session shows kilometres, so 2.5 becomes 4.02336 and
    // then "4.0234", and the grids switch to metres. Otherwise the grids keep the unit already
    // chosen.
    if (LiveSession.Metric) {
      Page.edtTrackLength = EditorFixedText(LiveSession.TrackLength * 1.609344, 7, 4);
      Page.TrackLengthLabel = "Track Length (km)";
      Page.rdoUnits = UnitsMetres;
    } else {
      Page.edtTrackLength = EditorFixedText(LiveSession.TrackLength, 7, 4);
      Page.TrackLengthLabel = "Track Length (miles)";
    }
    Page.edtStartLine = TrackData.StartLine;
    Page.edtControlLine = TrackData.ControlLine;
    Page.edtPitControlLine = TrackData.PitControlLine;
    Page.edtBlendLine = BlendLine;
    Page.edtBlendTrack = BlendTrack;
    Page.edtPitLane = PitSectionName;
    Page.edtInLap = TrackData.InLap;
    Page.edtOutLap = TrackData.OutLap;
    Page.edtStintStart = StintStartLine;
    Page.edtStintEnd = StintEndLine;
    Page.edtTowTimeLines = StraightLines;
    Page.edtPitInCommit = PitInCommitLine;
    Page.edtMaxTrackTime =
        EditorFixedText(MaxTrackTime / 1000.0 / TimeFactorOrOne(), 12, std::clamp(LiveSession.Decimals, 0, 9));
    Page.ckIgnoreTChecked = !TrackRecordsOn;
    if (Page.ckIgnoreTChecked) Page.ckIgnoreTVisible = Page.ckIgnoreTEnabled = true;
    // The list only grows here: shrinking it would throw away times, and the new entries keep it
    // level with the sections.
    if (MinimumSectionTimes.size() < TrackData.SectionList.size())
      MinimumSectionTimes.resize(TrackData.SectionList.size());
  }
  if (WithSender || TimeLines) FillTimeLineGrid();
  FillSectionRows();
}

void TTrackEditor::tabTrackEditorMouseDown(bool RightButton, bool Shift, bool Ctrl) {
  if (RightButton && Shift && Ctrl) Page.ckIgnoreTVisible = Page.ckIgnoreTEnabled = true;
}

// This is the row the key handler edits or deletes. The proposal in addTimeLine comes from
// TimeLinesCurrentRow instead.
void TTrackEditor::setActiveTimeLine(int32_t Col, int32_t Row) {
  Page.TimelineCol = Col;
  Page.TimelineRow = Row;
}

// ActiveRow decides which section is deleted or deactivated.
void TTrackEditor::setActiveCell(int32_t Col, int32_t Row) {
  Page.ActiveCol = Col;
  Page.ActiveRow = Row;
}

// ---- Timing lines ------------------------------------------------------------

void TTrackEditor::addTimeLine() {
  // Asks for label, distance and track line in turn, and touches the model only after the last
  // answer. The distance is asked for and stored in metres, whatever unit the grids show.
  if (!H.Prompts) return;
  std::string Proposed;
  int32_t Found = -1;
  std::string DistanceDefault;
  if (Page.sgdTimeLines.IsDataRow(Page.TimeLinesCurrentRow)) {
    Proposed = Page.sgdTimeLines.Cell(0, Page.TimeLinesCurrentRow);
    TFeedLock Lock(FeedBufferLock);
    Found = FindTimeLine(Proposed, false);
    if (Found >= 0) DistanceDefault = LocaleFloatText(TrackData.TimeLines[static_cast<size_t>(Found)].LapDistance);
  }
  const std::string Label = Trim(H.Prompts->InputBox(kTimelineCaption, "Timeline label", Proposed));
  if (Label.empty()) return;
  const std::string DistanceText = Trim(H.Prompts->InputBox(kTimelineCaption, "Distance from SF", DistanceDefault));
  // -1 stands for no usable distance. A text that is not a number and a negative number both end
  // the command without storing anything, while 0 is a valid distance.
  double Distance = -1;
  if (!ReadNumber(DistanceText, Distance)) Distance = -1;
  std::string Past;
  if (Distance >= 0) {
    TFeedLock Lock(FeedBufferLock);
    Past = PastLapEndMessage(Label, Distance);
  }
  if (!Past.empty()) {
    H.Prompts->ShowMessage(Past, TMessageKind::Error);
  } else if (Distance >= 0) {
    const std::string TrackLine =
        Trim(H.Prompts->InputBox(kTimelineCaption, "Track Timeline, enter equivalent track timeline name.", Label));
    TFeedLock Lock(FeedBufferLock);
    // Searched only now because an index found before the prompts could point to another line once
    // the lock was released.
    const int32_t I = FindTimeLine(Label, true);
    if (I >= 0) {
      TTimeLine& L = TrackData.TimeLines[static_cast<size_t>(I)];
      L.Name = Label;
      L.TrackLine = TrackLine;
      L.LapDistance = Distance;
      // A line counts as a pit line when its equivalent on the track has another name: label "P1"
      // with track line "T1" sets Pit. The prompt proposes the label itself, so accepting that
      // gives an ordinary line.
      L.Pit = L.Name != L.TrackLine;
    }
  }
  tabTrackEditorShow(false, true);
}

void TTrackEditor::sgdTimeLinesKeyUp(TGridKey Key) {
  const TEditorGrid& G = Page.sgdTimeLines;
  const int32_t Row = Page.TimelineRow;
  // Enter takes over the distance cell alone. It is stored only if the line still exists, its
  // Track cell is filled, the text is a number and the distance does not pass the lap's end.
  if (Key == TGridKey::Enter) {
    if (G.IsDataRow(Row)) {
      double Value = 0;
      const bool IsNumber = ReadNumber(G.Cell(1, Row), Value);
      std::string Past;
      {
        TFeedLock Lock(FeedBufferLock);
        const int32_t I = FindTimeLine(G.Cell(0, Row), false);
        // The cell is in the page's unit, the model in metres: 0.5 typed while the grid shows
        // miles is stored as 804.672.
        const double Metres = UnitsToMetres(Value, Page.rdoUnits);
        if (I >= 0 && !G.Cell(2, Row).empty() && IsNumber) {
          Past = PastLapEndMessage(G.Cell(0, Row), Metres);
          if (Past.empty()) TrackData.TimeLines[static_cast<size_t>(I)].LapDistance = Metres;
        }
      }
      if (!Past.empty() && H.Prompts) H.Prompts->ShowMessage(Past, TMessageKind::Error);
    }
    // The refresh runs even when nothing was stored, so a refused entry is replaced by the
    // distance the model holds.
    tabTrackEditorShow(false, true);
  } else if (Key == TGridKey::Delete) {
    if (G.IsDataRow(Row) && H.Prompts &&
        H.Prompts->Confirm({}, "Delete Timeline?", TButtonSet::YesNo) == TPromptResult::Yes) {
      TFeedLock Lock(FeedBufferLock);
      // The name is looked up after the question, since the feed may have moved or removed the
      // line while it was open.
      const int32_t I = FindTimeLine(G.Cell(0, Row), false);
      if (I >= 0) {
        TrackData.TimeLines.erase(TrackData.TimeLines.begin() + I);
        // The line indexes of the control lines follow the lines that moved up.
        TrackData.ControlLineIndex = FindTimeLine(TrackData.ControlLine, false);
        TrackData.PitControlLineIndex = FindTimeLine(TrackData.PitControlLine, false);
      }
    }
    tabTrackEditorShow(false, true);
  }
}

// ---- Save and load ------------------------------------------------------------

void TTrackEditor::SaveTrackConfiguration() {
  // Works in a fixed order under one lock: grid rows, boxes, control lines, aliases and types,
  // then the rebuild. Problems are collected in these strings and reported after the lock is
  // released.
  std::string Error;
  std::string DefinitionFile, AliasProblem;
  std::vector<std::string> Refused;
  {
    TFeedLock Lock(FeedBufferLock);
    TEditorGrid& G = Page.sgdSections;
    const int32_t Sec = G.ColumnOf("SEC");
    const int32_t Alias = G.ColumnOf("ALIAS");
    const int32_t Start = G.ColumnOf("START");
    const int32_t End = G.ColumnOf("END");
    const int32_t Length = G.ColumnOf("Length");
    // Grid rows to the model.
    for (int32_t R = 1; R < G.RowCount() && Sec >= 0; ++R) {
      const std::string Name = G.Cell(Sec, R);
      if (Name.empty()) continue;
      // A name the model does not know becomes a new section at the end of the list. The reference
      // below is taken only after that, because growing the list may move its elements.
      int32_t I = FindSection(Name);
      if (I < 0) {
        TrackData.SectionList.emplace_back();
        I = static_cast<int32_t>(TrackData.SectionList.size()) - 1;
      }
      TSectionData& S = TrackData.SectionList[static_cast<size_t>(I)];
      S.Name = Name;
      if (Alias >= 0) {
        if (G.Cell(Alias, R).empty()) G.SetCell(Alias, R, S.Name);
        S.Alias = G.Cell(Alias, R);
      }
      // An empty start, end or length cell leaves the model's value alone, whereas an empty alias
      // is replaced by the section's name.
      if (Start >= 0 && !G.Cell(Start, R).empty()) S.StartLine = G.Cell(Start, R);
      if (End >= 0 && !G.Cell(End, R).empty()) S.EndLine = G.Cell(End, R);
      if (Length >= 0 && !G.Cell(Length, R).empty()) {
        double Value = 0;
        if (!ReadNumber(G.Cell(Length, R), Value)) {
          // The rows before this one are in the model already.
          Error = NotAFloatMessage(G.Cell(Length, R), "section " + Name, G.Cell(Length, 0));
          break;
        }
        S.Length = UnitsToMiles(Value, Page.rdoUnits);
      }
    }
    if (Error.empty()) {
      // The boxes.
      TrackData.InLap = Page.edtInLap;
      TrackData.OutLap = Page.edtOutLap;
      PitSectionName = Page.edtPitLane;
      BlendLine = Page.edtBlendLine;
      BlendTrack = Page.edtBlendTrack;
      StintStartLine = Page.edtStintStart;
      StintEndLine = Page.edtStintEnd;
      PitInCommitLine = Page.edtPitInCommit;
      // The length.
      double TrackLength = 0;
      // A length that cannot be read leaves the track's length as it was. The session then takes
      // the track's value either way, so the two agree.
      if (ReadNumber(Page.edtTrackLength, TrackLength))
        TrackData.Length = LiveSession.Metric ? TrackLength / 1.609344 : TrackLength;
      LiveSession.TrackLength = TrackData.Length;
      // The control lines.
      TrackData.StartLine = Page.edtStartLine;
      TrackData.ControlLine = Page.edtControlLine;
      TrackData.PitControlLine = Page.edtPitControlLine;
      TrackData.ControlLineIndex = FindTimeLine(TrackData.ControlLine, false);
      TrackData.PitControlLineIndex = FindTimeLine(TrackData.PitControlLine, false);
      // Aliases and types from the rows; the aliases into the definition file.
      DefinitionFile = TrackDefinitionFileName();
      // The aliases are collected in this object and reach the disk only with UpdateFile, which is
      // skipped when there is no file name or the load failed.
      IniFile Definition(DefinitionFile);
      // A file that is there but did not read keeps what it holds.
      if (!DefinitionFile.empty() && !Definition.LoadError().empty())
        AliasProblem = "The track definition file \"" + DefinitionFile +
                       "\" could not be read, so the aliases are not saved: " + Definition.LoadError();
      // Alias and type are taken from the first row with exactly this name. Both distances of
      // every section are then set to -1, so none goes into the rebuild with a distance from
      // earlier line positions.
      for (TSectionData& S : TrackData.SectionList) {
        int32_t Row = -1;
        for (int32_t R = 1; R < G.RowCount(); ++R)
          if (G.Cell(0, R) == S.Name) {
            Row = R;
            break;
          }
        if (Row >= 1) {
          S.Alias = G.Cell(Alias, Row);
          // A name that cannot be a key is left out of the file and named to the user at the end;
          // its alias still takes effect in the model.
          if (const std::string Problem = TrackDefinitionNameProblem(S.Name); Problem.empty())
            Definition.WriteString("Alias", S.Name, S.Alias);
          else
            Refused.push_back(S.Name);
          const auto Yes = [&](const char* Title) { return G.Cell(G.ColumnOf(Title), Row) == "Y"; };
          // PHY and LOG exclude each other, and PHY wins when both are set. The other letters are
          // appended in a fixed order: PHY with SPD gives "ST", LOG with PIT and CUS gives "LPC".
          std::string Type = Yes("PHY") ? "S" : (Yes("LOG") ? "L" : "");
          if (Yes("SPD")) Type += "T";
          if (Yes("PIT")) Type += "P";
          if (Yes("INT")) Type += "I";
          if (Yes("CUS")) Type += "C";
          S.SectionType = Type;
        }
        // A section without a row (such as "STOPTIME", which the page does
        // not list) keeps its type.
        S.StartDistance = -1;
        S.EndDistance = -1;
      }
      std::string WriteError;
      if (!DefinitionFile.empty() && AliasProblem.empty() && !Definition.UpdateFile(&WriteError))
        AliasProblem = "The aliases could not be saved to \"" + DefinitionFile + "\": " + WriteError;
      // The tow lines, framed by commas.
      std::string Tow = Page.edtTowTimeLines;
      // "T1,T2" becomes ",T1,T2,", a text that is already framed is not changed, and an empty one
      // stays empty instead of turning into a lone comma.
      if (!Tow.empty()) {
        if (Tow.front() != ',') Tow.insert(Tow.begin(), ',');
        if (Tow.back() != ',') Tow.push_back(',');
      }
      StraightLines = Tow;
      // The rebuild re-creates the lines the sections name; a line it
      // does not re-create (one the user added, or the feed reported, that no
      // section names) is put back afterwards with its distance and flags.
      const std::vector<TTimeLine> Earlier = std::move(TrackData.TimeLines);
      // A moved-from vector is valid but its contents are unspecified, so it is cleared to be sure
      // the rebuild starts with no lines.
      TrackData.TimeLines.clear();
      // An exception must not leave this block, or the loop below would not run and the lines held
      // in Earlier would be lost.
      try {
        BuildTrackSections(true);
      } catch (const std::exception&) {
        // The save goes on with what the rebuild left.
      }
      for (const TTimeLine& L : Earlier) {
        const std::string& Name = L.Name.empty() ? L.AKSLoopName : L.Name;
        // The search covers the lines put back so far too, so a name that occurs twice in Earlier
        // returns once. Lines with neither name nor loop name are not restored.
        if (Name.empty() || FindTimeLine(Name, false) >= 0) continue;
        if (TrackData.TimeLines.size() >= kMaxTimeLines) break;
        TrackData.TimeLines.push_back(L);
      }
      // The indexes found before the rebuild refer to the old list and have to be searched again
      // once the lines are complete.
      TrackData.ControlLineIndex = FindTimeLine(TrackData.ControlLine, false);
      TrackData.PitControlLineIndex = FindTimeLine(TrackData.PitControlLine, false);
    }
  }
  // Returns without a refresh, so the page still shows the text that could not be read and the
  // user can correct it. Neither the files nor the boxes' values have been touched at this point.
  if (!Error.empty()) {
    Message(Error);
    return;
  }
  // The definition file through the primary map, then the session rows.
  SaveDefinition(AliasProblem);
  SaveSessionRows();
  // The editor shows the saved track; aliases the definition file cannot hold are named.
  tabTrackEditorShow(true);
  if (!Refused.empty()) {
    std::string Names;
    for (const std::string& N : Refused) Names += (Names.empty() ? "" : ", ") + IniNameForLog(N);
    Message("The alias of section " + Names +
            " was not saved to the track definition file: the name cannot be a key there.");
  }
}

void TTrackEditor::LoadTrackConfiguration() {
  if (H.LoadMap) H.LoadMap();
  tabTrackEditorShow(false);
}

// ---- Section commands ------------------------------------------------------------

void TTrackEditor::RegenerateSectionTImes() {
  // The hook, when set, takes the place of the rebuild below; the two never run together.
  if (H.RegenerateSectionTimes) {
    H.RegenerateSectionTimes();
    return;
  }
  TFeedLock Lock(FeedBufferLock);
  for (TCompetitorInfo& C : LiveCompetitors) RebuildCompetitorSectionTimes(C, true);
}

void TTrackEditor::AddSection() {
  // Leaving the name or label prompts, or answering the warning with anything but Ignore, ends the
  // command before the model is changed.
  if (!H.Prompts) return;
  std::string Name;
  if (!H.Prompts->InputQuery("Add Section", "Section Name", Name)) return;
  std::string StartLabel, EndLabel;
  bool Exists = false;
  {
    TFeedLock Lock(FeedBufferLock);
    const int32_t I = FindSection(Name);
    if (I >= 0) {
      // For a known section the two label prompts start with its present lines, and the title says
      // Edit instead of Add.
      Exists = true;
      StartLabel = TrackData.SectionList[static_cast<size_t>(I)].StartLine;
      EndLabel = TrackData.SectionList[static_cast<size_t>(I)].EndLine;
    }
  }
  const std::string Title = (Exists ? "Edit Section " : "Add Section ") + Name;
  if (!H.Prompts->InputQuery(Title, "Start Label", StartLabel)) return;
  if (!H.Prompts->InputQuery(Title, "End Label", EndLabel)) return;
  bool StartFound = false, EndFound = false;
  {
    TFeedLock Lock(FeedBufferLock);
    StartFound = FindTimeLine(StartLabel, false) >= 0;
    EndFound = FindTimeLine(EndLabel, false) >= 0;
  }
  if (!StartFound || !EndFound) {
    const TPromptResult Answer = H.Prompts->Confirm(
        {}, MissingTimeLinesMessage(StartLabel, EndLabel, StartFound, EndFound), TButtonSet::CancelIgnore,
        TMessageKind::Warning);
    if (Answer != TPromptResult::Ignore) return;
  }
  {
    TFeedLock Lock(FeedBufferLock);
    TSectionData S;
    S.Name = Name;
    S.StartLine = StartLabel;
    S.EndLine = EndLabel;
    S.Alias = Name;
    // Looked up again under the lock: the feed may have moved the lines.
    const int32_t Si = FindTimeLine(StartLabel, false);
    const int32_t Ei = FindTimeLine(EndLabel, false);
    // With a line missing, which the user accepted through Ignore, no distances or length are
    // worked out and the section is stored with its labels alone.
    if (Si >= 0 && Ei >= 0) {
      S.StartDistance = TrackData.TimeLines[static_cast<size_t>(Si)].LapDistance;
      S.EndDistance = TrackData.TimeLines[static_cast<size_t>(Ei)].LapDistance;
      S.Length = (S.EndDistance - S.StartDistance) / kMetresPerMile;
      // A section that crosses the start/finish line ends at a smaller distance than it starts. On
      // a 4000 m lap, 3900 to 100 gives -3800 m, and adding the lap makes 200 m. Equal distances
      // give a whole lap.
      if (!(S.StartDistance < S.EndDistance)) S.Length += LiveSession.TrackLength;
    }
    S.SectionType = "C";
    const int32_t I = FindSection(Name);
    if (I >= 0) {
      // The section is replaced as a whole, so an edited one also gets its name as alias and "C"
      // as type.
      TrackData.SectionList[static_cast<size_t>(I)] = S;
    } else {
      TrackData.SectionList.push_back(S);
      TrackData.Sections = static_cast<int32_t>(TrackData.SectionList.size());
    }
    try {
      BuildTrackSections(true);
    } catch (const std::exception&) {
      // The command goes on with the section added.
    }
  }
  SaveDefinition();
  SaveSessionRows();
  tabTrackEditorShow(true);
  // Comes last because the competitors' section times depend on the section list that has just
  // changed.
  RegenerateSectionTImes();
}

void TTrackEditor::SaveDefinition(const std::string& AliasProblem) {
  // Call without FeedBufferLock, since it may show a message. At most one message appears; without
  // a save hook that can only be the alias problem passed in.
  std::string Problem = H.SaveTrackDefinition ? H.SaveTrackDefinition() : std::string();
  // One file: its own save's reason says it all.
  if (Problem.empty()) Problem = AliasProblem;
  if (!Problem.empty()) Message(Problem);
}

void TTrackEditor::SaveSessionRows() {
  // The reason is kept in a string so that the message comes after the lock is released. A failure
  // does not stop the calling command.
  std::string Problem;
  {
    TFeedLock Lock(FeedBufferLock);
    try {
      SaveSessionInfo();
    } catch (const std::exception& E) {
      Problem = E.what();
    }
  }
  // The session's rows stay as they were.
  if (!Problem.empty()) Message("The session's sections could not be saved: " + Problem);
}

// An empty result means that no section is selected, and the commands that use it then do nothing.
std::string TTrackEditor::SectionNameOfActiveRow() const {
  if (!Page.sgdSections.IsDataRow(Page.ActiveRow)) return {};
  return Page.sgdSections.Cell(0, Page.ActiveRow);
}

void TTrackEditor::deleteSection() {
  const std::string Name = SectionNameOfActiveRow();
  if (Name.empty() || !H.Prompts) return;
  if (H.Prompts->Confirm({},
                         "Delete Section " + Name +
                             "? This will remove the section from all reports, proceed with caution. Not "
                             "recommended during sessions.",
                         TButtonSet::OKCancel) != TPromptResult::OK)
    return;
  {
    TFeedLock Lock(FeedBufferLock);
    // If the section disappeared while the question was open, the command ends here and nothing is
    // saved or rebuilt.
    const int32_t I = SectionNamed(Name);
    if (I < 0) return;
    TrackData.SectionList.erase(TrackData.SectionList.begin() + I);
    TrackData.Sections = static_cast<int32_t>(TrackData.SectionList.size());
    try {
      BuildTrackSections(true);
    } catch (const std::exception&) {
      // The command goes on without the section.
    }
  }
  SaveDefinition();
  SaveSessionRows();
  tabTrackEditorShow(true);
  RegenerateSectionTImes();
}

void TTrackEditor::DisableSectionClick() {
  const std::string Name = SectionNameOfActiveRow();
  if (Name.empty() || !H.Prompts) return;
  if (H.Prompts->Confirm({}, "Deactivate Section " + Name + "? This will deactivate the section.",
                         TButtonSet::OKCancel) != TPromptResult::OK)
    return;
  {
    TFeedLock Lock(FeedBufferLock);
    const int32_t I = SectionNamed(Name);
    if (I < 0) return;
    TSectionData& S = TrackData.SectionList[static_cast<size_t>(I)];
    // Only the model in memory changes: the section stays in the list, its previous type letters
    // are replaced by "C", and no file is written by this command.
    S.Active = false;
    S.SectionType = "C";
  }
  tabTrackEditorShow(true);
}

void TTrackEditor::ApplyTimelinetoSections() {
  std::string Error;
  {
    // Builds one section between each pair of neighbouring track lines and a last one back to the
    // first line. Lines at 0, 1000 and 2500 m on a 4000 m lap give S01 from 0 to 1000, S02 from
    // 1000 to 2500 and S03 from 2500 to 4000.
    TFeedLock Lock(FeedBufferLock);
    auto& Lines = TrackData.TimeLines;
    // Without lines there is nothing to derive sections from (the closing
    // section needs a first line): the track stays as it is.
    if (Lines.empty()) return;
    // Insertion order by distance: equal distances keep their order.
    std::stable_sort(Lines.begin(), Lines.end(),
                     [](const TTimeLine& A, const TTimeLine& B) { return A.LapDistance < B.LapDistance; });
    auto& List = TrackData.SectionList;
    // Only sections whose type is exactly "S" are removed. One with further letters, such as "ST",
    // stays, as do pit and custom sections.
    List.erase(std::remove_if(List.begin(), List.end(), [](const TSectionData& S) { return S.SectionType == "S"; }),
               List.end());
    int32_t Count = 0;
    const auto Physical = [&Count](const TTimeLine& From, const TTimeLine& To, double EndDistance) {
      TSectionData S;
      S.Name = "S" + PadLeft(std::to_string(++Count), 2, "0");
      S.StartLine = From.Name;
      S.EndLine = To.Name;
      S.StartDistance = From.LapDistance;
      S.EndDistance = EndDistance;
      S.Length = (S.EndDistance - S.StartDistance) / kMetresPerMile;
      S.SectionType = "S";
      return S;
    };
    // P is the line where the next section starts. It moves on only at lines that are not pit
    // lines, so a pit line between two track lines does not split their section.
    size_t P = 0;
    for (size_t I = 1; I < Lines.size(); ++I) {
      if (Lines[I].Pit) continue;
      List.push_back(Physical(Lines[P], Lines[I], Lines[I].LapDistance));
      P = I;
    }
    // MapLapLength is in metres and the track's length in miles. A value already set is kept.
    if (TrackData.MapLapLength <= 0) TrackData.MapLapLength = TrackData.Length * kMetresPerMile;
    // The end is the lap's length and not the first line's own distance, which would be smaller
    // than the start and make the length negative.
    List.push_back(Physical(Lines[P], Lines[0], TrackData.MapLapLength));
    // Added only when no section has the pit name yet. It runs from 100 m before the end of the
    // lap to 100 m after its start; the length is set directly because subtracting these distances
    // would be negative.
    if (FindSection(PitSectionName) < 0) {
      TSectionData S;
      S.Name = S.Alias = PitSectionName;
      S.Length = kDefaultPitSectionMiles;
      S.StartDistance = TrackData.Length * kMetresPerMile - 100;
      S.EndDistance = 100;
      S.StartLine = "PI";
      S.EndLine = "PO";
      S.SectionType = "P";
      S.Active = true;
      S.StartLineIndex = -1;
      List.push_back(S);
    }
    try {
      BuildTrackSections(true);
    } catch (const std::exception& E) {
      // The new sections stay in the model after a failed rebuild; the reason is shown once the
      // lock is released.
      Error = E.what();
    }
  }
  if (!Error.empty()) Message(Error);
  tabTrackEditorShow(false);
}

void TTrackEditor::mnuResetTrackClick() {
  if (!H.Prompts || H.Prompts->Confirm({}, "Clear Track Configuration?", TButtonSet::YesNo) != TPromptResult::Yes)
    return;
  {
    TFeedLock Lock(FeedBufferLock);
    // Empties the lists and definition texts in memory only. The track's names, its length and the
    // line globals keep their values, and this command writes no file.
    TrackData.SectionList.clear();
    TrackData.SpeedTraps.clear();
    TrackData.TimeLines.clear();
    TrackData.PitSections.clear();
    TrackData.StandardSections.clear();
    TrackData.CustomSectionList.clear();
    TrackData.TrackDefinition.clear();
    TrackData.SpareDefinition.clear();
    // The counters are stored apart from the lists, so they have to be set back together with
    // them.
    TrackData.Sections = TrackData.LSections = TrackData.SPSections = 0;
  }
  tabTrackEditorShow(true);
}

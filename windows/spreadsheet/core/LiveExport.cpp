/*
 * Works out the text, number or colour each live field shows for one lap of the team car and
 * writes it to the workbook. The value functions read nothing but a TLiveCopy and the page's
 * options, so they need no access to the model while they run. A field's cell holds its title, and
 * lap N goes N rows below it. LiveTitles and UpdateLap both probe the workbook first, walk the
 * fields in a fixed order and turn a TSheetError into the Refusal of their result. Gap Ahead
 * depends on a car that may cross later, so UpdateLap also goes back to the row of the lap before.
 */
#include "windows/spreadsheet/core/LiveExport.h"

#include <map>
#include <tuple>

#include <algorithm>

#include "common/CellNames.h"
#include "common/Colors.h"
#include "common/Numeric.h"
#include "common/TimeText.h"
#include "common/Tokens.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"

namespace {

// Speeds come out in miles per hour, as section lengths are in miles; a metric session multiplies
// by this.
constexpr double kLiveKmPerMile = 1.609344;

// Raw times count 1000 * TimeFactor units to the second: 83456 at factor 1 and 834560 at factor 10
// both give 83.456. A factor of zero or below counts as 1, which keeps the division defined.
double Seconds(const TLiveCopy& Copy, int64_t Value) {
  const double Factor = Copy.TimeFactor > 0 ? Copy.TimeFactor : 1;
  return static_cast<double>(Value) / (1000.0 * Factor);
}

std::string Trimmed(const std::string& Text) {
  const auto B = Text.find_first_not_of(" \t");
  // A text of blanks alone ends here, since the substr below needs a first character that is not
  // blank.
  if (B == std::string::npos) return {};
  const auto E = Text.find_last_not_of(" \t");
  return Text.substr(B, E - B + 1);
}

// The first character of a UTF-8 text.
std::string FirstLetter(const std::string& Text) {
  if (Text.empty()) return {};
  size_t Len = 1;
  const auto Lead = static_cast<unsigned char>(Text[0]);
  // The lead byte gives the length of the UTF-8 sequence, tested from the highest range down
  // because each lower test would match the higher ones too: 0xC3 gives 2 bytes, 0xE2 gives 3.
  if (Lead >= 0xF0) Len = 4;
  else if (Lead >= 0xE0) Len = 3;
  else if (Lead >= 0xC0) Len = 2;
  // A sequence cut short at the end of the text gives the bytes that are there.
  return Text.substr(0, std::min(Len, Text.size()));
}

TLiveValue Text(std::string T, bool Status = false) {
  TLiveValue V;
  V.Value = std::move(T);
  V.Status = Status;
  return V;
}
TLiveValue Real(double R) {
  TLiveValue V;
  V.Value = R;
  return V;
}
// Without a value the cell keeps what it shows, while the result still asks for the status
// caption.
TLiveValue StatusOnly() {
  TLiveValue V;
  V.Status = true;
  return V;
}

// The lap number is the index into Laps. A lap inside the range can still be a blank entry the
// copy did not fill, so a pointer alone does not prove lap data.
const TLiveLap* LapOf(const TLiveCopy& Copy, int32_t N) {
  if (N < 0 || static_cast<size_t>(N) >= Copy.Laps.size()) return nullptr;
  return &Copy.Laps[static_cast<size_t>(N)];
}

// The order of lap M when it has slot S.
const std::vector<TLiveSlot>* OrderWithSlot(const TLiveCopy& Copy, int32_t M, int32_t S) {
  // A non-null result promises that slot S and the slots below it can be indexed, which E and
  // IsClassCar rely on as they check no bounds.
  if (M < 0 || static_cast<size_t>(M) >= Copy.Order.size() || S < 0) return nullptr;
  const auto& O = Copy.Order[static_cast<size_t>(M)];
  return static_cast<size_t>(S) < O.size() ? &O : nullptr;
}

double E(const TLiveCopy& Copy, const std::vector<TLiveSlot>& O, int32_t P) {
  return Seconds(Copy, O[static_cast<size_t>(P)].ElapsedTime);
}

bool IsClassCar(const std::vector<TLiveSlot>& O, int32_t P) {
  const auto& S = O[static_cast<size_t>(P)];
  return !S.Empty && S.ClassCar;
}

// Time behind the front of the order of lap M, taken as slot differences: rank 3 at 305.2 s with
// slot 1 at 300.0 s gives 5.2, and the leader gets 0. By class, the first class car in the order
// takes the place of slot 1.
TLiveValue DiffValue(const TLiveCopy& Copy, const TLiveOptions& Options, int32_t M) {
  const TLiveLap* L = LapOf(Copy, M);
  const int32_t R = L ? L->Rank : 0;
  const int32_t C = L ? L->ClassRank : 0;
  if (!Options.ByClass) {
    const auto* O = R > 0 ? OrderWithSlot(Copy, M, std::max(R, 1)) : nullptr;
    if (O && (*O)[1].ElapsedTime > 0) return Real(E(Copy, *O, R) - E(Copy, *O, 1));
    return Text("-", true);
  }
  // The class rank only decides whether there is a value; the car's slot in the order is its
  // overall rank.
  const auto* O = C > 0 && R >= 0 ? OrderWithSlot(Copy, M, R) : nullptr;
  if (!O) return StatusOnly();
  // The search runs from the front, so with class cars in slots 2 and 5 the car in slot 5 is
  // measured against slot 2. A class leader finds itself and gets 0.
  for (int32_t P = 1; P < static_cast<int32_t>(O->size()); ++P)
    if (IsClassCar(*O, P)) return Real(E(Copy, *O, R) - E(Copy, *O, P));
  return Text("", true);
}

// Time to the car one place better in the order of lap M: slot R minus slot R - 1, or minus the
// nearest class car before R.
TLiveValue GapBehindValue(const TLiveCopy& Copy, const TLiveOptions& Options, int32_t M) {
  const TLiveLap* L = LapOf(Copy, M);
  const int32_t R = L ? L->Rank : 0;
  const int32_t C = L ? L->ClassRank : 0;
  if (!Options.ByClass) {
    const auto* O = R > 1 ? OrderWithSlot(Copy, M, R) : nullptr;
    if (O && (*O)[static_cast<size_t>(R)].ElapsedTime > 0) return Real(E(Copy, *O, R) - E(Copy, *O, R - 1));
    // The first place has no car in front and gets an empty text without the status caption; other
    // ranks that lack data get the same text with it.
    return Text("", R != 1);
  }
  // A class leader has no class car in front, so it gives no value at all and its cell is left as
  // it is.
  const auto* O = C > 1 && R >= 0 ? OrderWithSlot(Copy, M, R) : nullptr;
  if (!O) return {};
  // Going down from the slot just before the car makes the first match the nearest one in class.
  for (int32_t P = R - 1; P >= 1; --P)
    if (IsClassCar(*O, P)) return Real(E(Copy, *O, R) - E(Copy, *O, P));
  return Text("", true);
}

// The fastest section of the lap as a speed: 0.5 miles in 9000 units at factor 1 is 0.5 / 9000 *
// 3600000 = 200 miles per hour. A lap without a usable section shows a formatted zero.
TLiveValue TopSpeedValue(const TLiveCopy& Copy, const TLiveOptions& Options, const TLiveLap& L) {
  double Best = 0;
  // Both lists go by section index, but a lap may hold fewer or more sections than the track
  // lists.
  const size_t Count = std::min(L.SectionTimes.size(), Copy.Sections.size());
  for (size_t I = 0; I < Count; ++I) {
    const auto& S = Copy.Sections[I];
    const int64_t T = L.SectionTimes[I];
    // Only sections with a 'T' in their type count. The check on T keeps a missing time from being
    // a divisor, and times of 3600000 units or more are left out.
    if (S.Length <= 0 || S.Type.find('T') == std::string::npos || T <= 0 || T >= 3600000) continue;
    Best = std::max(Best, S.Length / static_cast<double>(T) * 3600000.0 * Copy.TimeFactor);
  }
  if (Copy.Metric) Best *= kLiveKmPerMile;
  return Text(FormatFixed(Best, Copy.Decimals, Options.DecimalSeparator));
}

// The crossing of the line at Index on the lap when it is a pit crossing.
const TLiveCrossing* PitCrossing(const TLiveLap& L, int32_t Index) {
  // The pit line index is -1 when it names no timing line, and a lap may have fewer crossings than
  // the track has lines.
  if (Index < 0 || static_cast<size_t>(Index) >= L.Crossings.size()) return nullptr;
  const auto& X = L.Crossings[static_cast<size_t>(Index)];
  return X.ElapsedTime > 0 && X.Status == "P" ? &X : nullptr;
}

// The car's elapsed time on this lap less that of the first class car on the lap ClassLeaderLap
// names: 1810.0 s against 1805.0 s gives 5 seconds. Pit laps and the overall or class leader give
// no value.
TLiveValue DiffOnTrackValue(const TLiveCopy& Copy, const TLiveOptions& Options, const TLiveLap& L) {
  if (L.LapStatus == "P" || L.Rank <= 1 || L.ClassRank <= 1) return {};
  const int32_t Leader = L.ClassLeaderLap;
  if (Leader < 0 || static_cast<size_t>(Leader) >= Copy.Order.size()) return {};
  const auto& O = Copy.Order[static_cast<size_t>(Leader)];
  for (size_t P = 1; P < O.size(); ++P) {
    if (O[P].Empty) continue;
    if (!O[P].ClassCar) continue;
    // The first class car settles the result: without its own record of the lap there is no value,
    // rather than one measured against the next class car.
    if (!O[P].OwnLapElapsed) return {};
    const double D = Seconds(Copy, L.ElapsedTime) - Seconds(Copy, *O[P].OwnLapElapsed);
    return Text(FormatFixed(D, Copy.Decimals, Options.DecimalSeparator));
  }
  return {};
}

}  // namespace

TLiveOptions DefaultLiveOptions() {
  TLiveOptions O;
  for (int I = 0; I < kLiveFieldCount; ++I) {
    auto& F = O.Fields[I];
    // Cells run along row 1 in enum order, from A1 for Lap to S1 for PitOutTime, so reordering
    // TLiveField moves the defaults.
    F.Cell = ExcelColumnName(I + 1) + "1";
    // With no sheet selected both writes pass a field over, even when its box is on.
    F.SheetEntry = -1;
    const auto Field = static_cast<TLiveField>(I);
    F.On = !(Field == TLiveField::P2P || Field == TLiveField::Tire || Field == TLiveField::PitLap ||
             Field == TLiveField::PitInTime || Field == TLiveField::PitOutTime);
  }
  return O;
}

std::string LiveTitle(TLiveField Field, const TLiveOptions& Options) {
  switch (Field) {
    case TLiveField::Lap: return "LAP";
    case TLiveField::Driver: return "Driver";
    case TLiveField::LapTime: return "Time";
    case TLiveField::TrackStatus: return "Flag";
    case TLiveField::ElapsedTime: return "Elapsed";
    case TLiveField::TOD: return "TOD";
    case TLiveField::Position: return "P";
    // Only this title follows ByClass, although the position and both gaps switch to class values
    // too.
    case TLiveField::Diff: return Options.ByClass ? "CLS Diff" : "Diff";
    case TLiveField::GapBehind: return "Behind";
    case TLiveField::GapAhead: return "Ahead";
    case TLiveField::TopSpeed: return "Top Speed";
    case TLiveField::SFStatus: return "S/F";
    case TLiveField::LapsDown: return "LD";
    case TLiveField::DiffOnTrack: return "DiffOnTrack";
    case TLiveField::P2P:
    case TLiveField::Tire: return "";
    case TLiveField::PitLap: return "Pit";
    case TLiveField::PitInTime: return "Pit In";
    case TLiveField::PitOutTime: return "Pit Out";
  }
  return "";
}

std::string LiveDriverText(const TLiveCopy& Copy, const TLiveOptions& Options, int32_t N) {
  const TLiveLap* L = LapOf(Copy, N);
  const std::string Driver = L ? L->Driver : std::string();
  if (Options.Initials && !Driver.empty()) {
    std::string Rest = Driver;
    // The first word is taken off Rest, so "Ana Lopez" gives "AL". A one-word name leaves no rest
    // and is shown whole.
    const std::string First = NextToken(Rest, " ");
    if (!First.empty() && !Rest.empty()) return FirstLetter(First) + FirstLetter(Rest);
    return Driver;
  }
  if (!Driver.empty()) return Driver;
  // A lap without a driver falls back to the car's own name, which is not cut to initials.
  // Trimming removes the joining space when one of the two names is empty.
  return Trimmed(Copy.FirstName + " " + Copy.LastName);
}

// Time to the car one place worse in the order of lap M: slot R + 1 minus slot R, or the next
// class car after R minus slot R. Until that car has a slot for the lap the gap stays open.
TLiveValue LiveGapAhead(const TLiveCopy& Copy, const TLiveOptions& Options, int32_t M) {
  const TLiveLap* L = LapOf(Copy, M);
  const int32_t R = L ? L->Rank : 0;
  const int32_t C = L ? L->ClassRank : 0;
  if (!Options.ByClass) {
    const auto* O = R > 0 ? OrderWithSlot(Copy, M, R + 1) : nullptr;
    if (O && (*O)[static_cast<size_t>(R + 1)].ElapsedTime > 0) return Real(E(Copy, *O, R + 1) - E(Copy, *O, R));
    // UpdateLap takes this "-" as an open gap and tries it again when it writes the next lap.
    return Text("-", true);
  }
  const auto* O = C > 0 && R >= 0 ? OrderWithSlot(Copy, M, R + 1) : nullptr;
  // Nothing is written here, so a fresh cell stays blank, which UpdateLap also takes as an open
  // gap.
  if (!O) return StatusOnly();
  for (int32_t P = R + 1; P < static_cast<int32_t>(O->size()); ++P)
    if (IsClassCar(*O, P)) return Real(E(Copy, *O, P) - E(Copy, *O, R));
  return Text("", true);
}

TLiveValue LiveValue(TLiveField Field, const TLiveCopy& Copy, const TLiveOptions& Options, int32_t N) {
  const TLiveLap* L = LapOf(Copy, N);
  if (!L) return {};
  const char Sep = Options.DecimalSeparator;
  switch (Field) {
    case TLiveField::Lap: {
      TLiveValue V;
      V.Value = int64_t(N);
      return V;
    }
    case TLiveField::Driver: return Text(LiveDriverText(Copy, Options, N));
    case TLiveField::LapTime:
    case TLiveField::ElapsedTime: {
      const bool Lap = Field == TLiveField::LapTime;
      const double S = Seconds(Copy, Lap ? L->LapTime : L->ElapsedTime);
      const bool Clock = Lap ? Options.LapTimeMinutes : Options.ElapsedTimeMinutes;
      return Text(Clock ? FormatSeconds(S, false, Copy.Decimals, Sep) : FormatFixed(S, Copy.Decimals, Sep));
    }
    case TLiveField::TrackStatus: {
      TLiveValue V = Text(L->TrackStatus);
      const char F = L->TrackStatus.empty() ? ' ' : L->TrackStatus[0];
      // Flags other than G and Y, an empty one included, get white, so writing a lap again
      // replaces an earlier colour.
      if (Options.ColorCells) V.Fill = F == 'G' ? kLiveGreen : F == 'Y' ? kLiveYellow : kLiveWhite;
      return V;
    }
    case TLiveField::TOD: return Text(FormatSeconds(Seconds(Copy, L->TOD), false, 0, Sep));
    case TLiveField::Position: {
      const int32_t P = Options.ByClass ? L->ClassRank : L->Rank;
      if (P > 0) {
        TLiveValue V;
        V.Value = int64_t(P);
        return V;
      }
      return Options.ByClass ? StatusOnly() : TLiveValue{};
    }
    case TLiveField::Diff: return DiffValue(Copy, Options, N);
    case TLiveField::GapBehind: return GapBehindValue(Copy, Options, N);
    case TLiveField::GapAhead: return LiveGapAhead(Copy, Options, N);
    case TLiveField::TopSpeed: return TopSpeedValue(Copy, Options, *L);
    case TLiveField::SFStatus: {
      TLiveValue V = Text(L->LapStatus);
      if (Options.ColorCells) V.Fill = L->LapStatus == "P" ? kLiveRed : kLiveWhite;
      return V;
    }
    // Laps behind the class leader: with the leader on lap 22, lap 20 shows 2.
    case TLiveField::LapsDown: return Text(std::to_string(L->ClassLeaderLap - N));
    case TLiveField::DiffOnTrack: return DiffOnTrackValue(Copy, Options, *L);
    case TLiveField::P2P:
    case TLiveField::Tire: return {};
    case TLiveField::PitLap: {
      // Either sign is enough: the lap's own status or a pit crossing recorded at the pit-in line.
      if (L->LapStatus != "P" && !PitCrossing(*L, Copy.PitInIndex)) return {};
      TLiveValue V = Text("1");
      if (Options.ColorCells) V.Fill = kLiveRed;
      return V;
    }
    case TLiveField::PitInTime:
    case TLiveField::PitOutTime: {
      const auto* X = PitCrossing(*L, Field == TLiveField::PitInTime ? Copy.PitInIndex : Copy.PitOutIndex);
      if (!X) return {};
      return Text(FormatSeconds(Seconds(Copy, X->ElapsedTime), false, Copy.Decimals, Sep));
    }
  }
  return {};
}

std::string LiveStatusCaption(double Seconds, const std::string& TimeOfDay) {
  return "Update took " + FormatSeconds(Seconds, true, 3) + " @ " + TimeOfDay;
}

namespace {

// Makes the workbook usable before a write, replacing it through Reload when it is null, has no
// sheets or no longer answers. Without a Reload the old state stays and the field writes refuse.
void CheckWorkbook(TLiveTarget& Target) {
  bool Ok = false;
  try {
    Ok = Target.Workbook && Target.Workbook->SheetCount() >= 1;
  } catch (const TSheetError&) {
    Ok = false;
  }
  if (Ok || !Target.Reload) return;
  try {
    Target.Workbook = Target.Reload();
  } catch (const TSheetError&) {
    // The fields' writes below report the refusal.
  }
}

struct TCellPlace {
  int32_t Row = 0;
  int32_t Column = 0;
};

// "C4" gives row 4 and column 3. A part below 1 means the text names no cell, which callers check
// before they write.
TCellPlace PlaceOf(const std::string& Cell) {
  return {RowOfCellRef(Cell), ColumnLettersToIndex(Cell)};
}

void Put(ISheet& Sheet, int32_t Row, int32_t Column, const TSheetValue& Value) {
  // This comes before the cell check, so a field with no value is not refused for a bad cell text.
  if (std::holds_alternative<std::monostate>(Value)) return;
  // Thrown as a TSheetError so that a bad cell reaches the same catch as a refusal by the sheet.
  if (Row < 1 || Column < 1) throw TSheetError("no such cell");
  if (const auto* I = std::get_if<int64_t>(&Value)) Sheet.SetInteger(Row, Column, *I);
  else if (const auto* R = std::get_if<double>(&Value)) Sheet.SetReal(Row, Column, *R);
  else if (const auto* T = std::get_if<std::string>(&Value)) Sheet.SetText(Row, Column, *T);
}

std::shared_ptr<ISheet> Attach(TLiveTarget& Target, int32_t Entry) {
  if (!Target.Workbook) throw TSheetError(kLinkNotAttached);
  // Positions in the sheet box count from 0, the workbook's sheets from 1.
  return Target.Workbook->Sheet(Entry + 1);
}

}  // namespace

TLiveWriteResult LiveTitles(TLiveTarget& Target, const TLiveCopy& Copy, const TLiveOptions& Options) {
  TLiveWriteResult Result;
  if (!Options.Title || Copy.Number.empty()) {
    Result.Skipped = true;
    return Result;
  }
  CheckWorkbook(Target);
  // The order settles which title wins a shared cell: the last one. P2P and Tire are left out, as
  // they have no title.
  static const TLiveField Order[] = {
      TLiveField::Lap,         TLiveField::Driver,   TLiveField::LapTime,    TLiveField::TrackStatus,
      TLiveField::TOD,         TLiveField::ElapsedTime, TLiveField::Position, TLiveField::GapBehind,
      TLiveField::Diff,        TLiveField::GapAhead, TLiveField::TopSpeed,   TLiveField::SFStatus,
      TLiveField::PitLap,      TLiveField::PitInTime, TLiveField::PitOutTime, TLiveField::LapsDown,
      TLiveField::DiffOnTrack};
  // The title cells by sheet, row and column (a later field in the order
  // takes a cell an earlier one named); each run of neighbouring cells on
  // one row is one block with its fill and font.
  std::map<std::tuple<int32_t, int32_t, int32_t>, std::string> Cells;
  for (const TLiveField F : Order) {
    const auto& S = Options[F];
    if (!S.On || S.SheetEntry < 0) continue;
    const TCellPlace At = PlaceOf(S.Cell);
    // Cells are gathered before the first write, so one bad cell refuses the titles with the sheet
    // untouched.
    if (At.Row < 1 || At.Column < 1) {
      Result.Refusal = kLinkInteractive;
      return Result;
    }
    Cells[{S.SheetEntry, At.Row, At.Column}] = LiveTitle(F, Options);
  }
  const uint32_t Font = ContrastColor(Copy.TitleColor, 0x000000);
  try {
    int32_t Attached = -1;
    std::shared_ptr<ISheet> Sheet;
    for (auto It = Cells.begin(); It != Cells.end();) {
      // These are copies of the key, so they stay valid while the inner loop moves It on.
      const auto [Entry, Row, First] = It->first;
      std::vector<TSheetValue> Texts;
      int32_t Last = First;
      // The first cell matches its own column and each further one must be the next column: titles
      // in A1, B1 and D1 give the blocks A1:B1 and D1.
      while (It != Cells.end() && std::get<0>(It->first) == Entry && std::get<1>(It->first) == Row &&
             std::get<2>(It->first) == Last + (Texts.empty() ? 0 : 1)) {
        Last = std::get<2>(It->first);
        Texts.emplace_back(It->second);
        ++It;
      }
      // The map sorts by sheet first, so a sheet is fetched once for all its blocks.
      if (!Sheet || Entry != Attached) {
        Sheet = Attach(Target, Entry);
        Attached = Entry;
      }
      Sheet->SetBlock(Row, First, {Texts});
      const TCellRange Range{Row, First, Row, Last};
      Sheet->Fill(Range, Copy.TitleColor);
      Sheet->SetFontColor(Range, Font, false);
    }
  } catch (const TSheetError& E) {
    Result.Refusal = LinkRefusal(E.what());
    return Result;
  }
  Result.Written = true;
  return Result;
}

TLiveWriteResult UpdateLap(TLiveTarget& Target, const TLiveCopy& Copy, const TLiveOptions& Options, int32_t N) {
  TLiveWriteResult Result;
  const TLiveLap* L = LapOf(Copy, N);
  // Lap 0, an unknown lap and a lap without a time are skipped and not refused, so a caller's loop
  // goes on past them.
  if (Copy.Number.empty() || N < 1 || !L || L->LapTime <= 0) {
    Result.Skipped = true;
    return Result;
  }
  CheckWorkbook(Target);
  static const TLiveField Order[] = {
      TLiveField::Lap,       TLiveField::Driver,     TLiveField::LapTime,  TLiveField::TrackStatus,
      TLiveField::TOD,       TLiveField::TopSpeed,   TLiveField::ElapsedTime, TLiveField::Position,
      TLiveField::SFStatus,  TLiveField::PitLap,     TLiveField::PitInTime, TLiveField::PitOutTime,
      TLiveField::LapsDown,  TLiveField::DiffOnTrack, TLiveField::GapBehind, TLiveField::Diff,
      TLiveField::GapAhead};
  int32_t Attached = -1;
  std::shared_ptr<ISheet> Sheet;
  for (const TLiveField F : Order) {
    const auto& S = Options[F];
    if (!S.On || S.SheetEntry < 0) continue;
    try {
      // The sheet is kept from field to field and fetched again only when the entry changes.
      if (!Sheet || S.SheetEntry != Attached) {
        Sheet = Attach(Target, S.SheetEntry);
        Attached = S.SheetEntry;
      }
      const TCellPlace At = PlaceOf(S.Cell);
      // The car behind had perhaps not crossed when lap N - 1 was written. With the title in J1
      // and N = 7, lap 6 is in row 7 and lap 7 goes to row 8.
      if (F == TLiveField::GapAhead && N > 1) {
        std::string Shown;
        try {
          if (At.Column >= 1 && At.Row + N - 1 >= 1) Shown = Sheet->ShownText(At.Row + N - 1, At.Column);
        } catch (const TSheetError&) {
          // An unreadable cell counts as blank; if the sheet is at fault, the write below refuses.
          Shown.clear();
        }
        // A gap already shown is kept; only a blank or "-" is filled in.
        if (Shown.empty() || Shown == "-") {
          const TLiveValue Before = LiveGapAhead(Copy, Options, N - 1);
          Result.Status = Result.Status || Before.Status;
          Put(*Sheet, At.Row + N - 1, At.Column, Before.Value);
        }
      }
      const TLiveValue V = LiveValue(F, Copy, Options, N);
      Result.Status = Result.Status || V.Status;
      const int32_t Row = At.Row + N;
      Put(*Sheet, Row, At.Column, V.Value);
      if (V.Fill && !std::holds_alternative<std::monostate>(V.Value))
        Sheet->Fill(TCellRange{Row, At.Column, Row, At.Column}, *V.Fill);
    } catch (const TSheetError& E) {
      // Fields written before the refusal stay in the sheet, but the lap does not count as
      // written.
      Result.Refusal = LinkRefusal(E.what());
      return Result;
    }
  }
  Result.Written = true;
  return Result;
}

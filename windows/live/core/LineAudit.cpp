/*
 * Feeds the crossings of a timing line into an in-memory table per line and works out the texts
 * and colours its grid shows. A pass first finds where reading left off, then adds a row for each
 * crossing the table does not hold yet, and finally records its position and the list's length in
 * the monitor for the next pass. The car and elapsed time identify a row, so reading a crossing
 * twice does no harm. The cell functions keep no state.
 */
#include "windows/live/core/LineAudit.h"

#include <algorithm>

#include "common/StringHelpers.h"
#include "common/TimeText.h"

namespace {

void DefineAuditTable(DbTable& T) {
  T.FieldDefs().clear();
  T.IndexDefs().clear();
  T.AddFieldDef("TOD", DbFieldType::Int64);
  T.AddFieldDef("ElapsedTime", DbFieldType::Int64);
  T.AddFieldDef("SectionTime", DbFieldType::Int64);
  T.AddFieldDef("Car", DbFieldType::Text, 4);
  T.AddFieldDef("Lap", DbFieldType::Int32);
  T.AddFieldDef("Line", DbFieldType::Text, 4);
  T.AddFieldDef("Delta", DbFieldType::Int64);
  T.AddFieldDef("Flag", DbFieldType::Text, 1);
  T.AddIndexDef(MakeIndexDef("ElapsedTime", "ElapsedTime"));
  T.AddIndexDef(MakeIndexDef("Car", "Car"));
}

}  // namespace

TLineAuditTables::TLineAuditTables() : FDatabase("TimeLineAudit", ":memory:") { FDatabase.Open(); }

TLineAuditTables::~TLineAuditTables() {
  // The tables were made on this database, so they go before it is closed; the members' own
  // destruction would come only after Close.
  FTables.clear();
  FDatabase.Close();
}

DbTable& TLineAuditTables::TableOf(const std::string& Line) {
  auto It = FTables.find(Line);
  if (It == FTables.end()) {
    // The name in the database is ours alone; the line is only its label.
    auto T = std::make_unique<DbTable>(&FDatabase, "TimeLineAudit_" + std::to_string(++FMade));
    DefineAuditTable(*T);
    T->CreateTable();
    It = FTables.emplace(Line, std::move(T)).first;
  }
  DbTable& T = *It->second;
  // A table that was closed since its last use is opened again here, so callers can rely on an
  // open one.
  if (!T.Active()) T.Open();
  return T;
}

void TLineAuditTables::Empty(const std::string& Line) {
  auto It = FTables.find(Line);
  if (It == FTables.end()) return;
  It->second->EmptyTable();
  if (It->second->Active()) It->second->Refresh();
}

void TLineAuditTables::EmptyAll() {
  for (auto& [Line, T] : FTables) {
    T->EmptyTable();
    if (T->Active()) T->Refresh();
  }
}

std::string MonitorSection(const TTrackData& Track, const std::string& Line, char Prefix, const std::string& Current) {
  for (const TSectionData& S : Track.SectionList)
    if (S.EndLine == Line && !S.Name.empty() && S.Name[0] == Prefix) return S.Name;
  return Current;
}

bool EndsLaps(const TTrackData& Track, const std::string& Line) {
  // A track may have no pit control line; without the test for an empty name, an empty line would
  // equal that empty field.
  return !Line.empty() && (Line == Track.ControlLine || Line == Track.PitControlLine);
}

namespace {

// Where reading resumes: the monitor's last-read crossing where the list
// holds it now. Crossings put into the list before it since the last pass
// push it on by their number, and going back from it the first so many
// crossings without a row are they. None when the list holds it nowhere it
// can be: the list's times were derived again (crossings that came before
// the session's start was known, once it is) or its crossings were placed
// anew, and the rows read from it stand for crossings the list no longer
// holds.
std::optional<int32_t> ResumeIndex(const TLineMonitor& Monitor, DbTable& Table,
                                   const std::vector<TCrossingInfo>& Crossings) {
  // The caller has already raised a negative NextIndex to 0, which this cast relies on.
  const size_t At = static_cast<size_t>(Monitor.NextIndex);
  // No car is remembered until a crossing has been read, so there is nothing to look for yet.
  if (Monitor.LastCar.empty()) return Monitor.NextIndex;
  if (At >= Crossings.size()) return std::nullopt;
  const auto IsLast = [&](const TCrossingInfo& C) {
    return C.Car == Monitor.LastCar && C.ElapsedTime == Monitor.LastElapsed;
  };
  if (IsLast(Crossings[At])) return Monitor.NextIndex;
  // The crossing is not in its old place, and only a longer list can have pushed it on.
  if (Crossings.size() <= Monitor.SeenCount) return std::nullopt;
  // Example: 5 crossings were seen, the last at index 4, and the list now holds 7. Grown is 2, so
  // the crossing is looked for at 5 and 6. Found at 6, Moved is 2, and the walk back from there
  // looks for two crossings without a row.
  const size_t Grown = Crossings.size() - Monitor.SeenCount;
  size_t Moved = 0;
  while (Moved < Grown && At + Moved + 1 < Crossings.size() && !IsLast(Crossings[At + Moved + 1])) ++Moved;
  // The loop stops one short of the place it tested, so this steps onto it.
  ++Moved;
  if (Moved > Grown || At + Moved >= Crossings.size() || !IsLast(Crossings[At + Moved])) return std::nullopt;
  size_t Earliest = At + Moved;
  for (size_t I = At + Moved; I-- > 0 && Moved > 0;) {
    const TCrossingInfo& C = Crossings[I];
    // A "U" crossing has no row even when it was read before, so it cannot be told from a new one
    // and does not use up the count.
    if (C.TrackStatus == "U" || Table.Locate("Car;ElapsedTime", {DbValue(C.Car), DbValue(C.ElapsedTime)})) continue;
    Earliest = I;
    --Moved;
  }
  // The old place is the upper limit. Starting too early only costs lookups, because rows already
  // held are skipped.
  return static_cast<int32_t>(std::min(Earliest, At));
}

}  // namespace

int32_t ReadLineCrossings(TLineMonitor& Monitor, DbTable& Table, const std::vector<TCrossingInfo>& Crossings,
                          const TSessionInfo& Session, const TSectionTimeLookup& SectionTime) {
  int32_t Added = 0;
  if (Monitor.NextIndex < 0) Monitor.NextIndex = 0;
  if (const std::optional<int32_t> From = ResumeIndex(Monitor, Table, Crossings)) {
    Monitor.NextIndex = *From;
  } else {
    // The line read again from its first crossing.
    Table.EmptyTable();
    if (Table.Active()) Table.Refresh();
    Monitor.NextIndex = 0;
  }
  for (size_t I = static_cast<size_t>(Monitor.NextIndex); I < Crossings.size(); ++I) {
    const TCrossingInfo& C = Crossings[I];
    // Set before the skips, so it also ends on a last crossing that adds no row. If that one was
    // "U" and has another flag by the next pass, it gets its row then.
    Monitor.NextIndex = static_cast<int32_t>(I);
    if (C.TrackStatus == "U") continue;
    if (Table.Locate("Car;ElapsedTime", {DbValue(C.Car), DbValue(C.ElapsedTime)})) continue;
    Table.Insert();
    Table.Set("TOD", DbValue(C.ElapsedTime + int64_t(Session.StartTime) + int64_t(Session.TODAdjust)));
    Table.Set("ElapsedTime", DbValue(C.ElapsedTime));
    std::optional<int64_t> Section;
    // On a line that starts laps, a crossing counted in lap 5 closes a section of lap 4, so lap 4
    // is looked up. Without a lookup, a section or a result the column stays null.
    if (SectionTime && !Monitor.Section.empty())
      Section = SectionTime(C.Car, Monitor.Section, Monitor.StartsLap ? C.Lap - 1 : C.Lap);
    Table.Set("SectionTime", Section ? DbValue(*Section) : DbValue());
    Table.Set("Car", DbValue(C.Car));
    Table.Set("Lap", DbValue(C.Lap));
    Table.Set("Line", DbValue(C.TimeLine));
    // The gap is to the neighbour in the list, even one of another car or one skipped as "U":
    // 61200 after 60000 gives 1200.
    Table.Set("Delta", I == 0 ? DbValue() : DbValue(C.ElapsedTime - Crossings[I - 1].ElapsedTime));
    Table.Set("Flag", DbValue(C.TrackStatus));
    Table.Post();
    ++Added;
  }
  Monitor.SeenCount = Crossings.size();
  if (static_cast<size_t>(Monitor.NextIndex) < Crossings.size()) {
    Monitor.LastCar = Crossings[static_cast<size_t>(Monitor.NextIndex)].Car;
    Monitor.LastElapsed = Crossings[static_cast<size_t>(Monitor.NextIndex)].ElapsedTime;
  }
  return Added;
}

TAuditView RememberAuditView(int32_t CurrentRow, int32_t RowCount) {
  TAuditView V;
  // With a RowCount of 25, row 16 follows the end while row 15 is kept.
  V.FollowEnd = CurrentRow > RowCount - 10;
  V.Row = V.FollowEnd ? 0 : CurrentRow;
  return V;
}

DbFilter TeamCarFilter(const std::string& TeamNumber) { return {DbEq("Car", DbValue(TeamNumber))}; }

std::string AuditTimeText(int64_t Ms, int32_t TimeFactor) {
  const double Factor = TimeFactor > 0 ? TimeFactor : 1;
  return FormatSeconds(double(Ms) / 1000.0 / Factor, true, 3);
}

std::string AuditSelectionCaption(const std::string& Car, int64_t Elapsed, const TSessionInfo& Session) {
  return "Time Line Audit: #" + Car + " at " + AuditTimeText(Elapsed, Session.TimeFactor) + " [TOD: " +
         AuditTimeText(Elapsed + int64_t(Session.StartTime), Session.TimeFactor) + "]";
}

std::optional<std::string> TypedLine(const std::string& Answer) {
  std::string T = Trim(Answer);
  // Tested after trimming, so " Tn " is refused too.
  if (T.empty() || T == kWaitingLine) return std::nullopt;
  return T;
}

TAuditCellLook AuditCellLook(const TAuditCellInput& In) {
  TAuditCellLook L;
  if (In.Field.empty() || In.Value.IsNull()) return L;
  const std::string Text = In.Value.AsString();
  L.Draw = true;
  L.Background = In.Background;
  TColor Proposed = In.TextColor;
  if (!In.SelectedCar.empty() && In.RowCar == In.SelectedCar) {
    L.Background = In.TeamCarColor;
    // White is only proposed on this blue; ContrastColor below has the last word.
    if (L.Background == 0x00FF0000) Proposed = 0x00FFFFFF;
  }
  if (In.Field == "TOD" || In.Field == "ElapsedTime" || In.Field == "SectionTime" || In.Field == "Delta") {
    L.Text = AuditTimeText(In.Value.AsInt64(), In.TimeFactor);
    L.RightAligned = true;
  } else {
    L.Text = Text;
    // Flag and line colours come after the selected car's colour and replace it; an unlisted flag
    // letter keeps it.
    if (In.Field == "Flag" && !Text.empty()) {
      switch (Text[0]) {
        case 'G': L.Background = 0x0000FF00; break;
        case 'K': L.Background = 0x00000000; break;
        case 'R': L.Background = 0x000000FF; break;
        case 'Y': L.Background = 0x0000FFFF; break;
        default: break;
      }
    } else if (In.Field == "Line" && !Text.empty() && Text[0] == 'P') {
      L.Background = 0x000000FF;
    }
  }
  // Must stay last, since the background may have changed up to here.
  L.TextColor = ContrastColor(L.Background, Proposed);
  return L;
}

// Whole pixels only: 1000 shared by 3 gives 333 each and leaves 1 over.
int32_t MonitorWidth(int32_t ClientWidth, int32_t Monitors) { return Monitors > 0 ? ClientWidth / Monitors : 0; }

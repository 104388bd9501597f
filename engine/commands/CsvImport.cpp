/*
 * Turns a timing CSV into the live session model and its log tables, then works out gaps, pit
 * stops, bests and ranks from the rows written. ProcessAnsweredLines reads the header into track
 * sections and the lines below it into laps; ApplyImport later runs the TApply passes over the
 * tables. Both hold FeedBufferLock while they change LiveSession, TrackData, LiveCompetitors and
 * SessionBestSectors. ProcessHeader must run before ProcessLine, since it fills the column map
 * that lines are read by. The passes depend on their order as well: sections mark pit laps, laps
 * count them, and race ranks use the resulting standings.
 */
#include "engine/commands/CsvImport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "common/Cp1252.h"
#include "common/DateTime.h"
#include "common/FileNames.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "common/Tokens.h"
#include "model/ClassRanks.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/Housekeeping.h"
#include "model/LapOrder.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Orders.h"
#include "model/SectionBests.h"
#include "model/LapScans.h"
#include "model/DriverStints.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "platform/db/DbQuery.h"
#include "platform/prompts/UserPrompts.h"
#include "store/SessionDatabase.h"
#include "store/SessionInfo.h"
#include "store/Writers.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;
using Clock = std::chrono::steady_clock;

// The column of each section field of a data line: its entry of the section
// list, found by name after the track build (-1: a column without a section).
std::vector<int32_t> ColumnSections;

// Scales seconds to the session's tick size, so that imported times compare directly with those
// already in the model. With a factor of 10, 83.456 s becomes 834560.
int64_t TimeUnits(double Seconds) {
  const int32_t K = TimeFactorOrOne(LiveSession.TimeFactor);
  return RoundHalfEven(Seconds * 1000.0 * K);
}

// Used here to tell speed columns from time columns: the type "LT" that ProcessHeader gives to
// speed traps contains a 'T', the plain type "S" does not.
bool HasLetter(const std::string& Text, char Letter) { return Text.find(Letter) != std::string::npos; }

// The longest time a line may carry, in seconds: a week, far beyond any
// session, and within what a lap's millisecond fields hold.
constexpr double kMaxImportSeconds = 7 * 86400.0;

// A decimal number of the file: our own lap CSV writes "." whatever the
// locale, other exports may write the user's separator. The separator the
// text holds decides.
char SeparatorOf(std::string_view Field) {
  const char Locale = LocaleDecimalSeparator();
  // A dot wins whenever there is one. With a comma locale "12,5" is read with a comma, "12.5" with
  // a dot, and "1.234,5" with a dot as well.
  return Field.find('.') == std::string_view::npos && Field.find(Locale) != std::string_view::npos ? Locale : '.';
}

// A time field in seconds; false for a time that is not finite or lies
// beyond kMaxImportSeconds either way ("1e300"), before any arithmetic on it.
bool ReadImportTime(std::string_view Field, double& Seconds) {
  // Seconds is written even when the result is false, so a caller has to drop the value on
  // failure.
  Seconds = TimeTextToSeconds(Field, SeparatorOf(Field));
  // The finite test goes first and also refuses "not a number". Negative times pass, down to minus
  // one week.
  return std::isfinite(Seconds) && std::fabs(Seconds) <= kMaxImportSeconds;
}

// A table of the open session database that can be read and written.
DbTable* Usable(DbTable* T) {
  // Serves as test and lookup in one: callers write "if (DbTable* T = Usable(...))" and skip the
  // table work on null, so an import still fills the model when a table is absent.
  if (!T || !T->Database() || !T->Database()->IsOpen()) return nullptr;
  try {
    // An existence check that throws counts as a missing table and does not break off the import.
    return T->Exists() ? T : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Writes one row with bound values; only table and column names go into the statement text. T must
// have passed Usable and Columns must not be empty. Database errors go on to the caller, which
// decides whether the row matters.
void Insert(DbTable* T, const std::vector<std::pair<const char*, DbValue>>& Columns) {
  std::string Names, Marks;
  std::vector<DbValue> Values;
  for (size_t I = 0; I < Columns.size(); ++I) {
    Names += (I ? ", " : "") + DbQuoteIdentifier(Columns[I].first);
    // Marks are numbered from 1 in the order of Columns, the same order in which Values is filled.
    // Two columns give "?1, ?2".
    Marks += (I ? ", ?" : "?") + std::to_string(I + 1);
    Values.push_back(Columns[I].second);
  }
  T->Database()->Execute("INSERT INTO " + DbQuoteIdentifier(T->TableName()) + " (" + Names + ") VALUES (" + Marks + ")",
                         Values);
}

void EmptyTable(DbTable* T) {
  if (!Usable(T)) return;
  // The table is closed while it is emptied and opened again only if it was open before, so the
  // caller finds it in the state it left it in.
  const bool Open = T->Active();
  if (Open) T->Close();
  T->EmptyTable();
  if (Open) T->Open();
}

// Formats for captions shown to the user, hence the locale's separator. The value must already be
// scaled to 0..100, and callers add the "%" sign themselves.
std::string Percent(double Value, int Decimals) { return FormatFixed(Value, Decimals, LocaleDecimalSeparator()); }

// Measured on the steady clock, so setting the system time during an import does not distort the
// seconds in the log.
std::string Since(Clock::time_point Start) {
  return FormatSeconds(std::chrono::duration<double>(Clock::now() - Start).count(), true, 0);
}

TCompetitorInfo* Car(const std::string& Number) {
  if (Number.empty()) return nullptr;
  // Passes false as the last argument, where ProcessLine passes true to have an unknown car added.
  // The pointer leads into LiveCompetitors, so do not keep it across a call that can add cars.
  const int32_t I = FindCompetitor(Number, -1, false);
  return I >= 0 && I < static_cast<int32_t>(LiveCompetitors.size()) ? &LiveCompetitors[I] : nullptr;
}

std::string ProgramName() {
  std::error_code Ec;
  // On Linux this link leads to the running executable; for "/opt/timing/app" the result is "app".
  // If the link cannot be read, the fixed name stands in.
  const std::filesystem::path P = std::filesystem::read_symlink("/proc/self/exe", Ec);
  return Ec ? std::string("korvane") : P.filename().string();
}

}  // namespace

// Chooses the encoding from the first bytes: a UTF-16 mark hands the file to LoadUnicodeTextFile,
// a UTF-8 mark is cut off, and text without a mark is converted from Windows-1252. UTF-8 therefore
// needs its mark to be recognised. Lines keeps its old content when the file cannot be opened,
// because it is cleared only after reading.
bool LoadCsvFile(const std::string& FileName, std::vector<std::string>& Lines, std::string* Error) {
  std::ifstream In(FileName, std::ios::binary);
  if (!In) {
    if (Error) *Error = "Cannot open " + FileName;
    return false;
  }
  std::stringstream S;
  S << In.rdbuf();
  std::string Bytes = S.str();
  // FF FE and FE FF are the UTF-16 marks for little and big endian. The size test keeps the
  // indexing in range for a file shorter than two bytes.
  if (Bytes.size() >= 2 && ((uint8_t(Bytes[0]) == 0xFF && uint8_t(Bytes[1]) == 0xFE) ||
                            (uint8_t(Bytes[0]) == 0xFE && uint8_t(Bytes[1]) == 0xFF)))
    return LoadUnicodeTextFile(FileName, Lines, Error);
  std::string Text;
  if (Bytes.size() >= 3 && Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    Text = Bytes.substr(3);
  else
    Text = Cp1252ToUtf8(Bytes);
  Lines.clear();
  size_t Start = 0;
  while (Start < Text.size()) {
    // Ends a line at LF, CR or CR LF. Blank lines are kept as empty entries, which lets
    // ProcessAnsweredLines name the file's own line numbers: "a\n\nb" gives three entries. A line
    // end at the very end of the text adds no further entry.
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    Lines.push_back(Text.substr(Start, End - Start));
    // Steps over the LF of a CR LF pair; otherwise such a line end would produce an extra empty
    // line.
    if (End < Text.size() && Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ++End;
    Start = End + 1;
  }
  return true;
}

// Makes one track section per header name, lets the track build arrange them, then records where
// each column ended up. Expects a line that IsTimingCsvHeader has accepted, since the fixed
// columns are skipped without a look at their text.
void ProcessHeader(const std::string& Line) {
  std::string Rest = Line;
  // The same eight leading fields that ProcessLine reads by position; what is left of the line are
  // section names.
  for (int I = 0; I < 8; ++I) NextToken(Rest, ",");
  std::vector<std::string> Names;
  while (!Rest.empty()) {
    std::string Name = NextToken(Rest, ",");
    std::erase(Name, '"');
    Names.push_back(Trim(Name));
  }
  std::vector<TSectionData>& List = TrackData.SectionList;
  for (size_t I = 0; I < Names.size(); ++I) {
    // Entries already in the list are reused, so a section keeps a length and a type set earlier;
    // only name, lines and active state are overwritten.
    if (List.size() < I + 1) List.resize(I + 1);
    TSectionData& S = List[I];
    S.Name = S.Alias = Names[I];
    // Neighbouring sections share a line: column 0 runs from T1 to T2, column 1 from T2 to T3. N
    // columns thus need N + 1 timing lines.
    S.StartLine = "T" + std::to_string(I + 1);
    S.EndLine = "T" + std::to_string(I + 2);
    S.Active = true;
    // ProcessLine divides the length by the speed for trap columns, so a length of zero or less
    // would give no usable time. A positive length is left alone.
    if (S.Length <= 0) S.Length = 10;
    // A name such as "SP1" makes the section a speed trap: its fields hold speeds, and it is also
    // entered in the separate trap list with the same lines.
    if (S.Name.compare(0, 2, "SP") == 0) {
      S.SectionType = "LT";
      ++TrackData.SPSections;
      TrackData.SpeedTraps.resize(static_cast<size_t>(std::max(TrackData.SPSections, 1)));
      TSectionData& Trap = TrackData.SpeedTraps.back();
      Trap.Name = S.Name;
      Trap.Alias = S.Alias;
      Trap.StartLine = S.StartLine;
      Trap.EndLine = S.EndLine;
      Trap.Active = S.Active;
    }
    // Reached with an empty type only by a new section that is no trap, since the branch above has
    // already set "LT". Sections typed earlier are not counted again.
    if (S.SectionType.empty()) {
      S.SectionType = "S";
      ++TrackData.SSections;
    }
  }
  // Drops entries left over from a longer section list, so that before the track build the list
  // matches the columns one to one.
  List.resize(Names.size());
  TrackData.Sections = static_cast<int32_t>(Names.size());
  TrackData.LSections = static_cast<int32_t>(Names.size());
  // The section lines are timing lines of the track.
  for (const TSectionData& S : List) {
    FindTimeLine(S.StartLine, true);
    FindTimeLine(S.EndLine, true);
  }
  if (!List.empty()) BuildTrackSections();
  try {
    SaveSessionInfo();
  } catch (...) {
    // Without session tables the sections still stand in the model.
  }
  // Column number and list position can differ from here on. If the build puts one section ahead
  // of the second column's, column 1 maps to entry 2. The first entry with the name wins, so two
  // columns of the same name share one section.
  ColumnSections.clear();
  for (const std::string& Name : Names) {
    int32_t Found = -1;
    for (size_t K = 0; K < List.size(); ++K)
      if (List[K].Name == Name) {
        Found = static_cast<int32_t>(K);
        break;
      }
    ColumnSections.push_back(Found);
  }
}

// For callers that have no use for the word about ignored fields.
bool ProcessLine(const std::string& Text, std::string& Error) {
  std::string Notice;
  return ProcessLine(Text, Error, Notice);
}

// Works in three steps: read and check the text, store the lap in the model, then write the log
// rows. A false result comes with Error filled in, and the caller can go on with the next line.
// Notice is set for a line whose surplus fields were left out.
bool ProcessLine(const std::string& Text, std::string& Error, std::string& Notice) {
  Notice.clear();
  std::string Rest = Text;
  std::string F[8];
  for (int I = 0; I < 8; ++I) {
    // NextToken takes the field off the front of Rest, so after eight rounds Rest holds just the
    // section fields.
    F[I] = Trim(NextToken(Rest, ","));
  }
  const std::string &Number = F[0], &Class = F[1], &Driver = F[2], &Flag = F[6], &Location = F[7];
  int32_t LapNo = 0;
  // The lap number becomes an index into LapTimes further down, so a negative or huge one has to
  // be refused before it can size that list.
  if (!TryStrToInt(F[3], LapNo) || LapNo < 0 || LapNo > kMaxImportLap) {
    Error = "lap \"" + F[3] + "\" is not a whole number from 0 to " + std::to_string(kMaxImportLap);
    return false;
  }
  const size_t Lap = static_cast<size_t>(LapNo);
  double LapSeconds = 0, Elapsed = 0;
  // Pairs each of the two time fields with the variable it fills, so that both go through the same
  // check and the same message.
  for (const auto& [Field, Seconds] : {std::pair{&F[4], &LapSeconds}, std::pair{&F[5], &Elapsed}})
    if (!ReadImportTime(*Field, *Seconds)) {
      Error = "time \"" + *Field + "\" is not a time within " + FormatFixed(kMaxImportSeconds, 0, '.') + " seconds";
      return false;
    }
  // The section fields are read before anything is changed, so a line with a
  // field that is no time leaves the model as it was.
  std::vector<std::string> Fields;
  // Empty fields are stored too, because the position in Fields is what links a value to its
  // column.
  while (!Rest.empty()) {
    std::string Field = NextToken(Rest, ",");
    std::erase(Field, '"');
    Fields.push_back(Trim(Field));
  }
  if (Fields.size() > ColumnSections.size()) {
    // A field past the header names no section: it is left out, not put
    // into whatever section the track build added at that position.
    size_t Extra = 0;
    // Only fields with content are counted, so trailing commas raise no notice. With three header
    // columns and five fields of which the last is empty, Extra is 1.
    for (size_t Column = ColumnSections.size(); Column < Fields.size(); ++Column) Extra += !Fields[Column].empty();
    Fields.resize(ColumnSections.size());
    if (Extra > 0)
      Notice = std::to_string(Extra) + (Extra == 1 ? " field" : " fields") + " beyond the header ignored.";
  }
  // A dry run over the time columns. Speed columns are passed over, since a bad speed later costs
  // just its own field, while a bad time refuses the whole line. The skip conditions have to stay
  // in step with the storing loop below, which no longer looks at the result of ReadImportTime.
  for (size_t Column = 0; Column < Fields.size(); ++Column) {
    const int32_t K = ColumnSections[Column];
    if (Fields[Column].empty() || K < 0 || static_cast<size_t>(K) >= TrackData.SectionList.size() ||
        HasLetter(TrackData.SectionList[K].SectionType, 'T'))
      continue;
    double Seconds = 0;
    if (!ReadImportTime(Fields[Column], Seconds)) {
      Error = "time \"" + Fields[Column] + "\" is not a time within " + FormatFixed(kMaxImportSeconds, 0, '.') +
              " seconds";
      return false;
    }
  }
  // The first step that may change the model, as an unknown car can be added here. Checks on the
  // line's text belong above it.
  const int32_t Index = FindCompetitor(Number, -1, true);
  if (Index < 0 || Index >= static_cast<int32_t>(LiveCompetitors.size())) {
    Error = "car \"" + Number + "\" cannot be added";
    return false;
  }
  TCompetitorInfo& C = LiveCompetitors[Index];
  // The class is looked up only when its text differs from the car's current one, which spares the
  // search on most of a car's lines.
  if (C.ClassName != Class) {
    C.ClassIndex = FindRaceClass(Class, true);
    C.ClassName = Class;
  }
  C.DriverName = Driver;
  // Adds a driver once per car. The first one becomes the LastName and later ones are appended:
  // "A", then "A/B". BestSplits afterwards replaces this by the driver of the last lap.
  if (std::none_of(C.Drivers.begin(), C.Drivers.end(), [&](const TTeamDriver& D) { return D.DisplayName == Driver; })) {
    TTeamDriver D;
    D.DisplayName = Driver;
    C.Drivers.push_back(D);
    C.LastName = C.Drivers.size() == 1 ? Driver : C.LastName + "/" + Driver;
  }
  // The car's current values follow the line just read, not the highest lap, so after the import
  // they are those of the car's last line in the file.
  C.Laps = LapNo;
  C.LapTime = TimeUnits(LapSeconds);
  C.ElapsedTime = TimeUnits(Elapsed);
  C.TrackStatus = Flag;
  C.LapStatus = Location;
  // The lap number is the index, with slot 0 for lap 0; lap 12 needs 13 entries. The reference
  // below is taken after the resize because growing the list may move its laps.
  if (C.LapTimes.size() < Lap + 1) C.LapTimes.resize(Lap + 1);
  TLapTimes& L = C.LapTimes[Lap];
  L.Lap = LapNo;
  L.LapTime = C.LapTime;
  L.ElapsedTime = C.ElapsedTime;
  L.TrackStatus = Flag;
  L.Driver = Driver;
  // Lines need not come in time order across cars, so the session's clock and flag move only
  // forward, to the line with the greatest elapsed time. RaceTime keeps the text as the file wrote
  // it.
  if (Elapsed > LiveSession.ElapsedSeconds) {
    LiveSession.ElapsedSeconds = Elapsed;
    LiveSession.RaceTime = F[5];
    LiveSession.TrackStatus = Flag;
    LiveSession.StatusText = "Finished";
  }

  const std::vector<TSectionData>& List = TrackData.SectionList;
  const size_t N = List.size();
  // Sized by the whole section list, not by the file's columns, since the entries are addressed by
  // list position. The best lists only grow here.
  L.Sections.resize(N);
  if (C.BestSectors.Sections.size() < N) C.BestSectors.Sections.resize(N);
  if (SessionBestSectors.Sections.size() < N) SessionBestSectors.Sections.resize(N);
  // The file gives section durations, not clock times, so they are laid end to end from the lap's
  // start. With a lap of 90 s ending at 200 s the start is 110 s; sections of 30 s and 35 s then
  // run 110 to 140 and 140 to 175.
  const int64_t LapStart = L.ElapsedTime - L.LapTime;
  int64_t Sum = 0;
  for (size_t Column = 0; Column < Fields.size(); ++Column) {
    const std::string& Field = Fields[Column];
    // An empty field adds nothing to Sum, so the next filled section starts where the last filled
    // one ended.
    if (Field.empty()) continue;
    const int32_t K = ColumnSections[Column];
    if (K < 0 || static_cast<size_t>(K) >= N) continue;
    const TSectionData& Sec = List[K];
    int64_t T = 0;
    if (!HasLetter(Sec.SectionType, 'T')) {
      double Seconds = 0;
      ReadImportTime(Field, Seconds);  // checked above
      T = TimeUnits(Seconds);
    } else {
      double Speed = 0;
      // An unusable speed drops this field and keeps the rest of the lap. Zero must not pass,
      // because the speed is a divisor.
      if (!TryStrToFloat(Field, Speed, SeparatorOf(Field)) || !std::isfinite(Speed) || Speed <= 0) continue;
      const int32_t Factor = TimeFactorOrOne(LiveSession.TimeFactor);
      // Length over speed gives hours, times 3600000 gives milliseconds, so both must use the same
      // unit of distance. Length 10 at speed 200 is 0.05 h, or 180000 at a factor of 1.
      const double Ms = Sec.Length / Speed * 3600000.0 * Factor;
      // Catches the huge times of very low speeds before they are rounded to an integer. Written
      // as a negation so that "not a number" is dropped too.
      if (!(Ms <= kMaxImportSeconds * 1000.0)) continue;  // this field only
      T = RoundHalfEven(Ms);
    }
    TSectionTimes& S = L.Sections[K];
    S.SectionTime = static_cast<int32_t>(T);
    S.StartElapsed = static_cast<int32_t>(LapStart + Sum);
    Sum += T;
    S.Lap = LapNo;
    S.Section = Sec.Name;
    S.ElapsedTime = S.EndElapsed = static_cast<int32_t>(LapStart + Sum);
    TSectionTimes& Best = C.BestSectors.Sections[K];
    // A stored time below 1 means there is no best yet, and a time of zero never becomes one. On a
    // tie the earlier entry stays. The session's best is looked at only when the car's own has
    // improved.
    if (T > 0 && (Best.SectionTime < 1 || Best.SectionTime > T)) {
      Best.SectionTime = static_cast<int32_t>(T);
      Best.Lap = LapNo;
      Best.Section = Sec.Name;
      TSectionTimes& Session = SessionBestSectors.Sections[K];
      if (Session.SectionTime < 1 || Session.SectionTime > T) {
        Session.SectionTime = static_cast<int32_t>(T);
        Session.Lap = LapNo;
        Session.Section = C.Number;
      }
    }
  }

  // The lap's first and last timed section that is no speed trap, among the
  // file's columns (the track build puts its own sections in between).
  auto NonTrap = [&](bool FromEnd) -> size_t {
    // Gathers the list positions of the file's columns in column order, leaving out columns
    // without a section.
    std::vector<size_t> Columns;
    for (int32_t K : ColumnSections)
      if (K >= 0 && static_cast<size_t>(K) < N) Columns.push_back(static_cast<size_t>(K));
    // Index 0 is valid only if the lap has sections; both uses test N first.
    if (Columns.empty()) return 0;
    if (FromEnd) {
      // Counts down to position 1 and leaves position 0 to the return below, which also answers
      // when the columns are all traps.
      for (size_t E = Columns.size(); E-- > 1;)
        if (!HasLetter(List[Columns[E]].SectionType, 'T')) return Columns[E];
      return Columns[0];
    }
    for (size_t E : Columns)
      if (!HasLetter(List[E].SectionType, 'T')) return E;
    return Columns.back();
  };
  // A 'P' anywhere in the location field makes this a pit lap. The status stored on the lap is
  // what the following lap checks in order to close the stop.
  if (Location.find('P') == std::string::npos) {
    L.LapStatus = "T";
    C.Status = "Active";
  } else {
    L.LapStatus = "P";
    L.FuelUsed = 0;
    C.Status = "In Pit";
    const bool Known =
        std::any_of(C.PitStopList.begin(), C.PitStopList.end(), [&](const TSectionTimes& E) { return E.Lap == LapNo; });
    if (!Known) {
      // A lap imported twice is one pit stop, not two.
      TSectionTimes Pit;
      Pit.Lap = LapNo;
      Pit.Section = "PT";
      // The stop is taken to begin where the lap's last timed section starts; without sections the
      // end of the lap is used instead. Its end is not known until the next lap is read.
      Pit.StartElapsed = N ? L.Sections[NonTrap(true)].StartElapsed : static_cast<int32_t>(L.ElapsedTime);
      Pit.Status = "P";
      Pit.TrackStatus = Flag;
      C.PitStopList.push_back(Pit);
      UpdateStint(C, Pit.StartElapsed, LapNo);
      ++C.PitStops;
      C.LastPitLap = LapNo;
    }
  }
  // The lap after a pit lap closes the stop, so a car's laps must come in ascending order: the
  // previous lap has to be stored already and its stop has to be the last in the list. A stop that
  // starts at 3500 s, followed by a first timed section ending at 3560 s, lasts 60 s. The test on
  // N protects the section access.
  if (LapNo > 1 && C.LapTimes[Lap - 1].LapStatus == "P" && !C.PitStopList.empty() && N) {
    const TSectionTimes& Out = L.Sections[NonTrap(false)];
    TSectionTimes& Pit = C.PitStopList.back();
    Pit.EndElapsed = Out.ElapsedTime;
    Pit.SectionTime = Pit.EndElapsed - Pit.StartElapsed;
    Pit.ElapsedTime = Out.ElapsedTime;
    EndStint(C, Out.ElapsedTime, LapNo);
    if (DbTable* T = Usable(SectionLogTable))
      Insert(T, {{"SessionCode", DbValue(LiveSession.SessionCode)},
                 {"Number", DbValue(C.Number)},
                 {"Driver", DbValue(C.DriverName)},
                 {"Section", DbValue("PIT")},
                 {"ElapsedTime", DbValue(int64_t(Out.ElapsedTime))},
                 {"TOD", DbValue(Out.TOD)},
                 {"SectionTime", DbValue(int64_t(Pit.SectionTime))},
                 {"Lap", DbValue(LapNo)},
                 {"Status", DbValue(Pit.Status)},
                 {"TrackStatus", DbValue(L.TrackStatus)}});
  }
  // Zero lap times are ignored and a tie keeps the earlier lap. BestLap is assigned before the
  // lap's crossings are filled in below.
  if (C.LapTime > 0 && (C.FastTime < 1 || C.FastTime > C.LapTime)) {
    C.FastTime = C.LapTime;
    C.FastLap = LapNo;
    C.BestLap = L;
  }
  // The lap row, the section and crossing rows and the lap's Crossings list all hang on the
  // session log being usable. FastTime and FastLap go in as they stand after this lap.
  if (DbTable* T = Usable(SessionLogTable)) {
    Insert(T, {{"SessionCode", DbValue(LiveSession.SessionCode)},
               {"Number", DbValue(C.Number)},
               {"Driver", DbValue(C.DriverName)},
               {"Class", DbValue(C.ClassName)},
               {"Laps", DbValue(LapNo)},
               {"ElapsedTime", DbValue(C.ElapsedTime)},
               {"LapStatus", DbValue(L.LapStatus)},
               {"TOD", DbValue(C.TOD)},
               {"LapTime", DbValue(C.LapTime)},
               {"FastTime", DbValue(C.FastTime)},
               {"FastLap", DbValue(C.FastLap)},
               {"TrackStatus", DbValue(Flag)},
               {"TimeStamp", DbValue(Now())}});
    // Addressed by the index of the timing line, not of the section, so it is sized by TimeLines.
    L.Crossings.resize(TrackData.TimeLines.size());
    DbTable* Sections = Usable(SectionLogTable);
    DbTable* Crossings = Usable(LineCrossingLogTable);
    for (size_t K = 0; K < N; ++K) {
      const TSectionTimes& S = L.Sections[K];
      // A section without a time (the export writes 0.000 for it) was not
      // crossed: no row and no crossing for it.
      if (S.ElapsedTime <= 0 || S.SectionTime <= 0) continue;
      // A section row that cannot be written is dropped by itself; the crossing of the same
      // section and the remaining sections still follow.
      try {
        if (Sections)
          Insert(Sections, {{"SessionCode", DbValue(LiveSession.SessionCode)},
                            {"Number", DbValue(C.Number)},
                            {"Driver", DbValue(C.DriverName)},
                            {"Section", DbValue(List[K].Name)},
                            {"ElapsedTime", DbValue(int64_t(S.ElapsedTime))},
                            {"TOD", DbValue(S.TOD)},
                            {"SectionTime", DbValue(int64_t(S.SectionTime))},
                            {"Lap", DbValue(LapNo)},
                            {"Status", DbValue(S.Status)},
                            {"TrackStatus", DbValue(L.TrackStatus)}});
      } catch (...) {
      }
      // A section ends when the car crosses its end line, so the section's elapsed time is also
      // the time of that crossing. A line missing from the track leaves the model entry out, while
      // the row below names the line by its text.
      const int32_t Line = FindTimeLine(List[K].EndLine, false);
      if (Line >= 0 && static_cast<size_t>(Line) < L.Crossings.size()) {
        TCrossingInfo& X = L.Crossings[Line];
        X.Car = C.Number;
        X.ElapsedTime = S.ElapsedTime;
        X.TOD = S.TOD;
        X.TrackStatus = L.TrackStatus;
        X.CrossingStatus = Location;
        X.Lap = LapNo;
        X.TimeLine = List[K].EndLine;
      }
      try {
        if (Crossings)
          Insert(Crossings, {{"SessionCode", DbValue(LiveSession.SessionCode)},
                             {"Number", DbValue(C.Number)},
                             {"TimeLine", DbValue(List[K].EndLine)},
                             {"Source", DbValue("C")},
                             {"ElapsedTime", DbValue(int64_t(S.ElapsedTime))},
                             {"TOD", DbValue(S.TOD)},
                             {"TrackStatus", DbValue(L.TrackStatus)},
                             {"CrossingStatus", DbValue(Location)},
                             {"Driver", DbValue(C.DriverName)},
                             {"Lap", DbValue(LapNo)}});
      } catch (...) {
      }
    }
  }
  return true;
}

// Compares only the leading part, because the section names that follow differ from track to
// track. A line shorter than the fixed header simply compares unequal.
bool IsTimingCsvHeader(const std::string& Line) {
  return Line.compare(0, kCsvImportHeader.size(), kCsvImportHeader) == 0;
}

std::string AskSessionType(IUserPrompts& Prompts) {
  std::string Before;
  {
    // The lock covers just the reading of the run type. It is released before the prompt opens, so
    // nothing waits for it while the user is thinking.
    Guard Lock(FeedBufferLock);
    Before = LiveSession.RunType;
  }
  return Prompts.InputBox("Session Type", "Please enter Session Type. P=Practice, T=Test, Q=Qualifying, R=Race",
                          Before);
}

TCsvProcessResult ProcessCsvLines(const std::vector<std::string>& Lines, IUserPrompts& Prompts,
                                  const std::function<void(const std::string& Caption)>& Progress) {
  // With an unknown header no question is asked and the session stays as it is; the lines come
  // back unchanged for display.
  if (Lines.empty() || !IsTimingCsvHeader(Lines[0])) {
    Prompts.ShowMessage("Could not identify Report Type");
    TCsvProcessResult R;
    R.Output = Lines;
    return R;
  }
  return ProcessAnsweredLines(Lines, AskSessionType(Prompts), Progress);
}

// The import itself, for callers that already have the answer. It checks the header again because
// it can be called without ProcessCsvLines, and holds the lock from the first change to the last.
TCsvProcessResult ProcessAnsweredLines(const std::vector<std::string>& Lines, const std::string& Answer,
                                       const std::function<void(const std::string& Caption)>& Progress) {
  TCsvProcessResult R;
  R.Output = Lines;
  if (Lines.empty() || !IsTimingCsvHeader(Lines[0])) return R;
  Guard Lock(FeedBufferLock);
  TSessionInfo& S = LiveSession;
  const std::string Before = S.RunType;
  // Only the exact capitals R, Q and P are taken. Anything else, a lower case "r" or an empty
  // answer included, becomes a test session.
  S.RunType = Answer == "R" || Answer == "Q" || Answer == "P" ? Answer : "T";
  // A name already given survives as long as the type stays the same; a change of type replaces it
  // by the standard name.
  if (S.RunName.empty() || S.RunType != Before)
    S.RunName = S.RunType == "R" ? "Race" : S.RunType == "Q" ? "Qualifying" : S.RunType == "P" ? "Practice" : "Test";
  // The second character of the code carries the run type: "1P03" becomes "1R03" for a race. This
  // has to happen before the first line is processed, because the rows store the code.
  if (S.SessionCode.size() >= 2) S.SessionCode[1] = S.RunType[0];
  // Lap and section rows of an earlier import would otherwise stand beside the new ones and be
  // counted again by the passes.
  EmptyTable(SessionLogTable);
  EmptyTable(SectionLogTable);
  // A database the pump writes per drain gets the import's rows in one go.
  std::unique_ptr<DbTransaction> Transaction;
  if (SessionDatabase && SessionDatabase->IsOpen()) Transaction = std::make_unique<DbTransaction>(*SessionDatabase);
  ProcessHeader(Lines[0]);
  const size_t Count = Lines.size();
  std::string Caption;
  std::vector<std::string> Skipped;
  for (size_t I = 1; I < Count; ++I) {
    if (!Trim(Lines[I]).empty()) {
      std::string Error, Notice;
      if (!ProcessLine(Lines[I], Error, Notice))
        Skipped.push_back("Line " + std::to_string(I + 1) + ": " + Error + "; skipped.");
      else if (!Notice.empty())
        Skipped.push_back("Line " + std::to_string(I + 1) + ": " + Notice);
    }
    // Reports every tenth line, blank ones included. Line index 50 of 200 shows 25.0 or 25,0
    // percent, depending on the locale.
    if (I % 10 == 0) {
      Caption = "Processing CSV File " + Percent(double(I) / Count * 100, 1) + "%";
      if (Progress) Progress(Caption);
    }
  }
  Caption = "Processing CSV File " + Percent(100.0, 1) + "%";
  if (Progress) Progress(Caption);
  if (Transaction) Transaction->Commit();
  // The result reads: header, final caption, two blank lines, the data lines, then the messages on
  // skipped lines and ignored fields. The header check above guarantees that there is a first line
  // to insert behind.
  R.Output.insert(R.Output.begin() + 1, {Caption, "", ""});
  R.Output.insert(R.Output.end(), Skipped.begin(), Skipped.end());
  R.SessionCode = S.SessionCode;
  R.RaceRank = S.RunType == "R";
  UpdateClassRanks();
  R.Processed = true;
  return R;
}

namespace {

// One row of any of the three log tables. The Has flags keep a NULL apart from a stored 0; fields
// the table does not supply stay at 0.
struct TRow {
  int64_t RowId = 0;
  int64_t TOD = 0;
  std::string Number, TrackStatus;
  int32_t Lap = 0;
  bool HasLap = false, HasTOD = false, HasTrackStatus = false;
  int64_t SectionTime = 0, ElapsedTime = 0, LapTime = 0, GapOnTrack = 0;
  bool HasSectionTime = false, HasElapsed = false;
};

// The rows of a table in (First, Second) order, filtered by a bound
// condition; the sort index is made on first use.
std::vector<TRow> Rows(DbTable& T, const std::string& First, const std::string& Second, const std::string& Where,
                       const std::vector<DbValue>& Params, const std::string& LapColumn) {
  // Where may use ?1 and so on for the entries of Params; an empty Where selects the whole table.
  // Names passed as First and Second must be columns of T.
  FindOrCreateSortIndex(First, Second, T);
  // The tables differ in their columns, and naming one that is absent would fail the query. The
  // last case serves the crossing log.
  const std::string Extra = T.TableName() == "SectionLog"   ? ", SectionTime, ElapsedTime, TrackStatus"
                            : T.TableName() == "SessionLog" ? ", ElapsedTime, LapTime, TrackStatus, GapOnTrack"
                                                            : ", ElapsedTime, TrackStatus";
  // The lap column is called "Laps" in the session log and "Lap" in the other two, so it is
  // renamed to LapNo for one common reader. The closing rowid keeps rows with equal times in a
  // fixed order.
  DbQuery Q(T.Database(), "SELECT rowid AS RowKey, TOD, Number, " + LapColumn + " AS LapNo" + Extra + " FROM " +
                              DbQuoteIdentifier(T.TableName()) + (Where.empty() ? "" : " WHERE " + Where) +
                              " ORDER BY " + DbQuoteIdentifier(First) + ", " + DbQuoteIdentifier(Second) + ", rowid");
  Q.SetParams(Params);
  Q.Open();
  std::vector<TRow> Out;
  for (Q.First(); !Q.Eof(); Q.Next()) {
    TRow R;
    R.RowId = Q.FieldByName("RowKey").AsInt64();
    R.HasTOD = !Q.FieldByName("TOD").IsNull();
    R.TOD = Q.FieldByName("TOD").AsInt64();
    R.Number = Q.FieldByName("Number").AsString();
    R.HasLap = !Q.FieldByName("LapNo").IsNull();
    R.Lap = Q.FieldByName("LapNo").AsInt32();
    R.HasElapsed = !Q.FieldByName("ElapsedTime").IsNull();
    R.ElapsedTime = Q.FieldByName("ElapsedTime").AsInt64();
    R.HasTrackStatus = !Q.FieldByName("TrackStatus").IsNull();
    R.TrackStatus = Q.FieldByName("TrackStatus").AsString();
    if (Q.HasField("SectionTime")) {
      R.HasSectionTime = !Q.FieldByName("SectionTime").IsNull();
      R.SectionTime = Q.FieldByName("SectionTime").AsInt64();
    }
    if (Q.HasField("LapTime")) R.LapTime = Q.FieldByName("LapTime").AsInt64();
    if (Q.HasField("GapOnTrack")) R.GapOnTrack = Q.FieldByName("GapOnTrack").AsInt64();
    Out.push_back(std::move(R));
  }
  // The rows are held in memory and the query is closed before returning, which lets the passes
  // update the same table while they walk the result.
  Q.Close();
  return Out;
}

// Changes one row, found by its rowid. The columns take the marks 1 to n and the rowid takes n +
// 1, so with two columns the condition reads "rowid = ?3". That is why RowId is added to Values
// last.
void Update(DbTable& T, int64_t RowId, const std::vector<std::pair<const char*, DbValue>>& Columns) {
  std::string Set;
  std::vector<DbValue> Values;
  for (size_t I = 0; I < Columns.size(); ++I) {
    Set += (I ? ", " : "") + DbQuoteIdentifier(Columns[I].first) + " = ?" + std::to_string(I + 1);
    Values.push_back(Columns[I].second);
  }
  Values.push_back(DbValue(RowId));
  T.Database()->Execute("UPDATE " + DbQuoteIdentifier(T.TableName()) + " SET " + Set + " WHERE rowid = ?" +
                            std::to_string(Columns.size() + 1),
                        Values);
}

int64_t Count(DbTable& T) {
  // COUNT yields a row even for an empty table, so the value is read without an end test.
  DbQuery Q(T.Database(), "SELECT COUNT(*) AS N FROM " + DbQuoteIdentifier(T.TableName()));
  Q.Open();
  const int64_t N = Q.FieldByName("N").AsInt64();
  Q.Close();
  return N;
}

// Number of rows between two captions, about one percent of the total. 1000 rows give 10, and 250
// give 2 because the half rounds to the even number. The minimum of 1 keeps the callers' modulo
// from dividing by zero.
size_t Step(size_t Rows) { return std::max<size_t>(1, static_cast<size_t>(RoundHalfEven(Rows / 100.0))); }

void MinimumGap(TLapTimes& Lap, int64_t Gap) {
  // A stored 0 means no gap yet. Gaps of zero or less are ignored, so they cannot hide a real
  // smallest gap.
  if (Gap > 0 && (Lap.MinimumGap == 0 || Lap.MinimumGap > Gap)) Lap.MinimumGap = static_cast<int32_t>(Gap);
}

// Holds the log and the clock shared by the passes over one import. Passes and caption callback
// are kept as references, so the caller's objects must outlive this one.
class TApply {
 public:
  TApply(const TImportPasses& P, const std::function<void(const std::string&)>& C) : FP(P), FCaption(C) {}

  void Log(const std::string& Line) { FLog.push_back(Line); }
  void Caption(const std::string& Text) {
    if (FCaption) FCaption(Text);
  }
  // Asks the caller whether a pass may go on; without a callback it does. Since it is asked row by
  // row, a stop leaves the rows done so far changed, and the pass still writes its closing caption
  // and log line.
  bool Keep(const char* Pass) const { return !FP.Keep || FP.Keep(Pass); }

  void Recalculate();
  std::vector<std::string> FLog;

 private:
  void BestSplits();
  void CrossingPass();
  void SectionPass();
  void LapPass();
  void RaceRankPass();

  const TImportPasses& FP;
  const std::function<void(const std::string&)>& FCaption;
  Clock::time_point FStart = Clock::now();
};

// Replaces the cars' competitor rows, then goes through the held laps for section bests and
// derives the optimal, fastest and second fastest laps. Works on the model, so it runs whichever
// passes are chosen.
void TApply::BestSplits() {
  const size_t N = TrackData.SectionList.size();
  DbTable* Competitors = Usable(CompetitorsTable);
  for (size_t I = 0; I < LiveCompetitors.size(); ++I) {
    TCompetitorInfo& C = LiveCompetitors[I];
    if (Competitors) {
      try {
        const std::string Full = Trim(C.FirstName + " " + C.LastName);
        const std::string Short = C.FirstName.empty() ? Trim(C.LastName) : Full;
        // Deleting first leaves one row per car and session however often the import is applied.
        Competitors->Database()->Execute(
            "DELETE FROM " + DbQuoteIdentifier(Competitors->TableName()) + " WHERE SessionCode = ?1 AND Number = ?2",
            {DbValue(LiveSession.SessionCode), DbValue(C.Number)});
        Insert(Competitors, {{"SessionCode", DbValue(LiveSession.SessionCode)},
                             {"Number", DbValue(C.Number)},
                             {"ShortName", DbValue(Short)},
                             {"FullName", DbValue(Full)},
                             {"FirstName", DbValue(C.FirstName)},
                             {"LastName", DbValue(C.LastName)},
                             {"StartPosition", DbValue(C.StartPosition)},
                             {"TeamName", DbValue(C.TeamName)}});
      } catch (...) {
      }
    }
    C.BestSectors.Sections.resize(N);
    // Only laps that hold data have sections or crossings to look at.
    C.LapTimes.ForEachHeld([&](size_t J, TLapTimes& L) {
      for (size_t K = 0; K < L.Sections.size() && K < N; ++K) {
        const TSectionTimes& S = L.Sections[K];
        TSectionTimes& Best = C.BestSectors.Sections[K];
        if (!(Best.SectionTime == 0 || (S.SectionTime > 0 && S.SectionTime < Best.SectionTime))) continue;
        if (SessionBestSectors.Sections.size() < K + 1) SessionBestSectors.Sections.resize(K + 1);
        auto Take = [&](TSectionTimes& B) {
          B.SectionTime = S.SectionTime;
          B.Lap = static_cast<int32_t>(J);
          B.Section = TrackData.SectionList[K].Name;
          B.ElapsedTime = S.ElapsedTime;
          B.TOD = S.TOD;
          B.StartElapsed = S.StartElapsed;
          B.EndElapsed = S.EndElapsed;
          B.TrackStatus = S.TrackStatus;
        };
        Take(Best);
        TSectionTimes& Session = SessionBestSectors.Sections[K];
        if (Session.SectionTime == 0 || Session.SectionTime > S.SectionTime) Take(Session);
      }
      // Crossings with a time of day are timed again from the start; the
      // import's crossings carry none and keep their elapsed times.
      if (LiveSession.StartTime > 0)
        for (TCrossingInfo& X : L.Crossings)
          if (X.TOD > 0) X.ElapsedTime = X.TOD - LiveSession.StartTime;
    });
    // Laps is used as an index here, so a car without laps or with a missing last lap is left out
    // of the lap ranking.
    if (C.Laps > 0 && static_cast<size_t>(C.Laps) < C.LapTimes.size()) {
      C.LastName = C.LapTimes[C.Laps].Driver;
      C.BestSectors.LapTime = OptimalLapTime(C.BestSectors);
      BuildLapTimeOrder(C.LapsByTime, C.LapTimes);
      const TLapTimeOrder& ByTime = C.LapsByTime;
      // Walks past laps without a time at the front of the order. For 0, 0, 91, 93 it stops at
      // place 2; if no lap has a time it falls back to place 0.
      size_t First = 0;
      while (First < ByTime.size() && ByTime.TimeAt(First) <= 0) ++First;
      if (First == ByTime.size()) First = 0;
      C.FastLap = LapAtPlace(ByTime, C.LapTimes, First).Lap;
      C.FastTime = ByTime.TimeAt(First);
      if (C.FastLap >= 0 && static_cast<size_t>(C.FastLap) < C.LapTimes.size()) C.BestLap = C.LapTimes[C.FastLap];
      // Finds the place of the fastest time again and takes the one after it. A second lap of
      // equal time counts as second best: 0, 91, 91, 93 gives 91.
      size_t Nth = 0;
      while (Nth < ByTime.size() && ByTime.TimeAt(Nth) < C.FastTime) ++Nth;
      if (Nth + 1 < ByTime.size()) {
        C.SecondBestLap = LapAtPlace(ByTime, C.LapTimes, Nth + 1).Lap;
        C.SecondBestTime = ByTime.TimeAt(Nth + 1);
      }
    }
  }
}

// Goes line by line through the crossings in time order and stores how long after the previous car
// each one came, both in the row and in the car's lap. It also feeds the lap's smallest gap, which
// LapPass writes out later.
void TApply::CrossingPass() {
  DbTable* T = Usable(LineCrossingLogTable);
  if (!FP.Crossings || !T) return;
  const size_t Lines = TrackData.TimeLines.size();
  for (size_t Line = 0; Line < Lines; ++Line) {
    const std::string Name = TrackData.TimeLines[Line].Name;
    Caption("Applying GapOnTrack to " + Name);
    const std::vector<TRow> All = Rows(*T, "TimeLine", "TOD", "TimeLine = ?1", {DbValue(Name)}, "Lap");
    const size_t Every = Step(All.size());
    int64_t Previous = 0;
    for (size_t R = 0; R < All.size() && Keep("Crossings"); ++R) {
      const TRow& Row = All[R];
      // Previous starts at 0 for each line, so the first row gets its whole time of day. Times of
      // 1000, 1450 and 1600 give gaps of 1000, 450 and 150.
      const int64_t Gap = Row.TOD - Previous;
      Update(*T, Row.RowId, {{"GapOnTrack", DbValue(Gap)}});
      if (TCompetitorInfo* C = Row.HasLap ? Car(Row.Number) : nullptr; C && Row.Lap >= 0) {
        // The table may name a lap beyond those the model holds, so both lists are grown before
        // they are indexed.
        if (C->LapTimes.size() < size_t(Row.Lap) + 1) C->LapTimes.resize(size_t(Row.Lap) + 1);
        TLapTimes& L = C->LapTimes[Row.Lap];
        if (L.Crossings.size() < Lines) L.Crossings.resize(Lines);
        L.Crossings[Line].GapOnTrack = Gap;
        MinimumGap(L, Gap);
      }
      Previous = Row.TOD;
      if ((R + 1) % Every == 0)
        Caption("Applying GapOnTrack to TL: " + Name + " (" + std::to_string(Line + 1) + "/" + std::to_string(Lines) +
                ") [" + Percent(double(R + 1) / All.size() * 100, 0) + "%]");
    }
    Log("GapOnTrack for TimeLine: " + Name + " complete, " + std::to_string(All.size()) + " crossings.");
  }
  Caption("GapOnTrack applied to TimeLines");
  Log("GapOnTrack applied to " + std::to_string(Lines) + " Timelines, " + std::to_string(Count(*T)) + " records. (" +
      Since(FStart) + " s.)");
}

// Does for the sections what CrossingPass does for the lines, and also recognises pit stops from
// rows of the pit section. It has to run before LapPass, which counts the laps marked "P" here.
void TApply::SectionPass() {
  DbTable* T = Usable(SectionLogTable);
  if (!FP.Sections || !T) return;
  const size_t N = TrackData.SectionList.size();
  // Kept across rows and sections: a row without a track status is judged by the last one read.
  std::string Status;
  for (size_t S = 0; S < N; ++S) {
    const std::string Name = TrackData.SectionList[S].Name;
    Caption("Applying GapOnTrack to " + Name);
    const std::vector<TRow> All = Rows(*T, "Section", "TOD", "Section = ?1", {DbValue(Name)}, "Lap");
    const size_t Every = Step(All.size());
    int64_t Previous = 0;
    for (size_t R = 0; R < All.size() && Keep("Sections"); ++R) {
      const TRow& Row = All[R];
      const int64_t Gap = Row.TOD - Previous;
      Previous = Row.TOD;
      Update(*T, Row.RowId, {{"GapOnTrack", DbValue(Gap)}});
      TCompetitorInfo* C = Row.HasLap ? Car(Row.Number) : nullptr;
      if (C && Row.Lap >= 0) {
        if (C->LapTimes.size() < size_t(Row.Lap) + 1) C->LapTimes.resize(size_t(Row.Lap) + 1);
        TLapTimes& L = C->LapTimes[Row.Lap];
        if (L.Sections.size() < N) L.Sections.resize(N);
        L.Sections[S].GapOnTrack = static_cast<int32_t>(Gap);
        MinimumGap(L, Gap);
      }
      if (Row.HasTrackStatus) Status = Row.TrackStatus;
      // A pit section without a time is no pass through the pit lane.
      const bool Crossed = !Row.HasSectionTime || Row.SectionTime > 0;
      if (FP.PitStops && Name == PitSectionName && C && Crossed && !Status.empty() &&
          (Status[0] == 'G' || Status[0] == 'R' || Status[0] == 'Y')) {
        // With the pit lines in order the row already carries the number of the following lap, so
        // a row of lap 12 marks lap 11; otherwise it marks lap 12.
        const int32_t PitLap = TrackData.PitLinesInOrder ? Row.Lap - 1 : Row.Lap;
        if (PitLap > 0 && static_cast<size_t>(PitLap) < C->LapTimes.size()) {
          C->LapTimes[PitLap].LapStatus = "P";
          C->LapTimes[PitLap].FuelUsed = 0;
        }
        // The list is matched by lap number, so a stop that ProcessLine has already recorded is
        // not entered twice.
        if (std::none_of(C->PitStopList.begin(), C->PitStopList.end(),
                         [&](const TSectionTimes& E) { return E.Lap == PitLap; })) {
          TSectionTimes E;
          E.Lap = PitLap;
          E.Section = PitSectionName;
          if (Row.HasSectionTime) E.SectionTime = static_cast<int32_t>(Row.SectionTime);
          if (Row.HasElapsed) E.ElapsedTime = E.EndElapsed = static_cast<int32_t>(Row.ElapsedTime);
          if (Row.HasTOD) E.TOD = Row.TOD;
          // The entry time is the exit time less the duration, so it can be set only when the row
          // has both.
          if (Row.HasElapsed && Row.HasSectionTime)
            E.StartElapsed = static_cast<int32_t>(Row.ElapsedTime - Row.SectionTime);
          E.Status = "In Pit";
          if (Row.HasTrackStatus) E.TrackStatus = Row.TrackStatus;
          C->PitStopList.push_back(E);
        }
      }
      if ((R + 1) % Every == 0)
        Caption("Applying GapOnTrack to SECT: " + Name + " (" + std::to_string(S + 1) + "/" + std::to_string(N) +
                ") [" + Percent(double(R + 1) / All.size() * 100, 0) + "%]");
    }
    Log("GapOnTrack for Section: " + Name + " complete, " + std::to_string(All.size()) + " sections. (" +
        Since(FStart) + " s.)");
  }
  Caption("GapOnTrack applied to Sections");
  Log("GapOnTrack applied to " + std::to_string(N) + " Sections, " + std::to_string(Count(*T)) + " records. (" +
      Since(FStart) + " s.)");
}

// Replays the session row by row in time order, so that each row receives the pit count, fastest
// lap and rank as they stood at that crossing, not the final ones.
void TApply::LapPass() {
  DbTable* T = Usable(SessionLogTable);
  if (!FP.Laps || !T) return;
  Caption("Applying GapOnTrack to Lap Crossings");
  for (TCompetitorInfo& C : LiveCompetitors) {
    // The totals left by the import and by BestSplits are cleared, because the replay builds them
    // up again from zero and would otherwise count pit stops twice.
    C.PitStops = C.LastPitLap = 0;
    C.FastLap = 0;
    C.FastTime = 0;
    C.Laps = 0;
    C.ElapsedTime = C.LapTime = 0;
    C.SecondBestTime = 0;
    C.SecondBestLap = 0;
  }
  const std::vector<TRow> All = Rows(*T, "TOD", "ElapsedTime", "", {}, "Laps");
  const size_t Every = Step(All.size());
  int64_t Previous = 0;
  for (size_t R = 0; R < All.size() && Keep("Laps/PQRank"); ++R) {
    const TRow& Row = All[R];
    const int64_t Gap = Row.TOD - Previous;
    std::vector<std::pair<const char*, DbValue>> Set = {{"GapOnTrack", DbValue(Gap)}};
    TCompetitorInfo* C = Car(Row.Number);
    // A row whose car or lap is not in the model still gets its gap, but none of the other values.
    if (C && Row.HasLap && Row.Lap >= 0 && static_cast<size_t>(Row.Lap) < C->LapTimes.size()) {
      const int32_t LapNo = Row.Lap;
      TLapTimes& L = C->LapTimes[LapNo];
      if (L.LapStatus == "P") {
        ++C->PitStops;
        C->LastPitLap = LapNo;
        Set.push_back({"LapStatus", DbValue("P")});
        Set.push_back({"Status", DbValue("In Pit")});
      } else {
        Set.push_back({"LapStatus", DbValue("T")});
        Set.push_back({"Status", DbValue("Active")});
      }
      Set.push_back({"PitStops", DbValue(C->PitStops)});
      Set.push_back({"LastPitLap", DbValue(C->LastPitLap)});
      C->Laps = LapNo;
      C->LapTime = L.LapTime;
      C->ElapsedTime = L.ElapsedTime;
      if (!(C->PrevBestTime > L.LapTime) && (C->FastTime == 0 || (L.LapTime > 0 && L.LapTime < C->FastTime))) {
        // The old fastest lap has to move to second place before it is overwritten.
        C->SecondBestLap = C->FastLap;
        C->SecondBestTime = C->FastTime;
        C->FastLap = LapNo;
        C->FastTime = L.LapTime;
      }
      // Rebuilt for each row so that the rank read next belongs to this moment of the race. This
      // makes it the costly step of the pass.
      BuildOverallScoreboard();
      L.Rank = C->Rank;
      L.GapOnTrack = static_cast<int32_t>(Gap);
      // Prefers the smallest gap that the crossing and section passes found for the lap; if there
      // is none, the gap at the lap line is used.
      Set.push_back({"MinimumGap", DbValue(int64_t(L.MinimumGap >= 1 ? L.MinimumGap : L.GapOnTrack))});
      Set.push_back({"Rank", DbValue(C->Rank)});
      Set.push_back({"FastLap", DbValue(C->FastLap)});
      Set.push_back({"FastTime", DbValue(C->FastTime)});
    }
    // A row without a time of day is no base for the next gap, so the last known time stays.
    if (Row.HasTOD) Previous = Row.TOD;
    Update(*T, Row.RowId, Set);
    if ((R + 1) % Every == 0)
      Caption("Applying GapOnTrack to Lap Crossings [" + Percent(double(R + 1) / All.size() * 100, 0) + "%]");
  }
  Caption("GapOnTrack applied to Lap Crossings");
  Log("GapOnTrack applied to " + std::to_string(Count(*T)) + " Lap Crossings. (" + Since(FStart) + " s.)");
}

// Ranks the cars lap by lap in the order in which they completed the lap, and writes rank, class
// rank, time behind the leader and laps led.
void TApply::RaceRankPass() {
  DbTable* T = Usable(SessionLogTable);
  if (!FP.RaceRank || !T) return;
  Caption("Calculating Race Rank for each completed lap");
  for (TCompetitorInfo& C : LiveCompetitors) C.LapsLed = 0;
  int32_t LeaderLaps = 0;
  // Place 1 holds the leader and entry 0 is not used, hence the test for more than one entry. Laps
  // beyond the leader's count get no rank; with a count of 0 no lap is selected, so the percentage
  // below never divides by zero.
  if (PositionOrder.size() > 1) {
    const int32_t I = PositionOrder[1].CompetitorIndex;
    if (I >= 0 && I < static_cast<int32_t>(LiveCompetitors.size())) LeaderLaps = LiveCompetitors[I].Laps;
  }
  std::vector<int32_t> ClassCount(ClassList.size());
  // Only the laps that have rows: a file naming a late lap costs its rows,
  // not one query per lap before it.
  std::vector<int32_t> Laps;
  {
    // Uses the same time condition as the row query below, so a lap is listed only if it has rows
    // to rank.
    DbQuery Q(T->Database(), "SELECT DISTINCT Laps FROM " + DbQuoteIdentifier(T->TableName()) +
                                 " WHERE Laps >= 1 AND Laps <= ?1 AND ElapsedTime >= LapTime ORDER BY Laps");
    Q.SetParams({DbValue(LeaderLaps)});
    Q.Open();
    for (Q.First(); !Q.Eof(); Q.Next()) Laps.push_back(Q.FieldByName("Laps").AsInt32());
    Q.Close();
  }
  bool Stopped = false;
  for (size_t N = 0; N < Laps.size() && !Stopped; ++N) {
    const int32_t Lap = Laps[N];
    // Class places start again for every lap. With classes A, B, A in order of finish, the class
    // ranks are 1, 1 and 2.
    std::fill(ClassCount.begin(), ClassCount.end(), 0);
    const std::vector<TRow> All =
        Rows(*T, "TOD", "ElapsedTime", "Laps = ?1 AND ElapsedTime >= LapTime", {DbValue(Lap)}, "Laps");
    // The first row in time order is the leader. Elapsed times of 5000, 5200 and 5900 put the cars
    // 0, 200 and 900 behind.
    const int64_t LeaderTime = All.empty() ? 0 : All[0].ElapsedTime;
    for (size_t R = 0; R < All.size(); ++R) {
      if (!Keep("Race Rank")) {
        // The break leaves only the inner loop; the flag ends the loop over the laps as well.
        Stopped = true;
        break;
      }
      const TRow& Row = All[R];
      const int32_t Rank = static_cast<int32_t>(R + 1);
      std::vector<std::pair<const char*, DbValue>> Set = {{"Rank", DbValue(Rank)},
                                                          {"TimeBPrec", DbValue(Row.GapOnTrack)},
                                                          {"TimeBLeader", DbValue(Row.ElapsedTime - LeaderTime)}};
      if (TCompetitorInfo* C = Car(Row.Number)) {
        if (static_cast<size_t>(Lap) < C->LapTimes.size()) {
          TLapTimes& L = C->LapTimes[Lap];
          L.Rank = Rank;
          if (C->ClassIndex >= 0 && C->ClassIndex < static_cast<int32_t>(ClassCount.size())) {
            L.ClassRank = ++ClassCount[C->ClassIndex];
            Set.push_back({"ClassRank", DbValue(L.ClassRank)});
          }
        }
        // A running count: each row stores the laps its car had led up to and including that lap.
        if (Rank == 1) ++C->LapsLed;
        Set.push_back({"LapsLed", DbValue(C->LapsLed)});
        Set.push_back({"StartPosition", DbValue(C->StartPosition)});
      }
      Update(*T, Row.RowId, Set);
    }
    Caption("Applying Rank to Lap Crossings [" + Percent(double(Lap) / LeaderLaps * 100, 1) + "%]");
  }
  Caption("Rank applied to Lap Crossings");
  Log("Rank applied to " + std::to_string(Count(*T)) + " Lap Crossings. (" + Since(FStart) + " s.)");
}

// Restarts the clock, so the seconds in the log count from here and add up across the passes
// rather than timing each one separately.
void TApply::Recalculate() {
  FStart = Clock::now();
  Log("Calculate BestSplits.");
  BestSplits();
  Log("Competitor BestSplits populated. (" + Since(FStart) + " s.)");
  // Comes after BestSplits, because the optimal lap is put together from the session's finished
  // section bests.
  SessionBestSectors.LapTime = OptimalLapTime(SessionBestSectors);
  Log("OptimalLap populated. (" + Since(FStart) + " s.)");
  CrossingPass();
  SectionPass();
  LapPass();
  RaceRankPass();
  // The passes rewrote the cars' older laps in place.
  for (auto& C : LiveCompetitors) ForgetLapScans(C);
}

}  // namespace

// Builds for example "Cup_Race_1R03.abs" from event, run and code. Only the name is cleaned; the
// folder is put in front as it is and so must end in a separator.
std::string SessionDatabaseFileName() {
  return DatabasesFolder +
         CleanFileName(LiveSession.EventName + "_" + LiveSession.RunName + "_" + LiveSession.SessionCode + ".abs");
}

// Looks at the file name alone, not the folder. The second name it accepts is the program's with
// its extension exchanged, so "app" gives "app.abs".
bool IsStartupDatabase(const std::string& FileName) {
  const std::string Name = std::filesystem::path(FileName).filename().string();
  const std::string Program = std::filesystem::path(ProgramName()).replace_extension(".abs").string();
  return SameText(Name, "database.abs") || SameText(Name, Program);
}

// Second stage of an import, run once the lines are in the model and the tables. Returns the log
// for display and reports progress through Caption.
std::vector<std::string> ApplyImport(const TImportPasses& Passes,
                                     const std::function<void(const std::string& Caption)>& Caption) {
  Guard Lock(FeedBufferLock);
  const Clock::time_point Start = Clock::now();
  TApply A(Passes, Caption);
  A.Log("Finalizing Import...");
  A.Caption("Finalizing Import.");
  ViewCompetitors = &LiveCompetitors;
  ViewScoreboard = &PositionOrder;
  ViewSession = LiveSession;
  UpdateClassRankAll();
  // Needed ahead of the passes: RaceRankPass takes the leader from PositionOrder even when the lap
  // pass is switched off.
  BuildOverallScoreboard();
  BuildBestLapScoreboard();
  {
    std::unique_ptr<DbTransaction> Transaction;
    // The surrounding block ends the transaction before the database file may be closed and
    // renamed further down.
    if (SessionDatabase && SessionDatabase->IsOpen()) Transaction = std::make_unique<DbTransaction>(*SessionDatabase);
    A.Recalculate();
    ForgetSectionBests();  // the import wrote the cars' best laps and optimal laps
    A.Log("Finalize Import. (" + Since(Start) + " s.)");
    // Built again because the passes have changed the laps and best times that the first boards
    // rested on.
    BuildOverallScoreboard();
    BuildBestLapScoreboard();
    SaveCompetitorsTable();
    if (Transaction) Transaction->Commit();
  }
  // Only the first number of a comma separated list counts: "7,8" gives "7". Without a comma the
  // whole text is taken.
  std::string Team = TeamCarNumbers.substr(0, TeamCarNumbers.find(','));
  TeamCarIndex = FindCompetitor(Trim(Team), -1, false);
  if (TeamCarIndex >= 0 && TeamCarIndex < static_cast<int32_t>(LiveCompetitors.size()))
    TeamCarInfo = LiveCompetitors[TeamCarIndex];
  DbTable* Info = Usable(SessionInfoTable);
  // Without the session info table the work ends here; the renaming, the per-lap order and the
  // closing messages below belong to the full path.
  if (!Info) return A.FLog;
  // A failure to store the session's description is ignored, so the renaming and the order by lap
  // still take place.
  try {
    DbDatabase& Db = *Info->Database();
    const std::string Table = DbQuoteIdentifier(Info->TableName());
    DbQuery Q(&Db, "SELECT rowid AS RowKey FROM " + Table + " WHERE SessionCode = ?1");
    Q.SetParams({DbValue(LiveSession.SessionCode)});
    Q.Open();
    // The session's row is updated if it exists and inserted otherwise. The query is closed before
    // either write.
    const bool Found = !Q.Eof();
    const int64_t RowId = Found ? Q.FieldByName("RowKey").AsInt64() : 0;
    Q.Close();
    // Five values fill six columns: ?2 is used for both the long and the short event name.
    const std::vector<DbValue> V = {DbValue(LiveSession.SessionCode), DbValue(LiveSession.EventName),
                                    DbValue(LiveSession.RunName), DbValue(LiveSession.RunType),
                                    DbValue(int64_t(LiveSession.StartTime))};
    if (Found)
      Db.Execute("UPDATE " + Table +
                     " SET SessionCode = ?1, EventName = ?2, EventShortName = ?2, RunName = ?3, RunType = ?4, "
                     "StartTime = ?5 WHERE rowid = ?6",
                 {V[0], V[1], V[2], V[3], V[4], DbValue(RowId)});
    else
      Db.Execute("INSERT INTO " + Table +
                     " (SessionCode, EventName, EventShortName, RunName, RunType, StartTime) "
                     "VALUES (?1, ?2, ?2, ?3, ?4, ?5)",
                 V);
  } catch (...) {
  }
  // Only a database still under its start name is given the event's name; one already named
  // otherwise stays where it is.
  if (SessionDatabase && IsStartupDatabase(SessionDatabase->FileName())) {
    const std::string Current = SessionDatabase->FileName();
    const std::string Target = SessionDatabaseFileName();
    if (Target != Current) {
      // Closed first: the write-ahead log moves with the file.
      SessionDatabase->Close();
      if (DbDatabase::FileExists(Target)) {
        // Cuts the four characters of ".abs", so "X.abs" becomes "X_bak.abs". An older backup is
        // deleted first to free the name, which leaves one backup at most.
        const std::string Backup = Target.substr(0, Target.size() - 4) + "_bak.abs";
        DbDatabase::DeleteDatabaseFile(Backup);
        DbDatabase::RenameDatabaseFile(Target, Backup);
      }
      // If the move fails, the file is opened again under its old name, so the session does not
      // lose its database.
      const bool Moved = DbDatabase::RenameDatabaseFile(Current, Target);
      OpenSessionDatabase(Moved ? Target : Current, false);
    }
  }
  // The order by lap has to be rebuilt first, since its size sets the number of laps for which
  // class ranks are computed.
  RebuildPerLapOrder(false);
  for (size_t Lap = 0; Lap < PerLapOrder.size(); ++Lap) ComputeLapClassRanks(static_cast<int32_t>(Lap));
  UpdateClassRanks();
  A.Caption("Import applied. Close window to continue.");
  A.Log(std::string(41, '-'));
  A.Log("Import applied. Close window to continue.");
  return A.FLog;
}

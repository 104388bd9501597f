#pragma once
// The best lap analysis without widgets: each car's (or each driver's) best
// lap with its section times, kept in the window's in-memory table
// ResultTableName("FastestLaps") of a database of its own, measured against
// a reference lap, every section ranked by the section pass. The rows come
// from the view of the session model (per car, or per car and driver) or
// from every session the session database holds.
//
//   TBestLapsTable T;
//   T.Checks.ShowByDrivers = true;           // the window's menu checks
//   {
//     TModelReadGuard G;
//     const TBestLapsOutcome O = T.Rebuild(G.View(), Refresh);
//   }
//   T.Table();                               // what the grid is filled from
//
// Field names are our own identifiers: a section's time lies in
// SectionField(i) ("Sec" + i), its delta in "Delta" + i and its rank in
// "SR" + i, for the section at index i of the track's list; "± FLT" and
// "± PT" lie in "PlusMinusFLT" and "PlusMinusPT". The grid's titles name
// them through FieldOfTitle.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/LapRecords.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"

class TModelView;
struct TCompetitorInfo;

// The window's menu checks that the table and the grid read.
struct TBestLapsChecks {
  bool HideDeltas = false;              // "Hide Deltas"
  bool HideSectionTimes = false;        // "Hide Section Times"
  bool HideSectionRank = false;         // "Hide Section Rank"
  bool ShowSpeed = false;               // "Show As Speed"
  bool StandardSections = true;         // "Standard Sections"
  bool IntermediateSections = false;    // "Intermediate Sections"
  bool TrapSpeedSections = false;       // "Trap Speed Sections"
  bool CustomSections = false;          // "Custom Sections"
  bool Engine = false;                  // "Engine"
  bool ShowAll = false;                 // "Show All Cars"
  bool ShowByDrivers = false;           // "Show By Drivers"
  bool Autosize = false;                // "Autosize"
  bool DeltaVsBestSectionTime = false;  // "Delta vs Best SectionTime"
  bool CarColorRows = false;            // "Car Color Rows"
  bool ExcludeOtherClasses = true;      // "Exclude Other Classes"
  bool HeatMap = false;                 // "Heat Map β"
  bool UseDatabase = false;             // "Use Database (MultiSession)"
};

// The program-wide options the window copies from the shell.
struct TBestLapsProgram {
  bool DeltaPercentage = false;           // "Delta %"
  bool ShowMinutes = false;               // "m:ss.nnn"
  int32_t ReportDigits = 4;               // "Reports"/"Digits"
  bool UseAlternateSectionNames = false;  // "Use Alternate Section Names"
  bool MainExcludeOtherClasses = false;   // the main window's "Exclude Other Classes"
};

// What the rows are checked against besides the model: the class items of
// "Classes" and the driver ratings of "Driver Ratings".
struct TBestLapsChoices {
  // False when the class has a class item that is unchecked.
  std::function<bool(const std::string& ClassName)> ClassShown;
  // The driver's classification ("" when none).
  std::function<std::string(const std::string& Driver)> Classification;
  // A rating met by the driver mode: its item is made when missing; true
  // when a driver of that rating counts.
  std::function<bool(const std::string& Rating)> RatingCounts;
};

// A section of the track as the table and the grid see it.
struct TBestLapsSection {
  int32_t Index = 0;  // in the track's list
  std::string Name, Alias, Type;
  double Length = 0;  // miles
  bool Included = false;  // "S", "C", "T" or "I" among its type letters
  bool LaidOut = false;   // included, with a length, found by its name
};

// The track's sections, in list order.
struct TBestLapsTrack {
  int32_t Sections = 0;   // TTrackData.Sections
  int32_t SSections = 0;  // standard sections
  std::vector<TBestLapsSection> List;
  const TBestLapsSection* ByName(const std::string& Name) const;  // FindSection's rule
};
TBestLapsTrack BestLapsTrackOf(const TModelView& Model);

// The table's name for the process id: "T" + pid + "FastestLaps".
std::string BestLapsTableName(int64_t Pid);
// The fields of a section's time, delta and rank.
std::string SectionField(int32_t Index);
std::string SectionDeltaField(int32_t Index);
std::string SectionRankField(int32_t Index);
// The field a grid title names ("P" Rank, "BestSpeed" BestTime, "Delta %"
// Delta, "± FLT" PlusMinusFLT, a section's name its section field); "" for
// a title that names no field.
std::string FieldOfTitle(const std::string& Title, const TBestLapsTrack& Track);

// The no-time value of a section the best lap lacks.
constexpr int32_t kBestLapsNoTime = 3599999;

// The window's caption (TowThreshold in time units, the live session's time
// factor, the view's session code and elapsed seconds).
std::string BestLapsCaption(bool TowFilter, bool ByDrivers, bool Floating, int32_t TowThreshold, double TimeFactor,
                            const std::string& SessionCode, double ElapsedSeconds);

// What a rebuild did.
struct TBestLapsOutcome {
  bool LaidOut = false;     // the table was made: the grid lays its columns out anew
  bool ShowAllNeeded = false;  // nothing to show with "Show All Cars" off: check it and rebuild
  size_t Rows = 0;           // rows written
};

class TBestLapsTable {
 public:
  TBestLapsTable();
  ~TBestLapsTable();

  TBestLapsChecks Checks;
  TBestLapsProgram Program;
  TBestLapsChoices Choices;
  // The session database the database mode reads (null: none open).
  DbDatabase* SessionDb = nullptr;

  DbDatabase& Database() { return FDb; }
  DbTable* Table() const { return FTable.get(); }
  const std::string& TableName() const { return FName; }
  // The sections the table has fields for, by index of the track's list.
  bool HasSectionField(int32_t Index, const std::string& Name) const;
  // The lap the deltas were measured against.
  const TLapTimes& ReferenceLap() const { return FReference; }
  // The lap time the cars' Delta is measured against: the reference lap's,
  // or, when that has none (the session's best sections while one has no
  // time), the best lap of the car the leader's rule gives; 0 when no car
  // has one, and the Delta cells stay empty.
  int64_t ReferenceLapTime() const { return FReferenceTime; }

  // The rebuild: Refresh makes the table anew from the track's sections
  // (the "Refresh" item and the option toggles), any other rebuild keeps its
  // structure and refills it. Reads the model under the caller's
  // FeedBufferLock; the database mode adds the cars it finds only in earlier
  // sessions to the live list.
  TBestLapsOutcome Rebuild(const TModelView& Model, bool Refresh);

  // The team car's class the filters compare with ("" when none or when
  // "Exclude Other Classes" is off).
  std::string ClassFilter(const TModelView& Model) const;

 private:
  struct TRow;
  void MakeTable(const TBestLapsTrack& Track);
  void TakeReferenceLap(const TModelView& Model);
  void ChooseReferenceLap(const TModelView& Model);
  bool CarPasses(const TModelView& Model, const TCompetitorInfo& C, bool CountClasses) const;
  void FillPerCar(const TModelView& Model, const TBestLapsTrack& Track, std::vector<TRow>& Rows);
  void FillByDriver(const TModelView& Model, const TBestLapsTrack& Track, std::vector<TRow>& Rows);
  void FillFromDatabase(const TModelView& Model, const TBestLapsTrack& Track, std::vector<TRow>& Rows);
  void SectionPass(const TModelView& Model, const TBestLapsTrack& Track, std::vector<TRow>& Rows, bool& LastHasRows);
  void Write(const std::vector<TRow>& Rows);

  DbDatabase FDb;
  std::unique_ptr<DbTable> FTable;
  std::string FName;
  // The sections with fields: (index, name) in track order.
  std::vector<std::pair<int32_t, std::string>> FSectionFields;
  TLapTimes FReference;
  int64_t FReferenceTime = 0;
};

/*
 * Connects the title of a grid column with the function that renders its cells. One constant table
 * holds, for each title, the renderer's name, the option it depends on, how the cell is written
 * and, for picture columns, where the picture's name comes from. Small lambdas give renderers with
 * different parameters one common signature, so a caller can find an entry by title and call it
 * without knowing which options it takes. The lookup index is built from the table on first use
 * and points into it.
 */
#include "windows/results/core/ResultColumnKeys.h"

#include <unordered_map>

#include "windows/results/core/EntryColumns.h"
#include "windows/results/core/PitColumns.h"
#include "windows/results/core/PositionColumns.h"
#include "windows/results/core/QualifyingColumns.h"
#include "model/CompetitorRecords.h"

namespace {

using W = TResultColumnWrite;

// Returns a reference to the car's own text, so the result is valid just as long as the car record
// is.
const std::string& EngineName(const TCompetitorInfo& car) { return car.Engine; }
const std::string& MakeName(const TCompetitorInfo& car) { return car.Make; }

// A key whose renderer takes no option.
#define KEY(key, name)                                                                     \
  TResultColumnKey {                                                                       \
    key, "ResultColumn" #name, kNoInput, W::Text,                                          \
        [](const TCompetitorInfo& c, const TSessionInfo& s, const TResultColumnOptions&) { \
          return ResultColumn##name##Text(c, s);                                           \
        },                                                                                 \
        nullptr                                                                            \
  }
// A key whose renderer takes one option of the grid.
#define KEY_WITH(key, name, input, option)                                                   \
  TResultColumnKey {                                                                         \
    key, "ResultColumn" #name, input, W::Text,                                               \
        [](const TCompetitorInfo& c, const TSessionInfo& s, const TResultColumnOptions& o) { \
          return ResultColumn##name##Text(c, s, o.option);                                   \
        },                                                                                   \
        nullptr                                                                              \
  }
// The input constant and the option field are paired here once, so an entry cannot declare one
// option and pass on another. KEY_TOW does the same for the tow option.
#define KEY_SPEED(key, name) KEY_WITH(key, name, kShowAsSpeedInput, ShowAsSpeed)
#define KEY_TOW(key, name) KEY_WITH(key, name, kIncludeTowCarInput, IncludeTowCar)
// Picture entries keep a text renderer as well; the last argument is the function that gets the
// picture's name from the car.
#define KEY_PICTURE(key, name, picture)                                                    \
  TResultColumnKey {                                                                       \
    key, "ResultColumn" #name, kNoInput, W::Picture,                                       \
        [](const TCompetitorInfo& c, const TSessionInfo& s, const TResultColumnOptions&) { \
          return ResultColumn##name##Text(c, s);                                           \
        },                                                                                 \
        picture                                                                            \
  }

// The first macro argument is the exact title looked up; the second is pasted into the renderer's
// name, so a title with spaces or signs such as "P+" can use PPlus. Several titles may share a
// renderer: "LapTime" and "LastTime", "LapsDown" and "LD", or "CurrentSection", "Section" and
// "Sec". Entries written out in full are those the macros cannot express: a different way of
// writing the cell, or two options at once. In the "±" titles the space after the bytes matters,
// since a hex escape would swallow a following letter such as F.
const TResultColumnKey kKeys[] = {
    KEY("CK", CK),
    KEY("P", P),
    KEY("Nr", Nr),
    KEY_WITH("Name", Name, kFullNameInput, FullName),
    KEY("FL", FL),
    KEY("FastTime", FastTime),
    KEY("BestSpeed", BestSpeed),
    KEY("LapTime", LapTime),
    KEY("LastTime", LapTime),
    KEY("Laps", Laps),
    KEY("LastSpeed", LastSpeed),
    KEY_SPEED("Pace", Pace),
    KEY("\xC2\xB1 FLT", PlusMinusFLT),  // "± FLT"
    KEY("Gap", Gap),
    KEY("CLSGap", CLSGap),
    KEY("Gap SPD", GapSPD),
    KEY("GapOnTrack", GapOnTrack),
    KEY("GapToNext", GapToNext),
    KEY("TOD", TOD),
    KEY("ElapsedTime", ElapsedTime),
    KEY("PTS", PTS),
    KEY("PTime", PTime),
    KEY("\xC2\xB1 PT", PlusMinusPT),  // "± PT"
    KEY("FTwoA", FTwoA),
    KEY("FTwOT", FTwOT),
    KEY("FTwoOT", FTwoOT),
    KEY("PIC", PIC),
    KEY("CLASS", CLASS),
    KEY("STINT", STINT),
    KEY("Diff", Diff),
    KEY("CLSDiff", CLSDiff),
    KEY("Diff SPD", DiffSPD),
    KEY("Gap2Us", Gap2Us),
    KEY_WITH("TrackGap2Us", TrackGap2Us, kLiveGapOnTrackInput, LiveGapOnTrack),
    KEY("BehindUs", BehindUs),
    KEY("AheadUs", AheadUs),
    KEY("L2Pass", L2Pass),
    KEY("Pits", Pits),
    KEY("LSP", LSP),
    KEY("LSP_MAX", LSPMAX),
    KEY("LSP_MAXG", LSPMAXG),
    KEY("LSP_LAST", LSPLAST),
    KEY("GLSP", GLSP),
    KEY("TCL", TCL),
    KEY("LST", LST),
    KEY("TSP", TSP),
    KEY("LapsDown", LapsDown),
    KEY("LD", LapsDown),
    KEY("OR", OR),
    KEY("BestTime", BestTime),
    TResultColumnKey{"Status", "ResultColumnStatus", kNoInput, W::Status,
                     [](const TCompetitorInfo& c, const TSessionInfo& s, const TResultColumnOptions&) {
                       // Written out because the cell is marked as a status and not as plain text,
                       // though the renderer itself takes no option.
                       return ResultColumnStatusText(c, s);
                     },
                     nullptr},
    KEY("St", St),
    KEY("Led", Led),
    TResultColumnKey{
        "MNT", "ResultColumnMNT", kNoInput, W::Nothing,
        [](const TCompetitorInfo&, const TSessionInfo&, const TResultColumnOptions&) { return std::string(); },
        nullptr},
    KEY("P2P", P2P),
    KEY("Tire", Tire),
    KEY("TireLaps", TireLaps),
    KEY("LPit", LPit),
    KEY("Outing Laps", OutingLaps),
    KEY("MSP", MSP),
    KEY("ThisPit", ThisPit),
    KEY("LastPit", LastPit),
    KEY_SPEED("QWU", QWU),
    KEY_SPEED("QL1", QL1),
    KEY_SPEED("QL2", QL2),
    KEY_SPEED("QL3", QL3),
    KEY_SPEED("QL4", QL4),
    KEY_SPEED("QTotal", QTotal),
    KEY("QLTime", QLTime),
    KEY("QSpeed", QSpeed),
    KEY("QStatus", QStatus),
    KEY("QLaps", QLaps),
    KEY("QRank", QRank),
    KEY("QAttempt", QAttempt),
    KEY("QDay", QDay),
    KEY_SPEED("QTarget", QTarget),
    KEY_SPEED("QTotal+", QTotalPlus),
    KEY_TOW("Tow FL", TowFL),
    KEY_TOW("Tow LL", TowLL),
    KEY_SPEED("Proj.", Proj),
    KEY("PIC+", PICPlus),
    KEY("P+", PPlus),
    KEY("LP+", LPPlus),
    KEY("LLR", LLR),
    KEY("NTFLap", NTFLap),
    KEY("NTFTime", NTFTime),
    KEY("NTFSpeed", NTFSpeed),
    KEY("NTR", NTR),
    KEY("Team", Team),
    KEY_PICTURE("Make", Make, MakeName),
    KEY_PICTURE("Engine", Engine, EngineName),
    KEY("Chassis", Chassis),
    KEY("Aero", Aero),
    KEY("TireSupplier", TireSupplier),
    KEY("MaxL", MaxL),
    KEY("L2G", L2G),
    KEY_SPEED("RollAvg", RollAvg),
    KEY_SPEED("BRollLap", BRollLap),
    KEY("BP", BP),
    KEY("Passes", Passes),
    KEY("Optimal", Optimal),
    KEY("Sponsor", Sponsor),
    KEY("TopSpeed", TopSpeed),
    KEY("LastTrap", LastTrap),
    KEY_SPEED("2ndFTime", 2ndFTime),
    KEY("EntrantPTS", EntrantPTS),
    KEY("EnginePTS", EnginePTS),
    KEY("ChassisPTS", ChassisPTS),
    KEY("DriverID", DriverID),
    KEY("License", License),
    KEY("DriverFL", DriverFL),
    KEY("DriverFLTime", DriverFLTime),
    KEY("TMPG", TMPG),
    KEY("LMPG", LMPG),
    KEY("MPG", MPG),
    KEY("TotalFuel", TotalFuel),
    KEY("FuelUsed", FuelUsed),
    KEY("LFuelUsed", LFuelUsed),
    KEY("CurrentSection", Section),
    KEY("Section", Section),
    KEY("Sec", Section),
    KEY("LastLine", Line),
    KEY("Line", Line),
    KEY("SectionSpeed", SectionSpeed),
    KEY("SecSpd", SectionSpeed),
    TResultColumnKey{"LTR", "ResultColumnLTR", kLTRInput, W::Text,
                     [](const TCompetitorInfo& c, const TSessionInfo& s, const TResultColumnOptions& o) {
                       // The one renderer here that needs two options, the threshold and the mode,
                       // both covered by a single input constant.
                       return ResultColumnLTRText(c, s, o.LTRThreshold, o.LTRMode);
                     },
                     nullptr},
    KEY("Imp", Imp),
    KEY("MKR", MKR),
    KEY("PR", PR),
};

#undef KEY
#undef KEY_WITH
#undef KEY_SPEED
#undef KEY_TOW
#undef KEY_PICTURE

}  // namespace

// The span covers the whole table in its written order, aliases included, and its length follows
// the array. The table has static storage, so the span stays usable after the call.
std::span<const TResultColumnKey> ResultColumnKeys() { return kKeys; }

// The match is exact, including case, spaces and signs: "LTR" is found, "ltr" is not. An unknown
// title gives a null pointer, so callers must check the result before using it.
const TResultColumnKey* FindResultColumnKey(std::string_view title) {
  // A local static is built once, on the first call, and the language guards that step when
  // several threads arrive together. Its keys are views of the table's titles and its values are
  // pointers to the table's entries, so the table must stay constant and outlive the index, as a
  // static array does.
  static const std::unordered_map<std::string_view, const TResultColumnKey*> index = [] {
    std::unordered_map<std::string_view, const TResultColumnKey*> map;
    // The first entry of a key wins, as a walk in table order would find it.
    for (const TResultColumnKey& key : kKeys) map.emplace(key.Key, &key);
    return map;
  }();
  // After the first call the index is only read, so a lookup costs one hash search and no walk
  // through the table.
  const auto found = index.find(title);
  // The entry belongs to the table; callers borrow it and must not delete it.
  return found == index.end() ? nullptr : found->second;
}

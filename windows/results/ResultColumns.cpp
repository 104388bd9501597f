/*
 * Fills single cells of a results grid, one competitor and one column per call. A caller either
 * hands a column key or a title form to one of the two Render functions, or calls a column's own
 * ResultColumn function directly. The wording of a text cell comes from a matching Text function,
 * while the code here decides how it reaches the grid: as text, as a picture with text as the
 * fallback, with a row added first, or not at all. Nothing is kept between calls, so the caller
 * walks the columns and rows itself and passes the same options again for each cell.
 */
#include "windows/results/ResultColumns.h"

#include "windows/frame/grids/CellPictures.h"
#include "windows/results/core/EntryColumns.h"
#include "windows/results/core/PitColumns.h"
#include "windows/results/core/PositionColumns.h"
#include "windows/results/core/QualifyingColumns.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"

namespace {

// A picture of the entry text when the program paints the grid and the
// file loads; else the text.
void WriteEntryPicture(int32_t Column, int32_t Row, const std::string& Text, TStringGrid* Grid) {
  // This test has to stay ahead of the next one, which dereferences Grid. It also spares the path
  // lookup and the file load when there is nowhere to draw.
  if (!Grid) return;
  // A picture is tried only while default drawing is off. With it on, the entry goes in as text
  // even if a picture file exists for it.
  if (!GridDefaultDrawing(*Grid)) {
    // The lookup gets the text as it came, blanks included. An empty path means there is no
    // picture to try, and control drops to the text write at the end.
    if (const std::string path = EntryPicturePath(Text); !path.empty()) {
      // The picture is a local, so this function asks for a load on each call that gets this far
      // and holds nothing after it returns.
      const TCellPicture picture = LoadCellPicture(path);
      // Any state other than Loaded falls through instead of returning, so an entry whose file
      // can't be loaded still shows up as text.
      if (picture.State == TCellPictureState::Loaded) {
        DrawGridCellImage(Column, Row, picture.Image, Grid);
        // Leaving here keeps the name from being written as well as the picture. The cell's text
        // is not touched on this path and stays what it was before the call.
        return;
      }
    }
  }
  // Reached in three ways: default drawing is on, there is no path, or the load did not succeed.
  // The trim applies only to what is written, so "  V8 " is stored as "V8" although the lookup
  // above saw the blanks.
  SetGridCell(Column, Row, Trim(Text), Grid);
}

}  // namespace

// Writes a cell for a column that is described by data, where the functions further down are each
// tied to one column. Column and Row are neighbours of the same type, so swapping them compiles
// without a word; the order is Column first throughout. Options reaches the Text case only, so
// changing an option has no effect on a status or picture column drawn through here.
void RenderResultColumn(const TResultColumnKey& Key, int32_t Column, int32_t Row, const TCompetitorInfo& Car,
                        const TSessionInfo& Session, TStringGrid* Grid, const TResultColumnOptions& Options) {
  // There is no default label, which lets a compiler with switch warnings point out an enumerator
  // added without a case. A value that matches none of the cases falls out of the switch and
  // leaves the cell as it was.
  switch (Key.Write) {
    case TResultColumnWrite::Text:
      // Key.Text is called without a test, so a key marked Text must have something callable
      // there. It runs before SetGridCell does, whatever Grid is, so a null Grid does not save the
      // work of building the text.
      SetGridCell(Column, Row, Key.Text(Car, Session, Options), Grid);
      return;
    case TResultColumnWrite::Status:
      // The key's own Text is not consulted for a status column. The named function is used
      // because it adds missing rows before it writes.
      ResultColumnStatus(Column, Row, Car, Session, Grid);
      return;
    case TResultColumnWrite::Nothing:
      // The cell is skipped, not cleared: whatever it held before the call is still there
      // afterwards. ResultColumnMNT has the same effect for direct callers.
      return;
    case TResultColumnWrite::Picture:
      // The key supplies only a name, taken from the competitor alone. That one string serves
      // twice, first to find the picture file and then as the text to fall back on. PictureName is
      // called untested, so a Picture key must have it set.
      WriteEntryPicture(Column, Row, Key.PictureName(Car), Grid);
      return;
  }
}

// Counterpart of RenderResultColumn for a column given as a title form. There is no write mode to
// choose from here, so the outcome is handed on as text: the picture lookup and the row growth of
// the Status case are not part of this path.
void RenderResultColumnForm(const TResultTitleForm& Form, int32_t Column, int32_t Row, const TCompetitorInfo& Car,
                            const TSessionInfo& Session, TStringGrid* Grid, const TResultColumnOptions& Options) {
  SetGridCell(Column, Row, ResultFormText(Form, Car, Session, Options), Grid);
}

// The order of the three steps matters: refuse bad input, make the row exist, then write. This is
// the one function here that calls SetRowCount itself, so filling a status column can change the
// size of the grid while the caller is still looping over it.
void ResultColumnStatus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  // A negative Row has to be caught here, since it is below any row count and would pass the
  // growth test on the next line straight into SetCell. Column gets no such check; a valid one is
  // up to the caller.
  if (!Grid || Row < 0) return;
  // Rows count from zero, so reaching index Row takes Row + 1 rows. With 10 rows and Row 12 the
  // count becomes 13 and the last index is 12; with Row 9 nothing changes. The count is only
  // raised here, so rows left over from a longer list stay until the caller removes them.
  if (Row >= Grid->RowCount()) Grid->SetRowCount(Row + 1);
  // This goes to the grid's own SetCell, not through SetGridCell, and relies on the growth above
  // for the row to exist. The status text is worked out only now, after the guards, so a refused
  // call costs nothing.
  Grid->SetCell(Column, Row, ResultColumnStatusText(Car, Session));
}

// Deliberately empty body with the common parameter list, so it can be called or pointed to like
// the other plain columns. The cell is left alone, not blanked; a caller reusing a grid has to
// clear old contents itself. The parameters are unnamed because none is used.
void ResultColumnMNT(int32_t, int32_t, const TCompetitorInfo&, const TSessionInfo&, TStringGrid*) {}

// One of the two named columns that may end up as a picture. The engine name goes in untrimmed and
// WriteEntryPicture settles between image and text, so the same competitor can show either one
// depending on the grid's drawing mode and on whether the file loads. Session plays no part and is
// left unnamed.
void ResultColumnEngine(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo&,
                        TStringGrid* Grid) {
  WriteEntryPicture(Column, Row, Car.Engine, Grid);
}

// Takes the same route as ResultColumnEngine with the make as the name. Since the image depends on
// that string alone, two competitors with the same make are looked up under the same name.
void ResultColumnMake(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo&, TStringGrid* Grid) {
  WriteEntryPicture(Column, Row, Car.Make, Grid);
}

// The pattern for the plain text columns below: build the text first, then pass it to SetGridCell.
// Grid is handed on unchecked, in contrast to ResultColumnStatus and WriteEntryPicture, which test
// it themselves. The Text functions share their parameters, so calling the wrong one from a copied
// function still compiles; when adding a column, check that both names match.
void ResultColumnCK(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnCKText(Car, Session), Grid);
}

// Has the same function type as the other columns that take just these five parameters, Engine,
// Make, MNT and Status among them. They can therefore share one function pointer type or one
// table, and adding a parameter to a single one of them would break that.
void ResultColumnP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                   TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnPText(Car, Session), Grid);
}

void ResultColumnPR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnPRText(Car, Session), Grid);
}

void ResultColumnBP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnBPText(Car, Session), Grid);
}

void ResultColumnNr(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnNrText(Car, Session), Grid);
}

void ResultColumnFL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnFLText(Car, Session), Grid);
}

// Separate from ResultColumnFL and ResultColumnBestTime, which call other Text functions. The
// names are close, but one can't be put in place of another without changing which function
// supplies the cell.
void ResultColumnFastTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnFastTimeText(Car, Session), Grid);
}

void ResultColumnLapTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLapTimeText(Car, Session), Grid);
}

void ResultColumnLaps(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLapsText(Car, Session), Grid);
}

void ResultColumnPlusMinusFLT(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                              TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnPlusMinusFLTText(Car, Session), Grid);
}

// Diff, CLSDiff and DiffSPD are three functions with three Text functions, not one function with a
// mode. The choice between them is made by which one the caller names, so nothing in the arguments
// tells them apart.
void ResultColumnDiff(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnDiffText(Car, Session), Grid);
}

void ResultColumnCLSDiff(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnCLSDiffText(Car, Session), Grid);
}

void ResultColumnDiffSPD(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnDiffSPDText(Car, Session), Grid);
}

void ResultColumnOptimal(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnOptimalText(Car, Session), Grid);
}

void ResultColumnTOD(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnTODText(Car, Session), Grid);
}

void ResultColumnElapsedTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnElapsedTimeText(Car, Session), Grid);
}

void ResultColumnPTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnPTimeText(Car, Session), Grid);
}

void ResultColumnPlusMinusPT(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnPlusMinusPTText(Car, Session), Grid);
}

void ResultColumnPIC(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnPICText(Car, Session), Grid);
}

void ResultColumnCLASS(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnCLASSText(Car, Session), Grid);
}

// Gap, CLSGap and GapSPD are split in the same way as the three Diff columns. A change to how
// cells are written in one group has to be carried to the other by hand, as they share no helper
// beyond SetGridCell.
void ResultColumnGap(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnGapText(Car, Session), Grid);
}

void ResultColumnCLSGap(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnCLSGapText(Car, Session), Grid);
}

void ResultColumnGapSPD(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnGapSPDText(Car, Session), Grid);
}

// Gap2Us, BehindUs and AheadUs take no car to compare with; the only inputs passed on are this
// competitor and the session. ResultColumnTrackGap2Us is a different column that needs an extra
// flag.
void ResultColumnGap2Us(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnGap2UsText(Car, Session), Grid);
}

void ResultColumnBehindUs(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnBehindUsText(Car, Session), Grid);
}

void ResultColumnAheadUs(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnAheadUsText(Car, Session), Grid);
}

void ResultColumnBestTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnBestTimeText(Car, Session), Grid);
}

void ResultColumnLapsDown(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLapsDownText(Car, Session), Grid);
}

void ResultColumnOR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnORText(Car, Session), Grid);
}

// Time and speed are two columns here, BestTime and this one, with no flag to switch between them.
// The columns from ResultColumnPace on work the other way and take ShowAsSpeed.
void ResultColumnBestSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnBestSpeedText(Car, Session), Grid);
}

void ResultColumnLastSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLastSpeedText(Car, Session), Grid);
}

void ResultColumnPTS(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnPTSText(Car, Session), Grid);
}

void ResultColumnSTINT(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnSTINTText(Car, Session), Grid);
}

void ResultColumnPits(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnPitsText(Car, Session), Grid);
}

// Not to be mixed up with ResultColumnLastPit or ResultColumnThisPit further down: each of the
// three calls its own Text function, and all have the same signature.
void ResultColumnLPit(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLPitText(Car, Session), Grid);
}

void ResultColumnLSP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLSPText(Car, Session), Grid);
}

void ResultColumnTCL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnTCLText(Car, Session), Grid);
}

void ResultColumnLST(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLSTText(Car, Session), Grid);
}

// LSPMAX, LSPMAXG, GLSP and LSPLAST differ by a few letters only and accept the same arguments. A
// mistyped name gives a different column, not a compile error.
void ResultColumnLSPMAX(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLSPMAXText(Car, Session), Grid);
}

void ResultColumnLSPMAXG(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLSPMAXGText(Car, Session), Grid);
}

void ResultColumnGLSP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnGLSPText(Car, Session), Grid);
}

void ResultColumnLSPLAST(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLSPLASTText(Car, Session), Grid);
}

void ResultColumnTSP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnTSPText(Car, Session), Grid);
}

void ResultColumnP2P(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnP2PText(Car, Session), Grid);
}

// Written as text with no picture lookup, whatever the grid's drawing mode. The same goes for
// ResultColumnTireSupplier.
void ResultColumnTire(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnTireText(Car, Session), Grid);
}

void ResultColumnOutingLaps(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                            TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnOutingLapsText(Car, Session), Grid);
}

void ResultColumnMSP(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnMSPText(Car, Session), Grid);
}

void ResultColumnThisPit(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnThisPitText(Car, Session), Grid);
}

void ResultColumnLastPit(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLastPitText(Car, Session), Grid);
}

// Goes straight to SetGridCell, so unlike ResultColumnEngine and ResultColumnMake it does not look
// for an image, even on a grid with default drawing off.
void ResultColumnChassis(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnChassisText(Car, Session), Grid);
}

void ResultColumnEntrantPTS(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                            TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnEntrantPTSText(Car, Session), Grid);
}

void ResultColumnChassisPTS(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                            TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnChassisPTSText(Car, Session), Grid);
}

// Although ResultColumnEngine may draw an image, this column is plain text and depends on Session
// as well as on the competitor.
void ResultColumnEnginePTS(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnEnginePTSText(Car, Session), Grid);
}

void ResultColumnAero(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnAeroText(Car, Session), Grid);
}

void ResultColumnTireSupplier(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                              TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnTireSupplierText(Car, Session), Grid);
}

void ResultColumnLed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLedText(Car, Session), Grid);
}

void ResultColumnSt(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                    TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnStText(Car, Session), Grid);
}

// QLTime and QSpeed are a fixed pair without a ShowAsSpeed switch, whereas the QL1 to QL4 columns
// below do take one.
void ResultColumnQLTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnQLTimeText(Car, Session), Grid);
}

void ResultColumnQSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnQSpeedText(Car, Session), Grid);
}

void ResultColumnQStatus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnQStatusText(Car, Session), Grid);
}

void ResultColumnQLaps(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnQLapsText(Car, Session), Grid);
}

// Takes no number. The numbered form is ResultColumnQRankN, which needs N from the caller and
// calls another Text function.
void ResultColumnQRank(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnQRankText(Car, Session), Grid);
}

void ResultColumnQAttempt(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnQAttemptText(Car, Session), Grid);
}

void ResultColumnQDay(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnQDayText(Car, Session), Grid);
}

// PICPlus and PPlus are columns of their own next to PIC and P. Neither writes the plain column as
// a side effect, so showing both forms takes two calls with two Column values.
void ResultColumnPICPlus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnPICPlusText(Car, Session), Grid);
}

void ResultColumnPPlus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnPPlusText(Car, Session), Grid);
}

void ResultColumnLPPlus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLPPlusText(Car, Session), Grid);
}

void ResultColumnLLR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLLRText(Car, Session), Grid);
}

void ResultColumnNTFLap(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnNTFLapText(Car, Session), Grid);
}

void ResultColumnNTFTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnNTFTimeText(Car, Session), Grid);
}

void ResultColumnNTFSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnNTFSpeedText(Car, Session), Grid);
}

void ResultColumnNTR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnNTRText(Car, Session), Grid);
}

// The live setting that ResultColumnTrackGap2Us accepts is not a parameter here, so a direct
// caller has no way to pass one for this column.
void ResultColumnGapOnTrack(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                            TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnGapOnTrackText(Car, Session), Grid);
}

void ResultColumnGapToNext(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnGapToNextText(Car, Session), Grid);
}

void ResultColumnL2Pass(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnL2PassText(Car, Session), Grid);
}

void ResultColumnMaxL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnMaxLText(Car, Session), Grid);
}

void ResultColumnL2G(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnL2GText(Car, Session), Grid);
}

void ResultColumnImp(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnImpText(Car, Session), Grid);
}

void ResultColumnMKR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnMKRText(Car, Session), Grid);
}

void ResultColumnTeam(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnTeamText(Car, Session), Grid);
}

void ResultColumnSponsor(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnSponsorText(Car, Session), Grid);
}

void ResultColumnDriverID(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnDriverIDText(Car, Session), Grid);
}

void ResultColumnLicense(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLicenseText(Car, Session), Grid);
}

void ResultColumnDriverFL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnDriverFLText(Car, Session), Grid);
}

void ResultColumnDriverFLTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                              TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnDriverFLTimeText(Car, Session), Grid);
}

void ResultColumnTireLaps(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnTireLapsText(Car, Session), Grid);
}

void ResultColumnFTwoA(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnFTwoAText(Car, Session), Grid);
}

// The name is one letter short of ResultColumnFTwoOT just below, and both exist with identical
// parameters and different Text functions. Code completion or a search and replace can easily land
// on the wrong one, and the compiler accepts either.
void ResultColumnFTwOT(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnFTwOTText(Car, Session), Grid);
}

// The longer spelling of the pair; it pairs with ResultColumnFTwoOTText, not with the Text
// function used just above.
void ResultColumnFTwoOT(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnFTwoOTText(Car, Session), Grid);
}

void ResultColumnTMPG(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnTMPGText(Car, Session), Grid);
}

void ResultColumnLMPG(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLMPGText(Car, Session), Grid);
}

void ResultColumnMPG(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnMPGText(Car, Session), Grid);
}

void ResultColumnTotalFuel(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnTotalFuelText(Car, Session), Grid);
}

void ResultColumnFuelUsed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnFuelUsedText(Car, Session), Grid);
}

// Has its own Text function apart from ResultColumnFuelUsed and ResultColumnTotalFuel. No figure
// is passed from one fuel column to another here, so they can be filled in any order or left out
// singly.
void ResultColumnLFuelUsed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                           TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLFuelUsedText(Car, Session), Grid);
}

void ResultColumnPasses(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnPassesText(Car, Session), Grid);
}

void ResultColumnTopSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnTopSpeedText(Car, Session), Grid);
}

void ResultColumnLastTrap(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLastTrapText(Car, Session), Grid);
}

// Works without a section number, and so do Line and SectionSpeed. The columns that need one are
// at the end and take S as their last argument.
void ResultColumnSection(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnSectionText(Car, Session), Grid);
}

void ResultColumnLine(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnLineText(Car, Session), Grid);
}

void ResultColumnSectionSpeed(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                              TStringGrid* Grid) {
  SetGridCell(Column, Row, ResultColumnSectionSpeedText(Car, Session), Grid);
}

// First of the columns with a setting after Grid. That extra parameter changes the function's
// type, so these don't fit a pointer or table made for the plain columns, not even with a default
// argument, because defaults are not part of the type. The flag goes only to the Text function and
// is not remembered, so a caller filling a column passes the same value for each row.
void ResultColumnPace(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnPaceText(Car, Session, ShowAsSpeed), Grid);
}

void ResultColumnBRollLap(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnBRollLapText(Car, Session, ShowAsSpeed), Grid);
}

void ResultColumnQWU(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnQWUText(Car, Session, ShowAsSpeed), Grid);
}

// QL1 to QL4 are four functions instead of one with an index, so a caller looping over them has to
// name each one. ResultColumnLapN shows the indexed style, with N as an argument.
void ResultColumnQL1(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnQL1Text(Car, Session, ShowAsSpeed), Grid);
}

void ResultColumnQL2(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnQL2Text(Car, Session, ShowAsSpeed), Grid);
}

void ResultColumnQL3(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnQL3Text(Car, Session, ShowAsSpeed), Grid);
}

void ResultColumnQL4(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnQL4Text(Car, Session, ShowAsSpeed), Grid);
}

void ResultColumnQTotal(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnQTotalText(Car, Session, ShowAsSpeed), Grid);
}

void ResultColumnQTarget(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnQTargetText(Car, Session, ShowAsSpeed), Grid);
}

// Gets nothing from ResultColumnQTotal; both start again from the competitor and the session. If
// the two stand side by side, the caller should give them the same ShowAsSpeed, as neither can see
// the other's.
void ResultColumnQTotalPlus(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                            TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnQTotalPlusText(Car, Session, ShowAsSpeed), Grid);
}

void ResultColumnProj(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnProjText(Car, Session, ShowAsSpeed), Grid);
}

void ResultColumnRollAvg(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                         TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnRollAvgText(Car, Session, ShowAsSpeed), Grid);
}

// Has a Text function of its own and does not forward to ResultColumnNthFastTime with N set to 2.
// A change made in one writer does not reach the other.
void ResultColumn2ndFTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumn2ndFTimeText(Car, Session, ShowAsSpeed), Grid);
}

// The trailing bool is IncludeTowCar here, not ShowAsSpeed as in the columns above. Both are plain
// bools in the same position, so passing the wrong flag compiles and only the cell's content shows
// it.
void ResultColumnTowFL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid, bool IncludeTowCar) {
  SetGridCell(Column, Row, ResultColumnTowFLText(Car, Session, IncludeTowCar), Grid);
}

void ResultColumnTowLL(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                       TStringGrid* Grid, bool IncludeTowCar) {
  SetGridCell(Column, Row, ResultColumnTowLLText(Car, Session, IncludeTowCar), Grid);
}

// FullName takes the last place that other columns use for ShowAsSpeed or IncludeTowCar. Through
// RenderResultColumn such settings travel in Options instead, so a direct caller has to pick the
// matching one itself.
void ResultColumnName(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid, bool FullName) {
  SetGridCell(Column, Row, ResultColumnNameText(Car, Session, FullName), Grid);
}

void ResultColumnTrackGap2Us(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid, bool LiveGapOnTrack) {
  SetGridCell(Column, Row, ResultColumnTrackGap2UsText(Car, Session, LiveGapOnTrack), Grid);
}

// The threshold comes before the mode, and numbers convert silently between the two types. Passing
// 2 and 0.75 in the wrong order gives LTRThreshold 2.0 and LTRMode 0, since the fraction is cut
// off. Neither value is checked here before it goes to the Text function.
void ResultColumnLTR(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                     TStringGrid* Grid, double LTRThreshold, int32_t LTRMode) {
  SetGridCell(Column, Row, ResultColumnLTRText(Car, Session, LTRThreshold, LTRMode), Grid);
}

// N stands before ShowAsSpeed, and swapped arguments still compile because int and bool convert
// into each other: passing true, 3 gives N = 1 and ShowAsSpeed = true. N is not range checked
// here, so zero or a negative number goes on to the Text function as it is.
void ResultColumnNthFastTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid, int32_t N, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnNthFastTimeText(Car, Session, N, ShowAsSpeed), Grid);
}

// Same parameter order as ResultColumnNthFastTime, which makes the two easy to exchange by
// mistake: with the same N they call different Text functions.
void ResultColumnLapN(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                      TStringGrid* Grid, int32_t N, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnLapNText(Car, Session, N, ShowAsSpeed), Grid);
}

// Takes N alone, with no ShowAsSpeed. A call copied from ResultColumnLapN with both arguments
// fails to compile, so this mix-up is caught early.
void ResultColumnLapRankN(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                          TStringGrid* Grid, int32_t N) {
  SetGridCell(Column, Row, ResultColumnLapRankNText(Car, Session, N), Grid);
}

void ResultColumnQRankN(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                        TStringGrid* Grid, int32_t N) {
  SetGridCell(Column, Row, ResultColumnQRankNText(Car, Session, N), Grid);
}

// One call writes one cell for one N. A grid showing several averages needs a call with its own
// Column and N for each of them.
void ResultColumnTopNAverage(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid, int32_t N, bool ShowAsSpeed) {
  SetGridCell(Column, Row, ResultColumnTopNAverageText(Car, Session, N, ShowAsSpeed), Grid);
}

// First of five columns that end in S and share one signature, so the function name alone decides
// which value is shown. S is passed on without a range check.
void ResultColumnSectionTime(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid, int32_t S) {
  SetGridCell(Column, Row, ResultColumnSectionTimeText(Car, Session, S), Grid);
}

void ResultColumnBestLapSection(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                                TStringGrid* Grid, int32_t S) {
  SetGridCell(Column, Row, ResultColumnBestLapSectionText(Car, Session, S), Grid);
}

// Writes the delta only. To show it beside the figure from ResultColumnBestLapSection, call both
// with the same S and different Column values; nothing here checks that the two agree.
void ResultColumnBestLapSectionDelta(int32_t Column, int32_t Row, const TCompetitorInfo& Car,
                                     const TSessionInfo& Session, TStringGrid* Grid, int32_t S) {
  SetGridCell(Column, Row, ResultColumnBestLapSectionDeltaText(Car, Session, S), Grid);
}

void ResultColumnBestSection(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                             TStringGrid* Grid, int32_t S) {
  SetGridCell(Column, Row, ResultColumnBestSectionText(Car, Session, S), Grid);
}

// Stands to ResultColumnBestSection as BestLapSectionDelta does to BestLapSection: a second cell
// and a second call. The names differ from that pair only by "Lap", while the arguments are
// identical, so check the name when wiring up a column.
void ResultColumnBestSectionDelta(int32_t Column, int32_t Row, const TCompetitorInfo& Car, const TSessionInfo& Session,
                                  TStringGrid* Grid, int32_t S) {
  SetGridCell(Column, Row, ResultColumnBestSectionDeltaText(Car, Session, S), Grid);
}

/*
 * Fills the results grid from the model view. Refresh plans which car goes into which row, adds
 * missing rows, writes or empties each planned row, then fits the row count and clears what lies
 * below. UpdateResultLine writes a single row and can also derive that row from the car's
 * position. Failures are caught per row or cell, and most leave a message in Caption, where a
 * later one replaces an earlier.
 */
#include "windows/results/ResultsGrid.h"

#include <exception>

#include "windows/frame/grids/GridCells.h"
#include "windows/results/ResultColumns.h"
#include "common/StringHelpers.h"
#include "model/DebugLog.h"
#include "model/LiveOrders.h"
#include "model/LiveView.h"
#include "model/ReplayRecords.h"
#include "model/ViewAccess.h"

namespace {

void Report(std::string* Caption, const std::string& Text, bool Log = false) {
  if (Caption) *Caption = Text;
  if (Log) DebugLog(Text);
}

// A positive Row wins. Otherwise a car without a qualifying position goes to the row numbered by
// the size of the best-lap order: with 31 entries, row 31.
int32_t ChosenRow(const TModelView& M, const TCompetitorInfo& Car, int32_t Row, const TResultsGridOptions& O) {
  if (Row > 0) return Row;
  const TArrayOfScoreboard& Best = M.BestLapOrder();
  if (O.SortByQRank && Best.size() > 1)
    return Car.QualifyingPosition > 0 ? Car.QualifyingPosition : int32_t(Best.size());
  return Car.Rank;
}

const TSessionInfo& RowSession(const TModelView& M) { return M.Replay().Active ? M.Replay().Session : M.LiveSession(); }

// For these forms a failure costs one cell; for the others it ends the row.
bool IsTitleForm15(TResultColumnForm F) {
  return F == TResultColumnForm::NthFastTime || F == TResultColumnForm::LapN || F == TResultColumnForm::LapRankN ||
         F == TResultColumnForm::QRankN || F == TResultColumnForm::TopNAverage;
}

}  // namespace

void UpdateResultLine(const TModelView& M, TStringGrid& Grid, const TCompetitorInfo& Car, int32_t Row,
                      const TResultsGridOptions& O, std::string* Caption) {
  int32_t R = 0;
  try {
    R = ChosenRow(M, Car, Row, O);
  } catch (const std::exception&) {
    Report(Caption, "Error setting p/Rank", true);
  }
  // R is still 0 if ChosenRow threw, so this also stops a row that could not be determined.
  if (R <= 0) return;
  const TSessionInfo& Session = RowSession(M);
  // Column 2 takes the car number when no title reads "Nr".
  int32_t Nr = 2;
  for (int C = 0; C < Grid.ColCount(); ++C)
    if (SameText(Grid.Cell(C, 0), "Nr")) {
      Nr = C;
      break;
    }
  try {
    if (R < Grid.RowCount() && Grid.Cell(Nr, R) != Car.Number) SetGridCell(Nr, R, Car.Number, &Grid);
  } catch (const std::exception&) {
    Report(Caption, "Error setting RegNr", true);
  }
  // Declared outside the try block so that the handler can name the failing column.
  int32_t Col = 0;
  std::string Title;
  try {
    for (Col = 0; Col < Grid.ColCount(); ++Col) {
      Title = Grid.Cell(Col, 0);
      if (const TResultColumnKey* Key = FindResultColumnKey(Title)) {
        RenderResultColumn(*Key, Col, R, Car, Session, &Grid, O.Columns);
        continue;
      }
      const TResultTitleForm Form = MatchResultColumnForm(Title);
      if (!IsTitleForm15(Form.Form)) {
        RenderResultColumnForm(Form, Col, R, Car, Session, &Grid, O.Columns);
        continue;
      }
      try {
        RenderResultColumnForm(Form, Col, R, Car, Session, &Grid, O.Columns);
      } catch (const std::exception&) {
        SetGridCell(Col, R, "", &Grid);
      }
    }
  } catch (const std::exception&) {
    Report(Caption, "Error UpdateResultLine for each column - " + std::to_string(Col) + ":" + std::to_string(R) +
                        " - " + Title + " column");
  }
}

void ClearGridRow(int32_t Row, TStringGrid& Grid) {
  for (int C = 0; C < Grid.ColCount(); ++C) {
    if (Row < Grid.RowCount() && !Grid.Cell(C, Row).empty()) Grid.SetCell(C, Row, "");
    SetGridCell(C, Row, "", &Grid);
  }
}

TResultsRowPlan Refresh(const TModelView& M, TStringGrid& Grid, const TResultsGridOptions& O, std::string* Caption) {
  TResultsRowOptions Rows = O.Rows;
  // Taken from the titles, whatever the caller's options say.
  Rows.HasImpColumn = false;
  for (int C = 0; C < Grid.ColCount(); ++C)
    if (SameText(Grid.Cell(C, 0), "Imp")) Rows.HasImpColumn = true;
  TResultsRowPlan Plan = PlanResultRows(Rows);
  const bool Overall = Rows.Mode == TResultsSortMode::Overall;
  // Rows are added before they are written, so that the first refresh
  // (while the grid still stores every text) fills them too.
  int32_t Last = 0;
  for (const TResultsRowWrite& W : Plan.Writes) Last = std::max(Last, W.Row);
  // A negative Plan.RowCount loses to Last + 1 here, and below it means that the row count stays.
  if (Grid.RowCount() <= Last) Grid.SetRowCount(std::max(Last + 1, Plan.RowCount));
  for (const TResultsRowWrite& W : Plan.Writes) {
    try {
      if (const TCompetitorInfo* Car = W.Car >= 0 ? M.ViewCar(W.Car) : nullptr)
        UpdateResultLine(M, Grid, *Car, W.Row, O, Caption);
      else
        ClearGridRow(W.Row, Grid);
    } catch (const std::exception&) {
      // In other sort modes the failure goes unreported; the next row is written either way.
      if (Overall) Report(Caption, W.Car >= 0 ? "Error UpdateResultLine" : "Error: ClearLine");
    }
  }
  if (Plan.RowCount >= 0) {
    if (Grid.RowCount() != Plan.RowCount) Grid.SetRowCount(Plan.RowCount);
    // Starts below the last planned row, so texts of cars no longer listed do not remain.
    for (int32_t R = Last + 1; R < Grid.RowCount(); ++R) {
      try {
        ClearGridRow(R, Grid);
      } catch (const std::exception&) {
        Report(Caption, "Error: ClearLine 2");
      }
    }
  }
  if (GridDefaultDrawing(Grid)) SetGridDefaultDrawing(Grid, false);
  return Plan;
}

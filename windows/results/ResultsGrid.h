#pragma once
// The results grid's refresh and its row writer on the grid itself:
// UpdateScoreboard fills the rows in the order PlanResultRows chooses, and
// UpdateResultLine writes one car's line, dispatching every column title to
// its renderer (the key table, then the ten title forms). ClearGridRow
// empties a row. Main thread; the callers hold FeedBufferLock.

#include <cstdint>
#include <string>

#include "windows/results/core/ResultText.h"
#include "windows/frame/grids/core/ResultsRows.h"
#include "model/ModelView.h"
#include "platform/ui/StringGrid.h"

struct TResultsGridOptions {
  TResultColumnOptions Columns;  // the options the renderers take
  TResultsRowOptions Rows;       // the sort mode and the class filter
  bool SortByQRank = false;      // "Sort by QRank": the row a car chooses itself
};

// Writes the car's line into Row (0 or below: the car's own row). Failures
// set Caption to the line's error text; a failing title form empties its
// own cell only.
void UpdateResultLine(const TModelView& Model, TStringGrid& Grid, const TCompetitorInfo& Car, int32_t Row,
                      const TResultsGridOptions& Options, std::string* Caption = nullptr);

// Empties every cell of the row.
void ClearGridRow(int32_t Row, TStringGrid& Grid);

// The results grid's refresh (UpdateScoreboard): the rows from the view;
// the plan's figures for the status texts. The grid's default drawing is
// switched off afterwards.
TResultsRowPlan Refresh(const TModelView& Model, TStringGrid& Grid, const TResultsGridOptions& Options,
                        std::string* Caption = nullptr);

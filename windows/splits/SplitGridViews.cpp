/*
 * Turns paint settings and headless cell looks into what the Qt grid draws, with a few helpers for
 * its size, palette and live values. For a data cell, SplitPaintOf gathers the settings, the core
 * makes a TSplitCellLook from them, and PutSplitLook writes that into the grid's TCellLook. Title
 * cells go through PutTitleLook instead. Nothing here keeps state between calls.
 */
#include "windows/splits/SplitGridViews.h"

#include <QPalette>
#include <QSize>
#include <QWidget>

#include <mutex>

#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "platform/ui/CellLook.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/core/FrameCore.h"
#include "windows/frame/grids/core/ResultsColouring.h"

TSplitPaint SplitPaintOf(const TGridPaintSettings& S, TColor WindowColor, bool CarColorRows) {
  TSplitPaint P;
  P.WindowColor = WindowColor;
  P.ShadedColor = S.ShadedColor;
  P.RowsToShade = S.RowsToShade;
  P.TeamCars = S.TeamCars;
  P.TeamCarColor = S.TeamCarColor;
  P.HighlightColor = S.HighlightColor;
  P.GrowFont = S.TeamGrowFont;
  P.BoldFont = S.TeamBoldFont;
  P.SessionBestColor = S.SessionBestColor;
  P.DefaultCarColor = ::DefaultCarColor;
  P.CarColorRows = CarColorRows;
  return P;
}

void PutSplitLook(const TSplitCellLook& L, int GridFontSize, TCellLook& Look) {
  Look.Background = L.Background;
  // A look without a text colour keeps the one the grid gave the cell, before the contrast with
  // the background is applied.
  Look.TextColor = ContrastColor(L.Background, L.TextColor ? *L.TextColor : Look.TextColor);
  Look.Alignment = L.Align == TSplitAlign::Left    ? TCellAlign::Left
                   : L.Align == TSplitAlign::Right ? TCellAlign::Right
                                                   : TCellAlign::Center;
  Look.Indent = L.Indent;
  // Growth is added to the grid's own size, 9 points and 2 giving 11; with none, the cell's size
  // is left alone.
  if (L.FontGrow) Look.FontSize = GridFontSize + L.FontGrow;
  Look.Bold = L.Bold;
}

void PutTitleLook(const TGridPaintSettings& S, const TTrackSectionNames* Aliases, TCellLook& Look) {
  if (Aliases)
    for (size_t I = 0; I < Aliases->Names.size(); ++I)
      if (Aliases->Names[I] == Look.Text && I < Aliases->Aliases.size() && !Aliases->Aliases[I].empty()) {
        Look.Text = Aliases->Aliases[I];
        // The text is now the alias, so going on could match it against a later section's name.
        break;
      }
  Look.Background = S.TitleColor;
  Look.TextColor = ContrastColor(S.TitleColor, Look.TextColor);
  Look.Alignment = TCellAlign::Center;
}

void TakeMainColour(QWidget& Window, TStringGrid& Grid, TColor Colour) {
  const QColor C = ToQColor(Colour);
  QPalette W = Window.palette();
  // Runs at every refresh, so the palette is set only on a real change, which spares needless
  // repaints.
  if (W.color(QPalette::Window) != C) {
    W.setColor(QPalette::Window, C);
    Window.setPalette(W);
  }
  QPalette G = Grid.palette();
  if (G.color(QPalette::Base) != C || G.color(QPalette::Window) != C) {
    G.setColor(QPalette::Base, C);
    G.setColor(QPalette::Window, C);
    Grid.setPalette(G);
  }
}

QSize GridCellsExtent(const TStringGrid& Grid) {
  int Width = 0, Height = 0;
  // Hidden columns have no width and add no line pixel: widths 40, 0 and 60 make 41 + 61 = 102.
  for (int C = 0; C < Grid.ColCount(); ++C)
    if (Grid.ColWidth(C) > 0) Width += Grid.ColWidth(C) + 1;
  for (int R = 0; R < Grid.RowCount(); ++R)
    if (Grid.RowHeight(R) > 0) Height += Grid.RowHeight(R) + 1;
  return QSize(Width, Height);
}

int32_t LiveDecimals() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  return LiveSession.Decimals;
}

std::map<std::string, TSplitCarColors> CarColoursOf(const TModelView& M, const std::vector<std::string>& Numbers) {
  std::map<std::string, TSplitCarColors> Out;
  for (const std::string& Number : Numbers) {
    if (Out.count(Number)) continue;
    // The entry is made before the search, so an unknown car keeps its default and a repeated
    // number is skipped.
    TSplitCarColors& Car = Out[Number];
    if (const TCompetitorInfo* C = M.ViewCar(M.FindLiveCar(Number)))
      Car = {true, C->CarColor, C->PenColor, GetClassColor(C->ClassName)};
  }
  return Out;
}

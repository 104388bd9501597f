/*
 * Paints data the core has already worked out into an image. The background goes first, then the
 * elements in list order, so a later element covers an earlier one where they meet. Each element
 * is a pair taken at the same index: the request gives its row, laps and texts, and the look gives
 * the colours, x positions and the parts to draw. Inside an element the window comes first, then
 * the stint, then the marker on top.
 */
#include "windows/pitwall/PitWindowsChart.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/ui/Controls.h"

namespace {

const QColor kSilverQ(0xC0, 0xC0, 0xC0);
const QColor kGrayQ(0x80, 0x80, 0x80);

int Rounded(double V) { return static_cast<int>(std::lround(V)); }

// Takes two corners in either order. The far edges lose one pixel because a QRect built from two
// points includes both: from 10 to 20 it fills pixels 10 to 19, and a one pixel pen adds its
// outline at 20.
void Box(QPainter& P, int X1, int Y1, int X2, int Y2) {
  P.drawRect(QRect(QPoint(std::min(X1, X2), std::min(Y1, Y2)), QPoint(std::max(X1, X2) - 1, std::max(Y1, Y2) - 1)));
}

// Y is the top of the text, while drawText wants the baseline, hence the ascent. The painter keeps
// C as its pen, so a caller sets the pen again before its next shape.
void Text(QPainter& P, int X, int Y, const QString& S, const QColor& C) {
  P.setPen(C);
  P.drawText(QPoint(X, Y + P.fontMetrics().ascent()), S);
}

void DrawBackground(QPainter& P, const QImage& I, const TPitChart& C) {
  const TPitBackground& B = C.Background;
  const QFontMetrics M = P.fontMetrics();
  P.fillRect(I.rect(), ToQColor(B.FormColor));
  for (const TPitBackground::TStripe& S : B.Stripes)
    P.fillRect(QRect(0, S.Top, I.width(), S.Height), ToQColor(S.Color));
  const int Th = M.height();
  P.fillRect(QRect(0, 0, I.width(), Th), kSilverQ);
  const double U = B.Scale.u;
  // L * U counts from lap 0, so the bands only fit a scale that starts there. The width is the
  // difference of two rounded edges, which lets neighbours meet without a gap: with U at 2.5, lap
  // 1 covers 3 to 5 and lap 2 covers 5 to 8.
  if (B.Scale.F == 0)
    for (int32_t L : B.YellowLaps)
      if (L >= 1)
        P.fillRect(QRect(Rounded(L * U), 0, std::max(1, Rounded((L + 1) * U) - Rounded(L * U)), Th), ::Qt::yellow);
  P.setPen(::Qt::black);
  P.drawLine(0, Th + 1, I.width(), Th + 1);
  // A zero step would divide by zero in the loop below.
  if (B.Scale.Step <= 0 || U <= 0) return;
  // The integer division ends the marks at or before the last lap: F 10, L 52 and Step 10 give K
  // from 0 to 4, laps 10 to 50.
  for (int32_t K = 0; K <= (B.Scale.L - B.Scale.F) / B.Scale.Step; ++K) {
    const int X = Rounded(K * B.Scale.Step * U) + 5;
    P.fillRect(QRect(X, Th, 1, I.height() - Th), kSilverQ);
    const int32_t Lap = B.Scale.F + K * B.Scale.Step;
    const QString S = QString::number(Lap);
    // The number gets a patch of its own that covers the header under it, so the yellow has to be
    // looked up again here.
    const bool Yellow =
        B.Scale.F == 0 && std::find(B.YellowLaps.begin(), B.YellowLaps.end(), K * B.Scale.Step) != B.YellowLaps.end();
    const int W = M.horizontalAdvance(S);
    P.fillRect(QRect(X - W / 2, 0, W, Th), Yellow ? QColor(::Qt::yellow) : kSilverQ);
    Text(P, X - W / 2, 0, S, ::Qt::black);
  }
}

void DrawElement(QPainter& P, const TPitChart& C, const TPitWindowRequest& R, const TPitElementLook& K) {
  if (!K.Drawn) return;
  const QFontMetrics M = P.fontMetrics();
  const int Rh = C.rh;
  // The pixels the window's lap numbers take along the row, from and to.
  std::vector<std::pair<int, int>> LapTexts;
  if (K.Window) {
    const QColor Brush = ToQColor(K.WinBrush);
    P.setBrush(Brush);
    P.setPen(ToQColor(ContrastColor(K.WinBrush, K.Pen)));
    Box(P, K.WinX1, R.Y + 1, K.WinX2, R.Y + Rh - 1);
    const QColor Font = ToQColor(ContrastColor(K.WinBrush, K.Font));
    const QString S = QString::number(R.StartLap), E = QString::number(R.EndLap);
    // Writes a lap number and keeps the span it covers; the stint label further down avoids these
    // spans.
    const auto Lap = [&](int X, int Y, const QString& T) {
      Text(P, X, Y, T, Font);
      LapTexts.emplace_back(X, X + M.horizontalAdvance(T));
    };
    if (R.StartLap < R.EndLap) {
      // Both numbers go inside only if the window is wider than the two of them plus two spaces;
      // otherwise they stand outside, two pixels off its edges.
      if (K.WinX2 - K.WinX1 > M.horizontalAdvance(S + E + "  ")) {
        Lap(K.WinX1 + 2, R.Y + 1, S);
        Lap(K.WinX2 - M.horizontalAdvance(E) - 2, R.Y + 1, E);
      } else {
        Lap(K.WinX1 - M.horizontalAdvance(S) - 2, R.Y, S);
        Lap(K.WinX2 + 2, R.Y, E);
      }
    } else {
      Lap(K.WinX1 + 2, R.Y + 1, S);
    }
  }
  if (K.Stint) {
    if (K.TireBar) {
      P.setPen(::Qt::NoPen);
      P.setBrush(ToQColor(K.TireBrush));
      Box(P, K.StintX1, R.Y + 1, K.StintX2, R.Y + R.h - 1);
    }
    // Drawn over the tyre bar at the same x positions. A hatch pattern leaves its gaps unpainted,
    // so the tyre colour shows through them, while a solid one covers it.
    if (K.DriverBar) {
      P.setPen(ToQColor(ContrastColor(K.StintBrush, K.Pen)));
      P.setBrush(QBrush(ToQColor(K.StintBrush), PitHatchPattern(K.Hatch)));
      Box(P, K.StintX1, R.Y, K.StintX2, R.Y + R.h);
    }
    if (R.stintlength > 0) {
      if (K.StintLabel) {
        const QString L = " <-" + QString::number(R.stintlength) + "-> ";
        const int W = M.horizontalAdvance(L);
        // At the stint's right end, else at its left end where the right
        // one would cover a lap number of the window; none over a number.
        const auto Free = [&](int X) {
          // Two spans overlap when each starts before the other ends; a label that ends just where
          // a number starts is still free.
          return std::none_of(LapTexts.begin(), LapTexts.end(),
                              [&](const std::pair<int, int>& T) { return X < T.second && T.first < X + W; });
        };
        if (W < K.StintX2 - K.StintX1) {
          // With a stint from 100 to 200, W 60 and Rh 16, the right place is 124 to 184 and the
          // left one 116 to 176. A lap number at 180 to 195 rules out the right place, so the
          // label goes left.
          const int Right = K.StintX2 - W - Rh, Left = K.StintX1 + Rh;
          if (Free(Right))
            Text(P, Right, R.Y + 1, L, ToQColor(K.StintLabelFont));
          else if (Left + W <= K.StintX2 && Free(Left))
            Text(P, Left, R.Y + 1, L, ToQColor(K.StintLabelFont));
        }
      }
      if (K.StopCircle) {
        P.setPen(kGrayQ);
        P.setBrush(kGrayQ);
        P.drawEllipse(QRect(K.StopX - Rh / 2, R.Y, Rh, Rh));
        P.setBrush(::Qt::NoBrush);
        const QString S = QString::fromStdString(K.StopText);
        Text(P, K.StopX - M.horizontalAdvance(S) / 2, R.Y + 1, S, ToQColor(K.StopFont));
      }
    }
  }
  if (K.Marker) {
    const QColor B = ToQColor(K.MarkerBrush);
    P.setPen(B);
    P.setBrush(B);
    P.drawEllipse(QRect(K.MarkerX - Rh / 2, R.Y, Rh, Rh));
    if (K.MarkerText) {
      P.setBrush(::Qt::NoBrush);
      const QString S = QString::fromStdString(R.RegNr);
      Text(P, K.MarkerX - M.horizontalAdvance(S) / 2, R.Y + (Rh - M.height()) / 2, S, ToQColor(K.MarkerFont));
    }
    // The red line belongs to the marker: without K.Marker it isn't drawn. Its length is 15 pixels
    // whatever the row height.
    if (K.Projected) {
      P.setPen(QPen(::Qt::red, 2));
      P.drawLine(K.ProjectedX, R.Y, K.ProjectedX, R.Y + 15);
    }
  }
}

}  // namespace

Qt::BrushStyle PitHatchPattern(TPitHatch Hatch) {
  switch (Hatch) {
    case TPitHatch::Solid:
      return ::Qt::SolidPattern;
    case TPitHatch::FDiagonal:
      return ::Qt::FDiagPattern;
    case TPitHatch::DiagCross:
      return ::Qt::DiagCrossPattern;
    case TPitHatch::BDiagonal:
      return ::Qt::BDiagPattern;
    case TPitHatch::Cross:
      return ::Qt::CrossPattern;
    case TPitHatch::Vertical:
      return ::Qt::VerPattern;
    case TPitHatch::Horizontal:
      return ::Qt::HorPattern;
    case TPitHatch::Clear:
      return ::Qt::NoBrush;
  }
  // Reached only by a value outside the listed styles.
  return ::Qt::SolidPattern;
}

void DrawPitWindowsChart(QImage& Image, const TPitChart& Chart, const QFont& Font) {
  if (Image.isNull()) return;
  QPainter P(&Image);
  P.setFont(Font);
  DrawBackground(P, Image, Chart);
  // The shorter list sets the count, so a request without a look, or a look without a request, is
  // passed over.
  const size_t N = std::min(Chart.Requests.size(), Chart.Looks.size());
  for (size_t I = 0; I < N; ++I) DrawElement(P, Chart, Chart.Requests[I], Chart.Looks[I]);
}

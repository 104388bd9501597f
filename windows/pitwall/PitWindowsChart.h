#pragma once
// The pit windows chart drawn into an image: the background (row stripes,
// header strip, yellow laps, lap marks) and every element the pass asked
// for, from the data the pass copied (TPitChart). The image is the chart's
// own, so it can always be drawn on.
//
//   QImage I(1200, 800, QImage::Format_RGB32);
//   DrawPitWindowsChart(I, Core.Chart(), Font, Core.Checked("mnuIncludeStintlength"));

#include <QFont>
#include <QImage>

#include "windows/pitwall/core/PitWindows.h"

// Qt's brush pattern of a hatch style.
Qt::BrushStyle PitHatchPattern(TPitHatch Hatch);

void DrawPitWindowsChart(QImage& Image, const TPitChart& Chart, const QFont& Font);

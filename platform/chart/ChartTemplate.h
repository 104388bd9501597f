#pragma once
// A chart's look and series, with their points, as the text of a settings
// file: the chart template that graph windows share. Section "Chart" holds
// the titles, colours, legend and margins, "Axis_Left" ... "Axis_Bottom" the
// axes, "Series_0" ... the series in order (kind, title, colours, line and
// point style, then "Points" and one "P<i>" key per point: X;Y;colour;label).
//
//   IniFile Ini(DataFolder + "PopUpGraph.tee");
//   SaveChartTemplate(Chart, Ini);
//   Ini.UpdateFile();
//   LoadChartTemplate(Other, IniFile(Ini.FileName()));

#include "platform/chart/ChartModel.h"

class IniFile;

void SaveChartTemplate(const TChartModel& Chart, IniFile& Ini);
// Replaces the chart's look and series by the template's. A file without a
// "Chart" section is no template: false, the chart left as it was. Values
// that do not read keep their defaults.
bool LoadChartTemplate(TChartModel& Chart, const IniFile& Ini);

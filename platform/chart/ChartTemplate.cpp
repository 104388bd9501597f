/*
 * Turns a TChartModel into named keys of an IniFile and builds one from them again. Save and Load
 * are mirror images that share the key names, the axis section names and the two small text codecs
 * for title lines and points, so a key changed on one side must change on the other. Loading gives
 * the model's present value as the default of most look settings, so a key missing from the file
 * leaves that setting alone, while the series are dropped and built anew from the counts in the
 * file. Both work on the IniFile object alone; writing it to disk is left to the caller.
 */
#include "platform/chart/ChartTemplate.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/ini/IniFile.h"

namespace {

// Indexed by the numbers of TAxisSide (Left 0, Right 1, Top 2, Bottom 3), so the order here has to
// follow that enum.
const char* const kAxisSections[4] = {"Axis_Left", "Axis_Right", "Axis_Top", "Axis_Bottom"};

// Puts a multi-line title into one key: the lines "Race" and "Heat 2" become "Race|Heat 2".
std::string JoinLines(const std::vector<std::string>& Lines) {
  std::string T;
  for (size_t I = 0; I < Lines.size(); ++I) T += (I ? "|" : "") + Lines[I];
  return T;
}

// The reverse of JoinLines. Empty text gives no lines at all rather than one empty line, while
// empty parts between bars are kept: "A||B" gives three lines, the middle one empty.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Out;
  if (Text.empty()) return Out;
  size_t Start = 0;
  for (;;) {
    const size_t Bar = Text.find('|', Start);
    Out.push_back(Text.substr(Start, Bar == std::string::npos ? std::string::npos : Bar - Start));
    if (Bar == std::string::npos) break;
    Start = Bar + 1;
  }
  return Out;
}

// Goes through 64 bits because a colour is an unsigned 32-bit number and its upper half would not
// fit a signed 32-bit integer.
uint32_t ReadColor(const IniFile& Ini, const std::string& S, const char* Key, uint32_t Def) {
  return static_cast<uint32_t>(Ini.ReadInt64(S, Key, Def));
}

void WriteAxis(const TChartAxis& A, IniFile& Ini, const std::string& S) {
  Ini.WriteString(S, "Title", A.Title);
  Ini.WriteBool(S, "Visible", A.Visible);
  Ini.WriteBool(S, "Automatic", A.Automatic);
  Ini.WriteBool(S, "AutomaticMinimum", A.AutomaticMinimum);
  Ini.WriteBool(S, "AutomaticMaximum", A.AutomaticMaximum);
  Ini.WriteFloat(S, "Minimum", A.Minimum());
  Ini.WriteFloat(S, "Maximum", A.Maximum());
  Ini.WriteBool(S, "Inverted", A.Inverted);
  Ini.WriteFloat(S, "Increment", A.Increment);
  Ini.WriteInteger(S, "LabelAngle", A.LabelAngle);
  Ini.WriteBool(S, "DateTime", A.DateTime);
  Ini.WriteString(S, "DateTimeFormat", A.DateTimeFormat);
  // Stored as 1 or 0; ReadAxis takes 1 as PointLabels and other numbers as Values.
  Ini.WriteInteger(S, "LabelStyle", A.LabelStyle == TLabelStyle::PointLabels ? 1 : 0);
  Ini.WriteInt64(S, "LineColor", A.LineColor);
  Ini.WriteInt64(S, "TitleColor", A.TitleColor);
  Ini.WriteInt64(S, "LabelColor", A.LabelColor);
}

void ReadAxis(TChartAxis& A, const IniFile& Ini, const std::string& S) {
  A.Title = Ini.ReadString(S, "Title", A.Title);
  A.Visible = Ini.ReadBool(S, "Visible", A.Visible);
  A.Automatic = Ini.ReadBool(S, "Automatic", A.Automatic);
  A.AutomaticMinimum = Ini.ReadBool(S, "AutomaticMinimum", A.AutomaticMinimum);
  A.AutomaticMaximum = Ini.ReadBool(S, "AutomaticMaximum", A.AutomaticMaximum);
  const double Min = Ini.ReadFloat(S, "Minimum", A.Minimum());
  const double Max = Ini.ReadFloat(S, "Maximum", A.Maximum());
  // Both ends are set in one call, since one at a time can be refused: on an axis at 0 to 0, a
  // minimum of 80 lies beyond the maximum until 100 has been set. A pair in the wrong order falls
  // back to 0 to 0.
  if (!A.SetMinMax(Min, Max)) A.SetMinMax(0, 0);
  A.Inverted = Ini.ReadBool(S, "Inverted", A.Inverted);
  A.Increment = Ini.ReadFloat(S, "Increment", A.Increment);
  A.LabelAngle = Ini.ReadInteger(S, "LabelAngle", A.LabelAngle);
  A.DateTime = Ini.ReadBool(S, "DateTime", A.DateTime);
  A.DateTimeFormat = Ini.ReadString(S, "DateTimeFormat", A.DateTimeFormat);
  // Unlike the other keys, a missing style does not keep the axis's present one but gives Values.
  A.LabelStyle = Ini.ReadInteger(S, "LabelStyle", 0) == 1 ? TLabelStyle::PointLabels : TLabelStyle::Values;
  A.LineColor = ReadColor(Ini, S, "LineColor", A.LineColor);
  A.TitleColor = ReadColor(Ini, S, "TitleColor", A.TitleColor);
  A.LabelColor = ReadColor(Ini, S, "LabelColor", A.LabelColor);
}

std::string KindName(TSeriesKind K) {
  switch (K) {
    case TSeriesKind::Bar: return "Bar";
    case TSeriesKind::Point: return "Point";
    default: return "Line";
  }
}

// Names that KindName does not write are read as Line, so an unknown kind still gives a series.
TSeriesKind KindOf(const std::string& Name) {
  if (Name == "Bar") return TSeriesKind::Bar;
  if (Name == "Point") return TSeriesKind::Point;
  return TSeriesKind::Line;
}

// Cuts the next field up to ";" off Text.
std::string Field(std::string& Text) {
  // Without a ";" the whole text is the field and nothing remains. From "1;92.5;255;12" the first
  // call returns "1" and leaves "92.5;255;12".
  const size_t P = Text.find(';');
  std::string F = Text.substr(0, P);
  Text.erase(0, P == std::string::npos ? Text.size() : P + 1);
  return F;
}

// The shortest text that reads back as the same double, with ".".
std::string NumberText(double V) {
  // The shortest form of a double takes at most 24 characters, so 64 are ample. to_chars ignores
  // the locale, which keeps "." as the decimal sign on any system.
  char Buf[64];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return std::string(Buf, R.ec == std::errc() ? R.ptr : Buf);
}

// The whole text must be a number: "12x" and an empty field give Def. from_chars also reads "inf"
// and "nan"; isfinite turns these into Def too, so no such value reaches a range or a pixel
// calculation.
double NumberOf(const std::string& Text, double Def) {
  double V = 0;
  const auto R = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  return R.ec == std::errc() && R.ptr == Text.data() + Text.size() && std::isfinite(V) ? V : Def;
}

}  // namespace

void SaveChartTemplate(const TChartModel& C, IniFile& Ini) {
  // Starts from an empty file. Otherwise a chart of three series saved over one of five would
  // leave Series_3 and Series_4 behind, and old points likewise.
  for (const std::string& S : Ini.ReadSections()) Ini.EraseSection(S);
  const std::string S = "Chart";
  Ini.WriteString(S, "Title", JoinLines(C.Title));
  Ini.WriteString(S, "SubTitle", JoinLines(C.SubTitle));
  Ini.WriteInt64(S, "TitleColor", C.TitleColor);
  Ini.WriteInt64(S, "BackColor", C.BackColor);
  Ini.WriteBool(S, "LegendVisible", C.Legend.Visible);
  Ini.WriteBool(S, "LegendTransparent", C.Legend.Transparent);
  Ini.WriteInteger(S, "LegendColorWidth", C.Legend.ColorWidth);
  Ini.WriteInteger(S, "LegendSymbolWidth", C.Legend.SymbolWidth);
  Ini.WriteInteger(S, "MarginLeft", C.MarginLeft);
  Ini.WriteInteger(S, "MarginTop", C.MarginTop);
  Ini.WriteInteger(S, "MarginRight", C.MarginRight);
  Ini.WriteInteger(S, "MarginBottom", C.MarginBottom);
  Ini.WriteInteger(S, "Series", static_cast<int32_t>(C.SeriesCount()));
  for (int I = 0; I < 4; ++I) WriteAxis(C.Axis(static_cast<TAxisSide>(I)), Ini, kAxisSections[I]);
  for (size_t I = 0; I < C.SeriesCount(); ++I) {
    const TChartSeries& R = C.Series(I);
    const std::string N = "Series_" + std::to_string(I);
    Ini.WriteString(N, "Kind", KindName(R.Kind()));
    Ini.WriteString(N, "Title", R.Title);
    Ini.WriteInt64(N, "Color", R.Color);
    Ini.WriteInteger(N, "VerticalAxis", static_cast<int32_t>(R.VerticalAxis));
    Ini.WriteBool(N, "LineVisible", R.LineVisible);
    Ini.WriteInteger(N, "LineWidth", R.LineWidth);
    Ini.WriteInteger(N, "Transparency", R.Transparency);
    Ini.WriteBool(N, "PointsVisible", R.PointsVisible);
    Ini.WriteInteger(N, "PointShape", static_cast<int32_t>(R.PointShape));
    Ini.WriteInteger(N, "PointWidth", R.PointWidth);
    Ini.WriteInteger(N, "PointHeight", R.PointHeight);
    Ini.WriteBool(N, "XIsDateTime", R.XIsDateTime);
    Ini.WriteInteger(N, "Points", static_cast<int32_t>(R.Count()));
    for (size_t P = 0; P < R.Count(); ++P) {
      const TChartPoint& Pt = R.Points()[P];
      // The label stands last because it may itself contain ";": Load cuts three fields and takes
      // the rest whole. The point (1, 92.5) in its series' colour with label "1" is written
      // "1;92.5;536870912;1", 536870912 being kSeriesColor.
      Ini.WriteString(N, "P" + std::to_string(P),
                      NumberText(Pt.X) + ";" + NumberText(Pt.Y) + ";" + std::to_string(Pt.Color) + ";" + Pt.Label);
    }
  }
}

bool LoadChartTemplate(TChartModel& C, const IniFile& Ini) {
  const std::string S = "Chart";
  // Tested before the first assignment, so that a refused file has changed nothing.
  if (!Ini.SectionExists(S)) return false;
  C.Title = SplitLines(Ini.ReadString(S, "Title", JoinLines(C.Title)));
  C.SubTitle = SplitLines(Ini.ReadString(S, "SubTitle", JoinLines(C.SubTitle)));
  C.TitleColor = ReadColor(Ini, S, "TitleColor", C.TitleColor);
  C.BackColor = ReadColor(Ini, S, "BackColor", C.BackColor);
  C.Legend.Visible = Ini.ReadBool(S, "LegendVisible", C.Legend.Visible);
  C.Legend.Transparent = Ini.ReadBool(S, "LegendTransparent", C.Legend.Transparent);
  C.Legend.ColorWidth = Ini.ReadInteger(S, "LegendColorWidth", C.Legend.ColorWidth);
  C.Legend.SymbolWidth = Ini.ReadInteger(S, "LegendSymbolWidth", C.Legend.SymbolWidth);
  C.MarginLeft = Ini.ReadInteger(S, "MarginLeft", C.MarginLeft);
  C.MarginTop = Ini.ReadInteger(S, "MarginTop", C.MarginTop);
  C.MarginRight = Ini.ReadInteger(S, "MarginRight", C.MarginRight);
  C.MarginBottom = Ini.ReadInteger(S, "MarginBottom", C.MarginBottom);
  for (int I = 0; I < 4; ++I) ReadAxis(C.Axis(static_cast<TAxisSide>(I)), Ini, kAxisSections[I]);
  C.ClearSeries();
  const int32_t Count = Ini.ReadInteger(S, "Series", 0);
  // Ends at the stored count, at 10,000 series or at the first missing section, so a wrong count
  // cannot add empty series.
  for (int32_t I = 0; I < Count && I < 10000; ++I) {
    const std::string N = "Series_" + std::to_string(I);
    if (!Ini.SectionExists(N)) break;
    TChartSeries& R = C.AddSeries(KindOf(Ini.ReadString(N, "Kind", "Line")));
    R.Title = Ini.ReadString(N, "Title", "");
    // The default is the palette colour AddSeries has just given.
    R.Color = ReadColor(Ini, N, "Color", R.Color);
    const int32_t Side = Ini.ReadInteger(N, "VerticalAxis", 0);
    // Only the vertical sides make sense here: 1 is Right, and other numbers, Top and Bottom
    // included, give Left.
    R.VerticalAxis = Side == 1 ? TAxisSide::Right : TAxisSide::Left;
    R.LineVisible = Ini.ReadBool(N, "LineVisible", R.LineVisible);
    R.LineWidth = Ini.ReadInteger(N, "LineWidth", R.LineWidth);
    R.Transparency = Ini.ReadInteger(N, "Transparency", R.Transparency);
    R.PointsVisible = Ini.ReadBool(N, "PointsVisible", R.PointsVisible);
    R.PointShape = PointShapeFromNumber(Ini.ReadInteger(N, "PointShape", 0));
    R.PointWidth = Ini.ReadInteger(N, "PointWidth", R.PointWidth);
    R.PointHeight = Ini.ReadInteger(N, "PointHeight", R.PointHeight);
    R.XIsDateTime = Ini.ReadBool(N, "XIsDateTime", R.XIsDateTime);
    const int32_t Points = Ini.ReadInteger(N, "Points", 0);
    for (int32_t P = 0; P < Points; ++P) {
      std::string Text = Ini.ReadString(N, "P" + std::to_string(P), "");
      // A missing point key is skipped and reading goes on, so a gap costs one point and not the
      // rest of the series.
      if (Text.empty()) continue;
      // One statement per field, because Field shortens Text at each call; as arguments of one
      // call they could be evaluated in another order.
      const double X = NumberOf(Field(Text), 0);
      const double Y = NumberOf(Field(Text), 0);
      const double Color = NumberOf(Field(Text), kSeriesColor);
      // A double holds any 32-bit colour exactly. The range is tested before the cast, which is
      // undefined for values outside it; -1, for example, gives kSeriesColor.
      R.Add(X, Y, Text, Color >= 0 && Color <= 0xFFFFFFFF ? static_cast<uint32_t>(Color) : kSeriesColor);
    }
  }
  // Moves the model's version, by which a view can tell that the chart has changed.
  C.Touch();
  return true;
}

#pragma once
// The chart model (platform/chart) on the screen: a QCustomPlot that shows
// the model's titles, legend, axes and series. Refresh() maps the model onto
// the plot, reusing its plottables position by position, and replots once.
// The view reports clicks (chart, axis, legend row, series point, title),
// the mouse wheel, a rectangle zoom (drag right and down; a drag left or up
// returns the axes to automatic) and the context menu; OnPaintBands paints
// onto a layer below the grid, before the axes and series.
//
// Every point is drawn in its own colour; the markers of the screen are
// pixmaps cached by shape, size, colour and pixel ratio, printing draws
// them as paths.
//
//   TChartView View;
//   TChartSeries& S = View.Model().AddSeries(TSeriesKind::Line);
//   S.Add(1, 92.5);
//   View.Refresh();
//   View.OnClickSeries = [](int Series, int Point, const TChartMouse&) { ... };

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/chart/ChartModel.h"

class QPainter;
class QPaintDevice;
class QPrinter;

struct TChartMouse {
  Qt::MouseButton Button = Qt::LeftButton;
  Qt::KeyboardModifiers Modifiers;
  QPoint Pos;  // in the view's coordinates
};

class TChartView : public QWidget {
 public:
  explicit TChartView(QWidget* Parent = nullptr);
  ~TChartView() override;

  TChartModel& Model() { return FModel; }
  const TChartModel& Model() const { return FModel; }

  // Maps the model onto the plot and replots once.
  void Refresh();
  uint64_t ReplotCount() const { return FReplots; }
  // Draws the plot at once (a refresh's replot waits for the event loop).
  void ReplotNow();

  // The plot rectangle and the pixel mapping of the axes (after a refresh).
  QRect PlotRect() const;
  double ToPixel(TAxisSide Side, double Value) const;
  double FromPixel(TAxisSide Side, double Pixel) const;
  TAxisRange ShownRange(TAxisSide Side) const;
  // The tick values and texts an axis shows.
  std::vector<std::pair<double, std::string>> Ticks(TAxisSide Side) const;

  // What lies under a point of the view.
  struct THit {
    int Series = -1;
    int Point = -1;  // the point's index in the model's series
  };
  THit SeriesAt(QPoint Pos) const;
  int LegendRowAt(QPoint Pos) const;  // -1 outside the legend
  bool TitleAt(QPoint Pos) const;
  std::optional<TAxisSide> AxisAt(QPoint Pos) const;

  // The chart as a picture of that size, as the screen shows it.
  QImage Picture(QSize Size);
  // Paints the chart into Target of a device (printers, pictures): markers
  // as paths. False when no painter could be opened on the device.
  bool Paint(QPaintDevice& Device, const QRect& Target);
  // Prints onto the printer's page inside the model's margins, the
  // document titled Title. False when the printer cannot start the job
  // (it is left ready for the next one).
  bool Print(QPrinter& Printer, const std::string& Title = {});

  // The hint text shown over the chart ("" none).
  void SetHint(const QString& Text);
  QString Hint() const;

  // The widget that takes the mouse (tests drive it).
  QWidget* PlotWidget() const;

  // A text the plot shows, in the box the layout gave it (view
  // coordinates): the legend's rows, the title and the sub-title.
  struct TTextBox {
    QRect Box;
    QString Text;
    QFont Font;
  };
  std::vector<TTextBox> LegendBoxes() const;
  std::vector<TTextBox> TitleBoxes() const;

  std::function<void(const TChartMouse&)> OnClick;  // any left click, before the others
  std::function<void(TAxisSide Side, const TChartMouse&)> OnClickAxis;
  std::function<void(int Row, const TChartMouse&)> OnClickLegend;
  std::function<void(int Series, int Point, const TChartMouse&)> OnClickSeries;
  std::function<void(const TChartMouse&)> OnClickTitle;
  std::function<void()> OnDoubleClick;
  // True when handled: the chart then does nothing with the wheel.
  std::function<bool(Qt::KeyboardModifiers Modifiers, int Delta, QPoint Pos)> OnWheel;
  std::function<void()> OnZoom;
  std::function<void(QPoint GlobalPos)> OnContextMenu;
  std::function<void(QPainter& Painter)> OnPaintBands;
  // Point texts of the bottom axis as (centre pixel, text width) in order:
  // gives which are drawn (the others are drawn empty). Unset: all are.
  using TLabelRule = std::function<std::vector<bool>(const std::vector<std::pair<int32_t, int32_t>>& Labels)>;
  TLabelRule OnThinLabels;

  struct TImpl;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void MousePress(QPoint Pos, Qt::MouseButton Button, Qt::KeyboardModifiers Mods);
  void MouseMove(QPoint Pos);
  void MouseRelease(QPoint Pos, QPoint Global, Qt::MouseButton Button, Qt::KeyboardModifiers Mods);

  TChartModel FModel;
  std::unique_ptr<TImpl> F;
  uint64_t FReplots = 0;
};

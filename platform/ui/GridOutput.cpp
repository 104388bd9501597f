/*
 * Turns what a grid holds into a CSV file, clipboard text or a clipboard picture, and fits or
 * empties its cells. String grids are read directly, while the data grid's texts come from a
 * dataset copy that the export helpers walk. The CSV helpers report failure by a flag and an error
 * text, which leave here as an exception. Nothing is kept between calls but the measured text
 * widths.
 */
#include "platform/ui/GridOutput.h"

#include "platform/export/Dataset.h"
#include "platform/export/GridText.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace {

// The widths of the texts a font has measured: a live grid's refresh writes
// mostly the texts it showed before, and measures only its new ones. Each
// font's list starts again past kMaxTexts; the lists of more than kMaxFonts
// fonts all start again. Grids are measured on the GUI thread only.
class TTextWidths {
 public:
  // FWidths refers into the static map: adding other fonts does not move it, but a restart of all
  // the lists ends the reference. Keep an object for one measuring pass, not as a lasting member.
  explicit TTextWidths(const QFont& Font) : FMetrics(Font), FWidths(ListOf(Font)) {}
  int Width(const std::string& Text) {
    if (const auto It = FWidths.find(Text); It != FWidths.end()) return It->second;
    if (FWidths.size() >= kMaxTexts) FWidths.clear();
    const int W = FMetrics.horizontalAdvance(QString::fromStdString(Text));
    FWidths.emplace(Text, W);
    return W;
  }

 private:
  static constexpr size_t kMaxTexts = 16384;
  static constexpr size_t kMaxFonts = 16;
  static std::unordered_map<std::string, int>& ListOf(const QFont& Font) {
    static std::map<QString, std::unordered_map<std::string, int>> Lists;
    const QString Key = Font.key();
    // A font already listed keeps its widths at the limit; a seventeenth font clears the map
    // first.
    if (Lists.size() >= kMaxFonts && !Lists.count(Key)) Lists.clear();
    return Lists[Key];
  }
  QFontMetrics FMetrics;
  std::unordered_map<std::string, int>& FWidths;
};

}  // namespace

void ExportGridToCsv(const TStringGrid& Grid, const std::string& FileName) {
  std::string Error;
  if (!WriteCsvFile(FileName, GridCsvText(Grid), &Error)) throw std::runtime_error(Error);
}

void ExportDbGridToCsv(IGridDataset* Dataset, const std::string& FileName) {
  std::string Error;
  if (!ExportDatasetCsv(Dataset, FileName, &Error)) throw std::runtime_error(Error);
}

void ExportDbGridToCsv(TDbGrid& Grid, const std::string& FileName) {
  const std::unique_ptr<IGridDataset> D = Grid.DatasetCopy();
  ExportDbGridToCsv(D.get(), FileName);
}

void CopyGridToClipboard(const TStringGrid& Grid, bool StripMarkers, const std::string& Separator) {
  QApplication::clipboard()->setText(QString::fromStdString(GridClipboardText(Grid, StripMarkers, Separator)));
}

void CopyDbGridToClipboard(TDbGrid& Grid, bool Times, int Decimals) {
  const std::unique_ptr<IGridDataset> D = Grid.DatasetCopy();
  if (!D) return;
  // Override cursors stack, so this one needs exactly one restore on either way out. The clipboard
  // is written once the text is complete, so a throw leaves its former contents.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string Text;
  try {
    Text = DatasetClipboardText(*D, Grid.FieldWidths(), Times, Decimals);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  QApplication::clipboard()->setText(QString::fromStdString(Text));
}

QImage GridPicture(TStringGrid& Grid) { return Grid.grab().toImage(); }

void CopyImageToClipboard(const QImage& Image) { QApplication::clipboard()->setImage(Image); }

void CopyToClipboard(QObject* Object, IUserPrompts* Prompts) {
  if (!Object) return;
  QObject* Target = Object;
  if (qobject_cast<QAction*>(Object) || qobject_cast<QMenu*>(Object)) {
    Target = PopupComponent(Object);
    if (!Target) return;
  }
  // Tested before the general widget case: a grid is a widget too, and one reached through a popup
  // inside a form would fail the window test there.
  if (auto* Grid = qobject_cast<TStringGrid*>(Target)) {
    CopyImageToClipboard(GridPicture(*Grid));
    return;
  }
  // A form named by the caller is pictured floating or docked (a child of
  // its dock site then); a popup's component only when it is a form.
  const bool Named = Target == Object;
  if (auto* W = qobject_cast<QWidget*>(Target); W && W->isVisible() && (Named || W->isWindow())) {
    CopyImageToClipboard(W->grab().toImage());
    return;
  }
  if (Prompts) Prompts->ShowMessage(Target->objectName().toStdString());
}

void ColumnAutoWidth(TStringGrid& Grid, int Margin, bool Shrink, bool IncludeHeader) {
  TTextWidths Widths(Grid.font());
  for (int C = 0; C < Grid.ColCount(); ++C) {
    if (Grid.ColWidth(C) <= 0) continue;
    // Without Shrink the present width is the floor: at width 80 and Margin 10 Need starts at 70,
    // so a 65-pixel text keeps 80 and a 90-pixel one gives 100.
    int Need = Shrink ? 0 : Grid.ColWidth(C) - Margin;
    for (int R = IncludeHeader ? 0 : 1; R < Grid.RowCount(); ++R)
      Need = std::max(Need, Widths.Width(Grid.Cell(C, R)));
    // With no text to fit the column gets 0, not a bare margin, and later calls then pass over it
    // as hidden.
    Grid.SetColWidth(C, Need > 0 ? Margin + Need : 0);
  }
}

void DbGridColumnAutoWidth(TDbGrid& Grid, int Margin, bool Reset, bool IncludeTitles) {
  Grid.AutoWidth(Margin, Reset, IncludeTitles);
}

void ClearGrid(TStringGrid* Grid) {
  if (!Grid || Grid->width() <= 0 || Grid->height() <= 0) return;
  Grid->ClearCells();
  Grid->Invalidate();
}

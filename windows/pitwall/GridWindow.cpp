/*
 * Supplies grid windows with common parts: the results grid, cell looks, class menu items, class
 * colours, and the font, CSV, print and docking commands. The functions keep no state of their own
 * and work on the window, grid and settings they are given. Questions to the user go through
 * IUserPrompts, and FeedBufferLock is not held while a dialog is open. LoadGridFont with
 * SaveGridFont, and DockFromSettings with SaveDockState, share their settings keys, so a key
 * renamed in one must be renamed in the other.
 */
#include "windows/pitwall/GridWindow.h"

#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Dock.h"
#include "platform/ui/GridPrint.h"

TStringGrid* AddOrderGrid(QWidget& Window) {
  auto* Layout = new QVBoxLayout(&Window);
  Layout->setContentsMargins(0, 0, 0, 0);
  auto* Grid = new TStringGrid(&Window);
  Grid->setObjectName("sgdResults");
  Grid->SetFixedRows(1);
  Grid->SetFixedCols(1);
  Grid->SetColMoving(true);
  Layout->addWidget(Grid);
  return Grid;
}

// A default look leaves Look exactly as the grid prepared it. Otherwise all the fields below are
// replaced, and an alignment that is neither centre nor right becomes left.
void ApplyOrderLook(const TOrderCellLook& L, TCellLook& Look) {
  if (L.Default) return;
  Look.Background = L.Background;
  Look.TextColor = L.TextColor;
  Look.Text = L.Text;
  Look.Alignment = L.Alignment == TOrderAlign::Center  ? TCellAlign::Center
                   : L.Alignment == TOrderAlign::Right ? TCellAlign::Right
                                                       : TCellAlign::Left;
  Look.Indent = L.Indent;
  Look.FrameWidth = L.FrameWidth;
  Look.FrameColor = L.FrameColor;
}

void ShowDrawCellError(QWidget& Window, const TStringGrid& Grid, int Col, int Row) {
  const QRect R = Grid.CellRect(Col, Row);
  Window.setWindowTitle(QString("DrawCell error: [%1,%2 RECT(%3,%4,%5,%6)")
                            .arg(Col).arg(Row).arg(R.left()).arg(R.top()).arg(R.right()).arg(R.bottom()));
}

// Items and actions are matched by object name. An action that already exists keeps its caption
// and check mark and only its visibility follows the item, so a class is taken out of the menu by
// passing it with Visible false, not by omitting it.
void SyncClassItems(QWidget& Window, QMenu* Parent, const std::vector<TRunningOrder::TClassItem>& Items,
                    bool Checkable, const std::function<void(const std::string&)>& Click) {
  if (!Parent) return;
  for (const TRunningOrder::TClassItem& I : Items) {
    QAction* A = nullptr;
    for (QAction* Child : Parent->actions())
      if (Child->objectName().toStdString() == I.Name) A = Child;
    if (!A) {
      A = new QAction(QString::fromStdString(I.Caption), &Window);
      A->setObjectName(QString::fromStdString(I.Name));
      A->setCheckable(Checkable);
      A->setChecked(Checkable && I.Checked);
      Parent->addAction(A);
      const std::string N = I.Name;
      QObject::connect(A, &QAction::triggered, &Window, [Click, N] { Click(N); });
    }
    A->setVisible(I.Visible);
  }
}

// Col and Row are written for any mouse button and keep their values when the event is something
// else. True means the release was seen, not that a colour was changed.
bool OrderGridRelease(TStringGrid& Grid, QObject* Watched, QEvent* Event, int32_t& Col, int32_t& Row,
                      IUserPrompts* Prompts) {
  if (Watched != Grid.Viewport() || Event->type() != QEvent::MouseButtonRelease) return false;
  auto* M = static_cast<QMouseEvent*>(Event);
  const TGridCoord C = Grid.MouseToCell(M->position().toPoint());
  Col = C.Col;
  Row = C.Row;
  // The heading in row 0 decides, not a column number, so the class column is still found after
  // the user has dragged it elsewhere.
  if (M->button() == Qt::LeftButton && C.Col >= 0 && Grid.Cell(C.Col, 0) == "CLS" && Prompts) {
    const std::string Class = Trim(Grid.Cell(C.Col, C.Row));
    uint32_t Color = 0;
    {
      // The colour is copied out and the lock released before the dialog opens. Afterwards the
      // class is addressed by name again, so nothing from the first lock is relied on.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Color = GetClassColor(Class);
    }
    if (Prompts->ColorDialog(Color)) {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      SetClassColor(Class, Color);
    }
  }
  return true;
}

// Chosen is written only when the dialog was accepted; it is built from the name, size and style
// the dialog returned.
bool AskFont(IUserPrompts& Prompts, const QFont& Current, QFont& Chosen) {
  TFontChoice F;
  F.Name = Current.family().toStdString();
  F.Size = Current.pointSize();
  if (!Prompts.FontDialog(F)) return false;
  Chosen = QFont(QString::fromStdString(F.Name), F.Size);
  Chosen.setBold(F.Style & fsBold);
  Chosen.setItalic(F.Style & fsItalic);
  return true;
}

// Has to run again after each change of the grid's font, since the row height does not follow by
// itself. A font 16 pixels high gives rows of 18.
void FitRowHeight(TStringGrid& Grid) { Grid.SetDefaultRowHeight(QFontMetrics(Grid.font()).height() + 2); }

void LoadGridFont(TStringGrid& Grid, const IniFile& Ini, const std::string& Section) {
  QFont F = Grid.font();
  F.setFamily(QString::fromStdString(Ini.ReadString(Section, "Font", F.family().toStdString())));
  // Qt rejects point sizes below 1, so a stored 0 becomes 1. A missing key keeps the current size.
  F.setPointSize(std::max(1, Ini.ReadInteger(Section, "FontSize", F.pointSize())));
  Grid.setFont(F);
  FitRowHeight(Grid);
}

void SaveGridFont(const TStringGrid& Grid, IniFile& Ini, const std::string& Section) {
  Ini.WriteString(Section, "Font", Grid.font().family().toStdString());
  Ini.WriteInteger(Section, "FontSize", Grid.font().pointSize());
}

void SaveCsvAs(IUserPrompts& Prompts, const std::function<void(const std::string& File)>& Export) {
  TFileRequest R{"Save CSV", {}, {}, "CSV (*.csv);;All Files (*.*)", "csv"};
  std::string File;
  if (!Prompts.SaveFileDialog(R, File)) return;
  // The failure is shown here because an exception must not travel on through Qt's event handling.
  try {
    Export(File);
  } catch (const std::exception& E) {
    Prompts.ShowMessage(E.what(), TMessageKind::Error);
  }
}

void PrintWithDialog(IUserPrompts& Prompts, const std::function<void(TPrintJob& Job, const std::string& Stamp)>& Print) {
  QPrinter& Printer = CurrentPrinter();
  if (!Prompts.PrintDialog(Printer)) return;
  TPrinterJob Job(Printer);
  Print(Job, QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString());
  // Job collects its failure while Print runs, so it is asked only afterwards.
  if (!Job.Failure().empty()) Prompts.ShowMessage(PrintFailedText(Job), TMessageKind::Error);
}

// True means the settings want the window docked, even if the site is not found or refuses it.
// With "Docked" on and an unknown site name, the result is true and the window is not shown here.
bool DockFromSettings(QWidget& Window, const IniFile& Ini, const std::string& Section, bool Default,
                      const std::string& SiteDefault, const std::function<TDockSite*(const std::string&)>& Site) {
  if (!Ini.ReadBool(Section, "Docked", Default)) return false;
  const std::string Name = Ini.ReadString(Section, "DockSite", SiteDefault);
  // Docked where saved settings say, also while docking is locked (a
  // layout being loaded locks it against the user's drags); docked by the
  // default only where the docking lets it.
  const bool Saved = Ini.ValueExists(Section, "Docked");
  // A window already in the wanted site is not docked again, just shown.
  if (TDockSite* D = Site ? Site(Name) : nullptr; D && (DockSiteOf(Window) == D || DockWindow(Window, *D, Saved)))
    Window.show();
  return true;
}

std::string DockSiteName(const QWidget& Window) {
  if (TDockSite* D = DockSiteOf(Window); D && D->Widget()) return D->Widget()->objectName().toStdString();
  return {};
}

void SaveDockState(const QWidget& Window, IniFile& Ini, const std::string& Section) {
  Ini.WriteBool(Section, "Docked", !Window.isWindow());
  // A docked window returns before the place keys, so the position from its last floating save
  // stays in the settings.
  if (!Window.isWindow()) {
    Ini.WriteString(Section, "DockSite", DockSiteName(Window));
    return;
  }
  Ini.WriteInteger(Section, "Left", Window.x());
  Ini.WriteInteger(Section, "Top", Window.y());
  Ini.WriteInteger(Section, "Width", Window.width());
  Ini.WriteInteger(Section, "Height", Window.height());
}

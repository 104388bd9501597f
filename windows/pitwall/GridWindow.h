#pragma once
// What the pit-wall grid windows share: the results grid filling the window,
// the owner-drawn cells of an order, the class items of a "Classes" menu, the
// class colour picked on a "CLS" cell, the font, CSV, print and dock-state
// commands, and the binding of a pit-wall core's host to its window.

#include <QAction>
#include <QDate>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/StringGrid.h"
#include "windows/pitwall/core/RunningOrder.h"

class IniFile;
class IUserPrompts;
class QEvent;
class QFont;
class QMenu;
class TDockSite;
class TPrintJob;

// The grid sgdResults filling Window: one fixed row and column, columns the
// user may drag.
TStringGrid* AddOrderGrid(QWidget& Window);

// An order's cell look as the grid paints it.
void ApplyOrderLook(const TOrderCellLook& L, TCellLook& Look);

// A cell that failed to paint, named in the window's caption.
void ShowDrawCellError(QWidget& Window, const TStringGrid& Grid, int Col, int Row);

// The items of a class menu (Parent) made to match Items: a missing one is
// added (checkable when Checkable, its click going to Click), each shown or
// hidden as its item says.
void SyncClassItems(QWidget& Window, QMenu* Parent, const std::vector<TRunningOrder::TClassItem>& Items,
                    bool Checkable, const std::function<void(const std::string&)>& Click);

// A mouse release on the grid's viewport: the clicked cell goes to Col and
// Row, and a left click on a "CLS" column asks for that class's colour
// (the class list is read and written under FeedBufferLock, the question
// asked without it). False when the event is not such a release.
bool OrderGridRelease(TStringGrid& Grid, QObject* Watched, QEvent* Event, int32_t& Col, int32_t& Row,
                      IUserPrompts* Prompts);

// The font dialog from Current; true with Chosen when the user took one.
bool AskFont(IUserPrompts& Prompts, const QFont& Current, QFont& Chosen);
// The grid's font and row height from the section's "Font" and "FontSize";
// the two keys written back.
void LoadGridFont(TStringGrid& Grid, const IniFile& Ini, const std::string& Section);
void SaveGridFont(const TStringGrid& Grid, IniFile& Ini, const std::string& Section);
// The row height that fits the grid's font.
void FitRowHeight(TStringGrid& Grid);

// "Save CSV": the file asked for, then Export into it; a failure is shown.
void SaveCsvAs(IUserPrompts& Prompts, const std::function<void(const std::string& File)>& Export);
// "Print": the print dialog, then Print on the chosen printer with the
// time stamp of the title line; a job that failed says why in a message.
void PrintWithDialog(IUserPrompts& Prompts, const std::function<void(TPrintJob& Job, const std::string& Stamp)>& Print);

// The section's "Docked" (Default when missing): docks Window into the site
// its "DockSite" names (SiteDefault when missing) and shows it. False when
// the settings keep the window floating.
bool DockFromSettings(QWidget& Window, const IniFile& Ini, const std::string& Section, bool Default,
                      const std::string& SiteDefault, const std::function<TDockSite*(const std::string&)>& Site);
// The object name of the site Window is docked in ("" when none).
std::string DockSiteName(const QWidget& Window);
// "Docked", then the site's name while docked, else "Left", "Top", "Width"
// and "Height".
void SaveDockState(const QWidget& Window, IniFile& Ini, const std::string& Section);

// The host calls every pit-wall grid core makes of its window: the caption,
// the window colour, visibility and docking, text widths in the grid's font,
// menu checks, the refresh timer and today's date.
template <class THostT>
void BindGridHost(THostT& H, QWidget& Window, TStringGrid& Grid, TColor& WindowColor, QTimer& Timer,
                  std::function<QAction*(const std::string&)> Item) {
  H.Caption = [&Window] { return Window.windowTitle().toStdString(); };
  H.SetCaption = [&Window](const std::string& C) { Window.setWindowTitle(QString::fromStdString(C)); };
  H.SetWindowColor = [&WindowColor, &Grid](TColor C) {
    WindowColor = C;
    Grid.Invalidate();
  };
  H.Visible = [&Window] { return Window.isVisible(); };
  H.Docked = [&Window] { return !Window.isWindow(); };
  H.TextWidth = [&Grid](const std::string& S) {
    return QFontMetrics(Grid.font()).horizontalAdvance(QString::fromStdString(S));
  };
  H.CheckChanged = [Item = std::move(Item)](const std::string& Name, bool On) {
    if (QAction* A = Item(Name); A && A->isChecked() != On) A->setChecked(On);
  };
  H.TimerChanged = [&Timer](int32_t Ms) {
    if (Ms > 0)
      Timer.start(Ms);
    else
      Timer.stop();
  };
  H.Today = [] { return QDate::currentDate().toString("yyyy-MM-dd").toStdString(); };
}

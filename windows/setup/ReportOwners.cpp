/*
 * Carries requests about report options to the windows that own them, holding no window pointer
 * between calls. A window call starts from a class string, which Find turns into the window open
 * at that moment; from there it goes to the window's widget, a named menu action or the setup
 * port. Where a link is absent the call returns false, null or an empty list, or does nothing. The
 * tow filter and time factor come from program-wide state, read under FeedBufferLock.
 */
#include "windows/setup/ReportOwners.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <mutex>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/core/MenuItems.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/SetupPort.h"

namespace {

constexpr const char kCardPrefix[] = "TfrmTimeCard:";

// The fixed entries of the class and rating sub-menus.
bool FixedEntry(const QString& Name) {
  return Name == "mnuAll" || Name == "mnuAllClasses" || Name == "mnuMyClass" || Name == "mnuAllRatings";
}

ILayoutWindow* Find(IWindowHost& Host, const std::string& Class) {
  if (Class.rfind(kCardPrefix, 0) == 0) {
    // The open cards in list order (a freed card leaves an empty slot).
    int32_t I = StrToIntDef(Class.substr(sizeof kCardPrefix - 1), -1);
    for (ILayoutWindow* Card : Host.Registry().List(TWindowList::TimeCards))
      if (Card && I-- == 0) return Card;
    return nullptr;
  }
  return Host.Registry().Window(Class);
}

}  // namespace

bool TReportOwners::Listed(const std::string& Class) const { return FHost.ModuleListsClass(Class); }

bool TReportOwners::Exists(const std::string& Class) const { return Find(FHost, Class) != nullptr; }

bool TReportOwners::Visible(const std::string& Class) const {
  ILayoutWindow* W = Find(FHost, Class);
  return W && W->Visible();
}

void TReportOwners::Show(const std::string& Class) {
  ILayoutWindow* W = Find(FHost, Class);
  if (!W) return;
  W->Show();
  if (QWidget* V = Widget(Class)) {
    V->raise();
    V->activateWindow();
  }
}

ISetupPort* TReportOwners::Port(const std::string& Class) const {
  ILayoutWindow* W = Find(FHost, Class);
  return W ? W->SetupPort() : nullptr;
}

QWidget* TReportOwners::Widget(const std::string& Class) const {
  ILayoutWindow* W = Find(FHost, Class);
  if (!W) return nullptr;
  // A layout widget's own widget comes first; the port's window serves the other kinds of window
  // and a layout that has no widget.
  if (auto* L = dynamic_cast<TLayoutWidget*>(W); L && L->Widget()) return L->Widget();
  ISetupPort* P = W->SetupPort();
  return P ? P->Window() : nullptr;
}

QAction* TReportOwners::Item(const std::string& Class, const std::string& Name) const {
  QWidget* W = Widget(Class);
  // Unnamed actions have an empty object name, so an empty Name would match the first of them.
  if (!W || Name.empty()) return nullptr;
  const QString N = QString::fromStdString(Name);
  for (QAction* A : W->findChildren<QAction*>())
    if (A->objectName() == N) return A;
  return nullptr;
}

bool TReportOwners::HasItem(const std::string& Class, const std::string& Name) const {
  return Item(Class, Name) != nullptr;
}

bool TReportOwners::Checked(const std::string& Class, const std::string& Name) const {
  QAction* A = Item(Class, Name);
  return A && A->isChecked();
}

bool TReportOwners::ItemEnabled(const std::string& Class, const std::string& Name) const {
  QAction* A = Item(Class, Name);
  return A && A->isEnabled();
}

void TReportOwners::SetChecked(const std::string& Class, const std::string& Name, bool On) {
  // setChecked emits toggled but not triggered, so a handler tied to triggered runs through Click
  // and not from here.
  if (QAction* A = Item(Class, Name)) A->setChecked(On);
}

bool TReportOwners::Click(const std::string& Class, const std::string& Name) {
  QAction* A = Item(Class, Name);
  if (!A) return false;
  A->trigger();
  return true;
}

std::vector<TReportEntry> TReportOwners::Entries(const std::string& Class, const std::string& SubMenu) const {
  std::vector<TReportEntry> Out;
  QAction* Sub = Item(Class, SubMenu);
  if (!Sub || !Sub->menu()) return Out;
  for (QAction* A : Sub->menu()->actions()) {
    // Entries and ClickEntry skip the same actions and strip the same ampersands, so a caption
    // listed here finds its action there: "&Gold" is listed and matched as "Gold".
    if (A->isSeparator() || A->menu() || FixedEntry(A->objectName())) continue;
    Out.push_back({A->text().remove('&').toStdString(), A->isChecked()});
  }
  return Out;
}

bool TReportOwners::ClickEntry(const std::string& Class, const std::string& SubMenu, const std::string& Caption) {
  QAction* Sub = Item(Class, SubMenu);
  if (!Sub || !Sub->menu()) return false;
  for (QAction* A : Sub->menu()->actions()) {
    if (A->isSeparator() || A->menu() || FixedEntry(A->objectName())) continue;
    if (SameText(A->text().remove('&').toStdString(), Caption)) {
      // Return at once after this: the handler may rebuild the menu and delete the actions still
      // in the loop.
      A->trigger();
      return true;
    }
  }
  return false;
}

bool TReportOwners::Field(const std::string& Class, const std::string& Name, std::string& Value) const {
  ISetupPort* P = Port(Class);
  return P && P->Field(Name, Value);
}

bool TReportOwners::SetField(const std::string& Class, const std::string& Name, const std::string& Value) {
  ISetupPort* P = Port(Class);
  return P && P->SetField(Name, Value);
}

bool TReportOwners::Run(const std::string& Class, const std::string& Operation) {
  if (ISetupPort* P = Port(Class); P && P->Run(Operation)) return true;
  // The popup's rebuild of its sub-menus runs as the menu is about to show.
  if (Operation != "ppmMenuPopup") return false;
  QWidget* W = Widget(Class);
  if (!W) return false;
  for (QAction* A : W->findChildren<QAction*>())
    for (QObject* O : A->associatedObjects())
      if (auto* Menu = qobject_cast<QMenu*>(O); Menu && Menu->objectName() == "ppmMenu") {
        // Emitting the signal runs the slots tied to it without putting the menu on the screen.
        // The menu is found through an action it holds, so one without actions is not reached.
        emit Menu->aboutToShow();
        return true;
      }
  return false;
}

int32_t TReportOwners::TimeCardCount() const {
  const auto& Cards = FHost.Registry().List(TWindowList::TimeCards);
  // Counts as Find does, so the card numbers that resolve run from 0 to this count less one.
  return static_cast<int32_t>(std::count_if(Cards.begin(), Cards.end(), [](ILayoutWindow* C) { return C != nullptr; }));
}

void TReportOwners::ClickMain(const std::string& Name) {
  if (QAction* A = FHost.Item(Name)) A->trigger();
}

void TReportOwners::SetMainChecked(const std::string& Name, bool On) { ::SetChecked(FHost.MenuItems(), Name, On); }

void TReportOwners::ToggleMainItem(const std::string& Name) { FHost.ToggleMenuItem(Name); }

bool TReportOwners::TowFilterActive() const {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  return TowFilter != 0;
}

int32_t TReportOwners::TimeFactor() const {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // A factor of 0 or less comes out as 1 and 24 stays 24, so a caller may divide by it.
  return std::max<int32_t>(1, LiveSession.TimeFactor);
}

void TReportOwners::ShowMessage(const std::string& Text) { FHost.Prompts().ShowMessage(Text); }

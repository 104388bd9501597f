/*
 * Routes menu clicks and the opening of two popup menus to the controller, passing each call
 * through one wrapper, so that a std::exception ends as an error message instead of travelling up
 * into Qt's event loop.
 */
#include "app/menus/QtMenuItems.h"

#include <QMenu>

#include <exception>

#include "app/settings/MainController.h"
#include "app/settings/MainMenus.h"
#include "platform/prompts/UserPrompts.h"

void BindMainMenus(TMainController& Controller, TQtMenuItems& Items, IUserPrompts& Prompts) {
  const auto Guarded = [&Prompts](const std::function<void()>& Work) {
    try {
      Work();
    } catch (const std::exception& E) {
      Prompts.ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  Items.SetTriggerHandler(
      [&Controller, Guarded](TMenuItem Item) { Guarded([&] { Controller.HandleMenuItem(Item); }); });
  for (const char* Root : {kResultsPopupRoot, kLiveSectionsPopupRoot}) {
    const TMenuItem Popup = Items.Find(Root);
    auto* Menu = qobject_cast<QMenu*>(Items.RootWidget(Popup));
    // A root whose widget is not a QMenu is passed over, and no fill is bound to it.
    if (!Menu) continue;
    QObject::connect(Menu, &QMenu::aboutToShow, Menu,
                     [&Controller, Guarded, Popup] { Guarded([&] { Controller.FillClassesSubMenu(Popup); }); });
  }
}

#pragma once
// The binding of the main window's menu items (TQtMenuItems) to the
// controller.

#include "platform/ui/QtMenuItems.h"

class IUserPrompts;
class TMainController;

// Clicks of the items run the controller's handlers; opening the results or
// live sections popup fills its "Classes" sub-menu. A handler that fails
// shows its message through Prompts instead of leaving the event handler.
void BindMainMenus(TMainController& Controller, TQtMenuItems& Items, IUserPrompts& Prompts);

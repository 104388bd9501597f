#pragma once
// A window that the window manager lists even while it is hidden: choosing
// it there triggers its shower, which brings it up where it belongs
// (floating, or on its page when docked).

#include <vector>

class QAction;
class QWidget;

void SetShownBy(QWidget& Window, QAction& Shower);
// The action that brings a window up (nullptr when none was set).
QAction* ShownBy(const QWidget& Window);
// The windows given an action that brings them up, docked ones too, in the
// order they were given it.
std::vector<QWidget*> ShownByWindows();

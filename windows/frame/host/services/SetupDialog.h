#pragma once
// The setup dialog as the shell and the other families reach it: reloaded
// after every main-window option change while it shows, filled by
// "Configuration", and shown on a page by its name ("tabTrackEditor" runs
// that page's show handler first). Provided by the setup family.

#include <string>

#include "windows/frame/host/services/SetupFields.h"

class ISetupDialog {
 public:
  virtual ~ISetupDialog() = default;
  // Every mirrored control loaded from its owner (nothing while hidden).
  virtual void RefreshSettings() = 0;
  // "Configuration": the folders and the feed's pair into the edits.
  virtual void FillSetupDialog(const TSetupDialogFields& Fields) = 0;
  // The page made current (its show handler run) and the dialog shown; false
  // when the dialog has no such page.
  virtual bool ShowPage(const std::string& Page) = 0;
};

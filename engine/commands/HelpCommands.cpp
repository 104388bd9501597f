/*
 * Carries out three menu commands against small interfaces; each function checks what it was given
 * and passes the work on, and nothing is kept between calls.
 */
#include "engine/commands/HelpCommands.h"

#include "platform/prompts/UserPrompts.h"
#include "platform/sys/DataFolderSetup.h"

void CleanRegistry(const TDataFolderSetup& Setup, IUserPrompts& Prompts) {
  const bool DeleteFiles = Prompts.Confirm("", "Delete Old Versions?", TButtonSet::YesNo) == TPromptResult::Yes;
  CleanVersionRegistrations(Setup, DeleteFiles);
}

void MoveCustomWindowsWithMap(bool DisplayTimerEnabled, const IMapView* PrimaryMap,
                              const std::vector<ICustomWindowView*>& Windows) {
  // The null test has to stand before DrawsIntoOwnImage is called on the map. The window list may
  // hold null entries as well, which the loop skips.
  if (!DisplayTimerEnabled || !PrimaryMap || PrimaryMap->DrawsIntoOwnImage()) return;
  for (ICustomWindowView* W : Windows)
    if (W && W->IsVisible()) W->MoveWithTrackMap();
}

void FixMap(IMapView* PrimaryMap, const std::vector<IMapView*>& ExtraMaps) {
  if (!PrimaryMap) return;
  PrimaryMap->BuildMapLabels(PrimaryMap->ImageWidth(), PrimaryMap->ImageHeight());
  for (IMapView* M : ExtraMaps)
    if (M) M->BuildMapLabels(M->ImageWidth(), M->ImageHeight());
}

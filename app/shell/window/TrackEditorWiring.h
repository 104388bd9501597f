#pragma once
// The track editor in the program: a plain dialog holding the "Track Editor"
// page, made at start-up (hidden) and registered as "TfrmSetup", so the
// "Track Editor" command shows it with the page filled, and the feed's track
// changes refresh the page while it is shown.

class IUserPrompts;
class TShellWindows;
class TfrmMain;

void WireTrackEditor(TShellWindows& Windows, TfrmMain& Core, IUserPrompts& Prompts);

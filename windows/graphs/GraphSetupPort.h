#pragma once
// What a graph window hands the setup dialog's "Graphing" page: its menu
// items' checks and visibility ("mnuX", "mnuX.Visible"), its three numbers,
// whether it was activated last ("LastActivated"), the "Select Section"
// items ("Sections": caption and check per line), and its commands: an
// item clicked by name, a section item by caption ("Section:" + caption),
// the line width, point size and options pass without a menu sender, the
// popup's refresh of its section items ("ppmChartPopup"), and the window
// shown ("Show").

class ISetupPort;
class TfrmGraphAnalysis;

ISetupPort* GraphSetupPort(TfrmGraphAnalysis& Window);

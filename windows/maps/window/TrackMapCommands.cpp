// The map window's menu commands: colours, fonts and numbers, the car
// commands (custom colours, team car, hiding), the track commands (control
// lines, custom labels, direction), the picture commands, and the window's
// docking, borders, hide, close, double click and flag picture drag.
//
// Every question goes through Commands.Prompts. Model writes hold
// FeedBufferLock, taken once the command's questions are answered.
#include <QCloseEvent>
#include <QHideEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <map>
#include <mutex>

#include "engine/input/PeriodicTimer.h"
#include "common/Colors.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DriverStints.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TeamCars.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dock.h"
#include "platform/ui/GridOutput.h"
#include "windows/maps/core/CircleTrack.h"
#include "windows/maps/core/ControlLines.h"
#include "windows/maps/core/PointFiles.h"
#include "windows/maps/window/TrackMapWindow.h"
#include "windows/maps/window/MapWindowParts.h"


namespace {

// An unset font gives a default TFontChoice, so the font dialog can open before the user has ever
// chosen one.
TFontChoice ChoiceOf(const std::optional<TLabelFont>& F) {
  TFontChoice C;
  if (F) {
    C.Name = F->Name;
    C.Size = F->Size;
    C.Style = F->Style;
    C.Color = F->Color;
  }
  return C;
}
TLabelFont LabelFontOf(const TFontChoice& C) {
  TLabelFont F;
  F.Name = C.Name;
  F.Size = C.Size;
  F.Style = C.Style;
  F.Color = C.Color;
  return F;
}
}  // namespace

// Built once, on the first call, and then shared. The first argument names the parent item, and a
// parent's row stands before the rows under it. UpdateCommandItems walks the same list to enable
// the items, so a row added here also falls under its rule about prompts unless it is excepted
// there.
const std::vector<TMenuRow>& TrackMapCommandRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    R.push_back(MapCommandRow("", "mnuUnDock", "UnDock"));
    R.push_back(MapCheckRow("", "mnuCircleTrack", "Circle Track"));
    TMenuRow Counter = MapCheckRow("", "mnuCounterClockwise", "Counter Clockwise");
    Counter.Visible = false;  // shown while the circle track is
    R.push_back(Counter);
    R.push_back(MapCommandRow("", "mnuLegend", "Legend"));
    R.push_back(MapCommandRow("", "mnuSave", "Save"));
    R.push_back(MapCommandRow("mnuSave", "mnuSaveBitmap", "Image"));
    R.push_back(MapCommandRow("mnuSave", "mnuSaveMapSettings", "Settings"));
    R.push_back(MapCommandRow("", "mnuLoadMap", "Load Map"));
    R.push_back(MapCommandRow("", "mnuCopyToClipboard", "Copy to Clipboard", "Ctrl+C"));
    R.push_back(MapCommandRow("", "mnuHighlightCar", "Highlight Car", "", "Set Team Car to Highlight"));
    R.push_back(MapCommandRow("", "mnuSetCautionSpeed", "Set Caution Speed"));
    R.push_back(MapCommandRow("", "mnuHideCar", "Hide Car", "Ctrl+H", "Hide Car(s) from Trackmap"));
    R.push_back(MapCommandRow("", "mnuValidateTrackmap", "Validate Trackmap"));
    R.push_back(MapCommandRow("", "mnuSetCars", "Set Cars"));
    R.push_back(MapCommandRow("mnuSetCars", "mnuSetCarColors", "Set Car Colors"));
    R.push_back(MapCommandRow("mnuSetCarColors", "mnuDefaultColor", "Default Color"));
    R.push_back(MapCommandRow("mnuSetCarColors", "mnuTeamColor", "Team Color"));
    R.push_back(MapCommandRow("mnuSetCarColors", "mnuSlowColor", "Slow Color"));
    R.push_back(MapCommandRow("mnuSetCarColors", "mnuLeaderColor", "Leader Color"));
    R.push_back(MapCommandRow("mnuSetCarColors", "mnuPostPitColor", "Post Pit Color"));
    R.push_back(MapCommandRow("mnuSetCarColors", "mnuSetCustomCarColor", "Set Custom Car Color"));
    R.push_back(MapCommandRow("mnuSetCarColors", "mnuResetCarColors", "Reset Car Colors"));
    R.push_back(MapCommandRow("mnuSetCarColors", "mnuAlternateTireColor", "Alternate Tire Color"));
    R.push_back(MapCommandRow("mnuSetCars", "mnuSetCarFont", "Set Font"));
    R.push_back(MapCommandRow("mnuSetCars", "mnuMinimumSpacing", "> Minimum Spacing"));
    R.push_back(MapCheckRow("mnuSetCars", "mnuPassAround", "Pass Around Eligible"));
    R.push_back(MapCommandRow("mnuSetCars", "mnuPostPitCar", "Post Pit Car"));
    R.push_back(MapCommandRow("mnuPostPitCar", "mnuPostPitSettings", "> Post Pit Settings"));
    R.push_back(MapCommandRow("mnuPostPitCar", "mnuPostPitSize", "> Post Pit Size"));
    R.push_back(MapCommandRow("mnuSetCars", "mnuQualifyingColorSet", "Qualifying Colors"));
    R.push_back(MapCommandRow("mnuQualifyingColorSet", "mnusetOthersColor", "- set Others Color"));
    R.push_back(MapCommandRow("mnuQualifyingColorSet", "mnuSetTop6Color", "- set Top 6 Color"));
    R.push_back(MapCommandRow("mnuQualifyingColorSet", "mnusetBumpColor", "- set Bump Color"));
    R.push_back(MapCommandRow("mnuQualifyingColorSet", "mnusetProjP1Color", "- set Projected P1 Color"));
    R.push_back(MapCommandRow("", "mnuSetTrack", "Set Track"));
    R.push_back(MapCommandRow("mnuSetTrack", "mnuTrackWidth", "Track Width"));
    R.push_back(MapCommandRow("mnuSetTrack", "mnuSetSF", "Set S/F"));
    R.push_back(MapCommandRow("mnuSetTrack", "mnuSmoothing", "Smoothing"));
    R.push_back(MapCommandRow("mnuSetTrack", "mnuMapFont", "Map Font"));
    R.push_back(MapCommandRow("mnuSetTrack", "mnuCustomLabelFont", "Custom Label Font"));
    R.push_back(MapCommandRow("mnuSetTrack", "mnuTrackColor", "Track Color"));
    R.push_back(MapCommandRow("mnuSetTrack", "mnuPitColor", "Pit Color"));
    R.push_back(MapCommandRow("mnuSetTrack", "mnuLabelColor", "Label Color"));
    R.push_back(MapCommandRow("mnuSetTrack", "mnuSetTrackLabels", "Labels"));
    R.push_back(MapCommandRow("mnuSetTrackLabels", "mnuClearCustomLabels", "Clear Custom Labels"));
    R.push_back(MapCommandRow("mnuSetTrack", "mnuBackground", "Background"));
    R.push_back(MapCommandRow("mnuBackground", "mnuBackgroundColor", "Color"));
    return R;
  }();
  return Rows;
}

// Ties menu items to their handlers by name. A name the menu does not hold is skipped, so a
// misspelt one leaves its item without effect and without an error. Some names bound here, such as
// mnuHideBorders and mnuTireType, are not among TrackMapCommandRows and depend on the menu getting
// them elsewhere.
void TfrmCarTracker::BindCommands() {
  const std::pair<const char*, void (TfrmCarTracker::*)()> Plain[] = {
      {"mnuUnDock", &TfrmCarTracker::DockMap},
      {"mnuCircleTrack", &TfrmCarTracker::toggleCircleTrack},
      {"mnuCounterClockwise", &TfrmCarTracker::toggleCounterClockwise},
      {"mnuLegend", &TfrmCarTracker::ShowLegend},
      {"mnuSaveBitmap", &TfrmCarTracker::mnuSaveBitmapClick},
      {"mnuSaveMapSettings", &TfrmCarTracker::SaveSettings},
      {"mnuLoadMap", &TfrmCarTracker::LoadMapClick},
      {"mnuCopyToClipboard", &TfrmCarTracker::CopytoClipboard},
      {"mnuHighlightCar", &TfrmCarTracker::setTeamCar},
      {"mnuSetCautionSpeed", &TfrmCarTracker::SetCautionSpeed},
      {"mnuHideCar", &TfrmCarTracker::HideCar},
      {"mnuHideBorders", &TfrmCarTracker::toggleBorders},
      {"mnuValidateTrackmap", &TfrmCarTracker::mnuValidateTrackmapClick},
      {"mnuTeamColor", &TfrmCarTracker::setTeamColor},
      {"mnuSlowColor", &TfrmCarTracker::SetSlowColor},
      {"mnuLeaderColor", &TfrmCarTracker::setLeaderColor},
      {"mnuPostPitColor", &TfrmCarTracker::SetPPSColor},
      {"mnuSetCustomCarColor", &TfrmCarTracker::mnuSetCustomCarColorClick},
      {"mnuAlternateTireColor", &TfrmCarTracker::mnuAlternateTireColorClick},
      {"mnuSetCarFont", &TfrmCarTracker::SetCarFont},
      {"mnuMinimumSpacing", &TfrmCarTracker::SetMinSpacing},
      {"mnuPassAround", &TfrmCarTracker::mnuPassAroundClick},
      {"mnuTireType", &TfrmCarTracker::SetEdgeWidth},
      {"mnuPostPitSettings", &TfrmCarTracker::OpenPostPitSettings},
      {"mnuPostPitSize", &TfrmCarTracker::setPostPitSize},
      {"mnusetOthersColor", &TfrmCarTracker::mnusetOthersColorClick},
      {"mnuSetTop6Color", &TfrmCarTracker::mnuSetTop6ColorClick},
      {"mnusetBumpColor", &TfrmCarTracker::mnusetBumpColorClick},
      {"mnusetProjP1Color", &TfrmCarTracker::setProjP1ColorClick},
      {"mnuTrackWidth", &TfrmCarTracker::mnuTrackWidthClick},
      {"mnuSetSF", &TfrmCarTracker::SetSF},
      {"mnuSmoothing", &TfrmCarTracker::adjustSmoothing},
      {"mnuMapFont", &TfrmCarTracker::SetMapFont},
      {"mnuCustomLabelFont", &TfrmCarTracker::SetCustomFont},
      {"mnuTrackTemperatureFont", &TfrmCarTracker::setTrackTemperatureFont},
      {"mnuTrackColor", &TfrmCarTracker::setTrackColor},
      {"mnuPitColor", &TfrmCarTracker::SetPitColor},
      {"mnuLabelColor", &TfrmCarTracker::setLabelColor},
      {"mnuClearCustomLabels", &TfrmCarTracker::ClearCustomLabels},
      {"mnuBackgroundColor", &TfrmCarTracker::SetBackgroundColor},
  };
  for (const auto& [Name, Handler] : Plain)
    if (QAction* A = Menu.Item(Name)) QObject::connect(A, &QAction::triggered, this, [this, H = Handler] { (this->*H)(); });
  // These two items share one handler that takes an argument, so they cannot stand in the table of
  // plain member functions: false comes from "Default Color", true from "Reset Car Colors".
  if (QAction* A = Menu.Item("mnuDefaultColor"))
    QObject::connect(A, &QAction::triggered, this, [this] { setDefaultCarColor(false); });
  if (QAction* A = Menu.Item("mnuResetCarColors"))
    QObject::connect(A, &QAction::triggered, this, [this] { setDefaultCarColor(true); });
  // The hooks in Commands can be set or changed after the binding, so the enabled states are
  // worked out again each time the menu opens.
  QObject::connect(&ppmMenu, &QMenu::aboutToShow, this, [this] { UpdateCommandItems(); });
  // The flag picture's mouse events are taken by the first branch of CommandEventFilter, which
  // drags the picture.
  imgFlag->installEventFilter(this);
  UpdateCommandItems();
}

// Brings the items in line with what the window can do now: the legend and post pit settings need
// their hooks, the direction item follows the circle track, and the remaining leaf commands need
// Prompts.
void TfrmCarTracker::UpdateCommandItems() {
  if (QAction* A = Menu.Item("mnuLegend")) A->setEnabled(bool(Commands.ShowLegend));
  if (QAction* A = Menu.Item("mnuPostPitSettings")) A->setEnabled(bool(Commands.ShowPostPitSettings));
  if (QAction* A = Menu.Item("mnuCounterClockwise")) A->setVisible(View().CounterClockwiseVisible);
  const bool Asks = Commands.Prompts != nullptr;
  // The items skipped below either had their state set above or work without a question. An item
  // that opens a submenu is left enabled, so its children can still be seen when they are greyed.
  for (const TMenuRow& Row : TrackMapCommandRows()) {
    if (Row.Name == "mnuLegend" || Row.Name == "mnuPostPitSettings" || Row.Name == "mnuUnDock" ||
        Row.Name == "mnuCopyToClipboard" || Row.Name == "mnuCounterClockwise")
      continue;
    // A command that asks needs somebody to ask.
    if (QAction* A = Menu.Item(Row.Name); A && !A->menu()) A->setEnabled(Asks);
  }
  // These two are not in TrackMapCommandRows, so the loop above misses them. The tire type item
  // stays enabled without Prompts because it is also a check mark, and its handler then keeps the
  // present width.
  for (const char* Name : {"mnuTireType", "mnuTrackTemperatureFont"})
    if (QAction* A = Menu.Item(Name)) A->setEnabled(Name == std::string("mnuTireType") || Asks);
  // An empty caption means no control lines have been put into it yet, and the item keeps its
  // text.
  if (!View().SetSFCaption.empty())
    if (QAction* A = Menu.Item("mnuSetSF")) A->setText(QString::fromStdString(View().SetSFCaption));
}

// ---- Helpers -------------------------------------------------------------------

namespace {

// The colour dialog preset with Value; true with the choice in Value.
bool AskColour(IUserPrompts* Prompts, uint32_t& Value) {
  if (!Prompts) return false;
  // The dialog works on a copy, so a cancel leaves Value as it was. Callers rely on this when they
  // pass a setting directly.
  uint32_t Chosen = Value;
  if (!Prompts->ColorDialog(Chosen)) return false;
  Value = Chosen;
  return true;
}

std::string Ask(IUserPrompts* Prompts, const std::string& Caption, const std::string& Prompt,
                const std::string& Default) {
  // With nobody to ask, the default comes back as the answer, so a caller carries on as if the
  // user had confirmed the present value.
  return Prompts ? Prompts->InputBox(Caption, Prompt, Default) : Default;
}

}  // namespace

// The track layer drawn again at once.
static void RedrawLayer(TfrmCarTracker& W) {
  W.View().RedrawTrack = true;
  // RedrawTrack is set before this return and before the lock is tried, so the request is kept
  // when nothing can be drawn now.
  if (!W.TargetImage) return;
  // The lock is only tried: waiting here would stall the window while the feed holds the model. If
  // it is taken, the flag stays set for a later draw.
  if (auto Lock = TryModel(); Lock.owns_lock())
    W.Renderer().DrawTrackMap(nullptr, 0, 0, W.TargetImage->width(), W.TargetImage->height());
}

// ---- Colour commands -------------------------------------------------------------

void TfrmCarTracker::setTrackColor() {
  // AskColour writes straight into the setting, and a cancel returns before anything is redrawn.
  // The order below matters: ApplyOptions first hands the setting on, then the layer is drawn with
  // it.
  if (!AskColour(Commands.Prompts, Settings.TrackColor)) return;
  ApplyOptions();
  RedrawLayer(*this);
}

void TfrmCarTracker::SetBackgroundColor() {
  if (!AskColour(Commands.Prompts, Settings.BGColor)) return;
  // The flag picture paints its own background from its palette, so it needs the new colour
  // separately from the tickers and the map layer.
  QPalette P = imgFlag->palette();
  P.setColor(QPalette::Window, ToQColor(Settings.BGColor));
  imgFlag->setPalette(P);
  StyleTickers();
  ApplyOptions();
  RedrawLayer(*this);
}

void TfrmCarTracker::SetPitColor() {
  // The pit colour lives in MapShared, not in this window's Settings, yet the redraw below reaches
  // this window alone.
  if (!AskColour(Commands.Prompts, MapShared.PitColor)) return;
  StyleTickers();
  ApplyOptions();
  RedrawLayer(*this);
}

void TfrmCarTracker::setLabelColor() {
  if (!AskColour(Commands.Prompts, Settings.LabelColor)) return;
  ApplyOptions();
  RedrawLayer(*this);
}

void TfrmCarTracker::setLeaderColor() {
  // No layer redraw is asked for here, unlike the track's own colours; ApplyOptions passes the
  // colour on for the draws that follow.
  if (AskColour(Commands.Prompts, Settings.LeaderColor)) ApplyOptions();
}

void TfrmCarTracker::SetSlowColor() {
  if (AskColour(Commands.Prompts, Settings.SlowColor)) ApplyOptions();
}

void TfrmCarTracker::setTeamColor() {
  // The choice goes into a separate variable so that Settings still holds the old team colour when
  // ApplyTeamColor receives it together with the post pit colour and the new one.
  uint32_t Colour = Settings.TeamCarColor;
  if (!AskColour(Commands.Prompts, Colour)) return;
  ApplyTeamColor(Settings.TeamCarColor, Settings.PostPitCarColor, Colour);
  // ApplyTeamColor is given the post pit colour to change as well, so the view's copy is refreshed
  // whatever it decided.
  View().PostPitCarColor = Settings.PostPitCarColor;
  ApplyOptions();
}

void TfrmCarTracker::SetPPSColor() {
  if (!AskColour(Commands.Prompts, Settings.PostPitCarColor)) return;
  // The view keeps its own copy of this colour, so a change to the setting alone would not reach
  // it.
  View().PostPitCarColor = Settings.PostPitCarColor;
}

// For these four qualifying colours the dialog's result can be ignored: a cancel leaves the
// setting unchanged, and no options are applied or layer redrawn after a choice.
void TfrmCarTracker::mnuSetTop6ColorClick() { AskColour(Commands.Prompts, Settings.Top6Color); }
void TfrmCarTracker::mnusetOthersColorClick() { AskColour(Commands.Prompts, Settings.NonTop6Color); }
void TfrmCarTracker::mnusetBumpColorClick() { AskColour(Commands.Prompts, Settings.BumpColor); }
void TfrmCarTracker::setProjP1ColorClick() { AskColour(Commands.Prompts, Settings.ProjP1Color); }

void TfrmCarTracker::mnuAlternateTireColorClick() {
  uint32_t Colour = MapShared.AlternateTireColor;
  if (!AskColour(Commands.Prompts, Colour)) return;
  MapShared.AlternateTireColor = Colour;
  // The colour is kept twice, in MapShared for the windows and in the model's global, and the
  // second is written through WriteModel because the feed uses the model too.
  WriteModel([Colour] { AlternateTireColor = Colour; });
}

// Serves both "Default Color" and "Reset Car Colors". Either way the colour is asked first, and a
// cancel changes no car; Reset is handed on to ApplyDefaultCarColor, which decides what becomes of
// the cars' present colours.
void TfrmCarTracker::setDefaultCarColor(bool Reset) {
  uint32_t Colour = MapShared.DefaultCarColor;
  if (!AskColour(Commands.Prompts, Colour)) return;
  // The old default must be read before it is overwritten, since ApplyDefaultCarColor takes the
  // old and the new one together.
  const uint32_t Old = MapShared.DefaultCarColor;
  MapShared.DefaultCarColor = Colour;
  WriteModel([Old, Colour, Reset] {
    ::DefaultCarColor = Colour;
    // The cars are changed in the same model write as the global default, so the feed cannot see
    // the new default with cars not yet updated. Without a competitor list the default alone
    // changes.
    if (ViewCompetitors) ApplyDefaultCarColor(*ViewCompetitors, Old, Colour, Reset);
  });
  ApplyOptions();
  RedrawLayer(*this);
}

// ---- Font commands ---------------------------------------------------------------

void TfrmCarTracker::SetCarFont() {
  TFontChoice Choice = ChoiceOf(Settings.CarFont);
  if (Commands.Prompts && Commands.Prompts->FontDialog(Choice)) {
    Settings.CarFont = LabelFontOf(Choice);
    View().RedrawTrack = true;
    ApplyOptions();
  }
  // The tickers take the car font whether or not one was chosen.
  StyleTickers();
  if (Settings.CarFont) {
    // The tickers get the font's line height plus 5 pixels: a font 16 pixels high gives tickers of
    // 21. Without a chosen car font their height is left alone.
    const int Height = QFontMetrics(QtFont(*Settings.CarFont)).height() + 5;
    for (QLabel* T : {txtCarsInPit, txtAnnouncements, txtLappedCars}) T->setFixedHeight(Height);
  }
}

void TfrmCarTracker::SetMapFont() {
  TFontChoice Choice = ChoiceOf(Settings.MapFont);
  if (!Commands.Prompts || !Commands.Prompts->FontDialog(Choice)) return;
  Settings.MapFont = LabelFontOf(Choice);
  // The window is laid out again instead of having just its layer redrawn, so the new font also
  // counts in the layout.
  FormResize();
}

void TfrmCarTracker::SetCustomFont() {
  // The first use takes over the view's label font, so the dialog opens on what is shown. This
  // setting stays filled even when the dialog is cancelled.
  if (!Settings.CustomFont) Settings.CustomFont = View().CustomLabelFont;
  TFontChoice Choice = ChoiceOf(Settings.CustomFont);
  if (!Commands.Prompts || !Commands.Prompts->FontDialog(Choice)) return;
  Settings.CustomFont = LabelFontOf(Choice);
  View().CustomLabelFont = *Settings.CustomFont;
  // Labels that were given a font of their own lose it to the new one; labels without one stay
  // unset and go on following the common font.
  for (TLabelLocations& L : View().CustomLabels)
    if (L.Font) L.Font = *Settings.CustomFont;
  // The list of controls can hold null entries, hence the check. A control is resized after its
  // font changes, or longer text would be cut off.
  for (QLabel* L : CustomLabelControls)
    if (L) {
      L->setFont(QtFont(*Settings.CustomFont));
      L->adjustSize();
    }
  // Label fonts belong to the track definition, so they are saved at once instead of waiting for
  // "Save" > "Settings".
  if (FHooks.SaveTrackDefinition) FHooks.SaveTrackDefinition();
  ApplyOptions();
  RedrawLayer(*this);
}

// "Font" of a custom label's menu: the label pressed last takes the font
// chosen, and the definition file keeps it.
void TfrmCarTracker::SetIndividualCustomFont() {
  auto& Labels = View().CustomLabels;
  // The index was noted when a label was pressed, and the list may have shrunk since, for instance
  // through ClearCustomLabels.
  if (SelectedLabelIndex < 0 || static_cast<size_t>(SelectedLabelIndex) >= Labels.size()) return;
  const size_t Index = static_cast<size_t>(SelectedLabelIndex);
  // Labels and their controls are separate lists and can differ in length. With no control the
  // font is still stored and saved, and just the on-screen part is skipped.
  QLabel* Control = Index < CustomLabelControls.size() ? CustomLabelControls[Index] : nullptr;
  TFontChoice Choice = ChoiceOf(Labels[Index].Font ? Labels[Index].Font : Settings.CustomFont);
  // The dialog is preset with the label's own font, else with the window's custom font. When
  // neither is set, the family and size are read off the control as it is shown.
  if (!Labels[Index].Font && !Settings.CustomFont && Control) {
    Choice.Name = Control->font().family().toStdString();
    Choice.Size = Control->font().pointSize();
  }
  if (!Commands.Prompts || !Commands.Prompts->FontDialog(Choice)) return;
  Labels[Index].Font = LabelFontOf(Choice);
  if (Control) {
    // The label grows or shrinks around its centre so that it stays over its spot on the track.
    // With the centre at (100, 50) and a new size of 40 by 20, the corner moves to (80, 40).
    const QPoint Centre = Control->geometry().center();
    Control->setFont(QtFont(*Labels[Index].Font));
    Control->adjustSize();
    Control->move(Centre.x() - Control->width() / 2, Centre.y() - Control->height() / 2);
  }
  if (FHooks.SaveTrackDefinition) FHooks.SaveTrackDefinition();
  RedrawLayer(*this);
}

void TfrmCarTracker::setTrackTemperatureFont() {
  // The dialog needs a font to start from, so an unset one is first filled with TLabelFont's
  // defaults.
  if (!Settings.TemperatureFont) Settings.TemperatureFont = TLabelFont{};
  TFontChoice Choice = ChoiceOf(Settings.TemperatureFont);
  if (!Commands.Prompts || !Commands.Prompts->FontDialog(Choice)) return;
  Settings.TemperatureFont = LabelFontOf(Choice);
  ApplyOptions();
  RedrawLayer(*this);
}

// ---- Number commands -------------------------------------------------------------

void TfrmCarTracker::SetEdgeWidth() {
  // The outline width is shared by the tire type and pass around displays, so it is asked for
  // while either is checked. mnuPassAroundClick writes the same setting.
  if (!Checked("mnuTireType") && !Checked("mnuPassAround")) return;
  const std::string Answer = Ask(Commands.Prompts, "Set Outline Width", "Enter thickness of outline to highlight",
                                 std::to_string(Settings.EdgeWidth));
  // An answer MapNumberAnswer does not accept leaves the width unchanged and shows no message; the
  // other number commands that use it treat a refusal the same way.
  if (const auto V = MapNumberAnswer(TMapNumber::EdgeWidth, Answer)) Settings.EdgeWidth = *V;
  ApplyOptions();
}

void TfrmCarTracker::setPostPitSize() {
  const std::string Answer = Ask(Commands.Prompts, "set Post Pit Car Size", "Enter pixels wide to draw Post Pit Car",
                                 std::to_string(Settings.PostPitSize));
  if (const auto V = MapNumberAnswer(TMapNumber::PostPitSize, Answer)) {
    // The setting is what gets saved and the view's copy is what is drawn from, so both must
    // change together.
    Settings.PostPitSize = *V;
    View().PostPitSize = *V;
  }
}

void TfrmCarTracker::adjustSmoothing() {
  const std::string Answer =
      Ask(Commands.Prompts, "Smooth Factor", "Smooth Factor", std::to_string(View().SmoothFactor));
  const auto V = MapNumberAnswer(TMapNumber::SmoothFactor, Answer);
  if (!V) return;
  Settings.SmoothFactor = *V;
  View().SmoothFactor = *V;
  ApplyOptions();
  RedrawLayer(*this);
}

void TfrmCarTracker::mnuTrackWidthClick() {
  const std::string Answer = Ask(Commands.Prompts, "Track Width", "Track Width", std::to_string(Settings.TrackWidth));
  const auto V = MapNumberAnswer(TMapNumber::TrackWidth, Answer);
  if (!V) return;
  Settings.TrackWidth = *V;
  // The width goes from the setting to the renderer through ApplyOptions, so this must come before
  // the redraw.
  ApplyOptions();
  RedrawLayer(*this);
}

void TfrmCarTracker::SetCautionSpeed() {
  const std::string Answer = Ask(Commands.Prompts, "Caution Speed", "Full Course Caution Speed (mph)",
                                 CautionSpeedText(View().CautionSpeed));
  const auto V = MapDecimalAnswer(Answer);
  // Unlike the other number commands, a refused caution speed is reported to the user, and the old
  // speed stays.
  if (!V) {
    if (Commands.Prompts) Commands.Prompts->ShowMessage(kCautionSpeedMessage);
    return;
  }
  Settings.CautionSpeed = *V;
  View().CautionSpeed = *V;
}

void TfrmCarTracker::SetMinSpacing() {
  const std::string Answer = Ask(Commands.Prompts, "Minimum Spacing", "Distance between Cars. <5: auto space",
                                 MinSpacingText(View().MinSpacing));
  // A refused answer is dropped silently and the spacing stays. The view and the setting are kept
  // equal.
  if (const auto V = MapDecimalAnswer(Answer)) {
    Settings.MinSpacing = *V;
    View().MinSpacing = *V;
  }
}

void TfrmCarTracker::mnuPassAroundClick() {
  // The item has already been toggled when this runs. Switching it off needs no questions, just
  // the options applied without the outline.
  if (!Checked("mnuPassAround")) {
    ApplyOptions();
    return;
  }
  // The colour is copied under the lock, asked for without it and written back under it again.
  // Holding the lock while a dialog is open would stop the feed until the user answers.
  uint32_t Colour = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Colour = PassAroundColor;
  }
  const bool Chosen = AskColour(Commands.Prompts, Colour);
  // The outline width is asked whether or not a colour was chosen.
  const std::string Answer = Ask(Commands.Prompts, "Set Outline Width", "Enter thickness of outline to highlight",
                                 std::to_string(Settings.EdgeWidth));
  // A cancelled colour dialog leaves the model's colour alone, while the width answered after it
  // still counts.
  if (Chosen) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    PassAroundColor = Colour;
  }
  if (const auto V = MapNumberAnswer(TMapNumber::EdgeWidth, Answer)) Settings.EdgeWidth = *V;
  ApplyOptions();
}

// ---- Cars ------------------------------------------------------------------------

void TfrmCarTracker::mnuSetCustomCarColorClick() {
  IUserPrompts* P = Commands.Prompts;
  if (!P) return;
  const std::string Number = P->InputBox("Set Custom Car Color", "Enter Car Number to set Car Color:", "");
  // This first look-up finds the car without adding it and reads its present colours to preset the
  // two dialogs.
  int32_t Index = -1;
  uint32_t Fill = MapShared.DefaultCarColor, Pen = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Index = FindCompetitor(Number, -1, false);
    if (Index >= 0) {
      Fill = LiveCompetitors[static_cast<size_t>(Index)].CarColor;
      Pen = LiveCompetitors[static_cast<size_t>(Index)].PenColor;
    }
  }
  // No such car: no car changes, so nothing is asked.
  if (Index < 0) return;
  if (!P->ColorDialog(Fill)) return;
  // The second dialog asks for the pen colour. Cancelling it still applies the fill already
  // chosen, whereas cancelling the first one ends the command.
  const bool PenChosen = P->ColorDialog(Pen);
  TCompetitorInfo Saved;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The car is looked up again because the feed may have moved or removed records while the
    // dialogs were open, so the earlier index can be out of date.
    Index = FindCompetitor(Number, -1, false);
    if (Index < 0) return;
    TCompetitorInfo& Car = LiveCompetitors[static_cast<size_t>(Index)];
    Car.CarColor = Fill;
    if (PenChosen) Car.PenColor = Pen;
    // A copy is taken so that SaveCarColors can run after the lock is released.
    Saved = Car;
  }
  SaveCarColors(Saved);
}

void TfrmCarTracker::setTeamCar() {
  // The owner's hook has the first say on the present list; the model's own text is the fallback.
  const std::string Current = Commands.TeamCars ? Commands.TeamCars() : TeamCarNumbers;
  const std::string Answer = Ask(Commands.Prompts, "Set Team Car", "Enter Car Number", Current);
  // The team car matchers read the list in its normal form ("7,9").
  const std::string List = NormaliseTeamCars(Answer);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TeamCarNumbers = List;
    // An empty answer means there is no team car: the number is cleared and no competitor is
    // looked up.
    if (List.empty()) {
      TeamCarInfo.Number.clear();
    } else {
      // The list may name several cars, but the team car's record comes from the one number
      // TeamCarNumber picks out of it. The last argument lets the look-up add a car that is not
      // there yet, as in HideCar.
      const int32_t Index = FindCompetitor(TeamCarNumber(List), -1, true);
      if (Index >= 0 && ViewCompetitors && static_cast<size_t>(Index) < ViewCompetitors->size()) {
        // This is a copy of the record as it stands now, so later changes to the competitor do not
        // show in it by themselves.
        TeamCarInfo = (*ViewCompetitors)[static_cast<size_t>(Index)];
        TeamCarIndex = Index;
      }
    }
  }
  // Called after the lock is released, so the hook can do its work without holding up the feed.
  if (Commands.SetTeamCars) Commands.SetTeamCars(List);
}

void TfrmCarTracker::HideCar() {
  // Works in three passes: read the statuses under the lock, ask the questions without it, then
  // apply the answers under it. Entries, Statuses and Asks run in parallel, and the entry's
  // position ties a later answer to its car.
  IUserPrompts* P = Commands.Prompts;
  if (!P) return;
  std::string Answer;
  if (!P->InputQuery("Hide Competitor", "Hide Competitor", Answer)) return;
  const std::vector<std::string> Entries = HideCarEntries(Answer);
  // Which cars are asked for a new status (a car still missing will be
  // added "IN PIT" and hidden).
  std::vector<std::string> Statuses(Entries.size());
  std::vector<bool> Asks(Entries.size(), false);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (size_t i = 0; i < Entries.size(); ++i) {
      const int32_t Index = FindCompetitor(Entries[i], -1, false);
      // A car that is not found keeps Asks at false, so no question is put for it and the last
      // pass deals with it.
      if (Index < 0 || !ViewCompetitors || static_cast<size_t>(Index) >= ViewCompetitors->size()) continue;
      Statuses[i] = (*ViewCompetitors)[static_cast<size_t>(Index)].Status;
      Asks[i] = HideCarAsksStatus(Statuses[i]);
    }
  }
  // The questions, with the model let go.
  std::map<size_t, std::string> NewStatus;
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (!Asks[i]) continue;
    // "Active" is offered as the new status, so confirming the box as it stands brings a hidden or
    // stopped car back.
    std::string Value = "Active";
    // A cancelled question leaves no entry in NewStatus, and the last pass then leaves that car's
    // status as it is.
    if (P->InputQuery("Change Car Status", ChangeCarStatusPrompt(Statuses[i]), Value)) NewStatus[i] = Value;
  }
  // The changes.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  for (size_t i = 0; i < Entries.size(); ++i) {
    // Here the look-up may add a missing car. The index is fetched afresh because the list can
    // have changed during the questions.
    const int32_t Index = FindCompetitor(Entries[i], -1, true);
    if (Index < 0 || !ViewCompetitors || static_cast<size_t>(Index) >= ViewCompetitors->size()) continue;
    TCompetitorInfo& Car = (*ViewCompetitors)[static_cast<size_t>(Index)];
    // The status is judged again, since the feed may have changed it meanwhile. A car that would
    // now need a question but got none is left alone; one that no longer needs it falls through
    // and is hidden.
    if (HideCarAsksStatus(Car.Status)) {
      if (const auto Found = NewStatus.find(i); Found != NewStatus.end() && Asks[i]) Car.Status = Found->second;
      continue;
    }
    // The stint must be brought up to the car's elapsed time while the status still reads
    // "Active"; after the next line this test could no longer tell that the car had been running.
    if (Car.Status == "Active") UpdateStint(Car, Car.ElapsedTime);
    Car.Status = HiddenCarStatus(Car.Status);
  }
}

// ---- Track -------------------------------------------------------------------------

void TfrmCarTracker::SetSF() {
  // Both control lines are copied under the lock, so they belong together, and the questions are
  // asked with the lock released.
  std::string Control, Pit;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Control = TrackData.ControlLine;
    Pit = TrackData.PitControlLine;
  }
  Control = Ask(Commands.Prompts, "Set Track Control Line", "S/F Line", Control);
  Pit = Ask(Commands.Prompts, "Set Pit Control Line", "Pit S/F Line", Pit);
  {
    // Both names are written in one hold of the lock, so the feed cannot read a new track line
    // with an old pit line.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.ControlLine = Control;
    TrackData.PitControlLine = Pit;
  }
  // The caption is kept in the view because UpdateCommandItems sets the item's text from it again
  // whenever the menu opens.
  View().SetSFCaption = SetSFCaption(Control, Pit);
  if (QAction* A = Menu.Item("mnuSetSF")) A->setText(QString::fromStdString(View().SetSFCaption));
  if (FHooks.SaveTrackDefinition) FHooks.SaveTrackDefinition();
  // The definition is saved before the lock is taken again. Clearing TrackChanged and rebuilding
  // the sections then happen in one hold, so the feed sees either neither or both.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  TrackData.TrackChanged = false;
  BuildTrackSections(true);
}

void TfrmCarTracker::mnuValidateTrackmapClick() {
  std::string Control, Pit;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Control = TrackData.ControlLine;
    Pit = TrackData.PitControlLine;
  }
  // The present names are the defaults, so confirming both boxes passes them on unchanged. Nothing
  // is written to TrackData here: SetMapControlLines receives both names after the questions.
  Control = Ask(Commands.Prompts, "Set New SFT", "Enter label for new Track Control Line", Control);
  Pit = Ask(Commands.Prompts, "Set New SFP", "Enter label for new Pit Control Line", Pit);
  SetMapControlLines(Control, Pit);
}

void TfrmCarTracker::ClearCustomLabels() {
  IUserPrompts* P = Commands.Prompts;
  if (!P) return;
  const TPromptResult R = P->Confirm(
      "", "Clear all custom labels? This will delete all custom labels. No to change the number of custom labels "
          "without deleting all existing labels.",
      TButtonSet::YesNo);
  // The present number is taken from the controls on screen, not from the view's label list.
  const int32_t Current = static_cast<int32_t>(CustomLabelControls.size());
  // "Yes" leaves this at zero, which clears everything below. "No" replaces it with the number
  // asked for, and any other result ends the command before a label is touched.
  int32_t Count = 0;
  if (R == TPromptResult::No) {
    const std::string Answer =
        P->InputBox("Set Number of Custom Labels", "Enter number of custom labels", std::to_string(Current));
    // A text that is no count, or a negative one, keeps the number there is.
    Count = MapNumberAnswer(TMapNumber::CustomLabels, Answer).value_or(Current);
  } else if (R != TPromptResult::Yes) {
    return;
  }
  // The controls must be deleted before the list is cut, as it holds the pointers needed to free
  // them. With five labels and an answer of 3, the controls at positions 3 and 4 go and three
  // stay. A larger number adds no controls here.
  for (size_t i = static_cast<size_t>(Count); i < CustomLabelControls.size(); ++i) delete CustomLabelControls[i];
  if (CustomLabelControls.size() > static_cast<size_t>(Count)) CustomLabelControls.resize(static_cast<size_t>(Count));
  // Labels that are added take the window's custom font, or the view's label font when none was
  // chosen.
  const TLabelFont Font = Settings.CustomFont ? *Settings.CustomFont : View().CustomLabelFont;
  // The callback asks for a label's text and offers its number K as the default, so a label can be
  // accepted without typing.
  ResizeCustomLabels(View().CustomLabels, Count, Font, [P](int32_t K) {
    return P->InputBox(CustomLabelTitle(K), "Label", std::to_string(K));
  });
  if (FHooks.SaveTrackDefinition) FHooks.SaveTrackDefinition();
  FormResize();
}

// A circle of the lap's length in place of the map (or of no map), with the
// cars on it; "Counter Clockwise" shows while it is checked.
void TfrmCarTracker::toggleCircleTrack() {
  View().CircleTrack = Checked("mnuCircleTrack");
  // Must follow the change of the flag above and come before the menu item is updated, because
  // CounterClockwiseVisible is read from the view after this call.
  setCircleTrack(View());
  if (QAction* A = Menu.Item("mnuCounterClockwise")) A->setVisible(View().CounterClockwiseVisible);
  FormResize();
  RedrawLayer(*this);
}

void TfrmCarTracker::toggleCounterClockwise() {
  View().CounterClockwise = Checked("mnuCounterClockwise");
  // The circle is set up again so that it takes the new direction, and the layout that follows is
  // made from it.
  setCircleTrack(View());
  FormResize();
}

// ---- Map file and settings ----------------------------------------------------

// "Load Map": the file dialog and the load (the primary map's too when this
// is another window), then this window laid out on the map just read.
void TfrmCarTracker::LoadMapClick() {
  LoadMap(View());
  FormResize();
}

// "Save" > "Settings": the track definition (its save names the file when
// it fails, and the rest goes on), this window's settings in the main
// settings file, and the default car colour in "CarColors.ini". A file that
// is there but did not read is left as it is, and the message names it.
void TfrmCarTracker::SaveSettings() {
  if (FHooks.SaveTrackDefinition) FHooks.SaveTrackDefinition();
  IUserPrompts* P = Commands.Prompts;
  const auto Say = [P](const std::string& Text) {
    if (P) P->ShowMessage(Text, TMessageKind::Error);
  };
  // The map settings and the car colour are saved independently: with no settings file, or one
  // that fails, the colour file further down is still written.
  const std::string File = SettingsFileToRead();
  if (!File.empty()) {
    IniFile Ini(File);
    std::string Error;
    if (!Ini.LoadError().empty())
      Say("The settings file \"" + File + "\" could not be read, so the map's settings are not saved: " +
          Ini.LoadError());
    else if (!SaveWindowSettings(Ini, &Error))
      Say("The map's settings could not be saved to \"" + File + "\": " + Error);
  }
  // The file name is appended directly, so the folder must end in a separator: "data/" gives
  // "data/CarColors.ini". Without a folder there is no colour file to write, and the command ends.
  const std::string Folder = FHooks.DataFolder ? FHooks.DataFolder() : std::string();
  if (Folder.empty()) return;
  const std::string Colours = Folder + "CarColors.ini";
  IniFile Ini(Colours);
  std::string Error;
  if (!Ini.LoadError().empty()) {
    Say("The car colour file \"" + Colours + "\" could not be read, so the default car colour is not saved: " +
        Ini.LoadError());
    return;
  }
  // The ini file takes a signed number, so the unsigned colour is cast. The pen is written as 0,
  // the same value mnuSetCustomCarColorClick starts its pen from.
  Ini.WriteInteger("default", "CarColor", static_cast<int32_t>(MapShared.DefaultCarColor));
  Ini.WriteInteger("default", "PenColor", 0);
  if (!Ini.UpdateFile(&Error)) Say("The default car colour could not be saved to \"" + Colours + "\": " + Error);
}

// ---- Pictures ----------------------------------------------------------------------

void TfrmCarTracker::CopytoClipboard() {
  // A visible window is copied as a whole. A hidden one, such as the primary map while it draws
  // into the main window's panel, has nothing of its own to show, so the renderer's last picture
  // is copied instead.
  if (isVisible()) CopyToClipboard(this, Commands.Prompts);
  else CopyImageToClipboard(Renderer().MapBitmap);
}

void TfrmCarTracker::mnuSaveBitmapClick() {
  IUserPrompts* P = Commands.Prompts;
  if (!P) return;
  TFileRequest Request;
  Request.Caption = "Save";
  Request.Filter = "Bitmap (*.bmp *.png);;All Files (*)";
  Request.DefaultExt = "bmp";
  std::string FileName;
  if (!P->SaveFileDialog(Request, FileName)) return;
  const QImage& Frame = Renderer().MapBitmap;
  // The file name decides the format, and a name that does not ask for PNG is written as BMP. The
  // BMP is converted to RGB32 first, a format without transparency.
  const bool Png = SavesAsPng(FileName);
  const bool Saved = Png ? Frame.save(QString::fromStdString(FileName), "PNG")
                         : Frame.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(FileName), "BMP");
  if (!Saved) P->ShowMessage("Could not save the picture to " + FileName, TMessageKind::Error);
}

// ---- Windows -----------------------------------------------------------------------

void TfrmCarTracker::ShowLegend() {
  // UpdateCommandItems greys the item while the hook is empty; the check here covers a call that
  // comes by another way.
  if (Commands.ShowLegend) Commands.ShowLegend();
}

void TfrmCarTracker::OpenPostPitSettings() {
  if (Commands.ShowPostPitSettings) Commands.ShowPostPitSettings();
}

void TfrmCarTracker::toggleBorders() {
  // Marked before the border changes, because changing the frame can itself resize the window.
  MarkResizing();
  Border = MapBorderFor(Checked("mnuHideBorders"), parentWidget() != nullptr);
  if (!parentWidget()) {
    // A floating window loses its frame through a window flag, which would have no such effect on
    // a docked one; that one records its border in a property instead.
    SetWindowHint(*this, Qt::FramelessWindowHint, Border == TMapBorder::None);
  } else {
    // A docked window keeps its place in the host; only its frame changes.
    setProperty("BorderStyle", Border == TMapBorder::None ? "None" : "ToolWindow");
  }
}

void TfrmCarTracker::DockMap() {
  // The primary map moves between its own window and the main window's panel, and its visibility
  // tells which it is in. Other maps have no panel to go back to, so for them the command just
  // undocks a docked window.
  const bool Primary = FHooks.IsPrimary && FHooks.IsPrimary(*this);
  if (!Primary) {
    if (isVisible() && parentWidget()) Undock();
    return;
  }
  if (isVisible()) {
    // Floating: back into the main window's panel.
    if (parentWidget()) Undock();
    // Hiding leads through hideEvent to FormHide, which turns the drawing back to the panel, shows
    // the panel and renames the item "Undock". Those steps are therefore not repeated here.
    hide();
    // Border and stay-on-top items make sense for a separate window, so they go while the map is
    // in the panel and return in the other branch.
    for (const char* Name : {"mnuHideBorders", "mnuStayOnTop"})
      if (QAction* A = Menu.Item(Name)) A->setVisible(false);
    if (Commands.MainOptionsChanged) Commands.MainOptionsChanged();
  } else {
    // In the panel: out into the window of its own.
    for (const char* Name : {"mnuHideBorders", "mnuStayOnTop"})
      if (QAction* A = Menu.Item(Name)) A->setVisible(true);
    // The target is switched before the window is shown, so that it does not first appear without
    // the map. The main window's panel is put away after that.
    DrawIntoOwnImage(true);
    if (Settings.MapFont) imgWTrack->setFont(QtFont(*Settings.MapFont));
    show();
    if (QAction* A = Menu.Item("mnuUnDock")) A->setText("Dock");
    if (Commands.ShowMapPanel) Commands.ShowMapPanel(false, Settings);
  }
  // The clocks are moved after the map has settled in its new place, whichever way it went, and
  // the layout is then made for that target.
  if (FHooks.MoveClocks) FHooks.MoveClocks();
  FormResize();
}

void TfrmCarTracker::FormHide() {
  const bool Primary = FHooks.IsPrimary && FHooks.IsPrimary(*this);
  // The focus goes back to the main window for whichever map is hidden; the rest applies to the
  // primary map alone.
  if (Commands.FocusMain) Commands.FocusMain();
  if (!Primary) return;
  DrawIntoOwnImage(false);
  unsetCursor();
  // TargetImage is read after DrawIntoOwnImage(false), so this is the image the map draws into
  // from now on. Its cursor is reset too, or a drag or hover shape could stay behind.
  if (TargetImage && TargetImage != imgWTrack) TargetImage->unsetCursor();
  FormResize();
  if (QAction* A = Menu.Item("mnuUnDock")) A->setText("Undock");
  if (QAction* A = Menu.Item("mnuHideBorders")) A->setVisible(false);
  if (Commands.ShowMapPanel) Commands.ShowMapPanel(true, Settings);
}

void TfrmCarTracker::FormClose() {
  // The timer stops with the window, so a closed map does not go on redrawing. Moving the primary
  // map back to the panel is left to FormHide, which runs when the closing hides the window.
  DisplayTimer->SetEnabled(false);
  if (Commands.FocusMain) Commands.FocusMain();
}

void TfrmCarTracker::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  // Only the window's own hide: not a minimise, nor a host that hides it
  // with its tab.
  if (Event->spontaneous() || !isHidden() || !FCreated) return;
  FormHide();
}

void TfrmCarTracker::closeEvent(QCloseEvent* Event) {
  FormClose();
  Event->accept();  // hidden, not freed
}

void TfrmCarTracker::imgTrackDblClick() {
  // The angle is written to the view for drawing and to the settings for saving. The window is
  // then laid out again, since a turned map fills the area differently.
  View().Angle = NextMapAngle(View().Angle);
  Settings.Angle = View().Angle;
  FormResize();
}

// Answering true consumes the event, and false lets it go on to the widget. The flag picture is
// dealt with first and apart from the map images.
bool TfrmCarTracker::CommandEventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == imgFlag) {
    switch (Event->type()) {
      case QEvent::MouseButtonPress: {
        const QPoint At = static_cast<QMouseEvent*>(Event)->position().toPoint();
        FlagDrag.Press(At.x(), At.y());
        return true;
      }
      case QEvent::MouseMove: {
        const QPoint At = static_cast<QMouseEvent*>(Event)->position().toPoint();
        // The mouse position is relative to the picture, which itself moves, so its present place
        // is passed along. When FlagDrag returns nothing the picture stays where it is.
        if (const auto To = FlagDrag.Move(At.x(), At.y(), imgFlag->x(), imgFlag->y()))
          imgFlag->move(To->first, To->second);
        return true;
      }
      case QEvent::MouseButtonRelease:
        FlagDrag.Release();
        return true;
      // Other events, painting among them, must reach the flag picture, or it would no longer be
      // drawn.
      default:
        return false;
    }
  }
  // Both images count, since the map may be drawing into the main window's panel while its own
  // image still exists.
  if (Watched != imgWTrack && Watched != TargetImage) return false;
  if (Event->type() == QEvent::MouseButtonDblClick) {
    imgTrackDblClick();
    return true;
  }
  if (Event->type() == QEvent::KeyPress) {
    const auto* Key = static_cast<QKeyEvent*>(Event);
    // Ctrl is tested as one bit of the modifiers, so Ctrl+Shift+C copies as well. Keys that do not
    // match fall through to the false at the end.
    if (Key->key() == Qt::Key_C && (Key->modifiers() & Qt::ControlModifier)) {
      CopytoClipboard();
      return true;
    }
  }
  return false;
}

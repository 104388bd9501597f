// The map window's labels: dragging a section or custom label to a new
// place (kept in map metres and saved in the track definition file), adding,
// editing and deleting custom labels, placing one at a GPS position and
// reading the labels back from the file.

#include <QMouseEvent>
#include <QTimer>

#include <mutex>

#include "model/FeedBuffer.h"
#include "model/LiveTrack.h"
#include "platform/prompts/UserPrompts.h"
#include "windows/maps/core/MapWindowCommands.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/ViewTransform.h"
#include "windows/maps/window/TrackMapWindow.h"
#include "windows/maps/window/MapWindowParts.h"

namespace {

int32_t TagOf(const QObject* Label) { return Label ? Label->property("Tag").toInt() : -1; }

bool IsCustomLabelControl(const QObject* Label) {
  return Label && Label->objectName().contains(QStringLiteral("CustomLabel_"));
}

}  // namespace

bool TfrmCarTracker::SaveWindowTrackDefinition() { return SaveTrackDefinitionOrSay(View()); }

void TfrmCarTracker::HookLabel(QLabel* Label) {
  if (!Label) return;
  Label->installEventFilter(this);
}

bool TfrmCarTracker::IsLabelControl(const QObject* Object) const {
  if (!Object) return false;
  for (const QLabel* L : MapLabels)
    if (L == Object) return true;
  for (const QLabel* L : CustomLabelControls)
    if (L == Object) return true;
  return false;
}

bool TfrmCarTracker::LabelEvent(QObject* Watched, QEvent* Event) {
  const QEvent::Type Type = Event->type();
  if (Type != QEvent::MouseButtonPress && Type != QEvent::MouseMove && Type != QEvent::MouseButtonRelease) return false;
  if (!IsLabelControl(Watched)) return false;
  auto* Label = static_cast<QLabel*>(Watched);
  auto& E = *static_cast<QMouseEvent*>(Event);
  const QPoint At = E.position().toPoint();
  const bool MapDrag = Mouse.MapDragX != -1 || Mouse.MapDragY != -1;
  switch (Type) {
    case QEvent::MouseButtonPress:
      SelectLabel(Label, E.button(), E.modifiers(), At);
      // The right button also opens the label's menu.
      return E.button() != Qt::RightButton;
    case QEvent::MouseMove:
      if (!DraggedLabel && MapDrag && TargetImage) {
        // A map drag begun with Ctrl on a label goes on over the image.
        QMouseEvent Move(QEvent::MouseMove, QPointF(TargetImage->mapFromGlobal(Label->mapToGlobal(At))),
                         E.globalPosition(), E.button(), E.buttons(), E.modifiers());
        MapMouseMoveEvent(Move);
        return true;
      }
      MoveLabel(Label, E.modifiers(), At);
      return true;
    case QEvent::MouseButtonRelease:
      if (E.button() == Qt::RightButton) return false;
      if (!DraggedLabel && MapDrag && TargetImage) {
        QMouseEvent Up(QEvent::MouseButtonRelease, QPointF(TargetImage->mapFromGlobal(Label->mapToGlobal(At))),
                       E.globalPosition(), E.button(), E.buttons(), E.modifiers());
        MapMouseRelease(Up);
        return true;
      }
      // Storing the place lays the labels out anew, which replaces the
      // section label controls: it runs once this event is done with it.
      QTimer::singleShot(0, this, [this, L = QPointer<QLabel>(Label)] { ReleaseLabel(L.data()); });
      return true;
    default:
      return false;
  }
}

void TfrmCarTracker::SelectLabel(QLabel* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint At) {
  if (!Sender) return;
  if (Shift & Qt::ControlModifier) {
    // The map drag starts from the label's point on the map image.
    const QPoint OnImage = TargetImage ? TargetImage->mapFromGlobal(Sender->mapToGlobal(At)) : At;
    Mouse.MapDragX = OnImage.x();
    Mouse.MapDragY = OnImage.y();
    return;
  }
  SelectedLabelIndex = TagOf(Sender);
  LabelGrip = At;
  // The right button opens the label's menu rather than dragging it.
  if (Button != Qt::RightButton) DraggedLabel = Sender;
}

void TfrmCarTracker::MoveLabel(QLabel* Sender, Qt::KeyboardModifiers, QPoint At) {
  if (!DraggedLabel || DraggedLabel != Sender) return;
  Sender->move(Sender->x() + At.x() - LabelGrip.x(), Sender->y() + At.y() - LabelGrip.y());
}

void TfrmCarTracker::ReleaseLabel(QLabel* Sender) {
  if (!DraggedLabel || (Sender && DraggedLabel != Sender)) return;
  QLabel* L = DraggedLabel.data();
  const TMapPoint P = LabelMapPoint(View(), L->x(), L->y(), L->width(), L->height());
  const int32_t Tag = TagOf(L);
  if (IsCustomLabelControl(L)) {
    if (Tag >= 0 && static_cast<size_t>(Tag) < View().CustomLabels.size())
      View().CustomLabels[static_cast<size_t>(Tag)].Position = P;
  } else {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (Tag >= 0 && static_cast<size_t>(Tag) < TrackData.SectionList.size()) {
      TSectionData& S = TrackData.SectionList[static_cast<size_t>(Tag)];
      S.LabelX = P.X;
      S.LabelY = P.Y;
    }
  }
  DraggedLabel = nullptr;
  // The labels laid out again over the image as it is (the layout the
  // resize handling makes); the track layer is drawn anew by the next tick,
  // so a drop needs no new images.
  if (TargetImage) {
    const int32_t Height = TargetImage->height();
    BuildMapLabels(TargetImage->width(), View().AutoResize ? Height - 20 : Height);
  }
  RefreshCustomLabelControls();
  View().RedrawTrack = true;
  SaveWindowTrackDefinition();
}

void TfrmCarTracker::LayOutLabelsAgain() {
  FormResize();
  // Without "Auto resize" the resize keeps the label controls as they are.
  if (!View().AutoResize) BuildMapLabels(0, 0);
  RefreshCustomLabelControls();
}

void TfrmCarTracker::RefreshCustomLabelControls() {
  const auto& Labels = View().CustomLabels;
  for (size_t i = 0; i < CustomLabelControls.size() && i < Labels.size(); ++i) {
    QLabel* L = CustomLabelControls[i];
    if (!L) continue;
    L->setText(QString::fromStdString(Labels[i].Caption));
    if (Labels[i].Font) L->setFont(QtFont(*Labels[i].Font));
    L->adjustSize();
    const TPoint P = MapPointToScreen(View(), Labels[i].Position);
    L->move(P.X - L->width() / 2, P.Y - L->height() / 2);
  }
}

void TfrmCarTracker::addCustomLabel() {
  IUserPrompts* P = CommandHooks.Prompts;
  if (!P) return;
  auto& Labels = View().CustomLabels;
  const int32_t Count = CustomLabelsToAdd(
      P->InputBox("Add Custom Labels", "Number of labels to add (" + std::to_string(Labels.size()) + "+)", "1"));
  for (int32_t n = 0; n < Count; ++n) {
    TLabelLocations Entry;
    Entry.Position = TMapPoint{0, 0};
    const std::string Number = std::to_string(Labels.size() + 1);
    Entry.Caption = P->InputBox("Custom Label " + Number, "Label", Number);
    Entry.Font = View().CustomLabelFont;
    Labels.push_back(std::move(Entry));
  }
  LayOutLabelsAgain();
}

void TfrmCarTracker::EditCustomLabel() {
  IUserPrompts* P = CommandHooks.Prompts;
  auto& Labels = View().CustomLabels;
  if (!P || SelectedLabelIndex < 0 || static_cast<size_t>(SelectedLabelIndex) >= Labels.size()) return;
  const size_t i = static_cast<size_t>(SelectedLabelIndex);
  Labels[i].Caption = P->InputBox("Custom Label " + std::to_string(i + 1), "Label", Labels[i].Caption);
  if (i < CustomLabelControls.size() && CustomLabelControls[i]) {
    CustomLabelControls[i]->setText(QString::fromStdString(Labels[i].Caption));
    CustomLabelControls[i]->adjustSize();
  }
  LayOutLabelsAgain();
}

void TfrmCarTracker::DeleteCustomLabel() {
  auto& Labels = View().CustomLabels;
  if (SelectedLabelIndex < 0 || static_cast<size_t>(SelectedLabelIndex) >= Labels.size()) return;
  // The entry's own font goes with it.
  Labels.erase(Labels.begin() + SelectedLabelIndex);
  LayOutLabelsAgain();
}

void TfrmCarTracker::mnuGPSLocationClick() {
  IUserPrompts* P = CommandHooks.Prompts;
  auto& Labels = View().CustomLabels;
  if (!P || SelectedLabelIndex < 0 || static_cast<size_t>(SelectedLabelIndex) >= Labels.size()) return;
  const size_t i = static_cast<size_t>(SelectedLabelIndex);
  QLabel* Control = i < CustomLabelControls.size() ? CustomLabelControls[i] : nullptr;
  // The label's centre: its control's, or (no control shows it) its own place.
  const TPoint C = Control ? LabelCentre(Control->x(), Control->y(), Control->width(), Control->height())
                           : MapPointToScreen(View(), Labels[i].Position);
  const TGpsPosition Proposed = ScreenToGps(View(), C);
  const std::string LongitudeText =
      P->InputBox("Label GPS Location", "Enter GPS Longitude", GeneralNumberText(Proposed.Longitude));
  const std::optional<double> Longitude = NumberAnswer(LongitudeText);
  if (!Longitude) {
    P->ShowMessage("'" + LongitudeText + "' is not a valid floating point value", TMessageKind::Error);
    return;
  }
  const std::string LatitudeText =
      P->InputBox("Label GPS Location", "Enter GPS Latitude", GeneralNumberText(Proposed.Latitude));
  const std::optional<double> Latitude = NumberAnswer(LatitudeText);
  if (!Latitude) {
    P->ShowMessage("'" + LatitudeText + "' is not a valid floating point value", TMessageKind::Error);
    return;
  }
  const TPoint At = GpsToScreen(View(), *Longitude, *Latitude);
  Labels[i].Position = ScreenToMap(View(), At);
  if (Control) Control->move(At.X - Control->width() / 2, At.Y - Control->height() / 2);
  LayOutLabelsAgain();
  SaveWindowTrackDefinition();
}

void TfrmCarTracker::LoadLabelsClick() {
  LoadTrackDefinition(View());
  LayOutLabelsAgain();
}

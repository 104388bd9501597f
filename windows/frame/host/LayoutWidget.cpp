/*
 * Adapts a QWidget to the window registry's interface, holding it through a QPointer so that calls
 * after the widget is gone do nothing or answer false or empty. Undocking, loading and saving go
 * to the window's own hook when one is set, and otherwise to the shared dock and form state
 * routines. LayoutWidgetOf attaches one adapter to each widget, so hooks set on it stay for later
 * callers.
 */
#include "windows/frame/host/LayoutWidget.h"

#include <QTimer>

#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"

std::string TLayoutWidget::Name() const { return FWindow ? FWindow->objectName().toStdString() : std::string(); }
bool TLayoutWidget::Visible() const { return FWindow && FWindow->isVisible(); }
bool TLayoutWidget::Open() const { return FWindow && IsOpenWindow(*FWindow); }
bool TLayoutWidget::Docked() const { return FWindow && !FWindow->isWindow(); }
void TLayoutWidget::SetTag(int32_t Tag) {
  if (FWindow) FWindow->setProperty("Tag", Tag);
}
void TLayoutWidget::SetName(const std::string& Name) {
  if (FWindow) FWindow->setObjectName(QString::fromStdString(Name));
}
void TLayoutWidget::Show() {
  if (FWindow) FWindow->show();
}
void TLayoutWidget::Close() {
  if (FWindow) FWindow->hide();
}
void TLayoutWidget::Undock() {
  if (!FWindow) return;
  if (Float) {
    Float();
    return;
  }
  UndockWindow(*FWindow);
}

void TLayoutWidget::LoadSettings(const IniFile& Ini, const std::string& Section, const std::string& FileName) {
  if (!FWindow) return;
  if (Load) {
    Load(Ini, Section, FileName);
    return;
  }
  IniFile Copy;
  Copy.LoadFromString(Ini.ToString());
  const std::string Own = Name();
  // The form state is read under the window's own name, so another section's keys are laid over
  // that one, in the copy only.
  if (Section != Own)
    for (const auto& [K, V] : Ini.ReadSectionValues(Section)) Copy.WriteString(Own, K, V);
  LoadFormState(*FWindow, Copy);
}

void TLayoutWidget::SaveSettings(IniFile& Ini, const std::string& Section, const std::string& FileName) {
  if (!FWindow) return;
  if (Save) {
    Save(Ini, Section, FileName);
    return;
  }
  // Written to a scratch file first because the state lands under the window's name, while the
  // caller may want another section.
  IniFile Own;
  WriteFormState(*FWindow, Own, true);
  for (const auto& [K, V] : Own.ReadSectionValues(Name())) Ini.WriteString(Section, K, V);
  Ini.WriteBool(Section, "Visible", IsOpenWindow(*FWindow));
}

void TLayoutWidget::Release() {
  if (!FWindow) return;
  if (StopTimers) StopTimers();
  // Deletion waits for the event loop, so a timer left running could still fire on the released
  // window.
  for (QTimer* T : FWindow->findChildren<QTimer*>()) T->stop();
  FWindow->hide();
  // A docked window takes its tab with it; a dock host left without pages
  // hides.
  if (QTabWidget* Pages = ReleaseFromSite(*FWindow)) {
    QWidget* Host = Pages->window();
    if (Pages->count() == 0 && Host && Host != Pages && Host->inherits("TfrmDockHost")) Host->hide();
  }
  FWindow->deleteLater();
}

namespace {

// Lives as a child of the widget, so the adapter goes with it.
class THolder : public QObject {
 public:
  THolder(QWidget& W) : QObject(&W), Adapter(W) { setObjectName(""); }
  TLayoutWidget Adapter;
};

}  // namespace

TLayoutWidget& LayoutWidgetOf(QWidget& Window) {
  for (QObject* C : Window.children())
    if (auto* H = dynamic_cast<THolder*>(C)) return H->Adapter;
  return (new THolder(Window))->Adapter;
}

/*
 * Builds the report controls from the core's tables and keeps them in step with it both ways. A
 * user's action is first written into the control's state in FTabs, then the core's handler runs,
 * and Sync copies the states back, since one step may change other controls too. FSyncing and the
 * signal blockers keep that copy from being taken for user input. Report windows enter from the
 * other side through TReportResync. AddReportPages must come before CheckOwners, which enables the
 * sub-tabs by their owners.
 */
#include "windows/setup/ReportTabs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/ui/QtText.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/SetupPages.h"
#include "windows/setup/ReportOwners.h"
#include "windows/setup/SetupWindow.h"

namespace {

// The re-sync handlers as the report windows reach them. Driver Performance
// and Stints re-sync only while the dialog shows their sub-tab.
class TReportResync : public ISetupPages {
 public:
  explicit TReportResync(TReportPages& Pages) : FPages(&Pages) {}
  void tabF1Show() override { Show("tabF1"); }
  void tabF2Show() override { Show("tabF2"); }
  void tabF3Show() override { Show("tabF3"); }
  void tabF4Show() override { Show("tabF4"); }
  void tabF6Show() override { Show("tabF6"); }
  void tabF8Show() override { Show("tabF8"); }
  void tabF9Show() override { Show("tabF9"); }
  void tabZU2Show() override { Show("tabZU2"); }
  void tabStintsShow() override {
    if (FPages && FPages->Showing("tabStints")) Show("tabStints");
  }
  void tabDriverPerformanceShow(const std::string&) override {
    if (FPages && FPages->Showing("tabDriverPerformance")) Show("tabDriverPerformance");
  }

 private:
  void Show(const char* Tab) {
    if (FPages) FPages->Tabs().Show(Tab);
  }
  // Turns null when the pages are destroyed, so a service still held by someone then does nothing.
  QPointer<TReportPages> FPages;
};

}  // namespace

// The dialog is the QObject parent and so deletes this object. FOwners is declared before FTabs
// because the core is built on a reference to the owners.
TReportPages::TReportPages(IWindowHost& Host, TfrmSetup& Dialog)
    : QObject(&Dialog),
      FDialog(Dialog),
      FOwners(std::make_unique<TReportOwners>(Host)),
      FTabs(std::make_unique<TReportTabs>(*FOwners)) {
  setObjectName("ReportPages");
  FTabs->Changed_ = [this] { Sync(); };
  FTabs->SetCaption = [this](const std::string& Caption) { FDialog.setWindowTitle(Q(Caption)); };
  QTabWidget* Pages = FDialog.pgReports;
  for (int I = 0; Pages && I < Pages->count(); ++I)
    if (QWidget* Page = Pages->widget(I)) Build(*Page, Page->objectName().toStdString());
  if (Pages)
    connect(Pages, &QTabWidget::currentChanged, this, [this, Pages](int Index) {
      if (QWidget* Page = Index >= 0 ? Pages->widget(Index) : nullptr) FTabs->TabChanged(Page->objectName().toStdString());
    });
  // The sub-tab in front loads when the Reports page is shown (its tab
  // changes no sub-tab then).
  FDialog.SetPageShow("tabReports", [this] {
    QWidget* Sub = FDialog.pgReports ? FDialog.pgReports->currentWidget() : nullptr;
    if (!Sub) return;
    FTabs->Show(Sub->objectName().toStdString());
    Sync();
  });
  Sync();
}

// The core is a member and is destroyed after this body; with Changed_ cleared it can't call Sync
// on an object already half gone.
TReportPages::~TReportPages() { FTabs->Changed_ = nullptr; }

void TReportPages::Named(QWidget* W, const std::string& Name) {
  W->setObjectName(Q(Name));
  FWidgets[Name] = W;
  // Esc in any control hides the dialog.
  W->installEventFilter(&FDialog);
}

QWidget* TReportPages::ControlWidget(const std::string& Name) const {
  const auto F = FWidgets.find(Name);
  return F == FWidgets.end() ? nullptr : F->second;
}

bool TReportPages::Showing(const std::string& Tab) const {
  // pgReports keeps its current sub-tab while another main page is in front, so the main page is
  // compared as well.
  return FDialog.isVisible() && FDialog.pgReports && FDialog.pgReports->currentWidget() &&
         FDialog.pgReports->currentWidget()->objectName().toStdString() == Tab &&
         FDialog.pgMain->currentWidget() == FDialog.Page("tabReports");
}

// Three columns: check boxes, then lists and edits, which take the spare width, then buttons. The
// tables cover the sub-tabs together, so rows of the others are skipped.
void TReportPages::Build(QWidget& Page, const std::string& Tab) {
  auto* Row = new QHBoxLayout(&Page);
  auto* Checks = new QVBoxLayout;
  auto* Middle = new QVBoxLayout;
  auto* Buttons = new QVBoxLayout;
  Row->addLayout(Checks);
  Row->addLayout(Middle, 1);
  Row->addLayout(Buttons);
  if (Tab == "tabF6") {
    auto* L = new QLabel("Sections to Display", &Page);
    L->setObjectName("labSectionsToDisplayOnTimeCard");
    Checks->addWidget(L);
  }
  for (const TReportCheck& R : ReportCheckRows()) {
    if (Tab != R.Tab) continue;
    auto* B = new QCheckBox(R.Caption, &Page);
    Named(B, R.Control);
    if (*R.Hint) B->setToolTip(R.Hint);
    const std::string Name = R.Control;
    // clicked comes from the user and not from setChecked, and the new mark is stored before the
    // core's handler runs.
    connect(B, &QCheckBox::clicked, this, [this, Name](bool On) {
      FTabs->Control(Name).Checked = On;
      FTabs->Clicked(Name);
      Sync();
    });
    Checks->addWidget(B);
  }
  Checks->addStretch(1);
  for (const TReportList& R : ReportListRows()) {
    if (Tab != R.Tab) continue;
    auto* L = new QListWidget(&Page);
    Named(L, R.Control);
    if (std::string(R.Control) == "lstDriverPerformanceRatings") L->setToolTip("Driver Ratings to include in the report.");
    if (std::string(R.Control) == "lstStintsClasses") L->setToolTip("Select Classes to include in Report");
    if (std::string(R.Control) == "lstStintsRatings") L->setToolTip("Select Driver Ratings to include in report");
    const std::string Name = R.Control;
    // A change of a check mark, then the click on the entry (skipped when
    // the change already wrote it back).
    auto Changed = std::make_shared<int>(-1);
    connect(L, &QListWidget::itemChanged, this, [this, L, Name, Changed](QListWidgetItem* Item) {
      if (FSyncing) return;
      const int Index = L->row(Item);
      auto& Entries = FTabs->Control(Name).Entries;
      if (Index < 0 || Index >= static_cast<int>(Entries.size())) return;
      Entries[static_cast<size_t>(Index)].Checked = Item->checkState() == Qt::Checked;
      *Changed = Index;
      FTabs->ListClicked(Name, Index, true);
      Sync();
    });
    connect(L, &QListWidget::itemClicked, this, [this, L, Name, Changed](QListWidgetItem* Item) {
      const int Index = L->row(Item);
      // Ticking the box of row 2 raises itemChanged, which sets *Changed to 2, then itemClicked,
      // which finds 2 and only resets it to -1. A click on the caption of row 2 finds -1 and goes
      // to ListClicked with false.
      if (*Changed == Index) {
        *Changed = -1;
        return;
      }
      *Changed = -1;
      FTabs->ListClicked(Name, Index, false);
      Sync();
    });
    Middle->addWidget(L, 1);
  }
  for (const TReportEdit& R : ReportEditRows()) {
    if (Tab != R.Tab) continue;
    auto* Label = new QLabel(R.Label, &Page);
    auto* E = new QLineEdit(&Page);
    Named(E, R.Control);
    E->setToolTip(R.Hint);
    Label->setBuddy(E);
    const std::string Name = R.Control;
    // The laps to average are committed at each keystroke, so typing 12 commits "1" and then "12";
    // the other edits wait for Enter or the loss of focus.
    const bool EveryChange = R.Kind == TReportEditKind::LapsToAverage;
    connect(E, &QLineEdit::textEdited, this, [this, Name, EveryChange](const QString& Text) {
      // Kept current at each keystroke, so a Sync during the entry finds equal texts and leaves
      // the edit alone.
      FTabs->Control(Name).Text = Text.toStdString();
      if (EveryChange) {
        FTabs->EditCommitted(Name);
        Sync();
      }
    });
    if (!EveryChange)
      connect(E, &QLineEdit::editingFinished, this, [this, Name] {
        // Sync may take the focus from an edit by disabling or hiding controls, and Qt reports
        // that as finished editing; it must not commit.
        if (FSyncing) return;
        FTabs->EditCommitted(Name);
        Sync();
      });
    Middle->addWidget(Label);
    Middle->addWidget(E);
  }
  Middle->addStretch(1);
  for (const TReportButton& R : ReportButtonRows()) {
    if (Tab != R.Tab) continue;
    auto* B = new QPushButton(R.Caption, &Page);
    Named(B, R.Control);
    if (*R.Hint) B->setToolTip(R.Hint);
    const std::string Name = R.Control;
    connect(B, &QPushButton::clicked, this, [this, Name] {
      FTabs->Pressed(Name);
      Sync();
    });
    Buttons->addWidget(B);
  }
  Buttons->addStretch(1);
}

void TReportPages::CheckOwners() {
  FTabs->CheckOwners();
  // The page is built: its tab enabled, each sub-tab by its owner.
  if (QWidget* Page = FDialog.Page("tabReports")) FDialog.pgMain->setTabEnabled(FDialog.pgMain->indexOf(Page), true);
  if (QTabWidget* Pages = FDialog.pgReports) {
    for (int I = 0; I < Pages->count(); ++I)
      Pages->setTabEnabled(I, FTabs->TabEnabled(Pages->widget(I)->objectName().toStdString()));
    // Blocked so that going to the first sub-tab doesn't run TabChanged; the sub-tab loads when
    // the Reports page is shown.
    const QSignalBlocker Block(Pages);
    Pages->setCurrentIndex(0);
  }
  Sync();
}

void TReportPages::Sync() {
  if (FSyncing) return;
  FSyncing = true;
  for (const auto& [Name, State] : FTabs->Controls()) {
    QWidget* W = ControlWidget(Name);
    if (!W) continue;
    const QSignalBlocker Block(W);
    W->setEnabled(State.Enabled);
    // isHidden tells the widget's own flag, whereas isVisible is false for the widgets of a
    // sub-tab behind. Equal values mean a mismatch: hidden but to be shown, or not hidden but to
    // be hidden.
    if (W->isHidden() == State.Visible) W->setVisible(State.Visible);
    if (auto* B = qobject_cast<QCheckBox*>(W)) {
      B->setChecked(State.Checked);
    } else if (auto* E = qobject_cast<QLineEdit*>(W)) {
      // setText moves the cursor to the end, so an unchanged text is not written again under the
      // user's typing.
      if (E->text().toStdString() != State.Text) E->setText(Q(State.Text));
    } else if (auto* L = qobject_cast<QListWidget*>(W)) {
      for (size_t I = 0; I < State.Entries.size(); ++I) {
        QListWidgetItem* Item = static_cast<int>(I) < L->count() ? L->item(static_cast<int>(I)) : nullptr;
        if (!Item) {
          Item = new QListWidgetItem(L);
          Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
        }
        if (Item->text().toStdString() != State.Entries[I].Caption) Item->setText(Q(State.Entries[I].Caption));
        Item->setCheckState(State.Entries[I].Checked ? Qt::Checked : Qt::Unchecked);
      }
      // A Selected of -1 or past the last row leaves the current row as it is.
      if (State.Selected >= 0 && State.Selected < L->count()) L->setCurrentRow(State.Selected);
    }
  }
  FSyncing = false;
}

TReportPages& AddReportPages(IWindowHost& Host, TfrmSetup& Dialog) {
  auto* Pages = new TReportPages(Host, Dialog);
  ProvideWhileAlive<ISetupPages>(Host, Dialog, std::make_shared<TReportResync>(*Pages));
  return *Pages;
}

TReportPages* ReportPagesOf(TfrmSetup& Dialog) {
  // The name is the one set in the constructor. TReportPages has no Q_OBJECT macro, so
  // dynamic_cast checks the type in place of qobject_cast.
  return dynamic_cast<TReportPages*>(Dialog.findChild<QObject*>("ReportPages", Qt::FindDirectChildrenOnly));
}

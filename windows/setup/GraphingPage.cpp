/*
 * Builds a page of radio groups, check boxes, edits, buttons and a section list, mostly from rule
 * tables, and connects them to the port that the Port hook returns. The constructor only creates
 * widgets and registers them by name in FControls and FGroups; their values arrive when showEvent
 * calls tabGraphingShow. User actions go the other way: a lambda or the event filter passes a
 * control's name to a handler, which looks for the matching table row or field and runs a command.
 * The port is fetched again for each action and may be null, and then no command runs. FSections
 * has to stay in step with the rows of SectionList.
 */
#include "windows/setup/GraphingPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/QtText.h"
#include "windows/frame/host/services/SetupPort.h"

namespace {

// A field for which the port returns false reads as off, and so does any text other than exactly
// "1".
bool PortFlag(ISetupPort& P, const std::string& Name) {
  std::string V;
  return P.Field(Name, V) && V == "1";
}

}  // namespace

TGraphingPage::TGraphingPage(TGraphingPageHooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  auto* G = new QGridLayout(this);
  auto* Groups = new QVBoxLayout;
  for (const TGraphRadioRow& R : GraphRadioRows()) {
    auto* Box = new QGroupBox(R.Caption, this);
    Box->setObjectName(R.Group);
    auto* L = new QVBoxLayout(Box);
    auto* Group = new QButtonGroup(Box);
    // Button ids count from 0 in entry order, so the id that idClicked delivers is also the index
    // into R.Entries. The object name ends in the same number: the third entry of a group X is
    // X_2.
    int Id = 0;
    for (const auto& E : R.Entries) {
      auto* B = new QRadioButton(E.first, Box);
      B->setObjectName(QString::fromStdString(std::string(R.Group) + "_" + std::to_string(Id)));
      Group->addButton(B, Id++);
      L->addWidget(B);
    }
    // The lambda keeps its own copy of the name, because it runs long after the loop variable is
    // gone.
    const std::string Name = R.Group;
    connect(Group, &QButtonGroup::idClicked, this, [this, Name](int Index) { RadioClicked(Name, Index); });
    FGroups[R.Group] = Group;
    FControls[R.Group] = Box;
    Groups->addWidget(Box);
  }
  Groups->addStretch(1);
  G->addLayout(Groups, 0, 0);
  auto* Boxes = new QVBoxLayout;
  for (const TGraphCheckRow& R : GraphCheckRows()) {
    auto* B = new QCheckBox(R.Caption, this);
    B->setObjectName(R.Box);
    const std::string Name = R.Box;
    connect(B, &QCheckBox::clicked, this, [this, Name] { BoxClicked(Name); });
    FControls[R.Box] = B;
    Boxes->addWidget(B);
  }
  auto* Edits = new QFormLayout;
  for (const auto& [Name, Caption] : std::vector<std::pair<const char*, const char*>>{
           {"edtLineWidth", "Line Width"}, {"edtPointSize", "Point Size"}, {"edtMaxLaps", "Max Laps"}}) {
    auto* E = new QLineEdit(this);
    E->setObjectName(Name);
    // Losing the focus reaches EditLeft through this filter, and Enter through returnPressed.
    // Enter followed by a leave therefore sends the same value twice.
    E->installEventFilter(this);
    const std::string N = Name;
    connect(E, &QLineEdit::returnPressed, this, [this, N] { EditLeft(N); });
    FControls[Name] = E;
    Edits->addRow(Caption, E);
  }
  Boxes->addLayout(Edits);
  Boxes->addStretch(1);
  G->addLayout(Boxes, 0, 1);
  auto* Right = new QVBoxLayout;
  for (const TGraphButtonRow& R : GraphButtonRows()) {
    auto* B = new QPushButton(R.Caption, this);
    B->setObjectName(R.Button);
    const std::string Name = R.Button;
    connect(B, &QPushButton::clicked, this, [this, Name] { ButtonClicked(Name); });
    FControls[R.Button] = B;
    Right->addWidget(B);
  }
  SectionList = new QListWidget(this);
  SectionList->setObjectName("SectionList");
  SectionList->setToolTip("Section to analyze");
  connect(SectionList, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* I) { selectSection(SectionList->row(I)); });
  FControls["SectionList"] = SectionList;
  Right->addWidget(SectionList, 1);
  G->addLayout(Right, 0, 2);
}

// Gives null for a name that was not registered. Callers that cast the result without a test pass
// names the constructor has put in.
QWidget* TGraphingPage::Control(const std::string& Name) const {
  const auto It = FControls.find(Name);
  return It == FControls.end() ? nullptr : It->second;
}

QButtonGroup* TGraphingPage::Group(const std::string& Name) const {
  const auto It = FGroups.find(Name);
  return It == FGroups.end() ? nullptr : It->second;
}

// The two lambdas hold the port by reference and ask it at each call, so the state is not a
// snapshot and must not outlive P.
TGraphItemState TGraphingPage::State(ISetupPort& P) const {
  TGraphItemState S;
  S.Checked = [&P](const std::string& Item) { return PortFlag(P, Item); };
  S.Visible = [&P](const std::string& Item) { return PortFlag(P, Item + ".Visible"); };
  return S;
}

void TGraphingPage::ApplyVisibility(ISetupPort& P) {
  // The rules may name a control this page did not create; such a name is skipped.
  for (const auto& [Name, Shown] : GraphControlsShown(State(P)))
    if (QWidget* W = Control(Name)) W->setVisible(Shown);
}

void TGraphingPage::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  tabGraphingShow();
}

void TGraphingPage::tabGraphingShow() {
  ISetupPort* P = Port();
  if (!P) {
    // GraphRadioRows has to contain an rdoGraphType group, since its pointer is used directly
    // here.
    if (QAbstractButton* B = Group("rdoGraphType")->button(0)) {
      const QSignalBlocker Block(Group("rdoGraphType"));
      B->setChecked(true);
    }
    return;
  }
  // Runs before any field is read, so the flags, values and visibilities below are those the port
  // has after handling it.
  P->Run("ppmChartPopup");
  const TGraphItemState S = State(*P);
  for (const TGraphRadioRow& R : GraphRadioRows()) {
    QButtonGroup* G = Group(R.Group);
    const QSignalBlocker Block(G);
    // When no button has the index the rules give, the group keeps its earlier selection.
    if (QAbstractButton* B = G->button(GraphRadioIndex(R, S))) B->setChecked(true);
  }
  for (const auto& [Edit, Field] : std::vector<std::pair<const char*, const char*>>{
           {"edtLineWidth", "GraphLineWidth"}, {"edtPointSize", "GraphPointSize"}, {"edtMaxLaps", "MaxLapsToGraph"}}) {
    // V starts empty for every row, so a field the port does not fill clears its edit instead of
    // repeating the previous row's value.
    std::string V;
    P->Field(Field, V);
    static_cast<QLineEdit*>(Control(Edit))->setText(Q(V));
  }
  for (const TGraphCheckRow& R : GraphCheckRows()) {
    auto* B = static_cast<QCheckBox*>(Control(R.Box));
    const QSignalBlocker Block(B);
    B->setChecked(S.Checked(R.Item));
  }
  // The section list only grows.
  std::vector<std::pair<std::string, bool>> Items;
  std::string Lines;
  P->Field("Sections", Lines);
  // Each line is one flag character followed by the section's name: "1Turn 1" becomes {"Turn 1",
  // true} and "0Turn 2" becomes {"Turn 2", false}. Blank lines are dropped.
  for (const QString& L : Q(Lines).split('\n', Qt::SkipEmptyParts))
    Items.push_back({L.mid(1).toStdString(), L.startsWith('1')});
  AddGraphSections(FSections, FHooks.Sections ? FHooks.Sections() : std::vector<TTrackSection>{}, Items);
  {
    const QSignalBlocker Block(SectionList);
    // clear() deletes the old items, and each new item appends itself to the list that owns it.
    // Walking FSections in order makes list row N stand for FSections[N], which selectSection
    // relies on.
    SectionList->clear();
    for (const TGraphSectionEntry& E : FSections) {
      auto* I = new QListWidgetItem(Q(E.Alias), SectionList);
      I->setFlags(I->flags() | Qt::ItemIsUserCheckable);
      I->setCheckState(E.Checked ? Qt::Checked : Qt::Unchecked);
    }
  }
  ApplyVisibility(*P);
}

void TGraphingPage::RadioClicked(const std::string& Group, int Index) {
  ISetupPort* P = Port();
  // The negative index is refused before the cast to size_t below, where it would turn into a huge
  // number.
  if (!P || Index < 0) return;
  for (const TGraphRadioRow& R : GraphRadioRows()) {
    if (Group != R.Group || Index >= static_cast<int>(R.Entries.size())) continue;
    P->Run(R.Entries[size_t(Index)].second);
    // Only a change of graph type recomputes the visibility, and it does so after the command so
    // that it sees the new state.
    if (Group == "rdoGraphType") ApplyVisibility(*P);
  }
}

void TGraphingPage::BoxClicked(const std::string& Box) {
  ISetupPort* P = Port();
  if (!P) return;
  // A row whose Acts is false still loads its check mark from the port, but a click on it sends
  // nothing.
  for (const TGraphCheckRow& R : GraphCheckRows())
    if (Box == R.Box && R.Acts) P->Run(R.Item);
}

void TGraphingPage::ButtonClicked(const std::string& Button) {
  ISetupPort* P = Port();
  if (!P) return;
  // *R.Item tests the first character: a button whose row has an empty item runs "Show" instead.
  for (const TGraphButtonRow& R : GraphButtonRows())
    if (Button == R.Button) P->Run(*R.Item ? R.Item : "Show");
}

void TGraphingPage::EditLeft(const std::string& Edit) {
  ISetupPort* P = Port();
  if (!P) return;
  int32_t V = 0;
  // Text that is not an integer leaves the port untouched and stays in the edit. Surrounding
  // blanks are tolerated: " 12 " is sent as "12".
  if (!TryStrToInt(Trim(static_cast<QLineEdit*>(Control(Edit))->text().toStdString()), V)) return;
  // The command runs only if the port accepted the value, and after it, so it works with the new
  // number.
  if (Edit == "edtLineWidth" && P->SetField("GraphLineWidth", std::to_string(V))) P->Run("setLineWidth");
  if (Edit == "edtPointSize" && P->SetField("GraphPointSize", std::to_string(V))) P->Run("setPointSize");
  if (Edit == "edtMaxLaps" && P->SetField("MaxLapsToGraph", std::to_string(V))) P->Run("toggleChartMenuItem");
}

void TGraphingPage::selectSection(int Row) {
  {
    const QSignalBlocker Block(SectionList);
    for (size_t I = 0; I < FSections.size(); ++I) {
      // The check marks act like radio buttons: with three sections, Row 1 gives off, on, off.
      // This also overrides the mark Qt toggled itself when the click landed on the check box.
      FSections[I].Checked = static_cast<int>(I) == Row;
      if (QListWidgetItem* Item = SectionList->item(static_cast<int>(I)))
        Item->setCheckState(FSections[I].Checked ? Qt::Checked : Qt::Unchecked);
    }
  }
  // A row outside the list has cleared all the marks by now and ends here without a message.
  if (Row < 0 || Row >= static_cast<int>(FSections.size())) return;
  ISetupPort* P = Port();
  // The message below appears both when there is no port and when the port's Run returns false.
  if (P && P->Run("Section:" + FSections[size_t(Row)].Alias)) return;
  if (FHooks.Prompts) FHooks.Prompts->ShowMessage("Section not found.");
}

bool TGraphingPage::eventFilter(QObject* Watched, QEvent* Event) {
  // Switching to another window or opening a popup, such as the edit's context menu, is no leave,
  // so half-typed text is not sent. The event is passed on either way, because the edit needs it
  // too.
  if (Event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(Watched)) {
    const Qt::FocusReason R = static_cast<QFocusEvent*>(Event)->reason();
    if (R != Qt::ActiveWindowFocusReason && R != Qt::PopupFocusReason) EditLeft(Watched->objectName().toStdString());
  }
  return QWidget::eventFilter(Watched, Event);
}

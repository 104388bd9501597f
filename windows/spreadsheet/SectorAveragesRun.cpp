// The spreadsheet link's sector averages: the blocks are worked out in one
// call over the session database, then written block by block; a refusal
// ends the run with the message, the blocks before it staying.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "platform/prompts/UserPrompts.h"
#include "windows/spreadsheet/ExcelInterfaceWindow.h"

void TfrmExcelInterface::btnExportSectorAveragesClick() {
  setWindowTitle(kAveragesExporting);
  auto Refused = [this] {
    if (FLinks.Prompts) FLinks.Prompts->ShowMessage(kReportRefused);
  };
  auto Place = PrepareReportPlace("cbxSectorAverageSheet");
  auto Result = std::make_shared<TAverageResult>();
  const auto Start = ParseStartCell(Edit("edtSectorAverageCell")->text().toStdString());
  try {
    if (!FLinks.SectorAverages) throw TSheetError("No session database.");
    const TReportModel Model = FLinks.ReportModel ? FLinks.ReportModel(false) : TReportModel();
    const TReportLooks Looks = FLinks.ReportLooks ? FLinks.ReportLooks() : TReportLooks();
    TAverageOptions Options;
    Options.Types = ReportOptions();
    Options.LapsText = Edit("edtLapsToAverage")->text().toStdString();
    Options.ByDriver = Check("ckByDriver")->isChecked();
    *Result = FLinks.SectorAverages(tblResults, Model, Options, Looks, Start.value_or(TStartCell{}));
  } catch (const std::exception&) {
    // The caption keeps its exporting text; the working table stays until
    // the next run replaces it.
    Refused();
    return;
  }
  auto Why = std::make_shared<std::string>();
  std::string NoApp;
  ISpreadsheet* App = FAvailable ? Application(NoApp) : nullptr;
  auto NotStored = std::make_shared<std::string>();
  const bool Started = OnLink(
      [Place, Result, Start, Why, App, NotStored] {
        try {
          std::shared_ptr<ISheet> Sheet = FindReportSheet(*Place);
          if (Place->Missing) return;
          if (!Sheet) throw TSheetError("The sheet cannot be reached.");
          // A start cell that is no reference fails at the first block.
          if (!Start && (!Result->Blocks.empty() || Result->Failed))
            throw TSheetError("The start cell is no cell reference.");
          bool All = true;
          for (const TSheetOps& Block : Result->Blocks)
            if (All && PlaySheetOps(*Sheet, Block) < Block.size()) All = false;
          // What the blocks wrote reaches the file when the run ends.
          *NotStored = StoreLinkWorkbooks(App);
          if (!All) throw TSheetError("A call was refused.");
          if (Result->Failed) throw TSheetError("The averages could not be read.");
        } catch (const TSheetError& E) {
          *Why = E.what();
        }
      },
      [this, Place, Why, Refused, NotStored] {
        EndReportPlace(*Place);
        if (!NotStored->empty() && FLinks.Prompts) FLinks.Prompts->ShowMessage(*NotStored, TMessageKind::Error);
        if (!Why->empty()) return Refused();
        tblResults.reset();
        setWindowTitle(kAveragesComplete);
      });
  if (!Started) Refused();
}

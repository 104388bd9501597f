// The spreadsheet link's sector times log: a run of queued steps, one sheet
// row per event-loop turn, so a press of its button ("Abort") is seen before
// the next row without a nested loop.
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/prompts/UserPrompts.h"
#include "windows/spreadsheet/ExcelInterfaceWindow.h"

struct TfrmExcelInterface::TSectorLogRun {
  TReportModel Model;
  TReportLooks Looks;
  bool Engine = false;
  std::string Cell;
  std::vector<size_t> Sections;  // the included sections, in list order
  size_t NextSection = 0;
  const TReportSection* Current = nullptr;
  std::shared_ptr<ISheet> Sheet;
  TStartCell Start;
  std::vector<TSectorLogRow> Rows;
  size_t NextRow = 0;
};

void TfrmExcelInterface::ExportSectorTimesLog() {
  setWindowTitle(kSectorLogExporting);
  QPushButton* B = Button("btnExportSectorTimesLog");
  if (B->text() == kSectorLogAbort) {
    // The stop request: the running export sees it before its next row.
    B->setText(kSectorLogIdle);
    return;
  }
  B->setText(kSectorLogAbort);
  auto Run = std::make_shared<TSectorLogRun>();
  Run->Model = FLinks.ReportModel ? FLinks.ReportModel(false) : TReportModel();
  Run->Looks = FLinks.ReportLooks ? FLinks.ReportLooks() : TReportLooks();
  const TReportOptions Options = ReportOptions();
  Run->Engine = Options.Engine;
  Run->Cell = Edit("edtSectorTimesLogCell")->text().toStdString();
  for (size_t S = 0; S < Run->Model.Sections.size(); ++S)
    if (SectionIncluded(Run->Model.Sections[S], Options)) Run->Sections.push_back(S);
  FSectorLog = std::move(Run);
  SectorLogStep();
}

void TfrmExcelInterface::SectorLogStep() {
  if (!FSectorLog) return;
  TSectorLogRun& R = *FSectorLog;
  if (Button("btnExportSectorTimesLog")->text() != kSectorLogAbort) {
    EndSectorLog(true);
    return;
  }
  try {
    if (!R.Current || R.NextRow >= R.Rows.size()) {
      if (R.NextSection >= R.Sections.size()) {
        EndSectorLog(true);
        return;
      }
      const TReportSection& S = R.Model.Sections[R.Sections[R.NextSection++]];
      R.Current = &S;
      R.Rows.clear();
      R.NextRow = 0;
      setWindowTitle(QString::fromStdString(SectorLogSectionCaption(S.Name)));
      if (!ReportWorkbook) throw TSheetError("No report workbook is loaded.");
      // The section's own sheet, added after the last one when missing.
      R.Sheet.reset();
      try {
        R.Sheet = ReportWorkbook->SheetByName(S.Name);
      } catch (const TSheetError& E) {
        if (E.Lost()) throw;
      }
      if (!R.Sheet) R.Sheet = ReportWorkbook->AddLastSheet(S.Name);
      if (!R.Sheet) throw TSheetError("The sheet cannot be added.");
      const auto Start = ParseStartCell(R.Cell);
      if (!Start) throw TSheetError("The start cell is no cell reference.");
      R.Start = *Start;
      const TSheetOps Header = SectorLogHeader(S, R.Engine, R.Looks, R.Start);
      if (PlaySheetOps(*R.Sheet, Header) < Header.size()) throw TSheetError("A call was refused.");
      if (!FLinks.SectorLogRows) throw TSheetError("No session database.");
      R.Rows = FLinks.SectorLogRows(S.Name);
    } else {
      const int32_t P = int32_t(R.NextRow) + 1;
      setWindowTitle(QString::fromStdString(SectorLogRowCaption(R.Current->Name, P, int32_t(R.Rows.size()))));
      const TSheetOps Row =
          SectorLogRowOps(R.Rows[R.NextRow], P, *R.Current, R.Model, R.Engine, R.Looks, R.Start);
      ++R.NextRow;
      if (PlaySheetOps(*R.Sheet, Row) < Row.size()) throw TSheetError("A call was refused.");
    }
  } catch (const std::exception&) {
    // The caption keeps the last progress text.
    if (FLinks.Prompts) FLinks.Prompts->ShowMessage(kReportRefused);
    EndSectorLog(false);
    return;
  }
  // The next row on the next turn, for this run only: a run started after a
  // stop does not take over the stopped run's pending step.
  std::weak_ptr<TSectorLogRun> This = FSectorLog;
  QTimer::singleShot(0, this, [this, This] {
    if (This.lock() == FSectorLog) SectorLogStep();
  });
}

void TfrmExcelInterface::EndSectorLog(bool Complete) {
  FSectorLog.reset();
  Button("btnExportSectorTimesLog")->setText(kSectorLogIdle);
  if (Complete) setWindowTitle(kSectorLogComplete);
}

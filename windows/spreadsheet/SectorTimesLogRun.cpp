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
  std::shared_ptr<TSectorLogRun> Run = FSectorLog;
  TSectorLogRun& R = *Run;
  if (Button("btnExportSectorTimesLog")->text() != kSectorLogAbort) {
    EndSectorLog(true);
    return;
  }
  auto Why = std::make_shared<std::string>();
  // The next row on the next turn, for this run only: a run started after a
  // stop does not take over the stopped run's pending step.
  auto Next = [this, Run] {
    std::weak_ptr<TSectorLogRun> This = Run;
    QTimer::singleShot(0, this, [this, This] {
      if (This.lock() == FSectorLog) SectorLogStep();
    });
  };
  auto Failed = [this] {
    // The caption keeps the last progress text.
    if (FLinks.Prompts) FLinks.Prompts->ShowMessage(kReportRefused);
    EndSectorLog(false);
  };
  std::function<void()> Work, Done;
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
    R.Sheet.reset();
    const auto Start = ParseStartCell(R.Cell);
    if (Start) R.Start = *Start;
    Work = [Run, Book = ReportWorkbook, Name = S.Name, Start, Why] {
      TSectorLogRun& R = *Run;
      try {
        if (!Book) throw TSheetError("No report workbook is loaded.");
        // The section's own sheet, added after the last one when missing.
        std::shared_ptr<ISheet> Sheet;
        try {
          Sheet = Book->SheetByName(Name);
        } catch (const TSheetError& E) {
          if (E.Lost()) throw;
        }
        if (!Sheet) Sheet = Book->AddLastSheet(Name);
        if (!Sheet) throw TSheetError("The sheet cannot be added.");
        if (!Start) throw TSheetError("The start cell is no cell reference.");
        const TSheetOps Header = SectorLogHeader(*R.Current, R.Engine, R.Looks, R.Start);
        std::string Reason;
        if (PlaySheetOps(*Sheet, Header, &Reason) < Header.size()) throw TSheetError(Reason);
        R.Sheet = Sheet;
      } catch (const TSheetError& E) {
        *Why = E.what();
        if (Why->empty()) *Why = "A call was refused.";
      }
    };
    Done = [this, Run, Why, Next, Failed] {
      if (!Why->empty()) return Failed();
      try {
        if (!FLinks.SectorLogRows) throw TSheetError("No session database.");
        Run->Rows = FLinks.SectorLogRows(Run->Current->Name);
      } catch (const std::exception&) {
        return Failed();
      }
      Next();
    };
  } else {
    const int32_t P = int32_t(R.NextRow) + 1;
    setWindowTitle(QString::fromStdString(SectorLogRowCaption(R.Current->Name, P, int32_t(R.Rows.size()))));
    auto Row = std::make_shared<TSheetOps>(
        SectorLogRowOps(R.Rows[R.NextRow], P, *R.Current, R.Model, R.Engine, R.Looks, R.Start));
    ++R.NextRow;
    Work = [Sheet = R.Sheet, Row, Why] {
      std::string Reason;
      if (!Sheet || PlaySheetOps(*Sheet, *Row, &Reason) < Row->size()) *Why = Reason.empty() ? "A call was refused." : Reason;
    };
    Done = [Why, Next, Failed] {
      if (!Why->empty()) return Failed();
      Next();
    };
  }
  if (!OnLink(std::move(Work), std::move(Done))) {
    if (FLinks.Prompts) FLinks.Prompts->ShowMessage(BusyText());
    EndSectorLog(false);
  }
}

void TfrmExcelInterface::EndSectorLog(bool Complete) {
  const bool Wrote = FSectorLog && FSectorLog->Current;
  FSectorLog.reset();
  Button("btnExportSectorTimesLog")->setText(kSectorLogIdle);
  if (Complete) setWindowTitle(kSectorLogComplete);
  if (!Wrote) return;
  // What the log wrote reaches the file when the run ends.
  std::string NoApp;
  ISpreadsheet* App = FAvailable ? Application(NoApp) : nullptr;
  if (!App) return;
  auto NotStored = std::make_shared<std::string>();
  OnLink([App, NotStored] { *NotStored = StoreLinkWorkbooks(App); },
         [this, NotStored] {
           if (!NotStored->empty() && FLinks.Prompts) FLinks.Prompts->ShowMessage(*NotStored, TMessageKind::Error);
         });
}

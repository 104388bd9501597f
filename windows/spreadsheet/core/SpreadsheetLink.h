#pragma once
// The spreadsheet link window's rules without widgets: the live fields'
// default cells, "Populate CELLS", the texts the window shows, and the
// workbook load over ISpreadsheet (connect, find or open, make visible,
// attach the active workbook, list its sheets).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sheet/Spreadsheet.h"

// The texts of the link.
inline constexpr const char* kLinkCaption = "Excel Interface";
inline constexpr const char* kLinkTryConnecting = "Try connecting to Excel Application.";
inline constexpr const char* kLinkFailedConnection = "Failed connection to Excel Application.";
inline constexpr const char* kLinkNotSupported = "This version of Excel not supported.";
inline constexpr const char* kLinkInteractive = "Please make sure Excel is not in Interactive Mode.";
inline constexpr const char* kLinkNotAttached =
    "The live workbook is not attached: load it with the Load button of Team Live Export.";
inline constexpr const char* kLinkBusy = "LibreOffice Calc has not answered the last call yet.";
inline constexpr const char* kLinkNotStored = "LibreOffice Calc could not store the workbooks:";
inline constexpr const char* kLinkSelectWorkbook = "Double Click to Select Workbook";
inline constexpr const char* kLinkApplyQuestion = "Apply Selected Sheet to All Fields?";
inline constexpr const char* kLinkNoCalc =
    "LibreOffice Calc was not found: the spreadsheet link needs the Debian package libreoffice-calc (or "
    "libreoffice-calc-nogui).";
inline constexpr const char* kLinkWorkbookFilter = "Excel Files (*.xl*);;All Files (*.*)";
inline constexpr const char* kLinkSettingsFilter = "Configuration Files (*.ini);;All Files (*.*)";
inline constexpr const char* kLinkSection = "Excel";
inline constexpr const char* kLinkConnectionKey = "CalcConnection";

// One live field's controls: check box, sheet box, cell edit, and their
// form defaults.
struct TLiveFieldControls {
  const char* Check;
  const char* Caption;
  bool On;
  const char* Sheet;
  const char* Cell;
  const char* DefaultCell;
};
const std::vector<TLiveFieldControls>& LiveFieldControls();

// "Populate CELLS": the live cell edits' new texts from the lap cell's
// reference, in the fields' order (edit name, text).
std::vector<std::pair<std::string, std::string>> AutoPopulateCells(const std::string& LapCell);

// The window's side of a load: the caption and the messages.
struct TLoadView {
  std::function<void(const std::string&)> Caption;
  std::function<void(const std::string&)> Message;
};

// What a load got: the attached workbook and its sheets in workbook order
// (null with Failed when the load stopped).
struct TLoadResult {
  std::shared_ptr<IWorkbook> Workbook;
  std::vector<std::string> Sheets;
  // Making the application visible was refused: nothing attached.
  bool Refused = false;
  // Attaching or listing failed: the error's text.
  std::string Error;
};

// The load of the workbook at Path (which exists) into the application:
// connect ("Failed connection ..." on a failure, going on), find it by its
// file name or open it (an open's failure ignored), make the application
// visible, attach the active workbook and list its sheets.
TLoadResult LoadWorkbookInto(ISpreadsheet& Sheet, const std::string& Path, const TLoadView& View);

// A refused call's text: the application's reason, then the stated ending.
std::string LinkRefusal(const std::string& Why);

// Stores what the link wrote (ISpreadsheet::StoreUnattended); "" when
// stored or nothing to store, else the failure's text.
std::string StoreLinkWorkbooks(ISpreadsheet* Sheet);

// The end's message when the application did not answer within LimitMs:
// the workbooks whose last writes are not stored.
std::string LinkNoAnswerText(int32_t LimitMs, const std::vector<std::string>& Workbooks);

// The file name part of a path.
std::string LinkFileName(const std::string& Path);

// TCalcSpreadsheet: ISpreadsheet over LibreOffice Calc's UNO API, reached
// through a URP bridge on a pipe or a loopback socket.
//
// How the calls map:
// - Connect: a connector to the connection string, a URP bridge over it and
//   the remote "StarOffice.ComponentContext"; when nothing listens, the
//   program (soffice) is started with --accept=<string>;urp; and polled.
//   A LibreOffice already running on the same profile takes the arguments
//   over, so the user's own Calc is the one driven.
// - Workbooks are the desktop's components that are spreadsheet documents,
//   matched by the file name part of their URL. Open is loadComponentFromURL
//   (hidden when headless). The active workbook is the desktop's current
//   component when it is a spreadsheet, else the one found or opened last.
// - Single cells: numbers through setValue, texts through the cell's text
//   (never parsed, so "=A1" and "07" stay texts), formulas through
//   setFormula. Blocks: setDataArray over each rectangle of written cells
//   (a cell left unwritten splits the block); formula columns:
//   setFormulaArray.
// - Ranges: clearContents with every flag; the columns' "Width" (1/100 mm)
//   from characters by one factor; "CellBackColor", "CharColor" and
//   "CharWeight" of the range or of its sheet's rows; Windows colours
//   (0x00BBGGRR) become 0xRRGGBB.
// - Every UNO exception becomes a TSheetError; a disposed bridge, a dead
//   process or a call held longer than the limit (a watchdog then disposes
//   the bridge) marks the connection lost. The next Connect starts again.
// - A Calc this driver started, headless or on the screen, may end at any
//   time (killed, crashed): StoreUnattended stores the workbooks the link
//   found, opened or attached that were changed or written into (the link
//   calls it after every cycle and report that wrote), connecting again to
//   that Calc when the bridge was dropped; a read-only one is named in the
//   failure. When the driver goes, a headless Calc's documents are stored
//   once more and closed (which removes their lock files) and that Calc
//   ends; lock files a killed Calc left are removed. A visible Calc stays
//   on the screen, and a Calc the user started keeps its workbooks as the
//   user saves them.
// - Headless as the loader settled it: without a display, or with a Calc
//   that has no window system ("nogui"); visible otherwise, the workbooks
//   opened in windows of their own.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <functional>
#include <mutex>
#include <thread>

#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <osl/file.hxx>
#include <rtl/ustring.hxx>

#include "platform/sheet/CalcLoader.h"

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

OUString U(const std::string& S) { return OUString(S.data(), sal_Int32(S.size()), RTL_TEXTENCODING_UTF8); }
std::string S8(const OUString& S) {
  const rtl::OString O = rtl::OUStringToOString(S, RTL_TEXTENCODING_UTF8);
  return std::string(O.getStr(), size_t(O.getLength()));
}

int32_t RgbOf(uint32_t Windows) {
  return int32_t(((Windows & 0xFF) << 16) | (Windows & 0xFF00) | ((Windows >> 16) & 0xFF));
}

// One character of a column width, in 1/100 mm.
constexpr double CharacterWidth = 200.0;

std::string FileNameOfUrl(const OUString& Url) {
  OUString Path;
  if (osl::FileBase::getSystemPathFromFileURL(Url, Path) != osl::FileBase::E_None) Path = Url;
  const std::string P = S8(Path);
  const auto Slash = P.find_last_of('/');
  return Slash == std::string::npos ? P : P.substr(Slash + 1);
}

bool Headless(const TCalcOptions& O) {
  // The loader settles "auto" (the display, and whether this Calc has a
  // window system at all).
  if (O.Headless != TCalcOptions::THeadless::Auto) return O.Headless == TCalcOptions::THeadless::Yes;
  const char* D = std::getenv("DISPLAY");
  const char* W = std::getenv("WAYLAND_DISPLAY");
  return (!D || !*D) && (!W || !*W);
}

// The lock file Calc keeps beside a document it has open.
std::string LockFileOf(const std::string& Path) {
  const auto Slash = Path.find_last_of('/');
  const std::string Folder = Slash == std::string::npos ? "." : Path.substr(0, Slash);
  const std::string Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
  return Folder + "/.~lock." + Name + "#";
}

std::string PathOfUrl(const OUString& Url) {
  OUString Path;
  if (osl::FileBase::getSystemPathFromFileURL(Url, Path) != osl::FileBase::E_None) return {};
  return S8(Path);
}

class TCalcSpreadsheet;

// The bridge writes to the office's pipe or socket: a write after the
// office died must fail the call, not end the program with SIGPIPE. Set
// once, where nothing else handles the signal.
void IgnoreBrokenPipes() {
  struct sigaction Old {};
  if (sigaction(SIGPIPE, nullptr, &Old) == 0 && Old.sa_handler == SIG_DFL) {
    struct sigaction Ignore {};
    Ignore.sa_handler = SIG_IGN;
    sigemptyset(&Ignore.sa_mask);
    sigaction(SIGPIPE, &Ignore, nullptr);
  }
}

// An object that holds references into the office. The UNO runtime keeps
// one proxy a remote object for the whole process: while an object of a
// dropped bridge still holds one, the next bridge to the same office gets
// that dead proxy back. A dropped bridge's objects let theirs go.
class TRemoteHolder {
 public:
  virtual ~TRemoteHolder() = default;
  virtual void ReleaseRemote() = 0;
};

// The connection's state the objects of one bridge share: lost once the
// bridge is disposed; the watchdog drops a bridge whose call hangs.
struct TLink {
  std::mutex HoldersMutex;
  std::vector<std::weak_ptr<TRemoteHolder>> Holders;
  void Hold(const std::shared_ptr<TRemoteHolder>& H) {
    std::lock_guard<std::mutex> Lock(HoldersMutex);
    std::erase_if(Holders, [](const auto& W) { return W.expired(); });
    Holders.push_back(H);
  }
  void ReleaseHolders() {
    std::vector<std::weak_ptr<TRemoteHolder>> All;
    {
      std::lock_guard<std::mutex> Lock(HoldersMutex);
      All.swap(Holders);
    }
    for (auto& W : All)
      if (auto H = W.lock()) H->ReleaseRemote();
  }
  std::mutex Mutex;
  std::condition_variable Wake;
  Reference<css::lang::XComponent> Bridge;
  std::atomic<bool> Lost{false};
  std::atomic<uint64_t> Generation{0};
  // The documents (by URL) the link wrote into since they were last stored.
  std::mutex WrittenMutex;
  std::set<std::string> Written;
  void MarkWritten(const std::string& Url) {
    std::lock_guard<std::mutex> Lock(WrittenMutex);
    Written.insert(Url);
  }
  bool InCall = false;
  std::chrono::steady_clock::time_point Deadline;
  bool Stop = false;
  int32_t LimitMs = 10000;
  std::function<void()> Dropped;
};

class TBridgeListener : public cppu::WeakImplHelper1<css::lang::XEventListener> {
 public:
  TBridgeListener(std::shared_ptr<TLink> Link, uint64_t Generation) : FLink(std::move(Link)), FGeneration(Generation) {}
  // Only the current bridge's end loses the connection.
  void SAL_CALL disposing(const css::lang::EventObject&) override {
    if (FLink->Generation == FGeneration) FLink->Lost = true;
  }

 private:
  std::shared_ptr<TLink> FLink;
  uint64_t FGeneration;
};

// One guarded call: the watchdog's deadline runs while it is out, and every
// UNO exception becomes a TSheetError.
template <class F>
auto Guarded(TLink& L, uint64_t Generation, const char* What, F&& Work) -> decltype(Work()) {
  if (L.Lost || Generation != L.Generation) throw TSheetError(std::string(What) + ": the connection to LibreOffice Calc was lost.", true);
  {
    std::lock_guard<std::mutex> Lock(L.Mutex);
    L.InCall = true;
    L.Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(L.LimitMs);
  }
  L.Wake.notify_all();
  struct TEnd {
    TLink& L;
    ~TEnd() {
      std::lock_guard<std::mutex> Lock(L.Mutex);
      L.InCall = false;
    }
  } End{L};
  try {
    return Work();
  } catch (const TSheetError&) {
    throw;
  } catch (const css::lang::DisposedException& E) {
    L.Lost = true;
    throw TSheetError(std::string(What) + ": the connection to LibreOffice Calc was lost (" + S8(E.Message) + ").", true);
  } catch (const css::uno::Exception& E) {
    const bool Lost = L.Lost.load();
    throw TSheetError(std::string(What) + " failed: " + S8(E.Message), Lost);
  }
}

class TCalcSheet : public ISheet, public TRemoteHolder {
 public:
  void ReleaseRemote() override {
    FSheet.clear();
    FModel.clear();
  }
  TCalcSheet(std::shared_ptr<TLink> Link, uint64_t Generation, Reference<css::sheet::XSpreadsheet> Sheet,
             Reference<css::frame::XModel> Model, std::string Url)
      : FLink(std::move(Link)),
        FGeneration(Generation),
        FSheet(std::move(Sheet)),
        FModel(std::move(Model)),
        FUrl(std::move(Url)) {}

  std::string Name() override {
    return Call("Name", [&] { return S8(Reference<css::container::XNamed>(FSheet, UNO_QUERY_THROW)->getName()); });
  }
  void Rename(const std::string& Name) override {
    Write("Rename", [&] { Reference<css::container::XNamed>(FSheet, UNO_QUERY_THROW)->setName(U(Name)); });
  }
  void Select() override {
    Call("Select", [&] {
      Reference<css::sheet::XSpreadsheetView> View(FModel->getCurrentController(), UNO_QUERY_THROW);
      View->setActiveSheet(FSheet);
    });
  }
  void SetInteger(int32_t Row, int32_t Column, int64_t Value) override {
    Write("SetInteger", [&] { Cell(Row, Column)->setValue(double(Value)); });
  }
  void SetReal(int32_t Row, int32_t Column, double Value) override {
    Write("SetReal", [&] { Cell(Row, Column)->setValue(Value); });
  }
  void SetText(int32_t Row, int32_t Column, const std::string& Value) override {
    Write("SetText", [&] { Reference<css::text::XText>(Cell(Row, Column), UNO_QUERY_THROW)->setString(U(Value)); });
  }
  void SetFormula(int32_t Row, int32_t Column, const std::string& Formula) override {
    Write("SetFormula", [&] { Cell(Row, Column)->setFormula(U(Formula)); });
  }
  std::string ShownText(int32_t Row, int32_t Column) override {
    return Call("ShownText",
                [&] { return S8(Reference<css::text::XText>(Cell(Row, Column), UNO_QUERY_THROW)->getString()); });
  }
  void Clear(const TCellRange& R) override {
    Write("Clear", [&] {
      using namespace css::sheet::CellFlags;
      Reference<css::sheet::XSheetOperation>(Range(R), UNO_QUERY_THROW)
          ->clearContents(VALUE | DATETIME | STRING | ANNOTATION | FORMULA | HARDATTR | STYLES | OBJECTS | EDITATTR |
                          FORMATTED);
    });
  }
  void SetColumnWidths(const TCellRange& R, double Width) override {
    Write("SetColumnWidths", [&] {
      Reference<css::beans::XPropertySet> Columns(
          Reference<css::table::XColumnRowRange>(Range(R), UNO_QUERY_THROW)->getColumns(), UNO_QUERY_THROW);
      Columns->setPropertyValue("Width", Any(sal_Int32(Width * CharacterWidth + 0.5)));
    });
  }
  void Fill(const TCellRange& R, uint32_t Color) override {
    Write("Fill", [&] { Props(R)->setPropertyValue("CellBackColor", Any(RgbOf(Color))); });
  }
  void SetFontColor(const TCellRange& R, uint32_t Color, bool WholeRows) override {
    Write("SetFontColor", [&] {
      (WholeRows ? RowProps(R) : Props(R))->setPropertyValue("CharColor", Any(RgbOf(Color)));
    });
  }
  void SetBoldRows(const TCellRange& R) override {
    Write("SetBoldRows", [&] { RowProps(R)->setPropertyValue("CharWeight", Any(float(css::awt::FontWeight::BOLD))); });
  }
  void SetBlock(int32_t Row, int32_t Column, const std::vector<std::vector<TSheetValue>>& Rows) override {
    Write("SetBlock", [&] {
      size_t Width = 0;
      bool Full = true;
      for (const auto& R : Rows) Width = std::max(Width, R.size());
      for (const auto& R : Rows) {
        if (R.size() != Width) Full = false;
        for (const auto& V : R)
          if (std::holds_alternative<std::monostate>(V)) Full = false;
      }
      if (Rows.empty() || Width == 0) return;
      if (Full) {
        Put(Row, Column, Rows, 0, Rows.size(), 0, Width);
        return;
      }
      // Each row's runs of written cells.
      for (size_t I = 0; I < Rows.size(); ++I) {
        size_t J = 0;
        while (J < Rows[I].size()) {
          if (std::holds_alternative<std::monostate>(Rows[I][J])) {
            ++J;
            continue;
          }
          size_t End = J;
          while (End < Rows[I].size() && !std::holds_alternative<std::monostate>(Rows[I][End])) ++End;
          Put(Row, Column, Rows, I, I + 1, J, End);
          J = End;
        }
      }
    });
  }
  void SetFormulaColumn(int32_t Row, int32_t Column, const std::vector<std::string>& Formulas) override {
    Write("SetFormulaColumn", [&] {
      if (Formulas.empty()) return;
      Sequence<Sequence<OUString>> Data(sal_Int32(Formulas.size()));
      auto* Out = Data.getArray();
      for (size_t I = 0; I < Formulas.size(); ++I) {
        Sequence<OUString> One(1);
        One.getArray()[0] = U(Formulas[I]);
        Out[I] = One;
      }
      Reference<css::sheet::XCellRangeFormula>(
          Range({Row, Column, Row + int32_t(Formulas.size()) - 1, Column}), UNO_QUERY_THROW)
          ->setFormulaArray(Data);
    });
  }

 private:
  template <class F>
  auto Call(const char* What, F&& Work) -> decltype(Work()) {
    return Guarded(*FLink, FGeneration, What, std::forward<F>(Work));
  }
  // A call that changes the document: it wants storing.
  template <class F>
  auto Write(const char* What, F&& Work) -> decltype(Work()) {
    FLink->MarkWritten(FUrl);
    return Call(What, std::forward<F>(Work));
  }
  static void Check(int32_t Row, int32_t Column) {
    if (Row < 1 || Column < 1) throw TSheetError("Invalid cell reference.");
  }
  Reference<css::table::XCell> Cell(int32_t Row, int32_t Column) {
    Check(Row, Column);
    return FSheet->getCellByPosition(Column - 1, Row - 1);
  }
  Reference<css::table::XCellRange> Range(const TCellRange& R) {
    Check(R.Top, R.Left);
    Check(R.Bottom, R.Right);
    return FSheet->getCellRangeByPosition(R.Left - 1, R.Top - 1, R.Right - 1, R.Bottom - 1);
  }
  Reference<css::beans::XPropertySet> Props(const TCellRange& R) {
    return Reference<css::beans::XPropertySet>(Range(R), UNO_QUERY_THROW);
  }
  // The whole rows the range spans.
  Reference<css::beans::XPropertySet> RowProps(const TCellRange& R) {
    Check(R.Top, R.Left);
    Check(R.Bottom, R.Right);
    Reference<css::table::XColumnRowRange> Span(
        FSheet->getCellRangeByPosition(R.Left - 1, R.Top - 1, R.Right - 1, R.Bottom - 1), UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(Span->getRows(), UNO_QUERY_THROW);
  }
  void Put(int32_t Row, int32_t Column, const std::vector<std::vector<TSheetValue>>& Rows, size_t R0, size_t R1,
           size_t C0, size_t C1) {
    Sequence<Sequence<Any>> Data(sal_Int32(R1 - R0));
    auto* Out = Data.getArray();
    for (size_t I = R0; I < R1; ++I) {
      Sequence<Any> Line(sal_Int32(C1 - C0));
      auto* L = Line.getArray();
      for (size_t J = C0; J < C1; ++J) {
        const TSheetValue& V = Rows[I][J];
        if (const auto* N = std::get_if<int64_t>(&V)) L[J - C0] <<= double(*N);
        else if (const auto* D = std::get_if<double>(&V)) L[J - C0] <<= *D;
        else if (const auto* T = std::get_if<std::string>(&V)) L[J - C0] <<= U(*T);
      }
      Out[I - R0] = Line;
    }
    Reference<css::sheet::XCellRangeData>(Range({Row + int32_t(R0), Column + int32_t(C0), Row + int32_t(R1) - 1,
                                                 Column + int32_t(C1) - 1}),
                                          UNO_QUERY_THROW)
        ->setDataArray(Data);
  }

  std::shared_ptr<TLink> FLink;
  uint64_t FGeneration;
  Reference<css::sheet::XSpreadsheet> FSheet;
  Reference<css::frame::XModel> FModel;
  std::string FUrl;
};

class TCalcBook : public IWorkbook, public TRemoteHolder {
 public:
  void ReleaseRemote() override {
    FDoc.clear();
    FModel.clear();
  }
  TCalcBook(std::shared_ptr<TLink> Link, uint64_t Generation, Reference<css::sheet::XSpreadsheetDocument> Doc,
            std::string Url)
      : FLink(std::move(Link)), FGeneration(Generation), FDoc(std::move(Doc)), FModel(FDoc, UNO_QUERY), FUrl(std::move(Url)) {}

  std::string FileName() override { return Call("FileName", [&] { return FileNameOfUrl(FModel->getURL()); }); }
  int32_t SheetCount() override { return Call("SheetCount", [&] { return int32_t(Index()->getCount()); }); }
  std::shared_ptr<ISheet> Sheet(int32_t N) override {
    return Call("Sheet", [&]() -> std::shared_ptr<ISheet> {
      auto I = Index();
      if (N < 1 || N > I->getCount()) throw TSheetError("There is no sheet " + std::to_string(N) + ".");
      return Make(Reference<css::sheet::XSpreadsheet>(I->getByIndex(N - 1), UNO_QUERY_THROW));
    });
  }
  std::shared_ptr<ISheet> SheetByName(const std::string& Name) override {
    return Call("SheetByName", [&]() -> std::shared_ptr<ISheet> {
      auto Sheets = FDoc->getSheets();
      if (!Sheets->hasByName(U(Name))) throw TSheetError("There is no sheet named " + Name + ".");
      return Make(Reference<css::sheet::XSpreadsheet>(Sheets->getByName(U(Name)), UNO_QUERY_THROW));
    });
  }
  std::shared_ptr<ISheet> AddLastSheet(const std::string& Name) override {
    FLink->MarkWritten(FUrl);
    return Call("AddLastSheet", [&]() -> std::shared_ptr<ISheet> {
      auto Sheets = FDoc->getSheets();
      Sheets->insertNewByName(U(Name), sal_Int16(Index()->getCount()));
      return Make(Reference<css::sheet::XSpreadsheet>(Sheets->getByName(U(Name)), UNO_QUERY_THROW));
    });
  }
  void SetAutomaticCalculation(bool On) override {
    Call("SetAutomaticCalculation",
         [&] { Reference<css::sheet::XCalculatable>(FDoc, UNO_QUERY_THROW)->enableAutomaticCalculation(On); });
  }

 private:
  template <class F>
  auto Call(const char* What, F&& Work) -> decltype(Work()) {
    return Guarded(*FLink, FGeneration, What, std::forward<F>(Work));
  }
  Reference<css::container::XIndexAccess> Index() {
    return Reference<css::container::XIndexAccess>(FDoc->getSheets(), UNO_QUERY_THROW);
  }
  std::shared_ptr<ISheet> Make(Reference<css::sheet::XSpreadsheet> S) {
    auto Sheet = std::make_shared<TCalcSheet>(FLink, FGeneration, std::move(S), FModel, FUrl);
    FLink->Hold(Sheet);
    return Sheet;
  }

  std::shared_ptr<TLink> FLink;
  uint64_t FGeneration;
  Reference<css::sheet::XSpreadsheetDocument> FDoc;
  Reference<css::frame::XModel> FModel;
  std::string FUrl;
};

class TCalcSpreadsheet : public ISpreadsheet {
 public:
  explicit TCalcSpreadsheet(const TCalcOptions& Options)
      : FOptions(Options), FHeadless(Headless(Options)), FLink(std::make_shared<TLink>()) {
    FLink->LimitMs = Options.CallLimitMs;
    FLink->Dropped = Options.Dropped;
    IgnoreBrokenPipes();
    FWatchdog = std::thread([Link = FLink] { Watch(*Link); });
  }

  ~TCalcSpreadsheet() override {
    try {
      EndStartedProgram();
    } catch (...) {
    }
    {
      std::lock_guard<std::mutex> Lock(FLink->Mutex);
      FLink->Stop = true;
    }
    FLink->Wake.notify_all();
    FWatchdog.join();
    Drop();
  }

  void Connect() override {
    if (FDesktop.is() && !FLink->Lost) {
      // Harmless when connected; a dead process shows here.
      try {
        Guarded(*FLink, FLink->Generation, "Connect", [&] { FDesktop->getCurrentComponent(); });
        return;
      } catch (const TSheetError&) {
      }
    }
    Drop();
    if (!FContext.is()) {
      // The local UNO runtime of the installed LibreOffice.
      setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" KORVANE_LIBREOFFICE_PROGRAM "/fundamentalrc", 0);
      FContext = cppu::defaultBootstrap_InitialComponentContext();
    }
    // An office that is starting or going away may take the pipe and drop
    // the bridge: such an answer is tried again, and a program is started
    // only once nothing listens.
    std::string Last;
    bool Started = false;
    // True when connected; a listener held past the call limit has stalled,
    // and that is the answer.
    const auto Attempt = [&] {
      const auto From = std::chrono::steady_clock::now();
      try {
        if (TryConnect()) return true;
      } catch (const TSheetError& E) {
        if (std::chrono::steady_clock::now() - From >= std::chrono::milliseconds(FLink->LimitMs)) throw;
        Last = E.what();
        return false;
      }
      if (!Started) {
        StartProgram();
        Started = true;
      }
      return false;
    };
    if (Attempt()) return;
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(FOptions.StartLimitMs);
    while (std::chrono::steady_clock::now() < Until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(FOptions.StartPollMs));
      if (Attempt()) return;
    }
    throw TSheetError("LibreOffice Calc did not answer on " + FOptions.Connection + "." + (Last.empty() ? "" : " " + Last), true);
  }

  int32_t WorkbookCount() override {
    return Call("WorkbookCount", [&] { return int32_t(Documents().size()); });
  }

  std::shared_ptr<IWorkbook> FindWorkbook(const std::string& FileName) override {
    return Call("FindWorkbook", [&]() -> std::shared_ptr<IWorkbook> {
      for (const auto& D : Documents()) {
        const OUString Url = Reference<css::frame::XModel>(D, UNO_QUERY_THROW)->getURL();
        if (FileNameOfUrl(Url) == FileName) {
          FLast = D;
          Remember(Url);
          return Book(D, Url);
        }
      }
      return nullptr;
    });
  }

  std::shared_ptr<IWorkbook> Open(const std::string& Path) override {
    return Call("Open", [&]() -> std::shared_ptr<IWorkbook> {
      OUString Url;
      if (osl::FileBase::getFileURLFromSystemPath(U(Path), Url) != osl::FileBase::E_None)
        throw TSheetError("Cannot open " + Path + ".");
      Sequence<css::beans::PropertyValue> Args(1);
      Args.getArray()[0].Name = "Hidden";
      Args.getArray()[0].Value <<= FHeadless;
      Reference<css::frame::XComponentLoader> Loader(FDesktop, UNO_QUERY_THROW);
      Reference<css::sheet::XSpreadsheetDocument> Doc(Loader->loadComponentFromURL(Url, "_blank", 0, Args), UNO_QUERY);
      if (!Doc.is()) throw TSheetError("Cannot open " + Path + " as a spreadsheet.");
      FLast = Doc;
      Remember(Url);
      return Book(Doc, Reference<css::frame::XModel>(Doc, UNO_QUERY_THROW)->getURL());
    });
  }

  void MakeVisible() override {
    Call("MakeVisible", [&] {
      if (FHeadless) return;
      for (const auto& D : Documents()) {
        Reference<css::frame::XModel> M(D, UNO_QUERY);
        if (!M.is() || !M->getCurrentController().is()) continue;
        Reference<css::frame::XFrame> F = M->getCurrentController()->getFrame();
        if (F.is() && F->getContainerWindow().is()) F->getContainerWindow()->setVisible(true);
      }
    });
  }

  bool StoreUnattended() override {
    // A started program that ended (killed, or it handed its arguments to
    // the user's Calc) has nothing of the link's to store.
    ReapStarted();
    if (FStarted <= 0) return false;
    Reattach();
    Call("Store", [&] { StoreDocuments(); });
    return true;
  }

  std::shared_ptr<IWorkbook> ActiveWorkbook() override {
    return Call("ActiveWorkbook", [&]() -> std::shared_ptr<IWorkbook> {
      Reference<css::sheet::XSpreadsheetDocument> Current(FDesktop->getCurrentComponent(), UNO_QUERY);
      // The attached workbook is the link's, to be stored like the others.
      auto Attached = [&](const Reference<css::sheet::XSpreadsheetDocument>& D) {
        const OUString Url = Reference<css::frame::XModel>(D, UNO_QUERY_THROW)->getURL();
        Remember(Url);
        return Book(D, Url);
      };
      if (Current.is()) return Attached(Current);
      if (FLast.is())
        for (const auto& D : Documents())
          if (D == FLast) return Attached(D);
      throw TSheetError("No workbook is active.");
    });
  }

 private:
  template <class F>
  auto Call(const char* What, F&& Work) -> decltype(Work()) {
    if (!FDesktop.is()) throw TSheetError(std::string(What) + ": not connected to LibreOffice Calc.", true);
    return Guarded(*FLink, FLink->Generation, What, std::forward<F>(Work));
  }

  void Remember(const OUString& Url) {
    const std::string Path = PathOfUrl(Url);
    if (!Path.empty()) FPaths.insert(Path);
  }

  // The Calc this driver started, reached again after its bridge was
  // dropped (a stall past the limit): it still holds the documents. Never
  // starts another one.
  void Reattach() {
    if (FDesktop.is() && !FLink->Lost) return;
    ReapStarted();
    if (FStarted <= 0) throw TSheetError("LibreOffice Calc has ended.", true);
    Drop();
    if (!TryConnect()) throw TSheetError("LibreOffice Calc does not answer on " + FOptions.Connection + ".", true);
  }

  // Every document of the link's with a file of its own that was changed
  // or written into is stored in its own format. A read-only one cannot
  // be, and says so: Calc never marks it modified, so the link's own
  // writes tell it, and they are kept until it is stored.
  void StoreDocuments() {
    std::set<std::string> Written;
    {
      std::lock_guard<std::mutex> Lock(FLink->WrittenMutex);
      Written = FLink->Written;
    }
    std::vector<std::string> ReadOnly;
    for (const auto& D : Documents()) {
      Reference<css::frame::XStorable> S(D, UNO_QUERY);
      Reference<css::frame::XModel> Model(D, UNO_QUERY);
      if (!S.is() || !Model.is() || !S->hasLocation()) continue;
      const OUString Url = Model->getURL();
      if (!FPaths.count(PathOfUrl(Url))) continue;
      Reference<css::util::XModifiable> M(D, UNO_QUERY);
      const bool Modified = !M.is() || M->isModified();
      if (!Modified && !Written.count(S8(Url))) continue;
      if (S->isReadonly()) {
        ReadOnly.push_back(FileNameOfUrl(Url));
        continue;
      }
      S->store();
      std::lock_guard<std::mutex> Lock(FLink->WrittenMutex);
      FLink->Written.erase(S8(Url));
    }
    if (ReadOnly.empty()) return;
    std::string Names;
    for (const auto& N : ReadOnly) Names += (Names.empty() ? "" : ", ") + N;
    throw TSheetError(Names + (ReadOnly.size() == 1 ? " is" : " are") +
                      " read-only: what the link wrote is not stored.");
  }

  std::shared_ptr<IWorkbook> Book(const Reference<css::sheet::XSpreadsheetDocument>& D, const OUString& Url) {
    auto B = std::make_shared<TCalcBook>(FLink, FLink->Generation, D, S8(Url));
    FLink->Hold(B);
    return B;
  }

  std::vector<Reference<css::sheet::XSpreadsheetDocument>> Documents() {
    std::vector<Reference<css::sheet::XSpreadsheetDocument>> Out;
    Reference<css::container::XEnumeration> E = FDesktop->getComponents()->createEnumeration();
    while (E->hasMoreElements()) {
      Reference<css::sheet::XSpreadsheetDocument> D(E->nextElement(), UNO_QUERY);
      if (D.is()) Out.push_back(D);
    }
    return Out;
  }

  static void Watch(TLink& L) {
    std::unique_lock<std::mutex> Lock(L.Mutex);
    while (!L.Stop) {
      if (!L.InCall) {
        L.Wake.wait(Lock);
        continue;
      }
      const auto Deadline = L.Deadline;
      if (L.Wake.wait_until(Lock, Deadline) == std::cv_status::timeout && L.InCall && L.Deadline == Deadline &&
          !L.Lost) {
        // A call that does not come back: the bridge goes, the call throws.
        L.Lost = true;
        Reference<css::lang::XComponent> B = L.Bridge;
        Lock.unlock();
        if (L.Dropped) L.Dropped();
        try {
          if (B.is()) B->dispose();
        } catch (...) {
        }
        Lock.lock();
      }
    }
  }

  bool TryConnect() {
    // Connecting is guarded too: a listener that accepts and never answers
    // costs the limit, not the window.
    std::shared_ptr<TLink> L = FLink;
    {
      std::lock_guard<std::mutex> Lock(L->Mutex);
      L->InCall = true;
      L->Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(L->LimitMs);
      L->Lost = false;
      ++L->Generation;
    }
    L->Wake.notify_all();
    struct TEnd {
      TLink& L;
      ~TEnd() {
        std::lock_guard<std::mutex> Lock(L.Mutex);
        L.InCall = false;
      }
    } End{*L};
    Reference<css::connection::XConnection> Connection;
    try {
      Connection = css::connection::Connector::create(FContext)->connect(U(FOptions.Connection));
    } catch (const css::connection::NoConnectException&) {
      return false;
    } catch (const css::uno::Exception& E) {
      throw TSheetError("Cannot reach LibreOffice Calc on " + FOptions.Connection + ": " + S8(E.Message), true);
    }
    try {
      Reference<css::bridge::XBridge> Bridge =
          css::bridge::BridgeFactory::create(FContext)->createBridge("", "urp", Connection, nullptr);
      Reference<css::lang::XComponent> Component(Bridge, UNO_QUERY_THROW);
      {
        std::lock_guard<std::mutex> Lock(L->Mutex);
        L->Bridge = Component;
      }
      Component->addEventListener(new TBridgeListener(L, L->Generation));
      Reference<css::uno::XComponentContext> Remote(Bridge->getInstance("StarOffice.ComponentContext"),
                                                     UNO_QUERY_THROW);
      FDesktop = css::frame::Desktop::create(Remote);
      FRemote = Remote;
      return true;
    } catch (const css::uno::Exception& E) {
      Drop();
      throw TSheetError("LibreOffice Calc refused the connection: " + S8(E.Message), true);
    }
  }

  void Drop() {
    FLink->ReleaseHolders();
    FDesktop.clear();
    FRemote.clear();
    FLast.clear();
    Reference<css::lang::XComponent> B;
    {
      std::lock_guard<std::mutex> Lock(FLink->Mutex);
      B = FLink->Bridge;
      FLink->Bridge.clear();
      FLink->Lost = true;
    }
    try {
      if (B.is()) B->dispose();
    } catch (...) {
    }
  }

  void StartProgram() {
    ReapStarted();
    std::vector<std::string> Args{FOptions.Program};
    for (const auto& A : FOptions.StartArguments) Args.push_back(A);
    Args.push_back("--accept=" + FOptions.Connection + ";urp;");
    Args.push_back("--norestore");
    Args.push_back("--nologo");
    Args.push_back("--nodefault");
    if (FHeadless) Args.push_back("--headless");
    std::vector<char*> Argv;
    for (auto& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    posix_spawnattr_t Attr;
    posix_spawnattr_init(&Attr);
    posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&Attr, 0);
    posix_spawn_file_actions_t Files;
    posix_spawn_file_actions_init(&Files);
    // Calc's own output goes nowhere: it must not hold the program's pipes open.
    posix_spawn_file_actions_addopen(&Files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Files, 2, "/dev/null", O_WRONLY, 0);
    pid_t Pid = 0;
    const int Error = posix_spawnp(&Pid, Args[0].c_str(), &Files, &Attr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Files);
    posix_spawnattr_destroy(&Attr);
    if (Error != 0) throw TSheetError(FOptions.Program + " could not be started.", true);
    FStarted = Pid;
    if (FOptions.Started) FOptions.Started(int32_t(Pid));
  }

  void ReapStarted() {
    if (FStarted > 0) {
      int Status = 0;
      if (waitpid(FStarted, &Status, WNOHANG) == FStarted) FStarted = 0;
    }
  }

  // A headless Calc this driver started: its documents stored in their own
  // format and closed (Calc removes their lock files), then it ends; what a
  // Calc that had to be killed left of its lock files goes too.
  void EndStartedProgram() {
    if (FStarted <= 0) return;
    if (!FHeadless) {
      // The user's Calc on the screen stays as it is.
      Drop();
      FStarted = 0;
      return;
    }
    try {
      Reattach();
    } catch (const TSheetError&) {
    }
    if (FDesktop.is() && !FLink->Lost) {
      try {
        Guarded(*FLink, FLink->Generation, "Store", [&] {
          try {
            StoreDocuments();
          } catch (const TSheetError&) {
          }
          for (const auto& D : Documents()) {
            Reference<css::frame::XModel> M(D, UNO_QUERY);
            if (M.is()) Remember(M->getURL());
            Reference<css::util::XCloseable> C(D, UNO_QUERY);
            try {
              if (C.is()) C->close(true);
            } catch (const css::uno::Exception&) {
            }
          }
          FDesktop->terminate();
        });
      } catch (const TSheetError&) {
      } catch (...) {
      }
    }
    Drop();
    const pid_t Group = FStarted;
    bool Ended = false;
    for (int I = 0; I < 50 && !Ended; ++I) {
      int Status = 0;
      Ended = waitpid(Group, &Status, WNOHANG) != 0;
      if (!Ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-Group, SIGKILL);
    int Status = 0;
    if (!Ended) waitpid(Group, &Status, 0);
    // soffice.bin may outlive the group's leader for a moment.
    for (int I = 0; I < 50 && kill(-Group, 0) == 0; ++I) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::error_code E;
    for (const auto& P : FPaths) std::filesystem::remove(LockFileOf(P), E);
    FStarted = 0;
  }

  TCalcOptions FOptions;
  bool FHeadless;
  std::shared_ptr<TLink> FLink;
  std::thread FWatchdog;
  Reference<css::uno::XComponentContext> FContext;
  Reference<css::uno::XComponentContext> FRemote;
  Reference<css::frame::XDesktop2> FDesktop;
  Reference<css::sheet::XSpreadsheetDocument> FLast;
  pid_t FStarted = 0;
  // The files of the documents found or opened, for their lock files.
  std::set<std::string> FPaths;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) ISpreadsheet* KorvaneMakeCalcSpreadsheet(const TCalcOptions* Options,
                                                                                           std::string* Error) {
  try {
    return new TCalcSpreadsheet(*Options);
  } catch (const std::exception& E) {
    if (Error) *Error = E.what();
  } catch (const css::uno::Exception& E) {
    if (Error) *Error = S8(E.Message);
  }
  return nullptr;
}

/*
 * Answers questions about the machine, the user and files through Qt and system calls, and carries
 * the program's own version text. That text sits in a block of bytes compiled into the program:
 * ProgramVersionText and GetVersionInfoList read it in memory, while FileVersionText searches a
 * file's bytes for the same mark. The block's layout, the mark and these readers must therefore
 * change together. The command line is the one changeable state kept here; it is held under a
 * mutex and copied out to callers.
 */
#include "platform/sys/SystemFacts.h"

#include "common/DateTime.h"
#include "common/StringHelpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QStandardPaths>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

#define KV_STR2(X) #X
// The extra step lets the argument expand before it is quoted; with KV_STR2 alone the text would
// be the macro's name instead of its number.
#define KV_STR(X) KV_STR2(X)
#define KV_VERSION_TEXT         \
  KV_STR(KORVANE_VERSION_MAJOR) \
  "." KV_STR(KORVANE_VERSION_MINOR) "." KV_STR(KORVANE_VERSION_RELEASE) "." KV_STR(KORVANE_VERSION_BUILD)

namespace {

// The version block compiled into every Korvane program: a mark that
// FileVersionText finds in a program file, then the version strings as
// name=value texts, each ended by a zero byte.
[[gnu::used]] const char kVersionBlock[] = "\x01KORVANE\x02VERSION\x03" KV_VERSION_TEXT
                                           "\0"
                                           "CompanyName=Korvane\0"
                                           "FileDescription=Korvane live timing and scoring analysis\0"
                                           "FileVersion=" KV_VERSION_TEXT
                                           "\0"
                                           "InternalName=korvane\0"
                                           "LegalCopyright=Copyright (C) Korvane developers\0"
                                           "LegalTradeMarks=\0"
                                           "OriginalFilename=korvane\0"
                                           "ProductName=Korvane\0"
                                           "ProductVersion=" KV_VERSION_TEXT
                                           "\0"
                                           "Comments=\0"
                                           "Author=\0";

// The mark, put together at run time so that the search pattern itself is
// not a second mark in the program file.
std::string VersionMark() {
  // The dashes at positions 0, 8 and 16 are replaced by the three control bytes of the block's
  // start. The mark's length, 17, is also the offset of the version text in the block.
  std::string M = "-KORVANE-VERSION-";
  M[0] = '\x01';
  M[8] = '\x02';
  M[16] = '\x03';
  return M;
}

bool IsVersionText(const std::string& T) {
  int Parts = 0;
  size_t Start = 0;
  for (;;) {
    const size_t Dot = T.find('.', Start);
    const std::string Part = T.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start);
    if (Part.empty() || Part.size() > 5 || Part.find_first_not_of("0123456789") != std::string::npos) return false;
    ++Parts;
    if (Dot == std::string::npos) break;
    Start = Dot + 1;
  }
  return Parts == 4;
}

std::mutex CmdMutex;
// Without a value, CommandLine asks QCoreApplication. Read and write it only while holding
// CmdMutex.
std::optional<std::vector<std::string>> CmdOverride;

}  // namespace

std::string ComputerName() { return QSysInfo::machineHostName().left(256).toStdString(); }

std::string UserName() {
  // The password database is asked first, by effective user id, so a process running as root gets
  // root's name whatever USER says. USER serves only when there is no entry.
  if (const passwd* P = ::getpwuid(::geteuid()); P && P->pw_name) return std::string(P->pw_name).substr(0, 256);
  const char* U = std::getenv("USER");
  return U ? std::string(U).substr(0, 256) : std::string();
}

std::vector<std::string> LocalIpAddresses() {
  std::vector<std::string> Out;
  for (const QHostAddress& A : QNetworkInterface::allAddresses())
    if (A.protocol() == QAbstractSocket::IPv4Protocol && !A.isLoopback()) Out.push_back(A.toString().toStdString());
  return Out;
}

// The seconds are divided as whole numbers, so 12:30:59 becomes 12:30:58. Since a missing file
// gives the current time, the result does not show that the file exists.
double FileDate(const std::string& FileName) {
  const QFileInfo Info(QString::fromStdString(FileName));
  if (!Info.exists() || !Info.isFile()) return Now();
  const QDateTime T = Info.lastModified().toLocalTime();
  const QDate D = T.date();
  const QTime H = T.time();
  // File times are kept to two seconds.
  return EncodeDate(D.year(), D.month(), D.day()) + EncodeTime(H.hour(), H.minute(), H.second() / 2 * 2, 0);
}

std::string FileVersionText(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  if (!In) return {};
  const std::string Mark = VersionMark();
  std::string Window;
  char Buffer[1 << 16];
  // The last, short read ends the loop, but its bytes are still appended and searched first.
  while (In) {
    In.read(Buffer, sizeof Buffer);
    Window.append(Buffer, static_cast<size_t>(In.gcount()));
    for (size_t At = Window.find(Mark); At != std::string::npos; At = Window.find(Mark, At + 1)) {
      const size_t End = Window.find('\0', At + Mark.size());
      // Breaking off here loses nothing: a mark of 17 bytes, the longest version text of 23 and
      // its zero byte make 41, so an unfinished one fits in the 64 bytes kept for the next round.
      if (End == std::string::npos) break;  // read on: the text goes past this piece
      const std::string Text = Window.substr(At + Mark.size(), End - At - Mark.size());
      if (IsVersionText(Text)) return Text;
    }
    // Keep a tail long enough to hold a mark cut by the piece boundary.
    if (Window.size() > 64) Window.erase(0, Window.size() - 64);
  }
  return {};
}

// Building the string from a pointer just past the mark stops at the zero byte that ends the
// version text.
std::string ProgramVersionText() { return std::string(kVersionBlock + VersionMark().size()); }

bool GetVersionInfoList(std::vector<std::string>& List) {
  List.clear();
  static const struct {
    const char* Name;
    const char* Label;
  } Names[] = {{"CompanyName", "Company Name"},
               {"FileDescription", "Description"},
               {"FileVersion", "File Version"},
               {"InternalName", "Internal Name"},
               {"LegalCopyright", "Copyright"},
               {"LegalTradeMarks", "TradeMarks"},
               {"OriginalFilename", "Original File Name"},
               {"ProductName", "Product Name"},
               {"ProductVersion", "Product Version"},
               {"Comments", "Comments"},
               {"Author", "Author"}};
  const size_t Size = sizeof kVersionBlock;
  List.push_back("Size = " + std::to_string(Size));
  // The name=value texts after the mark and the version.
  const char* P = kVersionBlock + std::strlen(kVersionBlock) + 1;
  // The size counts the literal's own closing zero byte. After the last item P points at that
  // byte, which reads as an empty text and ends the loop.
  const char* const End = kVersionBlock + Size;
  std::vector<std::pair<std::string, std::string>> Values;
  while (P < End && *P) {
    const std::string Item(P);
    const size_t Eq = Item.find('=');
    if (Eq != std::string::npos) Values.emplace_back(Item.substr(0, Eq), Item.substr(Eq + 1));
    P += Item.size() + 1;
  }
  for (const auto& N : Names)
    for (const auto& [Name, Value] : Values)
      if (Name == N.Name && !Trim(Value).empty()) List.push_back(std::string(N.Label) + " = " + Value);
  return true;
}

std::string KnownFolderPath(TKnownFolder Folder) {
  QStandardPaths::StandardLocation L = QStandardPaths::DesktopLocation;
  switch (Folder) {
    case TKnownFolder::Desktop:
      L = QStandardPaths::DesktopLocation;
      break;
    case TKnownFolder::Documents:
      L = QStandardPaths::DocumentsLocation;
      break;
    case TKnownFolder::Downloads:
      L = QStandardPaths::DownloadLocation;
      break;
    case TKnownFolder::Pictures:
      L = QStandardPaths::PicturesLocation;
      break;
    case TKnownFolder::AppData:
      L = QStandardPaths::GenericDataLocation;
      break;
    // Both application-data folders lead to the same place, so files stored under one are also
    // seen under the other.
    case TKnownFolder::LocalAppData:
      L = QStandardPaths::GenericDataLocation;
      break;
    case TKnownFolder::InternetCache:
      L = QStandardPaths::GenericCacheLocation;
      break;
    case TKnownFolder::Temp:
      L = QStandardPaths::TempLocation;
      break;
    case TKnownFolder::Config:
      L = QStandardPaths::GenericConfigLocation;
      break;
  }
  return QStandardPaths::writableLocation(L).toStdString();
}

void SetCommandLine(std::vector<std::string> Arguments) {
  std::lock_guard<std::mutex> Lock(CmdMutex);
  if (Arguments.empty())
    CmdOverride.reset();
  else
    CmdOverride = std::move(Arguments);
}

std::vector<std::string> CommandLine() {
  {
    std::lock_guard<std::mutex> Lock(CmdMutex);
    // The list is copied while the lock is held, so a later SetCommandLine cannot change what the
    // caller reads.
    if (CmdOverride) return *CmdOverride;
  }
  std::vector<std::string> Out;
  // Before the application object exists the list stays empty, and HasCmdLineText then finds
  // nothing.
  if (QCoreApplication::instance())
    for (const QString& A : QCoreApplication::arguments()) Out.push_back(A.toStdString());
  return Out;
}

bool HasCmdLineText(const std::string& Text) {
  const std::vector<std::string> Args = CommandLine();
  // Starting at 1 keeps a folder name in the program's path from counting as an option. The text
  // may stand anywhere in an argument: "/UPDATING" matches "updating".
  for (size_t I = 1; I < Args.size(); ++I)
    if (ContainsText(Args[I], Text)) return true;
  return false;
}

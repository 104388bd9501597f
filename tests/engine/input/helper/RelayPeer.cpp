// The second copy of the program for the relay test: it takes the relayed
// feed as a live client, asks Get Session after a number of lines, decodes
// the live lines on top of the loaded session and, when the relay closes,
// writes what it received and its standings.
//
//   relay_peer_helper <port> <folder> <request after n lines>
// writes <folder>/received.txt (the relayed bytes after the banner) and
// <folder>/standings.txt (car numbers by position), and prints "loaded" once
// the session was loaded.
#include "engine/input/DecoderAdapter.h"
#include "engine/input/MainCore.h"
#include "engine/input/SessionRequest.h"
#include "common/DataFolder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/Orders.h"
#include "store/SessionDatabase.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

class TPeerPrompts : public IUserPrompts {
 public:
  std::string Port;
  void ShowMessage(const std::string&, TMessageKind, const std::string&) override {}
  TPromptResult Confirm(const std::string&, const std::string&, TButtonSet, TMessageKind) override {
    return TPromptResult::OK;
  }
  std::string InputBox(const std::string&, const std::string&, const std::string& Default) override { return Default; }
  bool InputQuery(const std::string&, const std::string& Prompt, std::string& Value) override {
    Value = Prompt.find("Port") != std::string::npos ? Port : "127.0.0.1";
    return true;
  }
  bool OpenFileDialog(const TFileRequest&, std::string&) override { return false; }
  bool SaveFileDialog(const TFileRequest&, std::string&) override { return false; }
  bool ColorDialog(uint32_t&) override { return false; }
  bool FontDialog(TFontChoice&) override { return false; }
  bool PrintDialog(QPrinter&) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  if (argc < 4) return 2;
  const std::string Port = argv[1];
  const std::string Folder = std::string(argv[2]) + "/";
  const long RequestAt = std::atol(argv[3]);
  DataFolder = Folder;
  DatabasesFolder = Folder;
  SettingsBase = Folder + "Peer";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetLiveModel();
    ResetSessionInfo();
    PositionOrder.assign(1, TScoreboard());
    BestLapOrder.assign(1, TScoreboard());
  }
  OpenSessionDatabase("peer.abs", true);
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  TDecoderAdapter<TRMON> Decoder(Rmon);
  TfrmMain Main(&Decoder);
  TPeerPrompts Prompts;
  Prompts.Port = Port;
  Main.Prompts = &Prompts;
  Main.tmrProcessInput.SetEnabled(true);

  TSessionRequest Client(Main);
  bool Loaded = false;
  Client.AfterLoad = [&] {
    Loaded = true;
    std::printf("loaded\n");
    std::fflush(stdout);
    Main.ProcessInString();
  };

  std::string Received, BannerPart;
  bool BannerSeen = false, Requested = false, Closed = false;
  long Lines = 0;
  QTcpSocket Live;
  QObject::connect(&Live, &QTcpSocket::readyRead, [&] {
    std::string Data = Live.readAll().toStdString();
    if (!BannerSeen) {
      // The banner may come in pieces: what follows it is kept.
      BannerPart += Data;
      const size_t End = BannerPart.find("\r\n");
      if (End == std::string::npos) return;
      Data = BannerPart.substr(End + 2);
      BannerPart.clear();
      BannerSeen = true;
    }
    Received += Data;
    for (const char C : Data) Lines += C == '\n';
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      FeedBuffer += Data;
    }
    if (!Requested && Lines >= RequestAt) {
      Requested = true;
      Client.mnuGetSessionClick();
    }
  });
  QObject::connect(&Live, &QTcpSocket::disconnected, [&] { Closed = true; });
  Live.connectToHost("127.0.0.1", quint16(std::atoi(Port.c_str())));

  QTimer Check;
  QObject::connect(&Check, &QTimer::timeout, [&] {
    if (!Closed || Client.Transferring()) return;
    Main.tmrProcessInput.SetEnabled(false);
    for (;;) {
      Main.ProcessInString();
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      if (Decoder.PendingLength(FeedBuffer) < 5) break;
    }
    std::ofstream(Folder + "received.txt", std::ios::binary) << Received;
    std::ofstream Out(Folder + "standings.txt", std::ios::binary);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    BuildOverallScoreboard();
    for (size_t P = 1; P < PositionOrder.size(); ++P) {
      const int32_t I = PositionOrder[P].CompetitorIndex;
      Out << (I >= 0 && size_t(I) < LiveCompetitors.size() ? LiveCompetitors[size_t(I)].Number : "?") << "\n";
    }
    Out.close();
    CloseSessionDatabase();
    App.exit(Loaded ? 0 : 3);
  });
  Check.start(50);
  QTimer::singleShot(120000, [&] { App.exit(4); });
  return App.exec();
}

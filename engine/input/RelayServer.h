// The record-feed relay: a line-mode TCP server on the main thread that
// sends every feed line to its clients and, on a "$GETSESSION" request, the
// whole session snapshot compressed, so that another copy of the program can
// catch up.
//
// Each client carries a tag: -1 a live client, i >= 1 a client being sent
// the snapshot in slot i of SessionStreams (the live forwarding skips it).
// Only peers of the allowed list are served: any other is closed at connect
// with a diagnostic line and an announcement; so is a client beyond
// MaxClients. A client whose unsent data passes SendCap is closed, so a
// stalled peer cannot grow memory without end.
//
// Session requests: a peer (an address) has one request at a time; a
// second one while its first is served closes that connection. The
// requests that arrive in one turn of the event loop are served by one
// snapshot, built and compressed once; a later request for an unchanged
// model reuses the compressed snapshot still being sent. The clients share
// that one buffer: each is handed the next SnapshotChunk bytes as its send
// buffer empties, and the lines replayed to it meanwhile wait until the
// snapshot has gone.
#pragma once

#include "engine/input/MenuItemStates.h"
#include "engine/input/RelayDefaults.h"
#include "common/MemoryStream.h"

#include <QHostAddress>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;
class IniFile;
class TfrmMain;

// Addresses and ranges ("10.0.0.0/8", "192.168.1.7", "fe80::/10") a relay
// peer must be in. An entry that is no address or range is left out and
// named in Rejected.
class TPeerList {
 public:
  static constexpr const char* kDefault = kRelayAllowedPeers;

  explicit TPeerList(const std::string& Text = kDefault) { Set(Text); }
  // A list separated by commas, semicolons or blanks.
  void Set(const std::string& Text);
  bool Allows(const QHostAddress& Peer) const;
  const std::vector<std::string>& Rejected() const { return FRejected; }

 private:
  std::vector<std::pair<QHostAddress, int>> FRanges;
  std::vector<std::string> FRejected;
};

// Section "RelayServer": "Address" (default "0.0.0.0"), "Port" ("9000"),
// "AllowedPeers" (TPeerList::kDefault).
struct TRelaySettings {
  std::string Address = "0.0.0.0";
  std::string Port = "9000";
  std::string AllowedPeers = TPeerList::kDefault;
};
TRelaySettings ReadRelaySettings(const IniFile& Ini);
void WriteRelaySettings(IniFile& Ini, const TRelaySettings& Settings);

// The slot a new snapshot goes in: the first free one from 1, the list
// created with two slots when first needed and grown by one when every slot
// from 1 up is taken. Slot 0 is never used.
template <class TBuffer>
size_t TakeSessionSlot(std::vector<TBuffer>& Streams) {
  if (Streams.size() < 2) Streams.resize(2);
  size_t Slot = 1;
  while (Slot < Streams.size() && Streams[Slot]) ++Slot;
  if (Slot == Streams.size()) Streams.resize(Slot + 1);
  return Slot;
}

// The relay's menu items: File's "mnuRelayServer" (a check item) and
// "mnuGetSession".
const std::vector<TMenuRow>& RelayMenuRows();

class TRelayServer : public QObject {
 public:
  // Items must hold the rows of RelayMenuRows().
  TRelayServer(TfrmMain& Main, TMenuItemStates& Items, QObject* Parent = nullptr);
  ~TRelayServer() override;
  TRelayServer(const TRelayServer&) = delete;
  TRelayServer& operator=(const TRelayServer&) = delete;

  void ApplySettings(const TRelaySettings& Settings);
  TRelaySettings Settings() const;

  // The feed socket's address and port, read when the command runs (empty
  // when there is no feed input thread).
  std::function<std::pair<std::string, std::string>()> FeedAddress;
  // The largest unsent amount a client may have beyond its snapshot.
  int64_t SendCap = int64_t(8) << 20;
  // The most clients connected at once; a connection beyond is closed.
  int32_t MaxClients = 32;
  // How much of a snapshot a client's send buffer is handed at a time.
  int64_t SnapshotChunk = 64 * 1024;

  // The Relay Server command after the click toggled the check mark;
  // FromMenu asks for the listen address and port.
  void toggleRelayServer(bool FromMenu);
  bool Listening() const;
  uint16_t ServerPort() const;  // the port listened on (0 = none)

  // A feed line with its CR LF to every live client (the input thread's
  // forwarding, handed to the main thread).
  void ForwardLive(const std::string& Line);
  // A replayed line to every client, those being sent a snapshot too.
  void ForwardAll(const std::string& Line);
  // Any thread: whether there is a client to forward to.
  bool HasClients() const { return FClientCount.load() > 0; }
  int32_t ClientCount() const { return FClientCount.load(); }

  // The slots of the snapshots being sent; slot 0 is never used.
  size_t SessionStreamSlots() const { return FSessionStreams.size(); }
  bool SlotInUse(size_t Slot) const { return Slot < FSessionStreams.size() && FSessionStreams[Slot] != nullptr; }
  // The tags of the connected clients, in connection order.
  std::vector<int32_t> ClientTags() const;
  // Snapshots compressed since the server was made.
  int64_t SnapshotsCompressed() const { return FCompressed; }
  // The most unsent bytes any client's send buffer held at once.
  int64_t LargestBacklog() const { return FLargestBacklog; }

 private:
  struct TClient;
  void Close();
  void OnNewConnection();
  void OnClientReadyRead(TClient* C);
  void OnClientGone(TClient* C);
  void Purge();
  void OnBytesWritten(TClient* C, int64_t Bytes);
  void RelayServerDataAvailable(TClient* C, const std::string& Line);
  void ServeSessionRequests();
  void FeedSnapshot(TClient* C);
  void OnSessionSent(TClient* C);
  void ReleaseSlot(int32_t Tag);
  void EndSnapshot(TClient* C);
  bool Send(TClient* C, const std::string& Bytes);
  void WriteNow(TClient* C, const char* Data, int64_t Size);
  void UpdateCaption();
  void Diagnostic(const std::string& Line);
  void Announce(const std::string& Text);

  TfrmMain& FMain;
  TMenuItemStates& FItems;
  std::string FAddress = "0.0.0.0";
  std::string FPort = "9000";
  std::string FAllowedText = TPeerList::kDefault;
  TPeerList FAllowed;
  std::unique_ptr<QTcpServer> FServer;
  std::vector<std::unique_ptr<TClient>> FClients;
  std::atomic<int32_t> FClientCount{0};
  std::vector<std::shared_ptr<const std::string>> FSessionStreams;
  bool FServeQueued = false;
  // The last snapshot built, uncompressed, while its compressed form is
  // still being sent to someone.
  std::string FLastRaw;
  std::weak_ptr<const std::string> FLastPacked;
  int64_t FCompressed = 0;
  int64_t FLargestBacklog = 0;
};

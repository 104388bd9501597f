#pragma once
// The supplier feed's relay, on the main thread: a line-mode TCP server
// whose peers get the latest snapshots of the timing channels and then every
// chunk the supplier sends, and an outbound relay connection that gets the
// same chunks. Both sides may ask for fresh snapshots with a small command
// language; the commands go upstream through the feed client.
//
// Peers are limited: only addresses of the allowed list are served (any
// other is closed at connect with a diagnostic line); a peer whose unsent
// live data passes SendCap, or that sends a line longer than MaxLine, is
// closed, and so is the relay connection when its unsent data passes
// SendCap. A new peer's snapshots go out as it takes them and count
// against no cap.
// Text from either side is cut at CR and LF; each line is one command, so a
// chunk holding several lines can never push a line that is no JOIN or
// LEAVE (a LOGIN, say) to the supplier.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/PeriodicTimer.h"
#include "engine/input/RelayDefaults.h"
#include "engine/input/RelayServer.h"

class QTcpServer;
class QTcpSocket;
class IniFile;
class TfrmAKS;

inline constexpr const char* kAKSRelayBanner = "Korvane AKS Protocol V2 Relay Server";
inline constexpr const char* kAKSRelayPortInUse =
    "Could not open AKS Relay Server Port, please make sure the port is not already used by another application.";

struct TAKSRelaySettings {
  bool ckAKSRelayServer = false;                // "Relay"
  std::string edtAKSRelayServerPort = "11001";  // the server's port
  // Section "AKSRelayClient": the relay connection's host ("" = none: no
  // attempt is made) and port.
  std::string Addr;
  std::string Port = "11000";
  // Section "RelayServer" "AllowedPeers", shared with the record relay.
  std::string AllowedPeers = kRelayAllowedPeers;
};

// "AKSRelayClient" "Addr" and "Port", and "RelayServer" "AllowedPeers".
void ReadAKSRelaySettings(const IniFile& Ini, TAKSRelaySettings& Settings);
// Writes "AKSRelayClient" only (the peer list is the record relay's to write).
void WriteAKSRelayClient(IniFile& Ini, const TAKSRelaySettings& Settings);

struct TAKSRelayPorts {
  std::function<void(const std::string& Text)> Message;  // a message shown to the user
  std::function<void()> Unchecked;                       // the relay unchecked "Relay"
  std::function<void(const std::string& Text)> Caption;  // the caption of "Relay"
  // A diagnostic line (default: the debug log).
  std::function<void(const std::string& Line)> Diagnostic;
  // A peer the relay closed (one that did not read, or talked past its
  // limit), for the user: the supplier window's log.
  std::function<void(const std::string& Text)> PeerClosed;
};

class TAKSRelay : public QObject {
 public:
  // Clock: the clock of the connect time-out (null: the steady clock).
  explicit TAKSRelay(TfrmAKS& AKS, TTimerClock* Clock = nullptr, QObject* Parent = nullptr);
  ~TAKSRelay() override;
  TAKSRelay(const TAKSRelay&) = delete;
  TAKSRelay& operator=(const TAKSRelay&) = delete;

  TAKSRelaySettings Settings;
  TAKSRelayPorts Ports;
  int64_t SendCap = int64_t(8) << 20;  // unsent live bytes a peer or the relay connection may have
  // A new peer's greeting goes to its socket a line at a time, while the
  // socket holds less than this unsent.
  static constexpr int64_t kGreetingLowWater = int64_t(1) << 20;
  size_t MaxLine = 64 * 1024;          // the longest command line from a peer
  static constexpr uint32_t kConnectTimeoutMs = 2000;

  // Wires the feed client: its received chunks and its health tick.
  void Attach();

  // ---- Operations (main thread)
  // The click of "Relay" (after it toggled Settings.ckAKSRelayServer).
  void toggleAKSRelayServer();
  // A received chunk, exactly as it came, to every peer and the relay
  // connection.
  void Forward(const std::string& Chunk);
  // The health tick's upkeep.
  void Upkeep();
  // Text from a peer or from the relay connection (one event).
  void AKSRelayDataAvailable(const std::string& Text);
  // The relay connection's connect time-out ran out: the attempt is given up.
  void ConnectTimedOut();

  // ---- State
  bool Listening() const;
  uint16_t ServerPort() const;
  int32_t PeerCount() const;
  bool ClientConnected() const;
  bool ClientClosed() const;
  int32_t RetryCounter() const { return FRetry; }
  int32_t ConnectAttempts() const { return FAttempts; }
  TSVATimer tmrConnect;  // the connect time-out

 private:
  struct TPeer;
  void OnNewConnection();
  void OnPeerReadyRead(TPeer* P);
  void OnPeerGone(TPeer* P);
  void ClosePeer(TPeer* P, const std::string& Why);
  void Purge();
  void Send(TPeer* P, const std::string& Bytes);
  void Pump(TPeer* P);
  void OnPeerWritten(TPeer* P, int64_t Written);
  void SendSnapshots(TPeer* P);
  void Command(const std::string& Line);
  void StopServer();
  void ConnectClient();
  void Diagnostic(const std::string& Line);

  TfrmAKS& FAKS;
  TPeerList FAllowed;
  std::unique_ptr<QTcpServer> FServer;
  std::vector<std::unique_ptr<TPeer>> FPeers;
  std::unique_ptr<QTcpSocket> FClient;
  int32_t FRetry = 0;
  int32_t FAttempts = 0;
  bool FPurgeQueued = false;
  bool FInUpkeep = false;  // the health tick's upkeep runs
};

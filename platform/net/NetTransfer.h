// File transfers over the network on libcurl: an HTTPS GET into a file and
// an FTP upload of a file. Both block the calling thread until they end, so
// they run on a worker (TNetWorker, platform/net/NetWorker.h), never on the
// main thread.
//
// API note
// - HttpsGetToFile(url, file, options): only "https://" addresses; the
//   server's certificate and host name are verified against the system's
//   trusted certificates plus TNetOptions::CaFile when set; redirects are
//   followed only when TNetOptions::MaxRedirects allows and only to https. Ok only for a 2xx answer; the body is
//   written to `file` (made anew) whatever the answer, so the caller writes to a temporary name and keeps the file only
//   when Ok.
// - FtpUpload(settings, local, remote, attempts): logs in (explicit TLS with
//   AUTH TLS, required unless TFtpSettings::RequireTls is false; passive mode
//   unless Passive is false in a plain session: libcurl would send the file
//   of an active data connection unencrypted, so a TLS session is always
//   passive), then stores the file under the remote path,
//   trying up to `attempts` times on the same connection; QUIT at the end.
//   The result tells a failed login or connection (Connected false) from
//   failed stores (Connected true, SentOnAttempt 0).
// - The password goes to the server only: never into an address, a message
//   or a log (error texts have it blanked).
// - TNetOptions::Abort, when set, ends a running transfer (shut-down).
// - Safe to call from any thread; no global state beyond libcurl's one-time
//   initialisation.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct TNetOptions {
  // A PEM file of further trusted certificates (a private CA), used beside
  // the system's own; "" = the system's only.
  std::string CaFile;
  long ConnectTimeoutMs = 15000;
  // A transfer slower than 1 byte/s for this long is given up.
  long StallTimeoutMs = 60000;
  // The longest a whole transfer may take, however the bytes come (0 = no
  // limit but the stall rule).
  long TimeoutMs = 0;
  // HTTPS GET only: the largest body taken; a longer (or longer announced)
  // one fails the transfer (0 = no limit).
  int64_t MaxBytes = 0;
  const std::atomic<bool>* Abort = nullptr;
  // HTTPS GET only: redirections followed, to https addresses only (0 =
  // none followed, the redirect answer fails the transfer).
  long MaxRedirects = 0;
  // HTTPS GET only, called on the transferring thread: each header line of
  // an answer (without its CR LF), and the length of each block of body
  // bytes as it arrives.
  std::function<void(std::string_view Line)> OnHeaderLine;
  std::function<void(size_t Length)> OnData;
};

struct TNetResult {
  bool Ok = false;
  long Status = 0;    // HTTP status, or the FTP server's last reply code
  std::string Error;  // why it failed; "" when Ok
};

TNetResult HttpsGetToFile(const std::string& Url, const std::string& File, const TNetOptions& Options = {});

struct TFtpSettings {
  std::string Host;  // "name" or "name:port"
  int Port = 21;     // used when Host names none
  std::string User;
  std::string Password;
  bool Passive = true;
  bool RequireTls = true;  // false: a plain FTP session (the password travels in clear)
  TNetOptions Net;
};

struct TFtpUploadResult {
  bool Connected = false;  // the login succeeded
  int SentOnAttempt = 0;   // 1 or 2 ...; 0 = not stored
  std::string Error;       // the last failure; "" when sent
  bool Sent() const { return SentOnAttempt > 0; }
};

// Remote: a path below the login folder ("logs/a.zip"), or from the root
// ("/logs/a.zip").
TFtpUploadResult FtpUpload(const TFtpSettings& Settings, const std::string& LocalFile, const std::string& Remote,
                           int Attempts = 2);

// Percent-encodes every byte but the unreserved ones (letters, digits and
// "-._~"), for one segment of an address path.
std::string PercentEncode(std::string_view Text);

// "name", "name:port", "ftp://name:port/" -> name and port (DefaultPort when
// none is given). False for an empty name or a port that is no number of
// 1..65535.
bool SplitHostPort(std::string_view Text, std::string& Host, int& Port, int DefaultPort);

/*
 * Runs blocking libcurl transfers: an HTTPS download into a local file and an FTP upload with
 * retries. Both prepare a new easy handle through CommonOptions, which sets timeouts, certificate
 * checks and the abort flag, and then add the options of their own protocol. While
 * curl_easy_perform runs, libcurl calls back into WriteToSink, HeaderToSink, ReadFromFile and
 * AbortCheck. Handles, open files and sinks belong to one call; calls share the one-time libcurl
 * initialisation and the cached certificate locations.
 */
#include "platform/net/NetTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace {

// Transfers may start on several threads at once, so call_once makes later callers wait until the
// first has finished the initialisation.
void GlobalInit() {
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlDeleter {
  void operator()(CURL* C) const { curl_easy_cleanup(C); }
};
using TCurl = std::unique_ptr<CURL, TCurlDeleter>;

struct TFileCloser {
  void operator()(FILE* F) const {
    if (F) std::fclose(F);
  }
};

// A non-zero return makes libcurl end the transfer with an error. Data is the caller's flag, which
// must outlive the transfer.
int AbortCheck(void* Data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* Abort = static_cast<const std::atomic<bool>*>(Data);
  return Abort && Abort->load() ? 1 : 0;
}

// State of one download, handed to the callbacks as a raw pointer. File and Options are borrowed
// and must stay alive until curl_easy_perform returns.
struct TGetSink {
  FILE* File = nullptr;
  const TNetOptions* Options = nullptr;
  int64_t Received = 0;
  bool TooLarge = false;
};

size_t WriteToSink(char* Data, size_t Size, size_t Count, void* Sink) {
  auto* S = static_cast<TGetSink*>(Sink);
  const int64_t Block = static_cast<int64_t>(Size * Count);
  // The limit is tested before the block is written, so the file never grows past it: with
  // MaxBytes 1000 and 900 received, a block of 200 is refused whole. TooLarge records the reason,
  // because libcurl reports this return just like a failed disk write.
  if (S->Options->MaxBytes > 0 && S->Received + Block > S->Options->MaxBytes) {
    S->TooLarge = true;
    return 0;  // ends the transfer
  }
  S->Received += Block;
  // fwrite counts items, libcurl expects bytes. A short write, as on a full disk, returns less
  // than the block and so ends the transfer.
  const size_t Written = std::fwrite(Data, Size, Count, S->File) * Size;
  if (S->Options->OnData && Written > 0) S->Options->OnData(Written);
  return Written;
}

size_t HeaderToSink(char* Data, size_t Size, size_t Count, void* Sink) {
  auto* S = static_cast<TGetSink*>(Sink);
  std::string_view Line(Data, Size * Count);
  while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r')) Line.remove_suffix(1);
  if (S->Options->OnHeaderLine) S->Options->OnHeaderLine(Line);
  // The full length is returned even though the line ending was cut from the view; any other count
  // would fail the transfer.
  return Size * Count;
}

size_t ReadFromFile(char* Data, size_t Size, size_t Count, void* File) {
  const size_t Read = std::fread(Data, Size, Count, static_cast<FILE*>(File));
  // A read of 0 bytes means end of file to libcurl, so a disk error must be told apart here or a
  // cut-off file would pass as completely sent.
  if (Read == 0 && std::ferror(static_cast<FILE*>(File))) return CURL_READFUNC_ABORT;
  return Read * Size;
}

// The system's trusted certificates as libcurl was built to find them.
struct TSystemTrust {
  std::string CaInfo, CaPath;
};
const TSystemTrust& SystemTrust() {
  // The static is filled once, on first use, by asking a throwaway handle for libcurl's built-in
  // locations.
  static const TSystemTrust Trust = [] {
    TSystemTrust T;
    TCurl C(curl_easy_init());
    char* Text = nullptr;
    if (C && curl_easy_getinfo(C.get(), CURLINFO_CAINFO, &Text) == CURLE_OK && Text) T.CaInfo = Text;
    Text = nullptr;
    if (C && curl_easy_getinfo(C.get(), CURLINFO_CAPATH, &Text) == CURLE_OK && Text) T.CaPath = Text;
    if (T.CaPath.empty()) T.CaPath = "/etc/ssl/certs";
    return T;
  }();
  return Trust;
}

bool IsFolder(const std::string& Path) {
  struct stat S {};
  return ::stat(Path.c_str(), &S) == 0 && S_ISDIR(S.st_mode);
}

void CommonOptions(CURL* C, const TNetOptions& O, char* ErrorBuffer) {
  // Keeps libcurl from using signals for its timeouts, which does not work well in a program with
  // several threads.
  curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
  if (getenv("KORVANE_CURL_VERBOSE")) curl_easy_setopt(C, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(C, CURLOPT_ERRORBUFFER, ErrorBuffer);
  curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT_MS, O.ConnectTimeoutMs);
  curl_easy_setopt(C, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // The option takes whole seconds and 0 would switch the stall rule off, hence the minimum of 1:
  // 60000 ms gives 60, 500 ms gives 1.
  curl_easy_setopt(C, CURLOPT_LOW_SPEED_TIME, std::max(1L, O.StallTimeoutMs / 1000));
  if (O.TimeoutMs > 0) curl_easy_setopt(C, CURLOPT_TIMEOUT_MS, O.TimeoutMs);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!O.CaFile.empty()) {
    // A CA file of our own replaces libcurl's bundle, so the system's
    // certificates come in through their folder.
    curl_easy_setopt(C, CURLOPT_CAINFO, O.CaFile.c_str());
    const TSystemTrust& T = SystemTrust();
    if (IsFolder(T.CaPath)) curl_easy_setopt(C, CURLOPT_CAPATH, T.CaPath.c_str());
  }
  curl_easy_setopt(C, CURLOPT_XFERINFOFUNCTION, AbortCheck);
  curl_easy_setopt(C, CURLOPT_XFERINFODATA, O.Abort);
  // libcurl calls AbortCheck only while progress reporting is on, so it is turned on just when
  // there is a flag to watch.
  curl_easy_setopt(C, CURLOPT_NOPROGRESS, O.Abort ? 0L : 1L);
}

std::string Blanked(std::string Text, const std::string& Secret) {
  if (Secret.empty()) return Text;
  // The search goes on behind the three stars put in; otherwise a password of "*" would match its
  // own replacement for ever. An empty one has already returned above, since it would match
  // everywhere.
  for (size_t At = Text.find(Secret); At != std::string::npos; At = Text.find(Secret, At + 3))
    Text.replace(At, Secret.size(), "***");
  return Text;
}

std::string ErrorText(CURLcode Code, const char* Buffer) {
  std::string Text = Buffer && *Buffer ? std::string(Buffer) : std::string(curl_easy_strerror(Code));
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.pop_back();
  return Text;
}

bool IsUnreserved(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
         C == '_' || C == '~';
}

// An FTP address path from a remote path: each segment encoded; a path from
// the root starts with "%2F" (libcurl's way of naming the root).
std::string FtpUrlPath(const std::string& Remote) {
  std::string Out;
  size_t From = 0;
  if (!Remote.empty() && Remote[0] == '/') {
    Out = "%2F";
    while (From < Remote.size() && Remote[From] == '/') ++From;
  }
  while (From <= Remote.size()) {
    size_t Slash = Remote.find('/', From);
    if (Slash == std::string::npos) Slash = Remote.size();
    if (Slash > From) {
      // No slash follows "%2F", and empty segments are dropped: "/logs//a b.zip" becomes
      // "%2Flogs/a%20b.zip".
      if (!Out.empty() && Out != "%2F") Out += '/';
      Out += PercentEncode(std::string_view(Remote).substr(From, Slash - From));
    }
    From = Slash + 1;
  }
  return Out;
}

}  // namespace

std::string PercentEncode(std::string_view Text) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out;
  Out.reserve(Text.size());
  // Reading the bytes as unsigned keeps the table index within 0 to 15; the two UTF-8 bytes C3 A9
  // become "%C3%A9".
  for (unsigned char C : Text) {
    if (IsUnreserved(C)) {
      Out += static_cast<char>(C);
    } else {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    }
  }
  return Out;
}

bool SplitHostPort(std::string_view Text, std::string& Host, int& Port, int DefaultPort) {
  std::string_view T = Text;
  while (!T.empty() && static_cast<unsigned char>(T.front()) <= ' ') T.remove_prefix(1);
  while (!T.empty() && static_cast<unsigned char>(T.back()) <= ' ') T.remove_suffix(1);
  if (const size_t Scheme = T.find("://"); Scheme != std::string_view::npos) T.remove_prefix(Scheme + 3);
  while (!T.empty() && T.back() == '/') T.remove_suffix(1);
  // Port is set even when the function later returns false; Host changes only on success.
  Port = DefaultPort;
  const size_t Colon = T.rfind(':');
  // A port is split off only at a single colon. Text with several, such as the IPv6 address "::1",
  // is taken whole as the host and gets DefaultPort.
  if (Colon != std::string_view::npos && T.find(':') == Colon) {
    const std::string_view Digits = T.substr(Colon + 1);
    // At most five digits keep Value at 99999 or below, so the sum cannot overflow before the
    // range check.
    if (Digits.empty() || Digits.size() > 5) return false;
    int Value = 0;
    for (char C : Digits) {
      if (C < '0' || C > '9') return false;
      Value = Value * 10 + (C - '0');
    }
    if (Value < 1 || Value > 65535) return false;
    Port = Value;
    T = T.substr(0, Colon);
  }
  if (T.empty() || T.find_first_of("/@ ") != std::string_view::npos) return false;
  Host = std::string(T);
  return true;
}

TNetResult HttpsGetToFile(const std::string& Url, const std::string& File, const TNetOptions& Options) {
  TNetResult R;
  // The comparison is case-sensitive and comes before the file is opened, so a refused address
  // leaves an existing file untouched.
  if (Url.compare(0, 8, "https://") != 0) {
    R.Error = "Only https addresses are downloaded: " + Url;
    return R;
  }
  GlobalInit();
  TCurl C(curl_easy_init());
  if (!C) {
    R.Error = "Could not start a transfer";
    return R;
  }
  std::unique_ptr<FILE, TFileCloser> Out(std::fopen(File.c_str(), "wb"));
  if (!Out) {
    R.Error = "Could not create " + File;
    return R;
  }
  char ErrorBuffer[CURL_ERROR_SIZE] = {0};
  CommonOptions(C.get(), Options, ErrorBuffer);
  curl_easy_setopt(C.get(), CURLOPT_URL, Url.c_str());
  // The first setting covers the address given, the second those a redirect leads to.
  curl_easy_setopt(C.get(), CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(C.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(C.get(), CURLOPT_FOLLOWLOCATION, Options.MaxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(C.get(), CURLOPT_MAXREDIRS, Options.MaxRedirects);
  TGetSink Sink{Out.get(), &Options};
  // This refuses a body whose announced length is too large; WriteToSink catches one that turns
  // out longer than announced or announces nothing.
  if (Options.MaxBytes > 0) curl_easy_setopt(C.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Options.MaxBytes));
  curl_easy_setopt(C.get(), CURLOPT_WRITEFUNCTION, WriteToSink);
  curl_easy_setopt(C.get(), CURLOPT_WRITEDATA, &Sink);
  curl_easy_setopt(C.get(), CURLOPT_HEADERFUNCTION, HeaderToSink);
  curl_easy_setopt(C.get(), CURLOPT_HEADERDATA, &Sink);
  const CURLcode Code = curl_easy_perform(C.get());
  curl_easy_getinfo(C.get(), CURLINFO_RESPONSE_CODE, &R.Status);
  // fwrite may still hold bytes in its buffer, and TFileCloser ignores the result of fclose, so a
  // late write error would go unseen without this flush.
  const bool Flushed = std::fflush(Out.get()) == 0;
  // The size test comes first because a block refused by WriteToSink also leaves Code as an error,
  // with a less helpful text.
  if (Sink.TooLarge || Code == CURLE_FILESIZE_EXCEEDED) {
    R.Error = "The answer is larger than " + std::to_string(Options.MaxBytes) + " bytes";
  } else if (Code != CURLE_OK) {
    R.Error = ErrorText(Code, ErrorBuffer);
  } else if (R.Status < 200 || R.Status > 299) {
    R.Error = "The server answered " + std::to_string(R.Status);
  } else if (!Flushed) {
    R.Error = "Could not write " + File;
  } else {
    R.Ok = true;
  }
  return R;
}

TFtpUploadResult FtpUpload(const TFtpSettings& S, const std::string& LocalFile, const std::string& Remote,
                           int Attempts) {
  TFtpUploadResult R;
  std::string Host;
  int Port = 0;
  if (!SplitHostPort(S.Host, Host, Port, S.Port)) {
    R.Error = "Not a server address: " + S.Host;
    return R;
  }
  GlobalInit();
  TCurl C(curl_easy_init());
  if (!C) {
    R.Error = "Could not start a transfer";
    return R;
  }
  const std::string Base =
      "ftp://" + (Host.find(':') != std::string::npos ? "[" + Host + "]" : Host) + ":" + std::to_string(Port) + "/";
  char ErrorBuffer[CURL_ERROR_SIZE] = {0};
  CommonOptions(C.get(), S.Net, ErrorBuffer);
  curl_easy_setopt(C.get(), CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(C.get(), CURLOPT_USERNAME, S.User.c_str());
  curl_easy_setopt(C.get(), CURLOPT_PASSWORD, S.Password.c_str());
  // CURLUSESSL_ALL fails the session when the server will not speak TLS, rather than carrying on
  // in clear.
  curl_easy_setopt(C.get(), CURLOPT_USE_SSL,
                   S.RequireTls ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_NONE));
  curl_easy_setopt(C.get(), CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  // libcurl leaves an actively opened data connection unencrypted even when
  // TLS is required on it, so a TLS session always uses passive mode.
  curl_easy_setopt(C.get(), CURLOPT_FTPPORT, S.Passive || S.RequireTls ? nullptr : "-");
  curl_easy_setopt(C.get(), CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(C.get(), CURLOPT_FTP_RESPONSE_TIMEOUT, std::max(1L, S.Net.StallTimeoutMs / 1000));

  // The login alone first, so that a refused login or an unreachable server
  // is told apart from a failed store.
  curl_easy_setopt(C.get(), CURLOPT_URL, Base.c_str());
  curl_easy_setopt(C.get(), CURLOPT_NOBODY, 1L);
  CURLcode Code = curl_easy_perform(C.get());
  if (Code != CURLE_OK) {
    R.Error = Blanked(ErrorText(Code, ErrorBuffer), S.Password);
    return R;
  }
  R.Connected = true;

  const std::string Url = Base + FtpUrlPath(Remote);
  curl_easy_setopt(C.get(), CURLOPT_URL, Url.c_str());
  // The handle keeps its options between transfers, so the login's NOBODY has to be taken back
  // before storing. Using the same handle also lets libcurl reuse the open connection.
  curl_easy_setopt(C.get(), CURLOPT_NOBODY, 0L);
  curl_easy_setopt(C.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(C.get(), CURLOPT_READFUNCTION, ReadFromFile);
  // One attempt is made even when Attempts is 0 or negative.
  for (int Attempt = 1; Attempt <= std::max(1, Attempts); ++Attempt) {
    // Opened anew for each attempt, so that a retry sends from the first byte and not from where
    // the failed one stopped.
    std::unique_ptr<FILE, TFileCloser> In(std::fopen(LocalFile.c_str(), "rb"));
    if (!In) {
      R.Error = "Could not read " + LocalFile;
      return R;
    }
    struct stat St {};
    if (::fstat(fileno(In.get()), &St) == 0)
      curl_easy_setopt(C.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(St.st_size));
    curl_easy_setopt(C.get(), CURLOPT_READDATA, In.get());
    ErrorBuffer[0] = 0;
    Code = curl_easy_perform(C.get());
    if (Code == CURLE_OK) {
      R.SentOnAttempt = Attempt;
      R.Error.clear();
      return R;
    }
    R.Error = Blanked(ErrorText(Code, ErrorBuffer), S.Password);
    // After an abort a further attempt would only be ended by AbortCheck again, so the loop stops
    // with the last error kept.
    if (S.Net.Abort && S.Net.Abort->load()) break;
  }
  return R;
}

/*
 * Encrypts texts with AES-256-GCM into printable strings and opens them again, using a 32-byte key
 * kept in a file. ProtectText and UnprotectText both get the key through GetKey, but only
 * ProtectText lets it make a missing key file. The bytes between them are laid out as nonce,
 * cipher text and tag, so each part is found by its offset alone. Nothing is cached between calls:
 * the key is read from disk each time and wiped once the cipher has run.
 */
#include "platform/secret/ProtectedText.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr size_t kKeySize = 32;
// The nonce and tag sizes are part of the stored layout, so changing either makes values stored
// earlier unreadable.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

// Returns false so that a caller can set the message and leave in one statement. Error may be
// null; the text is then dropped.
bool Fail(std::string* Error, const std::string& Text) {
  if (Error) *Error = Text;
  return false;
}

bool ReadKey(const std::string& KeyFile, unsigned char* Key, std::string* Error) {
  // O_NOFOLLOW makes the open fail when the key file itself is a symbolic link.
  const int Fd = ::open(KeyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0) return Fail(Error, "Cannot read the key file " + KeyFile + ": " + std::strerror(errno));
  struct stat St {};
  // The checks use the open descriptor, not the path, so they hold for the very file that is read
  // below.
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode) || St.st_size != static_cast<off_t>(kKeySize)) {
    ::close(Fd);
    return Fail(Error, "The key file " + KeyFile + " is damaged");
  }
  // Any permission bit for group or others refuses the key: 0640 & 077 leaves 040, while 0600 &
  // 077 leaves 0.
  if ((St.st_mode & 077) != 0 || St.st_uid != ::geteuid()) {
    ::close(Fd);
    return Fail(Error, "The key file " + KeyFile + " may be read by others");
  }
  size_t Done = 0;
  while (Done < kKeySize) {
    const ssize_t N = ::read(Fd, Key + Done, kKeySize - Done);
    if (N <= 0) {
      // A read broken off by a signal is tried again. A result of 0 means the file ended before 32
      // bytes and counts as a failure.
      if (N < 0 && errno == EINTR) continue;
      ::close(Fd);
      return Fail(Error, "Cannot read the key file " + KeyFile);
    }
    Done += static_cast<size_t>(N);
  }
  ::close(Fd);
  return true;
}

// Reads the key, making it first when there is none.
bool GetKey(const std::string& KeyFile, unsigned char* Key, bool Create, std::string* Error) {
  if (KeyFile.empty()) return Fail(Error, "No key file");
  struct stat St {};
  // lstat does not follow links, so a dangling link counts as existing and ReadKey refuses it.
  // Without Create a missing file ends in ReadKey's error, since a fresh key could not open a
  // value stored before.
  if (::lstat(KeyFile.c_str(), &St) == 0 || !Create) return ReadKey(KeyFile, Key, Error);
  const std::filesystem::path Folder = std::filesystem::path(KeyFile).parent_path();
  // A bare file name has an empty parent path, and then there is no folder to make.
  if (!Folder.empty()) {
    std::error_code Ec;
    if (!std::filesystem::exists(Folder, Ec)) {
      std::filesystem::create_directories(Folder, Ec);
      ::chmod(Folder.c_str(), 0700);
    }
  }
  unsigned char Fresh[kKeySize];
  if (RAND_bytes(Fresh, kKeySize) != 1) return Fail(Error, "No random numbers for a key");
  const std::string Temp = KeyFile + ".new" + std::to_string(::getpid());
  const int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0) return Fail(Error, "Cannot create the key file " + KeyFile + ": " + std::strerror(errno));
  // The key goes to disk under the temporary name first, so the real name never shows a
  // half-written key.
  const bool Written = ::write(Fd, Fresh, kKeySize) == static_cast<ssize_t>(kKeySize) && ::fsync(Fd) == 0;
  ::close(Fd);
  // link() does not replace: when another copy made its key meanwhile, that
  // one is used.
  const bool Linked = Written && ::link(Temp.c_str(), KeyFile.c_str()) == 0;
  ::unlink(Temp.c_str());
  if (!Written) return Fail(Error, "Cannot write the key file " + KeyFile);
  if (!Linked && errno != EEXIST)
    return Fail(Error, "Cannot create the key file " + KeyFile + ": " + std::strerror(errno));
  // Reads the file back instead of using Fresh, because another process's key may be the one that
  // got the name.
  return ReadKey(KeyFile, Key, Error);
}

std::string Base64(const std::vector<unsigned char>& Bytes) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock appends. 28 bytes give 4 * 10 = 40 characters, and the resize drops the NUL.
  std::string Out(4 * ((Bytes.size() + 2) / 3) + 1, '\0');
  const int N =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(Out.data()), Bytes.data(), static_cast<int>(Bytes.size()));
  Out.resize(N);
  return Out;
}

bool Unbase64(std::string_view Text, std::vector<unsigned char>& Bytes) {
  if (Text.empty() || Text.size() % 4 != 0) return false;
  Bytes.assign(3 * Text.size() / 4 + 1, 0);
  const int N =
      EVP_DecodeBlock(Bytes.data(), reinterpret_cast<const unsigned char*>(Text.data()), static_cast<int>(Text.size()));
  if (N < 0) return false;
  // "QQ==" decodes to three bytes here; the two padding signs take off two, leaving the one real
  // byte.
  size_t Len = static_cast<size_t>(N);
  // EVP_DecodeBlock counts the padding as zero bytes.
  if (Text.size() >= 1 && Text[Text.size() - 1] == '=') --Len;
  if (Text.size() >= 2 && Text[Text.size() - 2] == '=') --Len;
  Bytes.resize(Len);
  return true;
}

struct TCtxFree {
  void operator()(EVP_CIPHER_CTX* C) const { EVP_CIPHER_CTX_free(C); }
};
using TCtx = std::unique_ptr<EVP_CIPHER_CTX, TCtxFree>;

// The prefix is authenticated with the text, so a value cannot be moved to
// another scheme unnoticed.
const unsigned char* Aad() { return reinterpret_cast<const unsigned char*>(kProtectedTextPrefix.data()); }

}  // namespace

// Looks at the prefix only, not at whether the rest decodes. substr clamps its length, so a text
// shorter than the prefix compares unequal.
bool IsProtectedText(std::string_view Stored) {
  return Stored.substr(0, kProtectedTextPrefix.size()) == kProtectedTextPrefix;
}

bool ProtectText(std::string_view Plain, const std::string& KeyFile, std::string& Stored, std::string* Error) {
  unsigned char Key[kKeySize];
  if (!GetKey(KeyFile, Key, true, Error)) return false;
  // For a text of 5 bytes this is 33 bytes: the nonce at 0, the cipher text at 12 and the tag at
  // 17.
  std::vector<unsigned char> Out(kNonceSize + Plain.size() + kTagSize);
  // GCM must not use a nonce twice with one key, so each call draws a new one. The same text
  // therefore gives a different stored value each time.
  if (RAND_bytes(Out.data(), kNonceSize) != 1) return Fail(Error, "No random numbers");
  TCtx Ctx(EVP_CIPHER_CTX_new());
  int Len = 0;
  // The nonce length has to be set after the cipher is chosen and before the nonce is given, hence
  // the two init calls. The update with a null output feeds in the prefix as authenticated data.
  bool Ok = Ctx && EVP_EncryptInit_ex(Ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(Ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
            EVP_EncryptInit_ex(Ctx.get(), nullptr, nullptr, Key, Out.data()) == 1 &&
            EVP_EncryptUpdate(Ctx.get(), nullptr, &Len, Aad(), static_cast<int>(kProtectedTextPrefix.size())) == 1;
  if (Ok && !Plain.empty())
    Ok = EVP_EncryptUpdate(Ctx.get(), Out.data() + kNonceSize, &Len,
                           reinterpret_cast<const unsigned char*>(Plain.data()), static_cast<int>(Plain.size())) == 1;
  // The tag can be fetched only after the final step. GCM does not pad, so the tag starts right
  // after as many bytes as Plain has.
  Ok = Ok && EVP_EncryptFinal_ex(Ctx.get(), Out.data() + kNonceSize + Plain.size(), &Len) == 1 &&
       EVP_CIPHER_CTX_ctrl(Ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, Out.data() + kNonceSize + Plain.size()) == 1;
  OPENSSL_cleanse(Key, kKeySize);
  if (!Ok) return Fail(Error, "The text could not be protected");
  Stored = std::string(kProtectedTextPrefix) + Base64(Out);
  return true;
}

bool UnprotectText(std::string_view Stored, const std::string& KeyFile, std::string& Plain, std::string* Error) {
  if (!IsProtectedText(Stored)) {
    // The key file is not touched for plain text, so this works before any key exists.
    Plain = std::string(Stored);
    return true;
  }
  std::vector<unsigned char> Bytes;
  // An empty text still takes 28 bytes, nonce and tag. The check also keeps the subtraction for
  // TextSize from wrapping round.
  if (!Unbase64(Stored.substr(kProtectedTextPrefix.size()), Bytes) || Bytes.size() < kNonceSize + kTagSize)
    return Fail(Error, "The protected value is damaged");
  unsigned char Key[kKeySize];
  if (!GetKey(KeyFile, Key, false, Error)) return false;
  const size_t TextSize = Bytes.size() - kNonceSize - kTagSize;
  std::string Out(TextSize, '\0');
  TCtx Ctx(EVP_CIPHER_CTX_new());
  int Len = 0;
  bool Ok = Ctx && EVP_DecryptInit_ex(Ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(Ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
            EVP_DecryptInit_ex(Ctx.get(), nullptr, nullptr, Key, Bytes.data()) == 1 &&
            EVP_DecryptUpdate(Ctx.get(), nullptr, &Len, Aad(), static_cast<int>(kProtectedTextPrefix.size())) == 1;
  if (Ok && TextSize > 0)
    Ok = EVP_DecryptUpdate(Ctx.get(), reinterpret_cast<unsigned char*>(Out.data()), &Len, Bytes.data() + kNonceSize,
                           static_cast<int>(TextSize)) == 1;
  // The final step compares the tag, so it must be set before. Another key or a changed byte makes
  // this step fail.
  Ok = Ok &&
       EVP_CIPHER_CTX_ctrl(Ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, Bytes.data() + kNonceSize + TextSize) == 1 &&
       EVP_DecryptFinal_ex(Ctx.get(), reinterpret_cast<unsigned char*>(Out.data()) + TextSize, &Len) == 1;
  OPENSSL_cleanse(Key, kKeySize);
  if (!Ok) {
    // The update has already written unverified text into Out, so it is wiped; Plain stays as the
    // caller had it.
    OPENSSL_cleanse(Out.data(), Out.size());
    return Fail(Error, "The protected value cannot be opened with this user's key");
  }
  Plain = std::move(Out);
  return true;
}

/*
 * Checks a file against a detached SHA-256 signature and a PEM public key through OpenSSL's EVP
 * calls. VerifyFileSignature takes the key, the signature and the file in that order, and the
 * first step that fails names its reason in Error and returns false. The unique_ptr deleters
 * release the OpenSSL objects and the file handle on each of those early returns.
 */
#include "engine/updater/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {
struct TBioFree {
  void operator()(BIO* B) const { BIO_free(B); }
};
struct TKeyFree {
  void operator()(EVP_PKEY* K) const { EVP_PKEY_free(K); }
};
struct TCtxFree {
  void operator()(EVP_MD_CTX* C) const { EVP_MD_CTX_free(C); }
};
struct TFileClose {
  void operator()(FILE* F) const { std::fclose(F); }
};

// An empty file still returns true here with no bytes, so the caller has to test for emptiness
// itself.
bool ReadWhole(const std::string& Path, std::string& Bytes) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  std::ostringstream S;
  S << In.rdbuf();
  Bytes = S.str();
  return !In.bad();
}
}  // namespace

bool VerifyFileSignature(const std::string& File, const std::string& SignatureFile, const std::string& PublicKeyPem,
                         std::string& Error) {
  if (PublicKeyPem.empty()) {
    Error = "no update public key is set";
    return false;
  }
  std::unique_ptr<BIO, TBioFree> Bio(BIO_new_mem_buf(PublicKeyPem.data(), static_cast<int>(PublicKeyPem.size())));
  std::unique_ptr<EVP_PKEY, TKeyFree> Key(Bio ? PEM_read_bio_PUBKEY(Bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!Key) {
    Error = "the update public key cannot be read";
    return false;
  }
  std::string Signature;
  if (!ReadWhole(SignatureFile, Signature) || Signature.empty()) {
    Error = "no signature " + SignatureFile;
    return false;
  }
  std::unique_ptr<FILE, TFileClose> In(std::fopen(File.c_str(), "rb"));
  if (!In) {
    Error = "cannot read " + File;
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, TCtxFree> Ctx(EVP_MD_CTX_new());
  if (!Ctx || EVP_DigestVerifyInit(Ctx.get(), nullptr, EVP_sha256(), nullptr, Key.get()) != 1) {
    Error = "the update public key cannot check signatures";
    return false;
  }
  std::vector<unsigned char> Buffer(1 << 16);
  for (;;) {
    const size_t Read = std::fread(Buffer.data(), 1, Buffer.size(), In.get());
    if (Read > 0 && EVP_DigestVerifyUpdate(Ctx.get(), Buffer.data(), Read) != 1) {
      Error = "cannot check " + File;
      return false;
    }
    // A short read means end of file or a read error, which ferror tells apart below. A file of
    // exactly 131072 bytes takes three reads: 65536, 65536 and 0.
    if (Read < Buffer.size()) break;
  }
  if (std::ferror(In.get())) {
    Error = "cannot read " + File;
    return false;
  }
  // Only 1 means a match; OpenSSL reports a mismatch as 0 and may return other values for other
  // errors.
  if (EVP_DigestVerifyFinal(Ctx.get(), reinterpret_cast<const unsigned char*>(Signature.data()), Signature.size()) !=
      1) {
    Error = "the signature does not match";
    return false;
  }
  return true;
}

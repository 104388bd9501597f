/*
 * Builds a small certificate chain in memory with OpenSSL and hands it out as PEM text. A
 * self-signed CA comes first, because its key signs the two server certificates; MakeCert fills
 * and signs each one, and the Pem overloads turn certificates and keys into strings. The smart
 * pointers free the OpenSSL objects once the text exists. The set is built on the first call and
 * shared by later ones, while the CA file is written on every call.
 */
#include "tests/support/net/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

struct TKeyFree {
  void operator()(EVP_PKEY* K) const { EVP_PKEY_free(K); }
};
struct TCertFree {
  void operator()(X509* C) const { X509_free(C); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;
using TCert = std::unique_ptr<X509, TCertFree>;

// Turns a failed OpenSSL call into an exception, with What naming the step that failed.
void Check(bool Ok, const char* What) {
  if (!Ok) throw std::runtime_error(std::string("test certificates: ") + What);
}

TKey NewKey() {
  TKey K(EVP_EC_gen("P-256"));
  Check(K != nullptr, "key");
  return K;
}

void AddExtension(X509* Cert, X509* Issuer, int Nid, const char* Value) {
  X509V3_CTX Ctx;
  X509V3_set_ctx_nodb(&Ctx);
  // The context gives OpenSSL the subject certificate, from which the value "hash" derives the key
  // identifier.
  X509V3_set_ctx(&Ctx, Issuer, Cert, nullptr, nullptr, 0);
  X509_EXTENSION* Ext = X509V3_EXT_conf_nid(nullptr, &Ctx, Nid, Value);
  Check(Ext != nullptr, "extension");
  X509_add_ext(Cert, Ext, -1);
  // X509_add_ext stores a copy, so this one still has to be freed here.
  X509_EXTENSION_free(Ext);
}

TCert MakeCert(EVP_PKEY* Key, const char* CommonName, X509* Issuer, EVP_PKEY* IssuerKey, long Serial, bool Ca,
               const char* AltNames) {
  TCert C(X509_new());
  Check(C != nullptr, "certificate");
  // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(C.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(C.get()), Serial);
  // Valid from an hour ago until seven days from now, so a slightly slow clock still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(C.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(C.get()), 7L * 24 * 3600);
  X509_set_pubkey(C.get(), Key);
  X509_NAME* Name = X509_get_subject_name(C.get());
  X509_NAME_add_entry_by_txt(Name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Korvane tests"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(CommonName), -1, -1, 0);
  // Without an Issuer the certificate names itself as issuer, and the caller must then pass its
  // own key as IssuerKey.
  X509* IssuerCert = Issuer ? Issuer : C.get();
  X509_set_issuer_name(C.get(), X509_get_subject_name(IssuerCert));
  if (Ca) {
    AddExtension(C.get(), IssuerCert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(C.get(), IssuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(C.get(), IssuerCert, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(C.get(), IssuerCert, NID_key_usage, "critical,digitalSignature");
    AddExtension(C.get(), IssuerCert, NID_ext_key_usage, "serverAuth");
    // AltNames is read only on this branch, so the CA can pass null.
    AddExtension(C.get(), IssuerCert, NID_subject_alt_name, AltNames);
  }
  AddExtension(C.get(), IssuerCert, NID_subject_key_identifier, "hash");
  // Signing comes last because the signature covers the names, dates, key and extensions set
  // above.
  Check(X509_sign(C.get(), IssuerKey, EVP_sha256()) > 0, "signature");
  return C;
}

std::string Pem(X509* Cert) {
  BIO* B = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(B, Cert);
  char* Data = nullptr;
  const long Size = BIO_get_mem_data(B, &Data);
  // Data points into the BIO's own memory, so the text is copied before the BIO is freed.
  std::string Out(Data, static_cast<size_t>(Size));
  BIO_free(B);
  return Out;
}

std::string Pem(EVP_PKEY* Key) {
  BIO* B = BIO_new(BIO_s_mem());
  // With no cipher given, the private key is written unencrypted and loads without a passphrase.
  PEM_write_bio_PrivateKey(B, Key, nullptr, nullptr, 0, nullptr, nullptr);
  char* Data = nullptr;
  const long Size = BIO_get_mem_data(B, &Data);
  std::string Out(Data, static_cast<size_t>(Size));
  BIO_free(B);
  return Out;
}

}  // namespace

const TTestCertificates& TestCertificates(const std::string& Folder) {
  static TTestCertificates Made = [&] {
    TTestCertificates T;
    TKey CaKey = NewKey();
    TCert Ca = MakeCert(CaKey.get(), "Korvane test CA", nullptr, CaKey.get(), 1, true, nullptr);
    TKey ServerKey = NewKey();
    // Serial numbers differ (1, 2, 3) because issuer and serial together identify a certificate.
    TCert Server =
        MakeCert(ServerKey.get(), "127.0.0.1", Ca.get(), CaKey.get(), 2, false, "IP:127.0.0.1,DNS:localhost");
    TKey WrongKey = NewKey();
    TCert Wrong =
        MakeCert(WrongKey.get(), "wrong-host.invalid", Ca.get(), CaKey.get(), 3, false, "DNS:wrong-host.invalid");
    T.CaPem = Pem(Ca.get());
    T.ServerCertPem = Pem(Server.get());
    T.ServerKeyPem = Pem(ServerKey.get());
    T.WrongHostCertPem = Pem(Wrong.get());
    T.WrongHostKeyPem = Pem(WrongKey.get());
    return T;
  }();
  // The certificates are made once; the CA file goes into each caller's
  // folder, which may be a test's temporary folder removed after it.
  Made.CaFile = Folder + "/korvane-test-ca.pem";
  // The temporary stream closes at the end of this statement, so the file is written out before
  // the caller gets the path. Made is shared, so references from earlier calls now show this
  // CaFile too.
  std::ofstream(Made.CaFile, std::ios::binary) << Made.CaPem;
  return Made;
}

// The signature check of a 50 MB update download (SHA-256 over the file,
// an EC P-256 key made here).
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/updater/UpdateSignature.h"

namespace {

// Times VerifyFileSignature on a 50 MB file of pseudo-random bytes. TSignedFile writes the file
// and its detached signature to a temporary folder, keeps the public key as PEM text and removes
// the folder when destroyed. Making the key and signing happen in its constructor, outside the
// measured loop.
struct TSignedFile {
  std::string Folder, File, Signature, PublicPem;
  TSignedFile() {
    Folder = (std::filesystem::temp_directory_path() / "korvane-bench-signature").string();
    std::filesystem::create_directories(Folder);
    File = Folder + "/update";
    Signature = File + ".sig";
    std::string Bytes(50u << 20, '\0');
    // The fixed seed gives the same bytes on every run, while the key and so the signature are
    // new.
    std::mt19937 Random(7);
    for (char& C : Bytes) C = static_cast<char>(Random());
    std::ofstream(File, std::ios::binary) << Bytes;
    EVP_PKEY* Key = EVP_EC_gen("P-256");
    EVP_MD_CTX* Ctx = EVP_MD_CTX_new();
    size_t Length = 0;
    EVP_DigestSignInit(Ctx, nullptr, EVP_sha256(), nullptr, Key);
    EVP_DigestSignUpdate(Ctx, Bytes.data(), Bytes.size());
    // Without a buffer this call only reports the largest possible size. The second call signs and
    // sets the real length, which can be shorter for ECDSA, hence the resize.
    EVP_DigestSignFinal(Ctx, nullptr, &Length);
    std::string Sig(Length, '\0');
    EVP_DigestSignFinal(Ctx, reinterpret_cast<unsigned char*>(Sig.data()), &Length);
    Sig.resize(Length);
    std::ofstream(Signature, std::ios::binary) << Sig;
    BIO* Bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(Bio, Key);
    char* Data = nullptr;
    const long N = BIO_get_mem_data(Bio, &Data);
    // Data points into the BIO's own memory, so the text is copied before BIO_free.
    PublicPem.assign(Data, static_cast<size_t>(N));
    BIO_free(Bio);
    EVP_MD_CTX_free(Ctx);
    EVP_PKEY_free(Key);
  }
  ~TSignedFile() {
    std::error_code Ec;
    std::filesystem::remove_all(Folder, Ec);
  }
};

void BM_VerifySignature50MB(benchmark::State& State) {
  // The library may call this function several times to settle the iteration count; static keeps
  // one signed file for them all.
  static TSignedFile F;
  for (auto _ : State) {
    std::string Error;
    const bool Ok = VerifyFileSignature(F.File, F.Signature, F.PublicPem, Error);
    if (!Ok) State.SkipWithError(Error.c_str());
    benchmark::DoNotOptimize(Ok);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * (50 << 20));
}
BENCHMARK(BM_VerifySignature50MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

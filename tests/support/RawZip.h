#pragma once
// An archive made with libzip itself, so that a test can hold in it what our
// writer never writes: hostile names, links and entries without file-type bits.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct TRawZipEntry {
  std::string Name;
  std::string Data;
  mode_t Mode = S_IFREG | 0644;
};

// Writes the entries, in order, as the archive Path (replaced if it exists).
inline std::string WriteRawZip(const std::string& Path, const std::vector<TRawZipEntry>& Entries) {
  int Err = 0;
  zip_t* Z = zip_open(Path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &Err);
  EXPECT_NE(Z, nullptr);
  if (!Z) return Path;
  for (const TRawZipEntry& E : Entries) {
    void* Copy = std::malloc(E.Data.size() + 1);
    std::memcpy(Copy, E.Data.data(), E.Data.size());
    zip_source_t* S = zip_source_buffer(Z, Copy, E.Data.size(), 1);
    const zip_int64_t I = zip_file_add(Z, E.Name.c_str(), S, ZIP_FL_ENC_RAW);
    EXPECT_GE(I, 0) << E.Name;
    zip_file_set_external_attributes(Z, static_cast<zip_uint64_t>(I), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(E.Mode) << 16);
  }
  EXPECT_EQ(zip_close(Z), 0);
  return Path;
}

// Protected storage of secrets (password boxes and password settings) in
// settings files: AES-256-GCM with a random key of the user's, kept in a
// file only the user may read, never in the data folder.
//
// API note
// - ProtectText(Plain, KeyFile) gives "KVP1:" + base64(nonce, cipher text,
//   tag); the key file (32 random bytes, mode 0600, its folder 0700) is made
//   on first use.
// - IsProtectedText tells the stored form from plain text by the prefix.
// - UnprotectText gives the plain text back; a value without the prefix
//   (written by an older version) is returned as it is, so the caller can
//   use it and store it protected next time.
// - Failures (a key file that cannot be made or read, a damaged or foreign
//   value) give false with a message, never a partly decoded text.
// The window layer passes ProtectedTextKeyFile() of platform/sys.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kProtectedTextPrefix = "KVP1:";

bool IsProtectedText(std::string_view Stored);

// Plain -> stored form. False (Error set) when the key cannot be had.
bool ProtectText(std::string_view Plain, const std::string& KeyFile, std::string& Stored, std::string* Error = nullptr);

// Stored form -> plain text; plain text -> itself. False (Error set) when a
// protected value cannot be opened with this user's key.
bool UnprotectText(std::string_view Stored, const std::string& KeyFile, std::string& Plain,
                   std::string* Error = nullptr);

#pragma once
// The check of a downloaded update: a detached signature over the whole
// file (SHA-256, RSA or EC key), made by the publisher's private key and
// checked with its public key (PEM).

#include <string>

// True when Signature (the bytes of the ".sig" file) is a valid signature of
// the file's bytes under the key; otherwise false with the reason in Error
// (no key, a key that cannot be read, a file that cannot be read, a
// signature that does not match).
bool VerifyFileSignature(const std::string& File, const std::string& SignatureFile, const std::string& PublicKeyPem,
                         std::string& Error);

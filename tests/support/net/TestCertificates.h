// Certificates for the local TLS test servers, made when a test program
// first asks for them (OpenSSL, EC P-256 keys): a test CA, a server
// certificate signed by it for 127.0.0.1 and "localhost", and one signed by
// it for another host name only. The CA is written to a PEM file that the
// tests give the transfers as their extra trusted certificates.
#pragma once

#include <string>

struct TTestCertificates {
  std::string CaPem;          // the test CA's certificate
  std::string CaFile;         // the same, as a file
  std::string ServerCertPem;  // for 127.0.0.1 and localhost
  std::string ServerKeyPem;
  std::string WrongHostCertPem;  // for "wrong-host.invalid" only
  std::string WrongHostKeyPem;
};

// Made once per test program; each call writes the CA file into Folder (a
// private temporary folder) and CaFile names that copy.
const TTestCertificates& TestCertificates(const std::string& Folder);

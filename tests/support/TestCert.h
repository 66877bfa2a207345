#pragma once
#include <string>
#include <vector>

// Writes a fresh self-signed certificate for `commonName` (also as its DNS name) and its key as PEM files.
bool makeSelfSignedCert(const std::string& commonName, const std::string& certPath, const std::string& keyPath);
// The same with the subjectAltName DNS names given apart (none: no subjectAltName at all).
bool makeSelfSignedCert(const std::string& commonName, const std::vector<std::string>& dnsNames,
                        const std::string& certPath, const std::string& keyPath);

#pragma once
#include <string>

// Writes a fresh self-signed certificate for `commonName` (also as its DNS name) and its key as PEM files.
bool MakeSelfSignedCert(const std::string& commonName, const std::string& certPath, const std::string& keyPath);

/*
 * Creates an RSA key and a certificate signed with that same key through OpenSSL, then writes both
 * as PEM files. The short overload passes its name on as the single DNS name, so the work is done
 * in the longer one. A failed signature or file write makes the result false, but the code still
 * runs on to release both objects.
 */
#include "TestCert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

bool makeSelfSignedCert(const std::string& cn, const std::string& certPath, const std::string& keyPath)
{
    return makeSelfSignedCert(cn, {cn}, certPath, keyPath);
}

bool makeSelfSignedCert(const std::string& cn, const std::vector<std::string>& dnsNames, const std::string& certPath,
                        const std::string& keyPath)
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    if (!key)
        return false;
    X509* x = X509_new();
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 30);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1,
                               0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    std::string san;
    // Names a and b give "DNS:a,DNS:b", the list form that the extension parser takes.
    for (const std::string& dns : dnsNames)
        san += (san.empty() ? "DNS:" : ",DNS:") + dns;
    if (!san.empty()) {
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, san.c_str())) {
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    bool ok = X509_sign(x, key, EVP_sha256()) > 0;
    if (FILE* f = std::fopen(certPath.c_str(), "wb")) {
        ok = ok && PEM_write_X509(f, x);
        std::fclose(f);
    } else {
        ok = false;
    }
    if (FILE* f = std::fopen(keyPath.c_str(), "wb")) {
        ok = ok && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
    } else {
        ok = false;
    }
    X509_free(x);
    EVP_PKEY_free(key);
    return ok;
}

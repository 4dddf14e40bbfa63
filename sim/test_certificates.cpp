/*
 * Makes a new certificate authority and a server certificate with OpenSSL, and writes them as PEM
 * files together with the server key. Both keys are fresh P-256 keys. makeCertificate builds and
 * signs one certificate: first a self-signed authority, then a server certificate that the
 * authority's key signs and that names every given host. The Key and Cert holders free the OpenSSL
 * objects on every return path.
 */
#include "sim/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace sorvikan::sim {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// The extension is parsed from a config string such as "critical,CA:TRUE", with issuer and subject
// set and no config database, and then appended. X509_add_ext stores a copy, so the local
// extension is freed whether or not adding worked.
bool addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    const bool ok = ext && X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for subject, signed by issuerKey (the issuer's name taken from issuer, or from
// the certificate itself when issuer is null).
Cert makeCertificate(const std::string& subject, long serial, EVP_PKEY* key, X509* issuer,
                     EVP_PKEY* issuerKey, const std::vector<std::pair<int, std::string>>& exts) {
    Cert cert(X509_new());
    if (!cert) return nullptr;
    X509* c = cert.get();
    // Version value 2 means X.509 v3, which extensions need. The validity runs from 3600 s before
    // now to 172,800 s (two days) after. Each && step runs only if every step before it succeeded.
    bool ok = X509_set_version(c, 2) && ASN1_INTEGER_set(X509_get_serialNumber(c), serial) &&
              X509_gmtime_adj(X509_getm_notBefore(c), -3600) &&
              X509_gmtime_adj(X509_getm_notAfter(c), 2 * 24 * 3600) && X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    // A length of -1 makes OpenSSL take the subject's length from its terminating zero.
    ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                          reinterpret_cast<const unsigned char*>(subject.c_str()),
                                          -1, -1, 0);
    // Without an issuer, the certificate names itself as issuer, which makes it self-signed.
    ok = ok && X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    for (const auto& [nid, value] : exts)
        ok = ok && addExtension(c, issuer ? issuer : c, nid, value);
    // X509_sign returns the signature's size, so only a positive result counts as signed.
    ok = ok && X509_sign(c, issuerKey, EVP_sha256()) > 0;
    return ok ? std::move(cert) : nullptr;
}

bool writePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    // Writes the certificate, or the private key when cert is null, unencrypted (no cipher, no
    // password). fclose must succeed too, since buffered data is written there.
    bool ok = cert ? PEM_write_X509(file, cert) != 0
                   : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) != 0;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

bool writeTestCertificates(const std::filesystem::path& folder,
                           const std::vector<std::string>& hosts, TestCertificates& out,
                           std::string& error) {
    Key caKey(EVP_EC_gen("P-256")), serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey) {
        error = "cannot make keys";
        return false;
    }
    // The authority gets serial 1 and the server serial 2; the authority signs itself with its own
    // key.
    Cert ca = makeCertificate("Sorvi-kan test authority", 1, caKey.get(), nullptr, caKey.get(),
                              {{NID_basic_constraints, "critical,CA:TRUE"},
                               {NID_key_usage, "critical,keyCertSign,cRLSign"}});
    std::string names;
    // For the hosts "a.test" and "*.a.test" this gives "DNS:a.test,DNS:*.a.test".
    for (const std::string& host : hosts) names += (names.empty() ? "DNS:" : ",DNS:") + host;
    // The server certificate is made only when the authority exists and hosts is not empty. Its
    // common name is the first host.
    Cert server = ca && !hosts.empty()
                      ? makeCertificate(hosts.front(), 2, serverKey.get(), ca.get(), caKey.get(),
                                        {{NID_basic_constraints, "critical,CA:FALSE"},
                                         {NID_ext_key_usage, "serverAuth"},
                                         {NID_subject_alt_name, names}})
                      : nullptr;
    if (!ca || !server) {
        error = "cannot make the certificates";
        return false;
    }
    // The paths are set before writing, so after a write failure out may name files that are
    // missing or half written.
    out.authority = folder / "ca.pem";
    out.certificate = folder / "server.pem";
    out.key = folder / "server-key.pem";
    if (!writePem(out.authority, ca.get(), nullptr) ||
        !writePem(out.certificate, server.get(), nullptr) ||
        !writePem(out.key, nullptr, serverKey.get())) {
        error = "cannot write the certificates into " + folder.string();
        return false;
    }
    return true;
}

std::vector<std::string> standInHostNames(const std::string& siteDomain) {
    // The item servers (page.auctions..., page3.auctions...) lie two levels below the domain.
    return {siteDomain, "*." + siteDomain, "*.auctions." + siteDomain};
}

}  // namespace sorvikan::sim

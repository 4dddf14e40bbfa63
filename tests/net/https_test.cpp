/*
 * Checks that an HTTPS request for a host under a routed domain reaches a local TLS server at a
 * loopback address, and that the certificate is accepted only when it is supplied as the CA file.
 * writeCertificate builds a self-signed certificate for the host name and writes it and its key to
 * a temporary folder. An httplib SSL server then serves them on a free loopback port from a second
 * thread. Each case opens a fresh InternetSession whose route sends the test domain to that port,
 * and makes a request either by URL or by host and port 443.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <fstream>

#include "loopback_server.h"
#include "net/http_client.h"
#include "net/internet_session.h"
#include "net/temp_folder.h"

namespace sorvikan::net {
namespace {

namespace fs = std::filesystem;

// A self-signed certificate for one host name and its key, written as PEM files.
bool writeCertificate(const std::string& hostName, const fs::path& certFile,
                      const fs::path& keyFile) {
    // A P-256 EC key is generated and the certificate object allocated; if either fails, every
    // later step is skipped but the frees below still run.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        // Version value 2 is X.509 v3, which the extensions added below require.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago to a day ahead, so small clock differences cannot make it not yet
        // valid.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(hostName.c_str()), -1, -1,
                                   0);
        // Issuer equals subject, making the certificate self-signed.
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // Issuer and subject certificate are both this one, so the extensions are built against
        // itself.
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // The subject alternative name carries the host name for host checking, and the critical
        // CA flag lets the same certificate serve as the trust anchor in caFile.
        for (auto [nid, value] :
             {std::pair{NID_subject_alt_name, "DNS:" + hostName},
              std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
            ok = ok && ext && X509_add_ext(cert, ext, -1);
            // X509_add_ext keeps its own copy, so the extension is freed each round whether or not
            // it was added.
            X509_EXTENSION_free(ext);
        }
        // Signing comes last, after every field and extension, because the signature covers them.
        ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        FILE* c = std::fopen(certFile.c_str(), "w");
        FILE* k = std::fopen(keyFile.c_str(), "w");
        ok = c && k && PEM_write_X509(c, cert) &&
             PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
        // Each file is closed even when the other failed to open or a write failed.
        if (c) std::fclose(c);
        if (k) std::fclose(k);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

TEST(Https, SiteHostOverTlsThroughConnectTo) {
    std::string error;
    auto folder = TempFolder::create(error);
    ASSERT_TRUE(folder) << error;
    fs::path certFile = folder->path() / "cert.pem", keyFile = folder->path() / "key.pem";
    ASSERT_TRUE(writeCertificate("secure.sorvikan.test", certFile, keyFile));

    httplib::SSLServer server(certFile.c_str(), keyFile.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
        // Echoing the Host header shows which host name the client sent, rather than the loopback
        // address it connected to.
        res.set_content("hello " + req.get_header_value("Host"), "text/plain");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    // The destructor stops the server and joins the thread even when an ASSERT below returns
    // early.
    struct Stop {
        httplib::SSLServer& server;
        std::thread& thread;
        ~Stop() {
            server.stop();
            thread.join();
        }
    } stop{server, thread};

    struct Case {
        const char* name;
        bool trusted;
        bool byPort;  // port 443 without a scheme
    };
    for (Case c : {Case{"address", true, false}, Case{"port 443", true, true},
                   Case{"untrusted", false, false}}) {
        SCOPED_TRACE(c.name);
        SessionOptions options;
        options.waitTimeout = std::chrono::seconds(5);
        options.route.target = "127.0.0.1:" + std::to_string(port);
        // Host names under this domain go to the loopback target instead of being resolved.
        options.route.domains = {"sorvikan.test"};
        // Without our certificate the default store is used, which must refuse it.
        if (c.trusted) options.caFile = certFile.string();
        InternetSession session(options, {}, nullptr);
        HttpClient client(session, "user");
        bool ok = c.byPort ? client.get("secure.sorvikan.test", "/hello", 443)
                           : client.getUrl("https://secure.sorvikan.test/hello");
        EXPECT_EQ(ok, c.trusted) << client.lastError().detail;
        if (c.trusted) {
            EXPECT_EQ(client.body(), "hello secure.sorvikan.test");
            // Even the case that asked by port 443 is reported as an https URL without a port.
            EXPECT_EQ(client.finalAddress(), "https://secure.sorvikan.test/hello");
        } else {
            EXPECT_EQ(client.lastError().kind, HttpErrorKind::Connect);
        }
    }
}

}  // namespace
}  // namespace sorvikan::net

#pragma once

// Certificates for serving the stand-in site over https in tests and benchmarks: a certificate
// authority made on the spot and a server certificate it signs for the site's host names. The
// program trusts the authority through its "CaFile" setting; nothing is installed anywhere.

#include <filesystem>
#include <string>
#include <vector>

namespace sorvikan::sim {

struct TestCertificates {
    std::filesystem::path authority;    // the authority's certificate (PEM), for CaFile
    std::filesystem::path certificate;  // the server's certificate (PEM)
    std::filesystem::path key;          // the server's private key (PEM)
};

// Writes ca.pem, server.pem and server-key.pem into folder (which must exist). The server
// certificate names every host in hosts (a name may start with "*." for one level of any
// names) and is valid from an hour ago for two days. False with a reason in error on failure.
bool writeTestCertificates(const std::filesystem::path& folder,
                           const std::vector<std::string>& hosts, TestCertificates& out,
                           std::string& error);

// The host names of the stand-in site under the default settings and its numbered item servers.
std::vector<std::string> standInHostNames(const std::string& siteDomain);

}  // namespace sorvikan::sim

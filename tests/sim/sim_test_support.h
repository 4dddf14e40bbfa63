#pragma once

// A stand-in site on a free loopback port for one test, stopped when the test ends.

#include <memory>
#include <string>

#include <httplib.h>

#include "core/site_config.h"
#include "sim/page_families.h"
#include "sim/site_server.h"

namespace sorvikan::sim::testing {

class RunningSite {
public:
    explicit RunningSite(core::SiteConfig site = {}) : m_server(std::move(site)) {
        registerPageFamilies(m_server);
        std::string error;
        m_started = m_server.start("127.0.0.1", 0, &error);
    }
    ~RunningSite() { m_server.stop(); }

    bool started() const { return m_started; }
    SiteServer& server() { return m_server; }
    int port() const { return m_server.port(); }

    // A client that talks to the stand-in with the given Host header.
    httplib::Result get(const std::string& host, const std::string& path) {
        httplib::Client client("127.0.0.1", port());
        client.set_read_timeout(10, 0);
        return client.Get(path.c_str(), httplib::Headers{{"Host", host}});
    }
    httplib::Result post(const std::string& host, const std::string& path, const std::string& body,
                         const std::string& type = "application/x-www-form-urlencoded") {
        httplib::Client client("127.0.0.1", port());
        client.set_read_timeout(10, 0);
        return client.Post(path.c_str(), httplib::Headers{{"Host", host}}, body, type.c_str());
    }

private:
    SiteServer m_server;
    bool m_started = false;
};

}  // namespace sorvikan::sim::testing

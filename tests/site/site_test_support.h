#pragma once

// Saved pages and a loopback site for the page readers and the site jobs.

#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/atomic_file.h"
#include "core/ole_date.h"
#include "net/cancel_signal.h"
#include "net/connection_info.h"
#include "net/euc_to_sjis.h"
#include "net/http_client.h"
#include "net/internet_session.h"
#include "net/session_client_factory.h"

namespace sorvikan::site::testing {

// A page of tests/data/pages as the site serves it (EUC-JP), converted as the client does.
inline std::string loadPage(const std::string& name) {
    std::string bytes, error;
    const auto path = std::filesystem::path(SORVIKAN_TEST_DATA) / "pages" / name;
    EXPECT_TRUE(core::readWholeFile(path, bytes, error)) << path << ": " << error;
    return net::EucToSjis(bytes);
}

// Text as the site sends it, for pages written in the tests.
inline std::string eucJp(std::string_view utf8) {
    iconv_t cd = iconv_open("EUC-JP", "UTF-8");
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* to = out.data();
    std::size_t inLeft = utf8.size(), outLeft = out.size();
    const bool ok = cd != reinterpret_cast<iconv_t>(-1) &&
                    iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1);
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    EXPECT_TRUE(ok) << utf8;
    out.resize(out.size() - outLeft);
    return out;
}

// 2026-12-20 12:00 local time: the end dates of the saved pages fall across the new year.
inline core::OleDate december() {
    return core::OleDate::fromParts(2026, 12, 20, 12, 0, 0);
}

// Clients on one session whose site hosts all go to a loopback server.
class LoopbackClients : public net::HttpClientFactory {
public:
    explicit LoopbackClients(int port) {
        net::SessionOptions options;
        options.route.target = "127.0.0.1:" + std::to_string(port);
        options.route.domains = {"sorvikan.test", "example.org"};
        options.waitTimeout = std::chrono::seconds(5);
        options.exchangeTimeout = std::chrono::seconds(10);
        m_session =
            std::make_unique<net::InternetSession>(options, std::filesystem::path(), nullptr);
        m_factory = std::make_unique<net::SessionClientFactory>(*m_session);
    }

    std::shared_ptr<net::HttpClient> createClient(const std::string& userKey,
                                                  net::CancelSignal& cancel) override {
        return m_factory->createClient(userKey, cancel);
    }

private:
    std::unique_ptr<net::InternetSession> m_session;
    std::unique_ptr<net::SessionClientFactory> m_factory;
};

}  // namespace sorvikan::site::testing

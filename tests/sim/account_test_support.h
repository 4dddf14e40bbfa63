#pragma once

// The program's side of the account pages: the engine's own HTTP client and cookie jar talking
// to a running stand-in, and the form reading the program's login and bid jobs do, so a test
// sees the pages exactly as the program will.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/cp932.h"
#include "core/cp932_literal.h"
#include "core/md5.h"
#include "core/site_addresses.h"
#include "net/cookie_jar.h"
#include "net/euc_to_sjis.h"
#include "net/http_client.h"
#include "net/internet_session.h"
#include "net/page_fetch.h"
#include "net/temp_folder.h"
#include "sim/site_state.h"
#include "sim_test_support.h"
#include "site/page_cursor.h"
#include "site/page_text.h"

namespace sorvikan::sim::testing::account {

using namespace sorvikan::core::literals;

// A raw EUC-JP page as UTF-8, for checks on answers taken with a plain httplib client.
inline std::string eucToUtf8(std::string_view euc) {
    return core::cp932::toUtf8(net::EucToSjis(euc));
}

inline bool contains(std::string_view page, std::string_view marker) {
    return page.find(marker) != std::string_view::npos;
}

// One user's program: a session routed to the stand-in, with the program's own cookie jar.
class ProgramSide {
public:
    // multiLogon off: the cookies live in libcurl's shared engine instead of the program's jar.
    ProgramSide(RunningSite& site, std::string userKey, bool multiLogon = true)
        : m_site(site), m_userKey(std::move(userKey)) {
        std::string error;
        m_scratch = net::TempFolder::create(error);
        EXPECT_TRUE(m_scratch) << error;
        net::SessionOptions options;
        options.waitTimeout = std::chrono::seconds(10);
        options.route.target = "127.0.0.1:" + std::to_string(site.port());
        options.route.domains = {site.server().site().siteDomain};
        options.multiLogon = multiLogon;
        m_session =
            std::make_unique<net::InternetSession>(options, m_scratch->path() / "dumps", &m_jar);
    }

    const core::SiteConfig& config() const { return m_site.server().site(); }
    net::CookieJar& jar() { return m_jar; }

    // Code page 932 text of a GET (redirections followed); nullopt when the fetch failed.
    std::optional<std::string> get(std::string_view address) {
        net::HttpClient client(*m_session, m_userKey);
        std::string text, error;
        if (!net::fetchTextByAddress(client, address, text, error)) return std::nullopt;
        m_lastAddress = client.finalAddress();
        return text;
    }
    std::optional<std::string> post(std::string_view address, std::string_view body) {
        auto parts = core::splitAddress(address);
        if (!parts) return std::nullopt;
        net::HttpClient client(*m_session, m_userKey);
        std::string text, error;
        if (!net::fetchTextByPost(client, parts->host, parts->object, parts->port, body, text,
                                  error))
            return std::nullopt;
        m_lastAddress = client.finalAddress();
        return text;
    }
    const std::string& lastAddress() const { return m_lastAddress; }

    // The login job's steps: the form, the hash, the answer page (or nullopt when the form
    // could not be read or a request failed).
    std::optional<std::string> login(const std::string& userId, const std::string& password) {
        auto form = get(core::loginUrl(config()));
        if (!form) return std::nullopt;
        std::string action = valueAfter(*form, "action=\"", "\"");
        std::string u = fieldValue(*form, "name=\".u\"");
        std::string challenge = fieldValue(*form, "name=\".challenge\"");
        if (action.empty() || u.empty() || challenge.empty()) return std::nullopt;
        return post(action, loginBody(userId, challengeHashOf(password, challenge), u, challenge));
    }

    std::string loginBody(const std::string& userId, const std::string& hash, const std::string& u,
                          const std::string& challenge) const {
        return "login=" + site::UrlEncode(userId) + "&passwd=" + hash + "&.u=" + u +
               "&.challenge=" + challenge + "&.done=" +
               site::UrlEncode("http://" + config().myStatusHost + "/jp/show/mystatus") +
               "&.tries=1&.src=&.md5=1&.hash=1&.js=1&.last=&promo=&.intl=jp&.bypass=&.partner="
               "&.persistent=&.save=1&.v=0&.yplus=&.emailCode=&pkg=&stepid=&.ev=&hasMsgr=0"
               "&.chkP=Y&.pd=&.protoctl=";
    }

    static std::string challengeHashOf(const std::string& password, const std::string& challenge) {
        return core::md5Hex(core::md5Hex(password) + challenge);
    }

    // The text after the first open marker up to the close marker; empty when missing.
    static std::string valueAfter(std::string_view page, std::string_view open,
                                  std::string_view close) {
        auto start = page.find(open);
        if (start == std::string_view::npos) return {};
        start += open.size();
        auto end = page.find(close, start);
        if (end == std::string_view::npos) return {};
        return std::string(page.substr(start, end - start));
    }
    // The login job's field reading: the value runs up to a double quote, space or line feed.
    static std::string fieldValue(std::string_view page, std::string_view nameMarker) {
        auto at = page.find(nameMarker);
        if (at == std::string_view::npos) return {};
        auto value = page.find("value=\"", at);
        if (value == std::string_view::npos) return {};
        value += 7;
        auto end = page.find_first_of("\" \n", value);
        if (end == std::string_view::npos) return {};
        return std::string(page.substr(value, end - value));
    }

private:
    RunningSite& m_site;
    std::string m_userKey;
    std::unique_ptr<net::TempFolder> m_scratch;
    net::CookieJar m_jar;
    std::unique_ptr<net::InternetSession> m_session;
    std::string m_lastAddress;
};

// The confirmation form as the bid job reads it from the preview page.
struct ConfirmForm {
    std::string action;
    // Partial, itemStyles, ItemID, login, cc, Quantity, Bid, bidType, a, u.
    std::string values[10];

    std::string body() const {
        static constexpr const char* kNames[] = {"Partial",  "itemStyles", "ItemID",  "login", "cc",
                                                 "Quantity", "Bid",        "bidType", "a",     "u"};
        std::string out;
        for (int i = 0; i < 10; ++i) out += std::string(i ? "&" : "") + kNames[i] + "=" + values[i];
        return out;
    }
};

inline std::optional<ConfirmForm> readConfirmForm(std::string_view page) {
    static constexpr const char* kNames[] = {"Partial",  "itemStyles", "ItemID",  "login", "cc",
                                             "Quantity", "Bid",        "bidType", "a",     "u"};
    site::PageCursor cursor(page, true);
    ConfirmForm form;
    if (!cursor.Find("<FORM", true) || !cursor.Between("ACTION=\"", "\"", form.action))
        return std::nullopt;
    for (int i = 0; i < 10; ++i) {
        if (!cursor.Find("NAME=\"" + std::string(kNames[i]) + "\"", true) ||
            !cursor.Between("VALUE=\"", "\"", form.values[i]))
            return std::nullopt;
    }
    for (int required : {2, 3, 5, 6, 8})
        if (form.values[required].empty()) return std::nullopt;
    if (!core::splitAddress(form.action)) return std::nullopt;
    return form;
}

// The bid form as the bid job reads it from an item page.
struct BidForm {
    std::string action, challenge, bidType;

    // The body the bid job posts, with the password as it comes (the job encodes nothing).
    std::string body(const std::string& auctionId, const std::string& userId,
                     const std::string& amount, const std::string& password) const {
        return ".challenge=" + challenge + "&ItemID=" + auctionId + "&itemStyles=&login=" + userId +
               "&cc=jp&md5=&Quantity=1&Bid=" + amount + "&passwd=" + password +
               "&bidType=" + bidType;
    }
};

inline std::optional<BidForm> readBidForm(std::string_view page) {
    site::PageCursor cursor(page, true);
    BidForm form;
    if (!cursor.Find("BIDDER ACTION BOX", true) || !cursor.Find("<FORM", true) ||
        !cursor.Between("ACTION=\"", "\"", form.action) ||
        !cursor.Find("name=\".challenge\"", true) ||
        !cursor.Between("value=\"", "\"", form.challenge) ||
        !cursor.Find("NAME=\"bidType\"", true) || !cursor.Between("VALUE=\"", "\"", form.bidType))
        return std::nullopt;
    if (form.action.empty() || form.challenge.empty() || form.bidType.empty() ||
        !core::splitAddress(form.action))
        return std::nullopt;
    return form;
}

// What one run of the bid job saw; a page is missing where the job stopped.
struct BidRun {
    std::optional<std::string> preview;
    std::optional<std::string> final;
};

inline BidRun runBidJob(ProgramSide& program, const std::string& auctionId,
                        const std::string& userId, int amount, const std::string& password) {
    BidRun run;
    auto item = program.get(core::itemPageUrl(program.config(), auctionId, 0));
    if (!item) return run;
    auto form = readBidForm(*item);
    if (!form) return run;
    run.preview =
        program.post(form->action, form->body(auctionId, userId, std::to_string(amount), password));
    if (!run.preview) return run;
    auto confirm = readConfirmForm(*run.preview);
    if (!confirm) return run;
    run.final = program.post(confirm->action, confirm->body());
    return run;
}

// Accounts and auctions the account pages' tests start from: two bidders and a seller; every
// auction runs for two days from a start price of 1,000 yen unless a test changes it.
inline SiteData accountCatalogue(WallMicros now, int auctions = 4) {
    SiteData data;
    data.users["taro"] = User{"taro", "tar0-pass"};
    data.users["hanako"] = User{"hanako", "h&na ko%"};
    data.users["seller1"] = User{"seller1", "sell-pass"};
    data.sellers["seller1"] = Seller{"seller1", 12, 12, 0, false, false};
    for (int i = 1; i <= auctions; ++i) {
        Auction auction;
        auction.id = "x" + std::to_string(1000 + i);
        auction.title = "テスト商品 " + std::to_string(i);
        auction.sellerId = "seller1";
        auction.startPrice = 1000;
        auction.currentPrice = 1000;
        auction.endTime = now + 2 * 24 * 3600 * kMicrosPerSecond;
        data.auctions[auction.id] = auction;
    }
    return data;
}

// A site started with accountCatalogue.
class AccountSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(site.started());
        site.server().setCatalogue(accountCatalogue(now()));
    }
    WallMicros now() { return site.server().state().clock().now(); }
    SiteState& state() { return site.server().state(); }
    template <class F>
    decltype(auto) withData(F&& f) {
        return state().access(std::forward<F>(f));
    }
    Auction auction(const std::string& id) {
        return withData([&](SiteData& data) { return *data.findAuction(id); });
    }

    RunningSite site;
};

}  // namespace sorvikan::sim::testing::account

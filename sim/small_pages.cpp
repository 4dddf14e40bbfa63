// The small pages around the auction site: the public time page, and the product server's
// version file, category page and home page.

#include <ctime>
#include <vector>

#include "core/cp932.h"
#include "core/site_addresses.h"
#include "sim/page_families.h"
#include "sim/site_page.h"
#include "sim/site_paths.h"
#include "sim/site_server.h"

namespace sorvikan::sim {

namespace {

// A category page lists at most this many auctions. The scan stops once the limit is reached, so
// when more auctions match, only the first twenty in the iteration order of data.auctions appear.
constexpr std::size_t kMaxCategoryLinks = 20;

// Integer division drops the microseconds before gmtime_r reads whole seconds as UTC. For example,
// now = 1,500,000 gives second 1, "1970-01-01 00:00:01 UTC", which is 23 characters and fits the
// 64-byte buffer.
std::string utcClockText(WallMicros now) {
    std::time_t seconds = static_cast<std::time_t>(now / kMicrosPerSecond);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

// The time page is served at the path part of the configured time page address, with any query cut
// off: "/t.pl?x=1" gives "/t.pl". Without a '?', find returns npos and substr keeps the whole
// path. An address that cannot be split falls back to the fixed path.
std::string timePagePath(const core::SiteConfig& site) {
    auto parts = core::splitAddress(site.timePageUrl);
    if (!parts) return "/cgi-bin/timer.pl";
    std::string object = parts->object;
    return object.substr(0, object.find('?'));
}

void timePage(const PageRequest& request, httplib::Response& response) {
    // Short enough for a reader that takes one read of at most 1023 bytes.
    std::string page = "<HTML><HEAD><TITLE>Time</TITLE></HEAD><BODY><PRE>" +
                       utcClockText(request.state.clock().now()) + "</PRE></BODY></HTML>\n";
    // Marked no-cache so that each request gets the clock of that moment rather than a stored
    // copy.
    response.set_header("Cache-Control", "no-cache");
    response.set_content(std::move(page), "text/html");
}

void versionFile(const PageRequest& request, httplib::Response& response) {
    // The version is copied out inside access. An empty version leaves only the section header, so
    // the file then names no version.
    const std::string version =
        request.state.access([](const SiteData& data) { return data.latestVersion; });
    std::string text = "[LatestVersion]\r\n";
    if (!version.empty()) text += "Version=" + version + "\r\n";
    response.set_header("Cache-Control", "no-cache");
    response.set_content(std::move(text), "text/plain");
}

// The program names the categories in its own code page, percent-encoded byte by byte.
void categoryPage(const PageRequest& request, httplib::Response& response) {
    // Each parameter is converted from that code page to UTF-8 before it is compared with the
    // auctions' categories. An empty parameter puts no limit on its level.
    const std::string category1 = core::cp932::toUtf8(request.param("c1"));
    const std::string category2 = core::cp932::toUtf8(request.param("c2"));
    struct Link {
        std::string id;
        std::string title;
        int server;
    };
    std::vector<Link> links;
    const WallMicros now = request.state.clock().now();
    request.state.access([&](const SiteData& data) {
        for (const auto& [id, auction] : data.auctions) {
            if (links.size() >= kMaxCategoryLinks) break;
            // Deleted auctions and auctions ended by now are left out before the category filters
            // are applied.
            if (auction.deleted || auction.endedAt(now)) continue;
            if (!category1.empty() && auction.category1 != category1) continue;
            if (!category2.empty() && auction.category2 != category2) continue;
            links.push_back(Link{id, auction.title, auction.serverNumber});
        }
    });
    std::string page =
        "<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">"
        "<TITLE>カテゴリ</TITLE></HEAD><BODY>\n<p><small>";
    page += htmlEscape(category1);
    // The heading shows the first category, followed by "> second" only when a second category was
    // given.
    if (!category2.empty()) page += " &gt; " + htmlEscape(category2);
    page += "</small></p>\n<p><b>このカテゴリの注目オークション</b></p>\n<ul>\n";
    for (const auto& link : links) {
        // Each link points at the item page on the auction's own server number.
        page += "<li><a href=\"" + core::itemPageUrl(request.site, link.id, link.server) +
                "\" target=\"_blank\">" + htmlEscape(link.title) + "</a></li>\n";
    }
    // An empty result still gets one list item saying that no auction is running.
    if (links.empty()) page += "<li>開催中のオークションはありません。</li>\n";
    page += "</ul>\n</BODY></HTML>\n";
    response.set_header("Cache-Control", "no-cache");
    sendPage(response, page);
}

void productHome(const PageRequest&, httplib::Response& response) {
    sendPage(response,
             "<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">"
             "<TITLE>ソルビカン</TITLE></HEAD><BODY>\n<h1>ソルビカン</h1>\n"
             "<p>オークション入札支援ツール。</p>\n"
             "<p><a href=\"/download.html\">ダウンロード</a></p>\n</BODY></HTML>\n");
}

}  // namespace

// The time page goes on the time host at the configured path. The others go on the product host,
// where "/" and "/download.html" serve the same home page.
void registerSmallPages(SiteServer& server) {
    server.addPage(HostRole::TimePage, Method::Get, timePagePath(server.site()), timePage);
    server.addPage(HostRole::Product, Method::Get, "/sorvikan_version.ini", versionFile);
    server.addPage(HostRole::Product, Method::Get, "/category/myadv.cgi", categoryPage);
    server.addPage(HostRole::Product, Method::Get, "/", productHome);
    server.addPage(HostRole::Product, Method::Get, "/download.html", productHome);
}

}  // namespace sorvikan::sim

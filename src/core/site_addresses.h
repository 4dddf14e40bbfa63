#pragma once

// The site's addresses: how they are built from the host roles of SiteConfig, and how an
// auction or a seller is recognised in an address the user drops, pastes or shows in the
// browser pane. All text is engine text (CP932); every function here is pure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/site_config.h"

namespace sorvikan::core {

// An address split the way HTTP addresses split.
struct AddressParts {
    std::string scheme;  // lower case
    std::string user;
    std::string password;
    std::string host;    // as written; an IPv6 address keeps its brackets
    int port = 0;        // as written, else the scheme's default (0 when it has none)
    std::string object;  // path with query, never empty; the fragment is not part of it
};

// nullopt when the text is not an address: no "scheme://", an empty host, a bad port, or a
// control character or space anywhere.
std::optional<AddressParts> splitAddress(std::string_view text);

// --- Endpoints -------------------------------------------------------------------------------

// "http://" + item-page host + "/jp/auction/"; the numbered host when serverNumber is not 0.
std::string itemPagePrefix(const SiteConfig& site, int serverNumber);
std::string itemPageUrl(const SiteConfig& site, std::string_view auctionId, int serverNumber);
std::string bidHistoryUrl(const SiteConfig& site, std::string_view auctionId);
std::string itemReviewsUrl(const SiteConfig& site, std::string_view auctionId);
// The form body of a violation report on the item reviews page.
std::string violationReportBody(std::string_view auctionId);
std::string loginUrl(const SiteConfig& site);
std::string logoutUrl(const SiteConfig& site);
std::string myStatusUrl(const SiteConfig& site);
std::string sellerListingUrl(const SiteConfig& site, std::string_view sellerId);
std::string sellerPageUrl(const SiteConfig& site, std::string_view sellerId);
std::string sellerRatingUrl(const SiteConfig& site, std::string_view sellerId);
std::string siteCheckUrl(const SiteConfig& site);
// The product's home page on its own server.
std::string productHomeUrl(const SiteConfig& site);
// The product server's page of a category; category2 may be empty. The category texts are
// percent-encoded byte by byte.
std::string productCategoryUrl(const SiteConfig& site, std::string_view category1,
                               std::string_view category2);

// --- Recognition ---------------------------------------------------------------------------

struct AuctionUrlOutcome {
    enum class Kind {
        Auction,   // auctionId holds the ID
        SitePage,  // on the site but names no auction: a listing or search page
        NotOnSite,
        NotAnAddress,
    };
    Kind kind = Kind::NotAnAddress;
    std::string auctionId;

    // The text to show for a failure; empty for Auction and SitePage.
    std::string_view message() const;
};

AuctionUrlOutcome recognizeAuctionUrl(const SiteConfig& site, std::string_view text);

struct SellerUrlOutcome {
    enum class Kind { Seller, NotSellerPage, NotAnAddress };
    Kind kind = Kind::NotAnAddress;
    std::string sellerId;

    // The text to show for a failure; empty for Seller.
    std::string_view message() const;
};

SellerUrlOutcome recognizeSellerUrl(const SiteConfig& site, std::string_view text);

// The text shown when the browser pane is asked to add one of the program's own pages.
std::string_view alreadyAddedMessage();

// --- Item page servers ---------------------------------------------------------------------

struct LearnedServer {
    int serverNumber = 0;
    std::string pagePrefix;  // the final address up to and including its last "/"
};

// What the final address of an item page request (after redirections) teaches about the
// numbered page server; nullopt when it teaches nothing.
std::optional<LearnedServer> learnServer(std::string_view finalAddress);

// --- Auction links in list pages -------------------------------------------------------------

struct AuctionLink {
    int serverNumber = 0;  // 0 when the link names the plain item-page host
    std::string auctionId;
    friend bool operator==(const AuctionLink&, const AuctionLink&) = default;
};

// "." + SiteTopHost + "/jp/auction/": the part every auction link holds, whether it points at a
// numbered or the plain item-page host.
std::string itemLinkTail(const SiteConfig& site);

// The auction a link's href value points at; nullopt when it is no auction link.
std::optional<AuctionLink> auctionLinkFromHref(const SiteConfig& site, std::string_view href);

// Every auction link of a page, in page order: lower-case anchors written <a href="...">.
std::vector<AuctionLink> findAuctionLinks(const SiteConfig& site, std::string_view page);

}  // namespace sorvikan::core

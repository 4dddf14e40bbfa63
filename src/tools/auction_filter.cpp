#include "tools/auction_filter.h"

#include <cstdio>
#include <utility>

#include "core/auc_item.h"
#include "core/person_list.h"
#include "core/settings.h"

namespace sorvikan::tools {
namespace {

// Entry names below a section nest with '/', the separator the settings stores use for groups:
// the expression "IncKeyword" keeps its group count in "<section>/IncKeyword" as NumKeywords,
// its first group in "<section>/IncKeyword/Keyword001" as NumWords and Word001, Word002...
std::string numbered(std::string_view format, int n) {
    // The formats used here are a short prefix plus one int, which fits in 32 bytes. snprintf
    // would cut anything longer rather than overrun the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, std::string(format).c_str(), n);
    return buffer;
}

std::string child(std::string_view parent, std::string_view name) {
    // For example, child("Filter", "IncKeyword") gives "Filter/IncKeyword".
    return std::string(parent) + '/' + std::string(name);
}

void saveExpression(core::Settings& settings, const std::string& section, std::string_view name,
                    const KeywordExpression& expression) {
    const std::string own = child(section, name);
    // Each section is cleared before writing, so words from an earlier, longer save are dropped.
    // Loading reads only up to NumKeywords, so groups past the new count are never read back.
    settings.removeSection(own);
    const auto groups = expression.groups();
    settings.setInt(own, "NumKeywords", static_cast<int>(groups.size()));
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // Numbering starts at 1: the first group is Keyword001 and its second word is Word002.
        const std::string group = child(own, numbered("Keyword%03d", static_cast<int>(g + 1)));
        settings.removeSection(group);
        settings.setInt(group, "NumWords", static_cast<int>(groups[g].size()));
        for (std::size_t w = 0; w < groups[g].size(); ++w)
            settings.setString(group, numbered("Word%03d", static_cast<int>(w + 1)), groups[g][w]);
    }
}

void loadExpression(const core::Settings& settings, const std::string& section,
                    std::string_view name, KeywordExpression& expression) {
    const std::string own = child(section, name);
    // A missing count reads as 0, and then no group is appended.
    const int groups = settings.getInt(own, "NumKeywords", 0);
    for (int g = 1; g <= groups; ++g) {
        const std::string group = child(own, numbered("Keyword%03d", g));
        const int words = settings.getInt(group, "NumWords", 0);
        KeywordExpression::OrGroup loaded;
        for (int w = 1; w <= words; ++w)
            loaded.push_back(settings.getString(group, numbered("Word%03d", w), ""));
        // Each loaded group goes to appendGroup after the groups the expression already holds.
        expression.appendGroup(loaded);
    }
}

}  // namespace

AuctionFilter::AuctionFilter(std::string section) : m_section(std::move(section)) {}

bool AuctionFilter::isEmpty() const {
    return !m_excludeMinPrice && !m_excludeStore && m_priceFrom == 0 && m_priceTo == 0 &&
           m_howToPay == 0 && !m_blacklist && !m_titleOnly && !m_include.isSet() &&
           !m_exclude.isSet();
}

bool AuctionFilter::failsKeywords(std::string_view text) const {
    // An expression that is not set never excludes: both tests require isSet first.
    if (m_include.isSet() && !m_include.matches(text)) return true;
    return m_exclude.isSet() && m_exclude.matches(text);
}

bool AuctionFilter::excludes(const core::AucItem& item, const core::PersonList* blacklist) const {
    if (m_excludeMinPrice && item.HasReserve) return true;
    if (m_excludeStore && item.IsStore) return true;
    // A bound of 0 means none. With PriceFrom 1000 and PriceTo 0, an item at 999 is excluded and
    // one at 50000 kept.
    if (m_priceFrom >= 1 && item.CurrentPrice < m_priceFrom) return true;
    if (m_priceTo >= 1 && item.CurrentPrice > m_priceTo) return true;
    // Any shared bit is enough. With HowToPay 0x03, an item offering only 0x04 is excluded (0x04 &
    // 0x03 is 0), while one offering 0x02 is kept.
    if (m_howToPay != 0 && (item.PaymentMethods & static_cast<std::uint32_t>(m_howToPay)) == 0)
        return true;
    if (m_blacklist && blacklist) {
        const std::string& seller = item.SellerId.key();
        // A seller with an empty ID is never looked up, so it cannot match the blacklist.
        if (!seller.empty() && blacklist->find(seller)) return true;
    }
    // The keywords are tried last, against the title alone or against the whole page HTML.
    return failsKeywords(m_titleOnly ? item.Title : item.PageHtml);
}

void AuctionFilter::load(const core::Settings& settings) {
    // A filter without a section reads nothing and keeps its current values.
    if (m_section.empty()) return;
    // Each current value is the default, so an entry missing from the settings leaves that field
    // as it was.
    m_excludeMinPrice = settings.getInt(m_section, "ExcludeMinPrice", m_excludeMinPrice) != 0;
    m_excludeStore = settings.getInt(m_section, "ExcludeStore", m_excludeStore) != 0;
    m_priceFrom = settings.getInt(m_section, "PriceFrom", m_priceFrom);
    m_priceTo = settings.getInt(m_section, "PriceTo", m_priceTo);
    m_howToPay = settings.getInt(m_section, "HowToPay", m_howToPay);
    m_blacklist = settings.getInt(m_section, "Blacklist", m_blacklist) != 0;
    m_titleOnly = settings.getInt(m_section, "TitleOnly", m_titleOnly) != 0;
    loadExpression(settings, m_section, "IncKeyword", m_include);
    loadExpression(settings, m_section, "ExcKeyword", m_exclude);
}

void AuctionFilter::save(core::Settings& settings) const {
    if (m_section.empty()) return;
    settings.setInt(m_section, "ExcludeMinPrice", m_excludeMinPrice ? 1 : 0);
    settings.setInt(m_section, "ExcludeStore", m_excludeStore ? 1 : 0);
    settings.setInt(m_section, "PriceFrom", m_priceFrom);
    settings.setInt(m_section, "PriceTo", m_priceTo);
    settings.setInt(m_section, "HowToPay", m_howToPay);
    settings.setInt(m_section, "Blacklist", m_blacklist ? 1 : 0);
    settings.setInt(m_section, "TitleOnly", m_titleOnly ? 1 : 0);
    saveExpression(settings, m_section, "IncKeyword", m_include);
    saveExpression(settings, m_section, "ExcKeyword", m_exclude);
}

}  // namespace sorvikan::tools

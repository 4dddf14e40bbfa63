#pragma once

// Decides whether an auction is wanted: the search inside the list (hit flags), the take-in
// filter of an import, the keyword pre-selection of the import's item list and the blacklist
// purge all ask it. One object per use, loaded from and saved to its settings section.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/item_filter.h"
#include "tools/keyword_expression.h"

namespace sorvikan::core {
class Settings;
}

namespace sorvikan::tools {

// Payment methods (AucItem PaymentMethods uses the same bits).
inline constexpr std::int32_t kPayYk = 0x01;
inline constexpr std::int32_t kPayEBank = 0x02;
inline constexpr std::int32_t kPayJapanNet = 0x04;
inline constexpr std::int32_t kPayMizuho = 0x08;
inline constexpr std::int32_t kPayMufj = 0x10;
inline constexpr std::int32_t kPayAll = 0x1F;

class AuctionFilter final : public core::ItemFilter {
public:
    // section: where load and save keep the filter; empty for a filter never stored.
    explicit AuctionFilter(std::string section = {});

    const std::string& section() const { return m_section; }

    void parseInclude(std::string_view text) { m_include = KeywordExpression::parse(text); }
    void parseExclude(std::string_view text) { m_exclude = KeywordExpression::parse(text); }
    std::string includeText() const { return m_include.render(); }
    std::string excludeText() const { return m_exclude.render(); }
    const KeywordExpression& include() const { return m_include; }
    const KeywordExpression& exclude() const { return m_exclude; }

    bool ExcludeMinPrice() const { return m_excludeMinPrice; }
    bool ExcludeStore() const { return m_excludeStore; }
    std::int32_t PriceFrom() const { return m_priceFrom; }
    std::int32_t PriceTo() const { return m_priceTo; }
    std::int32_t HowToPay() const { return m_howToPay; }
    bool Blacklist() const { return m_blacklist; }
    bool TitleOnly() const { return m_titleOnly; }

    void setExcludeMinPrice(bool on) { m_excludeMinPrice = on; }
    void setExcludeStore(bool on) { m_excludeStore = on; }
    // A negative bound is stored as 0, no bound.
    void setPriceFrom(std::int32_t yen) { m_priceFrom = yen < 0 ? 0 : yen; }
    void setPriceTo(std::int32_t yen) { m_priceTo = yen < 0 ? 0 : yen; }
    void setHowToPay(std::int32_t bits) { m_howToPay = bits; }
    void setBlacklist(bool on) { m_blacklist = on; }
    void setTitleOnly(bool on) { m_titleOnly = on; }

    // While the filter serves an import: the list view follows each accepted auction.
    bool ShowWhileFiltering = false;

    // Nothing set: no flag, no bound, no payment condition and neither expression.
    bool isEmpty() const;
    // The keywords alone: the include expression is set and does not match, or the exclude
    // expression is set and matches.
    bool failsKeywords(std::string_view text) const;
    // The whole test, cheap criteria first; true when the auction is not wanted. blacklist may
    // be none.
    bool excludes(const core::AucItem& item, const core::PersonList* blacklist) const override;

    // Both do nothing without a section. Loading takes a missing entry as the current value
    // and appends the stored keyword groups to the expressions.
    void load(const core::Settings& settings);
    void save(core::Settings& settings) const;

private:
    std::string m_section;
    bool m_excludeMinPrice = false;
    bool m_excludeStore = false;
    std::int32_t m_priceFrom = 0;
    std::int32_t m_priceTo = 0;
    std::int32_t m_howToPay = 0;
    bool m_blacklist = false;
    bool m_titleOnly = false;
    KeywordExpression m_include;
    KeywordExpression m_exclude;
};

}  // namespace sorvikan::tools

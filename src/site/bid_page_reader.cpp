#include "site/bid_page_reader.h"

#include "core/cp932_literal.h"
#include "core/html_entities.h"
#include "site/page_cursor.h"
#include "site/page_text.h"

namespace sorvikan::site {
namespace {

using namespace sorvikan::core::literals;

constexpr std::string_view kBelowReserveMarker = "最低落札価格よりも低い金額"_sj;
constexpr std::string_view kAmountToLeadMarker = ">最高入札額にするための額："_sj;

}  // namespace

std::optional<BidForm> readBidForm(std::string_view itemPage) {
    PageCursor cursor(itemPage, true);
    BidForm form;
    if (!cursor.Find("BIDDER ACTION BOX", true) || !cursor.Find("<FORM", true) ||
        !cursor.Between("ACTION=\"", "\"", form.action) ||
        !cursor.Find("name=\".challenge\"", true) ||
        !cursor.Between("value=\"", "\"", form.challenge) ||
        !cursor.Find("NAME=\"bidType\"", true) || !cursor.Between("VALUE=\"", "\"", form.bidType))
        return std::nullopt;
    if (form.action.empty() || form.challenge.empty() || form.bidType.empty()) return std::nullopt;
    // A browser submits what the attributes mean, not how the page wrote them.
    form.action = core::decodeEntities(form.action);
    form.challenge = core::decodeEntities(form.challenge);
    form.bidType = core::decodeEntities(form.bidType);
    return form;
}

std::optional<ConfirmForm> readConfirmForm(std::string_view previewPage) {
    PageCursor cursor(previewPage, true);
    ConfirmForm form;
    if (!cursor.Find("<FORM", true) || !cursor.Between("ACTION=\"", "\"", form.action))
        return std::nullopt;
    for (std::size_t i = 0; i < ConfirmForm::kFieldNames.size(); ++i) {
        const std::string name = "NAME=\"" + std::string(ConfirmForm::kFieldNames[i]) + "\"";
        if (!cursor.Find(name, true) || !cursor.Between("VALUE=\"", "\"", form.values[i]))
            return std::nullopt;
    }
    for (std::size_t required : {2, 3, 5, 6, 8})
        if (form.values[required].empty()) return std::nullopt;
    if (form.action.empty()) return std::nullopt;
    form.action = core::decodeEntities(form.action);
    for (std::string& value : form.values) value = core::decodeEntities(value);
    return form;
}

std::optional<std::int32_t> readBelowReservePrice(std::string_view finalPage) {
    PageCursor cursor(finalPage, true);
    if (!cursor.Find(kBelowReserveMarker)) return std::nullopt;
    std::string run;
    if (!cursor.FindText(kAmountToLeadMarker, run)) return std::nullopt;
    std::int32_t amount = 0;
    if (!ParseYen(run, amount)) return std::nullopt;
    return amount;
}

}  // namespace sorvikan::site

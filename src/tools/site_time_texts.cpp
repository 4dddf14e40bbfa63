/*
 * Turns the keeper's offsets and reports into the user's texts, each built from signedSeconds and
 * the text table. A report of a machine-clock step is told before anything in its reading. A
 * cancelled reading gives an empty text. An untrusted reading names why, and also the offset still
 * in use when there is one.
 */
#include "tools/site_time_texts.h"

#include <cstdio>
#include <cstdlib>

#include "core/text_table.h"

namespace sorvikan::tools {

namespace {

using Verdict = SiteTimeReading::Verdict;

// Wild and DateDisagrees have fixed texts. Every other verdict gives the reading's own message,
// which the meter fills with the fetch's error or the changed-page text when a reading failed.
std::string whyNotTrusted(const SiteTimeReading& reading) {
    switch (reading.verdict) {
        case Verdict::Wild:
            return std::string(core::text(core::TextId::SiteTimeWild));
        case Verdict::DateDisagrees:
            return std::string(core::text(core::TextId::SiteTimeDateDisagrees));
        default:
            return reading.message;
    }
}

}  // namespace

std::string signedSeconds(SiteTimeKeeper::Offset offset, int decimals) {
    char text[48];
    // Offset counts microseconds, so 1,234,567 with 2 decimals prints "+1.23". The + flag writes
    // the sign even for zero, which is why callers can cut it with substr(1).
    std::snprintf(text, sizeof text, "%+.*f", decimals, static_cast<double>(offset.count()) / 1e6);
    return text;
}

std::string siteTimeHeaderText(std::optional<SiteTimeKeeper::Offset> offset) {
    if (!offset) return std::string(core::text(core::TextId::SiteTimeUnknown));
    return core::textf(core::TextId::SiteTimeOffset, signedSeconds(*offset, 2).c_str());
}

std::string siteTimeWarningText(std::optional<SiteTimeKeeper::Offset> offset) {
    // Nothing while no offset is trusted or within a second either way: exactly 1,000,000
    // microseconds still warns of nothing.
    if (!offset || std::abs(offset->count()) <= SiteTimeKeeper::Offset(kSiteTimeWarnBeyond).count())
        return {};
    const std::string amount = signedSeconds(SiteTimeKeeper::Offset(std::abs(offset->count())), 1);
    // Without its sign: the words say which way.
    const std::string plain = amount.substr(1);
    // Offset is site minus machine, so a positive one means the machine's clock is behind.
    return core::textf(
        offset->count() > 0 ? core::TextId::SiteTimePcBehind : core::TextId::SiteTimePcAhead,
        plain.c_str());
}

std::string siteTimeReportText(const SiteTimeKeeper::Report& report) {
    if (report.step) {
        const std::string moved =
            signedSeconds(std::chrono::duration_cast<SiteTimeKeeper::Offset>(report.step->step), 3);
        return core::textf(report.step->after ? core::TextId::SiteTimeMachineStepped
                                              : core::TextId::SiteTimeMachineSteppedPc,
                           moved.c_str());
    }
    const SiteTimeReading& reading = report.reading;
    if (reading.verdict == Verdict::Cancelled) return {};
    if (reading.trusted())
        return core::textf(core::TextId::SiteTimeMeasured, signedSeconds(reading.offset, 3).c_str(),
                           signedSeconds(reading.uncertainty, 3).substr(1).c_str());
    const std::string why = whyNotTrusted(reading);
    if (report.after)
        return core::textf(core::TextId::SiteTimeNotTrustedKept, why.c_str(),
                           signedSeconds(*report.after, 3).c_str());
    return core::textf(core::TextId::SiteTimeNotTrustedPc, why.c_str());
}

}  // namespace sorvikan::tools

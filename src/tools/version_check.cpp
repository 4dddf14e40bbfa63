/*
 * Reads the latest version out of the server's version file, shapes the running version for
 * display, and compares the two texts. checkVersion runs the fetch job under the progress window
 * and passes its page through latestVersionOf and compareVersions. A stopped run returns before
 * any verdict, and a failed one carries the job's error instead.
 */
#include "tools/version_check.h"

#include <vector>

#include "core/ascii_text.h"
#include "core/text_table.h"
#include "site/page_text.h"
#include "site/version_check_job.h"
#include "sorvikan/version.h"

namespace sorvikan::tools {

namespace {

constexpr std::size_t kMaxValueBytes = 255;

// Keeps empty parts: "a,,b" split on "," gives three parts, and an empty text gives one empty
// part.
std::vector<std::string_view> splitAll(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

}  // namespace

std::string latestVersionOf(std::string_view file) {
    // Without this, a UTF-8 byte-order mark would cling to the first line and hide a section
    // header written there.
    if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
    bool inSection = false;
    for (std::string_view line : splitAll(file, "\n")) {
        line = core::trimmed(line, " \t\r");
        if (line.starts_with("[")) {
            const std::size_t close = line.find(']');
            // A line that starts with '[' but has no ']' ends the section, just as a section with
            // another name does.
            inSection = close != std::string_view::npos &&
                        core::equalsNoCase(core::trimmed(line.substr(1, close - 1), " \t\r"),
                                           "LatestVersion");
            continue;
        }
        if (!inSection || line.starts_with(";")) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos ||
            !core::equalsNoCase(core::trimmed(line.substr(0, eq), " \t\r"), "Version"))
            continue;
        std::string_view value = core::trimmed(line.substr(eq + 1), " \t\r");
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // The first Version line in the section wins, even when its value is empty.
        return std::string(site::TruncateBytes(value, kMaxValueBytes));
    }
    return {};
}

std::string runningVersionText(std::string_view version) {
    std::string text;
    for (std::string_view part : splitAll(version, ", "))
        text += text.empty() ? std::string(part) : "." + std::string(part);
    if (splitAll(text, ".").size() != 4) return text;
    text.erase(text.rfind('.'));
    text.erase(text.rfind('.'), 1);
    return text;
}

std::string runningVersionText() {
    return runningVersionText(sorvikan::kVersion);
}

VersionVerdict compareVersions(std::string_view running, std::string_view latest) {
    VersionVerdict verdict;
    verdict.running = running;
    // An empty latest version means the file named none; the state then stays Unknown.
    if (latest.empty()) {
        verdict.latestShown = "???";
        verdict.message = core::text(core::TextId::VersionServerUnreachable);
        return verdict;
    }
    verdict.latestShown = latest;
    verdict.state =
        running == latest ? VersionVerdict::State::Current : VersionVerdict::State::Newer;
    verdict.message = core::text(verdict.state == VersionVerdict::State::Current
                                     ? core::TextId::NoNewVersion
                                     : core::TextId::NewVersionAvailable);
    return verdict;
}

VersionCheck checkVersion(net::ConnectionInfo connection, const core::SiteConfig& site,
                          net::JobProgress* progress, std::string_view running) {
    site::VersionCheckJob job(std::move(connection), site);
    VersionCheck check;
    check.outcome = net::RunWithProgress(job, progress);
    if (check.outcome == net::RunOutcome::Stopped) return check;
    if (job.failed()) {
        check.failed = true;
        check.error = job.errorMessage();
        return check;
    }
    // An empty running argument stands for the program's own version.
    check.verdict = compareVersions(running.empty() ? runningVersionText() : std::string(running),
                                    latestVersionOf(job.pageText()));
    return check;
}

}  // namespace sorvikan::tools

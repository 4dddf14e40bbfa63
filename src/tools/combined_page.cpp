/*
 * Builds one HTML page from the stored pages of several auctions and writes it to a new file.
 * combinedPage writes the fixed head, a base element for the portal host, the style and the
 * opening table, then one row per item holding that item's body part, then the closing tail.
 * writeInto checks the selection, gets a fresh path from the function it is given, writes through
 * AtomicFile and removes the path on any failure. The two writeCombinedPage overloads differ only
 * in how that path is made.
 */
#include "tools/combined_page.h"

#include <system_error>

#include "core/atomic_file.h"
#include "core/auc_item.h"
#include "core/text_table.h"
#include "net/temp_folder.h"
#include "site/sjis_search.h"

namespace sorvikan::tools {

namespace {

constexpr std::string_view kHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">\r\n"
    "<html lang=\"ja\">\r\n"
    "<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
    "<title>Auction List</title>\r\n";

constexpr std::string_view kStyle =
    "<style type=\"text/css\">\r\n"
    ".myclass1\r\n"
    "{\r\n"
    "    border-style:solid; border-width:1px; border-color:black;\r\n"
    "    padding:10px; margin:6px; background-color:#ccffff;\r\n"
    "}\r\n"
    ".myclass2\r\n"
    "{\r\n"
    "    border-style:solid; border-width:1px; border-color:black;\r\n"
    "    padding:10px; margin:6px; background-color:#ffff99;\r\n"
    "}\r\n"
    "</style>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "<table>\r\n";

constexpr std::string_view kTail = "</table>\r\n</body>\r\n</html>\r\n";

}  // namespace

std::string combinedBodyPart(std::string_view page) {
    // A negative result means the text was not found.
    const std::ptrdiff_t body = site::FindNoCase(page, "<body", 0);
    if (body < 0) return "error";
    // The '>' that closes the body tag, so attributes in that tag are skipped.
    const std::ptrdiff_t tagEnd = site::FindChar(page, '>', body);
    if (tagEnd < 0) return "error";
    const std::ptrdiff_t close = site::FindNoCase(page, "</body", tagEnd + 1);
    if (close < 0) return "error";
    // For "<body a=1>hi</body>", body = 0, tagEnd = 9 and close = 12, so substr(10, 2) gives "hi".
    return std::string(page.substr(static_cast<std::size_t>(tagEnd + 1),
                                   static_cast<std::size_t>(close - tagEnd - 1)));
}

std::string combinedPage(const std::vector<const core::AucItem*>& items,
                         const core::SiteConfig& site) {
    std::string page(kHead);
    // portalHost is inserted as it is, with no escaping.
    page += "<base href=\"http://" + site.portalHost + "/\">\r\n";
    page += kStyle;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Rows alternate between the two styled classes: the first, third, fifth and so on use
        // myclass1.
        page += i % 2 == 0 ? "<tr><td class=\"myclass1\">\r\n" : "<tr><td class=\"myclass2\">\r\n";
        // An item whose page has no body part puts the literal "error" in its cell.
        page += combinedBodyPart(items[i]->PageHtml);
        page += "</td></tr>\r\n";
    }
    page += kTail;
    return page;
}

namespace {

template <typename NewFile>
CombinedPageFile writeInto(NewFile newFile, const std::vector<const core::AucItem*>& items,
                           const core::SiteConfig& site) {
    CombinedPageFile result;
    // Checked before newFile is called, so an empty selection creates no file.
    if (items.empty()) {
        result.message = core::text(core::TextId::SelectForComposite);
        return result;
    }
    std::optional<std::filesystem::path> path = newFile();
    if (!path) {
        result.message = core::text(core::TextId::CannotCreateFile);
        return result;
    }
    core::AtomicFile file(*path, core::AtomicFile::Mode::Private);
    // Short-circuit order: a failed open skips write and commit, and a failed write skips commit.
    if (!file.open() || !file.write(combinedPage(items, site)) || !file.commit()) {
        std::error_code ignored;
        // The error_code overload does not throw. A failed removal is ignored, and the user still
        // gets CannotCreateFile.
        std::filesystem::remove(*path, ignored);
        result.message = core::text(core::TextId::CannotCreateFile);
        return result;
    }
    result.path = std::move(path);
    return result;
}

}  // namespace

CombinedPageFile writeCombinedPage(net::TempFolder& folder,
                                   const std::vector<const core::AucItem*>& items,
                                   const core::SiteConfig& site) {
    // The folder is captured by reference, and writeInto calls this at most once.
    return writeInto([&folder] { return folder.uniquePageFile(".html"); }, items, site);
}

CombinedPageFile writeCombinedPage(const std::filesystem::path& folder, unsigned& counter,
                                   const std::vector<const core::AucItem*>& items,
                                   const core::SiteConfig& site) {
    // The counter is captured by reference, so makeUniquePageFile works on the caller's own
    // variable.
    return writeInto([&] { return net::makeUniquePageFile(folder, counter, ".html"); }, items,
                     site);
}

}  // namespace sorvikan::tools

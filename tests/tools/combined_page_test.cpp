/*
 * Tests combinedBodyPart, combinedPage and both forms of writeCombinedPage, which join the bodies
 * of several auction pages into one HTML table and write it to a file. The fixture keeps the
 * created auctions in m_items, so the raw pointers handed to combinedPage stay valid for the whole
 * test. m_site supplies the portal host for the base href.
 */
#include "tools/combined_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/atomic_file.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "net/temp_folder.h"

namespace sorvikan::tools {
namespace {

class CombinedPage : public ::testing::Test {
protected:
    // createAuction hands over ownership, so the item is stored in m_items before its pointer is
    // returned.
    const core::AucItem* item(std::string id, std::string page) {
        m_items.push_back(m_doc.createAuction({std::move(id)}));
        m_items.back()->PageHtml = std::move(page);
        return m_items.back().get();
    }

    core::CVeltoDoc m_doc;
    std::vector<std::unique_ptr<core::AucItem>> m_items;
    core::SiteConfig m_site;
};

TEST_F(CombinedPage, BodyParts) {
    const std::pair<const char*, const char*> cases[] = {
        {"<html><body>plain</body></html>", "plain"},
        {"<HTML><BODY BGCOLOR=\"#ffffff\" onLoad=\"init()\">\r\n<p>caps</p>\r\n</Body></HTML>",
         "\r\n<p>caps</p>\r\n"},
        {"<body><p>first</p></body><body>second</body>", "<p>first</p>"},
        {"<html><p>no body</p></html>", "error"},
        {"<html><body", "error"},
        {"<html><body><p>never closed</p>", "error"},
    };
    // Tags are matched ignoring case and attributes, and only the first body is taken. A missing
    // opening tag, an unclosed tag or a missing closing tag gives the text "error".
    for (auto [page, part] : cases) EXPECT_EQ(combinedBodyPart(page), part) << page;
}

// Row classes alternate between myclass1 and myclass2, starting at 1, and a page without a body
// still gets a row holding "error". Every line ends with CRLF.
TEST_F(CombinedPage, RowsAlternateAndTheHeadPointsAtThePortal) {
    m_site.portalHost = "portal.example.test";
    const std::string page = combinedPage(
        {item("a", "<body>A</body>"), item("b", "<BODY>B</BODY>"), item("c", "none")}, m_site);
    const std::string expected =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">\r\n<html "
        "lang=\"ja\">\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
        "<title>Auction List</title>\r\n<base href=\"http://portal.example.test/\">\r\n"
        "<style type=\"text/css\">\r\n.myclass1\r\n{\r\n"
        "    border-style:solid; border-width:1px; border-color:black;\r\n"
        "    padding:10px; margin:6px; background-color:#ccffff;\r\n}\r\n.myclass2\r\n{\r\n"
        "    border-style:solid; border-width:1px; border-color:black;\r\n"
        "    padding:10px; margin:6px; "
        "background-color:#ffff99;\r\n}\r\n</style>\r\n</head>\r\n<body>\r\n<table>\r\n"
        "<tr><td class=\"myclass1\">\r\nA</td></tr>\r\n"
        "<tr><td class=\"myclass2\">\r\nB</td></tr>\r\n"
        "<tr><td class=\"myclass1\">\r\nerror</td></tr>\r\n"
        "</table>\r\n</body>\r\n</html>\r\n";
    EXPECT_EQ(page, expected);
}

TEST_F(CombinedPage, WrittenIntoThePrivateFolder) {
    std::string error;
    auto folder = net::TempFolder::create(error);
    ASSERT_TRUE(folder) << error;
    const std::vector<const core::AucItem*> items{item("a", "<body>A</body>")};

    // The file goes straight into the TempFolder with a .html extension and holds exactly the text
    // combinedPage produces.
    CombinedPageFile file = writeCombinedPage(*folder, items, m_site);
    ASSERT_TRUE(file.path) << file.message;
    EXPECT_EQ(file.path->parent_path(), folder->path());
    EXPECT_EQ(file.path->extension(), ".html");
    std::string written;
    ASSERT_TRUE(core::readWholeFile(*file.path, written, error)) << error;
    EXPECT_EQ(written, combinedPage(items, m_site));

    // An empty list writes nothing and returns the SelectForComposite message with no path.
    CombinedPageFile none = writeCombinedPage(*folder, {}, m_site);
    EXPECT_FALSE(none.path);
    EXPECT_EQ(none.message, core::text(core::TextId::SelectForComposite));

    ASSERT_TRUE(net::removeFolderTree(folder->path()));
    // Once the folder has been removed, writing fails with CannotCreateFile and does not create
    // the folder again.
    CombinedPageFile gone = writeCombinedPage(*folder, items, m_site);
    EXPECT_FALSE(gone.path);
    EXPECT_EQ(gone.message, core::text(core::TextId::CannotCreateFile));
}

TEST_F(CombinedPage, WrittenIntoAFolderGivenByPath) {
    std::string error;
    auto folder = net::TempFolder::create(error);
    ASSERT_TRUE(folder) << error;
    const std::vector<const core::AucItem*> items{item("a", "<body>A</body>")};
    // The caller keeps the counter across calls; the test relies on it to tell apart names made
    // within the same second.
    unsigned counter = 0;

    // Two pages made in the same second still get names of their own.
    CombinedPageFile first = writeCombinedPage(folder->path(), counter, items, m_site);
    CombinedPageFile second = writeCombinedPage(folder->path(), counter, items, m_site);
    ASSERT_TRUE(first.path && second.path) << first.message << second.message;
    EXPECT_NE(*first.path, *second.path);
    EXPECT_EQ(first.path->parent_path(), folder->path());

    // Without the private folder nothing is written anywhere else.
    CombinedPageFile none = writeCombinedPage(std::filesystem::path(), counter, items, m_site);
    // An empty folder path gives no file and the CannotCreateFile message.
    EXPECT_FALSE(none.path);
    EXPECT_EQ(none.message, core::text(core::TextId::CannotCreateFile));
}

}  // namespace
}  // namespace sorvikan::tools

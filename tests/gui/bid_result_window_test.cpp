/*
 * Checks the HTML result window. It writes the report bytes to result.html in a fresh folder under
 * the given parent, shows the text, removes that folder on accept and keeps its size in the
 * settings. It still shows the report when no file can be written, and loads nothing the report
 * names.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/memory_settings.h"
#include "ui/bidding/dlg_html_result.h"
#include "ui/qt_text.h"

using namespace sorvikan;

namespace {

// Reads in binary so the comparison with the report is byte for byte.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BidResultWindowTest, ShowsTheReportFromItsOwnFileWhichGoesWithTheWindow) {
    QTemporaryDir parent;
    core::MemorySettings settings;
    // The window takes the report as a std::string, and the written file must hold exactly these
    // bytes.
    const std::string report = ui::toEngine(
        QStringLiteral("<HTML><BODY><TABLE><TR><TD>x1 - "
                       "商品</TD></TR><TR><TD>処理中断<BR><BR></TD></TR></TABLE></BODY></HTML>"));
    std::filesystem::path folder;
    {
        ui::DlgHtmlResult window(report, settings, parent.path().toStdString());
        window.show();
        const std::filesystem::path file = window.file();
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(file.filename(), "result.html");
        // The report gets a folder of its own one level below the parent, and accept() deletes
        // that whole folder.
        folder = file.parent_path();
        EXPECT_EQ(folder.parent_path(), std::filesystem::path(parent.path().toStdString()));
        EXPECT_EQ(readFile(file), report);
        EXPECT_TRUE(window.shownText().contains(QStringLiteral("x1 - 商品")));
        EXPECT_TRUE(window.shownText().contains(QStringLiteral("処理中断")));
        window.resize(700, 520);
        window.accept();
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
    // It opens again at the size it was closed with.
    ui::DlgHtmlResult again(report, settings, parent.path().toStdString());
    EXPECT_EQ(again.size(), QSize(700, 520));
}

TEST(BidResultWindowTest, ShowsTheReportEvenWhenNoFileCanBeWritten) {
    QTemporaryDir parent;
    const std::filesystem::path notAFolder =
        std::filesystem::path(parent.path().toStdString()) / "plain";
    // A plain file stands where the folder would go, so writing fails; file() is then empty and
    // the text is still shown.
    std::ofstream(notAFolder) << "x";
    core::MemorySettings settings;
    ui::DlgHtmlResult window("<HTML><BODY>answer</BODY></HTML>", settings, notAFolder);
    EXPECT_TRUE(window.file().empty());
    EXPECT_TRUE(window.shownText().contains(QStringLiteral("answer")));
}

// The report carries pieces of the site's pages: nothing they name is loaded, not even a picture
// on this machine.
TEST(BidResultWindowTest, LoadsNothingTheSitePagesName) {
    QTemporaryDir parent;
    const QString picture = parent.filePath(QStringLiteral("local.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    // A real picture on disk with a file URL: the view's document must hold no image for it and
    // openLinks must be off.
    const QUrl url = QUrl::fromLocalFile(picture);
    const std::string report =
        "<HTML><BODY><IMG SRC=\"" + url.toString().toStdString() + "\"></BODY></HTML>";
    core::MemorySettings settings;
    ui::DlgHtmlResult window(report, settings, parent.path().toStdString());
    auto* view = window.findChild<QTextBrowser*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->document()->resource(QTextDocument::ImageResource, url).isNull());
    EXPECT_FALSE(view->openLinks());
}

}  // namespace

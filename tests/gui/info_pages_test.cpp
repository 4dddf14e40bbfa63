// The combined page of several auctions in the private folder, and the seller's rating and
// listing pages: what is written, what is opened, and the refusals.

#include <QFile>

#include "info_test_support.h"
#include "net/temp_folder.h"
#include "ui/command_ids.h"
#include "ui/info/dlg_check_whooper.h"
#include "ui/qt_text.h"

namespace sorvikan::infotest {
namespace {

class InfoPages : public InfoFixture {
protected:
    // Makes the private folder first (error explains a failure) and hands its path to the fixture,
    // then adds three auctions whose stored page has a BODY tag with a class and whose seller key
    // is seller_ plus the id.
    void SetUp() override {
        std::string error;
        folder = net::TempFolder::create(error);
        ASSERT_TRUE(folder) << error;
        tempFolder = folder->path();
        for (const char* id : {"p1", "p2", "p3"}) {
            core::AucItem& item = addAuction(id, id);
            item.PageHtml = std::string("<HTML><BODY class=\"x\">page ") + id + "</BODY></HTML>";
            item.SellerId.setKey(std::string("seller_") + id);
        }
        open();
    }

    // Held by the fixture so the folder and the written pages last through the test.
    std::unique_ptr<net::TempFolder> folder;
};

TEST_F(InfoPages, CombinedPageIsWrittenPrivatelyAndOpenedInANewWindow) {
    select({"p1", "p2", "p3"});
    window->commands().trigger(ui::cmd::CompositePage);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty())
        << ui::MessageBox::shown().join(u'\n').toStdString();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].newWindow);
    ASSERT_TRUE(opened[0].url.isLocalFile());
    const QString path = opened[0].url.toLocalFile();
    // The page must land directly inside the private folder.
    EXPECT_EQ(std::filesystem::path(path.toStdString()).parent_path(), folder->path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray page = file.readAll();
    // Rows alternate their class; each holds its page's body.
    const qsizetype first = page.indexOf("<tr><td class=\"myclass1\">\r\npage p1</td></tr>");
    const qsizetype second = page.indexOf("<tr><td class=\"myclass2\">\r\npage p2</td></tr>");
    const qsizetype third = page.indexOf("<tr><td class=\"myclass1\">\r\npage p3</td></tr>");
    EXPECT_TRUE(first >= 0 && second > first && third > second) << page.toStdString();
    // Neither group nor others may read the file.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());

    // A second page in the same second gets a name of its own.
    window->commands().trigger(ui::cmd::CompositePage);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[1].url, opened[0].url);
}

TEST_F(InfoPages, CombinedPageRefusals) {
    // Nothing is selected yet, so the command refuses with a request to select.
    window->commands().trigger(ui::cmd::CompositePage);
    EXPECT_EQ(ui::MessageBox::shown(), QStringList{ui::uiText(core::TextId::SelectForComposite)});

    // Without the private folder nothing is written anywhere else.
    ui::MessageBox::clearShown();
    // Clearing the context's folder path is what makes the command report CannotCreateFile.
    context->tempFolder.clear();
    select({"p1"});
    window->commands().trigger(ui::cmd::CompositePage);
    EXPECT_EQ(ui::MessageBox::shown(), QStringList{ui::uiText(core::TextId::CannotCreateFile)});
    EXPECT_TRUE(opened.empty());
}

TEST_F(InfoPages, SellerPagesOfExactlyOneAuction) {
    struct Case {
        int command;
        const char* url;
    };
    // Each command opens a page built from the selected auction's seller key, here seller_p2, in a
    // new window.
    const Case cases[] = {
        {ui::cmd::OpenSellerRating,
         "http://rating.auctions.sorvikan.test/jp/show/rating?userID=seller_p2"},
        {ui::cmd::OpenSellerListing,
         "http://sellers.auctions.sorvikan.test/jp/show/auctions?userID=seller_p2"},
    };
    const QString onlyOne = QStringLiteral("対象となる出品者の商品をひとつだけ選んでください。");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        opened.clear();
        ui::MessageBox::clearShown();
        select({"p2"});
        window->commands().trigger(c.command);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].url, QUrl(QString::fromLatin1(c.url)));
        EXPECT_TRUE(opened[0].newWindow);

        // An empty selection and a two-auction selection are each refused with the same message
        // and open nothing more.
        for (const std::vector<std::string>& selection :
             {std::vector<std::string>{}, {"p1", "p3"}}) {
            select(selection);
            window->commands().trigger(c.command);
        }
        EXPECT_EQ(ui::MessageBox::shown(), (QStringList{onlyOne, onlyOne}));
        EXPECT_EQ(opened.size(), 1u);
    }
    // An auction without a seller opens nothing and says nothing.
    doc.findAuction("p3")->SellerId.setKey("");
    select({"p3"});
    ui::MessageBox::clearShown();
    window->commands().trigger(ui::cmd::OpenSellerRating);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
    // The count stays at the one page opened by the cases above.
    EXPECT_EQ(opened.size(), 1u);
}

TEST(InfoPlacement, ADialogReopensWhereItWasClosed) {
    core::MemorySettings settings;
    {
        // Moved to (100, 120) and resized to 500 by 400, then closed by accept, after which the
        // placement is found in the settings.
        ui::DlgCheckWhooper dialog({}, settings);
        dialog.show();
        dialog.move(100, 120);
        dialog.resize(500, 400);
        dialog.accept();
    }
    EXPECT_EQ(settings.getInt("DlgCheckWhooper", "WndPosLeft", -1), 100);
    // The bottom edge is stored: top 120 plus height 400 gives 520, and the reopened dialog comes
    // back at the same position and size.
    EXPECT_EQ(settings.getInt("DlgCheckWhooper", "WndPosBottom", -1), 520);
    ui::DlgCheckWhooper again({}, settings);
    EXPECT_EQ(again.pos(), QPoint(100, 120));
    EXPECT_EQ(again.size(), QSize(500, 400));
}

}  // namespace
}  // namespace sorvikan::infotest

// The driven browser window on its own: what the automation reads and fills in a real page.

#include <gtest/gtest.h>

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "../support/cp932_text.h"
#include "browser_test_support.h"
#include "core/cp932.h"
#include "site/browser_automation.h"
#include "ui/browser/web_browser_driver.h"

using sorvikan::test::sj;
using namespace sorvikan::core::literals;

using namespace sorvikan;

namespace {

class WebDriverTest : public ::testing::Test {
protected:
    WebDriverTest() { browsertest::prepareBrowserTests(); }
    ~WebDriverTest() override { delete m_driver.window(); }

    // A page of two forms: a search form whose button comes first, and the report form.
    bool openForms() {
        const QByteArray html =
            "<html><body><form action=\"http://s.test/search\"><input name=\"aid1\">"
            "<input type=submit></form><form action=\"http://s.test/auccheck\" method=post>"
            "<input name=\"aid1\"><input type=hidden name=\"aid1\"><input name=\"reason1\"><input "
            "type=submit>"
            "<input name=\"aid2\"></form><p>Yahoo Japan Corporation. All Rights "
            "Reserved</p></body></html>";
        const std::string page = "data:text/html;charset=utf-8," +
                                 QUrl::toPercentEncoding(QString::fromUtf8(html)).toStdString();
        return m_automation.create() && m_automation.navigate(page) &&
               m_automation.waitFor({site::pageCompleteMarker()});
    }
    QStringList values() {
        std::optional<QVariant> value;
        m_driver.window()->page()->runJavaScript(
            QStringLiteral("Array.prototype.map.call(document.getElementsByTagName('INPUT'),"
                           "function(e){return e.value;})"),
            [&](const QVariant& v) { value = v; });
        EXPECT_TRUE(browsertest::waitUntil([&] { return value.has_value(); }));
        return value.value_or(QVariant()).toStringList();
    }

    ui::WebBrowserDriver m_driver;
    ui::EventPumpingClock m_clock;
    site::BrowserAutomation m_automation{m_driver, m_clock};
};

TEST_F(WebDriverTest, FillsOnlyTheChosenFormAndTakesValuesAsText) {
    ASSERT_TRUE(openForms()) << m_automation.lastError();
    // Quotes, a closing script tag and a statement: all of it must land as the value, as typed.
    const std::string tricky = sj("理由'\");</script>\\n alert(1);//"_sj);
    const auto button =
        m_automation.fill("/auccheck", {{"aid1", "v01"}, {"reason1", tricky}, {"aid2", "v02"}});
    ASSERT_TRUE(button.has_value()) << m_automation.lastError();
    EXPECT_EQ(*button, 5u);
    // The search form keeps its box; both inputs named aid1 of the report form take the value;
    // aid2 after the button stays empty.
    EXPECT_EQ(
        values(),
        (QStringList{QString(), QString(), QStringLiteral("v01"), QStringLiteral("v01"),
                     QStringLiteral("理由'\");</script>\\n alert(1);//"), QString(), QString()}));
}

TEST_F(WebDriverTest, MissingFormAndLinkAreReportedWithTheirTexts) {
    ASSERT_TRUE(openForms());
    EXPECT_FALSE(m_automation.fill("/config/login", {{"login", "x"}}).has_value());
    EXPECT_EQ(m_automation.lastError(), sj("適切な submit ボタンがありません。"_sj));
    EXPECT_FALSE(m_automation.findLink("portal"));
    EXPECT_EQ(m_automation.lastError(), sj("適切な <A> タグが見つかりません。"_sj));
    EXPECT_TRUE(m_automation.bodyContains("Yahoo Japan Corporation"));
    EXPECT_FALSE(m_automation.bodyContains("not there"));
}

}  // namespace

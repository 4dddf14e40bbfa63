#pragma once

// The result window of a batch run against the site (bid test, watch-list registration,
// violation reports): the batch report, written as "result.html" in a fresh private folder that
// goes with the window, shown in a view that fills the window above "OK".
//
// The report holds pieces of the site's pages. The view shows them as text and pictures of the
// report only: it follows no link and loads nothing, neither from the network nor from disk.

#include <QDialog>
#include <filesystem>
#include <memory>
#include <string_view>

class QTextBrowser;

namespace sorvikan::bidding {
class ResultPage;
}
namespace sorvikan::core {
class Settings;
}

namespace sorvikan::ui {

class DlgHtmlResult : public QDialog {
public:
    static constexpr std::string_view kSection = "DlgHtmlResult";

    // report: the finished report (CP932 HTML). tempParent: where the private folder is made
    // (the system's temporary folder when empty). When the file cannot be written the report is
    // shown all the same.
    DlgHtmlResult(std::string_view report, core::Settings& settings,
                  const std::filesystem::path& tempParent, QWidget* parent = nullptr);
    ~DlgHtmlResult() override;

    // The file shown; empty when it could not be written.
    std::filesystem::path file() const;
    // The text of the report as shown (no markup).
    QString shownText() const;

protected:
    void done(int result) override;

private:
    core::Settings& m_settings;
    std::unique_ptr<bidding::ResultPage> m_page;
    QTextBrowser* m_view = nullptr;
};

}  // namespace sorvikan::ui

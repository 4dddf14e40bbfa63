#include "ui/bidding/dlg_html_result.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <string>

#include "bidding/result_page.h"
#include "core/settings.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

namespace {

// Everything a report would pull in (pictures, style sheets) comes from the site's pages: none of
// it is loaded, so a page cannot make the program read local files or reach the network. The
// document's own loader is the one that would read local files, so it is the one replaced.
class ReportDocument : public QTextDocument {
public:
    explicit ReportDocument(QObject* parent) : QTextDocument(parent) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        (void)type, (void)name;
        return {};
    }
};

class ReportView : public QTextBrowser {
public:
    explicit ReportView(QWidget* parent) : QTextBrowser(parent) {
        setDocument(new ReportDocument(this));
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }
};

}  // namespace

DlgHtmlResult::DlgHtmlResult(std::string_view report, core::Settings& settings,
                             const std::filesystem::path& tempParent, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("DlgHtmlResult"));
    setWindowTitle(QStringLiteral("処理結果"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    m_view = new ReportView(this);
    layout->addWidget(m_view, 1);
    layout->addSpacing(10);
    layout->addLayout(centredOkButton(*this));
    resize(640, 480);

    std::string error;
    m_page = bidding::ResultPage::write(report, error, tempParent);
    std::string shown(report);
    if (m_page) {
        // What the window shows is the file, as written.
        QFile file(QString::fromStdString(m_page->file().string()));
        if (file.open(QIODevice::ReadOnly)) shown = file.readAll().toStdString();
    }
    m_view->setHtml(fromEngine(shown));

    if (parent) move(parent->window()->frameGeometry().center() - rect().center());
    loadPlacement(*this, m_settings, std::string(kSection), true);
}

DlgHtmlResult::~DlgHtmlResult() = default;

std::filesystem::path DlgHtmlResult::file() const {
    return m_page ? m_page->file() : std::filesystem::path();
}

QString DlgHtmlResult::shownText() const {
    return m_view->toPlainText();
}

void DlgHtmlResult::done(int result) {
    storePlacement(*this, m_settings, std::string(kSection), maximizedOrNormal(*this));
    m_page.reset();  // the folder goes when the window closes
    QDialog::done(result);
}

}  // namespace sorvikan::ui

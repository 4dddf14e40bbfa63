/*
 * Builds the detail tab: a row of buttons and an address box above a web view, each wired to the
 * pane's own methods. Each auction to show goes through choosePage, which gives either a local
 * page or a freshly written copy of the stored HTML. The pane keeps that choice and the auction
 * ID, so that when the document reports a change it can fall back to the start page and delete the
 * file. Zoom is read and written by scripts run in the page, and their answers arrive
 * asynchronously.
 */
#include "ui/browser/browser_pane.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "core/address_drop.h"
#include "core/auc_item.h"
#include "core/velto_doc.h"
#include "ui/browser/web_settings.h"
#include "ui/dnd/paste_add.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

// Outside every namespace, as the resource system wants it.
static void initLocalPages() {
    // Registers the bundled pages resource so the qrc:/pages/ addresses of the local pages can
    // load.
    Q_INIT_RESOURCE(pages);
}

namespace sorvikan::ui {

namespace {

// The BODY element's zoom style; null when the document has no body.
const QString kReadZoom = QStringLiteral(
    "(function(){var b=document.getElementsByTagName('BODY')[0];"
    "return b ? String(b.style.zoom) : null;})()");

// The script reports false when there is no body, which zoomBy turns into a beep; the value it
// sets is the percentage text, for example 110%.
QString writeZoomScript(int zoom) {
    return QStringLiteral(
               "(function(){var b=document.getElementsByTagName('BODY')[0];"
               "if(!b) return false; b.style.zoom='%1'; return true;})()")
        .arg(zoomText(zoom));
}

}  // namespace

BrowserPane::BrowserPane(core::CVeltoDoc& doc, core::SiteConfig site,
                         std::filesystem::path tempFolder, QWidget* parent)
    : QWidget(parent),
      m_doc(doc),
      m_site(std::move(site)),
      m_tempFolder(std::move(tempFolder)),
      m_modifiers([] { return QGuiApplication::queryKeyboardModifiers(); }) {
    initLocalPages();
    prepareWebEngine(m_site);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 0);
    m_add = new QPushButton(QStringLiteral("このオークションを一覧に追加"), this);
    m_back = new QPushButton(QStringLiteral("<<戻る"), this);
    m_forward = new QPushButton(QStringLiteral("進む>>"), this);
    m_zoomIn = new QPushButton(QStringLiteral("ズームイン"), this);
    m_zoomOut = new QPushButton(QStringLiteral("ズームアウト"), this);
    m_zoomLabel = new QLabel(zoomText(100), this);
    // Sized for the text 200% plus 8 pixels, so the row does not shift while the label changes.
    m_zoomLabel->setMinimumWidth(
        m_zoomLabel->fontMetrics().horizontalAdvance(QStringLiteral("200%")) + 8);
    buttons->addWidget(m_add);
    buttons->addSpacing(12);
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addSpacing(12);
    buttons->addWidget(m_zoomIn);
    buttons->addWidget(m_zoomOut);
    buttons->addWidget(m_zoomLabel);
    buttons->addSpacing(12);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("addressBox"));
    m_address->setPlaceholderText(
        QStringLiteral("追加するオークションのアドレスまたはID（Enterで追加）"));
    m_address->setClearButtonEnabled(true);
    m_address->setMinimumWidth(160);
    buttons->addWidget(m_address, 1);
    column->addLayout(buttons);
    m_view = new QWebEngineView(this);
    applyPageSettings(*m_view->page());
    column->addWidget(m_view, 1);

    connect(m_add, &QPushButton::clicked, this, [this] { addShownAuction(); });
    connect(m_address, &QLineEdit::returnPressed, this, [this] { addTypedAddresses(); });
    connect(m_back, &QPushButton::clicked, this, [this] { back(); });
    connect(m_forward, &QPushButton::clicked, this, [this] { forward(); });
    connect(m_zoomIn, &QPushButton::clicked, this, [this] { zoomBy(kZoomStep); });
    connect(m_zoomOut, &QPushButton::clicked, this, [this] { zoomBy(-kZoomStep); });
    // A newly loaded page may carry its own zoom, so the label is read again after every load.
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool) { refreshZoomLabel(); });
    // The pane starts on the start page and observes the document only after every widget exists,
    // since onUpdate uses the view.
    showAuction(nullptr);
    m_doc.addObserver(this, this);
}

BrowserPane::~BrowserPane() {
    // Leaves the document's observer list so that no update reaches a pane that is being
    // destroyed.
    m_doc.removeObserver(this);
}

void BrowserPane::showAuction(const core::AucItem* item) {
    m_choice = choosePage(item, m_tempFolder);
    // A local page keeps no ID; otherwise item is non-null, because choosePage gives a local page
    // for null.
    m_shownId = m_choice.local ? std::string() : item->AuctionId;
    m_view->load(m_choice.url());
}

void BrowserPane::onUpdate(const void*, core::UpdateHint hint, const core::UpdateObject&) {
    switch (hint) {
        case core::UpdateHint::General:
        case core::UpdateHint::ContentsDeleted:
        case core::UpdateHint::AuctionsDeleted:
        case core::UpdateHint::AuctionRejected:
            break;
        default:
            return;
    }
    // The page stays while its auction can still be found by ID; a local page, which has an empty
    // ID, is never removed.
    if (m_shownId.empty() || m_doc.findAuction(m_shownId)) return;
    // Copied first because showAuction overwrites m_choice.
    const std::filesystem::path gone = m_choice.file;
    showAuction(nullptr);
    std::error_code ignored;
    std::filesystem::remove(gone, ignored);
}

void BrowserPane::back() {
    if (!m_view->history()->canGoBack()) {
        beep();
        return;
    }
    m_view->back();
}

void BrowserPane::forward() {
    if (!m_view->history()->canGoForward()) {
        beep();
        return;
    }
    m_view->forward();
}

void BrowserPane::zoomBy(int step, std::function<void(bool)> done) {
    QPointer<BrowserPane> self(this);
    // Two round trips: read the current zoom, then write the stepped one. self guards against the
    // pane being destroyed before each answer arrives.
    m_view->page()->runJavaScript(
        kReadZoom, QWebEngineScript::ApplicationWorld, [self, step, done](const QVariant& value) {
            if (!self) return;
            const std::optional<int> current =
                value.isNull() ? std::nullopt : zoomFromStyle(value.toString());
            // For example, a style of 1.1 reads as 110 and a step of +10 gives 120; an unreadable
            // style or a result outside kMinZoom..kMaxZoom gives no value and a beep.
            const std::optional<int> next = current ? steppedZoom(*current, step) : std::nullopt;
            if (!next) {
                self->beep();
                if (done) done(false);
                return;
            }
            self->m_view->page()->runJavaScript(
                writeZoomScript(*next), QWebEngineScript::ApplicationWorld,
                [self, zoom = *next, done](const QVariant& written) {
                    if (!self) return;
                    // False means the page had no body when the write ran.
                    const bool ok = written.toBool();
                    if (ok)
                        self->setZoomLabel(zoom);
                    else
                        self->beep();
                    if (done) done(ok);
                });
        });
}

void BrowserPane::refreshZoomLabel() {
    QPointer<BrowserPane> self(this);
    m_view->page()->runJavaScript(
        kReadZoom, QWebEngineScript::ApplicationWorld, [self](const QVariant& value) {
            // No body or an unreadable style leaves the label as it was.
            if (!self || value.isNull()) return;
            if (const std::optional<int> zoom = zoomFromStyle(value.toString()))
                self->setZoomLabel(*zoom);
        });
}

QString BrowserPane::zoomLabelText() const {
    return m_zoomLabel->text();
}

void BrowserPane::setZoomLabel(int zoom) {
    m_zoomLabel->setText(zoomText(zoom));
}

void BrowserPane::addShownAuction() {
    const QUrl url = m_view->url();
    if (url.isEmpty()) return;
    // The program's own pages: a stored auction page, or a local page.
    if (url.isLocalFile() || url.scheme() == QLatin1String("qrc")) {
        MessageBox::inform(this, QStringLiteral("既に追加済みです。"));
        return;
    }
    const core::AddressDropResult result = core::addAuctionFromAddress(
        m_doc, m_site, toEngine(url.toString(QUrl::FullyEncoded)), this);
    switch (result.kind) {
        case core::AddressDropResult::Kind::Added:
            break;
        case core::AddressDropResult::Kind::OpenImportWizard:
            // With no opener set, a listing or search page is ignored without a message.
            if (m_openImportWizard) m_openImportWizard({result.startAddress});
            break;
        case core::AddressDropResult::Kind::Refused:
            if (!result.message.empty()) MessageBox::inform(this, fromEngine(result.message));
            break;
    }
}

void BrowserPane::beep() {
    ++m_beeps;
    QApplication::beep();
}

void BrowserPane::addTypedAddresses() {
    const QString text = m_address->text();
    // Blank input does nothing at all, not even a beep.
    if (text.trimmed().isEmpty()) return;
    // What was taken leaves the box; text that named nothing stays there to be mended.
    if (PasteAdd::addFromText(m_doc, m_site, text, this, m_openImportWizard) > 0)
        m_address->clear();
    else
        m_address->selectAll();
}

}  // namespace sorvikan::ui

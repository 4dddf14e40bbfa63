/*
 * Adds auctions named in text that comes from the clipboard, from the add dialog or from a
 * caller's own string. Every path ends in the static addFromText, which passes the text to
 * core::addAuctionsFromText and reports refused pieces through refusalText. Listing or search
 * pages go to the wizard opener when one is set. The add dialog parses the text itself before
 * closing, so the user can mend text that names nothing, and the document changes only after the
 * dialog is accepted.
 */
#include "ui/dnd/paste_add.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "core/address_drop.h"
#include "core/velto_doc.h"
#include "ui/app_context.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

// The name of() looks for among the window's children; the constructor gives it to each PasteAdd.
constexpr const char* kObjectName = "PasteAdd";
// A long paste is not repeated whole in the message.
constexpr std::size_t kRefusalsShown = 5;

// Lists at most kRefusalsShown pieces, one a line, each cut to 80 characters with an ellipsis;
// with 8 refused, five lines are followed by one counting the other 3.
QString refusalText(const std::vector<std::string>& refused) {
    QStringList lines;
    for (std::size_t i = 0; i < refused.size() && i < kRefusalsShown; ++i) {
        QString piece = fromEngine(refused[i]);
        if (piece.size() > 80) piece = piece.left(80) + QStringLiteral("…");
        lines << QStringLiteral("・") + piece;
    }
    if (refused.size() > kRefusalsShown)
        lines << QStringLiteral("ほか %1 件").arg(refused.size() - kRefusalsShown);
    return lines.join(QLatin1Char('\n'));
}

// Refuses to close on text that names nothing, so the user can mend it.
class DlgAddAuctions : public QDialog {
public:
    DlgAddAuctions(const core::SiteConfig& site, QWidget* parent) : QDialog(parent), m_site(site) {
        setObjectName(QStringLiteral("DlgAddAuctions"));
        setWindowTitle(QStringLiteral("オークションの追加"));
        auto* column = new QVBoxLayout(this);
        auto* note = new QLabel(QStringLiteral("オークションのアドレスまたはIDを入力してください。"
                                               "空白や改行で区切って、いくつでも追加できます。"),
                                this);
        note->setWordWrap(true);
        column->addWidget(note);
        m_box = new QPlainTextEdit(this);
        m_box->setObjectName(QStringLiteral("addresses"));
        m_box->setTabChangesFocus(true);
        column->addWidget(m_box, 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        column->addWidget(buttons);
        resize(480, 240);
    }
    QPlainTextEdit& box() { return *m_box; }

    // Parses the text without touching the document and keeps the dialog open when the text names
    // neither an auction ID nor a site page. The warning tells an empty box apart from text whose
    // pieces were all refused, and focus goes back to the box.
    void accept() override {
        const core::PastedText pasted =
            core::readPastedText(m_site, toEngine(m_box->toPlainText()));
        if (pasted.auctionIds.empty() && pasted.sitePages.empty()) {
            MessageBox::warn(
                this, pasted.refused.empty()
                          ? QStringLiteral("追加するオークションのアドレスまたはIDがありません。")
                          : QStringLiteral("オークションのアドレスまたはIDとして認識"
                                           "できませんでした。\n\n") +
                                refusalText(pasted.refused));
            m_box->setFocus();
            return;
        }
        QDialog::accept();
    }

private:
    core::SiteConfig m_site;
    QPlainTextEdit* m_box = nullptr;
};

}  // namespace

// Links win over plain text when the clipboard holds both; no clipboard data gives an empty
// string.
QString clipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return {};
    if (data->hasUrls()) {
        QStringList links;
        for (const QUrl& url : data->urls()) links << url.toString();
        return links.join(QLatin1Char('\n'));
    }
    return data->text();
}

// The window owns the controller and the list view owns the paste action, so each goes when its
// parent goes.
PasteAdd::PasteAdd(MainWindow& window, AppContext& context)
    : QObject(&window), m_window(window), m_doc(context.doc), m_site(context.site) {
    setObjectName(QString::fromLatin1(kObjectName));
    window.commands().setHandler(cmd::AddAuctions, [this] { askAndAdd(); });
    // Ctrl+V belongs to the list, so that the text boxes of the window keep their own paste.
    auto* paste = new QAction(&window.listView());
    paste->setShortcut(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window.listView().addAction(paste);
    connect(paste, &QAction::triggered, this, [this] { pasteClipboard(); });
}

PasteAdd* PasteAdd::of(MainWindow& window) {
    // The dynamic_cast skips any other child that happens to carry the same object name.
    for (QObject* child : window.children()) {
        if (child->objectName() == QLatin1String(kObjectName)) {
            if (auto* found = dynamic_cast<PasteAdd*>(child)) return found;
        }
    }
    return nullptr;
}

int PasteAdd::addFromText(const QString& text, QWidget* parent) {
    return addFromText(m_doc, m_site, text, parent, m_openWizard);
}

int PasteAdd::addFromText(core::CVeltoDoc& doc, const core::SiteConfig& site, const QString& text,
                          QWidget* parent,
                          const std::function<void(const std::vector<std::string>&)>& openWizard) {
    const core::PasteResult result = core::addAuctionsFromText(doc, site, toEngine(text));
    // Auctions already listed count as named, so the result is nonzero even when nothing new was
    // added: for 2 new, 1 already listed and 3 refused pieces, the caller gets 3 after a warning
    // that lists the 3 refused ones.
    const int named = static_cast<int>(result.added.size() + result.alreadyListed.size() +
                                       result.sitePages.size());
    if (named == 0) {
        MessageBox::warn(
            parent, result.refused.empty()
                        ? QStringLiteral("追加するオークションのアドレスまたはIDがありません。")
                        : QStringLiteral("オークションのアドレスまたはIDとして認識できません"
                                         "でした。\n\n") +
                              refusalText(result.refused));
        return 0;
    }
    if (!result.refused.empty()) {
        MessageBox::warn(parent, QStringLiteral("次の文字列はオークションのアドレスまたはIDとして"
                                                "認識できないため、追加しませんでした。\n\n") +
                                     refusalText(result.refused));
    }
    // Without a wizard opener the pages are not added and the user is told so instead.
    if (!result.sitePages.empty()) {
        if (openWizard)
            openWizard(result.sitePages);
        else
            MessageBox::inform(parent, uiText(core::TextId::NotAvailableYet));
    }
    return named;
}

int PasteAdd::pasteClipboard() {
    return addFromText(clipboardText(), &m_window);
}

void PasteAdd::askAndAdd() {
    DlgAddAuctions dialog(m_site, &m_window);
    const QString offered = clipboardText();
    // Only text holding at least one auction ID is offered; a clipboard with only site pages or
    // nothing usable leaves the box empty.
    if (!core::readPastedText(m_site, toEngine(offered)).auctionIds.empty())
        dialog.box().setPlainText(offered.trimmed());
    if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
    // The accepted text is parsed a second time here, and this time it is added to the document.
    addFromText(dialog.box().toPlainText(), &m_window);
}

}  // namespace sorvikan::ui

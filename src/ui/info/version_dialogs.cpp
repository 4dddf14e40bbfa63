/*
 * Builds the two information dialogs from plain inputs. The version-check dialog sets a verdict's
 * running and latest versions beside their captions, then its message and a link to the home page.
 * The about dialog shows the application icon, the name-and-version text and the same kind of
 * link. Both send link clicks through the caller's open function by way of makeLinkLabel, and both
 * fix their size to their contents. The labels kept as members are the ones the header's accessors
 * return.
 */
#include "ui/info/version_dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/qt_text.h"

namespace sorvikan::ui {

QLabel* makeLinkLabel(const QUrl& url, std::function<void(const QUrl&)> open, QWidget* parent) {
    // The visible text is the decoded address, HTML-escaped so that characters such as < or & show
    // literally in the rich-text label.
    const QString shown = url.toString().toHtmlEscaped();
    // The href holds the percent-encoded form, escaped again for the attribute; it is never read
    // back, since the click handler opens the captured url.
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                 .arg(QString::fromLatin1(url.toEncoded()).toHtmlEscaped(), shown),
                             parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this off, QLabel does not open the link itself, so every click goes through the given
    // opener.
    label->setOpenExternalLinks(false);
    // The address is the one given, whatever the label's text holds.
    QObject::connect(label, &QLabel::linkActivated, label,
                     [url, open = std::move(open)](const QString&) { open(url); });
    return label;
}

DlgCheckLatestVersion::DlgCheckLatestVersion(const tools::VersionVerdict& verdict,
                                             const QUrl& homePage,
                                             std::function<void(const QUrl&)> open, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("最新バージョン有無"));
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_runningCaption = new QLabel(uiText(core::TextId::CurrentVersion), this);
    m_latestCaption = new QLabel(uiText(core::TextId::LatestVersion), this);
    m_running = new QLabel(fromEngine(verdict.running), this);
    m_latest = new QLabel(fromEngine(verdict.latestShown), this);
    // Version strings come from engine text and are shown as plain text, so a version is never
    // parsed as markup.
    for (QLabel* label : {m_running, m_latest}) label->setTextFormat(Qt::PlainText);
    // Only the captions are recoloured when the verdict asks for highlighting; the values keep the
    // default palette.
    if (verdict.highlighted()) {
        for (QLabel* caption : {m_runningCaption, m_latestCaption}) {
            QPalette palette = caption->palette();
            // WindowText is the role a QLabel paints its text with, so setting it on a copy of the
            // caption's palette recolours only that caption.
            palette.setColor(QPalette::WindowText, highlightColour());
            caption->setPalette(palette);
        }
    }
    grid->addWidget(m_runningCaption, 0, 0);
    grid->addWidget(m_running, 0, 1);
    grid->addWidget(m_latestCaption, 1, 0);
    grid->addWidget(m_latest, 1, 1);
    // Column 1 takes all extra width, so the captions stay narrow and the values line up after
    // them.
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    m_message = new QLabel(fromEngine(verdict.message), this);
    m_message->setTextFormat(Qt::PlainText);
    column->addWidget(m_message);
    column->addSpacing(8);
    column->addWidget(
        new QLabel(QStringLiteral("最新版はこちらからダウンロードしてください。"), this));
    m_link = makeLinkLabel(homePage, std::move(open), this);
    column->addWidget(m_link);
    column->addWidget(new QLabel(
        QStringLiteral(
            "お手数ですが、\n変更点については上記サイトの「ダウンロード」ページ等をご覧ください。"),
        this));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // As the default button, OK answers Enter.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignRight);
    // No sizing border: the dialog keeps the size of its contents.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

DlgAbout::DlgAbout(const QString& nameAndVersion, const QUrl& homePage,
                   std::function<void(const QUrl&)> open, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("バージョン情報"));
    auto* row = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    // Falls back to the style's information icon when no application icon was set, so the icon
    // label always has a picture.
    const QIcon appIcon = QApplication::windowIcon().isNull()
                              ? style()->standardIcon(QStyle::SP_MessageBoxInformation)
                              : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    m_title = new QLabel(nameAndVersion, this);
    m_title->setTextFormat(Qt::PlainText);
    column->addWidget(m_title);
    column->addSpacing(8);
    column->addWidget(
        new QLabel(QStringLiteral("最新版のダウンロード、ご意見ご要望などはこちらから"), this));
    m_link = makeLinkLabel(homePage, std::move(open), this);
    column->addWidget(m_link);
    row->addLayout(column, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok, 0, Qt::AlignTop);
    // As in the version dialog, the fixed size constraint keeps the dialog at its contents' size.
    row->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace sorvikan::ui

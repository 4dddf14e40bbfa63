/*
 * Drives a single browser window through page scripts for the automated report form. create makes
 * a window that deletes itself when closed and is deleted when the program quits. release only
 * forgets the window and leaves it with the user. navigate and submit raise m_loadSerial, and
 * loadFinished copies it into m_shownSerial, so pageShown is true only once the latest load has
 * finished. run executes a script and waits in a nested event loop, with user input held back, for
 * its answer or kScriptLimit. The query methods index one shared list of INPUT elements and record
 * failure text through fail.
 */
#include "ui/browser/web_browser_driver.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "core/text_table.h"
#include "ui/browser/web_settings.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

// Every script reads the same list: the document's inputs in document order.
const QString kInputs =
    QStringLiteral("Array.prototype.slice.call(document.getElementsByTagName('INPUT'))");

// A value handed to a script as a literal, never pasted into its code as text.
QString scriptLiteral(const QString& text) {
    // Example: the text a"b becomes the JSON array ["a\"b"]. Cutting the first and last bytes
    // leaves "a\"b", a quoted, escaped script string.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

std::optional<std::vector<std::string>> stringList(const QVariant& value) {
    if (!value.canConvert<QVariantList>()) return std::nullopt;
    std::vector<std::string> out;
    // A list-shaped answer is taken entry by entry, and a null entry becomes an empty string.
    for (const QVariant& entry : value.toList()) out.push_back(toEngine(entry.toString()));
    return out;
}

}  // namespace

WebBrowserDriver::~WebBrowserDriver() = default;

bool WebBrowserDriver::fail(core::TextId textId) {
    // The error is kept for the caller, and false is returned so a caller can return fail(...)
    // directly.
    m_error = std::string(core::text(textId));
    return false;
}

bool WebBrowserDriver::create() {
    m_error.clear();
    auto* view = new QWebEngineView;
    // The window belongs to the user once released: closing it frees it.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->resize(1000, 760);
    applyPageSettings(*view->page());
    QObject::connect(view, &QWebEngineView::titleChanged, view, &QWidget::setWindowTitle);
    QObject::connect(view, &QWebEngineView::loadFinished, view, [this, view] {
        // Only the window this driver currently holds marks its load as shown. A window from an
        // earlier create that finishes later changes nothing.
        if (view == m_view) m_shownSerial = m_loadSerial;
    });
    // Windows still open when the program ends go before the browser engine does.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, view, [view] { delete view; });
    m_view = view;
    m_loadSerial = 0;
    // Starting at 0 and -1 keeps pageShown false until the first load after create finishes.
    m_shownSerial = -1;
    return true;
}

void WebBrowserDriver::release() {
    m_view = nullptr;
}

void WebBrowserDriver::show() {
    if (!m_view) return;
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
}

bool WebBrowserDriver::navigate(std::string_view url) {
    if (!m_view) return fail(core::TextId::BrowserNavigateFailed);
    // StrictMode rejects a malformed address before the serial is raised, so a refused navigate
    // leaves pageShown as it was.
    const QUrl address(fromEngine(url), QUrl::StrictMode);
    if (!address.isValid()) return fail(core::TextId::BrowserNavigateFailed);
    ++m_loadSerial;
    m_view->load(address);
    return true;
}

bool WebBrowserDriver::pageShown() {
    // The page's answers arrive as events; the user's input waits until the run is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    return m_view && m_shownSerial == m_loadSerial;
}

std::optional<QVariant> WebBrowserDriver::run(const QString& script) {
    if (!m_view) return std::nullopt;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QPointer<QEventLoop> waiting(&loop);
    // The answer may come after this wait gave up; it then finds nothing to write to.
    auto state = std::make_shared<std::pair<bool, QVariant>>();
    m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                  [state, waiting](const QVariant& v) {
                                      state->first = true;
                                      state->second = v;
                                      if (waiting) waiting->quit();
                                  });
    // If the callback already ran, no wait is started.
    if (!state->first) {
        limit.start(kScriptLimit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A timeout gives nothing, while a script answering null gives a null QVariant.
    if (!state->first) return std::nullopt;
    return state->second;
}

std::optional<std::string> WebBrowserDriver::bodyHtml() {
    if (!m_view) {
        fail(core::TextId::BrowserNoDocument);
        return std::nullopt;
    }
    const std::optional<QVariant> body =
        run(QStringLiteral("document.body ? document.body.innerHTML : null"));
    if (!body) {
        fail(core::TextId::BrowserNoDocument);
        return std::nullopt;
    }
    // The script answers null when the document has no body, which is told apart from a missing
    // answer only here.
    if (body->isNull()) {
        fail(core::TextId::BrowserNoDocument);
        return std::nullopt;
    }
    return toEngine(body->toString());
}

std::optional<std::vector<site::PageInput>> WebBrowserDriver::inputs() {
    const std::optional<QVariant> answer =
        run(kInputs +
            QStringLiteral(".map(function(e){var t=(e.type||'').toLowerCase();"
                           "var k=(t=='text'||t=='password'||t=='hidden')?0:"
                           "((t=='submit'||t=='button'||t=='image'||t=='reset')?1:2);"
                           "var f=e.form?Array.prototype.indexOf.call(document.forms,e.form):-1;"
                           "return [k,e.name||'',f,e.form?String(e.form.action):''];})"));
    if (!answer || !answer->canConvert<QVariantList>()) {
        fail(core::TextId::BrowserNoElements);
        return std::nullopt;
    }
    std::vector<site::PageInput> out;
    for (const QVariant& entry : answer->toList()) {
        const QVariantList fields = entry.toList();
        // One malformed entry rejects the whole list.
        if (fields.size() != 4) {
            fail(core::TextId::BrowserNoElements);
            return std::nullopt;
        }
        site::PageInput input;
        const int kind = fields[0].toInt();
        input.kind =
            kind == 0 ? site::PageInput::Kind::Text
                      : (kind == 1 ? site::PageInput::Kind::Button : site::PageInput::Kind::Other);
        input.name = toEngine(fields[1].toString());
        input.form = fields[2].toInt();
        input.formAction = toEngine(fields[3].toString());
        out.push_back(std::move(input));
    }
    return out;
}

// The index counts the same document-order INPUT list that inputs() returns. The value reaches the
// page only as a literal.
bool WebBrowserDriver::setInputValue(std::size_t inputIndex, std::string_view value) {
    const std::optional<QVariant> answer =
        run(QStringLiteral(
                "(function(){var e=%1[%2]; if(!e) return false; e.value=%3; return true;})()")
                .arg(kInputs)
                .arg(inputIndex)
                .arg(scriptLiteral(fromEngine(value))));
    if (!answer || !answer->toBool()) return fail(core::TextId::BrowserNoElements);
    return true;
}

bool WebBrowserDriver::submit(std::size_t inputIndex) {
    // The page's own submit handlers run, as when the user presses the button.
    const int serial = ++m_loadSerial;
    const std::optional<QVariant> answer =
        run(QStringLiteral(
                "(function(){var e=%1[%2]; if(!e||!e.form) return false;"
                "var t=(e.type||'').toLowerCase();"
                "if(t=='submit'||t=='image') e.form.requestSubmit(e); else e.form.requestSubmit();"
                "return true;})()")
                .arg(kInputs)
                .arg(inputIndex));
    if (!answer || !answer->toBool()) {
        if (m_loadSerial == serial) --m_loadSerial;
        return fail(core::TextId::NoSubmitButton);
    }
    return true;
}

std::optional<std::vector<std::string>> WebBrowserDriver::links() {
    const std::optional<QVariant> answer =
        run(QStringLiteral("Array.prototype.map.call(document.getElementsByTagName('A'),function(a)"
                           "{return a.href||'';})"));
    if (!answer) {
        fail(core::TextId::BrowserNoDocument);
        return std::nullopt;
    }
    auto out = stringList(*answer);
    if (!out) fail(core::TextId::BrowserNoDocument);
    return out;
}

bool EventPumpingClock::sleepUntil(TimePoint deadline) {
    m_interrupted = false;
    // The wait runs nested event loops in slices. Each slice lasts the remaining time and at least
    // 1 ms. m_interrupted is reset first and checked between slices, and the result is false when
    // it was set.
    while (!m_interrupted && now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now());
        QEventLoop loop;
        QTimer::singleShot(std::max<int>(1, static_cast<int>(left.count())), &loop,
                           &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return !m_interrupted;
}

}  // namespace sorvikan::ui

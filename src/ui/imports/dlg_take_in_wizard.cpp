/*
 * A three-page wizard for taking in many auctions from listing pages. The start page runs a
 * ListingFetch, polls it with a timer and shows its progress; fetching begins the first time the
 * page is shown. The item-list page reads the start page's found entries. It turns them into
 * checkable rows through tools::itemListRows, using the keyword boxes and the blacklist, and keeps
 * the checked ones on commit. The filter page edits an AuctionFilter kept in settings. The
 * wizard's choice() builds its result from the page the wizard finished on. Check-box states,
 * histories and placement are written back when each object is destroyed.
 */
#include "ui/imports/dlg_take_in_wizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/ascii_text.h"
#include "core/person_list.h"
#include "core/settings.h"
#include "core/text_table.h"
#include "tools/item_list_choice.h"
#include "ui/dialog_runner.h"
#include "ui/dialogs/history_combo_box.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

namespace {

// A bold label coloured through a style sheet; the colour text is read as Latin-1, such as
// "#ff0000".
QLabel* emphasised(const QString& text, const char* colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        QStringLiteral("font-weight: bold; color: %1").arg(QString::fromLatin1(colour)));
    return label;
}

// Case-insensitive order of two CP932 byte strings (ASCII letters folded, bytes unsigned).
bool lessIgnoringCase(const std::string& a, const std::string& b) {
    // Each byte is folded to lower-case ASCII and compared as unsigned. Bytes of 0x80 and above,
    // such as CP932 lead bytes, then sort after all ASCII instead of before it, as they would with
    // signed char.
    const auto fold = [](char c) { return static_cast<unsigned char>(core::lowerAscii(c)); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

// The leading decimal digits of a price text without its commas; 0 when there are none. A
// number too large for a price is held at the largest one.
std::int32_t priceValue(const QString& text) {
    // All commas are removed before the scan, wherever they stand. Example: "1,234円" becomes
    // "1234円" and gives 1234; "abc" gives 0.
    QString digits = text;
    digits.remove(QLatin1Char(','));
    std::int64_t value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        // Each step clamps at INT32_MAX. The 64-bit product stays far from overflow, since value
        // is at most about 2.1e9 before the multiply. Example: "99999999999" gives 2147483647.
        value = std::min<std::int64_t>(value * 10 + (c.unicode() - '0'),
                                       std::numeric_limits<std::int32_t>::max());
    }
    return static_cast<std::int32_t>(value);
}

// Meant for non-negative values. Example: 1234567 becomes "1234567"; a comma goes in at 4, giving
// "1234,567", and then at 1, giving "1,234,567". Working from the right keeps the earlier insert
// points valid.
QString withCommas(std::int32_t value) {
    QString digits = QString::number(value);
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return digits;
}

// Holds each row's index into the start page's found list, so rows can be re-sorted and still map
// back to their entry.
const int kItemEntryRole = Qt::UserRole + 1;

// A keyword box with its history in the page's own section.
HistoryComboBox* keywordBox(std::string ownerSection, QWidget* parent) {
    auto* box = new HistoryComboBox(std::move(ownerSection),
                                    tools::HistoryComboBox::kDefaultEntries, true, parent);
    box->setKeywordStyle();
    return box;
}

}  // namespace

// ---------------------------------------------------------------- start page

DlgTakeInWizStart::DlgTakeInWizStart(net::ConnectionInfo connection, core::SiteConfig site,
                                     std::vector<std::string> addresses, core::Settings& settings,
                                     QWidget* parent)
    : WizardPage(kResourceId, parent),
      m_fetch(std::move(connection), std::move(site), std::move(addresses), settings) {
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(
        QStringLiteral("検索結果画面などの、複数商品一覧のURLが指定されました。"), this));
    m_running =
        emphasised(QStringLiteral("オークション一覧ページを取得中です・・・"), "#ff0000", this);
    m_found = emphasised(QString(), "#0000ff", this);
    column->addWidget(m_running);
    column->addWidget(m_found);
    m_progress = new QLabel(this);
    column->addWidget(m_progress);

    auto* limitRow = new QHBoxLayout;
    m_slider = new QSlider(Qt::Horizontal, this);
    // The slider's positions are the indices of tools::kPageLimitSteps, and the first position
    // comes from the fetch object.
    m_slider->setRange(0, static_cast<int>(tools::kPageLimitSteps.size()) - 1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(1);
    m_slider->setPageStep(1);
    m_slider->setValue(m_fetch.sliderPosition());
    m_limit = new QLabel(this);
    m_limit->setMinimumWidth(80);
    limitRow->addWidget(m_slider, 1);
    limitRow->addWidget(m_limit);
    column->addLayout(limitRow);

    auto* buttons = new QHBoxLayout;
    m_stop = new QPushButton(QStringLiteral("現時点で取得できたところまでで終了"), this);
    m_retry = new QPushButton(QStringLiteral("再試行"), this);
    m_stop->setAutoDefault(false);
    m_retry->setAutoDefault(false);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_retry);
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_result = new QLabel(this);
    m_result->setWordWrap(true);
    column->addWidget(m_result);
    column->addStretch(1);

    // The timer is the only thing that advances the fetch: each timeout calls m_fetch.tick through
    // tick().
    m_timer.setInterval(tools::ListingFetch::kPollMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { stopNow(); });
    connect(m_retry, &QPushButton::clicked, this, [this] { retry(); });
    // Each move is handed to the fetch at once, and the page redraws so the limit text follows it.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        m_fetch.setSliderPosition(position);
        refresh();
    });
}

// The fetch object stops a running job, waits for it and stores the limit.
DlgTakeInWizStart::~DlgTakeInWizStart() {
    // Stopped before the members go, so no timeout can call tick while m_fetch is being destroyed.
    m_timer.stop();
}

// A fetch starts only when none exists yet, so coming back to this page keeps the earlier result.
// The direction of arrival is not used.
void DlgTakeInWizStart::setActive(bool forward) {
    (void)forward;
    if (!m_fetch.hasJob()) {
        m_fetch.start();
        m_timer.start();
    }
    refresh();
}

void DlgTakeInWizStart::tick() {
    // When the fetch reports that it is done, polling stops. The page still refreshes once more,
    // so the finished state and its texts appear.
    if (!m_fetch.tick()) m_timer.stop();
    refresh();
}

void DlgTakeInWizStart::stopNow() {
    // Polling stops before finishNow, so no tick runs against the job while it is being finished;
    // the wait cursor covers the call.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_timer.stop();
    m_fetch.finishNow();
    QApplication::restoreOverrideCursor();
    refresh();
}

// Stopping and then starting again gives the retried job a full first interval before the next
// poll.
void DlgTakeInWizStart::retry() {
    m_timer.stop();
    m_fetch.retry();
    m_timer.start();
    refresh();
}

void DlgTakeInWizStart::refresh() {
    // The page counts as running while the fetch says so, or while a job exists and the timer
    // still polls. The running state then lasts until a tick sees the end.
    const bool running = m_fetch.running() || (m_fetch.hasJob() && m_timer.isActive());
    m_running->setVisible(running);
    m_found->setVisible(!running);
    // The found and result texts are blanked while running, so old numbers never show beside the
    // running notice.
    m_found->setText(running ? QString() : fromEngine(m_fetch.foundText()));
    m_result->setText(running ? QString() : fromEngine(m_fetch.resultText()));
    m_stop->setEnabled(running);
    m_retry->setEnabled(!running);
    m_limit->setText(fromEngine(m_fetch.limitText()));
    m_progress->setText(fromEngine(m_fetch.progressText()));
    changed();
}

// isVisibleTo(this) asks whether the label would be visible within the page, so the answer holds
// even when the page itself is hidden; a hidden label gives an empty text.
QString DlgTakeInWizStart::runningText() const {
    return m_running->isVisibleTo(this) ? m_running->text() : QString();
}
QString DlgTakeInWizStart::foundText() const {
    return m_found->isVisibleTo(this) ? m_found->text() : QString();
}
QString DlgTakeInWizStart::resultText() const {
    return m_result->text();
}
QString DlgTakeInWizStart::limitText() const {
    return m_limit->text();
}
QString DlgTakeInWizStart::progressText() const {
    return m_progress->text();
}

// ---------------------------------------------------------------- item list page

DlgTakeInWizItemList::DlgTakeInWizItemList(const DlgTakeInWizStart& start,
                                           const core::PersonList& blacklist,
                                           core::Settings& settings, QWidget* parent)
    : WizardPage(kResourceId, parent),
      m_start(start),
      m_blacklist(blacklist),
      m_settings(settings) {
    auto* column = new QVBoxLayout(this);
    auto* keywords = new QGridLayout;
    m_include = keywordBox(std::string(kSection) + "/IncKeywords", this);
    m_exclude = keywordBox(std::string(kSection) + "/ExcKeywords", this);
    m_include->load(settings, false);
    m_exclude->load(settings, false);
    keywords->addWidget(m_include, 0, 0);
    keywords->addWidget(new QLabel(QStringLiteral("を含むもの"), this), 0, 1);
    keywords->addWidget(m_exclude, 1, 0);
    keywords->addWidget(new QLabel(QStringLiteral("を含まないもの"), this), 1, 1);
    auto* clear = new QPushButton(QStringLiteral("履歴クリア"), this);
    clear->setAutoDefault(false);
    keywords->addWidget(clear, 0, 2, 2, 1);
    keywords->setColumnStretch(0, 1);
    column->addLayout(keywords);

    auto* countRow = new QHBoxLayout;
    m_count = emphasised(QStringLiteral("0"), "#ff0000", this);
    countRow->addWidget(m_count);
    countRow->addWidget(
        new QLabel(QStringLiteral("件のオークションがチェックされています。"), this));
    countRow->addStretch(1);
    auto* all = new QPushButton(QStringLiteral("C"), this);
    all->setToolTip(QStringLiteral("全てをチェックします。"));
    auto* none = new QPushButton(QStringLiteral("U"), this);
    none->setToolTip(QStringLiteral("全てのチェックをはずします。"));
    for (QPushButton* b : {all, none}) {
        b->setAutoDefault(false);
        b->setFixedWidth(28);
        countRow->addWidget(b);
    }
    m_applyBlacklist = new QCheckBox(QStringLiteral("ブラックリストは対象外(&B)"), this);
    m_applyBlacklist->setToolTip(
        QStringLiteral("ブラックリスト入り出品者を一覧に表示しないようにします。"));
    // Any non-zero stored value turns the box on; the destructor writes it back as 0 or 1.
    m_applyBlacklist->setChecked(settings.getInt(kSection, "ApplyBlacklist", 0) != 0);
    countRow->addWidget(m_applyBlacklist);
    column->addLayout(countRow);

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    // Extended selection lets rebuild restore several selected rows at once.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("状態"), QStringLiteral("出品者ID"),
                             QStringLiteral("タイトル"), QStringLiteral("オークションID")});
    m_list->header()->setSectionsClickable(true);
    // Sorting is done by hand in sortByColumn on header clicks, so Qt's own sort indicator stays
    // hidden.
    m_list->header()->setSortIndicatorShown(false);
    column->addWidget(m_list, 1);

    // A single-shot timer restarted on every edit, so the list is rebuilt once, 300 ms after the
    // last keystroke, instead of on each character.
    m_keywordDelay.setSingleShot(true);
    m_keywordDelay.setInterval(300);
    // Bursts of itemChanged, such as checkAll over hundreds of rows, end in one recount 10 ms
    // after the last one.
    m_checkDelay.setSingleShot(true);
    m_checkDelay.setInterval(10);
    connect(&m_keywordDelay, &QTimer::timeout, this, [this] { rebuild(false); });
    connect(&m_checkDelay, &QTimer::timeout, this, [this] { countChanged(); });
    for (HistoryComboBox* box : {m_include, m_exclude})
        connect(box, &QComboBox::editTextChanged, this, [this] { m_keywordDelay.start(); });
    // Toggling the blacklist box rebuilds at once; the column widths are kept because forward is
    // false.
    connect(m_applyBlacklist, &QCheckBox::toggled, this, [this] { rebuild(false); });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_include->clearHistory();
        m_exclude->clearHistory();
        m_include->save(m_settings, false);
        m_exclude->save(m_settings, false);
    });
    connect(all, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { checkAll(false); });
    // itemChanged also fires while rows are created or moved. m_rebuilding keeps those changes
    // from starting a recount; rebuild counts once at its end.
    connect(m_list, &QTreeWidget::itemChanged, this, [this] {
        if (!m_rebuilding) m_checkDelay.start();
    });
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { sortByColumn(section); });
}

DlgTakeInWizItemList::~DlgTakeInWizItemList() {
    m_settings.setInt(kSection, "ApplyBlacklist", m_applyBlacklist->isChecked() ? 1 : 0);
}

// The rows are rebuilt only when the user arrives going forward. Coming back from the filter page
// keeps the checks made earlier.
void DlgTakeInWizItemList::setActive(bool forward) {
    if (forward) rebuild(true);
}

// A full rebuild drops all current checks and selections in favour of what itemListRows decides
// for each entry.
void DlgTakeInWizItemList::rebuild(bool forward) {
    // Any keyword rebuild still pending is cancelled, since this rebuild already uses the current
    // texts.
    m_keywordDelay.stop();
    m_rebuilding = true;
    const std::vector<site::SearchResultEntry>& found = m_start.found();
    const std::vector<tools::ItemListRow> rows =
        tools::itemListRows(found, toEngine(m_include->text()), toEngine(m_exclude->text()),
                            m_applyBlacklist->isChecked(), m_blacklist);
    m_list->clear();
    // Forgetting the sort column means the next header click sorts ascending.
    m_sortColumn = -1;
    QList<QTreeWidgetItem*> items;
    QList<QTreeWidgetItem*> selected;
    for (const tools::ItemListRow& row : rows) {
        const site::SearchResultEntry& entry = found[row.entry];
        auto* item = new QTreeWidgetItem({fromEngine(tools::itemListStateText(row.state)),
                                          fromEngine(entry.SellerId), fromEngine(entry.Title),
                                          fromEngine(entry.AuctionId)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
        // The index is stored as qulonglong, and commit reads it back the same way.
        item->setData(0, kItemEntryRole, static_cast<qulonglong>(row.entry));
        items.push_back(item);
        if (row.selected) selected.push_back(item);
    }
    m_list->addTopLevelItems(items);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
    // Columns are sized only on forward arrival, so rebuilds while typing keep widths the user has
    // set.
    if (forward)
        for (int c = 0; c < m_list->columnCount(); ++c) m_list->resizeColumnToContents(c);
    m_rebuilding = false;
    // Called directly because itemChanged was ignored throughout the rebuild.
    countChanged();
}

// Each setCheckState emits itemChanged, which restarts m_checkDelay, so the count updates once
// when the loop ends.
void DlgTakeInWizItemList::checkAll(bool on) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Clicking the same column again flips the direction, and a new column starts ascending. Example:
// column 1 sorts ascending, column 1 again sorts descending, then column 2 sorts ascending.
void DlgTakeInWizItemList::sortByColumn(int column) {
    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
    m_sortColumn = column;
    std::vector<std::pair<std::string, QTreeWidgetItem*>> rows;
    const bool wasRebuilding = m_rebuilding;
    m_rebuilding = true;
    // Every item is taken out and later re-added, so the list's own order never mixes with the new
    // one.
    while (m_list->topLevelItemCount() > 0) {
        QTreeWidgetItem* item = m_list->takeTopLevelItem(0);
        rows.emplace_back(toEngine(item->text(column)), item);
    }
    // The keys are engine-encoded bytes compared with lessIgnoringCase. The stable sort keeps the
    // previous order among equal keys, and swapping the arguments for descending order keeps that
    // too.
    std::stable_sort(rows.begin(), rows.end(), [this](const auto& a, const auto& b) {
        return m_sortDescending ? lessIgnoringCase(b.first, a.first)
                                : lessIgnoringCase(a.first, b.first);
    });
    for (const auto& row : rows) m_list->addTopLevelItem(row.second);
    // The flag goes back to its old value rather than to false, so a call made during a rebuild
    // stays guarded.
    m_rebuilding = wasRebuilding;
}

// Only fully Checked rows count; the count follows the rows currently shown, after keyword and
// blacklist filtering.
int DlgTakeInWizItemList::checkedCount() const {
    int count = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked) ++count;
    return count;
}

QString DlgTakeInWizItemList::countText() const {
    return m_count->text();
}

void DlgTakeInWizItemList::countChanged() {
    m_count->setText(QString::number(checkedCount()));
    changed();
}

// The chosen entries follow the current display order, so a sort changes their order. An index
// outside the found list is skipped.
bool DlgTakeInWizItemList::commit() {
    const std::vector<site::SearchResultEntry>& found = m_start.found();
    std::vector<site::SearchResultEntry> chosen;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        const auto entry = static_cast<std::size_t>(item->data(0, kItemEntryRole).toULongLong());
        if (item->checkState(0) == Qt::Checked && entry < found.size())
            chosen.push_back(found[entry]);
    }
    // With nothing checked, a warning is shown and false keeps everything as it was, including the
    // histories and m_chosen.
    if (chosen.empty()) {
        MessageBox::warn(this, uiText(core::TextId::NothingChecked));
        return false;
    }
    m_chosen = std::move(chosen);
    // The keyword histories are saved only when the commit succeeds.
    m_include->save(m_settings, true);
    m_exclude->save(m_settings, true);
    return true;
}

// ---------------------------------------------------------------- filter page

namespace {

// A modal help window with fixed texts about keyword syntax, opened from the filter page's ?
// button.
class DlgKeywordHelp : public QDialog {
public:
    explicit DlgKeywordHelp(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("DlgKeywordHelp"));
        setWindowTitle(QStringLiteral("キーワードについて"));
        auto* column = new QVBoxLayout(this);
        const QString texts[] = {
            QStringLiteral("キーワードは空白で区切って指定してください。\nAND検索になります。あえて"
                           "\"and\"を指定しても良いです。\n"
                           "キーワードの間に \"or\" とか \"|\" とか入れると、OR検索になります。"),
            QStringLiteral(
                "【例】 なす or にんじん and "
                "野菜\n「なす」か「にんじん」を含み、かつ「野菜」も含む、という解釈になります。\n"
                "「含まないもの」キーワードに指定した場合は、逆にこの条件に一致するものを取り除くこ"
                "とになります。"),
            QStringLiteral("英字の大文字小文字は区別されません。また、全角半角も区別されません。ひ"
                           "らがなとカタカナも区別されません。"
                           "（濁点・半濁点付きの半角カナは微妙）"),
            QStringLiteral("現在のバージョンではヤフオクページのHTML全体を検索対象としています。\n"
                           "「含まない」キーワードで \"10\" "
                           "とか指定するとほとんど全て除外されたりしますのでご注意ください。"),
        };
        for (const QString& text : texts) {
            auto* label = new QLabel(text, this);
            label->setWordWrap(true);
            column->addWidget(label);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        column->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    }
};

}  // namespace

// The filter is stored under its own sub-section "<kSection>/Filter" and loaded at once, so the
// controls below can show it.
DlgTakeInWizFilter::DlgTakeInWizFilter(core::Settings& settings, QWidget* parent)
    : WizardPage(kResourceId, parent),
      m_settings(settings),
      m_filter(std::string(kSection) + "/Filter") {
    m_filter.load(settings);
    m_applyStored = settings.getInt(kSection, "ApplyFilter", 0) != 0;

    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(
        QStringLiteral(
            "ここでの設定は、チェックした商品をソルビカンに取り込む時に適用する条件です。"),
        this));
    auto* top = new QHBoxLayout;
    m_apply = new QCheckBox(QStringLiteral("取得時に除外フィルタを適用する(&F)"), this);
    top->addWidget(m_apply);
    top->addStretch(1);
    auto* help = new QPushButton(QStringLiteral("？"), this);
    help->setAutoDefault(false);
    help->setFixedWidth(28);
    top->addWidget(help);
    column->addLayout(top);

    m_minPrice = new QCheckBox(QStringLiteral("最落付きは除外する(&M)"), this);
    m_store = new QCheckBox(QStringLiteral("ストアは除外する(&S)"), this);
    column->addWidget(m_minPrice);
    column->addWidget(m_store);

    auto* prices = new QHBoxLayout;
    m_priceFrom = new QLineEdit(this);
    m_priceTo = new QLineEdit(this);
    for (QLineEdit* box : {m_priceFrom, m_priceTo}) {
        box->setAlignment(Qt::AlignRight);
        box->setMaximumWidth(110);
    }
    auto* priceLabel = new QLabel(QStringLiteral("現在価格(&P)："), this);
    priceLabel->setBuddy(m_priceFrom);
    prices->addWidget(priceLabel);
    prices->addWidget(m_priceFrom);
    prices->addWidget(new QLabel(QStringLiteral("円 ～"), this));
    prices->addWidget(m_priceTo);
    prices->addWidget(new QLabel(QStringLiteral("円 まで"), this));
    prices->addStretch(1);
    column->addLayout(prices);

    auto* keywords = new QGridLayout;
    m_include = keywordBox(std::string(kSection) + "/IncKeywords", this);
    m_exclude = keywordBox(std::string(kSection) + "/ExcKeywords", this);
    m_include->load(settings, true);
    m_exclude->load(settings, true);
    keywords->addWidget(m_include, 0, 0);
    keywords->addWidget(new QLabel(QStringLiteral("を含むもの"), this), 0, 1);
    keywords->addWidget(m_exclude, 1, 0);
    keywords->addWidget(new QLabel(QStringLiteral("を含まないもの"), this), 1, 1);
    m_clear = new QPushButton(QStringLiteral("履歴クリア(&L)"), this);
    m_clear->setAutoDefault(false);
    keywords->addWidget(m_clear, 0, 2, 2, 1);
    keywords->setColumnStretch(0, 1);
    column->addLayout(keywords);

    auto* payment =
        new QGroupBox(QStringLiteral("以下の支払い方法が設定されているものに限定(&B)"), this);
    auto* banks = new QGridLayout(payment);
    const QString bankNames[] = {QStringLiteral("イーバンク銀行"),
                                 QStringLiteral("ジャパンネット銀行"), QStringLiteral("みずほ銀行"),
                                 QStringLiteral("三菱東京UFJ銀行")};
    // The order of these bits must match bankNames here and the same array in commit, because box
    // i stands for bit i. Example: a stored value with only kPayMizuho checks the third box.
    const std::int32_t bankBits[] = {tools::kPayEBank, tools::kPayJapanNet, tools::kPayMizuho,
                                     tools::kPayMufj};
    for (int i = 0; i < 4; ++i) {
        m_banks[static_cast<std::size_t>(i)] = new QCheckBox(bankNames[i], payment);
        m_banks[static_cast<std::size_t>(i)]->setChecked((m_filter.HowToPay() & bankBits[i]) != 0);
        // Four boxes in a 2×2 grid: i / 2 is the row and i % 2 the column, so i = 3 goes to row 1,
        // column 1.
        banks->addWidget(m_banks[static_cast<std::size_t>(i)], i / 2, i % 2);
    }
    column->addWidget(payment);
    m_blacklist = new QCheckBox(QStringLiteral("ブラックリスト入りの出品者は除外する"), this);
    column->addWidget(m_blacklist);
    column->addStretch(1);

    m_apply->setChecked(m_applyStored);
    m_minPrice->setChecked(m_filter.ExcludeMinPrice());
    m_store->setChecked(m_filter.ExcludeStore());
    m_blacklist->setChecked(m_filter.Blacklist());
    // A price of 0 or less leaves its box empty instead of showing "0".
    if (m_filter.PriceFrom() > 0) m_priceFrom->setText(withCommas(m_filter.PriceFrom()));
    if (m_filter.PriceTo() > 0) m_priceTo->setText(withCommas(m_filter.PriceTo()));
    // Called by hand because m_apply was checked before its toggled signal was connected.
    updateEnabling();

    // Every change of the box, by mouse, key or program, so the boxes never disagree with it.
    connect(m_apply, &QCheckBox::toggled, this, [this] { updateEnabling(); });
    // The help dialog is modal and lives only for the length of this call.
    connect(help, &QPushButton::clicked, this, [this] {
        DlgKeywordHelp dialog(this);
        DialogRunner::exec(dialog);
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_include->clearHistory();
        m_exclude->clearHistory();
        m_include->save(m_settings, false);
        m_exclude->save(m_settings, false);
    });
    // Every text change is reformatted at once; reformatPrice guards against its own setText
    // firing this signal again.
    for (QLineEdit* box : {m_priceFrom, m_priceTo})
        connect(box, &QLineEdit::textChanged, this, [this, box] { reformatPrice(*box); });
}

// The filter saved here is m_filter. It changes only in commit, so edits made without reaching
// commit are not stored. The apply check box is stored in every case.
DlgTakeInWizFilter::~DlgTakeInWizFilter() {
    m_settings.setInt(kSection, "ApplyFilter", m_apply->isChecked() ? 1 : 0);
    m_filter.save(m_settings);
}

bool DlgTakeInWizFilter::applyFilter() const {
    return m_apply->isChecked();
}

// Every control except the apply box and the help button, which stay usable when filtering is off.
std::vector<QWidget*> DlgTakeInWizFilter::dependentControls() const {
    std::vector<QWidget*> controls{m_minPrice, m_store,   m_priceFrom, m_priceTo,
                                   m_include,  m_exclude, m_clear,     m_blacklist};
    for (QCheckBox* bank : m_banks) controls.push_back(bank);
    return controls;
}

void DlgTakeInWizFilter::updateEnabling() {
    const bool on = m_apply->isChecked();
    for (QWidget* control : dependentControls()) control->setEnabled(on);
}

// An empty box is left empty, not turned into "0". Example: typing "12345" shows "12,345", and
// "12a" becomes "12". The cursor is then put at the end.
void DlgTakeInWizFilter::reformatPrice(QLineEdit& box) {
    if (m_reformatting || box.text().isEmpty()) return;
    m_reformatting = true;
    box.setText(withCommas(priceValue(box.text())));
    box.setCursorPosition(static_cast<int>(box.text().size()));
    m_reformatting = false;
}

// Always succeeds. The histories are saved first, and the texts that save returns are parsed into
// the filter's keyword conditions.
bool DlgTakeInWizFilter::commit() {
    m_filter.parseInclude(toEngine(m_include->save(m_settings, true)));
    m_filter.parseExclude(toEngine(m_exclude->save(m_settings, true)));
    m_filter.setExcludeMinPrice(m_minPrice->isChecked());
    m_filter.setExcludeStore(m_store->isChecked());
    m_filter.setPriceFrom(priceValue(m_priceFrom->text()));
    m_filter.setPriceTo(priceValue(m_priceTo->text()));
    m_filter.setBlacklist(m_blacklist->isChecked());
    // Must keep the bank order used in the constructor. Example: the first and fourth boxes
    // checked give kPayEBank | kPayMufj.
    const std::int32_t bankBits[] = {tools::kPayEBank, tools::kPayJapanNet, tools::kPayMizuho,
                                     tools::kPayMufj};
    std::int32_t pay = 0;
    for (int i = 0; i < 4; ++i)
        if (m_banks[static_cast<std::size_t>(i)]->isChecked()) pay |= bankBits[i];
    m_filter.setHowToPay(pay);
    return true;
}

// ---------------------------------------------------------------- the wizard

DlgTakeInWizard::DlgTakeInWizard(net::ConnectionInfo connection, const core::SiteConfig& site,
                                 std::vector<std::string> addresses,
                                 const core::PersonList& blacklist, core::Settings& settings,
                                 QWidget* parent)
    : WizardDialog(parent), m_settings(settings), m_addresses(addresses) {
    setWindowTitle(QStringLiteral("オークションをまとめて取り込む"));
    // The start page must exist before the item-list page, which keeps a reference to it; all
    // pages are parented to the wizard's placeholder.
    m_start = new DlgTakeInWizStart(std::move(connection), site, std::move(addresses), settings,
                                    &placeholder());
    m_itemList = new DlgTakeInWizItemList(*m_start, blacklist, settings, &placeholder());
    m_filter = new DlgTakeInWizFilter(settings, &placeholder());
    addPage(m_start);
    addPage(m_itemList);
    addPage(m_filter);
    resize(640, 480);
    loadPlacement(*this, settings, kSection, true);
    // Called once all pages are added and the placement is loaded.
    start();
}

DlgTakeInWizard::~DlgTakeInWizard() {
    storePlacement(*this, m_settings, kSection, maximizedOrNormal(*this));
}

// Finishing on the start page takes every found entry unchecked and unfiltered. The item-list page
// gives the checked entries, and the filter page adds a copy of the filter when its apply box is
// on. Any other index gives an empty choice.
TakeInChoice DlgTakeInWizard::choice() const {
    TakeInChoice result;
    switch (finishedIndex()) {
        case 0:
            result.entries = m_start->found();
            break;
        case 1:
            result.entries = m_itemList->chosen();
            break;
        case 2:
            result.entries = m_itemList->chosen();
            if (m_filter->applyFilter())
                result.filter = std::make_unique<tools::AuctionFilter>(m_filter->filter());
            break;
        default:
            break;
    }
    return result;
}

}  // namespace sorvikan::ui

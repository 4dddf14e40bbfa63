/*
 * Builds the two dialogs that confirm which auctions a violation report covers. The base
 * ViolationDialog shows one checkable row per given auction, all checked. checksChanged keeps the
 * count label and the OK button's enabled state in step with the checks. A derived constructor
 * must call buildListBlock before buildButtons, and then placeOnScreen. accept collects the
 * checked auctions through chosen, runs the confirm hook and keeps the list. done stores the
 * window placement on every close. DlgViolationReportForm adds an editable reason box with a
 * stored history and a character count, and records the reason when OK is pressed.
 * DlgViolationSingle adds only explanatory text.
 */
#include "ui/browser/violation_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/auc_item.h"
#include "core/cp932.h"
#include "core/settings.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

namespace {

// Each row keeps a raw AucItem pointer in column 0 under this role. The dialog does not own the
// items, so they must outlive it.
constexpr int kItemRole = Qt::UserRole + 1;

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(false);
    return label;
}

}  // namespace

// toUcs4 yields one element per code point. "日本a" counts 3, and a character outside the basic
// plane, stored as two UTF-16 units, counts 1.
int characterCount(const QString& text) {
    return static_cast<int>(text.toUcs4().size());
}

ViolationDialog::ViolationDialog(QWidget* parent, core::Settings& settings,
                                 std::string placementSection, std::vector<core::AucItem*> items)
    : QDialog(parent),
      m_settings(settings),
      m_section(std::move(placementSection)),
      m_items(std::move(items)) {}

QWidget* ViolationDialog::buildListBlock() {
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(block);
    auto* label = new QLabel(QStringLiteral("オークションIDの確認(&I)"), block);
    label->setBuddy(m_list);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("オークションID"), QStringLiteral("タイトル")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    // Every row starts checked. An item given twice gets two rows.
    for (core::AucItem* item : m_items) {
        auto* row =
            new QTreeWidgetItem(m_list, {fromEngine(item->AuctionId), fromEngine(item->Title)});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Checked);
        row->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(item)));
    }
    m_list->resizeColumnToContents(0);
    m_list->resizeColumnToContents(1);
    // The handler is connected after the rows are filled, so filling them triggers no recount. Any
    // later check change fires itemChanged and updates the count and OK.
    connect(m_list, &QTreeWidget::itemChanged, this, [this] { checksChanged(); });
    auto* countLine = new QHBoxLayout;
    countLine->addWidget(new QLabel(QStringLiteral("選択されたIDの数："), block));
    m_count = new QLabel(block);
    countLine->addWidget(m_count);
    countLine->addStretch(1);
    column->addWidget(label);
    column->addWidget(m_list, 1);
    column->addLayout(countLine);
    return block;
}

QWidget* ViolationDialog::buildButtons() {
    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setDefault(true);
    box->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This first call sets the initial count and OK state. checkedCount reads m_list without a
    // null check, so buildListBlock must already have run.
    checksChanged();
    return box;
}

void ViolationDialog::checksChanged() {
    const int count = checkedCount();
    // The null checks let a check change that arrives before buildButtons update only what exists.
    if (m_count) m_count->setText(QString::number(count));
    if (m_ok) m_ok->setEnabled(count > 0);
}

int ViolationDialog::rowCount() const {
    return m_list->topLevelItemCount();
}

int ViolationDialog::checkedCount() const {
    int count = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        count += m_list->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
    return count;
}

bool ViolationDialog::okEnabled() const {
    return m_ok && m_ok->isEnabled();
}

QString ViolationDialog::countText() const {
    return m_count->text();
}

void ViolationDialog::setRowChecked(int row, bool checked) {
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Example: checked rows "b2", "a1", and "b2" again for the same item. Sorting by CP932 order gives
// a1, b2, b2, and std::unique then drops the repeated pointer, leaving a1, b2. unique compares
// pointers, so two different items that share one ID both stay.
std::vector<core::AucItem*> ViolationDialog::chosen() const {
    // Once accepted, the list kept at OK time is returned, whatever the rows show later. Before
    // that, the live checks are read.
    if (result() == QDialog::Accepted) return m_chosen;
    std::vector<core::AucItem*> items;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked)
            items.push_back(static_cast<core::AucItem*>(row->data(0, kItemRole).value<void*>()));
    }
    std::sort(items.begin(), items.end(), [](const core::AucItem* a, const core::AucItem* b) {
        return core::cp932::compare(a->AuctionId, b->AuctionId) < 0;
    });
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

// The result is not yet Accepted here, so chosen reads the current checks. An empty list or a
// false confirm returns without closing. m_chosen is set before QDialog::accept, so chosen already
// returns it once accepted.
void ViolationDialog::accept() {
    std::vector<core::AucItem*> items = chosen();
    if (items.empty()) return;
    if (!confirm()) return;
    m_chosen = std::move(items);
    QDialog::accept();
}

void ViolationDialog::done(int result) {
    // done is the exit shared by OK, Cancel and Escape, so the placement is saved however the
    // dialog closes.
    storePlacement(*this, m_settings, m_section, kShowNormal);
    QDialog::done(result);
}

void ViolationDialog::placeOnScreen() {
    // The size is fixed to the layout's preferred size, so a stored placement can move the dialog
    // but not resize it.
    adjustSize();
    setFixedSize(size());
    if (QWidget* owner = parentWidget()) {
        const QRect ownerFrame = owner->window()->geometry();
        // The dialog is centred on the owner's top-level window, not on the widget it was given.
        move(ownerFrame.center() - QPoint(width() / 2, height() / 2));
    }
    // A stored position wins; without one the centred place stays.
    loadPlacement(*this, m_settings, m_section, false);
}

// --- DlgViolationReportForm ---

DlgViolationReportForm::DlgViolationReportForm(QWidget* parent, core::Settings& settings,
                                               std::vector<core::AucItem*> items)
    : ViolationDialog(parent, settings, "DlgViolationReportForm", std::move(items)),
      m_history("DlgViolationReportForm", tools::HistoryComboBox::kDefaultEntries) {
    setWindowTitle(QStringLiteral("違反申告フォーム"));
    // m_reason starts as the stored reason. If OK is never confirmed, the destructor writes back
    // this same value.
    m_reason = settings.getString("DlgViolationReportForm", "Reason", "");

    auto* column = new QVBoxLayout(this);
    column->addWidget(wrappedLabel(
        QStringLiteral("選択されているオークションを一括して、ヤフオクの\n"
                       "　　「ガイドラインに違反すると思われるオークション報告フォーム」\n"
                       "によって通報します。"),
        this));
    column->addWidget(wrappedLabel(QStringLiteral("ただし直接送信することはせず、オークションIDや違"
                                                  "反理由を反映した状態でIEを起動するだけです。"),
                                   this));
    column->addWidget(
        wrappedLabel(QStringLiteral("OKボタンを押すとIEが起動し、違反報告画面が表示されますので、"
                                    "内容をご確認のうえ、「送信」ボタンはご自分で押してください。"),
                     this));
    column->addWidget(buildListBlock(), 1);
    column->addWidget(
        new QLabel(QStringLiteral("10件を超える場合、何度かに分けてIEが起動します。"), this));

    m_reasonBox = new QComboBox(this);
    m_reasonBox->setEditable(true);
    m_reasonBox->setInsertPolicy(QComboBox::NoInsert);
    m_reasonBox->setMinimumWidth(420);
    auto* reasonLabel = new QLabel(QStringLiteral("「違反と思われる理由」(&R)"), this);
    reasonLabel->setBuddy(m_reasonBox);
    auto* clear = new QPushButton(QStringLiteral("履歴をクリア(&H)"), this);
    auto* reasonLine = new QHBoxLayout;
    reasonLine->addWidget(m_reasonBox, 1);
    reasonLine->addWidget(clear);
    auto* countLine = new QHBoxLayout;
    countLine->addWidget(new QLabel(QStringLiteral("文字数："), this));
    // "%d" is replaced by text in updateCharacterCount, not formatted printf-style.
    m_characterFormat = QStringLiteral("%d 文字");
    m_characters = new QLabel(this);
    countLine->addWidget(m_characters);
    countLine->addStretch(1);
    column->addWidget(reasonLabel);
    column->addLayout(reasonLine);
    column->addLayout(countLine);
    column->addWidget(buildButtons());

    // The stored reason stays in the box; the history only fills the drop-down.
    m_history.load(settings, false);
    fillHistory();
    // The stored reason is set after fillHistory, so the box shows it rather than the first
    // history entry.
    m_reasonBox->setEditText(fromEngine(m_reason));
    updateCharacterCount();
    connect(m_reasonBox, &QComboBox::editTextChanged, this, [this] { updateCharacterCount(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearHistory(); });
    placeOnScreen();
}

DlgViolationReportForm::~DlgViolationReportForm() {
    // The text confirmed with OK, else the one that was loaded.
    m_settings.setString("DlgViolationReportForm", "Reason", m_reason);
}

void DlgViolationReportForm::fillHistory() {
    const QString text = m_reasonBox->currentText();
    // fillHistory keeps the typed text across the refill, because clear would empty the editable
    // box. Blocking the box's signals stops editTextChanged from firing partway through. Callers
    // that need a fresh count call updateCharacterCount themselves.
    const QSignalBlocker block(m_reasonBox);
    m_reasonBox->clear();
    for (const std::string& entry : m_history.entries()) m_reasonBox->addItem(fromEngine(entry));
    m_reasonBox->setEditText(text);
}

void DlgViolationReportForm::updateCharacterCount() {
    QString shown = m_characterFormat;
    shown.replace(QStringLiteral("%d"),
                  QString::number(characterCount(m_reasonBox->currentText())));
    m_characters->setText(shown);
}

void DlgViolationReportForm::setReasonText(const QString& text) {
    m_reasonBox->setEditText(text);
}
QString DlgViolationReportForm::reasonText() const {
    return m_reasonBox->currentText();
}
QString DlgViolationReportForm::characterCountText() const {
    return m_characters->text();
}

QStringList DlgViolationReportForm::historyEntries() const {
    QStringList entries;
    for (int i = 0; i < m_reasonBox->count(); ++i) entries.append(m_reasonBox->itemText(i));
    return entries;
}

// The emptied history is saved right away, so pressing Cancel afterwards does not bring it back.
void DlgViolationReportForm::clearHistory() {
    m_history.clear();
    m_history.save(m_settings, false);
    fillHistory();
    updateCharacterCount();
}

bool DlgViolationReportForm::confirm() {
    // The typed text becomes the history's edit text. The string that save returns becomes the
    // reason kept by the destructor and returned by reason().
    m_history.setEditText(toEngine(m_reasonBox->currentText()));
    m_reason = m_history.save(m_settings, true);
    fillHistory();
    // The refill shows the updated history. This override always returns true, so it never keeps
    // the dialog open.
    return true;
}

// --- DlgViolationSingle ---

DlgViolationSingle::DlgViolationSingle(QWidget* parent, core::Settings& settings,
                                       std::vector<core::AucItem*> items)
    : ViolationDialog(parent, settings, "DlgViolationSingle", std::move(items)) {
    // This dialog has no confirm override, so the base hook lets OK close it whenever at least one
    // auction is checked.
    setWindowTitle(QStringLiteral("海賊版違反申告フォーム"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(
        wrappedLabel(QStringLiteral("選択されているオークションを一括して、ヤフオクの\n"
                                    "　　「違反商品の申告」（商品ページの右上あたりにあるリンク）\n"
                                    "によって通報します。"),
                     this));
    column->addWidget(wrappedLabel(
        QStringLiteral("「海賊版など、第三者の著作権を侵害するもの」として申告します。"), this));
    column->addWidget(wrappedLabel(
        QStringLiteral("ここでOKすると、直接サーバーに違反申告情報を送信します。"), this));
    column->addWidget(buildListBlock(), 1);
    column->addWidget(buildButtons());
    placeOnScreen();
}

}  // namespace sorvikan::ui

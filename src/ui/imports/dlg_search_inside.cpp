/*
 * A modal dialog that edits a search-inside form: keywords to include, keywords to exclude, and
 * whether to search titles only or whole pages. The two keyword widgets are built over the form's
 * own history boxes and redrawn from them with showHistory. On OK the typed texts and the target
 * go to m_form.commit; if commit refuses them, the dialog stays open with a warning. The clear
 * button empties both histories while keeping the text being typed. The window placement is
 * restored on construction and stored on destruction, whichever way the dialog closed.
 */
#include "ui/imports/dlg_search_inside.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/dialogs/history_combo_box.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/window_placement.h"

namespace sorvikan::ui {

// m_form reads its state from settings here, and the reference is kept so the destructor can write
// the placement; settings must outlive the dialog.
DlgSearchInside::DlgSearchInside(core::Settings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_form(settings) {
    setWindowTitle(QStringLiteral("検索"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(
        QStringLiteral(
            "メインウィンドウで選択されている商品の中から、指定キーワードのものを探します。"),
        this));

    auto* grid = new QGridLayout;
    // The boxes show what the filter holds, with the histories loaded under it.
    m_include = new HistoryComboBox(m_form.includeBox(), this);
    m_exclude = new HistoryComboBox(m_form.excludeBox(), this);
    // Both boxes get the keyword style, matching the keyword boxes on the wizard pages.
    m_include->setKeywordStyle();
    m_exclude->setKeywordStyle();
    auto* includeLabel = new QLabel(QStringLiteral("キーワード(&C)："), this);
    includeLabel->setBuddy(m_include);
    auto* excludeLabel = new QLabel(QStringLiteral("キーワード(&X)："), this);
    excludeLabel->setBuddy(m_exclude);
    grid->addWidget(includeLabel, 0, 0);
    grid->addWidget(m_include, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("を含むもの"), this), 0, 2);
    grid->addWidget(excludeLabel, 1, 0);
    grid->addWidget(m_exclude, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("を含まないもの"), this), 1, 2);
    auto* clear = new QPushButton(QStringLiteral("履歴クリア"), this);
    // Not auto-default, so focusing this button does not make it take Return; Return stays on OK,
    // which is made the default below.
    clear->setAutoDefault(false);
    // This cell spans both grid rows beside the two boxes.
    grid->addWidget(clear, 0, 3, 2, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* target = new QGroupBox(QStringLiteral("検索対象(&T)"), this);
    auto* targetColumn = new QVBoxLayout(target);
    m_titleOnly = new QRadioButton(QStringLiteral("タイトルのみで探す"), target);
    m_wholePage = new QRadioButton(QStringLiteral("HTMLページ全体で探す"), target);
    targetColumn->addWidget(m_titleOnly);
    targetColumn->addWidget(m_wholePage);
    targetColumn->addWidget(new QLabel(
        QStringLiteral("対象を「HTML全体」にすると非常に時間がかかる可能性があります。"), target));
    column->addWidget(target);
    column->addWidget(
        new QLabel(QStringLiteral("見つかった商品には「ヒットフラグ」が付きます。\nヒットフラグは一"
                                  "時的なもので、ファイルには保存されません。"),
                   this));
    column->addWidget(new QLabel(
        QStringLiteral(
            "ヒットフラグはメインウィンドウ一番左の \"!\" マーク欄に表示されます。\n"
            "この欄をクリックして並べ替えすれば、検索結果をまとめて見ることができます。"),
        this));
    column->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    // As the default button, OK is what Return in either keyword box triggers.
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgSearchInside::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgSearchInside::reject);
    // The button wiring is connected before the radio state is set, but no handler here depends on
    // the radio buttons.
    connect(clear, &QPushButton::clicked, this, [this] { clearHistories(); });

    (m_form.titleOnly() ? m_titleOnly : m_wholePage)->setChecked(true);

    // The width is fixed at 520 and the height comes from the layout; a stored placement loaded
    // next may replace both.
    resize(520, sizeHint().height());
    loadPlacement(*this, settings, kSection, true);
}

DlgSearchInside::~DlgSearchInside() {
    // This runs on OK and Cancel alike, so the last size and position are always kept.
    storePlacement(*this, m_settings, kSection, maximizedOrNormal(*this));
}

void DlgSearchInside::accept() {
    // The texts are converted to the engine's byte encoding before the form sees them.
    const std::string include = toEngine(m_include->text());
    const std::string exclude = toEngine(m_exclude->text());
    // commit returns a message only when it refuses the input. The message is shown, focus goes
    // back to the include box, and the dialog stays open.
    if (auto refusal = m_form.commit(include, exclude, m_titleOnly->isChecked())) {
        MessageBox::warn(this, fromEngine(*refusal));
        m_include->setFocus();
        return;
    }
    // Each box's list is redrawn from the form's histories, which commit may have changed.
    m_include->showHistory();
    m_exclude->showHistory();
    QDialog::accept();
}

void DlgSearchInside::clearHistories() {
    // The current edit texts are first pushed into the form's boxes. This way clearing the
    // histories and redrawing with showHistory starts from what the user is typing.
    m_form.includeBox().setEditText(toEngine(m_include->text()));
    m_form.excludeBox().setEditText(toEngine(m_exclude->text()));
    m_form.clearHistories();
    m_include->showHistory();
    m_exclude->showHistory();
}

}  // namespace sorvikan::ui

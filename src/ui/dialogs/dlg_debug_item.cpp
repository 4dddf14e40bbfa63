/*
 * Builds a generic editor for one auction from a static table of fields. Each entry either points
 * at a string member or carries get/set functions and a numeric range taken from the member's
 * stored type. The constructor lays the table out in two form columns and records one line edit
 * per entry, with nullptr for the end-time entry, which gets a date and a time picker instead.
 * field, accept and applyTo all walk the same table by index, so m_fields must stay in table
 * order. accept only checks the numbers; applyTo writes them afterwards.
 */
#include "ui/dialogs/dlg_debug_item.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>

#include "core/auc_item.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

// An entry is text when text is set, the end-time marker when its name is kEndTime, and a number
// otherwise.
struct DlgDebugItem::Field {
    const char* name;
    // Text fields name their member; number fields read and write through the two functions
    // and must lie within [min, max].
    std::string core::AucItem::*text = nullptr;
    std::function<long long(const core::AucItem&)> get;
    std::function<void(core::AucItem&, long long)> set;
    long long min = 0;
    long long max = 0;
    bool readOnly = false;
};

namespace {

using Item = core::AucItem;
using Field = DlgDebugItem::Field;

// The stored number of a field; a status is edited as the number it is stored as.
template <typename T>
struct StoredAs {
    using type = T;
};
// For an enum the range comes from its underlying integer type, so any value of that type passes,
// whether or not the enum names it.
template <typename T>
requires std::is_enum_v<T>
struct StoredAs<T> {
    using type = std::underlying_type_t<T>;
};

// A member of type int gets the range [INT_MIN, INT_MAX], and a bool member would get [0, 1]. The
// setter casts the checked long long back to the member's type.
template <typename T>
Field number(const char* name, T Item::*member) {
    using Number = typename StoredAs<T>::type;
    return Field{name,
                 nullptr,
                 [member](const Item& item) { return static_cast<long long>(item.*member); },
                 [member](Item& item, long long v) { item.*member = static_cast<T>(v); },
                 std::numeric_limits<Number>::min(),
                 std::numeric_limits<Number>::max()};
}

// The number functions stay empty. readOnly is the only difference between text entries.
Field text(const char* name, std::string Item::*member, bool readOnly = false) {
    Field field{name, member, {}, {}, 0, 0, readOnly};
    return field;
}

// The marker where the end-time pickers stand in the table.
constexpr const char* kEndTime = "EndTime";

// Built once on first use. Its order is both the display order and the index into m_fields.
const std::vector<Field>& fields() {
    static const std::vector<Field> table = {
        text("AuctionId", &Item::AuctionId, true),
        number("SellerRating", &Item::SellerRating),
        text("Title", &Item::Title),
        number("StartPrice", &Item::StartPrice),
        number("CurrentPrice", &Item::CurrentPrice),
        number("BuyNowPrice", &Item::BuyNowPrice),
        number("HasReserve", &Item::HasReserve),
        number("Quantity", &Item::Quantity),
        number("BidCount", &Item::BidCount),
        text("HighestBidder", &Item::HighestBidder),
        number("Ended", &Item::Ended),
        Field{kEndTime, nullptr, {}, {}, 0, 0, true},
        text("Region", &Item::Region),
        number("NoExtension", &Item::NoExtension),
        text("Category1", &Item::Category1),
        text("Category2", &Item::Category2),
        number("Label", &Item::Label),
        number("Importance", &Item::Importance),
        text("Comment", &Item::Comment),
        number("CommentBreak", &Item::CommentBreak),
        number("BidTime", &Item::BidTime),
        number("BidPrice", &Item::BidPrice),
        number("AucItemValue", &Item::AucItemValue),
        text("AucItemMsg", &Item::AucItemMsg),
        number("ThumbnailValue", &Item::ThumbnailValue),
        text("ThumbnailMsg", &Item::ThumbnailMsg),
        number("BidValue", &Item::BidValue),
        text("BidMsg", &Item::BidMsg),
    };
    return table;
}

bool isEndTime(const Field& field) {
    return std::strcmp(field.name, kEndTime) == 0;
}

// Surrounding whitespace is trimmed. Non-integer text and values outside [min, max] both give
// nullopt. For a range of [-128, 127], "200" fails and " 5 " gives 5.
std::optional<long long> parseNumber(const QString& text, const Field& field) {
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok);
    if (!ok || value < field.min || value > field.max) return std::nullopt;
    return value;
}

}  // namespace

DlgDebugItem::DlgDebugItem(const core::AucItem& item, core::Settings& settings, QWidget* parent)
    : PlacedDialog(settings, {}, Placement::None, parent) {
    setWindowTitle(QStringLiteral("デバッグ用項目編集"));
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    const std::vector<Field>& table = fields();
    // The table has 28 entries, so half is (28 + 1) / 2 = 14, and the second column starts at
    // index 14. With an odd count the first column takes the extra row.
    const std::size_t half = (table.size() + 1) / 2;
    QFormLayout* form = nullptr;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i == 0 || i == half) {
            form = new QFormLayout;
            columns->addLayout(form);
        }
        const Field& f = table[i];
        if (isEndTime(f)) {
            auto* row = new QHBoxLayout;
            m_endDate = new QDateEdit(this);
            m_endDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
            m_endDate->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
            m_endTime = new QTimeEdit(this);
            m_endTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            // The values the pickers start from are kept so applyTo can tell whether the user
            // changed them. When the stored time cannot be converted, the pickers start at a fixed
            // fallback date at midnight.
            if (const auto tm = item.EndTime.toTm()) {
                m_startDate = QDate(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday);
                m_startTime = QTime(tm->tm_hour, tm->tm_min, tm->tm_sec);
            } else {
                m_startDate = QDate(1899, 12, 30);
                m_startTime = QTime(0, 0, 0);
            }
            m_endDate->setDate(m_startDate);
            m_endTime->setTime(m_startTime);
            row->addWidget(m_endDate);
            row->addWidget(m_endTime);
            form->addRow(QString::fromLatin1(f.name), row);
            // The null slot keeps m_fields aligned index for index with the table.
            m_fields.push_back(nullptr);
            continue;
        }
        auto* edit = new QLineEdit(this);
        edit->setMinimumWidth(220);
        // Text goes through the engine-to-Qt conversion; numbers are printed in decimal from the
        // getter.
        edit->setText(f.text ? fromEngine(item.*(f.text)) : QString::number(f.get(item)));
        edit->setReadOnly(f.readOnly);
        form->addRow(QString::fromLatin1(f.name), edit);
        m_fields.push_back(edit);
    }
    layout->addLayout(columns);
    layout->addWidget(okCancelButtons(*this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Linear search by name; the first match wins. The end-time entry yields its null slot.
QLineEdit* DlgDebugItem::field(const char* name) const {
    const std::vector<Field>& table = fields();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::strcmp(table[i].name, name) == 0) return m_fields[i];
    }
    return nullptr;
}

// Text and end-time entries are skipped. The first number that fails stops the loop with a
// warning, and focus and selection go to that field. Returning without calling the base keeps the
// dialog open.
void DlgDebugItem::accept() {
    const std::vector<Field>& table = fields();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Field& f = table[i];
        if (f.text || isEndTime(f)) continue;
        if (!parseNumber(m_fields[i]->text(), f)) {
            MessageBox::warn(this, uiText(core::TextId::NeedInteger));
            m_fields[i]->setFocus();
            m_fields[i]->selectAll();
            return;
        }
    }
    PlacedDialog::accept();
}

void DlgDebugItem::applyTo(core::AucItem& item) const {
    const std::vector<Field>& table = fields();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Field& f = table[i];
        if (isEndTime(f)) continue;
        if (f.text) {
            // Read-only text such as the auction ID is never written back, whatever the field
            // holds.
            if (!f.readOnly) item.*(f.text) = toEngine(m_fields[i]->text());
        } else if (const auto value = parseNumber(m_fields[i]->text(), f)) {
            f.set(item, *value);
        }
    }
    const QDate date = m_endDate->date();
    const QTime time = m_endTime->time();
    // Untouched pickers keep the stored value as it was (fractions of a second, an invalid or
    // empty date).
    if (date != m_startDate || time != m_startTime) {
        item.EndTime = core::OleDate::fromParts(date.year(), date.month(), date.day(), time.hour(),
                                                time.minute(), time.second());
    }
}

}  // namespace sorvikan::ui

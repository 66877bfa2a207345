/*
 * Shows one ticket position as a row of fixed height, with a separator, the names beside two
 * buttons, and four lines of titles and amounts. The constructor builds the widgets once with zero
 * amounts, and showRecord() then writes a record into them, as often as needed. Fixed captions are
 * set in retranslate() and follow a language change by themselves, while texts made from a record
 * need another showRecord(). record() does not read the labels: it parses the JSON kept in
 * m_tagString, which showRecord() leaves untouched.
 */
#include "TicketPositionItem.h"

#include "JsonMapping.h"
#include "PositionEditor.h"
#include "VatChoice.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {
const char* const DiscountCaption = QT_TRANSLATE_NOOP("TicketPositionItem", "Скидка");
const char* const MarkupCaption = QT_TRANSLATE_NOOP("TicketPositionItem", "Наценка");
const char* const EditTip = QT_TRANSLATE_NOOP("TicketPositionItem", "Изменить позицию");
const char* const DeleteTip = QT_TRANSLATE_NOOP("TicketPositionItem", "Удалить позицию");
// Shown in the amount labels from construction until the first showRecord().
const QString ZeroMoney = QStringLiteral("0.00 ₸");

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, bool value = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // Amounts are aligned right so that they line up in the second column of the grid; titles keep
    // the default alignment.
    if (value)
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

QToolButton* makeButton(QWidget* parent, const QString& name, const QString& symbol)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(symbol);
    b->setFixedSize(32, 32);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setProperty("styleLookup", "TicketItemButtonStyle");
    return b;
}

// The quantity as the item shows it: two decimals, three when the third one matters (0.001 kg must not read
// as 0.00).
QString quantityText(double q)
{
    // 1.25 gives 125, a whole number of hundredths, so two decimals are enough; 0.001 gives 0.1
    // and gets three. The tolerance covers binary rounding: 0.29 * 100 comes out slightly below 29
    // and must still count as whole.
    const double hundredths = q * 100;
    const bool third = std::fabs(hundredths - std::round(hundredths)) > 1e-6;
    // Not grouped, like every other amount of the page: the system's decimal separator only.
    QLocale locale;
    // The option is added to those the locale already has, so 1234.5 reads as 1234.50 or 1234,50
    // without a separator after the thousand.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(q, 'f', third ? 3 : 2);
}

QString moneyText(Currency v) { return PositionEditor::formatMoney(v); }
} // namespace

TicketPositionItem::TicketPositionItem(QWidget* parent) : QFrame(parent)
{
    setProperty("styleLookup", "TicketItemstyleEx");
    // The height does not depend on the content, so a different record does not change the size of
    // the row.
    setFixedHeight(ItemHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_separator = new QFrame(this);
    m_separator->setObjectName("separator");
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFixedHeight(1);
    m_separator->setProperty("styleLookup", "TicketSeparatorStyle");
    outer->addWidget(m_separator);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 10, 0, 10);
    body->setSpacing(6);
    outer->addLayout(body);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    m_positionName = makeLabel(this, "PositionName", {});
    m_positionName->setProperty("styleLookup", "TicketPositionNameStyle");
    m_measureName = makeLabel(this, "MeasureName", {});
    m_measureName->setProperty("styleLookup", "CaptionStyle");
    names->addWidget(m_positionName);
    names->addWidget(m_measureName);
    // The names take the spare width, and the buttons keep their fixed size at the right edge.
    titleRow->addLayout(names, 1);
    m_edit = makeButton(this, "btnEdit", QStringLiteral("✎"));
    m_delete = makeButton(this, "btnDelete", QStringLiteral("✕"));
    titleRow->addWidget(m_edit, 0, Qt::AlignTop);
    titleRow->addWidget(m_delete, 0, Qt::AlignTop);
    body->addLayout(titleRow);

    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(12);
    rows->setVerticalSpacing(3);
    // The title column absorbs the spare width, which pushes the amounts to the right.
    rows->setColumnStretch(0, 1);
    m_discountValue = makeLabel(this, "DiscountValue", ZeroMoney, true);
    m_markupValue = makeLabel(this, "MarkupValue", ZeroMoney, true);
    m_totalTitle = makeLabel(this, "TotalTitle", {});
    m_totalValue = makeLabel(this, "TotalValue", ZeroMoney, true);
    m_totalValue->setProperty("styleLookup", "TicketPositionTotalStyle");
    m_taxTitle = makeLabel(this, "TaxTitle", {});
    m_taxValue = makeLabel(this, "TaxValue", ZeroMoney, true);
    m_discountTitle = makeLabel(this, "DiscountTitle", {});
    m_markupTitle = makeLabel(this, "MarkupTitle", {});
    rows->addWidget(m_discountTitle, 0, 0);
    rows->addWidget(m_discountValue, 0, 1);
    rows->addWidget(m_markupTitle, 1, 0);
    rows->addWidget(m_markupValue, 1, 1);
    rows->addWidget(m_totalTitle, 2, 0);
    rows->addWidget(m_totalValue, 2, 1);
    rows->addWidget(m_taxTitle, 3, 0);
    rows->addWidget(m_taxValue, 3, 1);
    body->addLayout(rows);
    // Takes up whatever height remains, so the lines stay together at the top instead of spreading
    // out.
    body->addStretch(1);
    // Comes last because it writes to labels and buttons that must already exist.
    retranslate();
}

void TicketPositionItem::retranslate()
{
    m_discountTitle->setText(tr(DiscountCaption));
    m_markupTitle->setText(tr(MarkupCaption));
    // The buttons show a symbol instead of a word, so the tooltip's text also serves as the name
    // given to screen readers.
    for (const auto& [button, tip] : {std::pair{m_edit, EditTip}, std::pair{m_delete, DeleteTip}}) {
        button->setToolTip(tr(tip));
        button->setAccessibleName(tr(tip));
    }
}

void TicketPositionItem::changeEvent(QEvent* event)
{
    // The texts taken from the record are the list's to write again (TicketPositionList).
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

std::optional<TSimpleItem> TicketPositionItem::record() const
{
    TSimpleItem item;
    // Text that cannot be read as a record gives nullopt, not a partly filled item.
    if (!zj::fromJson(m_tagString.toStdString(), item))
        return std::nullopt;
    return item;
}

// Both tax branches write the title and the sum, and the other labels are written unconditionally,
// so an item used again keeps nothing of the record it showed before.
void TicketPositionItem::showRecord(const TSimpleItem& record, const QString& measureName, const QString& noTaxTitle)
{
    const TSimpleCommodity& c = record.commodity;
    m_positionName->setText(QString::fromStdString(c.name));
    m_measureName->setText(measureName);
    // Both values go into one arg() call, which replaces the two places together; a quantity of
    // 2.5 appears as 2.50 before the "x", with the locale's separator.
    m_totalTitle->setText(QStringLiteral("%1 x %2").arg(quantityText(c.quantity), moneyText(c.price)));
    m_totalValue->setText(moneyText(c.sum));
    m_discountValue->setText(moneyText(record.discount.sum));
    m_markupValue->setText(moneyText(record.markup.sum));
    // A position without taxes gets the caller's title and a zero sum. Otherwise the first tax is
    // shown.
    if (c.taxes.empty()) {
        m_taxTitle->setText(noTaxTitle);
        m_taxValue->setText(moneyText(Currency{}));
    } else {
        const TSimpleTax& t = c.taxes.front();
        m_taxTitle->setText(vatPositionTitle(t.percent));
        m_taxValue->setText(moneyText(t.sum));
    }
}

// A hidden widget takes no room in a layout, so the content moves up by the separator's one pixel
// while the row keeps its height.
void TicketPositionItem::setSeparatorVisible(bool visible) { m_separator->setVisible(visible); }

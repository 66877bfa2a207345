/*
 * Turns typed fields into one ticket position record and keeps the computed lines under them
 * current while the user types. Price and quantity changes go through updatePositionSum into
 * m_commoditySum, from which the total and the VAT line are drawn; checkPositionInput decides
 * whether the button is enabled. On OK, confirmPosition has buildItem check the numbers and stores
 * the record in m_result before the window closes. startEdit first runs startNew, then loads a
 * record over the empty state. m_commoditySum may hold a stored total instead of price × quantity,
 * so code that only redraws must not recompute it.
 */
#include "PositionEditor.h"
#include "ui_PositionEditor.h"

#include "ChoiceList.h"
#include "DialogOverlay.h"
#include "Dialogs.h"
#include "FormSetup.h"
#include "InterfaceLanguage.h"
#include "MeasureUnits.h"
#include "Session.h"
#include "VatChoice.h"
#include "VatRates.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QScrollBar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpressionValidator>

#include <cmath>
#include <limits>

namespace {

// The measure-unit table, read once.
const QJsonArray& measureUnitTable()
{
    // The size is passed explicitly, so the text needs no terminating zero. Text that does not
    // parse as a JSON array gives an empty table, and the unit list then has no items.
    static const QJsonArray units =
        QJsonDocument::fromJson(QByteArray(measureUnits().data(), qsizetype(measureUnits().size()))).array();
    return units;
}
// The texts of this window set in code; the rest are in PositionEditor.ui.
const char* const TitleAdd = QT_TRANSLATE_NOOP("PositionEditor", "Добавить позицию");
// QT_TRANSLATE_NOOP only marks a text for translation. The lookup happens in tr() at each use, so
// these constants can be shown again after a language change.
const char* const TitleEdit = QT_TRANSLATE_NOOP("PositionEditor", "Изменить позицию");
const char* const ButtonEdit = QT_TRANSLATE_NOOP("PositionEditor", "Сохранить");
const char* const SectionPrompt = QT_TRANSLATE_NOOP("PositionEditor", "Выберите секцию");
// This is what the list shows, translated. The value stored in the record comes from sectionCode
// and is not translated.
const char* const SectionTitle = QT_TRANSLATE_NOOP("PositionEditor", "Секция %1");
const char* const ModifierDiscount = QT_TRANSLATE_NOOP("PositionEditor", "Скидка в тенге");
const char* const ModifierMarkup = QT_TRANSLATE_NOOP("PositionEditor", "Наценка в тенге");
// The discount and markup names go into the record itself, with the item's name for %1, so they
// stay in the language the interface had when the record was built.
const char* const DiscountName = QT_TRANSLATE_NOOP("PositionEditor", "Скидка на позицию %1");
const char* const MarkupName = QT_TRANSLATE_NOOP("PositionEditor", "Наценка на позицию %1");

const char* const BarcodeHelpTitle = QT_TRANSLATE_NOOP("PositionEditor", "Баракод");
const char* const BarcodeHelpText =
    QT_TRANSLATE_NOOP("PositionEditor", "Введите или отсканируйте баркод товара для его идентификации в системе");
const char* const ExciseStampHelpTitle = QT_TRANSLATE_NOOP("PositionEditor", "Маркировка");
const char* const ExciseStampHelpText = QT_TRANSLATE_NOOP(
    "PositionEditor", "Укажите код маркировки товара, если это требуется для учета маркированной продукции");
const char* const PhysicalLabelHelpTitle = QT_TRANSLATE_NOOP("PositionEditor", "Акцизная марка");
const char* const PhysicalLabelHelpText =
    QT_TRANSLATE_NOOP("PositionEditor", "Введите номер акцизной марки, если товар подлежит акцизному налогообложению");
const char* const ProductIdHelpTitle = QT_TRANSLATE_NOOP("PositionEditor", "ID продукта");
const char* const ProductIdHelpText =
    QT_TRANSLATE_NOOP("PositionEditor", "Укажите уникальный идентификатор товара в системе");

const char* const ErrorTitle = QT_TRANSLATE_NOOP("PositionEditor", "Ошибка");
// The limit quoted is the largest signed 64-bit integer, 9223372036854775807, read with four
// decimals.
const char* const BadPriceText =
    QT_TRANSLATE_NOOP("PositionEditor", "Цена за единицу указана неверно: введите число не больше 922337203685477.5807 "
                                        "и не более чем с четырьмя знаками после точки, например 150 или 12.5");
const char* const BadModifierText =
    QT_TRANSLATE_NOOP("PositionEditor", "Скидка или наценка указана неверно: введите число не больше "
                                        "922337203685477.5807 и не более чем с четырьмя знаками после точки, "
                                        "например 20 или 2.5");
const char* const SumTooLargeText = QT_TRANSLATE_NOOP(
    "PositionEditor", "Сумма позиции (цена за единицу × количество) слишком велика: уменьшите цену или количество");

// The constructor creates this many section items and retranslate names the same number, so both
// must use this constant.
constexpr int SectionCount = 32;
constexpr double MaxQuantity = 999999999;
// The VAT item of a stored position whose rate the table does not have: its percent, kept as it was.
constexpr int ExtraVatPercentRole = Qt::UserRole + 20;
// A section item's code as the record and the stored ticket fields carry it ("Секция 3"), whatever the
// language of the interface shows.
constexpr int SectionCodeRole = Qt::UserRole + 21;
// Deliberately without tr(): findData compares this text with the stored code, and a translated
// one would no longer match.
QString sectionCode(int number) { return QStringLiteral("Секция %1").arg(number); }

// Quantities are typed and shown with "." whatever the system's locale, with the three decimals that weighed
// goods need (0.125 kg); fewer would round such a quantity away.
void setupQuantityBox(QDoubleSpinBox* box)
{
    QLocale c = QLocale::c();
    // A thousand is shown as 1000, and a typed "1,000" is refused instead of being read with a
    // group separator.
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    box->setLocale(c);
    box->setDecimals(3);
    box->setRange(0, MaxQuantity);
    box->setValue(0);
}

// Used for the description line only, where 1.5 becomes "1.50". The record takes the box's own
// value, so the rounding to two decimals here does not reach it.
QString quantityText(double v) { return QLocale::c().toString(v, 'f', 2); }

// Takes the text by value because replace changes it in place. With a decimal comma "1.50" becomes
// "1,50".
QString withSystemSeparator(QString fixedText) { return fixedText.replace(QLatin1Char('.'), QLocale().decimalPoint()); }
} // namespace

PositionEditor::PositionEditor(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::PositionEditor>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(480, 568);

    // The items start without text, which retranslate supplies. Index i carries the code of
    // section i + 1, so index 0 is "Секция 1".
    for (int i = 0; i < SectionCount; ++i) {
        m_ui->cbSectionCode->addItem(QString());
        m_ui->cbSectionCode->setItemData(i, sectionCode(i + 1), SectionCodeRole);
    }
    // The order is fixed: index 0 is the discount, index 1 the markup. startEdit,
    // updateModifierLines and buildItem all rely on these positions.
    m_ui->cbModifier->addItems({QString(), QString()});
    // chosenVatPercent uses the item's index as an index into VatRates, so the first VatRateCount
    // items have to stay in table order; extra rates are only appended after them.
    fillVatChoice(m_ui->cbTax);
    setupQuantityBox(m_ui->edQuantity);

    // Filters characters, not numbers: a comma or a minus sign cannot be typed, but several dots
    // can. readMoney does the real check.
    const auto* numberFilter =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    m_ui->edPrice->setValidator(numberFilter);
    m_ui->edModifier->setValidator(numberFilter);
    // Longer texts never read as money; the limit keeps a pasted novel out of the field.
    m_ui->edPrice->setMaxLength(24);
    m_ui->edModifier->setMaxLength(24);

    for (QLineEdit* ed : {m_ui->edItemName, m_ui->edBarcode, m_ui->edExciseStamp, m_ui->edPhysicalLabel,
                          m_ui->edProductId, m_ui->edPrice, m_ui->edModifier})
        attachClearButton(ed, ed->objectName() + QStringLiteral("Clear"));

    connect(m_ui->edItemName, &QLineEdit::textChanged, this, &PositionEditor::checkPositionInput);
    connect(m_ui->cbSectionCode, &QComboBox::currentIndexChanged, this, &PositionEditor::checkPositionInput);
    // Price and quantity are not connected to checkPositionInput, because updatePositionSum calls
    // it at its end.
    connect(m_ui->edPrice, &QLineEdit::textChanged, this, &PositionEditor::updatePositionSum);
    connect(m_ui->edQuantity, &QDoubleSpinBox::valueChanged, this, &PositionEditor::updatePositionSum);
    connect(m_ui->cbMeasure, &QComboBox::currentIndexChanged, this, &PositionEditor::checkPositionInput);
    connect(m_ui->cbModifier, &QComboBox::currentIndexChanged, this, &PositionEditor::updateModifierLines);
    connect(m_ui->edModifier, &QLineEdit::textChanged, this, &PositionEditor::updateModifierLines);
    connect(m_ui->cbTax, &QComboBox::currentIndexChanged, this, &PositionEditor::updateVatLine);
    connect(m_ui->btnAddTickect, &QPushButton::clicked, this, &PositionEditor::confirmPosition);
    connect(m_ui->btnHelpBarcode, &QToolButton::clicked, this, &PositionEditor::showBarcodeHelp);
    connect(m_ui->btnHelpExciseStamp, &QToolButton::clicked, this, &PositionEditor::showExciseStampHelp);
    connect(m_ui->btnHelpPhysicalLabel, &QToolButton::clicked, this, &PositionEditor::showPhysicalLabelHelp);
    connect(m_ui->btnHelpProductId, &QToolButton::clicked, this, &PositionEditor::showProductIdHelp);

    // Measure units in catalogue order, by code; their names are set in the interface's language (retranslate).
    m_ui->cbMeasure->clear();
    setupChoiceList(m_ui->cbMeasure, QString());
    // Rows are added in table order, and retranslate later matches row i with entry i. Sorting
    // this list would put names on the wrong codes.
    for (const QJsonValue& u : measureUnitTable()) {
        m_ui->cbMeasure->addItem(QString());
        m_ui->cbMeasure->setItemData(m_ui->cbMeasure->count() - 1, u.toObject().value("code").toString(),
                                     TagStringRole);
    }
    setupChoiceList(m_ui->cbSectionCode, QString());
    for (QWidget* w : {static_cast<QWidget*>(m_ui->cbSectionCode), static_cast<QWidget*>(m_ui->cbMeasure),
                       static_cast<QWidget*>(m_ui->cbModifier), static_cast<QWidget*>(m_ui->cbTax),
                       static_cast<QWidget*>(m_ui->edQuantity)})
        blockMouseWheel(w);
    // Gives the section, measure and modifier items, added blank above, their texts. startNew does
    // not set item texts, so it cannot replace this call.
    retranslate();
    applyFormFont(this);
    setMainButton(this, m_ui->btnAddTickect);
    // Comes last, since it selects among the items filled above and relies on the connected
    // handlers.
    startNew();
}

// The delegated constructor has already prepared an empty add window in full; startEdit then
// switches it to the record.
PositionEditor::PositionEditor(const TSimpleItem& item, QWidget* parent) : PositionEditor(parent) { startEdit(item); }

// Kept in the source file because deleting the form needs the complete Ui::PositionEditor type.
PositionEditor::~PositionEditor() = default;

void PositionEditor::startNew()
{
    // A message of the position before (a price that did not read) goes with it.
    if (DialogOverlay* dialog = findDialogLayout(this); dialog && dialog->isVisible())
        dialog->dismiss();
    // Set before showMode, which picks the title and button text from this flag.
    m_editing = false;
    m_result.reset();
    showMode();
    // A rate that only a position changed before had goes too.
    while (m_ui->cbTax->count() > VatRateCount)
        m_ui->cbTax->removeItem(m_ui->cbTax->count() - 1);

    // setText, not clear(): an emptied field must not give the position before back on Ctrl+Z.
    for (QLineEdit* ed : {m_ui->edItemName, m_ui->edBarcode, m_ui->edExciseStamp, m_ui->edPhysicalLabel,
                          m_ui->edProductId, m_ui->edPrice, m_ui->edModifier})
        ed->setText(QString());
    m_ui->edQuantity->setValue(0);
    m_ui->cbMeasure->setCurrentIndex(-1);
    // No VAT, a discount in tenge.
    m_ui->cbTax->setCurrentIndex(0);
    m_ui->cbModifier->setCurrentIndex(0);
    // The section last used on a ticket.
    const Session* session = Session::of(this);
    // Without a session the code is empty and no section is selected. A stored code that matches
    // no item has the same effect, as findData returns -1, and the button then stays disabled
    // until the user picks one.
    const QString lastSection =
        session ? QString::fromStdString(session->settings().defaultTicketFields().SectionCode) : QString();
    m_ui->cbSectionCode->setCurrentIndex(
        lastSection.isEmpty() ? -1 : m_ui->cbSectionCode->findData(lastSection, SectionCodeRole));

    // Setters emit nothing when the value does not change, so the handlers may not have run.
    // Calling them here also replaces a stored total that startEdit left in m_commoditySum with
    // the 0 of the empty fields.
    updatePositionSum();
    updateModifierLines();
    // The window opens at its top, with the focus where a new window would put it.
    m_ui->sbPosition->verticalScrollBar()->setValue(0);
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

void PositionEditor::startEdit(const TSimpleItem& r)
{
    // Has to come first: it clears the previous position and also sets m_editing to false, so the
    // flag is raised only afterwards.
    startNew();
    m_editing = true;
    showMode();
    const TSimpleCommodity& c = r.commodity;
    m_ui->edItemName->setText(QString::fromStdString(c.name));
    m_ui->cbSectionCode->setCurrentIndex(
        m_ui->cbSectionCode->findData(QString::fromStdString(c.section_code), SectionCodeRole));
    // Price and quantity must be loaded before the stored sum, since their change handlers
    // recompute m_commoditySum. With price 10, quantity 3 and a stored total of 29.99, the
    // handlers arrive at 30 and the assignment below puts 29.99 back. A later edit of either field
    // computes the total anew.
    m_ui->edPrice->setText(QString::fromStdString(c.price.toString()));
    m_ui->edQuantity->setValue(c.quantity);
    // The stored total wins over the recomputed one: the record is what the ticket holds.
    m_commoditySum = c.sum;
    showPositionSum();
    m_ui->edExciseStamp->setText(QString::fromStdString(c.excise_stamp));
    m_ui->edPhysicalLabel->setText(QString::fromStdString(c.physical_label));
    m_ui->edProductId->setText(QString::fromStdString(c.product_id));
    m_ui->edBarcode->setText(QString::fromStdString(c.barcode));
    // A record without a unit code, or with one the table lacks, leaves no unit selected, so the
    // user must choose one before OK is available.
    m_ui->cbMeasure->setCurrentIndex(
        c.measure_unit_code.empty()
            ? -1
            : m_ui->cbMeasure->findData(QString::fromStdString(c.measure_unit_code), TagStringRole));
    // The first VAT entry selects the item. Without entries the list stays on item 0, where
    // startNew put it.
    if (!c.taxes.empty()) {
        // The item of the position's own rate; a rate the table does not have (an older or a later one) gets an
        // item of its own and stays as it is.
        const Currency percent = c.taxes.front().percent;
        int index = vatRateIndex(percent);
        if (index < 0) {
            m_ui->cbTax->addItem(vatPercentTitle(percent));
            index = m_ui->cbTax->count() - 1;
            // The raw integer is stored, so the percent comes back exactly, without passing
            // through its displayed text. startNew removes the item again before the next
            // position.
            m_ui->cbTax->setItemData(index, QVariant::fromValue<qlonglong>(percent.raw), ExtraVatPercentRole);
        }
        m_ui->cbTax->setCurrentIndex(index);
    }
    // A sum of 0 counts as no discount and leaves the field empty, as startNew left it.
    if (r.discount.sum > Currency{}) {
        m_ui->cbModifier->setCurrentIndex(0);
        m_ui->edModifier->setText(QString::fromStdString(r.discount.sum.toString()));
    }
    if (r.markup.sum > Currency{}) {
        m_ui->cbModifier->setCurrentIndex(1);
        m_ui->edModifier->setText(QString::fromStdString(r.markup.sum.toString()));
    }
    checkPositionInput();
}

void PositionEditor::showMode()
{
    // The window's caption is "Добавить позицию" in both modes.
    setWindowTitle(tr(TitleAdd));
    m_ui->lbTitleAddTicket->setText(tr(m_editing ? TitleEdit : TitleAdd));
    m_ui->btnAddTickect->setText(m_editing ? tr(ButtonEdit) : tr(TitleAdd));
}

void PositionEditor::retranslate()
{
    // In changeEvent the form's own texts have just been set again, so the title and button text
    // that depend on the mode must follow them.
    showMode();
    // The unit's names in Kazakh where the table has them, the Russian ones otherwise.
    const QJsonArray units = measureUnitTable();
    const bool kazakh = InterfaceLanguage::isKazakh();
    for (int i = 0; i < m_ui->cbMeasure->count() && i < units.size(); ++i) {
        const QJsonObject o = units[i].toObject();
        // With Kazakh chosen, an entry whose "name_kz" is missing or empty falls back to its
        // "name_ru"; the short name falls back separately in the same way.
        auto named = [&](const char* kk, const char* ru) {
            const QString k = kazakh ? o.value(kk).toString() : QString();
            return k.isEmpty() ? o.value(ru).toString() : k;
        };
        // Changing an item's text does not change the current index, so no currentIndexChanged
        // handler runs and the user's choice stays.
        m_ui->cbMeasure->setItemText(i, named("name_kz", "name_ru"));
        m_ui->cbMeasure->setItemData(i, named("short_name_kz", "short_name_ru"), DetailRole);
    }
    for (int i = 0; i < SectionCount; ++i)
        m_ui->cbSectionCode->setItemText(i, tr(SectionTitle).arg(i + 1));
    m_ui->cbSectionCode->setPlaceholderText(tr(SectionPrompt));
    m_ui->cbModifier->setItemText(0, tr(ModifierDiscount));
    m_ui->cbModifier->setItemText(1, tr(ModifierMarkup));
    // Items from VatRateCount on are the extra rates; their titles are rebuilt from the percent
    // stored with the item.
    for (int i = 0; i < m_ui->cbTax->count(); ++i)
        m_ui->cbTax->setItemText(
            i, i < VatRateCount
                   ? vatRateTitle(i)
                   : vatPercentTitle(Currency::fromRaw(m_ui->cbTax->itemData(i, ExtraVatPercentRole).toLongLong())));
    // The lines computed from the fields, in the new language; the position's sum stays as it is (in edit mode
    // the stored one).
    showPositionSum();
    updateModifierLines();
}

void PositionEditor::changeEvent(QEvent* event)
{
    // retranslateUi goes first, because retranslate sets texts that must win over those of the
    // form.
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        retranslate();
    }
    QDialog::changeEvent(event);
}

QString PositionEditor::measureShortName() const
{
    // Gives whatever short name retranslate stored last, so with the Kazakh interface it is the
    // Kazakh one where the table has it. No selection gives an empty string.
    return m_ui->cbMeasure->currentIndex() < 0 ? QString() : m_ui->cbMeasure->currentData(DetailRole).toString();
}

std::optional<Currency> PositionEditor::readMoney(const QString& text)
{
    // Read as the ticket page reads its amounts; a text that is no number is refused here rather than taken as 0.
    const TypedMoney m = readTypedMoney(text.toStdString());
    // A text can be a proper number and still exceed the money range, so both flags are tested
    // before the value is used.
    if (!m.readable || m.outOfRange)
        return std::nullopt;
    return m.value;
}

std::optional<Currency> PositionEditor::multiplyMoney(Currency price, double quantity)
{
    // The leading :: selects the free function. Without it the name would resolve to this member,
    // which would call itself without end.
    return ::multiplyMoney(price, quantity);
}

// A percent for which includedVat has no result counts as 0. For example, 1120 at 12 percent
// contains 1120 × 12 / 112 = 120.
Currency PositionEditor::vatOf(Currency sum, Currency percent) { return includedVat(sum, percent).value_or(Currency{}); }

std::optional<Currency> PositionEditor::chosenVatPercent() const
{
    const int index = m_ui->cbTax->currentIndex();
    if (index < 0)
        return std::nullopt;
    // nullopt means no VAT, which is different from a rate of 0: a table entry with withVat set
    // and percent 0 returns 0 and still gets a VAT entry in the record.
    if (index < VatRateCount)
        return VatRates[index].withVat ? std::optional<Currency>(Currency::fromUnits(VatRates[index].percent))
                                       : std::nullopt;
    return Currency::fromRaw(m_ui->cbTax->itemData(index, ExtraVatPercentRole).toLongLong());
}

QString PositionEditor::formatMoney(Currency v)
{
    return QString::fromStdString(::formatMoney(v, QString(QLocale().decimalPoint()).toStdString())) +
           QStringLiteral(" ₸");
}

void PositionEditor::checkPositionInput()
{
    // Tests only that the price is present, not that it reads as a number. With "1.2.3" the button
    // is enabled, and confirmPosition then shows the error.
    m_ui->btnAddTickect->setEnabled(!m_ui->edItemName->text().isEmpty() && !m_ui->edPrice->text().isEmpty() &&
                                    m_ui->cbMeasure->currentIndex() >= 0 && m_ui->edQuantity->value() != 0 &&
                                    m_ui->cbSectionCode->currentIndex() >= 0);
}

void PositionEditor::updatePositionSum()
{
    // A price that does not read, or a total beyond the money range, counts as 0 here; OK refuses it.
    const Currency price = readMoney(m_ui->edPrice->text()).value_or(Currency{});
    // A price of 150 with quantity 2.5 gives 375. This assignment also ends the use of a stored
    // total in edit mode.
    m_commoditySum = multiplyMoney(price, m_ui->edQuantity->value()).value_or(Currency{});
    showPositionSum();
    checkPositionInput();
}

void PositionEditor::showPositionSum()
{
    // The price is read from the field again while the total comes from m_commoditySum, so after
    // startEdit the description can multiply to something other than the stored total above it.
    const Currency price = readMoney(m_ui->edPrice->text()).value_or(Currency{});
    m_ui->lbTicketTotalSum->setText(formatMoney(m_commoditySum));
    m_ui->lbTicketTotalDescription->setText(
        QStringLiteral("%1 x %2 ₸")
            .arg(withSystemSeparator(quantityText(m_ui->edQuantity->value())),
                 QString::fromStdString(::formatMoney(price, QString(QLocale().decimalPoint()).toStdString()))));
    // The VAT amount is derived from m_commoditySum, so it has to be redrawn whenever the total
    // is.
    updateVatLine();
}

void PositionEditor::updateModifierLines()
{
    // An empty or unreadable amount is shown as 0. Switching the kind moves the same amount to the
    // other line: 20 as a markup shows 20 there and 0 for the discount. The position's total is
    // not changed by either.
    const Currency v = readMoney(m_ui->edModifier->text()).value_or(Currency{});
    const int kind = m_ui->cbModifier->currentIndex();
    m_ui->lbDiscountSum->setText(formatMoney(kind == 0 ? v : Currency{}));
    m_ui->lbMarkupSum->setText(formatMoney(kind == 1 ? v : Currency{}));
}

void PositionEditor::updateVatLine()
{
    // Zeroed first, so both the early return and the choice without VAT leave 0 here instead of
    // the previous amount.
    m_ui->lbTaskSum->setText(formatMoney(Currency{}));
    if (m_ui->cbTax->currentIndex() < 0)
        return;
    if (const std::optional<Currency> percent = chosenVatPercent()) {
        m_ui->lbTaxTitle->setText(vatPositionTitle(*percent));
        m_ui->lbTaskSum->setText(formatMoney(vatOf(m_commoditySum, *percent)));
    } else {
        m_ui->lbTaxTitle->setText(m_ui->cbTax->currentText());
    }
}

// Checks the price, then the total, then the discount or markup, and reports the first that fails.
// On success `error` is left untouched. Missing names, units or sections are not errors here;
// checkPositionInput covers those.
std::optional<TSimpleItem> PositionEditor::buildItem(QString* error) const
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return std::optional<TSimpleItem>{};
    };
    const auto price = readMoney(m_ui->edPrice->text());
    if (!price)
        return fail(tr(BadPriceText));
    const double quantity = m_ui->edQuantity->value();
    // Computed only to test the range. updatePositionSum turns a total that is too large into 0,
    // so without this test such a position would be recorded with a sum of 0.
    const auto computed = multiplyMoney(*price, quantity);
    if (!computed)
        return fail(tr(SumTooLargeText));
    // Starts as a valid zero because an empty field means no modifier; only typed text is read and
    // can be refused.
    std::optional<Currency> modifier = Currency{};
    const QString modifierText = m_ui->edModifier->text();
    if (!modifierText.isEmpty()) {
        modifier = readMoney(modifierText);
        if (!modifier)
            return fail(tr(BadModifierText));
    }

    TSimpleItem item;
    item.type = TItemTypeEnum::ITEM_TYPE_COMMODITY;
    TSimpleCommodity& c = item.commodity;
    c.name = m_ui->edItemName->text().toStdString();
    c.price = *price;
    c.quantity = quantity;
    // Takes the kept sum, not `computed`, so a position opened for editing whose price and
    // quantity were not touched keeps its stored total.
    c.sum = m_commoditySum;
    c.section_code = m_ui->cbSectionCode->currentIndex() < 0
                         ? std::string()
                         : m_ui->cbSectionCode->currentData(SectionCodeRole).toString().toStdString();
    c.excise_stamp = m_ui->edExciseStamp->text().toStdString();
    c.physical_label = m_ui->edPhysicalLabel->text().toStdString();
    c.product_id = m_ui->edProductId->text().toStdString();
    c.barcode = m_ui->edBarcode->text().toStdString();
    c.measure_unit_code = m_ui->cbMeasure->currentIndex() < 0
                              ? std::string()
                              : m_ui->cbMeasure->currentData(TagStringRole).toString().toStdString();
    // Must follow the assignment of c.sum, from which the VAT is taken; a discount or markup does
    // not enter into it. Without VAT the list stays empty.
    if (const std::optional<Currency> percent = chosenVatPercent()) {
        // A percent beyond 0..100 has no included share: the VAT entry keeps its rate with a sum of 0 and the
        // service decides.
        TSimpleTax t = vatTax(*percent, c.sum).value_or(TSimpleTax{VatTaxationType, *percent, {}, true});
        c.taxes.push_back(t);
    }
    // At most one of the two gets a name and a sum, the other keeps its defaults. A typed 0 still
    // writes the name with a sum of 0, and startEdit later shows that as an empty field.
    if (!modifierText.isEmpty()) {
        const QString name = m_ui->edItemName->text();
        if (m_ui->cbModifier->currentIndex() == 1) {
            item.markup.name = tr(MarkupName).arg(name).toStdString();
            item.markup.sum = *modifier;
        } else {
            item.discount.name = tr(DiscountName).arg(name).toStdString();
            item.discount.sum = *modifier;
        }
    }
    return item;
}

void PositionEditor::confirmPosition()
{
    // The slot repeats the button's condition, so a call that does not come from a click cannot
    // get past incomplete fields.
    if (!m_ui->btnAddTickect->isEnabled())
        return;
    QString error;
    // A failed build leaves m_result empty, so position() has a value only after a successful one.
    m_result = buildItem(&error);
    if (!m_result) {
        // The window stays open with everything typed, so the user can correct the number.
        showDialog(this, tr(ErrorTitle), error, {}, DialogKind::Ok);
        return;
    }
    // Reached only with m_result set, so a caller that sees the dialog accepted can read
    // position() straight away.
    accept();
}

// The help texts go through tr() at the click, so they follow the current language without any
// work in retranslate.
void PositionEditor::showBarcodeHelp() { showHelpDialog(this, tr(BarcodeHelpTitle), tr(BarcodeHelpText)); }
void PositionEditor::showExciseStampHelp() { showHelpDialog(this, tr(ExciseStampHelpTitle), tr(ExciseStampHelpText)); }
void PositionEditor::showPhysicalLabelHelp()
{
    showHelpDialog(this, tr(PhysicalLabelHelpTitle), tr(PhysicalLabelHelpText));
}
void PositionEditor::showProductIdHelp() { showHelpDialog(this, tr(ProductIdHelpTitle), tr(ProductIdHelpText)); }

#include "PositionEditor.h"
#include "ui_PositionEditor.h"

#include "ChoiceList.h"
#include "Dialogs.h"
#include "FormSetup.h"
#include "MeasureUnits.h"
#include "Session.h"
#include "VatChoice.h"
#include "VatRates.h"

#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpressionValidator>

#include <cmath>
#include <limits>

namespace {
const QString TitleAdd = QStringLiteral("Добавить позицию");
const QString TitleEdit = QStringLiteral("Изменить позицию");
const QString ButtonEdit = QStringLiteral("Сохранить");
const QString SectionPrompt = QStringLiteral("Выберите секцию");
const QString ModifierDiscount = QStringLiteral("Скидка в тенге");
const QString ModifierMarkup = QStringLiteral("Наценка в тенге");
const QString DiscountName = QStringLiteral("Скидка на позицию %1");
const QString MarkupName = QStringLiteral("Наценка на позицию %1");

const QString BarcodeHelpTitle = QStringLiteral("Баракод");
const QString BarcodeHelpText =
    QStringLiteral("Введите или отсканируйте баркод товара для его идентификации в системе");
const QString ExciseStampHelpTitle = QStringLiteral("Маркировка");
const QString ExciseStampHelpText =
    QStringLiteral("Укажите код маркировки товара, если это требуется для учета маркированной продукции");
const QString PhysicalLabelHelpTitle = QStringLiteral("Акцизная марка");
const QString PhysicalLabelHelpText =
    QStringLiteral("Введите номер акцизной марки, если товар подлежит акцизному налогообложению");
const QString ProductIdHelpTitle = QStringLiteral("ID продукта");
const QString ProductIdHelpText = QStringLiteral("Укажите уникальный идентификатор товара в системе");

const QString ErrorTitle = QStringLiteral("Ошибка");
const QString BadPriceText =
    QStringLiteral("Цена за единицу указана неверно: введите число не больше 922337203685477.5807 "
                   "и не более чем с четырьмя знаками после точки, например 150 или 12.5");
const QString BadModifierText =
    QStringLiteral("Скидка или наценка указана неверно: введите число не больше 922337203685477.5807 "
                   "и не более чем с четырьмя знаками после точки, например 20 или 2.5");
const QString SumTooLargeText =
    QStringLiteral("Сумма позиции (цена за единицу × количество) слишком велика: уменьшите цену или количество");

constexpr int SectionCount = 32;
constexpr double MaxQuantity = 999999999;
// The VAT item of a stored position whose rate the table does not have: its percent, kept as it was.
constexpr int ExtraVatPercentRole = Qt::UserRole + 20;

// Quantities are typed and shown with "." whatever the system's locale, with the three decimals that weighed
// goods need (0.125 kg); fewer would round such a quantity away.
void SetupQuantityBox(QDoubleSpinBox* box)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    box->setLocale(c);
    box->setDecimals(3);
    box->setRange(0, MaxQuantity);
    box->setValue(0);
}

QString QuantityText(double v)
{
    return QLocale::c().toString(v, 'f', 2);
}

QString WithSystemSeparator(QString fixedText)
{
    return fixedText.replace(QLatin1Char('.'), QLocale().decimalPoint());
}
} // namespace

PositionEditor::PositionEditor(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::PositionEditor>())
{
    FormCreate();
}

PositionEditor::PositionEditor(const TSimpleItem& item, QWidget* parent) : PositionEditor(parent)
{
    m_ui->lbTitleAddTicket->setText(TitleEdit);
    m_ui->btnAddTickect->setText(ButtonEdit);
    loadItem(item);
}

PositionEditor::~PositionEditor() = default;

void PositionEditor::FormCreate()
{
    m_ui->setupUi(this);
    setWindowTitle(TitleAdd);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(480, 568);

    QStringList sections;
    for (int i = 1; i <= SectionCount; ++i)
        sections << QStringLiteral("Секция %1").arg(i);
    m_ui->cbSectionCode->addItems(sections);
    m_ui->cbModifier->addItems({ModifierDiscount, ModifierMarkup});
    fillVatChoice(m_ui->cbTax);
    SetupQuantityBox(m_ui->edQuantity);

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

    connect(m_ui->edItemName, &QLineEdit::textChanged, this, &PositionEditor::edItemNameChangeTracking);
    connect(m_ui->cbSectionCode, &QComboBox::currentIndexChanged, this, &PositionEditor::cbSectionCodeChange);
    connect(m_ui->edPrice, &QLineEdit::textChanged, this, &PositionEditor::edPriceChangeTracking);
    connect(m_ui->edQuantity, &QDoubleSpinBox::valueChanged, this, &PositionEditor::edQuantityChange);
    connect(m_ui->cbMeasure, &QComboBox::currentIndexChanged, this, &PositionEditor::cbMeasureChange);
    connect(m_ui->cbModifier, &QComboBox::currentIndexChanged, this, &PositionEditor::cbModifierChange);
    connect(m_ui->edModifier, &QLineEdit::textChanged, this, &PositionEditor::edModifierChangeTracking);
    connect(m_ui->cbTax, &QComboBox::currentIndexChanged, this, &PositionEditor::cbTaxChange);
    connect(m_ui->btnAddTickect, &QPushButton::clicked, this, &PositionEditor::btnAddTickectClick);
    connect(m_ui->btnHelpBarcode, &QToolButton::clicked, this, &PositionEditor::btnHelpBarcodeClick);
    connect(m_ui->btnHelpExciseStamp, &QToolButton::clicked, this, &PositionEditor::btnHelpExciseStampClick);
    connect(m_ui->btnHelpPhysicalLabel, &QToolButton::clicked, this, &PositionEditor::btnHelpPhysicalLabelClick);
    connect(m_ui->btnHelpProductId, &QToolButton::clicked, this, &PositionEditor::btnHelpProductIdClick);

    // 1. Measure units in catalogue order, nothing chosen.
    m_ui->cbMeasure->clear();
    setupChoiceList(m_ui->cbMeasure, QString());
    const QJsonArray units =
        QJsonDocument::fromJson(QByteArray(MeasureUnits().data(), qsizetype(MeasureUnits().size()))).array();
    for (const auto& u : units) {
        const QJsonObject o = u.toObject();
        m_ui->cbMeasure->addItem(o.value("name_ru").toString());
        const int i = m_ui->cbMeasure->count() - 1;
        m_ui->cbMeasure->setItemData(i, o.value("short_name_ru").toString(), DetailRole);
        m_ui->cbMeasure->setItemData(i, o.value("code").toString(), TagStringRole);
    }
    m_ui->cbMeasure->setCurrentIndex(-1);

    // 2. No VAT.
    m_ui->cbTax->setCurrentIndex(0);
    taxHandling();
    // 3. Discount in tenge.
    m_ui->cbModifier->setCurrentIndex(0);
    modifierHandling();
    // 4. The section last used on a ticket.
    setupChoiceList(m_ui->cbSectionCode, SectionPrompt);
    const Session* session = Session::of(this);
    const QString lastSection =
        session ? QString::fromStdString(session->settings().defaultTicketFields().SectionCode) : QString();
    m_ui->cbSectionCode->setCurrentIndex(lastSection.isEmpty() ? -1 : m_ui->cbSectionCode->findText(lastSection));

    for (QWidget* w : {static_cast<QWidget*>(m_ui->cbSectionCode), static_cast<QWidget*>(m_ui->cbMeasure),
                       static_cast<QWidget*>(m_ui->cbModifier), static_cast<QWidget*>(m_ui->cbTax),
                       static_cast<QWidget*>(m_ui->edQuantity)})
        blockMouseWheel(w);
    // 5.
    applyFormFont(this);
    setMainButton(this, m_ui->btnAddTickect);
    priceQuantityHandling();
}

void PositionEditor::loadItem(const TSimpleItem& r)
{
    const TSimpleCommodity& c = r.commodity;
    m_ui->edItemName->setText(QString::fromStdString(c.name));
    m_ui->cbSectionCode->setCurrentIndex(m_ui->cbSectionCode->findText(QString::fromStdString(c.section_code)));
    m_ui->edPrice->setText(QString::fromStdString(c.price.ToString()));
    m_ui->edQuantity->setValue(c.quantity);
    // The stored total wins over the recomputed one: the record is what the ticket holds.
    m_commoditySum = c.sum;
    m_ui->lbTicketTotalSum->setText(FormatMoney(m_commoditySum));
    taxHandling();
    m_ui->edExciseStamp->setText(QString::fromStdString(c.excise_stamp));
    m_ui->edPhysicalLabel->setText(QString::fromStdString(c.physical_label));
    m_ui->edProductId->setText(QString::fromStdString(c.product_id));
    m_ui->edBarcode->setText(QString::fromStdString(c.barcode));
    const QString measureName = QString::fromStdString(GetMeasureNameByCode(c.measure_unit_code, "name_ru"));
    m_ui->cbMeasure->setCurrentIndex(measureName.isEmpty() ? -1 : m_ui->cbMeasure->findText(measureName));
    if (!c.taxes.empty()) {
        // The item of the position's own rate; a rate the table does not have (an older or a later one) gets an
        // item of its own and stays as it is.
        const Currency percent = c.taxes.front().percent;
        int index = vatRateIndex(percent);
        if (index < 0) {
            m_ui->cbTax->addItem(vatPercentTitle(percent));
            index = m_ui->cbTax->count() - 1;
            m_ui->cbTax->setItemData(index, QVariant::fromValue<qlonglong>(percent.raw), ExtraVatPercentRole);
        }
        m_ui->cbTax->setCurrentIndex(index);
    }
    if (r.discount.sum > Currency{}) {
        m_ui->cbModifier->setCurrentIndex(0);
        m_ui->edModifier->setText(QString::fromStdString(r.discount.sum.ToString()));
    }
    if (r.markup.sum > Currency{}) {
        m_ui->cbModifier->setCurrentIndex(1);
        m_ui->edModifier->setText(QString::fromStdString(r.markup.sum.ToString()));
    }
    checkPositionInput();
}

QString PositionEditor::measureShortName() const
{
    return m_ui->cbMeasure->currentIndex() < 0 ? QString() : m_ui->cbMeasure->currentData(DetailRole).toString();
}

std::optional<Currency> PositionEditor::ReadMoney(const QString& text)
{
    // Read as the ticket page reads its amounts; a text that is no number is refused here rather than taken as 0.
    const TypedMoney m = readTypedMoney(text.toStdString());
    if (!m.readable || m.outOfRange)
        return std::nullopt;
    return m.value;
}

std::optional<Currency> PositionEditor::MultiplyMoney(Currency price, double quantity)
{
    return multiplyMoney(price, quantity);
}

Currency PositionEditor::vatOf(Currency sum, Currency percent) { return IncludedVat(sum, percent).value_or(Currency{}); }

std::optional<Currency> PositionEditor::chosenVatPercent() const
{
    const int index = m_ui->cbTax->currentIndex();
    if (index < 0)
        return std::nullopt;
    if (index < VatRateCount)
        return VatRates[index].withVat ? std::optional<Currency>(Currency::FromUnits(VatRates[index].percent))
                                       : std::nullopt;
    return Currency::FromRaw(m_ui->cbTax->itemData(index, ExtraVatPercentRole).toLongLong());
}

QString PositionEditor::FormatMoney(Currency v)
{
    return QString::fromStdString(formatMoney(v, QString(QLocale().decimalPoint()).toStdString())) +
           QStringLiteral(" ₸");
}

void PositionEditor::checkPositionInput()
{
    m_ui->btnAddTickect->setEnabled(!m_ui->edItemName->text().isEmpty() && !m_ui->edPrice->text().isEmpty() &&
                                    m_ui->cbMeasure->currentIndex() >= 0 && m_ui->edQuantity->value() != 0 &&
                                    m_ui->cbSectionCode->currentIndex() >= 0);
}

void PositionEditor::priceQuantityHandling()
{
    // A price that does not read, or a total beyond the money range, counts as 0 here; OK refuses it.
    const Currency price = ReadMoney(m_ui->edPrice->text()).value_or(Currency{});
    const double quantity = m_ui->edQuantity->value();
    m_commoditySum = MultiplyMoney(price, quantity).value_or(Currency{});
    m_ui->lbTicketTotalSum->setText(FormatMoney(m_commoditySum));
    m_ui->lbTicketTotalDescription->setText(QStringLiteral("%1 x %2 ₸")
                                                .arg(WithSystemSeparator(QuantityText(quantity)),
                                                     QString::fromStdString(formatMoney(price, QString(QLocale().decimalPoint()).toStdString()))));
    taxHandling();
    checkPositionInput();
}

void PositionEditor::modifierHandling()
{
    const Currency v = ReadMoney(m_ui->edModifier->text()).value_or(Currency{});
    const int kind = m_ui->cbModifier->currentIndex();
    m_ui->lbDiscountSum->setText(FormatMoney(kind == 0 ? v : Currency{}));
    m_ui->lbMarkupSum->setText(FormatMoney(kind == 1 ? v : Currency{}));
}

void PositionEditor::taxHandling()
{
    m_ui->lbTaskSum->setText(FormatMoney(Currency{}));
    if (m_ui->cbTax->currentIndex() < 0)
        return;
    if (const std::optional<Currency> percent = chosenVatPercent()) {
        m_ui->lbTaxTitle->setText(vatPositionTitle(*percent));
        m_ui->lbTaskSum->setText(FormatMoney(vatOf(m_commoditySum, *percent)));
    } else {
        m_ui->lbTaxTitle->setText(m_ui->cbTax->currentText());
    }
}

void PositionEditor::edItemNameChangeTracking() { checkPositionInput(); }
void PositionEditor::cbSectionCodeChange() { checkPositionInput(); }
void PositionEditor::edPriceChangeTracking() { priceQuantityHandling(); }
void PositionEditor::edQuantityChange() { priceQuantityHandling(); }
void PositionEditor::cbMeasureChange() { checkPositionInput(); }
void PositionEditor::cbModifierChange() { modifierHandling(); }
void PositionEditor::edModifierChangeTracking() { modifierHandling(); }
void PositionEditor::cbTaxChange() { taxHandling(); }

std::optional<TSimpleItem> PositionEditor::buildItem(QString* error) const
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return std::optional<TSimpleItem>{};
    };
    const auto price = ReadMoney(m_ui->edPrice->text());
    if (!price)
        return fail(BadPriceText);
    const double quantity = m_ui->edQuantity->value();
    const auto computed = MultiplyMoney(*price, quantity);
    if (!computed)
        return fail(SumTooLargeText);
    std::optional<Currency> modifier = Currency{};
    const QString modifierText = m_ui->edModifier->text();
    if (!modifierText.isEmpty()) {
        modifier = ReadMoney(modifierText);
        if (!modifier)
            return fail(BadModifierText);
    }

    TSimpleItem item;
    item.type = TItemTypeEnum::ITEM_TYPE_COMMODITY;
    TSimpleCommodity& c = item.commodity;
    c.name = m_ui->edItemName->text().toStdString();
    c.price = *price;
    c.quantity = quantity;
    c.sum = m_commoditySum;
    c.section_code = m_ui->cbSectionCode->currentIndex() < 0 ? std::string()
                                                              : m_ui->cbSectionCode->currentText().toStdString();
    c.excise_stamp = m_ui->edExciseStamp->text().toStdString();
    c.physical_label = m_ui->edPhysicalLabel->text().toStdString();
    c.product_id = m_ui->edProductId->text().toStdString();
    c.barcode = m_ui->edBarcode->text().toStdString();
    c.measure_unit_code = m_ui->cbMeasure->currentIndex() < 0
                              ? std::string()
                              : m_ui->cbMeasure->currentData(TagStringRole).toString().toStdString();
    if (const std::optional<Currency> percent = chosenVatPercent()) {
        // A percent beyond 0..100 has no included share: the VAT entry keeps its rate with a sum of 0 and the
        // service decides.
        TSimpleTax t = vatTax(*percent, c.sum).value_or(TSimpleTax{VatTaxationType, *percent, {}, true});
        c.taxes.push_back(t);
    }
    if (!modifierText.isEmpty()) {
        const QString name = m_ui->edItemName->text();
        if (m_ui->cbModifier->currentIndex() == 1) {
            item.markup.name = MarkupName.arg(name).toStdString();
            item.markup.sum = *modifier;
        } else {
            item.discount.name = DiscountName.arg(name).toStdString();
            item.discount.sum = *modifier;
        }
    }
    return item;
}

void PositionEditor::btnAddTickectClick()
{
    if (!m_ui->btnAddTickect->isEnabled())
        return;
    QString error;
    m_result = buildItem(&error);
    if (!m_result) {
        // The window stays open with everything typed, so the user can correct the number.
        showDialog(this, ErrorTitle, error, {}, DialogKind::Ok);
        return;
    }
    accept();
}

void PositionEditor::btnHelpBarcodeClick() { showHelpDialog(this, BarcodeHelpTitle, BarcodeHelpText); }
void PositionEditor::btnHelpExciseStampClick() { showHelpDialog(this, ExciseStampHelpTitle, ExciseStampHelpText); }
void PositionEditor::btnHelpPhysicalLabelClick()
{
    showHelpDialog(this, PhysicalLabelHelpTitle, PhysicalLabelHelpText);
}
void PositionEditor::btnHelpProductIdClick() { showHelpDialog(this, ProductIdHelpTitle, ProductIdHelpText); }

#include "AddCashBoxDialog.h"
#include "ui_AddCashBoxDialog.h"

#include "Dialogs.h"
#include "ChoiceList.h"
#include "FormSetup.h"
#include "CommandRoad.h"
#include "WaitOverlay.h"
#include "CashBoxRecords.h"

#include <QRegularExpressionValidator>
#include <QToolButton>

#include <stdexcept>

namespace {
const QString OfdHelpTitle = QStringLiteral("Cервер ОФД");
const QString OfdHelpText =
    QStringLiteral("Выберите оператора фискальных данных (ОФД), с которым будет работать касса");
const QString IdHelpTitle = QStringLiteral("Системный идентификатор (ID)");
const QString IdHelpText = QStringLiteral(
    "Введите уникальный системный идентификатор кассы. Этот идентификатор используется для связи с ОФД ");
const QString TokenHelpTitle = QStringLiteral("Токен");
const QString TokenHelpText = QStringLiteral("Укажите токен, необходимый для аутентификации кассы в системе. "
                                             "Получите его у вашего оператора фискальных данных");
const QString PrepareFailed = QStringLiteral("Произошла ошибка при подготовке данных ККМ: %s");

// A signed 32-bit decimal number, or 0 when the text is not one.
int32_t Int32OrZero(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}
} // namespace

AddCashBoxDialog::AddCashBoxDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AddCashBoxDialog>())
{
    m_ui->setupUi(this);
    setFixedSize(480, 660);
    WaitLayout = new WaitOverlay(this);
    SetupChoiceList(m_ui->cbOfdList, "Выбрать ОФД");
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
    m_ui->edKKMId->setValidator(digits);
    m_ui->edKKMToken->setValidator(digits);
    const std::pair<QLineEdit*, const char*> clearable[] = {{m_ui->edKKMId, "btnKKMIdClear"},
                                                            {m_ui->edKKMToken, "btnKKMTokenClear"},
                                                            {m_ui->edKKMName, "btnKKMNameClear"},
                                                            {m_ui->edVATSeries, "btnVATSeriesClear"},
                                                            {m_ui->edVATNumber, "btnVATNumberClear"}};
    for (auto [edit, name] : clearable)
        AttachClearButton(edit, name);

    connect(m_ui->cbOfdList, &QComboBox::currentIndexChanged, this, &AddCashBoxDialog::cbOfdListChange);
    connect(m_ui->edKKMId, &QLineEdit::textChanged, this, &AddCashBoxDialog::UpdateSaveButton);
    connect(m_ui->edKKMToken, &QLineEdit::textChanged, this, &AddCashBoxDialog::UpdateSaveButton);
    connect(m_ui->btnSaveKKM, &QPushButton::clicked, this, &AddCashBoxDialog::btnSaveKKMClick);
    connect(m_ui->Button1, &QToolButton::clicked, this, [this] { ShowHelpDialog(this, OfdHelpTitle, OfdHelpText); });
    connect(m_ui->Button2, &QToolButton::clicked, this, [this] { ShowHelpDialog(this, IdHelpTitle, IdHelpText); });
    connect(m_ui->Button3, &QToolButton::clicked, this,
            [this] { ShowHelpDialog(this, TokenHelpTitle, TokenHelpText); });
    SetMainButton(this, m_ui->btnSaveKKM);
    ApplyFormFont(this);
}

AddCashBoxDialog::~AddCashBoxDialog() = default;

void AddCashBoxDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_loaded) {
        m_loaded = true;
        RefreshOFDList(this, m_ui->cbOfdList);
    }
}

void AddCashBoxDialog::cbOfdListChange()
{
    const int i = m_ui->cbOfdList->currentIndex();
    const bool vpn = i >= 0 && m_ui->cbOfdList->itemData(i, TagStringRole).toString() == VpnOfdUid;
    m_ui->cbUseSoftwareVPN->setChecked(false);
    m_ui->cbUseSoftwareVPN->setEnabled(vpn);
    UpdateSaveButton();
}

void AddCashBoxDialog::UpdateSaveButton()
{
    m_ui->btnSaveKKM->setEnabled(m_ui->cbOfdList->currentIndex() >= 0 && !m_ui->edKKMId->text().isEmpty() &&
                                 !m_ui->edKKMToken->text().isEmpty());
}

void AddCashBoxDialog::btnSaveKKMClick()
{
    std::string body;
    try {
        TKKMObject k;
        const int i = m_ui->cbOfdList->currentIndex();
        if (i < 0)
            throw std::runtime_error("не выбран ОФД");
        k.ofd_uid = m_ui->cbOfdList->itemData(i, TagStringRole).toString().toStdString();
        k.ofd_id = static_cast<uint32_t>(Int32OrZero(m_ui->edKKMId->text()));
        k.ofd_token = static_cast<uint32_t>(Int32OrZero(m_ui->edKKMToken->text()));
        k.local_name = m_ui->edKKMName->text().toStdString();
        k.use_software_vpn = m_ui->cbUseSoftwareVPN->isChecked();
        k.auto_withdraw_money = m_ui->cbAutoWithdraw->isChecked();
        k.vat_certificate.is_printable = m_ui->cbVatCertIsPrintable->isChecked();
        k.vat_certificate.series = m_ui->edVATSeries->text().toStdString();
        k.vat_certificate.number = m_ui->edVATNumber->text().toStdString();
        const QString memo = m_ui->memAdvertisingText->toPlainText();
        if (!memo.isEmpty())
            k.custom_data = FreeObject::WithString({}, "AdvertisingText",
                                                    QString(memo).replace("\n", "\r\n").toStdString());
        // Through the universal-time text and back: the body carries the date-times in local mode.
        body = TKKMObject::FromJSON(k.AsJSON(false, true)).AsJSON(true, false);
    } catch (const std::exception& e) {
        ShowDialog(this, ErrorTitle, PrepareFailed, {QString::fromUtf8(e.what())}, DialogKind::dkOK);
        return;
    }
    ServiceRequest req;
    req.command = "SaveKKM";
    req.body = std::move(body);
    req.params = {{"pin", Settings_PinCode()}};
    RunServiceCommand(this, this, std::move(req), RoadVariant::SeparateForm,
                      [this](const rapidjson::Value&) { accept(); });
}

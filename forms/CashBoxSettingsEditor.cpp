/*
 * Moves the editable settings of a cash box between a TKKMObject and the form's controls. fillFrom
 * shows a record and applyTo writes the controls back into one, while the advertising text is
 * handed out separately by advertisingText. The surrounding window decides whether the token is
 * marked as required and whether the VPN box is enabled, and it follows the token through
 * tokenChanged and tokenEmpty.
 */
#include "CashBoxSettingsEditor.h"
#include "ui_CashBoxSettingsEditor.h"

#include "FormTranslation.h"
#include "CashBoxRecords.h"
#include "Dialogs.h"
#include "FormSetup.h"
#include "TranslatableText.h"

#include <QRegularExpressionValidator>
#include <QToolButton>

namespace {
const TranslatableText TokenHelpTitle{"CashBoxSettingsEditor", QT_TRANSLATE_NOOP("CashBoxSettingsEditor", "Токен")};
const TranslatableText TokenHelpText{"CashBoxSettingsEditor",
                                     QT_TRANSLATE_NOOP("CashBoxSettingsEditor",
                                                       "Укажите токен, необходимый для аутентификации кассы в системе. "
                                                       "Получите его у вашего оператора фискальных данных")};
const TranslatableText UnnamedPrefix{"CashBoxSettingsEditor", QT_TRANSLATE_NOOP("CashBoxSettingsEditor", "Касса ")};
} // namespace

CashBoxSettingsEditor::CashBoxSettingsEditor(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CashBoxSettingsEditor>())
{
    m_ui->setupUi(this);
    // The validator restrains typing only; text set by fillFrom is not checked against it.
    m_ui->edKKMToken->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
    const std::pair<QLineEdit*, const char*> clearable[] = {{m_ui->edKKMToken, "btnKKMTokenClear"},
                                                            {m_ui->edKKMName, "btnKKMNameClear"},
                                                            {m_ui->edVATSeries, "btnVATSeriesClear"},
                                                            {m_ui->edVATNumber, "btnVATNumberClear"}};
    for (auto [edit, name] : clearable)
        attachClearButton(edit, name);
    // The mark is hidden by default; a window that requires the token turns it on after
    // construction.
    setTokenRequired(false);
    connect(m_ui->btnHelpKKMToken, &QToolButton::clicked, this,
            [this] { showHelpDialog(window(), TokenHelpTitle, TokenHelpText); });
    // textChanged also fires when the text is set from code, so fillFrom emits tokenChanged too if
    // the token's text differs.
    connect(m_ui->edKKMToken, &QLineEdit::textChanged, this, &CashBoxSettingsEditor::tokenChanged);
    FormTranslation::attach(this, [this] { m_ui->retranslateUi(this); });
}

CashBoxSettingsEditor::~CashBoxSettingsEditor() = default;

// Only shows or hides the mark; refusing an empty token is up to the window, through tokenEmpty.
void CashBoxSettingsEditor::setTokenRequired(bool required) { m_ui->lbKKMTokenReq->setVisible(required); }

QToolButton* CashBoxSettingsEditor::tokenHelpButton() const { return m_ui->btnHelpKKMToken; }

QCheckBox* CashBoxSettingsEditor::softwareVpnBox() const { return m_ui->cbUseSoftwareVPN; }

// The layout gives the widget a new parent inside this editor, which then deletes it along with
// its other children.
void CashBoxSettingsEditor::insertAfterOptions(QWidget* w) { m_ui->layAfterOptions->addWidget(w); }

void CashBoxSettingsEditor::fillFrom(const TKKMObject& k)
{
    // Zero stands for no token and is shown as an empty field, which applyTo turns back into 0.
    m_ui->edKKMToken->setText(k.ofd_token != 0 ? QString::number(k.ofd_token) : QString());
    m_ui->edKKMName->setText(k.local_name.empty() ? UnnamedPrefix + QString::number(k.ID)
                                                  : QString::fromStdString(k.local_name));
    m_ui->cbUseSoftwareVPN->setChecked(k.use_software_vpn);
    m_ui->cbAutoWithdraw->setChecked(k.auto_withdraw_money);
    m_ui->cbVatCertIsPrintable->setChecked(k.vat_certificate.is_printable);
    m_ui->edVATSeries->setText(QString::fromStdString(k.vat_certificate.series));
    m_ui->edVATNumber->setText(QString::fromStdString(k.vat_certificate.number));
    // The memo shows line breaks as they are; CR LF becomes one break.
    m_ui->memAdvertisingText->setPlainText(
        QString::fromStdString(k.custom_data.stringMember("AdvertisingText")).replace("\r\n", "\n"));
}

// Changes only the members assigned here, so the rest of the record, custom_data included, keeps
// what the caller put there.
void CashBoxSettingsEditor::applyTo(TKKMObject& k) const
{
    bool ok = false;
    const int token = m_ui->edKKMToken->text().toInt(&ok);
    // An empty field fails the conversion as well and so gives 0.
    k.ofd_token = ok ? static_cast<uint32_t>(token) : 0;
    k.local_name = m_ui->edKKMName->text().toStdString();
    k.use_software_vpn = m_ui->cbUseSoftwareVPN->isChecked();
    k.auto_withdraw_money = m_ui->cbAutoWithdraw->isChecked();
    k.vat_certificate.is_printable = m_ui->cbVatCertIsPrintable->isChecked();
    k.vat_certificate.series = m_ui->edVATSeries->text().toStdString();
    k.vat_certificate.number = m_ui->edVATNumber->text().toStdString();
}

QString CashBoxSettingsEditor::advertisingText() const
{
    // The editor's plain text separates lines with a single LF, so "a\nb" becomes "a\r\nb";
    // fillFrom does the reverse.
    return m_ui->memAdvertisingText->toPlainText().replace("\n", "\r\n");
}

// Judges the text, not the number: "0" is not empty, although applyTo stores the same 0 for it as
// for an empty field.
bool CashBoxSettingsEditor::tokenEmpty() const { return m_ui->edKKMToken->text().isEmpty(); }

#include "AddOperatorDialog.h"
#include "ui_AddOperatorDialog.h"

#include "BindingCheckList.h"
#include "Dialogs.h"
#include "FormSetup.h"
#include "CommandRoad.h"
#include "WaitOverlay.h"
#include "OperatorRecords.h"

#include <QIcon>
#include <QToolButton>

namespace {
const QString RoleHelpTitle = QStringLiteral("Роль оператора");
const QString RoleHelpText = QStringLiteral("Выберите роль оператора кассы, определяющую его доступ и полномочия");
const QString CodeHelpTitle = QStringLiteral("Код оператора");
const QString CodeHelpText =
    QStringLiteral("Введите уникальный код оператора, который используется для его идентификации в системе");
const QString PinHelpTitle = QStringLiteral("ПИН-код");
const QString PinHelpText = QStringLiteral("Введите ПИН-код для подтверждения выполнения текущей операции");
} // namespace

AddOperatorDialog::AddOperatorDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AddOperatorDialog>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(480, 600);
    BindingCheckList::Setup(m_ui->lbxCheckCashBoxForOperator);
    m_ui->cbOperatorRole->addItems({QString(), "Администратор", "Старший кассир", "Кассир"});
    m_ui->cbOperatorRole->setCurrentIndex(0);
    blockMouseWheel(m_ui->cbOperatorRole);
    m_waitOverlay = new WaitOverlay(this);

    attachClearButton(m_ui->edOperatorName, "btnOperatorNameClear");
    attachClearButton(m_ui->sbCashBox, "btnCashBoxSearchClear");
    m_pinReveal = attachEditButton(m_ui->edOperatorPin, "btnOperatorPinShow", {}, "Показать ПИН-код");
    m_pinReveal->setIcon(QIcon(":/icons/eye.svg"));
    m_pinReveal->setCheckable(true);
    connect(m_pinReveal, &QToolButton::toggled, this,
            [this](bool on) { m_ui->edOperatorPin->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });

    connect(m_ui->edOperatorName, &QLineEdit::textChanged, this, &AddOperatorDialog::edOperatorNameChangeTracking);
    connect(m_ui->edOperatorPin, &QLineEdit::textChanged, this, &AddOperatorDialog::edOperatorPinChangeTracking);
    connect(m_ui->cbOperatorRole, &QComboBox::currentIndexChanged, this, &AddOperatorDialog::cbOperatorRoleChange);
    connect(m_ui->lbxCheckCashBoxForOperator, &QListView::clicked, this,
            &AddOperatorDialog::lbxCheckCashBoxForOperatorItemClick);
    connect(m_ui->sbCashBox, &QLineEdit::textChanged, this, &AddOperatorDialog::sbCashBoxChangeTracking);
    connect(m_ui->btnSaveOperator, &QPushButton::clicked, this, &AddOperatorDialog::btnSaveOperatorClick);
    connect(m_ui->Button6, &QToolButton::clicked, this, &AddOperatorDialog::Button6Click);
    connect(m_ui->Button8, &QToolButton::clicked, this, &AddOperatorDialog::Button8Click);
    connect(m_ui->Button9, &QToolButton::clicked, this, &AddOperatorDialog::Button9Click);
    applyFormFont(this);
    // While the window's save is on its way, the button stays disabled whatever is typed meanwhile.
    connect(stateChangeNotifier(), &StateChangeSignals::inFlightChanged, this, [this](QObject* holder, bool) {
        if (holder == this)
            updateSaveButton();
    });
    updateSaveButton();
}

AddOperatorDialog::~AddOperatorDialog() = default;

void AddOperatorDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        // Focus goes to the first field before the loading veil covers the form: the veil hands it back when
        // the cash-box list has arrived, so that the keys act at once.
        m_ui->edOperatorName->setFocus(Qt::OtherFocusReason);
        FormShow();
    }
}

void AddOperatorDialog::FormShow()
{
    ServiceRequest req;
    req.command = "GetKKMList";
    // The form is the receiver: closed before the answer, it drops the answer. The entries are made on the
    // worker; the UI thread only adds them.
    runServiceCommand<BindingCheckList::Entries>(
        this, this, std::move(req), RoadVariant::SeparateForm,
        [](const rapidjson::Value& data) { return BindingCheckList::MakeEntries(data, {}); },
        [this](BindingCheckList::Entries& entries) {
            BindingCheckList::Fill(m_ui->lbxCheckCashBoxForOperator, entries);
            sbCashBoxChangeTracking();
        });
}

void AddOperatorDialog::updateSaveButton()
{
    // The empty first role counts as a chosen role; name and PIN count as typed, blanks included.
    m_ui->btnSaveOperator->setEnabled(!m_ui->edOperatorName->text().isEmpty() &&
                                      m_ui->cbOperatorRole->currentIndex() >= 0 &&
                                      !m_ui->edOperatorPin->text().isEmpty() && !stateChangeInFlight(this));
}

void AddOperatorDialog::edOperatorNameChangeTracking() { updateSaveButton(); }
void AddOperatorDialog::edOperatorPinChangeTracking() { updateSaveButton(); }
void AddOperatorDialog::cbOperatorRoleChange() { updateSaveButton(); }

void AddOperatorDialog::lbxCheckCashBoxForOperatorItemClick(const QModelIndex& index)
{
    BindingCheckList::Toggle(m_ui->lbxCheckCashBoxForOperator, index);
    lbxCheckCashBoxForOperatorChangeCheck();
}

void AddOperatorDialog::lbxCheckCashBoxForOperatorChangeCheck()
{
    BindingCheckList::KeepCheckedOnTop(m_ui->lbxCheckCashBoxForOperator);
}

void AddOperatorDialog::sbCashBoxChangeTracking()
{
    BindingCheckList::Filter(m_ui->lbxCheckCashBoxForOperator, m_ui->sbCashBox->text());
}

void AddOperatorDialog::btnSaveOperatorClick()
{
    // A new operator: the service gives the code; there is no e-mail, owner or custom data yet.
    TKKMOperator op;
    op.id = 0;
    op.name = m_ui->edOperatorName->text().toStdString();
    op.access_pin = m_ui->edOperatorPin->text().toStdString();
    op.role = static_cast<TKKMOperatorRole>(std::max(0, m_ui->cbOperatorRole->currentIndex()));
    op.bindings = BindingCheckList::CheckedIds(m_ui->lbxCheckCashBoxForOperator);

    ServiceRequest req;
    req.command = "SaveOperator";
    req.body = zj::ToJSON(op);
    runServiceCommand(this, this, std::move(req), RoadVariant::SeparateForm, [this](const rapidjson::Value& data) {
        TKKMOperator saved;
        zj::ReadValue(data, saved);
        accept();
    });
}

void AddOperatorDialog::Button6Click() { showHelpDialog(this, RoleHelpTitle, RoleHelpText); }
void AddOperatorDialog::Button8Click() { showHelpDialog(this, CodeHelpTitle, CodeHelpText); }
void AddOperatorDialog::Button9Click() { showHelpDialog(this, PinHelpTitle, PinHelpText); }

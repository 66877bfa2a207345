#include "AddOperatorDialog.h"
#include "ui_AddOperatorDialog.h"

#include "FormTranslation.h"
#include "BindingCheckList.h"
#include "FormSetup.h"
#include "CommandRoad.h"
#include "OperatorEditor.h"
#include "WaitOverlay.h"
#include "OperatorRecords.h"
#include "TranslatableText.h"

#include <QLineEdit>

namespace {
const TranslatableText RoleHelpTitle{"AddOperatorDialog", QT_TRANSLATE_NOOP("AddOperatorDialog", "Роль оператора")};
const TranslatableText RoleHelpText{
    "AddOperatorDialog",
    QT_TRANSLATE_NOOP("AddOperatorDialog", "Выберите роль оператора кассы, определяющую его доступ и полномочия")};
const TranslatableText CodeHelpTitle{"AddOperatorDialog", QT_TRANSLATE_NOOP("AddOperatorDialog", "Код оператора")};
const TranslatableText CodeHelpText{
    "AddOperatorDialog",
    QT_TRANSLATE_NOOP("AddOperatorDialog",
                      "Введите уникальный код оператора, который используется для его идентификации в системе")};
const TranslatableText PinHelpTitle{"AddOperatorDialog", QT_TRANSLATE_NOOP("AddOperatorDialog", "ПИН-код")};
const TranslatableText PinHelpText{
    "AddOperatorDialog",
    QT_TRANSLATE_NOOP("AddOperatorDialog", "Введите ПИН-код для подтверждения выполнения текущей операции")};
const QString PinPlaceholder = QStringLiteral("1234");
} // namespace

AddOperatorDialog::AddOperatorDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AddOperatorDialog>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(480, 600);
    OperatorEditor* editor = m_ui->OperatorSettings;
    editor->setHelpTexts({{RoleHelpTitle, RoleHelpText}, {CodeHelpTitle, CodeHelpText}, {PinHelpTitle, PinHelpText}});
    // This window's names of the controls, as its users know them.
    editor->setControlNames({"edOperatorCode_", "edOperatorPin", "btnOperatorPinShow", "sbCashBox",
                             "btnCashBoxSearchClear"});
    editor->setPinPlaceholder(PinPlaceholder);
    m_waitOverlay = new WaitOverlay(this);

    connect(editor, &OperatorEditor::requiredInputChanged, this, &AddOperatorDialog::updateSaveButton);
    connect(m_ui->btnSaveOperator, &QPushButton::clicked, this, &AddOperatorDialog::saveOperator);
    applyFormFont(this);
    // While the window's save is on its way, the button stays disabled whatever is typed meanwhile.
    connect(stateChangeNotifier(), &StateChangeSignals::inFlightChanged, this, [this](QObject* holder, bool) {
        if (holder == this)
            updateSaveButton();
    });
    updateSaveButton();
    FormTranslation::attach(this, [this] { m_ui->retranslateUi(this); });
}

AddOperatorDialog::~AddOperatorDialog() = default;

void AddOperatorDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        // Focus goes to the first field before the loading veil covers the form: the veil hands it back when
        // the cash-box list has arrived, so that the keys act at once.
        m_ui->OperatorSettings->nameEdit()->setFocus(Qt::OtherFocusReason);
        loadCashBoxes();
    }
}

void AddOperatorDialog::loadCashBoxes()
{
    ServiceRequest req;
    req.command = "GetKKMList";
    // The form is the receiver: closed before the answer, it drops the answer. The entries are made on the
    // worker; the UI thread only adds them.
    runServiceCommand<BindingCheckList::Entries>(
        this, this, std::move(req), RoadVariant::SeparateForm,
        [](const rapidjson::Value& data) { return BindingCheckList::makeEntries(data, {}); },
        [this](BindingCheckList::Entries& entries) { m_ui->OperatorSettings->setCashBoxes(entries); });
}

void AddOperatorDialog::updateSaveButton()
{
    // The empty first role counts as a chosen role; name and PIN count as typed, blanks included.
    m_ui->btnSaveOperator->setEnabled(m_ui->OperatorSettings->isComplete() && !stateChangeInFlight(this));
}

void AddOperatorDialog::saveOperator()
{
    // A new operator: the service gives the code (whatever the code field holds); there is no e-mail, owner or
    // custom data yet. A role combo without a choice sends the unknown role.
    TKKMOperator op;
    op.id = 0;
    m_ui->OperatorSettings->applyTo(op);

    ServiceRequest req;
    req.command = "SaveOperator";
    req.body = zj::toJson(op);
    runServiceCommand(this, this, std::move(req), RoadVariant::SeparateForm, [this](const rapidjson::Value& data) {
        TKKMOperator saved;
        zj::readValue(data, saved);
        accept();
    });
}

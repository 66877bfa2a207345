/*
 * Gathers a cash box, a deposit or withdrawal and a sum, and sends them as one command that
 * changes the cash box. Changes to these inputs, and the start or end of this page's own
 * operation, lead to updateConfirmButton, whose result is also the gate for sending. A press
 * copies the form into a request record plus the change expected in the cash box's counters, and
 * hands both to OperationGuard. The guard calls back with either the service's answer or a
 * confirmation drawn from the counters, and the page then shows the result.
 */
#include "MoneyPlacementPage.h"
#include "ui_MoneyPlacementPage.h"

#include "FormTranslation.h"
#include "CashBoxChoiceList.h"
#include "CashBoxNotice.h"
#include "ChoiceList.h"
#include "CommandRoad.h"
#include "Session.h"
#include "Dialogs.h"
#include "FormSetup.h"
#include "OperationGuard.h"
#include "ReportRecords.h"
#include "TranslatableText.h"

#include <QButtonGroup>
#include <QLocale>
#include <QRegularExpressionValidator>

namespace {
// QT_TRANSLATE_NOOP only marks the literal for extraction and leaves it untranslated. The context
// given beside it must stay the same as the one inside the macro, or the lookup finds no
// translation.
const TranslatableText CashBoxPrompt{"MoneyPlacementPage", QT_TRANSLATE_NOOP("MoneyPlacementPage", "Выберите кассу")};
const TranslatableText SumHelpTitle{"MoneyPlacementPage", QT_TRANSLATE_NOOP("MoneyPlacementPage", "Сумма")};
const TranslatableText SumHelpText{
    "MoneyPlacementPage",
    QT_TRANSLATE_NOOP("MoneyPlacementPage", "Укажите сумму операции или позиции. Введите точное значение")};
const TranslatableText DoneTitle{"MoneyPlacementPage", QT_TRANSLATE_NOOP("MoneyPlacementPage", "Успешно!")};
const TranslatableText DepositDoneText{"MoneyPlacementPage",
                                       QT_TRANSLATE_NOOP("MoneyPlacementPage", "Внесение средств выполнено успешно.")};
const TranslatableText WithdrawalDoneText{
    "MoneyPlacementPage", QT_TRANSLATE_NOOP("MoneyPlacementPage", "Изъятие средств выполнено успешно.")};

// The sum as typed, read as every amount of the program (readTypedMoney): a text that does not read as a
// number ("." alone, two points) is 0 and the service decides.
Currency readSum(const QString& text) { return readTypedMoney(text.toStdString()).value; }
} // namespace

MoneyPlacementPage::MoneyPlacementPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::MoneyPlacementPage>())
{
    m_ui->setupUi(this);
    m_cashBoxes = new CashBoxChoiceList(m_ui->cbMoneyPlacementCashBoxList, CashBoxPrompt);
    m_notice = CashBoxNotice::insertInto(m_ui->layMoneyPlacement, 1, this);
    // The two operations exclude each other and nothing else on any page.
    m_operation = new QButtonGroup(this);
    m_operation->setExclusive(true);
    m_operation->addButton(m_ui->rbMoneyPlacementDeposit);
    m_operation->addButton(m_ui->rbMoneyPlacementWithDrawal);
    // Digits and points only, so a minus sign cannot be typed and the direction comes from the
    // radio buttons alone. Several points still pass, as in "1.2.3"; readSum deals with those.
    m_ui->edMoneyPlacementSum->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), m_ui->edMoneyPlacementSum));
    attachClearButton(m_ui->edMoneyPlacementSum, "btnMoneyPlacementSumClear");

    connect(m_ui->btnMoneyPlacement, &QPushButton::clicked, this, &MoneyPlacementPage::sendMoneyPlacement);
    connect(m_ui->rbMoneyPlacementDeposit, &QRadioButton::toggled, this, &MoneyPlacementPage::updateConfirmButton);
    connect(m_ui->rbMoneyPlacementWithDrawal, &QRadioButton::toggled, this, &MoneyPlacementPage::updateConfirmButton);
    connect(m_ui->edMoneyPlacementSum, &QLineEdit::textChanged, this, &MoneyPlacementPage::updateConfirmButton);
    // The button first, then the chosen cash box's warnings.
    connect(m_ui->cbMoneyPlacementCashBoxList, &QComboBox::currentIndexChanged, this,
            &MoneyPlacementPage::updateConfirmButton);
    // Qt runs the slots of one signal in the order they were connected, so this connection has to
    // stay after the button's.
    connect(m_ui->cbMoneyPlacementCashBoxList, &QComboBox::currentIndexChanged, this,
            &MoneyPlacementPage::showChosenCashBoxWarnings);
    connect(m_ui->btnHelpMoneyPlacementSum, &QToolButton::clicked, this, &MoneyPlacementPage::showSumHelp);
    // The button follows the window's operation in flight: disabled until its answer has come.
    m_guard = new OperationGuard(this);
    // The notifier is shared, so holds of other pages arrive here too and are skipped. The flag is
    // not needed: updateConfirmButton asks for the current state itself.
    connect(stateChangeNotifier(), &StateChangeSignals::inFlightChanged, this, [this](QObject* holder, bool) {
        if (holder == this)
            updateConfirmButton();
    });
    updateConfirmButton();
    FormTranslation::attach(this, [this] { m_ui->retranslateUi(this); });
}

// Qt drops the connections by itself only in the base destructor, when m_ui is already destroyed.
// A hold released in between would otherwise run updateConfirmButton on a deleted form.
MoneyPlacementPage::~MoneyPlacementPage() { disconnect(stateChangeNotifier(), nullptr, this, nullptr); }

void MoneyPlacementPage::enter()
{
    // When a cash box was chosen, this fires currentIndexChanged, so the button is disabled before
    // the list is reloaded.
    m_ui->cbMoneyPlacementCashBoxList->setCurrentIndex(-1);
    m_cashBoxes->refresh(0);
}

void MoneyPlacementPage::updateConfirmButton()
{
    // Only an empty sum text blocks the button: "." enables it and goes out as 0.
    m_ui->btnMoneyPlacement->setEnabled(m_ui->cbMoneyPlacementCashBoxList->currentIndex() >= 0 &&
                                        m_operation->checkedButton() != nullptr &&
                                        !m_ui->edMoneyPlacementSum->text().isEmpty() &&
                                        !stateChangeInFlight(this));
}

void MoneyPlacementPage::showChosenCashBoxWarnings()
{
    m_notice->showWarnings(chosenCashBoxWarnings(m_ui->cbMoneyPlacementCashBoxList, cashBoxLimitsOf(this)));
}

void MoneyPlacementPage::showSumHelp() { showHelpDialog(window(), SumHelpTitle, SumHelpText); }

void MoneyPlacementPage::sendMoneyPlacement()
{
    // Judges the state afresh, so a click that comes while an operation is in flight ends here.
    updateConfirmButton();
    if (!m_ui->btnMoneyPlacement->isEnabled())
        return;
    // Everything is taken now, on the click.
    const bool withdrawal = m_ui->rbMoneyPlacementWithDrawal->isChecked();
    TSimpleMoneyPlacementRequest m;
    m.pin = Session::pinOf(this);
    m.kkm_ofd_id = static_cast<uint32_t>(m_ui->cbMoneyPlacementCashBoxList->currentData(TagRole).toULongLong());
    m.operation = withdrawal ? TMoneyPlacementEnum::MONEY_PLACEMENT_WITHDRAWAL
                             : TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT;
    const Currency sum = readSum(m_ui->edMoneyPlacementSum->text());
    m.sum = sum.toDouble(); // a double on the wire, as the record has it

    // The PIN travels in the record only: this command has no "pin" parameter.
    OperationGuard::Command command;
    // Must be the same cash box as in the record: the guard reads the counters and files a lost
    // command under this number.
    command.cashBox = m.kkm_ofd_id;
    command.expected.kind = ExpectedChange::Kind::MoneyPlacement;
    // The record's sum is unsigned and its operation gives the direction, while the expected
    // change carries the sign: withdrawing 150.50 sends 150.5 and expects -150.50.
    command.expected.amount = withdrawal ? -sum : sum;
    command.request.command = "MoneyPlacement";
    command.request.setBody(m);
    QPointer<MoneyPlacementPage> self(this);
    // The guard may keep this callback after a lost answer and run it on a later press. If a lost
    // deposit proves registered when the cashier presses for a withdrawal, the captured flag still
    // names the deposit, whatever the radio buttons show by then.
    m_guard->send(std::move(command), [self, withdrawal](const OperationGuard::Outcome& o) {
        if (!self)
            return;
        const QString done = withdrawal ? WithdrawalDoneText : DepositDoneText;
        // A confirmed outcome carries no service response, so it must not reach classifyResponse.
        if (o.kind == OperationGuard::Outcome::Kind::Confirmed) {
            showDialog(self->window(), DoneTitle, done + "\n" + ConfirmedByCashBoxText, {}, DialogKind::Ok);
            return;
        }
        // An answer can also be a refusal, so the success dialog is left to the handler passed
        // here.
        classifyResponse(self->window(), o.response, RoadVariant::MainWindow, [self, done](const rapidjson::Value&) {
            if (self)
                showDialog(self->window(), DoneTitle, done, {}, DialogKind::Ok);
        });
    });
}

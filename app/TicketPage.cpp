/*
 * Keeps the ticket form, a TicketDraft and the send to the service in step. Edits in the fields
 * are written into m_draft, and the labels, the position list and the send button are then
 * refreshed from it. Sending builds a request from the draft, hands it to the operation guard and
 * later gets an answer or a confirmation, and a registered ticket ends in ticketRegistered and
 * resetTicket. While a ticket is in flight for this page, draftLocked() holds off edits, and each
 * dialog callback that changes the draft checks it again. Choices needed after sending travel in
 * SentChoices, not in the widgets.
 */
#include "TicketPage.h"
#include "ui_TicketPage.h"

#include "CashBoxChoiceList.h"
#include "CashBoxNotice.h"
#include "ChoiceList.h"
#include "CommandRoad.h"
#include "Dialogs.h"
#include "DocumentImageWindow.h"
#include "FormSetup.h"
#include "OperationGuard.h"
#include "PositionEditor.h"
#include "ReportRecords.h"
#include "ResponseRecords.h"
#include "Session.h"
#include "Settings.h"
#include "TicketPositionItem.h"
#include "TicketPositionList.h"
#include "VatChoice.h"
#include "VatRates.h"

#include <QEvent>
#include <QLocale>
#include <QPointer>
#include <QRegularExpressionValidator>

#include <iterator>
#include <stdexcept>

namespace {
// The texts of this page set in code; the rest are in TicketPage.ui.
const char* const CashBoxPrompt = QT_TRANSLATE_NOOP("TicketPage", "Выберите кассу");
const char* const OperationPrompt = QT_TRANSLATE_NOOP("TicketPage", "Выберите тип операции");
// In the order of TOperationTypeEnum: the combo's index is the operation sent.
const char* const OperationItems[] = {
    QT_TRANSLATE_NOOP("TicketPage", "Покупка"), QT_TRANSLATE_NOOP("TicketPage", "Возврат покупки"),
    QT_TRANSLATE_NOOP("TicketPage", "Продажа"), QT_TRANSLATE_NOOP("TicketPage", "Возврат продажи")};
// The combo's index goes to the draft as it stands, so 0 is the discount and 1 the markup;
// changing the order changes what is sent.
const char* const ModifierItems[] = {QT_TRANSLATE_NOOP("TicketPage", "Скидка в тенге"),
                                     QT_TRANSLATE_NOOP("TicketPage", "Наценка в тенге")};
// These constants are only marked for translation. They go through tr() at the moment of use, so a
// dialog opened after a language switch has the new language.
const char* const ClearTitle = QT_TRANSLATE_NOOP("TicketPage", "Очистка чека");
const char* const ClearText = QT_TRANSLATE_NOOP("TicketPage", "Вы действительно хотите очистить чек?");
const char* const DeleteTitle = QT_TRANSLATE_NOOP("TicketPage", "Удалить позицию");
const char* const DeleteText =
    QT_TRANSLATE_NOOP("TicketPage", "Вы действительно хотите удалить данную позицию из чека?");
const char* const ReceiptCaption = QT_TRANSLATE_NOOP("TicketPage", "Чек");
const char* const TicketDiscountName = QT_TRANSLATE_NOOP("TicketPage", "Сумма общей скидки");
const char* const TicketMarkupName = QT_TRANSLATE_NOOP("TicketPage", "Сумма общей наценки");
// %1 takes the refused payment as the draft holds it, so the user can tell which field to correct.
const char* const AmountOutOfRangeText =
    QT_TRANSLATE_NOOP("TicketPage", "Сумма «%1» слишком велика. Чек не отправлен.");
const char* const TotalOutOfRangeText = QT_TRANSLATE_NOOP("TicketPage", "Сумма чека слишком велика. Чек не отправлен.");
const char* const BadPositionText = QT_TRANSLATE_NOOP("TicketPage", "Позиция чека повреждена. Чек не отправлен.");
const char* const RegisteredTitle = QT_TRANSLATE_NOOP("TicketPage", "Чек зарегистрирован");
const char* const NoDocumentNumberText = QT_TRANSLATE_NOOP(
    "TicketPage", "Сервис не сообщил номер документа. Копию чека можно получить на странице «Отчеты по кассе», в "
                  "разделе «Копия документа».");

// Top margin of the add button's layout once the ticket has two positions or more; below that it
// is 0.
constexpr int AddItemGap = 6;

QString money(Currency v) { return PositionEditor::formatMoney(v); }

// Two decimals and the system's separator, without the currency sign.
QString plainMoney(Currency v)
{
    return QString::fromStdString(formatMoney(v, QString(QLocale().decimalPoint()).toStdString()));
}
} // namespace

// The combos are filled before their signals are connected, so filling them calls no slot while
// m_positionList is still missing. The three calls at the end then do what those signals would
// have done: texts, totals and the state of the button.
TicketPage::TicketPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TicketPage>())
{
    m_ui->setupUi(this);
    m_cashBoxes = new CashBoxChoiceList(m_ui->cbTicketCashBoxList, tr(CashBoxPrompt));
    m_ui->cbTicketCashBoxList->setMaxVisibleItems(6);
    m_notice = CashBoxNotice::insertInto(m_ui->layTicket, 1, this);
    // A result of 0 from selectedCashBox() means no choice, and then no request is emitted.
    connect(m_notice, &CashBoxNotice::closeShiftClicked, this, [this] {
        if (const uint32_t ofdId = selectedCashBox())
            emit closeShiftRequested(ofdId);
    });
    // The items are added empty and named in retranslate(), so there is one place that writes
    // their texts and a language change does not rebuild the list.
    for (int i = 0; i < static_cast<int>(std::size(OperationItems)); ++i)
        m_ui->cbOperationType->addItem(QString());
    // A combo may select its first item as items arrive. Setting -1 leaves the operation unchosen,
    // and the send button stays disabled until there is one.
    m_ui->cbOperationType->setCurrentIndex(-1);
    fillVatChoice(m_ui->cbTaxationType);
    m_ui->cbTaxationType->setCurrentIndex(0);
    for (int i = 0; i < static_cast<int>(std::size(ModifierItems)); ++i)
        m_ui->cbModifier->addItem(QString());
    m_ui->cbModifier->setCurrentIndex(0);
    // A combo box changes its choice when the wheel turns over it, and here that would change the
    // ticket through the connections below.
    for (QWidget* w : {static_cast<QWidget*>(m_ui->cbTicketCashBoxList), static_cast<QWidget*>(m_ui->cbOperationType),
                       static_cast<QWidget*>(m_ui->cbTaxationType), static_cast<QWidget*>(m_ui->cbModifier)})
        blockMouseWheel(w);

    // The pattern limits the characters, not the form of the number: "1.2.3" can be typed. The
    // draft receives the text itself, and turning it into an amount is left to the draft.
    const QRegularExpression moneyText("[0-9.]*");
    for (QLineEdit* e : {m_ui->edModifier, m_ui->edCash, m_ui->edCard, m_ui->edMobile})
        e->setValidator(new QRegularExpressionValidator(moneyText, e));
    // From none to twelve digits are accepted. The value is passed on as text, so leading zeros
    // survive.
    m_ui->edClientID->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,12}"), m_ui->edClientID));
    attachClearButton(m_ui->edModifier, "btnModifierClear");
    attachClearButton(m_ui->edCash, "btnCashClear");
    attachClearButton(m_ui->edCard, "btnCardClear");
    attachClearButton(m_ui->edMobile, "btnMobileClear");
    attachClearButton(m_ui->edClientID, "btnClientIDClear");

    // The list works on the page's own draft through this pointer, so it must go before m_draft
    // does; the destructor deletes it explicitly.
    m_positionList = new TicketPositionList(&m_draft, m_ui->lbxTicketsList, m_ui->sbTicket, m_ui->btnClearTicket,
                                            m_ui->btnAddItem, this);
    connect(m_positionList, &TicketPositionList::editRequested, this, &TicketPage::editPosition);
    connect(m_positionList, &TicketPositionList::removeRequested, this, &TicketPage::confirmPositionRemoval);
    m_ui->layAddItem->setContentsMargins(0, 0, 0, 0);

    connect(m_ui->btnAddItem, &QPushButton::clicked, this, &TicketPage::enterNewPosition);
    connect(m_ui->btnClearTicket, &QPushButton::clicked, this, &TicketPage::confirmClearTicket);
    connect(m_ui->btnCompleteTIcket, &QPushButton::clicked, this, &TicketPage::sendTicket);
    connect(m_ui->cbTicketCashBoxList, &QComboBox::currentIndexChanged, this, &TicketPage::applyCashBoxChoice);
    connect(m_ui->cbOperationType, &QComboBox::currentIndexChanged, this, &TicketPage::updateCompleteTicketButton);
    connect(m_ui->cbTaxationType, &QComboBox::currentIndexChanged, this, &TicketPage::calculateTicketTotals);
    connect(m_ui->cbModifier, &QComboBox::currentIndexChanged, this, &TicketPage::calculateTicketTotals);
    connect(m_ui->edModifier, &QLineEdit::textChanged, this, &TicketPage::calculateTicketTotals);
    // The three fields share one slot that rereads all of them, so it does not matter which one
    // changed.
    for (QLineEdit* e : {m_ui->edCash, m_ui->edCard, m_ui->edMobile})
        connect(e, &QLineEdit::textChanged, this, &TicketPage::takePayments);
    connect(m_ui->edClientID, &QLineEdit::textChanged, this, &TicketPage::takeBuyerId);
    // The button stays disabled while this window's ticket is on its way: one press, one ticket.
    m_guard = new OperationGuard(this);
    // The notifier is shared and names the holder whose state changed. Other holders are ignored,
    // since their operations do not lock this page's draft.
    connect(stateChangeNotifier(), &StateChangeSignals::inFlightChanged, this, [this](QObject* holder, bool) {
        if (holder == this) {
            lockDraft();
            updateCompleteTicketButton();
        }
    });
    retranslate();
    calculateTicketTotals();
    updateCompleteTicketButton();
}

TicketPage::~TicketPage()
{
    // The page's widgets outlive its members for a moment while Qt deletes them: they must not call back then.
    delete m_positionList;
    m_positionList = nullptr;
    // The connected lambda uses m_ui and m_positionList, so it is cut off here, before those
    // members are destroyed.
    disconnect(stateChangeNotifier(), nullptr, this, nullptr);
    // The editor is the main window's child: it must not report to a page that is gone.
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
}

// Runs at construction and after each language change. setItemText leaves the current index alone,
// so no currentIndexChanged comes from it and the draft is not recalculated.
void TicketPage::retranslate()
{
    m_ui->cbTicketCashBoxList->setPlaceholderText(tr(CashBoxPrompt));
    m_ui->cbOperationType->setPlaceholderText(tr(OperationPrompt));
    for (int i = 0; i < static_cast<int>(std::size(OperationItems)); ++i)
        m_ui->cbOperationType->setItemText(i, tr(OperationItems[i]));
    for (int i = 0; i < static_cast<int>(std::size(ModifierItems)); ++i)
        m_ui->cbModifier->setItemText(i, tr(ModifierItems[i]));
    // Both bounds matter: the combo may hold fewer items than there are rates, or items beyond
    // them, which keep their text.
    for (int i = 0; i < m_ui->cbTaxationType->count() && i < VatRateCount; ++i)
        m_ui->cbTaxationType->setItemText(i, vatRateTitle(i));
}

void TicketPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The change given back stays on show, whatever the labels' design texts say.
        const QString change = m_ui->lbChangeSum->text();
        // retranslateUi puts the texts of the form file back, including those of the total labels.
        // The texts set in code and the totals therefore have to be written after it.
        m_ui->retranslateUi(this);
        retranslate();
        showTotals();
        m_ui->lbChangeSum->setText(change);
    }
    QWidget::changeEvent(event);
}

void TicketPage::enter()
{
    // A ticket on its way keeps its draft and its choices: its answer may still need them.
    if (draftLocked())
        return;
    const Session* session = Session::of(this);
    // Without a session the stored cash box is 0, the same value selectedCashBox() uses for no
    // choice.
    const uint32_t stored = session ? session->settings().defaultTicketFields().KKMId : 0;
    m_cashBoxes->refresh(stored);
    // Comes after the reload, because resetTicket() calls applyCashBoxChoice() itself. The notice
    // then fits the reloaded list even if the index stayed the same and no signal was sent.
    resetTicket();
}

bool TicketPage::draftLocked() const { return stateChangeInFlight(this); }

// Called when the in-flight state of this page changes, for locking and unlocking alike. The send
// button is left out here because updateCompleteTicketButton() has its own check of the same
// state.
void TicketPage::lockDraft()
{
    const bool open = !draftLocked();
    for (QWidget* w : {static_cast<QWidget*>(m_ui->btnAddItem), static_cast<QWidget*>(m_ui->btnClearTicket),
                       static_cast<QWidget*>(m_ui->cbTicketCashBoxList), static_cast<QWidget*>(m_ui->cbOperationType),
                       static_cast<QWidget*>(m_ui->cbTaxationType), static_cast<QWidget*>(m_ui->cbModifier)})
        w->setEnabled(open);
    // Read-only instead of disabled: the text can still be selected and copied while the ticket is
    // being sent.
    for (QLineEdit* e : {m_ui->edModifier, m_ui->edCash, m_ui->edCard, m_ui->edMobile, m_ui->edClientID})
        e->setReadOnly(!open);
    m_positionList->setButtonsEnabled(open);
}

uint32_t TicketPage::selectedCashBox() const
{
    const QComboBox* c = m_ui->cbTicketCashBoxList;
    // The cash box number is stored as item data, so the result does not depend on the order or
    // the titles of the list.
    return c->currentIndex() < 0 ? 0 : static_cast<uint32_t>(c->currentData(TagRole).toULongLong());
}

// ---- the draft ----

void TicketPage::resetTicket()
{
    const Session* session = Session::of(this);
    const TicketFields defaults = session ? session->settings().defaultTicketFields() : TicketFields{};
    // A stored index that does not fit the combo becomes -1. With four operations, 3 selects the
    // last one, while 4 or -1 leaves the combo without a choice and the prompt on show.
    auto inRange = [](int index, const QComboBox* c) { return index >= 0 && index < c->count() ? index : -1; };
    m_ui->cbOperationType->setCurrentIndex(inRange(defaults.OperationType, m_ui->cbOperationType));
    m_ui->cbTaxationType->setCurrentIndex(inRange(defaults.TaxationType, m_ui->cbTaxationType));
    // Called directly because resetting does not touch the cash box choice, so no signal would
    // refresh the notice.
    applyCashBoxChoice();
    updateCompleteTicketButton();
    m_ui->cbModifier->setCurrentIndex(0);
    m_ui->edModifier->clear();

    // The positions go before the fields are cleared, so the slots that run below already work on
    // the emptied draft.
    m_draft.clear();
    showPositions();

    // Clearing a filled payment field runs takePayments(), which also re-evaluates the button. If
    // the fields were already empty, no signal comes, but then the call above has already found no
    // payment text.
    for (QLineEdit* e : {m_ui->edCash, m_ui->edCard, m_ui->edMobile, m_ui->edClientID})
        e->clear();
    // Writes the VAT choice and the empty modifier into the cleared draft again. It also sets the
    // change label to zero, so a caller that wants the change to stay visible must write it after
    // resetTicket().
    calculateTicketTotals();
}

void TicketPage::calculateTicketTotals()
{
    m_draft.setTicketVat(m_ui->cbTaxationType->currentIndex());
    m_draft.setTicketModifier(m_ui->cbModifier->currentIndex(), m_ui->edModifier->text().toStdString());
    showTotals();
    // The change belongs to the ticket sent before. Changing VAT, the modifier or the positions
    // starts new sums, so it goes back to zero; typing a payment does not pass through here and
    // leaves it on show.
    m_ui->lbChangeSum->setText(money(Currency{}));
}

void TicketPage::showTotals()
{
    m_ui->lbDiscountSum->setText(money(m_draft.ticketDiscount()));
    m_ui->lbMarkupSum->setText(money(m_draft.ticketMarkup()));
    m_ui->lbSumToPay->setText(plainMoney(m_draft.sumToPay()));
    // The first tax is the one shown. When the list is empty although a VAT item is chosen, the
    // sum is zero and the title is that item's own text.
    const std::vector<TSimpleTax> vat = m_draft.ticketTaxes();
    m_ui->lbTaskSum->setText(money(vat.empty() ? Currency{} : vat.front().sum));
    // With no item chosen the title keeps its text.
    if (!vat.empty())
        m_ui->lbTaxTitle->setText(vatIncludedTitle(vat.front().percent));
    else if (m_draft.ticketVat() >= 0)
        m_ui->lbTaxTitle->setText(m_ui->cbTaxationType->currentText());
}

// Needs a cash box, an operation, a position, some payment text and no ticket in flight.
// sendTicket() relies on the same result, so a condition added here also applies to sending.
void TicketPage::updateCompleteTicketButton()
{
    m_ui->btnCompleteTIcket->setEnabled(m_ui->cbTicketCashBoxList->currentIndex() >= 0 &&
                                        m_ui->cbOperationType->currentIndex() >= 0 && m_draft.positionCount() > 0 &&
                                        m_draft.hasPaymentText() && !stateChangeInFlight(this));
}

// The totals are not recalculated, because payments do not change the sum to pay; they do decide
// whether the button is enabled.
void TicketPage::takePayments()
{
    m_draft.setPayment(TicketDraft::Payment::Cash, m_ui->edCash->text().toStdString());
    m_draft.setPayment(TicketDraft::Payment::Card, m_ui->edCard->text().toStdString());
    m_draft.setPayment(TicketDraft::Payment::Mobile, m_ui->edMobile->text().toStdString());
    updateCompleteTicketButton();
}

void TicketPage::takeBuyerId() { m_draft.setBuyerId(m_ui->edClientID->text().toStdString()); }

void TicketPage::showPositions()
{
    m_positionList->showPositions();
    m_ui->layAddItem->setContentsMargins(0, m_draft.positionCount() < 2 ? 0 : AddItemGap, 0, 0);
}

TicketPositionItem* TicketPage::positionItem(int row) const { return m_positionList->item(row); }

// The draft comes first, since the list, the totals and the button are all read from it. The
// button is included because the first position may be what enables it.
void TicketPage::addPosition(const TSimpleItem& record, const QString& measureName)
{
    m_draft.addPosition(record, measureName.toStdString());
    showPositions();
    calculateTicketTotals();
    updateCompleteTicketButton();
}

void TicketPage::changePosition(int row, const TSimpleItem& record, const QString& measureName)
{
    // The item keeps its place, height and separator.
    if (!m_draft.changePosition(row, record, measureName.toStdString()))
        return;
    // The list is called directly and the button is left alone: the number of positions is the
    // same, so neither the gap nor the button can change.
    m_positionList->showPositions();
    calculateTicketTotals();
}

void TicketPage::removePosition(int row)
{
    // If the draft refuses the row, nothing was removed and the page needs no refresh.
    if (!m_draft.removePosition(row))
        return;
    showPositions();
    calculateTicketTotals();
    updateCompleteTicketButton();
}

PositionEditor* TicketPage::positionEditor()
{
    // One window for every position of the page, kept (hidden) over the main window between two positions:
    // making one cost more than typing a position in, and the style kept something of every window it had
    // polished. Taking it from the main window in between would cost as much again, since a widget that
    // changes its parent is polished again with all its children.
    if (!m_editor) {
        // Connected once, together with the creation, so one closing of the editor gives one call
        // of takeEditedPosition(). If the main window deletes the editor, the QPointer turns null
        // and the next use makes and connects another.
        m_editor = new PositionEditor(window());
        connect(m_editor, &QDialog::finished, this, &TicketPage::takeEditedPosition);
    }
    return m_editor;
}

void TicketPage::enterNewPosition()
{
    if (draftLocked())
        return;
    PositionEditor* editor = positionEditor();
    editor->startNew();
    // 0 tells takeEditedPosition() to add instead of change. It has to be set each time, because
    // the editor is reused and the identity from an earlier edit would still be there.
    m_editedId = 0;
    editor->open();
}

void TicketPage::editPosition(int row)
{
    // The row is checked before positionRecord() and position() use it as an index.
    if (row < 0 || row >= m_draft.positionCount() || draftLocked())
        return;
    PositionEditor* editor = positionEditor();
    editor->startEdit(positionRecord(row));
    // The position is followed by its identity: its row may change before the editor closes.
    m_editedId = m_draft.position(row).id;
    editor->open();
}

void TicketPage::takeEditedPosition(int result)
{
    PositionEditor* editor = m_editor;
    // A cancelled editor, or one without a position, leaves the draft as it was.
    if (result != QDialog::Accepted || !editor->position())
        return;
    const TSimpleItem record = *editor->position();
    // The section code is changed in the session's settings for later use, but not saved at this
    // point; save() is called in storeTicketDefaults().
    if (Session* session = Session::of(this))
        session->settings().defaultTicketFields().SectionCode = record.commodity.section_code;
    if (m_editedId == 0)
        addPosition(record, editor->measureShortName());
    else
        changePosition(m_draft.rowOf(m_editedId), record, editor->measureShortName());
}

void TicketPage::confirmPositionRemoval(int row)
{
    if (row < 0 || row >= m_draft.positionCount() || draftLocked())
        return;
    // The dialog is answered later, so the callback carries the id and looks the row up then. The
    // page may be gone or a ticket may be on its way by that time, which is why both are checked
    // again.
    const uint64_t id = m_draft.position(row).id;
    QPointer<TicketPage> self(this);
    showDialog(window(), tr(DeleteTitle), tr(DeleteText), {}, DialogKind::Delete, [self, id](int button) {
        if (self && button == 1 && !self->draftLocked())
            self->removePosition(self->m_draft.rowOf(id));
    });
}

void TicketPage::confirmClearTicket()
{
    if (draftLocked())
        return;
    QPointer<TicketPage> self(this);
    showDialog(window(), tr(ClearTitle), tr(ClearText), {}, DialogKind::Clear, [self](int button) {
        if (self && button == 1 && !self->draftLocked())
            self->resetTicket();
    });
}

// ---- change events ----

void TicketPage::applyCashBoxChoice()
{
    updateCompleteTicketButton();
    updateCashBoxNotice();
}

void TicketPage::updateCashBoxNotice()
{
    m_notice->showWarnings(chosenCashBoxWarnings(m_ui->cbTicketCashBoxList, cashBoxLimitsOf(this)));
}

void TicketPage::setShiftClosingOffered(bool offered) { m_notice->setShiftClosingOffered(offered); }

// ---- completion ----

std::optional<TSimpleTicketRequest> TicketPage::buildTicketRequest(QString* error) const
{
    // The draft does the range checks and says why it refused; this method turns the reason into a
    // text for the user. The result is nullopt on refusal even when the caller passes no error
    // string.
    TicketDraft::Refusal refusal;
    std::optional<TSimpleTicketRequest> t =
        m_draft.buildRequest(Session::pinOf(this), m_ui->cbOperationType->currentIndex(), selectedCashBox(),
                             {tr(TicketDiscountName).toStdString(), tr(TicketMarkupName).toStdString()}, &refusal);
    if (!t && error) {
        switch (refusal.kind) {
        case TicketDraft::Refusal::Kind::TotalOutOfRange:
            *error = tr(TotalOutOfRangeText);
            break;
        case TicketDraft::Refusal::Kind::BadPosition:
            *error = tr(BadPositionText);
            break;
        case TicketDraft::Refusal::Kind::PaymentOutOfRange:
            *error = tr(AmountOutOfRangeText).arg(QString::fromStdString(m_draft.payment(refusal.payment)));
            break;
        // No reason was given, so the caller's text is left unchanged.
        case TicketDraft::Refusal::Kind::None:
            break;
        }
    }
    return t;
}

void TicketPage::sendTicket()
{
    // The button is re-evaluated and then obeyed, so a call that does not come from a click meets
    // the same conditions, including the one about a ticket in flight.
    updateCompleteTicketButton();
    if (!m_ui->btnCompleteTIcket->isEnabled())
        return;
    QString error;
    std::optional<TSimpleTicketRequest> ticket = buildTicketRequest(&error);
    if (!ticket) {
        showDialog(window(), ErrorTitle, error, {}, DialogKind::Ok);
        return;
    }
    // Taken now: the answer is applied to the ticket that was sent, not to what is selected when it comes.
    SentChoices sent;
    sent.cashBox = ticket->kkm_ofd_id;
    sent.operation = m_ui->cbOperationType->currentIndex();
    sent.taxation = m_ui->cbTaxationType->currentIndex();
    // With a total of 1500, 1000 by card and 1000 in cash, paid is 2000, cashPaid is 1000 and the
    // change is 500. When paid does not exceed the total, the change keeps its default of zero.
    Currency paid, cashPaid;
    for (const TSimplePayment& p : ticket->payments) {
        paid += p.sum;
        if (p.type == TPaymentTypeEnum::PAYMENT_CASH)
            cashPaid += p.sum;
    }
    if (paid > ticket->amounts.total)
        sent.change = paid - ticket->amounts.total;

    OperationGuard::Command command;
    command.cashBox = ticket->kkm_ofd_id;
    // Built from the request's own amounts, so it describes exactly the ticket being sent, with
    // the cash and the whole payment given separately.
    command.expected = ticketChange(sent.operation, ticket->amounts.total, cashPaid, paid);
    command.request.command = "TradeOperation";
    command.request.setBody(*ticket);
    QPointer<TicketPage> self(this);
    // The choices are copied into the callback, because the widgets may show something else by
    // then. The pointer is tested first, since the page can be destroyed before the outcome
    // arrives.
    m_guard->send(std::move(command), [self, sent](const OperationGuard::Outcome& o) {
        if (!self)
            return;
        if (o.kind == OperationGuard::Outcome::Kind::Confirmed) {
            // The counters show a ticket only as its total and its cash: another till's ticket of the same sums,
            // paid the same way, would look the same.
            const QString note =
                o.sumsAlone ? ConfirmedByCashBoxText + " " + CheckDocumentNumberText : ConfirmedByCashBoxText;
            self->storeTicketDefaults(sent);
            // There is no response to read on this path: the numbers come from the cash box's
            // state after the operation, and the change is the one computed before sending.
            self->ticketRegistered(sent.change, static_cast<int32_t>(o.after.shift),
                                   static_cast<int32_t>(o.after.document), sent, note);
            return;
        }
        self->ticketAnswered(o.response, sent);
    });
}

// Must run before the draft is reset: resetTicket() reads the operation and taxation back from
// these settings, so the next ticket starts with the choices just used.
void TicketPage::storeTicketDefaults(const SentChoices& sent)
{
    Session* session = Session::of(this);
    if (!session)
        return;
    TicketFields& d = session->settings().defaultTicketFields();
    d.KKMId = sent.cashBox;
    d.OperationType = sent.operation;
    d.TaxationType = sent.taxation;
    session->settings().save();
}

void TicketPage::ticketAnswered(const HttpResponse& r, const SentChoices& sent)
{
    // Whatever the service made of the ticket, an answer means these choices were the ones used.
    if (r.statusCode == 200)
        storeTicketDefaults(sent);
    QPointer<TicketPage> self(this);
    // The draft is emptied only through this callback. If it is not called, the positions and
    // payments stay in place and the user can correct them or send again.
    classifyResponse(window(), r, RoadVariant::MainWindow, [self, sent](const rapidjson::Value& data) {
        if (self)
            self->ticketAccepted(data, sent);
    });
}

void TicketPage::ticketAccepted(const rapidjson::Value& data, const SentChoices& sent)
{
    // Code 0 means the ticket is registered, whatever the rest of the answer holds: what is missing or cannot
    // be read counts as zero, and the draft goes all the same so that the sale is never sent twice.
    TExtendedTicketResponse answer;
    Currency change;
    if (data.IsObject()) {
        try {
            zj::readFresh(data, answer);
        } catch (const std::exception&) {
            // A failed read may have filled some fields already. Starting afresh makes both
            // numbers zero, which leads to the message without a receipt.
            answer = {};
        }
        // The change as the service counted it; an answer without it shows none.
        if (const zj::Value* body = zj::findMember(data, "body"))
            if (const zj::Value* amounts = body->IsObject() ? zj::findMember(*body, "amounts") : nullptr)
                if (const zj::Value* c = amounts->IsObject() ? zj::findMember(*amounts, "change") : nullptr;
                    c && c->IsObject()) {
                    // Read under its own try block, so an unreadable change costs the change alone
                    // and the document numbers read above are kept.
                    try {
                        TMoney m;
                        zj::readFresh(*c, m);
                        change = moneyToCurrency(m, false);
                    } catch (const std::exception&) {
                        change = {};
                    }
                }
    }
    ticketRegistered(change, answer.fr_shift_number, answer.shift_document_number, sent, {});
}

void TicketPage::ticketRegistered(Currency change, int32_t shift, int32_t document, const SentChoices& sent,
                                  const QString& note)
{
    m_ui->lbChangeSum->setText(QString::fromStdString(formatMoney(change)));
    // Both numbers are needed to ask for the document: shift 12 with document 0 is treated like no
    // number at all.
    if (shift <= 0 || document <= 0) {
        // No document to show: the cashier is told where its copy is, and the draft goes now.
        const QString text = note.isEmpty() ? tr(NoDocumentNumberText) : note + "\n" + tr(NoDocumentNumberText);
        showDialog(window(), tr(RegisteredTitle), text, {}, DialogKind::Ok);
        resetTicket();
        // Written a second time because resetTicket() has just set the label to zero.
        m_ui->lbChangeSum->setText(QString::fromStdString(formatMoney(change)));
        return;
    }
    if (!note.isEmpty())
        showDialog(window(), tr(RegisteredTitle), note, {}, DialogKind::Ok);
    TSimpleReprintRequest reprint;
    // The cash box comes from the sent choices, since the shift and document numbers belong to it
    // and not to whatever is selected now.
    reprint.kkm_ofd_id = sent.cashBox;
    reprint.pin = Session::pinOf(this);
    reprint.fr_shift_number = shift;
    reprint.shift_document_number = document;
    reprint.is_original = true;
    DocumentImageWindow* receipt = DocumentImageWindow::showDocument(window(), tr(ReceiptCaption), std::move(reprint));
    // The draft goes only once the receipt has been seen.
    connect(receipt, &QDialog::finished, this, &TicketPage::resetTicket);
}

#include "TicketPage.h"
#include "ui_TicketPage.h"

#include "CashBoxChoiceList.h"
#include "ChoiceList.h"
#include "CommandRoad.h"
#include "Session.h"
#include "Dialogs.h"
#include "DocumentImageWindow.h"
#include "FormSetup.h"
#include "OperationGuard.h"
#include "PositionEditor.h"
#include "ReportRecords.h"
#include "ResponseRecords.h"
#include "Settings.h"
#include "TicketPositionItem.h"
#include "VatChoice.h"
#include "VatRates.h"
#include "CashBoxNotice.h"

#include <QLocale>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QEvent>
#include <QScrollBar>

#include <limits>
#include <stdexcept>

namespace {
const QString CashBoxPrompt = QStringLiteral("Выберите кассу");
const QString OperationPrompt = QStringLiteral("Выберите тип операции");
const QStringList OperationItems = {QStringLiteral("Покупка"), QStringLiteral("Возврат покупки"),
                                    QStringLiteral("Продажа"), QStringLiteral("Возврат продажи")};
const QStringList ModifierItems = {QStringLiteral("Скидка в тенге"), QStringLiteral("Наценка в тенге")};
const QString ClearTitle = QStringLiteral("Очистка чека");
const QString ClearText = QStringLiteral("Вы действительно хотите очистить чек?");
const QString DeleteTitle = QStringLiteral("Удалить позицию");
const QString DeleteText = QStringLiteral("Вы действительно хотите удалить данную позицию из чека?");
const QString ReceiptCaption = QStringLiteral("Чек");
const QString TicketDiscountName = QStringLiteral("Сумма общей скидки");
const QString TicketMarkupName = QStringLiteral("Сумма общей наценки");
const QString AmountOutOfRangeText = QStringLiteral("Сумма «%1» слишком велика. Чек не отправлен.");
const QString TotalOutOfRangeText = QStringLiteral("Сумма чека слишком велика. Чек не отправлен.");
const QString BadPositionText = QStringLiteral("Позиция чека повреждена. Чек не отправлен.");
const QString RegisteredTitle = QStringLiteral("Чек зарегистрирован");
const QString NoDocumentNumberText = QStringLiteral(
    "Сервис не сообщил номер документа. Копию чека можно получить на странице «Отчеты по кассе», в разделе "
    "«Копия документа».");

constexpr int AddItemGap = 6;

// A money text typed on this page, read as everywhere in the program (see readTypedMoney).
TypedMoney ReadTypedMoney(const QString& text) { return readTypedMoney(text.toStdString()); }

QString Money(Currency v) { return PositionEditor::FormatMoney(v); }

// Two decimals and the system's separator, without the currency sign.
QString PlainMoney(Currency v)
{
    return QString::fromStdString(formatMoney(v, QString(QLocale().decimalPoint()).toStdString()));
}
} // namespace

TicketPage::TicketPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TicketPage>())
{
    m_ui->setupUi(this);
    m_cashBoxes = new CashBoxChoiceList(m_ui->cbTicketCashBoxList, CashBoxPrompt);
    m_ui->cbTicketCashBoxList->setMaxVisibleItems(6);
    m_notice = CashBoxNotice::insertInto(m_ui->layTicket, 1, this);
    connect(m_notice, &CashBoxNotice::closeShiftClicked, this, [this] {
        if (const uint32_t ofdId = selectedCashBox())
            emit closeShiftRequested(ofdId);
    });
    m_ui->cbOperationType->addItems(OperationItems);
    m_ui->cbOperationType->setPlaceholderText(OperationPrompt);
    m_ui->cbOperationType->setCurrentIndex(-1);
    fillVatChoice(m_ui->cbTaxationType);
    m_ui->cbTaxationType->setCurrentIndex(0);
    m_ui->cbModifier->addItems(ModifierItems);
    m_ui->cbModifier->setCurrentIndex(0);
    for (QWidget* w : {static_cast<QWidget*>(m_ui->cbTicketCashBoxList), static_cast<QWidget*>(m_ui->cbOperationType),
                       static_cast<QWidget*>(m_ui->cbTaxationType), static_cast<QWidget*>(m_ui->cbModifier)})
        blockMouseWheel(w);

    const QRegularExpression money("[0-9.]*");
    for (QLineEdit* e : {m_ui->edModifier, m_ui->edCash, m_ui->edCard, m_ui->edMobile})
        e->setValidator(new QRegularExpressionValidator(money, e));
    m_ui->edClientID->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,12}"), m_ui->edClientID));
    attachClearButton(m_ui->edModifier, "btnModifierClear");
    attachClearButton(m_ui->edCash, "btnCashClear");
    attachClearButton(m_ui->edCard, "btnCardClear");
    attachClearButton(m_ui->edMobile, "btnMobileClear");
    attachClearButton(m_ui->edClientID, "btnClientIDClear");

    // The items are placed by hand, one under the other (see showVisibleItems).
    m_ui->lbxTicketsList->installEventFilter(this);
    m_ui->sbTicket->viewport()->installEventFilter(this);
    connect(m_ui->sbTicket->verticalScrollBar(), &QScrollBar::valueChanged, this, &TicketPage::showVisibleItems);
    m_ui->lbxTicketsList->setFixedHeight(0);
    m_ui->layAddItem->setContentsMargins(0, 0, 0, 0);

    connect(m_ui->btnAddItem, &QPushButton::clicked, this, &TicketPage::btnAddItemClick);
    connect(m_ui->btnClearTicket, &QPushButton::clicked, this, &TicketPage::btnClearTicketClick);
    connect(m_ui->btnCompleteTIcket, &QPushButton::clicked, this, &TicketPage::btnCompleteTIcketClick);
    connect(m_ui->cbTicketCashBoxList, &QComboBox::currentIndexChanged, this, &TicketPage::cbTicketCashBoxListChange);
    connect(m_ui->cbOperationType, &QComboBox::currentIndexChanged, this, &TicketPage::cbOperationTypeChange);
    connect(m_ui->cbTaxationType, &QComboBox::currentIndexChanged, this, &TicketPage::cbTaxationTypeChange);
    connect(m_ui->cbModifier, &QComboBox::currentIndexChanged, this, &TicketPage::cbModifierChange);
    connect(m_ui->edModifier, &QLineEdit::textChanged, this, &TicketPage::edModifierChangeTracking);
    connect(m_ui->edCash, &QLineEdit::textChanged, this, &TicketPage::edCashChangeTracking);
    connect(m_ui->edCard, &QLineEdit::textChanged, this, &TicketPage::edCardChangeTracking);
    connect(m_ui->edMobile, &QLineEdit::textChanged, this, &TicketPage::edMobileChangeTracking);
    connect(m_ui->edClientID, &QLineEdit::textChanged, this, &TicketPage::edClientIDChangeTracking);
    // The button stays disabled while this window's ticket is on its way: one press, one ticket.
    m_guard = new OperationGuard(this);
    connect(stateChangeNotifier(), &StateChangeSignals::inFlightChanged, this, [this](QObject* holder, bool) {
        if (holder == this) {
            lockDraft();
            updateCompleteTicketButton();
        }
    });
    calculateTicketTotals();
    updateCompleteTicketButton();
}

TicketPage::~TicketPage()
{
    // The page's widgets outlive its members for a moment while Qt deletes them: they must not call back then.
    m_ui->lbxTicketsList->removeEventFilter(this);
    m_ui->sbTicket->viewport()->removeEventFilter(this);
    disconnect(m_ui->sbTicket->verticalScrollBar(), nullptr, this, nullptr);
    disconnect(stateChangeNotifier(), nullptr, this, nullptr);
}

void TicketPage::enter()
{
    // A ticket on its way keeps its draft and its choices: its answer may still need them.
    if (draftLocked())
        return;
    const Session* session = Session::of(this);
    const uint32_t stored = session ? session->settings().defaultTicketFields().KKMId : 0;
    m_cashBoxes->refresh(stored);
    resetTicket();
}

bool TicketPage::draftLocked() const { return stateChangeInFlight(this); }

void TicketPage::lockDraft()
{
    const bool open = !draftLocked();
    for (QWidget* w : {static_cast<QWidget*>(m_ui->btnAddItem), static_cast<QWidget*>(m_ui->btnClearTicket),
                       static_cast<QWidget*>(m_ui->cbTicketCashBoxList), static_cast<QWidget*>(m_ui->cbOperationType),
                       static_cast<QWidget*>(m_ui->cbTaxationType), static_cast<QWidget*>(m_ui->cbModifier)})
        w->setEnabled(open);
    for (QLineEdit* e : {m_ui->edModifier, m_ui->edCash, m_ui->edCard, m_ui->edMobile, m_ui->edClientID})
        e->setReadOnly(!open);
    for (TicketPositionItem* item : m_items) {
        item->editButton()->setEnabled(open);
        item->deleteButton()->setEnabled(open);
    }
}

uint32_t TicketPage::selectedCashBox() const
{
    const QComboBox* c = m_ui->cbTicketCashBoxList;
    return c->currentIndex() < 0 ? 0 : static_cast<uint32_t>(c->currentData(TagRole).toULongLong());
}

// ---- the draft ----

void TicketPage::resetTicket()
{
    const Session* session = Session::of(this);
    const TicketFields defaults = session ? session->settings().defaultTicketFields() : TicketFields{};
    auto inRange = [](int index, const QComboBox* c) { return index >= 0 && index < c->count() ? index : -1; };
    m_ui->cbOperationType->setCurrentIndex(inRange(defaults.OperationType, m_ui->cbOperationType));
    m_ui->cbTaxationType->setCurrentIndex(inRange(defaults.TaxationType, m_ui->cbTaxationType));
    cbTicketCashBoxListChange();
    cbOperationTypeChange();
    m_ui->cbModifier->setCurrentIndex(0);
    m_ui->edModifier->clear();

    m_positions.clear();
    fitListHeight();
    showVisibleItems();

    for (QLineEdit* e : {m_ui->edCash, m_ui->edCard, m_ui->edMobile, m_ui->edClientID})
        e->clear();
    calculateTicketTotals();
}

void TicketPage::calculateTicketTotals()
{
    TicketTotals totals;
    for (const Position& p : m_positions)
        totals.addItem(p.record);
    const TypedMoney v = ReadTypedMoney(m_ui->edModifier->text());
    const int modifier = m_ui->cbModifier->currentIndex();
    totals.finish(modifier, v.value);
    m_totalsOutOfRange = !totals.inRange || v.outOfRange;
    m_itemsSum = totals.itemsSum;
    m_itemsDiscount = totals.itemsDiscount;
    m_itemsMarkup = totals.itemsMarkup;
    m_ticketSumToPay = totals.toPay;

    m_ui->lbDiscountSum->setText(Money(modifier == 0 ? v.value : Currency{}));
    m_ui->lbMarkupSum->setText(Money(modifier == 1 ? v.value : Currency{}));
    m_ui->lbSumToPay->setText(PlainMoney(m_ticketSumToPay));
    m_ui->lbChangeSum->setText(Money(Currency{}));
    const int tax = m_ui->cbTaxationType->currentIndex();
    const std::vector<TSimpleTax> vat = vatTaxes(tax, m_ticketSumToPay);
    m_ui->lbTaskSum->setText(Money(vat.empty() ? Currency{} : vat.front().sum));
    // With no item chosen the title keeps its text.
    if (!vat.empty())
        m_ui->lbTaxTitle->setText(vatIncludedTitle(vat.front().percent));
    else if (tax >= 0)
        m_ui->lbTaxTitle->setText(m_ui->cbTaxationType->currentText());
}

void TicketPage::updateCompleteTicketButton()
{
    const bool paid = !m_ui->edCash->text().isEmpty() || !m_ui->edCard->text().isEmpty() ||
                      !m_ui->edMobile->text().isEmpty();
    m_ui->btnCompleteTIcket->setEnabled(m_ui->cbTicketCashBoxList->currentIndex() >= 0 &&
                                        m_ui->cbOperationType->currentIndex() >= 0 && !m_positions.empty() &&
                                        paid && !stateChangeInFlight(this));
}

void TicketPage::fitListHeight()
{
    m_ui->lbxTicketsList->setFixedHeight(TicketPositionItem::ItemHeight * positionCount());
    m_ui->layAddItem->setContentsMargins(0, positionCount() < 2 ? 0 : AddItemGap, 0, 0);
}

// Only the rows near the visible part of the page have items: the scroll box shows a few, and a ticket of a
// thousand positions would otherwise hold twenty thousand widgets, each moved and repainted on every change.
// The margin keeps short tickets whole and keeps items ready ahead of scrolling.
constexpr int ShownMarginRows = 12;

void TicketPage::showVisibleItems()
{
    const int count = positionCount();
    const int h = TicketPositionItem::ItemHeight;
    int first = 0, last = count - 1;
    if (count > 2 * ShownMarginRows) {
        // The list's part inside the scroll box's viewport, in the list's coordinates.
        QWidget* viewport = m_ui->sbTicket->viewport();
        const int top = -m_ui->lbxTicketsList->mapTo(viewport, QPoint(0, 0)).y();
        const int bottom = top + viewport->height();
        first = std::clamp(top / h - ShownMarginRows, 0, count - 1);
        last = std::clamp(bottom / h + ShownMarginRows, first, count - 1);
    }
    const int wanted = count == 0 ? 0 : last - first + 1;
    while (static_cast<int>(m_items.size()) > wanted) {
        delete m_items.back();
        m_items.pop_back();
    }
    while (static_cast<int>(m_items.size()) < wanted) {
        auto* item = new TicketPositionItem(m_ui->lbxTicketsList);
        connect(item->deleteButton(), &QToolButton::clicked, this, &TicketPage::DeleteItemButtonClick);
        connect(item->editButton(), &QToolButton::clicked, this, &TicketPage::EditItemButtonClick);
        // Keyboard order follows the list: after the last item's buttons, before "Добавить позицию".
        QWidget* before = m_items.empty() ? static_cast<QWidget*>(m_ui->btnClearTicket) : m_items.back()->deleteButton();
        QWidget::setTabOrder(before, item->editButton());
        QWidget::setTabOrder(item->editButton(), item->deleteButton());
        QWidget::setTabOrder(item->deleteButton(), m_ui->btnAddItem);
        item->editButton()->setEnabled(!draftLocked());
        item->deleteButton()->setEnabled(!draftLocked());
        m_items.push_back(item);
    }
    m_firstShown = first;
    const int width = m_ui->lbxTicketsList->width();
    for (int i = 0; i < wanted; ++i) {
        TicketPositionItem* item = m_items[static_cast<size_t>(i)];
        const int row = first + i;
        const Position& p = m_positions[static_cast<size_t>(row)];
        if (item->shownId() != p.id) {
            item->setShown(row, p.id, p.tagString);
            item->showRecord(p.record, p.measureName, vatRateTitle(0));
        } else if (item->row() != row) {
            item->setShown(row, p.id, p.tagString);
        }
        // Hidden on an item added to an empty list, shown on every other.
        item->setSeparatorVisible(row != 0);
        const QRect place(0, h * row, width, h);
        if (item->geometry() != place)
            item->setGeometry(place);
        if (!item->isVisible())
            item->show();
    }
}

TicketPositionItem* TicketPage::positionItem(int row) const
{
    const int i = row - m_firstShown;
    return i >= 0 && i < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(i)] : nullptr;
}

int TicketPage::rowOf(quint64 id) const
{
    for (size_t i = 0; i < m_positions.size(); ++i)
        if (m_positions[i].id == id)
            return static_cast<int>(i);
    return -1;
}

int TicketPage::rowOfButton(QObject* button) const
{
    // The nearest ancestor that is a position item, and one of this page's.
    for (QObject* o = button; o; o = o->parent())
        if (auto* item = qobject_cast<TicketPositionItem*>(o))
            return std::find(m_items.begin(), m_items.end(), item) != m_items.end() ? item->row() : -1;
    return -1;
}

bool TicketPage::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_ui->lbxTicketsList && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) ||
        (watched == m_ui->sbTicket->viewport() && event->type() == QEvent::Resize))
        showVisibleItems();
    return QWidget::eventFilter(watched, event);
}

void TicketPage::addPosition(const TSimpleItem& record, const QString& measureName)
{
    m_positions.push_back({m_nextId++, record, QString::fromStdString(zj::ToJSON(record)), measureName});
    fitListHeight();
    showVisibleItems();
    calculateTicketTotals();
    updateCompleteTicketButton();
}

void TicketPage::changePosition(int row, const TSimpleItem& record, const QString& measureName)
{
    if (row < 0 || row >= positionCount())
        return;
    // A new identity, so that its item is written again; place, height and separator stay.
    m_positions[static_cast<size_t>(row)] = {m_nextId++, record, QString::fromStdString(zj::ToJSON(record)),
                                             measureName};
    showVisibleItems();
    calculateTicketTotals();
}

void TicketPage::removePosition(int row)
{
    if (row < 0 || row >= positionCount())
        return;
    m_positions.erase(m_positions.begin() + row);
    fitListHeight();
    showVisibleItems();
    calculateTicketTotals();
    updateCompleteTicketButton();
}

void TicketPage::btnAddItemClick()
{
    if (draftLocked())
        return;
    auto* editor = new PositionEditor(window());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TicketPage> self(this);
    connect(editor, &QDialog::finished, this, [self, editor](int result) {
        if (!self || result != QDialog::Accepted || !editor->position())
            return;
        const TSimpleItem record = *editor->position();
        if (Session* session = Session::of(self))
            session->settings().defaultTicketFields().SectionCode = record.commodity.section_code;
        self->addPosition(record, editor->measureShortName());
    });
    editor->open();
}

void TicketPage::EditItemButtonClick()
{
    const int row = rowOfButton(sender());
    if (row < 0 || draftLocked())
        return;
    // The position is followed by its identity: its row may change before the editor closes.
    const quint64 id = m_positions[static_cast<size_t>(row)].id;
    auto* editor = new PositionEditor(positionRecord(row), window());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TicketPage> self(this);
    connect(editor, &QDialog::finished, this, [self, id, editor](int result) {
        if (!self || result != QDialog::Accepted || !editor->position())
            return;
        const TSimpleItem record = *editor->position();
        if (Session* session = Session::of(self))
            session->settings().defaultTicketFields().SectionCode = record.commodity.section_code;
        self->changePosition(self->rowOf(id), record, editor->measureShortName());
    });
    editor->open();
}

void TicketPage::DeleteItemButtonClick()
{
    const int row = rowOfButton(sender());
    if (row < 0 || draftLocked())
        return;
    const quint64 id = m_positions[static_cast<size_t>(row)].id;
    QPointer<TicketPage> self(this);
    showDialog(window(), DeleteTitle, DeleteText, {}, DialogKind::Delete, [self, id](int button) {
        if (self && button == 1 && !self->draftLocked())
            self->removePosition(self->rowOf(id));
    });
}

void TicketPage::btnClearTicketClick()
{
    if (draftLocked())
        return;
    QPointer<TicketPage> self(this);
    showDialog(window(), ClearTitle, ClearText, {}, DialogKind::Clear, [self](int button) {
        if (self && button == 1 && !self->draftLocked())
            self->resetTicket();
    });
}

// ---- change events ----

void TicketPage::cbTicketCashBoxListChange()
{
    updateCompleteTicketButton();
    updateCashBoxNotice();
}

void TicketPage::updateCashBoxNotice()
{
    m_notice->showWarnings(chosenCashBoxWarnings(m_ui->cbTicketCashBoxList, cashBoxLimitsOf(this)));
}

void TicketPage::setShiftClosingOffered(bool offered) { m_notice->setShiftClosingOffered(offered); }
void TicketPage::cbOperationTypeChange() { updateCompleteTicketButton(); }
void TicketPage::cbTaxationTypeChange() { calculateTicketTotals(); }
void TicketPage::cbModifierChange() { calculateTicketTotals(); }
void TicketPage::edModifierChangeTracking() { calculateTicketTotals(); }
void TicketPage::edCashChangeTracking() { updateCompleteTicketButton(); }
void TicketPage::edCardChangeTracking() { updateCompleteTicketButton(); }
void TicketPage::edMobileChangeTracking() { updateCompleteTicketButton(); }
void TicketPage::edClientIDChangeTracking() {}

// ---- completion ----

std::optional<TSimpleTicketRequest> TicketPage::buildTicketRequest(QString* error) const
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return std::optional<TSimpleTicketRequest>{};
    };
    if (m_totalsOutOfRange)
        return fail(TotalOutOfRangeText);

    TSimpleTicketRequest t;
    t.pin = Session::pinOf(this);
    t.operation = static_cast<TOperationTypeEnum>(m_ui->cbOperationType->currentIndex());
    t.is_printable = false;
    t.kkm_ofd_id = selectedCashBox();
    if (!m_ui->edClientID->text().isEmpty())
        t.customer_iin_or_bin = m_ui->edClientID->text().toStdString();

    const Currency s = m_ticketSumToPay;
    t.taxes = vatTaxes(m_ui->cbTaxationType->currentIndex(), s);

    // The positions as their tag strings hold them: exactly the records the list shows.
    t.items.reserve(m_positions.size());
    for (const Position& p : m_positions) {
        TSimpleItem r;
        if (!zj::FromJSON(p.tagString.toStdString(), r))
            return fail(BadPositionText);
        t.items.push_back(std::move(r));
    }
    t.amounts.total = s;
    const TypedMoney v = ReadTypedMoney(m_ui->edModifier->text());
    if (v.value > Currency{}) {
        if (m_ui->cbModifier->currentIndex() == 0) {
            t.amounts.discount.name = TicketDiscountName.toStdString();
            t.amounts.discount.sum = v.value;
        } else if (m_ui->cbModifier->currentIndex() == 1) {
            t.amounts.markup.name = TicketMarkupName.toStdString();
            t.amounts.markup.sum = v.value;
        }
    }

    const std::pair<const QLineEdit*, TPaymentTypeEnum> payments[] = {
        {m_ui->edCash, TPaymentTypeEnum::PAYMENT_CASH},
        {m_ui->edCard, TPaymentTypeEnum::PAYMENT_CARD},
        {m_ui->edMobile, TPaymentTypeEnum::PAYMENT_MOBILE}};
    for (const auto& [edit, type] : payments) {
        if (edit->text().isEmpty())
            continue;
        const TypedMoney paid = ReadTypedMoney(edit->text());
        if (paid.outOfRange)
            return fail(AmountOutOfRangeText.arg(edit->text()));
        if (paid.value > Currency{})
            t.payments.push_back({type, paid.value});
    }
    return t;
}

void TicketPage::btnCompleteTIcketClick()
{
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
    command.expected = ticketChange(sent.operation, ticket->amounts.total, cashPaid, paid);
    command.request.command = "TradeOperation";
    command.request.setBody(*ticket);
    QPointer<TicketPage> self(this);
    m_guard->send(std::move(command), [self, sent](const OperationGuard::Outcome& o) {
        if (!self)
            return;
        if (o.kind == OperationGuard::Outcome::Kind::Confirmed) {
            // The counters show a ticket only as its total and its cash: another till's ticket of the same sums,
            // paid the same way, would look the same.
            const QString note =
                o.sumsAlone ? ConfirmedByCashBoxText + " " + CheckDocumentNumberText : ConfirmedByCashBoxText;
            self->storeTicketDefaults(sent);
            self->ticketRegistered(sent.change, static_cast<int32_t>(o.after.shift),
                                   static_cast<int32_t>(o.after.document), sent, note);
            return;
        }
        self->ticketAnswered(o.response, sent);
    });
}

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
            zj::ReadFresh(data, answer);
        } catch (const std::exception&) {
            answer = {};
        }
        // The change as the service counted it; an answer without it shows none.
        if (const zj::Value* body = zj::FindMember(data, "body"))
            if (const zj::Value* amounts = body->IsObject() ? zj::FindMember(*body, "amounts") : nullptr)
                if (const zj::Value* c = amounts->IsObject() ? zj::FindMember(*amounts, "change") : nullptr;
                    c && c->IsObject()) {
                    try {
                        TMoney m;
                        zj::ReadFresh(*c, m);
                        change = MoneyToCurrency(m, false);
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
    if (shift <= 0 || document <= 0) {
        // No document to show: the cashier is told where its copy is, and the draft goes now.
        const QString text = note.isEmpty() ? NoDocumentNumberText : note + "\n" + NoDocumentNumberText;
        showDialog(window(), RegisteredTitle, text, {}, DialogKind::Ok);
        resetTicket();
        m_ui->lbChangeSum->setText(QString::fromStdString(formatMoney(change)));
        return;
    }
    if (!note.isEmpty())
        showDialog(window(), RegisteredTitle, note, {}, DialogKind::Ok);
    TSimpleReprintRequest reprint;
    reprint.kkm_ofd_id = sent.cashBox;
    reprint.pin = Session::pinOf(this);
    reprint.fr_shift_number = shift;
    reprint.shift_document_number = document;
    reprint.is_original = true;
    DocumentImageWindow* receipt = DocumentImageWindow::showDocument(window(), ReceiptCaption, std::move(reprint));
    // The draft goes only once the receipt has been seen.
    connect(receipt, &QDialog::finished, this, &TicketPage::resetTicket);
}

/*
 * Has the service build a shift report for the chosen cash box and opens the resulting document,
 * or opens a copy of a document named by its shift and document number. A report runs from
 * buildReport, through a confirmation for a Z report, to requestZxReport, whose answer goes to
 * showReport. The enabled state of the two action buttons doubles as the precondition check, so
 * the handlers recompute it before reading the form. Answers and confirmations arrive later, when
 * the form may have changed or the page may be gone; the callbacks therefore carry their own
 * values and a guarded pointer.
 */
#include "ReportsPage.h"
#include "ui_ReportsPage.h"

#include "FormTranslation.h"
#include "CashBoxChoiceList.h"
#include "CashBoxNotice.h"
#include "ChoiceList.h"
#include "CommandRoad.h"
#include "Session.h"
#include "Dialogs.h"
#include "DocumentImageWindow.h"
#include "FormSetup.h"
#include "OperationGuard.h"
#include "ReportRecords.h"
#include "ResponseRecords.h"
#include "TranslatableText.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>

#include <stdexcept>

namespace {
const TranslatableText CashBoxPrompt{"ReportsPage", QT_TRANSLATE_NOOP("ReportsPage", "Выберите кассу")};
const TranslatableText CloseShiftTitle{"ReportsPage", QT_TRANSLATE_NOOP("ReportsPage", "Закрыть смену")};
const TranslatableText CloseShiftText{"ReportsPage",
                                      QT_TRANSLATE_NOOP("ReportsPage", "Вы действительно хотите закрыть смену?")};
const TranslatableText ReportDoneTitle{"ReportsPage", QT_TRANSLATE_NOOP("ReportsPage", "Отчет сформирован")};
// Shown alone, or as a second line below the note when a report was confirmed without usable
// numbers.
const TranslatableText ReportWithoutNumberText{
    "ReportsPage",
    QT_TRANSLATE_NOOP("ReportsPage",
                      "Сервис не сообщил номер документа. Копию отчета можно получить в разделе «Копия документа».")};
// %1 the document number, %2 the shift number.
const TranslatableText DocumentCopyCaption{"ReportsPage",
                                           QT_TRANSLATE_NOOP("ReportsPage", "Копия документа №%1 (смена %2)")};
} // namespace

ReportsPage::ReportsPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::ReportsPage>())
{
    m_ui->setupUi(this);
    m_cashBoxes = new CashBoxChoiceList(m_ui->cbReportCashBoxList, CashBoxPrompt);
    m_notice = CashBoxNotice::insertInto(m_ui->layReports, 1, this);
    m_ui->cbReportCashBoxList->setMaxVisibleItems(6);
    // The four report types exclude each other and nothing else on any page.
    m_reportType = new QButtonGroup(this);
    m_reportType->setExclusive(true);
    for (QRadioButton* rb : {m_ui->rbReportTypeOperators, m_ui->rbReportTypeSections, m_ui->rbReportTypeX,
                             m_ui->rbReportTypeZ}) {
        m_reportType->addButton(rb);
        // Moving from one type to another toggles two buttons and so runs the slot twice; it
        // recomputes the state from scratch, so the order does not matter.
        connect(rb, &QRadioButton::toggled, this, &ReportsPage::updateBuildButton);
    }
    connect(m_ui->btnBuildReport, &QPushButton::clicked, this, &ReportsPage::buildReport);
    // Connected after m_reportType and m_notice are set, because applyChosenCashBox uses both.
    connect(m_ui->cbReportCashBoxList, &QComboBox::currentIndexChanged, this, &ReportsPage::applyChosenCashBox);
    // Shift and document numbers are whole numbers above 0; nine digits keep them within the request's range.
    for (QLineEdit* e : {m_ui->edCopyShiftNumber, m_ui->edCopyDocumentNumber}) {
        // Empty text and zeros such as "000" pass the validator; the above-zero test in
        // updateCopyButton is what rejects them.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), e));
        connect(e, &QLineEdit::textChanged, this, &ReportsPage::updateCopyButton);
    }
    attachClearButton(m_ui->edCopyShiftNumber, "btnCopyShiftNumberClear");
    attachClearButton(m_ui->edCopyDocumentNumber, "btnCopyDocumentNumberClear");
    connect(m_ui->btnDocumentCopy, &QPushButton::clicked, this, &ReportsPage::showDocumentCopy);
    // The button follows the window's operation in flight: disabled until its answer has come.
    m_guard = new OperationGuard(this);
    // The notifier reports operations of other holders too, hence the comparison. The flag it
    // passes is ignored: updateBuildButton asks stateChangeInFlight itself and combines the answer
    // with the other conditions.
    connect(stateChangeNotifier(), &StateChangeSignals::inFlightChanged, this, [this](QObject* holder, bool) {
        if (holder == this)
            updateBuildButton();
    });
    // No signal has set the buttons yet, so their first state is computed here.
    updateBuildButton();
    updateCopyButton();
    FormTranslation::attach(this, [this] { m_ui->retranslateUi(this); });
}

// m_ui is destroyed before the QObject base drops its connections. Without this disconnect, a
// notification arriving in between would run updateBuildButton on widgets pointers that are
// already freed.
ReportsPage::~ReportsPage() { disconnect(stateChangeNotifier(), nullptr, this, nullptr); }

void ReportsPage::enter()
{
    // If a cash box was chosen, this runs applyChosenCashBox, which empties the copy fields and
    // disables both buttons until a new choice is made.
    m_ui->cbReportCashBoxList->setCurrentIndex(-1);
    m_cashBoxes->refresh(0);
}

void ReportsPage::enterForShiftClosing(uint32_t ofdId)
{
    m_ui->cbReportCashBoxList->setCurrentIndex(-1);
    // With the cash box still cleared, checking Z cannot enable the build button; that happens
    // when a cash box becomes chosen.
    m_ui->rbReportTypeZ->setChecked(true);
    m_cashBoxes->refresh(ofdId);
}

void ReportsPage::updateBuildButton()
{
    m_ui->btnBuildReport->setEnabled(m_ui->cbReportCashBoxList->currentIndex() >= 0 &&
                                     m_reportType->checkedButton() != nullptr && !stateChangeInFlight(this));
}

void ReportsPage::applyChosenCashBox()
{
    updateBuildButton();
    m_notice->showWarnings(chosenCashBoxWarnings(m_ui->cbReportCashBoxList, cashBoxLimitsOf(this)));
    // The copy fields name the cash box's last document, as its record in the list has it; with no cash box
    // chosen there is nothing to name.
    const QComboBox* cb = m_ui->cbReportCashBoxList;
    // Needed because index -1 has no record. For a record with shift 12 and document 0, the fields
    // become "12" and empty, which leaves the copy button disabled.
    const bool chosen = cb->currentIndex() >= 0;
    const uint shift = chosen ? cb->currentData(ShiftNumberRole).toUInt() : 0;
    const uint document = chosen ? cb->currentData(ShiftDocumentNumberRole).toUInt() : 0;
    m_ui->edCopyShiftNumber->setText(shift > 0 ? QString::number(shift) : QString());
    m_ui->edCopyDocumentNumber->setText(document > 0 ? QString::number(document) : QString());
    // Called explicitly because textChanged stays silent when the new cash box has the same
    // numbers as the old one, while the button also depends on the cash box choice.
    updateCopyButton();
}

// toUInt gives 0 for empty text, so an empty field and a typed zero count alike as no number.
uint32_t ReportsPage::copyShiftNumber() const { return m_ui->edCopyShiftNumber->text().toUInt(); }
uint32_t ReportsPage::copyDocumentNumber() const { return m_ui->edCopyDocumentNumber->text().toUInt(); }

void ReportsPage::updateCopyButton()
{
    m_ui->btnDocumentCopy->setEnabled(m_ui->cbReportCashBoxList->currentIndex() >= 0 && copyShiftNumber() > 0 &&
                                      copyDocumentNumber() > 0);
}

void ReportsPage::showDocumentCopy()
{
    updateCopyButton();
    if (!m_ui->btnDocumentCopy->isEnabled())
        return;
    const uint32_t shift = copyShiftNumber();
    const uint32_t document = copyDocumentNumber();
    TSimpleReprintRequest reprint;
    reprint.pin = Session::pinOf(this);
    reprint.kkm_ofd_id = static_cast<uint32_t>(m_ui->cbReportCashBoxList->currentData(TagRole).toULongLong());
    // Typed numbers reach at most 999999999, below the int32_t limit of 2147483647, so the casts
    // keep their value.
    reprint.fr_shift_number = static_cast<int32_t>(shift);
    reprint.shift_document_number = static_cast<int32_t>(document);
    // The service marks the picture as a copy, so that it cannot pass for the document itself.
    reprint.is_original = false;
    reprint.is_printable = false;
    // The argument order matters: document 45 of shift 12 must fill %1 with 45 and %2 with 12.
    DocumentImageWindow::showDocument(window(), DocumentCopyCaption.arg(document).arg(shift), std::move(reprint));
}

void ReportsPage::buildReport()
{
    updateBuildButton();
    if (!m_ui->btnBuildReport->isEnabled())
        return;
    if (!m_ui->rbReportTypeZ->isChecked()) {
        requestZxReport();
        return;
    }
    // A Z report closes the shift: asked first.
    QPointer<ReportsPage> self(this);
    // The page can be destroyed while the dialog is open, so the callback checks self first; any
    // button other than 1 sends nothing.
    showDialog(window(), CloseShiftTitle, CloseShiftText, {}, DialogKind::Close, [self](int button) {
        if (self && button == 1)
            self->requestZxReport();
    });
}

void ReportsPage::requestZxReport()
{
    // The choice may have changed while the confirmation was open.
    updateBuildButton();
    if (!m_ui->btnBuildReport->isEnabled())
        return;
    // Everything is taken now, on the click: the report type, its caption and the cash box.
    TSimpleReportRequest r;
    r.pin = Session::pinOf(this);
    r.kkm_ofd_id = static_cast<uint32_t>(m_ui->cbReportCashBoxList->currentData(TagRole).toULongLong());
    r.is_printable = true;
    r.image_width = 0;
    r.image_scale = 0;
    r.image_pixel_draw_threshold = 0;
    // Not null here, since the build button is enabled only with a type checked. The final else
    // below therefore stands for the Z button.
    const QAbstractButton* chosen = m_reportType->checkedButton();
    if (chosen == m_ui->rbReportTypeOperators)
        r.report_type = TReportTypeEnum::REPORT_OPERATORS;
    else if (chosen == m_ui->rbReportTypeSections)
        r.report_type = TReportTypeEnum::REPORT_SECTIONS;
    else if (chosen == m_ui->rbReportTypeX)
        r.report_type = TReportTypeEnum::REPORT_X;
    else
        r.report_type = TReportTypeEnum::REPORT_Z;
    // The radio button's own text is the document window's caption.
    const QString caption = chosen->text();
    // Kept for the callbacks: the combo may show another cash box by the time the answer comes,
    // and the document must be fetched from the one that was reported on.
    const uint32_t ofdId = r.kkm_ofd_id;

    // The PIN travels in the record only: this command has no "pin" parameter.
    OperationGuard::Command command;
    command.cashBox = ofdId;
    // Tells the guard which change at the cash box to expect: a closing report for Z, a shift
    // report for the other three types.
    command.expected.kind = r.report_type == TReportTypeEnum::REPORT_Z ? ExpectedChange::Kind::ClosingReport
                                                                       : ExpectedChange::Kind::ShiftReport;
    command.request.command = "ZXReport";
    command.request.setBody(r);
    QPointer<ReportsPage> self(this);
    m_guard->send(std::move(command), [self, caption, ofdId](const OperationGuard::Outcome& o) {
        if (!self)
            return;
        // A confirmed outcome takes its numbers from the state in o.after; the response is not
        // examined, and the user gets a note with the document.
        if (o.kind == OperationGuard::Outcome::Kind::Confirmed) {
            self->showReport(caption, ofdId, static_cast<int32_t>(o.after.shift),
                             static_cast<int32_t>(o.after.document), ConfirmedByCashBoxText);
            return;
        }
        classifyResponse(self->window(), o.response, RoadVariant::MainWindow,
                         [self, caption, ofdId](const rapidjson::Value& data) {
                             // Code 0: the report is made (a Z report has closed the shift), whatever else the
                             // answer holds; what is missing counts as zero.
                             TExtendedReportResponse answer;
                             if (data.IsObject()) {
                                 try {
                                     zj::readFresh(data, answer);
                                 } catch (const std::exception&) {
                                     // Reading may fail halfway and leave some fields filled.
                                     // Resetting brings both numbers to zero, so showReport gives
                                     // the message without a number instead of requesting a wrong
                                     // document.
                                     answer = {};
                                 }
                             }
                             if (self)
                                 self->showReport(caption, ofdId, answer.fr_shift_number,
                                                  answer.shift_document_number, {});
                         });
    });
}

void ReportsPage::showReport(const QString& caption, uint32_t ofdId, int32_t shift, int32_t document,
                             const QString& note)
{
    // Both numbers are needed to fetch the document: shift 12 with document 0 ends here with a
    // dialog, and no document window opens.
    if (shift <= 0 || document <= 0) {
        const QString text = note.isEmpty() ? ReportWithoutNumberText : note + "\n" + ReportWithoutNumberText;
        showDialog(window(), ReportDoneTitle, text, {}, DialogKind::Ok);
        return;
    }
    if (!note.isEmpty())
        showDialog(window(), ReportDoneTitle, note, {}, DialogKind::Ok);
    TSimpleReprintRequest reprint;
    // The PIN is read again for this second request rather than kept from the report request.
    reprint.pin = Session::pinOf(this);
    reprint.kkm_ofd_id = ofdId;
    reprint.fr_shift_number = shift;
    reprint.shift_document_number = document;
    // Unlike showDocumentCopy, this asks for the document itself, not a picture marked as a copy.
    reprint.is_original = true;
    reprint.is_printable = false;
    reprint.image_width = 0;
    reprint.image_scale = 0;
    reprint.image_pixel_draw_threshold = 0;
    DocumentImageWindow::showDocument(window(), caption, std::move(reprint));
}

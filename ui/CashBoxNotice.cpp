/*
 * Turns the warnings about a long open shift or long offline work into text, and shows them in a
 * plain label or in a framed notice with a button for closing the shift. The times come from the
 * roles that the cash-box list stores with each entry, the limits from the session's settings.
 * chosenCashBoxWarnings() joins the two, and its result goes to showCashBoxWarnings() or
 * CashBoxNotice::showWarnings(). The notice keeps the last warnings so that it can word them again
 * when the language changes.
 */
#include "CashBoxNotice.h"

#include "Session.h"
#include "TwoLineItemDelegate.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {
// Must equal the context written out in each QT_TRANSLATE_NOOP, or the lookup finds no
// translation. The macros repeat it because the extraction tool reads only literals.
const char* const Context = "CashBoxNotice";
// %1 hours, %2 minutes.
const char* const ShiftOpenText = QT_TRANSLATE_NOOP("CashBoxNotice", "Смена открыта %1 ч %2 мин");
const char* const ShiftOpenHoursText = QT_TRANSLATE_NOOP("CashBoxNotice", "Смена открыта %1 ч");
// %1 the limit in hours.
const char* const ShiftPastLimitText = QT_TRANSLATE_NOOP("CashBoxNotice", "Смена открыта более %1 ч — закройте смену");
// %1 hours.
const char* const OfflineText = QT_TRANSLATE_NOOP("CashBoxNotice", "Автономно %1 ч");
const char* const OfflinePastLimitText =
    QT_TRANSLATE_NOOP("CashBoxNotice", "Автономно более %1 ч — восстановите связь с ОФД");
const char* const CloseShiftText = QT_TRANSLATE_NOOP("CashBoxNotice", "Закрыть смену");
const QString Separator = QStringLiteral(" · ");

// Looked up at each call and not stored, so a text made after a language change is in the new
// language.
QString translated(const char* text) { return QCoreApplication::translate(Context, text); }

void setLook(QWidget* w, const char* look)
{
    // An unchanged look needs no new polish, which spares restyling on repeated updates.
    if (w->property("styleLookup").toString() == QLatin1String(look))
        return;
    w->setProperty("styleLookup", look);
    // A style rule that depends on a property is not applied again when the property changes;
    // unpolish and polish make the style read it anew.
    w->style()->unpolish(w);
    w->style()->polish(w);
}
} // namespace

QString cashBoxWarningText(const CashBoxWarning& w)
{
    // 1360 minutes give 22 hours and 40 minutes; 1320 give 22 and 0, which takes the wording
    // without minutes.
    const qint64 hours = w.minutes / 60, minutes = w.minutes % 60;
    if (w.kind == CashBoxWarning::Kind::Shift) {
        // Past the limit the text names the limit and not the time passed: with a limit of 24, a
        // shift open for 30 hours reads as more than 24.
        if (w.pastLimit)
            return translated(ShiftPastLimitText).arg(w.limitHours);
        return minutes == 0 ? translated(ShiftOpenHoursText).arg(hours)
                            : translated(ShiftOpenText).arg(hours).arg(minutes);
    }
    // Offline time is cut to whole hours, so 3059 minutes read as 50 hours.
    return w.pastLimit ? translated(OfflinePastLimitText).arg(w.limitHours) : translated(OfflineText).arg(hours);
}

QString cashBoxWarningsText(const std::vector<CashBoxWarning>& warnings)
{
    QStringList texts;
    for (const CashBoxWarning& w : warnings)
        texts << cashBoxWarningText(w);
    return texts.join(Separator);
}

bool anyPastLimit(const std::vector<CashBoxWarning>& warnings)
{
    // False for an empty list, which then gets the ordinary warning look.
    return std::any_of(warnings.begin(), warnings.end(), [](const CashBoxWarning& w) { return w.pastLimit; });
}

CashBoxLimits cashBoxLimitsOf(const QObject* object)
{
    const Session* session = Session::of(object);
    // An object without a session gets the default limits.
    return session ? session->settings().cashBoxLimits() : CashBoxLimits{};
}

std::vector<CashBoxWarning> chosenCashBoxWarnings(const QComboBox* combo, const CashBoxLimits& limits)
{
    // With no entry chosen there are no times to judge.
    if (!combo || combo->currentIndex() < 0)
        return {};
    // A role the entry lacks reads as 0, the same value the list stores for no open shift or no
    // offline work.
    return cashBoxWarnings(nowLocal(), DateTime{combo->currentData(ShiftOpenedRole).toDouble()},
                           DateTime{combo->currentData(OfflineSinceRole).toDouble()}, limits);
}

void showCashBoxWarnings(QLabel* label, const std::vector<CashBoxWarning>& warnings)
{
    label->setText(cashBoxWarningsText(warnings));
    setLook(label, anyPastLimit(warnings) ? "CashBoxLimitTextStyle" : "CashBoxWarningTextStyle");
    label->setVisible(!warnings.empty());
}

CashBoxNotice::CashBoxNotice(QWidget* parent) : QFrame(parent)
{
    setObjectName("CashBoxNotice");
    setProperty("styleLookup", "CashBoxWarningNoticeStyle");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(10);
    m_text = new QLabel(this);
    m_text->setObjectName("lbCashBoxNotice");
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    m_closeShift = new QPushButton(translated(CloseShiftText), this);
    m_closeShift->setObjectName("btnCloseShift");
    m_closeShift->setProperty("styleLookup", "ButtonstyleDestructive");
    m_closeShift->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_closeShift->hide();
    row->addWidget(m_closeShift, 0, Qt::AlignVCenter);
    connect(m_closeShift, &QPushButton::clicked, this, &CashBoxNotice::closeShiftClicked);
    // The notice takes up no room until showWarnings() is given at least one warning.
    hide();
}

CashBoxNotice* CashBoxNotice::insertInto(QBoxLayout* layout, int index, QWidget* parent)
{
    auto* notice = new CashBoxNotice(parent);
    layout->insertWidget(index, notice);
    notice->hide();
    return notice;
}

void CashBoxNotice::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Both texts were set from code, so they are translated again here; the warnings come from
        // the stored list and are not worked out anew.
        m_closeShift->setText(translated(CloseShiftText));
        m_text->setText(cashBoxWarningsText(m_warnings));
    }
    QFrame::changeEvent(event);
}

void CashBoxNotice::showWarnings(const std::vector<CashBoxWarning>& warnings)
{
    // Kept for changeEvent(), which has no other source for the text.
    m_warnings = warnings;
    m_text->setText(cashBoxWarningsText(warnings));
    const bool limit = anyPastLimit(warnings);
    setLook(this, limit ? "CashBoxLimitNoticeStyle" : "CashBoxWarningNoticeStyle");
    // The text's colour comes from the frame's look: it takes the new one only when polished again.
    m_text->style()->unpolish(m_text);
    m_text->style()->polish(m_text);
    // Only a shift past its limit counts: an offline limit alone changes the look but brings no
    // button, since closing the shift is the remedy for the shift only.
    m_shiftPastLimit = std::any_of(warnings.begin(), warnings.end(), [](const CashBoxWarning& w) {
        return w.kind == CashBoxWarning::Kind::Shift && w.pastLimit;
    });
    // The button needs both the page's offer and a shift past its limit.
    m_closeShift->setVisible(m_shiftClosingOffered && m_shiftPastLimit);
    setVisible(!warnings.empty());
}

void CashBoxNotice::setShiftClosingOffered(bool offered)
{
    m_shiftClosingOffered = offered;
    // Uses the state remembered from the last showWarnings(), so the offer may be set before or
    // after the warnings.
    m_closeShift->setVisible(m_shiftClosingOffered && m_shiftPastLimit);
}

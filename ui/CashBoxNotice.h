#pragma once
// The warnings of a cash box near its limits (records/CashBoxWarnings.h) as the program shows them: the texts, and
// the notice above the form of the ticket, money-placement and reports pages.
#include "CashBoxWarnings.h"

#include <QFrame>
#include <QString>

#include <vector>

class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

// "Смена открыта 22 ч 40 мин", "Автономно 50 ч"; past the limit "Смена открыта более 24 ч — закройте смену",
// "Автономно более 72 ч — восстановите связь с ОФД".
QString cashBoxWarningText(const CashBoxWarning& w);
// Every warning, in order, joined by " · "; empty for none.
QString cashBoxWarningsText(const std::vector<CashBoxWarning>& warnings);
bool anyPastLimit(const std::vector<CashBoxWarning>& warnings);
// The limits of the session of `object` (the defaults outside any).
CashBoxLimits cashBoxLimitsOf(const QObject* object);
// The warnings of the cash box chosen in a cash-box choice list (CashBoxChoiceList), now; none when none is chosen.
std::vector<CashBoxWarning> chosenCashBoxWarnings(const QComboBox* combo, const CashBoxLimits& limits);
// Shows the warnings in `label` in the warning colour, or in the error colour when one is past its limit; hides
// the label when there are none.
void showCashBoxWarnings(QLabel* label, const std::vector<CashBoxWarning>& warnings);

// The notice (objectName "CashBoxNotice"): the warnings of the chosen cash box in the label "lbCashBoxNotice", and,
// where offered, the button "btnCloseShift" ("Закрыть смену") while its shift is past the limit. Hidden without
// warnings.
class CashBoxNotice : public QFrame
{
    Q_OBJECT
public:
    explicit CashBoxNotice(QWidget* parent = nullptr);

    // Puts a hidden notice into `layout` at `index`.
    static CashBoxNotice* insertInto(QBoxLayout* layout, int index, QWidget* parent);

    void showWarnings(const std::vector<CashBoxWarning>& warnings);
    // Whether the button is offered at all (the reports page must be open to the operator).
    void setShiftClosingOffered(bool offered);
    QPushButton* closeShiftButton() const { return m_closeShift; }

signals:
    void closeShiftClicked();

protected:
    // The texts again in the new language.
    void changeEvent(QEvent* event) override;

private:
    std::vector<CashBoxWarning> m_warnings; // those shown
    QLabel* m_text = nullptr;
    QPushButton* m_closeShift = nullptr;
    bool m_shiftClosingOffered = false;
    bool m_shiftPastLimit = false;
};

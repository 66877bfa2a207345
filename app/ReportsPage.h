#pragma once
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui { class ReportsPage; }
class CashBoxChoiceList;
class CashBoxNotice;
class OperationGuard;
class QButtonGroup;
class QRadioButton;

// The "Отчеты по кассе" page: the service builds a shift report of one cash box (X, Z, by sections or by
// cashiers) as a fiscal document, which then opens in the document window for viewing and printing.
// The PIN goes in the request record, taken from the settings. Below the report, a copy of any document of
// the cash box can be asked for by its shift and document number.
class ReportsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsPage(QWidget* parent = nullptr);
    ~ReportsPage() override;

    // Entering the page: the cash-box choice is cleared and the list reloaded; the report type stays.
    void enter();
    // Entering the page to close the shift of cash box `ofdId`: the list reloaded with that cash box chosen and the
    // Z report checked. Nothing is sent until "Сформировать отчет" is pressed and confirmed.
    void enterForShiftClosing(uint32_t ofdId);

    // Sends the report request for the page as it is now; the document window opens on success.
    void requestZxReport();

private slots:
    // Sends the report request; a Z report, which closes the shift, is confirmed first.
    void buildReport();
    // The chosen cash box's warnings, and its last document in the copy fields.
    void applyChosenCashBox();
    // Opens the copy of the document the copy fields name.
    void showDocumentCopy();
    // "Сформировать отчет" is enabled exactly when a cash box and a report type are chosen, and no earlier
    // operation of this window is still waiting for its answer.
    void updateBuildButton();
    // "Показать копию" is enabled exactly when a cash box is chosen and both numbers are above 0.
    void updateCopyButton();

private:
    // The report's document in its window; with no document number, a dialog says where to find its copy.
    void showReport(const QString& caption, uint32_t ofdId, int32_t shift, int32_t document, const QString& note);
    uint32_t copyShiftNumber() const;
    uint32_t copyDocumentNumber() const;

    std::unique_ptr<Ui::ReportsPage> m_ui;
    QButtonGroup* m_reportType = nullptr;
    OperationGuard* m_guard = nullptr;
    CashBoxChoiceList* m_cashBoxes = nullptr; // the cash-box choice; owned by its combo
    CashBoxNotice* m_notice = nullptr;        // the warnings of the chosen cash box, above the form
};

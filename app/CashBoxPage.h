#pragma once
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace Ui { class CashBoxPage; }
class QComboBox;
class QListWidgetItem;
struct TKKMObject;

// The "Кассы" page: list with search, details, settings, deletion, and the two ways of adding a cash box.
// Each list entry keeps its whole cash-box record as JSON; every action reads it from there again.
class CashBoxPage : public QWidget
{
    Q_OBJECT
public:
    enum View { tiCashBoxEmpty, tiCashBoxList, tiCashBoxInfo, tiCashBoxSettings };

    explicit CashBoxPage(QWidget* parent = nullptr);
    ~CashBoxPage() override;

    // Reloads the list and shows it (or the empty view).
    void RefreshKKMList();
    // Fills a cash-box choice list of another page and selects the cash box `kkmID` (none for 0).
    static void RefreshKKMList(QComboBox* list, uint32_t kkmID, std::function<void()> after = {});
    // The navigation header's back button: one level up; false when there is none.
    bool Back();
    void tcCashBoxChange();

private slots:
    void lbxCashBoxListItemClick(QListWidgetItem* item);
    void btnCashBoxListClick();
    void btnCashBoxInfoClick();
    void sbCashBoxListChangeTracking();
    void lbxCashBoxListPainting();
    void btnCashBoxSettingsClick();
    void btnSaveCashBoxSettingsClick();
    void btnDeleteCashBoxClick();
    void actAddNewCashBoxExecute();
    void actAddExistingCashBoxExecute();

private:
    void SetView(View v);
    std::string SelectedRecordJSON() const;
    void SetNavHeaderVisible(bool on);

    std::unique_ptr<Ui::CashBoxPage> m_ui;
};

// The name a cash box is shown under: its own name, or its factory number.
QString DisplayName(const TKKMObject& k);
// "0.00" and "0.00 ₸" of the details view: two decimals, "." and no grouping.
QString FormatMoney(double v);

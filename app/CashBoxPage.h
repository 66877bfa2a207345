#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ui { class CashBoxPage; }
class QModelIndex;
class CashBoxSettingsEditor;
class EntryListModel;
class EntryPageViews;

// The "Кассы" page: list with search, details, settings, deletion, and the two ways of adding a cash box.
// Each list entry keeps its whole cash-box record, as JSON when asked; every action reads it from there again.
class CashBoxPage : public QWidget
{
    Q_OBJECT
public:
    enum View { tiCashBoxEmpty, tiCashBoxList, tiCashBoxInfo, tiCashBoxSettings };

    explicit CashBoxPage(QWidget* parent = nullptr);
    ~CashBoxPage() override;

    // Reloads the list and shows it (or the empty view).
    void refreshKkmList();
    // The navigation header's back button: one level up; false when there is none.
    bool back();
    // Applies what goes with the current view (header, breadcrumb, buttons, sizes) again.
    void reapplyView();
    // Whether the navigation header with its back button belongs on screen for the current view.
    bool wantsNavHeader() const;
    // Where "DeleteKKM" goes: the service address as the user has typed it (no value when none can be formed).
    void setTypedServiceAddress(std::function<std::optional<std::string>()> source);

signals:
    void headerVisibleChanged(bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private slots:
    void openCashBox(const QModelIndex& index);
    void searchCashBoxes();
    void openSettings();
    void saveCashBoxSettings();
    void deleteCashBox();
    // The two ways of adding a cash box (SelectOfdDialog, AddCashBoxDialog). Slots: tests and the screenshot
    // tool open them by name.
    void createNewCashBox();
    void addExistingCashBox();

private:
    void showNotFound();
    // The texts set in code, again in the current language (after retranslateUi).
    void retranslate();
    void setView(View v);
    std::string selectedRecordJson() const;
    void fitView(int v);
    void setTitle(const QString& text);
    void fitStackToView();

    std::unique_ptr<Ui::CashBoxPage> m_ui;
    EntryPageViews* m_views = nullptr;
    EntryListModel* m_entries = nullptr; // the list's model
    std::function<std::optional<std::string>()> m_typedServiceAddress;
};

// "0.00" and "0.00 ₸" of the details view: two decimals, "." and no grouping.
QString formatDetailsMoney(double v);

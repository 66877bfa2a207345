#pragma once
#include "EntryListModel.h"

#include <QWidget>

#include <rapidjson/document.h>

#include <memory>

namespace Ui { class OperatorPage; }
class EntryPageViews;
class QModelIndex;
struct TKKMOperator;

// The "Операторы ККМ" page: list with search, one operator's role and code, editing of name, role, PIN and
// cash boxes, saving, deletion, and the add-operator form. Each list entry keeps its whole operator record
// as JSON; every action reads it from there again.
class OperatorPage : public QWidget
{
    Q_OBJECT
public:
    enum SubPage { tiOperatorsEmpty, tiOperatorList, tiOperatorInfo, tiOperatorSettings };

    explicit OperatorPage(QWidget* parent = nullptr);
    ~OperatorPage() override;

    // Reloads the list and shows it (or the empty sub-page).
    void refreshOperatorList();
    using OperatorEntries = ListEntries;
    // The list entries for the operators of `data` (an array of operator records; anything else gives none).
    // Plain values, so a command's worker makes them.
    static OperatorEntries makeOperatorEntries(const rapidjson::Value& data);
    // Replaces the list by `entries` (taken) in one reset of its model and shows it (or the empty sub-page).
    void fillOperatorList(OperatorEntries& entries);
    // Both steps at once.
    void fillOperatorList(const rapidjson::Value& data);
    // The navigation header's back button: one step up; false when there is none.
    bool back();
    // Applies what goes with the current sub-page (header, breadcrumb, buttons, sizes) again.
    void reapplyView();
    // Whether the navigation header (with its back button) belongs over the current sub-page.
    bool wantsNavHeader() const;

signals:
    void headerVisibleChanged(bool visible);

private slots:
    void openOperator(const QModelIndex& index);
    void openSettings();
    void saveOperator();
    void deleteOperator();
    void addOperator();
    void searchOperators();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The texts set in code, again in the current language (after retranslateUi).
    void retranslate();
    void setSubPage(SubPage p);
    void fitSubPage(int p);
    void showNotFound();
    QString selectedTagString() const;

    std::unique_ptr<Ui::OperatorPage> m_ui;
    EntryPageViews* m_views = nullptr;
    EntryListModel* m_entries = nullptr; // the operator list's model
    std::unique_ptr<TKKMOperator> m_edited; // the operator whose settings are open
    int m_settingsHeight = 0;
};

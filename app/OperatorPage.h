#pragma once
#include "EntryListModel.h"

#include <QWidget>

#include <rapidjson/document.h>

#include <memory>

namespace Ui { class OperatorPage; }
class QModelIndex;
class QToolButton;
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
    void tsOperatorsChange();
    // Whether the navigation header (with its back button) belongs over the current sub-page.
    bool wantsNavHeader() const { return m_wantsNavHeader; }

signals:
    void headerVisibleChanged(bool visible);

private slots:
    void lbxOperatorListItemClick(const QModelIndex& index);
    void btnOperatorListClick();
    void btnOperatorInfoClick();
    void btnOperatorSettingsClick();
    void btnSaveOperatorClick();
    void btnDeleteOperatorClick();
    void actAddNewOperatorExecute();
    void lbxCheckCashBoxForOperatorItemClick(const QModelIndex& index);
    void lbxCheckCashBoxForOperatorChangeCheck();
    void sbOperatorListChangeTracking();
    void edSearchCashBoxForOperatorChangeTracking();
    void lbxOperatorListPainting();
    void Button6Click();
    void Button8Click();
    void Button9Click();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // Turns the PIN's reveal toggle off: the PIN shows as dots.
    void maskPin();
    void setSubPage(SubPage p);
    QString selectedTagString() const;
    void setNavHeaderVisible(bool on);

    bool m_wantsNavHeader = false;
    std::unique_ptr<Ui::OperatorPage> m_ui;
    EntryListModel* m_entries = nullptr; // the operator list's model
    std::unique_ptr<TKKMOperator> m_edited; // the operator whose settings are open
    int m_settingsHeight = 0;
    QToolButton* m_pinReveal = nullptr;
};

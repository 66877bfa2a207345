#pragma once
#include <QDialog>

#include <memory>

namespace Ui { class AddOperatorDialog; }
class QModelIndex;
class QToolButton;
class WaitOverlay;

// Modal form that creates one cash-box operator ("SaveOperator"); accepted only after a successful save.
class AddOperatorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AddOperatorDialog(QWidget* parent = nullptr);
    ~AddOperatorDialog() override;

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void edOperatorNameChangeTracking();
    void edOperatorPinChangeTracking();
    void cbOperatorRoleChange();
    void lbxCheckCashBoxForOperatorItemClick(const QModelIndex& index);
    void lbxCheckCashBoxForOperatorChangeCheck();
    void sbCashBoxChangeTracking();
    void btnSaveOperatorClick();
    void Button6Click();
    void Button8Click();
    void Button9Click();

private:
    void FormShow();
    void updateSaveButton();

    std::unique_ptr<Ui::AddOperatorDialog> m_ui;
    WaitOverlay* m_waitOverlay = nullptr;
    QToolButton* m_pinReveal = nullptr;
    bool m_shown = false;
};

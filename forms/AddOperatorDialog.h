#pragma once
#include <QDialog>

#include <memory>

namespace Ui { class AddOperatorDialog; }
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
    void updateSaveButton();
    void saveOperator();

private:
    void loadCashBoxes();

    std::unique_ptr<Ui::AddOperatorDialog> m_ui;
    WaitOverlay* m_waitOverlay = nullptr;
    bool m_shown = false;
};

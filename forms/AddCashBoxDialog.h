#pragma once
#include <QDialog>

#include <memory>

namespace Ui { class AddCashBoxDialog; }
class WaitOverlay;

// Adds a cash box that is already registered with its OFD ("SaveKKM"); accepted after a successful save.
class AddCashBoxDialog : public QDialog
{
    Q_OBJECT
public:
    // The one OFD whose cash boxes may use the software VPN.
    static constexpr const char* VpnOfdUid = "76A41602F148468EA85FA0ECBA8B4BBB";

    explicit AddCashBoxDialog(QWidget* parent = nullptr);
    ~AddCashBoxDialog() override;

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void cbOfdListChange();
    void UpdateSaveButton();
    void btnSaveKKMClick();

private:
    std::unique_ptr<Ui::AddCashBoxDialog> m_ui;
    WaitOverlay* WaitLayout = nullptr;
    bool m_loaded = false;
};

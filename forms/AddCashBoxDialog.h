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

    // The size the window is designed for; a smaller screen gets a shorter window whose content scrolls.
    static constexpr int DesignWidth = 480;
    static constexpr int DesignHeight = 660;

    explicit AddCashBoxDialog(QWidget* parent = nullptr);
    ~AddCashBoxDialog() override;

    // Makes the window, title bar included, no taller than `available` (and no taller than designed).
    void fitToScreen(const QRect& available);

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    // The software VPN is offered only for the one OFD that allows it; a new choice clears the box.
    void updateSoftwareVpnBox();
    void updateSaveButton();
    void saveCashBox();

private:
    QRect availableScreenArea() const;

    std::unique_ptr<Ui::AddCashBoxDialog> m_ui;
    WaitOverlay* m_waitOverlay = nullptr;
    bool m_loaded = false;
};

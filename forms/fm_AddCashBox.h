#pragma once
#include <QDialog>

#include <memory>

namespace Ui { class TfmAddCashBox; }
class TWaitLayout;

// Adds a cash box that is already registered with its OFD ("SaveKKM"); accepted after a successful save.
class TfmAddCashBox : public QDialog
{
    Q_OBJECT
public:
    // The one OFD whose cash boxes may use the software VPN.
    static constexpr const char* VpnOfdUid = "76A41602F148468EA85FA0ECBA8B4BBB";

    explicit TfmAddCashBox(QWidget* parent = nullptr);
    ~TfmAddCashBox() override;

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void cbOfdListChange();
    void UpdateSaveButton();
    void btnSaveKKMClick();

private:
    std::unique_ptr<Ui::TfmAddCashBox> m_ui;
    TWaitLayout* WaitLayout = nullptr;
    bool m_loaded = false;
};

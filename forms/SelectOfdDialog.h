#pragma once
#include <QDialog>

#include <memory>

namespace Ui { class SelectOfdDialog; }
class WaitOverlay;

// First step of creating a new cash box: choose the OFD, then ask for a factory number.
class SelectOfdDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SelectOfdDialog(QWidget* parent = nullptr);
    ~SelectOfdDialog() override;

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void updateGetVendorIdButton();
    void openVendorIdDialog();

private:
    std::unique_ptr<Ui::SelectOfdDialog> m_ui;
    WaitOverlay* m_waitOverlay = nullptr;
    bool m_loaded = false;
};

#pragma once
#include <QDialog>

#include <memory>

namespace Ui { class VendorIdDialog; }
class WaitOverlay;

// Shows a new factory number from the service for one OFD; each press asks for another.
class VendorIdDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VendorIdDialog(QWidget* parent = nullptr);
    ~VendorIdDialog() override;

    // The OFD whose factory numbers are asked for; set by the opener before showing.
    const QString& ofdUid() const { return m_ofdUid; }
    void setOfdUid(const QString& uid) { m_ofdUid = uid; }
    void setOfdName(const QString& name);
    void requestVendorId();

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<Ui::VendorIdDialog> m_ui;
    WaitOverlay* m_waitOverlay = nullptr;
    QString m_ofdUid;
    bool m_asked = false;
};

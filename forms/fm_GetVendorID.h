#pragma once
#include <QDialog>

#include <memory>

namespace Ui { class TfmGetVendorID; }
class TWaitLayout;

// Shows a new factory number from the service for one OFD; each press asks for another.
class TfmGetVendorID : public QDialog
{
    Q_OBJECT
public:
    explicit TfmGetVendorID(QWidget* parent = nullptr);
    ~TfmGetVendorID() override;

    QString ofd_uid; // set by the opener before showing
    void SetOfdName(const QString& name);
    void GetVendorId();

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<Ui::TfmGetVendorID> m_ui;
    TWaitLayout* WaitLayout = nullptr;
    bool m_asked = false;
};

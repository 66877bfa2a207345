#pragma once
#include <QDialog>

#include <memory>

namespace Ui { class TfmSelectOFD; }
class TWaitLayout;

// First step of creating a new cash box: choose the OFD, then ask for a factory number.
class TfmSelectOFD : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectOFD(QWidget* parent = nullptr);
    ~TfmSelectOFD() override;

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void cbOFDListChange();
    void btnGetVendorIDClick();

private:
    std::unique_ptr<Ui::TfmSelectOFD> m_ui;
    TWaitLayout* WaitLayout = nullptr;
    bool m_loaded = false;
};

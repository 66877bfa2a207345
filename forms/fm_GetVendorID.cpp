/*
 * Requests a factory number for the OFD in ofd_uid and fills two labels from the answer: the
 * number and the year of its date. Opening the dialog asks once, and the button repeats the
 * request on demand. The request carries the result of Settings_PinCode() beside the uid, and the
 * callback given to RunServiceCommand handles the answer.
 */
#include "fm_GetVendorID.h"
#include "ui_fm_GetVendorID.h"

#include "lib_ListItems.h"
#include "lib_MainForms.h"
#include "lib_ServiceCall.h"
#include "lib_WaitLayout.h"
#include "uDateTime.h"

TfmGetVendorID::TfmGetVendorID(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TfmGetVendorID>())
{
    m_ui->setupUi(this);
    setFixedSize(460, 380);
    WaitLayout = new TWaitLayout(this);
    m_ui->lbVendorID->clear();
    m_ui->lbYear->clear();
    connect(m_ui->btnGetVendorID, &QPushButton::clicked, this, &TfmGetVendorID::GetVendorId);
    AttachCopyButton(m_ui->btnCopyVendorID, m_ui->lbVendorID);
    AttachCopyButton(m_ui->btnCopyYear, m_ui->lbYear);
    ApplyFormFont(this);
}

TfmGetVendorID::~TfmGetVendorID() = default;

void TfmGetVendorID::SetOfdName(const QString& name) { m_ui->lbOfdName->setText(name); }

void TfmGetVendorID::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Show events recur when a hidden dialog is shown again; without the flag each would request
    // another number.
    if (!m_asked) {
        m_asked = true;
        GetVendorId();
    }
}

void TfmGetVendorID::GetVendorId()
{
    // The uid is empty when the opener had no row selected.
    if (ofd_uid.isEmpty())
        return;
    TServiceRequest req;
    req.command = "GetVendorId";
    req.params = {{"pin", Settings_PinCode()}, {"ofd_uid", ofd_uid.toStdString()}};
    RunServiceCommand(this, this, std::move(req), TRoadVariant::SeparateForm, [this](const rapidjson::Value& data) {
        std::string vendorId;
        TDateTime made;
        if (const zj::Value* v = zj::FindMember(data, "vendor_id"))
            zj::ReadValue(*v, vendorId);
        if (const zj::Value* v = zj::FindMember(data, "manufacture_date"))
            zj::ReadValue(*v, made);
        m_ui->lbVendorID->setText(QString::fromStdString(vendorId));
        m_ui->lbYear->setText(QString::number(DecodeDateTime(made).year));
    });
}

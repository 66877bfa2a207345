/*
 * Asks the service for a factory number for one OFD and shows it with its year of manufacture. The
 * first show sends a request by itself, and the button sends another through the same
 * requestVendorId. The answer comes to a callback that replaces both label texts. The uid has to
 * be set before the first show, since nothing is sent without it.
 */
#include "VendorIdDialog.h"
#include "ui_VendorIdDialog.h"

#include "FormTranslation.h"
#include "ChoiceList.h"
#include "FormSetup.h"
#include "CommandRoad.h"
#include "WaitOverlay.h"
#include "DateTime.h"

#include <stdexcept>

VendorIdDialog::VendorIdDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::VendorIdDialog>())
{
    m_ui->setupUi(this);
    setFixedSize(460, 380);
    m_waitOverlay = new WaitOverlay(this);
    m_ui->lbVendorID->clear();
    m_ui->lbYear->clear();
    connect(m_ui->btnGetVendorID, &QPushButton::clicked, this, &VendorIdDialog::requestVendorId);
    attachCopyButton(m_ui->btnCopyVendorID, m_ui->lbVendorID);
    attachCopyButton(m_ui->btnCopyYear, m_ui->lbYear);
    setMainButton(this, m_ui->btnGetVendorID);
    applyFormFont(this);
    FormTranslation::attach(this, [this] { m_ui->retranslateUi(this); });
}

VendorIdDialog::~VendorIdDialog() = default;

void VendorIdDialog::setOfdName(const QString& name) { m_ui->lbOfdName->setText(name); }

void VendorIdDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The flag is set even if the uid is still empty, so a later show does not ask again; the
    // button still can.
    if (!m_asked) {
        m_asked = true;
        requestVendorId();
    }
}

void VendorIdDialog::requestVendorId()
{
    if (m_ofdUid.isEmpty())
        return;
    ServiceRequest req;
    req.command = "GetVendorId";
    req.params = {{"ofd_uid", m_ofdUid.toStdString()}};
    runServiceCommand(this, this, std::move(req), RoadVariant::SeparateForm, [this](const rapidjson::Value& data) {
        // An answer that is no object holds no number: reported as unreadable, the labels stay as they are.
        if (!data.IsObject())
            throw std::runtime_error("the factory number answer is not an object");
        std::string vendorId;
        DateTime made;
        // Without this member vendorId stays empty, and the label is then cleared instead of
        // keeping the number of an earlier request.
        if (const zj::Value* v = zj::findMember(data, "vendor_id"))
            zj::readValue(*v, vendorId);
        if (const zj::Value* v = zj::findMember(data, "manufacture_date"))
            zj::readValue(*v, made);
        m_ui->lbVendorID->setText(QString::fromStdString(vendorId));
        m_ui->lbYear->setText(QString::number(decodeDateTime(made).year));
    });
}

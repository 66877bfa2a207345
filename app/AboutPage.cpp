#include "AboutPage.h"
#include "ui_AboutPage.h"

#include "lib_MainForms.h"
#include "lib_ServiceCall.h"

TAboutPage::TAboutPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TAboutPage>())
{
    m_ui->setupUi(this);
}

TAboutPage::~TAboutPage() = default;

void TAboutPage::ShowVersions()
{
    m_ui->lbZimvaroConfigVer->setText(ConfigVersion);
    GetZimvaroVersionInfo();
}

void TAboutPage::GetZimvaroVersionInfo()
{
    if (CurrentOperator.id == 0)
        return; // not connected: nothing is asked
    TServiceRequest req;
    req.command = "GetVersionInfo";
    RunServiceCommand(window(), this, std::move(req), TRoadVariant::MainWindow, [this](const rapidjson::Value& data) {
        const zj::Value* current = zj::FindMember(data, "current");
        const zj::Value* name = current ? zj::FindMember(*current, "versionName") : nullptr;
        if (name && name->IsString())
            m_ui->lbZimvaroVer->setText(QString::fromUtf8(name->GetString(), name->GetStringLength()));
    });
}

/*
 * Fills two version labels: the program's own from a compile-time constant, and the service's from
 * the answer to "GetVersionInfo", which is requested only while the session reports a connection.
 */
#include "AboutPage.h"
#include "ui_AboutPage.h"

#include "FormTranslation.h"
#include "Session.h"
#include "FormSetup.h"
#include "CommandRoad.h"

#include <stdexcept>

AboutPage::AboutPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::AboutPage>())
{
    m_ui->setupUi(this);
    FormTranslation::attach(this, [this] { m_ui->retranslateUi(this); });
}

AboutPage::~AboutPage() = default;

void AboutPage::showVersions()
{
    m_ui->lbZimvaroConfigVer->setText(ConfigVersion);
    requestVersionInfo();
}

void AboutPage::requestVersionInfo()
{
    if (const Session* s = Session::of(this); !s || !s->isConnected())
        return; // not connected: nothing is asked
    ServiceRequest req;
    req.command = "GetVersionInfo";
    runServiceCommand(window(), this, std::move(req), RoadVariant::MainWindow, [this](const rapidjson::Value& data) {
        const zj::Value* current = zj::findMember(data, "current");
        // The name is looked up in two steps, "current" and then "versionName" inside it, so an
        // answer lacking either member ends in the same error below.
        const zj::Value* name = current ? zj::findMember(*current, "versionName") : nullptr;
        // Without a version name the answer says nothing readable: reported, the label stays as it is.
        if (!name || !name->IsString())
            throw std::runtime_error("no version name in the answer");
        m_ui->lbZimvaroVer->setText(QString::fromUtf8(name->GetString(), name->GetStringLength()));
    });
}

#include "LangPage.h"
#include "ui_LangPage.h"

#include "FormTranslation.h"
#include "InterfaceLanguage.h"
#include "Session.h"
#include "Settings.h"

LangPage::LangPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::LangPage>())
{
    m_ui->setupUi(this);
    // The language in force, shown before the buttons are connected: showing it chooses nothing.
    (InterfaceLanguage::isKazakh() ? m_ui->rbLangKazakh : m_ui->rbLangRussian)->setChecked(true);
    connect(m_ui->rbLangKazakh, &QRadioButton::toggled, this, &LangPage::chooseKazakh);
    connect(m_ui->rbLangRussian, &QRadioButton::toggled, this, &LangPage::chooseRussian);
    FormTranslation::attach(this, [this] { m_ui->retranslateUi(this); });
}

LangPage::~LangPage() = default;

void LangPage::chooseKazakh(bool checked)
{
    if (checked)
        choose(InterfaceLanguage::Kazakh);
}

void LangPage::chooseRussian(bool checked)
{
    if (checked)
        choose(InterfaceLanguage::Russian);
}

void LangPage::choose(const char* code)
{
    if (!InterfaceLanguage::apply(code)) {
        // No translation in this build: the button of the language in force is checked again.
        const QSignalBlocker blockKazakh(m_ui->rbLangKazakh), blockRussian(m_ui->rbLangRussian);
        (InterfaceLanguage::isKazakh() ? m_ui->rbLangKazakh : m_ui->rbLangRussian)->setChecked(true);
        return;
    }
    if (Session* session = Session::of(this)) {
        session->settings().setLanguage(code);
        session->settings().save();
    }
}

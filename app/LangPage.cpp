#include "LangPage.h"
#include "ui_LangPage.h"

TLangPage::TLangPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TLangPage>())
{
    m_ui->setupUi(this);
}

TLangPage::~TLangPage() = default;

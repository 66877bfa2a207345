#include "LangPage.h"
#include "ui_LangPage.h"

LangPage::LangPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::LangPage>())
{
    m_ui->setupUi(this);
}

LangPage::~LangPage() = default;

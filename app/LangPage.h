#pragma once
#include <QWidget>

#include <memory>

namespace Ui { class TLangPage; }

// Interface language choice; Russian is the only language the program speaks so far.
class TLangPage : public QWidget
{
    Q_OBJECT
public:
    explicit TLangPage(QWidget* parent = nullptr);
    ~TLangPage() override;

private:
    std::unique_ptr<Ui::TLangPage> m_ui;
};

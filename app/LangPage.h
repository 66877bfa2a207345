#pragma once
#include <QWidget>

#include <memory>

namespace Ui { class LangPage; }

// Interface language choice; Russian is the only language the program speaks so far.
class LangPage : public QWidget
{
    Q_OBJECT
public:
    explicit LangPage(QWidget* parent = nullptr);
    ~LangPage() override;

private:
    std::unique_ptr<Ui::LangPage> m_ui;
};

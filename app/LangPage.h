#pragma once
#include <QWidget>

#include <memory>

namespace Ui { class LangPage; }

// The interface language: "Қазақша" or "Русский". A choice switches the whole program at once and is kept in
// the settings ("Language").
class LangPage : public QWidget
{
    Q_OBJECT
public:
    explicit LangPage(QWidget* parent = nullptr);
    ~LangPage() override;

private slots:
    void chooseKazakh(bool checked);
    void chooseRussian(bool checked);

private:
    void choose(const char* code);

    std::unique_ptr<Ui::LangPage> m_ui;
};

#pragma once
#include <QWidget>

#include <memory>

namespace Ui { class TAboutPage; }

// The about page: configurator version, service version and the maker.
class TAboutPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* ConfigVersion = "1.0.4";

    explicit TAboutPage(QWidget* parent = nullptr);
    ~TAboutPage() override;

    // Shown when the page is opened: the own version, and the service's when connected.
    void ShowVersions();
    void GetZimvaroVersionInfo();

private:
    std::unique_ptr<Ui::TAboutPage> m_ui;
};

#pragma once
#include <QWidget>

#include <memory>

namespace Ui { class AboutPage; }

// The about page: configurator version, service version and the maker.
class AboutPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* ConfigVersion = ZIMVARO_VERSION; // the project version, set by CMake

    explicit AboutPage(QWidget* parent = nullptr);
    ~AboutPage() override;

    // Shown when the page is opened: the own version, and the service's when connected.
    void showVersions();
    void requestVersionInfo();

private:
    std::unique_ptr<Ui::AboutPage> m_ui;
};

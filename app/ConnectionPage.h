#pragma once
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace Ui { class ConnectionPage; }
class QToolButton;

// The connection page: service address, PIN and the connection check.
class ConnectionPage : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectionPage(QWidget* parent = nullptr);
    ~ConnectionPage() override;

    // Shows host, port and scheme of the settings.
    void loadFromSettings();
    void updateConnectButton();
    // The base address exactly as the fields show it (scheme, host, ":", port, "/"), untrimmed; no value while
    // no scheme is chosen.
    std::optional<std::string> typedServiceAddress() const;

signals:
    // A check was answered and accepted: the operator and the PIN are in place.
    void connectionEstablished();

private slots:
    // Each field of the address is written to the settings as it is edited (not while they are being shown).
    void saveScheme();
    void saveHost();
    void savePort();
    // Asks the service for its operators with the typed PIN; an accepted answer connects.
    void checkConnection();
    void showConnectionSettingsHelp();
    void showPinHelp();

private:
    std::unique_ptr<Ui::ConnectionPage> m_ui;
    QToolButton* m_hostClear = nullptr;
    QToolButton* m_portClear = nullptr;
    QToolButton* m_pinShow = nullptr;
    bool m_loading = false;
};

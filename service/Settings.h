#pragma once
// The user settings kept between runs in "ZimvaroConfig.conf".
#include "CashBoxWarnings.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct TicketFields
{
    uint32_t KKMId = 0;
    int32_t OperationType = -1;
    int32_t TaxationType = -1;
    std::string SectionCode;
};

class Settings
{
public:
    static constexpr const char* FileName = "ZimvaroConfig.conf";

    explicit Settings(std::string fileName);

    // The 8-bit code page the file is written in and read with. A text counts as held by it when decode()
    // gives back exactly what encode() was handed.
    struct CodePage
    {
        std::function<QByteArray(const QString&)> encode;
        std::function<QString(const QByteArray&)> decode;
    };
    // The system's own: its ANSI code page on Windows, the locale's encoding (UTF-8) elsewhere.
    static CodePage systemCodePage();
    // Every Settings starts with the system's code page; tests write and read as another system would.
    void setCodePage(CodePage codePage) { m_codePage = std::move(codePage); }

    // Reads the file; creates it with the current values when it is missing. Never throws, never reports.
    void load();
    // Writes every stored field atomically (temporary file, then rename). Never throws, never reports.
    void save() const;
    // "%s%s:%d/" from scheme, host and port.
    std::string url() const;

    const std::string& host() const { return m_host; }
    void setHost(std::string v) { m_host = std::move(v); }
    int32_t port() const { return m_port; }
    void setPort(int32_t v) { m_port = v; }
    const std::string& httpScheme() const { return m_httpScheme; }
    void setHttpScheme(std::string v) { m_httpScheme = std::move(v); }
    const std::string& pinCode() const { return m_pinCode; }
    void setPinCode(std::string v) { m_pinCode = std::move(v); }
    TicketFields& defaultTicketFields() { return *m_defaultTicketFieldsValue; }
    const TicketFields& defaultTicketFields() const { return *m_defaultTicketFieldsValue; }
    const std::string& printerName() const { return m_printerName; }
    void setPrinterName(std::string v) { m_printerName = std::move(v); }

    // Optional keys, written only when set.
    // Certificates that fail verification are still accepted when their subject name ends with this suffix.
    const std::string& trustedCertSuffix() const { return m_trustedCertSuffix; }
    void setTrustedCertSuffix(std::string v) { m_trustedCertSuffix = std::move(v); }
    // The service's factory-default PIN, quoted in the PIN help text: the file's "ServiceDefaultPin" when set,
    // else the PIN this build was configured with (the CMake cache value ZIMVARO_DEFAULT_SERVICE_PIN).
    const std::string& serviceDefaultPin() const;
    // Sets the file's value; an empty one falls back to the build's PIN and is not written.
    void setServiceDefaultPin(std::string v) { m_serviceDefaultPin = std::move(v); }
    // The build's factory-default PIN, whatever the file says.
    static const std::string& builtInServiceDefaultPin();

    // "ShowCashierPages": true offers the report, money-placement and ticket pages in the navigation (the role
    // rules still apply). Read when present, written back only when it was present.
    bool showCashierPages() const { return m_showCashierPages.value_or(false); }
    const std::optional<bool>& showCashierPagesKey() const { return m_showCashierPages; }
    void setShowCashierPages(std::optional<bool> v) { m_showCashierPages = v; }

    // How long a shift may stay open and a cash box work without the OFD before the service blocks it, and
    // from when the program warns: "ShiftWarningHours", "ShiftLimitHours", "OfflineWarningHours",
    // "OfflineLimitHours" (whole hours, 1..8760). Each is read when present and valid and written back only
    // then; the others keep their defaults (20, 24, 48, 72).
    CashBoxLimits cashBoxLimits() const;
    // Sets the keys: a value equal to its default is written no more than an unset one.
    void setCashBoxLimits(const CashBoxLimits& limits);

    // "Language": the interface language chosen on the language page, "kk" or "ru"; empty (Russian) until one
    // is chosen. Written only once chosen, so that a file an older version reads stays as it knows it.
    const std::string& language() const { return m_language; }
    void setLanguage(std::string v) { m_language = std::move(v); }

    const std::string& filePath() const { return m_fileName; }

private:
    std::string m_host = "127.0.0.1";
    int32_t m_port = 8080;
    std::string m_httpScheme = "http://";
    std::string m_fileName;
    std::string m_pinCode; // memory only
    std::unique_ptr<TicketFields> m_defaultTicketFieldsValue = std::make_unique<TicketFields>();
    std::string m_printerName;
    std::string m_trustedCertSuffix;
    std::string m_serviceDefaultPin; // from the file only; empty when the key is absent
    std::optional<bool> m_showCashierPages; // from the file only; unset when the key is absent
    std::string m_language;                 // from the file or the language page; empty when never chosen
    std::optional<int> m_limitHours[4];      // the four limit keys in the order above; unset when absent
    CodePage m_codePage = systemCodePage();
};

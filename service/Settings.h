#pragma once
// The user settings kept between runs in "ZimvaroConfig.conf".
#include <cstdint>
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

    explicit Settings(std::string AFileName);

    // Reads the file; creates it with the current values when it is missing. Never throws, never reports.
    void LoadSettings();
    // Writes every stored field atomically (temporary file, then rename). Never throws, never reports.
    void SaveSettings() const;
    // "%s%s:%d/" from scheme, host and port.
    std::string URL() const;

    const std::string& Host() const { return FHost; }
    void setHost(std::string v) { FHost = std::move(v); }
    int32_t Port() const { return FPort; }
    void setPort(int32_t v) { FPort = v; }
    const std::string& HTTPScheme() const { return FHTTPScheme; }
    void setHTTPScheme(std::string v) { FHTTPScheme = std::move(v); }
    const std::string& PinCode() const { return FPinCode; }
    void setPinCode(std::string v) { FPinCode = std::move(v); }
    TicketFields& DefaultTicketFieldsValue() { return *FDefaultTicketFieldsValue; }
    const TicketFields& DefaultTicketFieldsValue() const { return *FDefaultTicketFieldsValue; }
    const std::string& PrinterName() const { return FPrinterName; }
    void setPrinterName(std::string v) { FPrinterName = std::move(v); }

    // Optional keys, written only when set.
    // Certificates that fail verification are still accepted when their subject name ends with this suffix.
    const std::string& TrustedCertSuffix() const { return FTrustedCertSuffix; }
    void setTrustedCertSuffix(std::string v) { FTrustedCertSuffix = std::move(v); }
    // The service's factory-default PIN, quoted in the PIN help text: the file's "ServiceDefaultPin" when set,
    // else the PIN this build was configured with (the CMake cache value ZIMVARO_DEFAULT_SERVICE_PIN).
    const std::string& ServiceDefaultPin() const;
    // Sets the file's value; an empty one falls back to the build's PIN and is not written.
    void setServiceDefaultPin(std::string v) { FServiceDefaultPin = std::move(v); }
    // The build's factory-default PIN, whatever the file says.
    static const std::string& BuiltInServiceDefaultPin();

    // "ShowCashierPages": true offers the report, money-placement and ticket pages in the navigation (the role
    // rules still apply). Read when present, written back only when it was present.
    bool ShowCashierPages() const { return FShowCashierPages.value_or(false); }
    const std::optional<bool>& ShowCashierPagesKey() const { return FShowCashierPages; }
    void setShowCashierPages(std::optional<bool> v) { FShowCashierPages = v; }

    const std::string& FilePath() const { return FFileName; }

private:
    std::string FHost = "127.0.0.1";
    int32_t FPort = 8080;
    std::string FHTTPScheme = "http://";
    std::string FFileName;
    std::string FPinCode; // memory only
    std::unique_ptr<TicketFields> FDefaultTicketFieldsValue = std::make_unique<TicketFields>();
    std::string FPrinterName;
    std::string FTrustedCertSuffix;
    std::string FServiceDefaultPin; // from the file only; empty when the key is absent
    std::optional<bool> FShowCashierPages; // from the file only; unset when the key is absent
};

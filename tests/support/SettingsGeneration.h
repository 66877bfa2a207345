#pragma once
// The settings of save number `n` for the kill test: every generation differs in every field and in the
// length of its file, so a file that is neither one generation nor the next one cannot pass for either.
#include "Settings.h"

#include <cstdint>
#include <string>

inline void applySettingsGeneration(Settings& s, uint32_t n)
{
    s.setHost("host-" + std::to_string(n) + "." + std::string((n * 37) % 300, 'h') + ".local");
    s.setPort(static_cast<int32_t>(1000 + n % 60000));
    s.setHttpScheme(n % 2 ? "https://" : "http://");
    std::string printer;
    for (uint32_t i = 0; i < (n * 13) % 90; ++i)
        printer += "Принтер ";
    s.setPrinterName(printer + std::to_string(n));
    s.defaultTicketFields().KKMId = n;
    s.defaultTicketFields().OperationType = static_cast<int32_t>(n % 4);
    s.defaultTicketFields().TaxationType = static_cast<int32_t>(n % 3);
    s.defaultTicketFields().SectionCode = std::string(n % 50, '7');
    s.setShowCashierPages(n % 3 == 0 ? std::nullopt : std::optional<bool>(n % 3 == 1));
}

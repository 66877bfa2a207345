// The settings file with arbitrary content: Settings::load, then a save and a second load.
//
// Invariants: loading never crashes and never writes an existing file; whatever was loaded (all of it, part
// of it, or nothing) is saved as a JSON object that a fresh Settings object loads to the very same values.
#include "FuzzCheck.h"

#include "Settings.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <filesystem>
#include <unistd.h>

namespace {

std::string g_path;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f);
    FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);
}

bool same(const Settings& a, const Settings& b)
{
    const TicketFields& x = a.defaultTicketFields();
    const TicketFields& y = b.defaultTicketFields();
    return a.host() == b.host() && a.port() == b.port() && a.httpScheme() == b.httpScheme() &&
           a.printerName() == b.printerName() && a.trustedCertSuffix() == b.trustedCertSuffix() &&
           a.serviceDefaultPin() == b.serviceDefaultPin() && a.showCashierPagesKey() == b.showCashierPagesKey() &&
           x.KKMId == y.KKMId && x.OperationType == y.OperationType && x.TaxationType == y.TaxationType &&
           x.SectionCode == y.SectionCode && a.url() == b.url();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A memory file system when there is one: every input is written, saved and read back.
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = base + "/zimvaro-fuzz-settings-XXXXXX";
    FUZZ_CHECK(mkdtemp(dir.data()));
    g_path = dir + "/" + Settings::FileName;
    static const std::string made = dir;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeFile(g_path, data, size);

    Settings loaded(g_path);
    loaded.setPinCode("4321");
    loaded.load();
    // Loading an existing file leaves it as it was.
    const std::string after = readFile(g_path);
    FUZZ_CHECK(after == std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(loaded.pinCode() == "4321");

    loaded.save();
    const std::string saved = readFile(g_path);
    rapidjson::Document d;
    d.Parse(saved.data(), saved.size());
    FUZZ_CHECK(!d.HasParseError() && d.IsObject());
    FUZZ_CHECK(saved.find("4321") == std::string::npos || after.find("4321") != std::string::npos);

    // A lone surrogate escape (\ude00) loads as bytes that are no UTF-8 and is saved as U+FFFD: the first
    // save may normalise such text once; from then on save and load agree exactly.
    Settings again(g_path);
    again.load();
    again.save();
    Settings third(g_path);
    third.load();
    FUZZ_CHECK(same(again, third));
    return 0;
}

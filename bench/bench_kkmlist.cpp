// Reads a GetKKMList answer of 10,000 cash boxes through the record mapping, writes it back, and compares
// the times with a plain DOM parse of the same text.
#include "CashBoxRecords.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Fills n records and serialises them with the same mapping that is timed later. The outer object
// is glued on by hand, and main compares against this exact text, so both places must spell it
// alike.
std::string makeAnswer(int n)
{
    std::vector<TKKMObject> list(n);
    for (int i = 0; i < n; ++i) {
        TKKMObject& k = list[i];
        k.ofd_id = 100000 + i;
        k.ofd_token = 90000000 + i * 7;
        k.ofd_uid = "76A41602F148468EA85FA0ECBA8B4BBB";
        k.local_name = "Касса №" + std::to_string(i) + " (зал)";
        k.use_software_vpn = i % 3 == 0;
        k.printer = {i % 5, "Принтер чеков", TPrinterType::ptCOM};
        k.vat_certificate = {"60001", std::to_string(1000000 + i), i % 2 == 0};
        k.bindings = {i, i + 1};
        k.custom_data = FreeObject::withString({}, "AdvertisingText", "Спасибо за покупку!\r\nЖдём вас снова");
        k.ID = i + 1;
        k.ads_info = {{{TTicketAdTypeEnum::TICKET_AD_ORG, 3}, "Скидки каждый вторник"}};
        k.shift_state = i % 2 ? TShiftState::ssOpened : TShiftState::ssClosed;
        // The remainders keep minute, second and millisecond in range for any index: i = 61 gives
        // 1, 1 and 61.
        tryEncodeDateTime({2026, 12, 15, 9, i % 60, i % 60, i % 1000}, k.shift_open_date);
        k.fr_shift_number = 100 + i % 50;
        k.shift_document_number = i % 300;
        k.start_shift_non_nullable_sums = {1500.5, 0, 1234567.89, 1000};
        k.non_nullable_sums = {1500.5, 0, 1250000.25 + i, 1000};
        // The LL suffixes keep the sum in 64 bits, as the base alone exceeds a 32-bit int; i = 3
        // gives "SWK00125000003000".
        k.vendor_id = "SWK00" + std::to_string(125000000000LL + i * 1000LL);
        k.cash_sum = *Currency::parse("15234.75");
        k.revenue = *Currency::parse("98765.4321");
        k.reg_info.org = {"ТОО \"Астана Маркет\"", "г. Астана, пр. Мангилик Ел, 55", "190840012345", 2, "47111", 1};
        k.reg_info.pos = {"Магазин №" + std::to_string(i % 40), "г. Астана, ул. Кенесары, 12"};
        k.reg_info.kkm = {"1", std::to_string(i), "0101" + std::to_string(20000000 + i), "SN" + std::to_string(i),
                          std::to_string(i)};
    }
    return "{\"response_code\":0,\"response_data\":" + zj::toJson(list) + "}";
}

// Keeps the fastest run, since interruptions by other work can only lengthen one. With runs at 0
// or below nothing is called and 1e300 comes back.
template <class F>
double bestMs(int runs, F&& f)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    const std::string text = makeAnswer(n);
    // Collects a size from each run and feeds the exit code, so the compiler can't drop the
    // measured work as unused.
    size_t sink = 0;

    // The document is created and destroyed inside the lambda, so its allocation and release count
    // here as they do in the read below, and cancel out in the subtraction.
    const double parse = bestMs(runs, [&] {
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
        sink += d["response_data"].Size();
    });
    // Outlives the timed runs because the write step serialises what the last read left here;
    // reading must come first.
    std::vector<TKKMObject> list;
    const double read = bestMs(runs, [&] {
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
        zj::readValue(d["response_data"], list);
        sink += list.size();
    });
    // A difference of two separate minima, so noise can shift it: 65 ms read less 40 ms parse
    // gives 25 ms.
    const double readOnly = read - parse;
    std::string out;
    const double write = bestMs(runs, [&] {
        out = zj::toJson(list);
        sink += out.size();
    });
    // Byte-for-byte check of the last output. A value lost in reading shows up, but a field the
    // writer omits is absent from both texts and goes unnoticed.
    const bool same = ("{\"response_code\":0,\"response_data\":" + out + "}") == text;

    std::printf("cash boxes: %d, answer: %.1f MiB, best of %d runs\n", n, text.size() / 1048576.0, runs);
    std::printf("plain RapidJSON parse        : %8.1f ms\n", parse);
    std::printf("parse + map into records     : %8.1f ms (%.2fx the plain parse)\n", read, read / parse);
    std::printf("  of which mapping alone     : %8.1f ms\n", readOnly);
    std::printf("write records back to JSON   : %8.1f ms (%.2fx the plain parse)\n", write, write / parse);
    std::printf("round trip identical         : %s\n", same ? "yes" : "NO");
    // Converts to exit code 0 when the texts match and 1 when they differ.
    return sink == 0 || !same;
}

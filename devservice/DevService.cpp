/*
 * Answers the commands of a cash register service from records held in memory: cash boxes, OFDs,
 * operators and printed documents. `handle` parses the body, takes the mutex, looks the command up
 * in a table, checks PIN and role and runs the handler, which thus works under the lock from start
 * to end. Handlers that book money or print a report check the request first, then open the shift,
 * change the sums and take a document number. The JSON text of each cash box is cached beside its
 * record, so a change to a box must be followed by `cashBoxChanged` and then `persist`, which
 * writes the whole state. Documents stay in a map for reprints and are not part of the state file.
 */
#include "DevService.h"
#include "JsonMapping.h"
#include "VatRates.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

namespace {

// Error codes of the service catalogue used here.
enum Code : int {
    // These numbers go out as `response_code`, so clients see them and they cannot be renumbered
    // freely. Success is a plain 0 and has no name here.
    rcInvalidFields = 2,
    rcMethodNotFound = 3,
    rcAccessCodeUsed = 12,
    rcOperatorSave = 13,
    rcOperatorDelete = 16,
    rcOperationFailed = 29,
    rcInvalidReportType = 34,
    rcTransactionNotFound = 43,
    rcItemsEmpty = 45,
    rcQuantityNegative = 47,
    rcUnknownItemType = 50,
    rcMoneyNegative = 53,
    rcCardAboveTotal = 55,
    rcPaidNegative = 56,
    rcPaidLessThanTotal = 57,
    rcNotEnoughCash = 58,
    rcDiscountAboveTotal = 59,
    rcInvalidKKM = 61,
    rcTotalNegative = 54,
    rcTaxationTypeIncorrect = 60,
    rcDiscountNegative = 63,
    rcMarkupNegative = 64,
    rcDiscountAndMarkup = 65,
    rcMeasureUnitEmpty = 81,
    rcSectionEmpty = 82,
    rcTaxPercentTwice = 89,
    rcAccessDenied = 71,
    rcSourceDeserialization = 73,
    rcShiftNotClosed = 76,
    rcInvalidOfdUid = 78,
    // The same number is also passed as the HTTP status when `handle` refuses a PIN.
    rcInvalidPin = 403,
};

std::string moneyText(Currency c) { return formatMoney(c); }

std::string quote(const std::string& s)
{
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    // The length is passed, so a zero byte inside `s` is escaped instead of ending the text. The
    // buffer then holds no raw zero byte and can be read as a C string below.
    w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    return b.GetString();
}

// A missing member, one of another type and an empty string all give the same empty result.
// Callers build on that: an empty PIN matches nobody, and an empty uid means no filter.
std::string stringAt(const zj::Value& o, const char* key)
{
    const zj::Value* v = zj::findMember(o, key);
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

int64_t msSince2021Now()
{
    using namespace std::chrono;
    // The system clock counts in UTC, so the result does not shift with the local time zone,
    // unlike the dates taken from `nowLocal`.
    const int64_t unixMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return unixMs - 1609459200000LL; // 2021-01-01T00:00:00Z
}

const char* operationName(TOperationTypeEnum op)
{
    switch (op) {
    case TOperationTypeEnum::OPERATION_BUY: return "ПОКУПКА";
    case TOperationTypeEnum::OPERATION_BUY_RETURN: return "ВОЗВРАТ ПОКУПКИ";
    case TOperationTypeEnum::OPERATION_SELL: return "ПРОДАЖА";
    case TOperationTypeEnum::OPERATION_SELL_RETURN: return "ВОЗВРАТ ПРОДАЖИ";
    }
    // A value outside the enumeration ends here. The text is empty rather than null because the
    // caller appends it to a string.
    return "";
}

const char* paymentName(TPaymentTypeEnum t)
{
    switch (t) {
    case TPaymentTypeEnum::PAYMENT_CASH: return "Наличные";
    case TPaymentTypeEnum::PAYMENT_CARD: return "Банковская карта";
    case TPaymentTypeEnum::PAYMENT_CREDIT: return "Кредит";
    case TPaymentTypeEnum::PAYMENT_TARE: return "Тара";
    case TPaymentTypeEnum::PAYMENT_MOBILE: return "Мобильный платёж";
    }
    // `TradeOperation` does not check the payment type against this list, so a type not named
    // above is printed with an empty label.
    return "";
}

// Money flows into the drawer on a sale and on a purchase return, out of it otherwise.
int cashDirection(TOperationTypeEnum op)
{
    // The sign is multiplied into both cash and revenue: a sale of 500 paid in cash adds 500 to
    // each, the return of that sale takes 500 from each.
    return op == TOperationTypeEnum::OPERATION_SELL || op == TOperationTypeEnum::OPERATION_BUY_RETURN ? 1 : -1;
}


} // namespace

// Wraps a value that is already JSON in the answer's envelope. `dataJson` goes in verbatim, so
// plain text must pass through `quote` first. Code 3 without data gives {"response_code":3}.
DevReply jsonReply(int responseCode, const std::string& dataJson, int status)
{
    DevReply r;
    r.status = status;
    r.responseCode = responseCode;
    // One allocation for an answer that may run to megabytes.
    const std::string head = "{\"response_code\":" + std::to_string(responseCode);
    // The 20 covers what is added around the data: 17 characters of the member name with its
    // punctuation and 1 closing brace, 18 in all.
    r.body.reserve(head.size() + dataJson.size() + 20);
    r.body += head;
    // Empty data leaves the member out altogether. This is also what a client sees when `toJson`
    // had no JSON form for the value.
    if (!dataJson.empty()) {
        r.body += ",\"response_data\":";
        r.body += dataJson;
    }
    r.body += "}";
    return r;
}

// Serves both the data file and the state file. A section that is absent leaves the list in memory
// as it was, so a file loaded later may carry just some of the sections.
bool DevService::loadSeed(const std::string& json, std::string& error)
{
    rapidjson::Document d;
    zj::parseDocument(d, json);
    if (d.HasParseError() || !d.IsObject()) {
        error = "the data file is not a JSON object";
        return false;
    }
    std::lock_guard lock(m_mutex);
    if (auto v = zj::findMember(d, "ofds"))
        zj::readValue(*v, m_ofds);
    if (auto v = zj::findMember(d, "cash_boxes"))
        zj::readValue(*v, m_kkms);
    if (auto v = zj::findMember(d, "operators"))
        zj::readValue(*v, m_operators);
    if (auto v = zj::findMember(d, "version"); v && v->IsString())
        m_version = v->GetString();
    // Must come after the cash boxes are read: the cached texts are matched to the records by
    // index.
    writeAllCashBoxTexts();
    // Tested on the state in memory and not on the file, so a file without operators passes if an
    // earlier load supplied them. Without any operator, no command that needs a PIN could be sent.
    if (m_operators.empty()) {
        error = "the data file holds no operators";
        return false;
    }
    return true;
}

// An empty path turns off both loading and saving.
void DevService::setStateFile(const std::string& path) { m_stateFile = path; }

bool DevService::loadStateFile(std::string& error)
{
    // No state file yet is the normal first start: it counts as success and what is already loaded
    // stays.
    if (m_stateFile.empty() || !std::filesystem::exists(m_stateFile))
        return true;
    std::ifstream f(m_stateFile, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return loadSeed(ss.str(), error);
}

// Rebuilds the cache from nothing. From here on `m_kkmText[i]` is the text of `m_kkms[i]`, and
// whatever adds, removes or changes a record has to keep the two lists in step.
void DevService::writeAllCashBoxTexts()
{
    m_kkmText.clear();
    m_kkmText.reserve(m_kkms.size());
    for (const TKKMObject& k : m_kkms)
        m_kkmText.push_back(zj::toJson(k));
}

// `k` must be the element inside `m_kkms`, never a copy, because its index is worked out from its
// address: the third element lies 2 past the start, so text 2 is rewritten.
void DevService::cashBoxChanged(const TKKMObject& k)
{
    const auto i = static_cast<size_t>(&k - m_kkms.data());
    // Makes room for the text of a box that `SaveKKM` has just appended; for a known box the size
    // stays the same.
    m_kkmText.resize(m_kkms.size());
    m_kkmText[i] = zj::toJson(k);
}

// Joins the texts of the boxes that `take` accepts into a JSON array between `before` and `after`.
// The first pass measures and the second copies, so the string is allocated once; `take` must
// answer alike in both. No accepted box gives `[]`, so an entirely empty result can only mean that
// a box has no JSON text.
template <class Take>
std::string DevService::cashBoxArray(Take take, std::string_view before, std::string_view after) const
{
    // The 2 is for the brackets, and each text counts one more for its comma. Two texts of 10 and
    // 20 bytes reserve 2 + 11 + 21 = 34 and use 33.
    size_t size = before.size() + 2 + after.size();
    for (size_t i = 0; i < m_kkms.size(); ++i)
        if (take(m_kkms[i])) {
            if (m_kkmText[i].empty()) // toJson's sign of a value without a JSON form
                return {};
            size += m_kkmText[i].size() + 1;
        }
    std::string out;
    out.reserve(size);
    out += before;
    out += '[';
    bool first = true;
    for (size_t i = 0; i < m_kkms.size(); ++i)
        if (take(m_kkms[i])) {
            if (!first)
                out += ',';
            first = false;
            out += m_kkmText[i];
        }
    out += ']';
    out += after;
    return out;
}

// The entry for callers that do not hold the mutex. Code already under the lock has to use
// `stateText`, or it would try to take the same mutex twice.
std::string DevService::stateJson() const
{
    std::lock_guard lock(m_mutex);
    return stateText().value_or(std::string());
}

std::optional<std::string> DevService::stateText() const
{
    const std::string kkms = cashBoxArray([](const TKKMObject&) { return true; });
    const std::string ofds = zj::toJson(m_ofds), operators = zj::toJson(m_operators);
    // One value without a JSON form gives up the whole state, so that a partial one never reaches
    // the file. Having no cash boxes is not such a case, as that gives `[]`.
    if (kkms.empty() || ofds.empty() || operators.empty())
        return std::nullopt;
    // The keys are those that `loadSeed` looks for, so both places must change together or a
    // section would be silently skipped on the next start.
    return "{\"version\":" + quote(m_version) + ",\"ofds\":" + ofds + ",\"cash_boxes\":" + kkms +
           ",\"operators\":" + operators + "}";
}

// Runs with the mutex held by the caller. A failure is reported on stderr only: the command still
// succeeds, and the file stays behind the memory until a later write works.
void DevService::persist()
{
    if (m_stateFile.empty())
        return;
    // The state file is always whole, the old one or the new one: the new state goes into a temporary file in
    // the same folder, which then replaces the old in one rename (on Windows too: std::filesystem renames over
    // an existing file there with MoveFileExW and MOVEFILE_REPLACE_EXISTING). A process killed meanwhile
    // leaves at most that temporary file, which the next write starts afresh. What the system has not yet
    // written to the disk is lost in a power cut; for a stand-in service that is accepted.
    namespace fs = std::filesystem;
    // The text is complete before a file is touched, so a state that cannot be written leaves the
    // old file as it is.
    const std::optional<std::string> text = stateText();
    if (!text) {
        std::fprintf(stderr, "state not written: a value in it has no JSON form\n");
        return;
    }
    const fs::path target(m_stateFile);
    fs::path tmp = target;
    tmp += ".tmp";
    std::error_code ec;
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(text->data(), static_cast<std::streamsize>(text->size()));
        // Closing flushes the buffer, so an error that shows up late, such as a full disk, is
        // caught by the test below. Windows also needs the file closed before the rename.
        f.close();
        if (!f) {
            std::fprintf(stderr, "state not written: cannot write %s\n", tmp.string().c_str());
            fs::remove(tmp, ec);
            return;
        }
    }
    // Windows refuses the rename while another program (a virus scanner, an editor) holds the old file open
    // without sharing its deletion; such a hold is usually short.
    for (int attempt = 0;; ++attempt) {
        fs::rename(tmp, target, ec);
        if (!ec)
            return;
        // Attempts count from 0: eleven tries with ten pauses of 20 ms, so about 200 ms in the
        // worst case. The caller's lock is held meanwhile, and other commands wait.
        if (attempt == 10)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "state not written: cannot replace %s: %s\n", m_stateFile.c_str(), ec.message().c_str());
    // Comes after the message because it overwrites `ec`, which holds the reason of the failed
    // rename.
    fs::remove(tmp, ec);
}

// Sets the times of a cash box directly, without waiting for them to pass. An absent argument
// leaves its part alone; an unknown box gives false and changes nothing.
bool DevService::setCashBoxClock(uint32_t ofdId, std::optional<DateTime> shiftOpened,
                                 std::optional<DateTime> offlineSince)
{
    std::lock_guard lock(m_mutex);
    TKKMObject* k = findKkm(ofdId);
    if (!k)
        return false;
    if (shiftOpened) {
        // Opening comes first because it stamps the current time as the start of the shift, which
        // would otherwise overwrite the requested one. In a shift already open just the date
        // moves.
        openShiftIfClosed(*k);
        k->shift_open_date = *shiftOpened;
    }
    if (offlineSince) {
        // A zero date means back online: the start of the offline period is kept and its end
        // becomes the present moment.
        k->is_offline = !offlineSince->isZero();
        if (k->is_offline)
            k->offline_start_date = *offlineSince;
        else
            k->offline_end_date = nowLocal();
    }
    cashBoxChanged(*k);
    persist();
    return true;
}

// The pointer leads into `m_kkms`, so adding or erasing a box makes it invalid. Null when no box
// has this number.
TKKMObject* DevService::findKkm(uint32_t ofdId)
{
    auto it = std::find_if(m_kkms.begin(), m_kkms.end(), [&](const TKKMObject& k) { return k.ofd_id == ofdId; });
    return it == m_kkms.end() ? nullptr : &*it;
}

// Null for an unknown uid. `SaveKKM` refuses such a uid, but `loadSeed` does not compare the boxes
// with the OFD list, so users of a stored uid must allow for null.
const TOfdRecord* DevService::findOfd(const std::string& uid) const
{
    auto it = std::find_if(m_ofds.begin(), m_ofds.end(), [&](const TOfdRecord& o) { return o.uid == uid; });
    return it == m_ofds.end() ? nullptr : &*it;
}

bool DevService::mayUse(const Caller& c, const TKKMObject& k) const
{
    // Bindings hold the service's own `ID` of a box, not the `ofd_id` that requests carry. An
    // operator without bindings who is not an administrator can use no box at all.
    return c.admin() || std::find(c.op.bindings.begin(), c.op.bindings.end(), k.ID) != c.op.bindings.end();
}

// Every command the service knows, with who may send it; the order is that of the checks in `Handle`.
const DevService::Command DevService::Commands[] = {
    {"GetVersionInfo", Access::Anyone, &DevService::GetVersionInfo},
    {"GetOperatorList", Access::Operator, &DevService::GetOperatorList},
    {"GetKKMList", Access::Operator, &DevService::GetKKMList},
    {"GetOFDList", Access::Operator, &DevService::GetOFDList},
    {"TradeOperation", Access::Operator, &DevService::TradeOperation},
    {"MoneyPlacement", Access::Operator, &DevService::MoneyPlacement},
    {"ZXReport", Access::Operator, &DevService::ZXReport},
    {"GetDocumentImage", Access::Operator, &DevService::GetDocumentImage},
    // Managing cash boxes and operators is for administrators only.
    {"SaveKKM", Access::Administrator, &DevService::SaveKKM},
    {"DeleteKKM", Access::Administrator, &DevService::DeleteKKM},
    {"GetVendorId", Access::Administrator, &DevService::GetVendorId},
    {"SaveOperator", Access::Administrator, &DevService::SaveOperator},
    {"DeleteOperator", Access::Administrator, &DevService::DeleteOperator},
};

DevReply DevService::handle(const std::string& command, const std::string& body)
{
    // The body is read once here; handlers take their requests from this document.
    rapidjson::Document d;
    // Parsed before the lock is taken, so a large body does not hold up other requests.
    zj::parseDocument(d, body);
    if (d.HasParseError() || !d.IsObject())
        return jsonReply(rcSourceDeserialization, {}, 400);

    std::lock_guard lock(m_mutex);
    const auto cmd = std::find_if(std::begin(Commands), std::end(Commands),
                                  [&](const Command& k) { return command == k.name; });
    // Comes before the PIN check: an unknown command is answered 404 whatever PIN was sent.
    if (cmd == std::end(Commands))
        return jsonReply(rcMethodNotFound, {}, 404);
    // These commands run with an empty caller, so a handler listed for anyone must not rely on
    // `call.caller`.
    if (cmd->access == Access::Anyone) {
        const Caller nobody{};
        return (this->*cmd->run)({nobody, d});
    }

    const std::string pin = stringAt(d, "pin");
    // An empty PIN never matches. Without that test, a request lacking a PIN would pass as an
    // operator stored without one.
    auto op = std::find_if(m_operators.begin(), m_operators.end(),
                           [&](const TKKMOperator& o) { return !pin.empty() && o.access_pin == pin; });
    if (op == m_operators.end())
        return jsonReply(rcInvalidPin, {}, 403);
    const Caller c{*op};
    // The role is checked here and nowhere in the handlers of the administrator commands, so a
    // wrong entry in the table opens a command to every operator.
    if (cmd->access == Access::Administrator && !c.admin())
        return jsonReply(rcAccessDenied);
    return (this->*cmd->run)({c, d});
}

// The common start of the commands on one cash box. No value returned means go on, with `request`
// filled and `kkm` set; a value is the refusal, to be returned as it stands. The two statuses let
// a command answer with its own HTTP codes, as `GetDocumentImage` does with 404 and 403.
template <class Request>
std::optional<DevReply> DevService::openCashBox(const Call& call, Request& request, TKKMObject*& kkm,
                                                int notFoundStatus, int deniedStatus)
{
    zj::readValue(call.body, request);
    kkm = findKkm(request.kkm_ofd_id);
    if (!kkm)
        return jsonReply(rcInvalidKKM, {}, notFoundStatus);
    if (!mayUse(call.caller, *kkm))
        return jsonReply(rcAccessDenied, {}, deniedStatus);
    return std::nullopt;
}

DevReply DevService::GetVersionInfo(const Call&)
{
    return jsonReply(0, "{\"current\":{\"versionName\":" + quote(m_version) + "}}");
}

DevReply DevService::GetOperatorList(const Call& call)
{
    const Caller& c = call.caller;
    // The caller comes first: the configurator takes element 0 as the connected operator.
    std::vector<TKKMOperator> list{c.op};
    // An operator who is no administrator sees just their own record. The loop skips the caller,
    // who is already the first element.
    if (c.admin())
        for (const auto& o : m_operators)
            if (o.id != c.op.id)
                list.push_back(o);
    return jsonReply(0, zj::toJson(list));
}

DevReply DevService::GetKKMList(const Call& call)
{
    // Joined from the cash boxes' texts straight into the answer: no record is copied or written anew, and the
    // megabytes of text are copied once.
    static constexpr std::string_view head = "{\"response_code\":0,\"response_data\":";
    const Caller& c = call.caller;
    DevReply r;
    // The envelope is written out by hand here, so it must stay the same as the one `jsonReply`
    // builds. A caller bound to no box gets an empty array.
    r.body = cashBoxArray([&](const TKKMObject& k) { return mayUse(c, k); }, head, "}");
    // An empty body means that a box had no JSON text; the answer is then code 0 without data.
    return r.body.empty() ? jsonReply(0) : r;
}

DevReply DevService::GetOFDList(const Call& call)
{
    const std::string uid = stringAt(call.body, "uid");
    std::vector<TOfdRecord> list;
    // Without a uid the whole list is sent. An unknown uid gives an empty array and not an error.
    for (const auto& o : m_ofds)
        if (uid.empty() || o.uid == uid)
            list.push_back(o);
    return jsonReply(0, zj::toJson(list));
}

// Creates or updates a cash box, chosen by `ofd_id`. Both checks stand before the first change, so
// a refused request leaves no half-made box.
DevReply DevService::SaveKKM(const Call& call)
{
    TKKMRequest req;
    zj::readValue(call.body, req);
    if (req.ofd_id == 0)
        return jsonReply(rcInvalidKKM);
    if (!findOfd(req.ofd_uid))
        return jsonReply(rcInvalidOfdUid);
    TKKMObject* k = findKkm(req.ofd_id);
    if (!k) {
        // A cash box new to the service: registration data come from its OFD, here made up.
        TKKMObject n;
        n.ofd_id = req.ofd_id;
        // The new ID is one above the highest in use: 1, 2 and 5 give 6. The ID of a deleted last
        // box can therefore come back, so `DeleteKKM` has to take it out of the operators'
        // bindings.
        int maxId = 0;
        for (const auto& x : m_kkms)
            maxId = std::max(maxId, x.ID);
        n.ID = maxId + 1;
        // Cannot be null: the uid was looked up above, under the same lock.
        const TOfdRecord* ofd = findOfd(req.ofd_uid);
        n.vendor_id = makeVendorId(ofd->vendorIdPrefix, msSince2021Now());
        n.reg_info.org = {"ИП \"Новая точка\"", "г. Алматы, ул. Толе би, 101", "870412300456", 2, "47190", 0};
        n.reg_info.pos = {"Новая точка", "г. Алматы, ул. Толе би, 101"};
        // The numbers derive from the two IDs, so they differ from box to box: ID 6 gives the
        // registration number 010130000006.
        n.reg_info.kkm = {"1", "1", "0101" + std::to_string(30000000 + n.ID), "ZN" + std::to_string(n.ofd_id),
                          std::to_string(n.ofd_id)};
        m_kkms.push_back(n);
        // Taken after the insertion, which may move the records. It has to be the stored element
        // and not `n`, since `cashBoxChanged` needs its address.
        k = &m_kkms.back();
    }
    // Only the configurable part changes; shift, sums and registration data are the service's own.
    k->ofd_token = req.ofd_token;
    k->ofd_uid = req.ofd_uid;
    k->local_name = req.local_name;
    k->use_software_vpn = req.use_software_vpn;
    k->printer = req.printer;
    k->auto_withdraw_money = req.auto_withdraw_money;
    k->vat_certificate = req.vat_certificate;
    k->custom_data = req.custom_data;
    // `mayUse` reads the bindings of the operator and not these, so saving them here does not by
    // itself give anyone access to the box.
    k->bindings = req.bindings;
    cashBoxChanged(*k);
    persist();
    return jsonReply(0);
}

DevReply DevService::DeleteKKM(const Call& call)
{
    // Just the `ofd_id` of the record sent is used; the rest is ignored.
    const TKKMObject sent = TKKMObject::fromJson(call.body);
    TKKMObject* k = findKkm(sent.ofd_id);
    if (!k)
        return jsonReply(rcInvalidKKM);
    // An open shift must first be closed by a Z report, otherwise its sums would vanish without
    // one.
    if (k->shift_state == TShiftState::ssOpened)
        return jsonReply(rcShiftNotClosed);
    // Copied before the erasure, after which `k` points to the next box or past the end.
    const int32_t id = k->ID;
    // One index for both lists: erasing from just one would give every later box the text of its
    // neighbour.
    const auto index = k - m_kkms.data();
    m_kkms.erase(m_kkms.begin() + index);
    m_kkmText.erase(m_kkmText.begin() + index);
    for (auto& o : m_operators)
        o.bindings.erase(std::remove(o.bindings.begin(), o.bindings.end(), id), o.bindings.end());
    persist();
    return jsonReply(0);
}

DevReply DevService::GetVendorId(const Call& call)
{
    const TOfdRecord* ofd = findOfd(stringAt(call.body, "ofd_uid"));
    if (!ofd)
        return jsonReply(rcInvalidOfdUid);
    const int64_t ms = msSince2021Now();
    const std::string vendorId = makeVendorId(ofd->vendorIdPrefix, ms);
    // Decoded from the number just made rather than from `ms`, so the two fields of the answer
    // agree. Nothing is stored: the number is kept only if `SaveKKM` creates a box, which makes
    // its own.
    const DateTime made = manufactureDateFromVendorId(vendorId);
    return jsonReply(0, "{\"vendor_id\":" + quote(vendorId) + ",\"manufacture_date\":" +
                            quote(dateTimeToIso(made, false)) + "}");
}

// An id of 0 creates an operator, any other replaces the one stored. The PIN and e-mail check
// passes over the record with the same id, so an operator can be saved again with an unchanged
// PIN.
DevReply DevService::SaveOperator(const Call& call)
{
    const Caller& c = call.caller;
    TKKMOperator op;
    zj::readValue(call.body, op);
    if (op.name.empty() || op.access_pin.empty() || op.role == TKKMOperatorRole::lrUnknown ||
        static_cast<int>(op.role) > 3)
        return jsonReply(rcInvalidFields);
    // A binding to a box that does not exist is refused. Otherwise it would start to apply once a
    // new box received that ID.
    for (int64_t b : op.bindings)
        if (std::none_of(m_kkms.begin(), m_kkms.end(), [&](const TKKMObject& k) { return k.ID == b; }))
            return jsonReply(72); // kkm_invalid_bindings
    // A PIN, or an e-mail, belongs to one operator only.
    for (const auto& o : m_operators)
        if (o.id != op.id && (o.access_pin == op.access_pin || (!op.email.empty() && o.email == op.email)))
            return jsonReply(rcAccessCodeUsed);
    // Numbered one above the highest id. An `owner_id` sent along is kept; 0 is replaced by the
    // caller's id.
    if (op.id == 0) {
        uint32_t maxId = 0;
        for (const auto& o : m_operators)
            maxId = std::max(maxId, o.id);
        op.id = maxId + 1;
        if (op.owner_id == 0)
            op.owner_id = c.op.id; // who created it owns it
        m_operators.push_back(op);
    } else {
        auto it = std::find_if(m_operators.begin(), m_operators.end(), [&](auto& o) { return o.id == op.id; });
        if (it == m_operators.end())
            return jsonReply(rcOperatorSave);
        // The record is stored as sent, every field of it: what the caller leaves out is gone.
        *it = op;
    }
    persist();
    // The record is sent back because it may hold an id and an owner assigned here.
    return jsonReply(0, zj::toJson(op));
}

DevReply DevService::DeleteOperator(const Call& call)
{
    const Caller& c = call.caller;
    TKKMOperator op;
    zj::readValue(call.body, op);
    auto it = std::find_if(m_operators.begin(), m_operators.end(), [&](auto& o) { return o.id == op.id; });
    if (it == m_operators.end())
        return jsonReply(rcOperatorDelete);
    // The caller has passed the administrator check, so sparing them means a deletion always
    // leaves at least one administrator.
    if (it->id == c.op.id) // nobody removes their own access
        return jsonReply(rcOperatorDelete);
    m_operators.erase(it);
    persist();
    return jsonReply(0);
}

// To be called after all checks, as a refused request must not open a shift, and before
// `nextDocument` and `documentHeader`, which use the numbers set here. After shift 7 it opens
// shift 8, whose first document is number 1. The cash in the drawer carries over.
void DevService::openShiftIfClosed(TKKMObject& k)
{
    if (k.shift_state == TShiftState::ssOpened)
        return;
    k.shift_state = TShiftState::ssOpened;
    k.fr_shift_number += 1;
    k.shift_document_number = 0;
    k.shift_open_date = nowLocal();
    // A snapshot for the reports, which print the sums at the start of the shift beside the
    // current ones.
    k.start_shift_non_nullable_sums = k.non_nullable_sums;
    k.revenue = Currency{};
}

// Counts from 1 within a shift. Together with the box and the shift number it forms the key under
// which the document is stored.
int DevService::nextDocument(TKKMObject& k)
{
    k.shift_document_number += 1;
    return static_cast<int>(k.shift_document_number);
}

// The lines common to tickets, cash movements and reports. It reads the shift number from the box,
// so the shift must be open by then.
std::vector<DocLine> DevService::documentHeader(const TKKMObject& k, const std::string& title, int doc,
                                          const Caller& c) const
{
    const DateTimeParts p = decodeDateTime(nowLocal());
    // The text takes 19 characters and its closing zero, as in 05.03.2024 09:07:00.
    char when[32];
    std::snprintf(when, sizeof when, "%02d.%02d.%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour, p.minute,
                  p.second);
    std::vector<DocLine> l;
    l.push_back({k.reg_info.org.title, "", DocLine::Center});
    l.push_back({"БИН " + k.reg_info.org.inn, "", DocLine::Center});
    l.push_back({k.reg_info.pos.title, "", DocLine::Center});
    l.push_back({k.reg_info.pos.address, "", DocLine::Center});
    l.push_back({"", "", DocLine::Separator});
    l.push_back({title, "", DocLine::Title});
    l.push_back({"Смена №" + std::to_string(k.fr_shift_number), "Документ №" + std::to_string(doc)});
    l.push_back({"Дата и время", when});
    l.push_back({"РНМ", k.reg_info.kkm.fns_kkm_id});
    l.push_back({"ЗНМ", k.vendor_id});
    l.push_back({"Кассир", c.op.name});
    l.push_back({"", "", DocLine::Separator});
    return l;
}

namespace {
// A list of VAT entries for an amount that contains them: VAT only, at a rate of the Tax Code (the table of
// rates), each rate once, and each sum the VAT that its rate includes in the amount. 0 when the list is right,
// else the code of what is wrong: a sum that the rate does not give is refused as an invalid field.
int checkTaxes(const std::vector<TSimpleTax>& taxes, Currency base)
{
    std::vector<int64_t> seen;
    for (const TSimpleTax& t : taxes) {
        // An unknown rate is refused before the sum is looked at, so `includedVat` is called just
        // for rates in the table.
        if (t.taxation_type != VatTaxationType || vatRateIndex(t.percent) < 0)
            return rcTaxationTypeIncorrect;
        if (std::find(seen.begin(), seen.end(), t.percent.raw) != seen.end())
            return rcTaxPercentTwice;
        seen.push_back(t.percent.raw);
        // The sum must match exactly. VAT of 12% contained in 1120 is 1120 × 12 / 112 = 120, not
        // 12% on top of it, 134.40.
        if (t.sum != includedVat(base, t.percent))
            return rcInvalidFields;
    }
    // An empty list passes too: the amount is then without VAT.
    return 0;
}
} // namespace

// Books a ticket in two halves. The first checks items, modifiers, taxes, payments and cash and
// touches nothing but local values; the second, from `openShiftIfClosed` on, changes the box and
// refuses nothing more. A new check belongs in the first half, or a refused ticket would leave a
// trace in the sums.
DevReply DevService::TradeOperation(const Call& call)
{
    const Caller& c = call.caller;
    TSimpleTicketRequest t;
    TKKMObject* k = nullptr;
    if (auto refused = openCashBox(call, t, k))
        return *refused;
    if (t.items.empty())
        return jsonReply(rcItemsEmpty);
    if (static_cast<int>(t.operation) < 0 || static_cast<int>(t.operation) > 3)
        return jsonReply(rcInvalidFields);

    // Printed lines are gathered during the checks and dropped with them on a refusal. The header
    // cannot be made yet, as the document has no number before all checks are passed.
    std::vector<DocLine> body_;
    Currency total;
    int n = 0;
    for (const auto& it : t.items) {
        if (it.type != TItemTypeEnum::ITEM_TYPE_COMMODITY)
            return jsonReply(rcUnknownItemType);
        const auto& cm = it.commodity;
        if (cm.quantity < 0)
            return jsonReply(rcQuantityNegative);
        if (it.discount.sum.raw < 0)
            return jsonReply(rcDiscountNegative);
        if (it.markup.sum.raw < 0)
            return jsonReply(rcMarkupNegative);
        if (it.discount.sum > cm.sum)
            return jsonReply(rcDiscountAboveTotal);
        if (it.discount.sum.raw > 0 && it.markup.sum.raw > 0)
            return jsonReply(rcDiscountAndMarkup);
        if (cm.measure_unit_code.empty())
            return jsonReply(rcMeasureUnitEmpty);
        if (cm.section_code.empty())
            return jsonReply(rcSectionEmpty);
        // The VAT of an item is checked against its sum before the item's own discount or markup.
        if (const int bad = checkTaxes(cm.taxes, cm.sum))
            return jsonReply(bad);
        // An item of 1000 with a discount of 100 adds 900.
        total += cm.sum - it.discount.sum + it.markup.sum;
        char qty[64];
        std::snprintf(qty, sizeof qty, "%.3f x %s", cm.quantity, moneyText(cm.price).c_str());
        body_.push_back({std::to_string(++n) + ". " + cm.name, "", DocLine::Bold});
        body_.push_back({std::string("   ") + qty, "=" + moneyText(cm.sum)});
        if (it.discount.sum.raw > 0)
            body_.push_back({"   Скидка", "-" + moneyText(it.discount.sum)});
        if (it.markup.sum.raw > 0)
            body_.push_back({"   Наценка", "+" + moneyText(it.markup.sum)});
        for (const auto& tax : cm.taxes)
            body_.push_back({"   НДС " + tax.percent.toString() + "%", moneyText(tax.sum)});
    }
    if (t.amounts.discount.sum.raw < 0)
        return jsonReply(rcDiscountNegative);
    if (t.amounts.markup.sum.raw < 0)
        return jsonReply(rcMarkupNegative);
    // Compared with the total after the items' own discounts and markups. Unlike an item, the
    // ticket may carry a discount and a markup together.
    if (t.amounts.discount.sum > total)
        return jsonReply(rcDiscountAboveTotal);
    total = total - t.amounts.discount.sum + t.amounts.markup.sum;
    if (total.raw < 0)
        return jsonReply(rcTotalNegative);
    // The sender's total must be the one the positions and the ticket's modifiers give.
    if (t.amounts.total != total)
        return jsonReply(rcInvalidFields);
    // Here the base is the final total, after all modifiers, unlike the VAT of the items.
    if (const int bad = checkTaxes(t.taxes, total))
        return jsonReply(bad);

    Currency paid, cash, card;
    for (const auto& p : t.payments) {
        if (p.sum.raw < 0)
            return jsonReply(rcPaidNegative);
        paid += p.sum;
        // All other types, credit and mobile included, count as card: they never enter the drawer
        // and give no change.
        if (p.type == TPaymentTypeEnum::PAYMENT_CASH)
            cash += p.sum;
        else
            card += p.sum;
    }
    if (card > total)
        return jsonReply(rcCardAboveTotal);
    if (paid < total)
        return jsonReply(rcPaidLessThanTotal);
    // With a total of 900, 500 by card and 500 in cash, 1000 is paid and the change is 100.
    const Currency change = paid - total; // given back in cash
    if (change > cash)
        return jsonReply(rcCardAboveTotal);
    const int dir = cashDirection(t.operation);
    // Just the cash that stays counts: in the example above 500 - 100 = 400 comes in on a sale and
    // goes out on its return. The result is kept aside so that too little cash can still be
    // refused before the box changes.
    const Currency drawer = k->cash_sum + Currency::fromRaw(dir * (cash - change).raw);
    if (drawer.raw < 0)
        return jsonReply(rcNotEnoughCash);

    openShiftIfClosed(*k);
    k->cash_sum = drawer;
    k->revenue += Currency::fromRaw(dir * total.raw);
    // The total is not negative here, so these counters never go down; a return raises a counter
    // of its own. The mask keeps the index within the four entries.
    k->non_nullable_sums[static_cast<size_t>(t.operation) & 3] += total.toDouble();
    const int doc = nextDocument(*k);
    const TOfdRecord* ofd = findOfd(k->ofd_uid);
    // The 64-bit factor keeps the product from overflowing. Box 5, shift 2 and document 7 give
    // 100000000000 + 5000 + 200 + 7 = 100000005207.
    const std::string fiscal = std::to_string(100000000000LL + k->ofd_id * 1000LL + k->fr_shift_number * 100 + doc);
    const std::string ofdHost = ofd ? ofd->consumerAddress : std::string("consumer.ofd.kz");

    DevDocument d;
    d.lines = documentHeader(*k, std::string("ФИСКАЛЬНЫЙ ЧЕК: ") + operationName(t.operation), doc, c);
    d.lines.insert(d.lines.end(), body_.begin(), body_.end());
    d.lines.push_back({"", "", DocLine::Separator});
    if (t.amounts.discount.sum.raw > 0)
        d.lines.push_back({"Скидка на чек", "-" + moneyText(t.amounts.discount.sum)});
    if (t.amounts.markup.sum.raw > 0)
        d.lines.push_back({"Наценка на чек", "+" + moneyText(t.amounts.markup.sum)});
    d.lines.push_back({"ИТОГО", moneyText(total), DocLine::Title});
    bool vat = false;
    for (const auto& tax : t.taxes) {
        d.lines.push_back({"в т.ч. НДС " + tax.percent.toString() + "%", moneyText(tax.sum)});
        vat = true;
    }
    if (!vat)
        d.lines.push_back({"Без НДС", ""});
    for (const auto& p : t.payments)
        d.lines.push_back({paymentName(p.type), moneyText(p.sum)});
    d.lines.push_back({"Сдача", moneyText(change)});
    if (!t.customer_iin_or_bin.empty())
        d.lines.push_back({"ИИН/БИН покупателя", t.customer_iin_or_bin});
    d.lines.push_back({"", "", DocLine::Separator});
    d.lines.push_back({"Фискальный признак", fiscal});
    d.lines.push_back({"ОФД", ofd ? ofd->name : std::string()});
    d.lines.push_back({"Проверка чека: " + ofdHost, "", DocLine::Center});
    const std::string ad = k->custom_data.stringMember("AdvertisingText");
    if (!ad.empty())
        d.lines.push_back({ad, "", DocLine::Center});
    d.qr = "https://" + ofdHost + "/?i=" + fiscal + "&f=" + k->reg_info.kkm.fns_kkm_id + "&s=" + total.toString();
    // Stored under the key that `GetDocumentImage` searches by, once the lines and the QR text are
    // complete.
    m_documents[{k->ofd_id, static_cast<int>(k->fr_shift_number), doc}] = d;
    // Stands after the last change to the box, since `persist` writes the cached text and not the
    // record.
    cashBoxChanged(*k);
    persist();

    TExtendedTicketResponse r;
    r.command_type = 1;
    r.kkm_local_name = k->local_name;
    r.operator_name = c.op.name;
    r.fr_shift_number = static_cast<int32_t>(k->fr_shift_number);
    r.shift_document_number = doc;
    r.shift_state = k->shift_state;
    r.reg_info = k->reg_info;
    r.vat_certificate = k->vat_certificate;
    // A raw value counts ten-thousandths, so this rounds to hundredths: 12.3456 is 123456, plus 50
    // and divided by 100 gives 1235, thus 12 bills and 35 coins. The change cannot be negative
    // here, so the unsigned cast holds.
    const uint64_t changeCents = static_cast<uint64_t>((change.raw + 50) / 100);
    r.body.json = "{\"amounts\":{\"total\":" + total.toString() + ",\"taken\":" + paid.toString() +
                  ",\"change\":{\"bills\":" + std::to_string(changeCents / 100) +
                  ",\"coins\":" + std::to_string(changeCents % 100) + "}}}";
    r.fiscal_id = fiscal;
    r.qr_code = d.qr;
    r.ofd_name = ofd ? ofd->name : std::string();
    r.ofd_url = ofdHost;
    return jsonReply(0, zj::toJson(r));
}

DevReply DevService::MoneyPlacement(const Call& call)
{
    const Caller& c = call.caller;
    TSimpleMoneyPlacementRequest m;
    TKKMObject* k = nullptr;
    if (auto refused = openCashBox(call, m, k))
        return *refused;
    const auto sum = Currency::fromDouble(m.sum);
    // Refuses a sum that could not be converted as well as zero and negative ones. The direction
    // comes from `operation` alone.
    if (!sum || sum->raw <= 0)
        return jsonReply(rcMoneyNegative);
    // Any operation other than a withdrawal is treated as a deposit.
    const bool withdraw = m.operation == TMoneyPlacementEnum::MONEY_PLACEMENT_WITHDRAWAL;
    if (withdraw && *sum > k->cash_sum)
        return jsonReply(rcNotEnoughCash);
    openShiftIfClosed(*k);
    // Just the drawer changes: paying cash in or out is neither revenue nor part of the
    // non-nullable sums.
    k->cash_sum += withdraw ? -*sum : *sum;
    const int doc = nextDocument(*k);
    DevDocument d;
    d.lines = documentHeader(*k, withdraw ? "ИЗЪЯТИЕ НАЛИЧНЫХ" : "ВНЕСЕНИЕ НАЛИЧНЫХ", doc, c);
    d.lines.push_back({"Сумма", moneyText(*sum), DocLine::Title});
    d.lines.push_back({"Наличных в кассе", moneyText(k->cash_sum)});
    m_documents[{k->ofd_id, static_cast<int>(k->fr_shift_number), doc}] = d;
    cashBoxChanged(*k);
    persist();
    return jsonReply(0);
}

DevReply DevService::ZXReport(const Call& call)
{
    const Caller& c = call.caller;
    TSimpleReportRequest q;
    TKKMObject* k = nullptr;
    if (auto refused = openCashBox(call, q, k))
        return *refused;
    const int type = static_cast<int>(q.report_type);
    // Also guards the index into `titles` below.
    if (type < 0 || type > 3)
        return jsonReply(rcInvalidReportType);
    // Without this check the next step would open a new shift just for the Z report to close it.
    if (q.report_type == TReportTypeEnum::REPORT_Z && k->shift_state != TShiftState::ssOpened)
        return jsonReply(rcOperationFailed);
    openShiftIfClosed(*k); // an X report in a closed shift opens a new (empty) one, as a fiscal register does
    const int doc = nextDocument(*k);
    // Ordered by the number of the report type, which is used as the index.
    static const char* titles[] = {"Z-ОТЧЕТ (ЗАКРЫТИЕ СМЕНЫ)", "X-ОТЧЕТ", "ОТЧЕТ ПО СЕКЦИЯМ", "ОТЧЕТ ПО КАССИРАМ"};
    DevDocument d;
    d.lines = documentHeader(*k, titles[type], doc, c);
    // These labels must keep the order of the operation numbers by which `TradeOperation` fills
    // the sums.
    static const char* ops[] = {"Покупка", "Возврат покупки", "Продажа", "Возврат продажи"};
    d.lines.push_back({"Необнуляемые суммы на начало смены", "", DocLine::Bold});
    for (int i = 0; i < 4; ++i)
        d.lines.push_back({std::string("  ") + ops[i], moneyText(*Currency::fromDouble(k->start_shift_non_nullable_sums[i]))});
    d.lines.push_back({"Необнуляемые суммы на конец смены", "", DocLine::Bold});
    for (int i = 0; i < 4; ++i)
        d.lines.push_back({std::string("  ") + ops[i], moneyText(*Currency::fromDouble(k->non_nullable_sums[i]))});
    d.lines.push_back({"", "", DocLine::Separator});
    d.lines.push_back({"Выручка за смену", moneyText(k->revenue), DocLine::Bold});
    d.lines.push_back({"Наличных в кассе", moneyText(k->cash_sum), DocLine::Bold});
    if (q.report_type == TReportTypeEnum::REPORT_OPERATORS)
        d.lines.push_back({"Кассир: " + c.op.name, moneyText(k->revenue)});
    if (q.report_type == TReportTypeEnum::REPORT_SECTIONS)
        d.lines.push_back({"Секция 1", moneyText(k->revenue)});

    TExtendedReportResponse r;
    r.command_type = q.report_type == TReportTypeEnum::REPORT_Z ? 2 : 3;
    r.kkm_local_name = k->local_name;
    r.operator_name = c.op.name;
    r.fr_shift_number = static_cast<int32_t>(k->fr_shift_number);
    r.shift_document_number = doc;
    r.reg_info = k->reg_info;
    r.vat_certificate = k->vat_certificate;
    r.report_type = static_cast<uint8_t>(type);
    r.total_payments = {k->cash_sum, Currency{}, Currency{}, Currency{}, Currency{}};
    m_documents[{k->ofd_id, static_cast<int>(k->fr_shift_number), doc}] = d;
    // The shift closes after the lines are made, so the report still shows the cash held before
    // the automatic withdrawal. The shift number stays until the next opening raises it.
    if (q.report_type == TReportTypeEnum::REPORT_Z) {
        k->shift_state = TShiftState::ssClosed;
        if (k->auto_withdraw_money)
            k->cash_sum = Currency{};
    }
    // Set after the closing: a Z report answers with a closed shift, the others with an open one.
    r.shift_state = k->shift_state;
    cashBoxChanged(*k);
    persist();
    return jsonReply(0, zj::toJson(r));
}

// Success returns the bare image, while refusals stay JSON with an HTTP error status, so a client
// has to look at the status or content type first.
DevReply DevService::GetDocumentImage(const Call& call)
{
    const Caller& c = call.caller;
    TSimpleReprintRequest q;
    TKKMObject* k = nullptr;
    if (auto refused = openCashBox(call, q, k, 404, 403))
        return *refused;
    // Asked before the document is looked for: a refused caller learns nothing of which documents exist.
    if (!q.is_original && !c.mayBuildReports())
        return jsonReply(rcAccessDenied, {}, 403);
    auto it = m_documents.find({q.kkm_ofd_id, q.fr_shift_number, q.shift_document_number});
    if (it == m_documents.end())
        return jsonReply(rcTransactionNotFound, {}, 404);
    // A width of 0 means the default of 576. Others are held between 200 and 4000: 100 becomes
    // 200, and 5000 becomes 4000.
    const int width = q.image_width == 0 ? 576 : static_cast<int>(std::clamp<uint32_t>(q.image_width, 200, 4000));
    // A copy, so that the mark added below does not end up in the stored document and pile up with
    // each reprint.
    DevDocument doc = it->second;
    if (!q.is_original)
        doc.lines.insert(doc.lines.begin(), {"КОПИЯ", "", DocLine::Title});
    DevReply r;
    r.contentType = "image/png";
    // With no renderer set the body stays empty, which is answered below like a failed rendering,
    // with status 500.
    r.body = Render ? Render(doc, width) : std::string();
    if (r.body.empty())
        return jsonReply(1, {}, 500);
    return r;
}

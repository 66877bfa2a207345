#pragma once
// The state and rules of the development cash-register service, apart from any transport.
#include "CashBoxRecords.h"
#include "OperatorRecords.h"
#include "ReportRecords.h"
#include "ResponseRecords.h"
#include "TicketRecords.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// One printable line of a fiscal document.
struct DocLine
{
    enum Style { Normal, Bold, Center, Title, Separator };
    std::string left;
    std::string right;
    Style style = Normal;
};

struct DevDocument
{
    std::vector<DocLine> lines;
    std::string qr; // text of the QR code; empty for none
};

struct DevReply
{
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    int responseCode = 0; // for the log
};

class DevService
{
public:
    // Loads the demo data (JSON text); false with a message when it cannot be read.
    bool loadSeed(const std::string& json, std::string& error);
    // Keeps the state in this file across restarts (loaded if present, written atomically after each change).
    void setStateFile(const std::string& path);
    bool loadStateFile(std::string& error);

    // Handles one command. `body` is the request body, `params` the query parameters.
    DevReply handle(const std::string& command, const std::string& body);

    // Renders a stored document as PNG; set by the host (rendering needs a GUI application object).
    std::function<std::string(const DevDocument&, int width)> Render;

    // The whole state as the state file holds it.
    std::string stateJson() const;

    // Every document made so far, by cash box, shift and document number (a copy, for tests).
    std::map<std::tuple<uint32_t, int, int>, DevDocument> documents() const
    {
        std::lock_guard lock(m_mutex);
        return m_documents;
    }

    // Switches for tests and demonstrations of a cash box near its limits. `shiftOpened`: the shift counts as open
    // since then (a closed one is opened first, as by a document). `offlineSince`: the cash box works without the
    // OFD since then; the zero date brings it back online. An unset value leaves that part as it is. False when
    // no cash box has `ofdId`.
    bool setCashBoxClock(uint32_t ofdId, std::optional<DateTime> shiftOpened, std::optional<DateTime> offlineSince);

private:
    struct Caller
    {
        TKKMOperator op;
        bool admin() const { return op.role == TKKMOperatorRole::lrAdministrator; }
        // Those who may build shift reports, and so may have copies of documents made.
        bool mayBuildReports() const { return admin() || op.role == TKKMOperatorRole::lrSeniorCashier; }
    };

    // One command as its handler gets it: who sent it, and its body read as JSON (always an object).
    struct Call
    {
        const Caller& caller;
        const zj::Value& body;
    };
    enum class Access { Anyone, Operator, Administrator };
    struct Command
    {
        const char* name;
        Access access;
        DevReply (DevService::*run)(const Call&);
    };
    static const Command Commands[];

    DevReply GetVersionInfo(const Call&);
    DevReply GetOperatorList(const Call& call);
    DevReply GetKKMList(const Call& call);
    DevReply SaveKKM(const Call& call);
    DevReply DeleteKKM(const Call& call);
    DevReply GetOFDList(const Call& call);
    DevReply GetVendorId(const Call& call);
    DevReply SaveOperator(const Call& call);
    DevReply DeleteOperator(const Call& call);
    DevReply TradeOperation(const Call& call);
    DevReply MoneyPlacement(const Call& call);
    DevReply ZXReport(const Call& call);
    DevReply GetDocumentImage(const Call& call);

    // The start of every command about one cash box: its request read, the cash box found and open to the
    // caller. A refusal to send back otherwise, with these HTTP statuses.
    template <class Request>
    std::optional<DevReply> openCashBox(const Call& call, Request& request, TKKMObject*& kkm, int notFoundStatus = 200,
                                        int deniedStatus = 200);

    TKKMObject* findKkm(uint32_t ofdId);
    const TOfdRecord* findOfd(const std::string& uid) const;
    bool mayUse(const Caller& c, const TKKMObject& k) const;
    void openShiftIfClosed(TKKMObject& k);
    int nextDocument(TKKMObject& k);
    std::vector<DocLine> documentHeader(const TKKMObject& k, const std::string& title, int doc, const Caller& c) const;
    // The state's text; nullopt when a value in it has no JSON form.
    std::optional<std::string> stateText() const;
    void persist();
    // Writes again the text of a cash box that changed (or was added); see m_kkmText.
    void cashBoxChanged(const TKKMObject& k);
    void writeAllCashBoxTexts();
    // The texts of the cash boxes that `take` accepts, as a JSON array; empty when one has no JSON form.
    template <class Take>
    std::string cashBoxArray(Take take, std::string_view before = {}, std::string_view after = {}) const;

    mutable std::mutex m_mutex;
    std::vector<TOfdRecord> m_ofds;
    std::vector<TKKMObject> m_kkms;
    // The JSON text of each cash box (index for index with m_kkms), written when it is loaded or changes: the
    // list and the state file are joined from these, because writing 10,000 records anew (their dates above
    // all) took most of the list's answer time.
    std::vector<std::string> m_kkmText;
    std::vector<TKKMOperator> m_operators;
    std::map<std::tuple<uint32_t, int, int>, DevDocument> m_documents;
    std::string m_stateFile;
    std::string m_version = "3.2.1-dev";
};

DevReply jsonReply(int responseCode, const std::string& dataJson = {}, int status = 200);

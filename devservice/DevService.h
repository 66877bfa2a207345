#pragma once
// The state and rules of the development cash-register service, apart from any transport.
#include "uKKM.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// One printable line of a fiscal document.
struct TDocLine
{
    enum Style { Normal, Bold, Center, Title, Separator };
    std::string left;
    std::string right;
    Style style = Normal;
};

struct TDevDocument
{
    std::vector<TDocLine> lines;
    std::string qr; // text of the QR code; empty for none
};

struct TDevReply
{
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    int responseCode = 0; // for the log
};

class TDevService
{
public:
    // Loads the demo data (JSON text); false with a message when it cannot be read.
    bool LoadSeed(const std::string& json, std::string& error);
    // Keeps the state in this file across restarts (loaded if present, written atomically after each change).
    void SetStateFile(const std::string& path);
    bool LoadStateFile(std::string& error);

    // Handles one command. `body` is the request body, `params` the query parameters.
    TDevReply Handle(const std::string& command, const std::string& body);

    // Renders a stored document as PNG; set by the host (rendering needs a GUI application object).
    std::function<std::string(const TDevDocument&, int width)> Render;

    std::string StateJSON() const;

private:
    struct Caller
    {
        TKKMOperator op;
        bool admin() const { return op.role == TKKMOperatorRole::lrAdministrator; }
    };

    TDevReply GetOperatorList(const Caller& c);
    TDevReply GetKKMList(const Caller& c);
    TDevReply SaveKKM(const Caller& c, const zj::Value& body);
    TDevReply DeleteKKM(const Caller& c, const zj::Value& body);
    TDevReply GetOFDList(const zj::Value& body);
    TDevReply GetVendorId(const Caller& c, const zj::Value& body);
    TDevReply SaveOperator(const Caller& c, const zj::Value& body);
    TDevReply DeleteOperator(const Caller& c, const zj::Value& body);
    TDevReply TradeOperation(const Caller& c, const std::string& body);
    TDevReply MoneyPlacement(const Caller& c, const std::string& body);
    TDevReply ZXReport(const Caller& c, const std::string& body);
    TDevReply GetDocumentImage(const Caller& c, const std::string& body);

    TKKMObject* FindKKM(uint32_t ofdId);
    const TOfdRecord* FindOFD(const std::string& uid) const;
    bool MayUse(const Caller& c, const TKKMObject& k) const;
    void OpenShiftIfClosed(TKKMObject& k);
    int NextDocument(TKKMObject& k);
    std::vector<TDocLine> Header(const TKKMObject& k, const std::string& title, int doc, const Caller& c) const;
    void Persist();

    mutable std::mutex m_mutex;
    std::vector<TOfdRecord> m_ofds;
    std::vector<TKKMObject> m_kkms;
    std::vector<TKKMOperator> m_operators;
    std::map<std::tuple<uint32_t, int, int>, TDevDocument> m_documents;
    std::string m_stateFile;
    std::string m_version = "3.2.1-dev";
};

TDevReply JsonReply(int responseCode, const std::string& dataJson = {}, int status = 200);

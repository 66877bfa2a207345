#include "Settings.h"
#include "JsonMapping.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdio>
#include <iterator>
#include <limits>

Settings::Settings(std::string fileName) : m_fileName(std::move(fileName)) {}

const std::string& Settings::builtInServiceDefaultPin()
{
    static const std::string pin = ZIMVARO_DEFAULT_SERVICE_PIN;
    return pin;
}

const std::string& Settings::serviceDefaultPin() const
{
    return m_serviceDefaultPin.empty() ? builtInServiceDefaultPin() : m_serviceDefaultPin;
}

Settings::CodePage Settings::systemCodePage()
{
    CodePage c;
    c.encode = [](const QString& text) -> QByteArray {
        QStringEncoder toLocal(QStringEncoder::System);
        const QByteArray bytes = toLocal(text);
        // A letter the encoder could not take makes the text one the code page does not hold.
        return toLocal.hasError() ? QByteArray() : bytes;
    };
    c.decode = [](const QByteArray& bytes) -> QString {
        QStringDecoder toUnicode(QStringDecoder::System);
        return toUnicode(bytes);
    };
    return c;
}

std::string Settings::url() const
{
    return m_httpScheme + m_host + ":" + std::to_string(m_port) + "/";
}

namespace {

// A value of the wrong type aborts the load; fields read before it keep their new values.
struct LoadFailure
{
};

const rapidjson::Value* presentMember(const rapidjson::Value& o, const char* key)
{
    auto it = o.FindMember(key);
    if (it == o.MemberEnd() || it->value.IsNull())
        return nullptr;
    return &it->value;
}

std::string stringAt(const rapidjson::Value& o, const char* key)
{
    const rapidjson::Value* v = presentMember(o, key);
    if (!v)
        return {};
    if (!v->IsString())
        throw LoadFailure{};
    return std::string(v->GetString(), v->GetStringLength());
}

int64_t intAt(const rapidjson::Value& o, const char* key, int64_t lo, int64_t hi)
{
    const rapidjson::Value* v = presentMember(o, key);
    if (!v)
        return 0;
    if (!v->IsInt64() || v->GetInt64() < lo || v->GetInt64() > hi)
        throw LoadFailure{};
    return v->GetInt64();
}

// The file is 8-bit text in the system's code page. A letter that code page cannot hold (a Russian printer name
// on a Windows set up for a Western language) goes out as a JSON escape, \uXXXX (two of them, a surrogate pair,
// beyond the Basic Multilingual Plane): the file stays plain code-page text that every version of the program
// reads back exactly, where a file in another encoding would be unreadable to older ones (they then overwrite
// it with defaults). Outside strings the JSON text is ASCII, so only string contents are ever escaped. Where
// the code page holds every letter, and always where it is UTF-8, the bytes are the plain encoding.
// The last version wrote such a file as UTF-8 behind a byte-order mark; a file with that mark is read as UTF-8.
const QByteArray Utf8Mark("\xEF\xBB\xBF");

bool holds(const Settings::CodePage& codePage, const QString& text, QByteArray* bytes = nullptr)
{
    QByteArray encoded = codePage.encode(text);
    if (codePage.decode(encoded) != text)
        return false;
    if (bytes)
        *bytes = std::move(encoded);
    return true;
}

void appendEscape(QString& out, char16_t unit)
{
    static const char hex[] = "0123456789ABCDEF";
    out += QLatin1String("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out += QLatin1Char(hex[(unit >> shift) & 0xF]);
}

// `text` with every non-ASCII letter escaped that the code page cannot hold; with `all`, every non-ASCII letter.
QString escapeUnheld(const Settings::CodePage& codePage, const QString& text, bool all)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        const qsizetype n = (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const QString letter = text.mid(i, n);
        if (!all && holds(codePage, letter))
            out += letter;
        else
            for (QChar unit : letter)
                appendEscape(out, unit.unicode());
        i += n - 1;
    }
    return out;
}

QByteArray encodeFileText(const Settings::CodePage& codePage, const QString& text)
{
    QByteArray bytes;
    if (holds(codePage, text, &bytes))
        return bytes;
    // Letters the code page holds one by one stay readable in the file. Should they not survive together (a
    // code page whose decoder joins neighbours), every non-ASCII letter is escaped: ASCII every code page holds.
    if (holds(codePage, escapeUnheld(codePage, text, false), &bytes))
        return bytes;
    return escapeUnheld(codePage, text, true).toLatin1();
}

QString decodeFileText(const Settings::CodePage& codePage, const QByteArray& raw)
{
    if (raw.startsWith(Utf8Mark))
        return QString::fromUtf8(raw.constData() + Utf8Mark.size(), raw.size() - Utf8Mark.size());
    return codePage.decode(raw);
}

} // namespace

namespace {

// The cash-box limit keys, in the order of Settings::m_limitHours.
const char* const LimitKeys[] = {"ShiftWarningHours", "ShiftLimitHours", "OfflineWarningHours", "OfflineLimitHours"};
constexpr int MaxLimitHours = 8760; // a year

// Optional keys: a value that is not a whole number of hours in range counts as absent and is not written back.
void loadLimitKeys(const rapidjson::Value& d, std::optional<int> (&hours)[4])
{
    for (size_t i = 0; i < std::size(LimitKeys); ++i) {
        hours[i].reset();
        if (const rapidjson::Value* v = presentMember(d, LimitKeys[i]); v && v->IsInt() && v->GetInt() >= 1 &&
                                                                   v->GetInt() <= MaxLimitHours)
            hours[i] = v->GetInt();
    }
}

} // namespace

CashBoxLimits Settings::cashBoxLimits() const
{
    CashBoxLimits l;
    int* fields[] = {&l.shiftWarningHours, &l.shiftLimitHours, &l.offlineWarningHours, &l.offlineLimitHours};
    for (size_t i = 0; i < std::size(fields); ++i)
        if (m_limitHours[i])
            *fields[i] = *m_limitHours[i];
    return l;
}

void Settings::setCashBoxLimits(const CashBoxLimits& limits)
{
    const CashBoxLimits defaults;
    const int given[] = {limits.shiftWarningHours, limits.shiftLimitHours, limits.offlineWarningHours,
                         limits.offlineLimitHours};
    const int standard[] = {defaults.shiftWarningHours, defaults.shiftLimitHours, defaults.offlineWarningHours,
                            defaults.offlineLimitHours};
    for (size_t i = 0; i < std::size(given); ++i)
        m_limitHours[i] = given[i] == standard[i] ? std::optional<int>() : std::optional<int>(given[i]);
}

void Settings::load()
{
    const QString path = QString::fromStdString(m_fileName);
    if (!QFileInfo::exists(path)) { // follows symbolic links
        save();
        return;
    }
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray raw = f.readAll();
        const QByteArray utf8 = decodeFileText(m_codePage, raw).toUtf8();
        rapidjson::Document d;
        zj::parseDocument(d, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
        if (d.HasParseError() || !d.IsObject())
            return;
        constexpr int64_t i32min = std::numeric_limits<int32_t>::min(), i32max = std::numeric_limits<int32_t>::max();
        m_host = stringAt(d, "host");
        m_port = static_cast<int32_t>(intAt(d, "port", i32min, i32max));
        m_httpScheme = stringAt(d, "HTTPScheme");
        if (d.HasMember("DefaultTicketFieldsValue")) {
            const rapidjson::Value& t = d["DefaultTicketFieldsValue"];
            if (t.IsNull()) {
                // Written as null by hand or by another tool: no remembered ticket fields.
                *m_defaultTicketFieldsValue = TicketFields{};
            } else if (!t.IsObject()) {
                throw LoadFailure{};
            } else {
                TicketFields& tf = *m_defaultTicketFieldsValue;
                tf.KKMId = static_cast<uint32_t>(intAt(t, "KKMId", 0, std::numeric_limits<uint32_t>::max()));
                tf.OperationType = static_cast<int32_t>(intAt(t, "OperationType", i32min, i32max));
                tf.TaxationType = static_cast<int32_t>(intAt(t, "TaxationType", i32min, i32max));
                tf.SectionCode = stringAt(t, "SectionCode");
            }
        }
        m_printerName = stringAt(d, "PrinterName");
        m_trustedCertSuffix = stringAt(d, "TrustedCertSuffix");
        m_serviceDefaultPin = stringAt(d, "ServiceDefaultPin");
        // Optional switch: a value that is not true or false counts as absent and is not written back.
        m_showCashierPages.reset();
        if (const rapidjson::Value* v = presentMember(d, "ShowCashierPages"); v && v->IsBool())
            m_showCashierPages = v->GetBool();
        loadLimitKeys(d, m_limitHours);
        // Only the codes the program knows; anything else counts as never chosen (and is not written back).
        m_language.clear();
        if (const rapidjson::Value* v = presentMember(d, "Language"); v && v->IsString()) {
            const std::string_view code(v->GetString(), v->GetStringLength());
            if (code == "kk" || code == "ru")
                m_language = std::string(code);
        }
    } catch (...) {
        // A damaged file is ignored silently; it stays untouched until the next save rewrites it.
    }
}

void Settings::save() const
{
    try {
        rapidjson::StringBuffer buf;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
        w.SetIndent(' ', 2);
        auto str = [&](const char* k, const std::string& v) {
            w.Key(k);
            w.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
        };
        const TicketFields& tf = *m_defaultTicketFieldsValue;
        w.StartObject();
        str("host", m_host);
        w.Key("port");
        w.Int(m_port);
        str("HTTPScheme", m_httpScheme);
        w.Key("DefaultTicketFieldsValue");
        w.StartObject();
        w.Key("KKMId");
        w.Uint(tf.KKMId);
        w.Key("OperationType");
        w.Int(tf.OperationType);
        w.Key("TaxationType");
        w.Int(tf.TaxationType);
        str("SectionCode", tf.SectionCode);
        w.EndObject();
        str("PrinterName", m_printerName);
        if (!m_trustedCertSuffix.empty())
            str("TrustedCertSuffix", m_trustedCertSuffix);
        if (!m_serviceDefaultPin.empty())
            str("ServiceDefaultPin", m_serviceDefaultPin);
        if (m_showCashierPages) {
            w.Key("ShowCashierPages");
            w.Bool(*m_showCashierPages);
        }
        if (!m_language.empty())
            str("Language", m_language);
        for (size_t i = 0; i < std::size(LimitKeys); ++i)
            if (m_limitHours[i]) {
                w.Key(LimitKeys[i]);
                w.Int(*m_limitHours[i]);
            }
        w.EndObject();

        const QByteArray bytes =
            encodeFileText(m_codePage, QString::fromUtf8(buf.GetString(), static_cast<qsizetype>(buf.GetSize())));

        // Write next to the real file (a symbolic link is followed), then replace it in one rename.
        QString path = QString::fromStdString(m_fileName);
        const QFileInfo info(path);
        if (info.isSymLink())
            path = info.symLinkTarget();
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(bytes);
        f.commit();
    } catch (...) {
        // Saving is silent by design; the previous file stays in place.
    }
}

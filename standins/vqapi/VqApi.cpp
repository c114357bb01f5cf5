// Stand-in of the bidirectional-communication library: a simulated printer.
// Its printers and ports, their device ids, channels, status replies,
// command replies and failures come from a script (README.md). It runs in
// the caller's process, serves any number of threads and logs every call.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "standins/common/StandinLog.h"
#include "standins/script/StandinScript.h"

namespace {

using standin::Bytes;
using standin::FailKind;
using standin::FailRule;

constexpr int kBadArgument = -2;
constexpr int kUnknownName = -3;
constexpr int kSizeReturned = -4;
constexpr int kNoSuchChannel = -5;
constexpr int kNoReply = -10;
constexpr int kBadHandle = -16;
// What an overflowing answer claims beyond the data it really has.
constexpr int kOverflowExtra = 64;
constexpr int kChannelRecordSize = 8;

struct ChannelEntry {
    DWORD id = 0;
    WORD mode = 0;
};

struct Answer {
    bool none = false;
    Bytes bytes;
    int copies = 1;     // "twice": the printer answers twice
    DWORD delay = 0;    // "delay N": the answer arrives N ms after the send
};

// What an SNMP agent of the printer answers on the network channel.
struct SnmpSettings {
    Bytes community = "public";  // requests with another get no answer
    long long responseId = -1;   // -1: the request's id
    bool otherCommunity = false;
    Bytes responseCommunity;
    long long errorStatus = 0;
    long long errorIndex = 0;
};

// The network channel: command replies travel in SNMP messages.
constexpr DWORD kNetworkChannel = 4;

struct CommandReplies {
    Bytes request;
    std::vector<Answer> answers;  // served in turn, the last one repeats
    size_t next = 0;
};

// "hold CALL[:PHASE] EVENT": the call waits until the named event is set;
// "signal CALL[:PHASE] EVENT": the event is set once the call has answered.
struct HoldRule {
    std::wstring call;
    std::wstring qualifier;  // empty: any
    std::wstring event;
};
// The longest a held call waits: a test that forgets its event still ends.
constexpr DWORD kHoldLimit = 120000;

bool ParseHoldRule(const std::wstring& keyword, const std::wstring& text, HoldRule& rule, std::wstring& error) {
    auto words = standin::SplitWords(text);
    if (words.size() != 2) {
        error = keyword + L" needs CALL[:PHASE] EVENT";
        return false;
    }
    size_t colon = words[0].find(L':');
    rule.call = words[0].substr(0, colon);
    rule.qualifier = colon == std::wstring::npos ? L"" : standin::Lower(words[0].substr(colon + 1));
    rule.event = words[1];
    return true;
}

struct Printer {
    int kind = 1;  // 1 printer name, 0 port name
    std::wstring name;
    bool hasDeviceId = false;
    Bytes deviceId;
    std::vector<ChannelEntry> channels;
    std::vector<Bytes> statuses;  // served in turn, the last one repeats
    size_t nextStatus = 0;
    std::vector<CommandReplies> replies;
    std::vector<FailRule> fails;
    std::vector<HoldRule> holds;
    std::vector<HoldRule> signals;
    SnmpSettings snmp;
};

struct PendingReply {
    Bytes bytes;
    DWORD due = 0;  // tick count from which it can be received
};

struct OpenChannel {
    size_t printer = 0;
    DWORD id = 0;
    std::deque<PendingReply> replies;  // command replies not yet received
    int inUse = 0;         // calls on the handle inside the library now
    unsigned cancels = 0;  // VQReceiveCancel calls so far
};

// What one call does, decided under the lock and carried out after it.
struct Plan {
    int result = 0;
    bool fault = false;
    bool setSize = false;
    int size = 0;
    Bytes data;
    size_t write = 0;        // bytes of data to copy into the caller's buffer
    bool terminate = false;  // a zero byte after them when the buffer has room
    std::wstring note;
};

class Simulator {
public:
    SRWLOCK lock = SRWLOCK_INIT;
    // Woken under the lock when a receive may end early: a cancel or a close.
    CONDITION_VARIABLE receiveChanged = CONDITION_VARIABLE_INIT;
    std::wstring logName = L"VQAPI";

    void EnsureLoaded() {
        if (!loaded_) Load();
    }
    void Load();

    Printer* Find(int kind, const char* name) {
        if (!name) return nullptr;
        std::wstring wide = standin::FromAnsi(name);
        for (auto& p : printers_)
            if (p.kind == kind && standin::SameName(p.name, wide)) return &p;
        return nullptr;
    }
    OpenChannel* Channel(int handle) {
        auto it = channels_.find(handle);
        return it == channels_.end() ? nullptr : &it->second;
    }
    Printer& PrinterOf(const OpenChannel& channel) { return printers_[channel.printer]; }

    // A scripted failure of the call (the printer's rules first, then the
    // library's): fills the plan and returns true. An overflow is only
    // flagged; the call itself knows how to overflow.
    bool Failure(Printer* printer, const wchar_t* call, const std::wstring& qualifier, int noReply, Plan& plan,
                 bool& overflow) {
        FailRule rule;
        bool fired = printer && standin::TakeFailure(printer->fails, call, qualifier, rule);
        if (!fired) fired = standin::TakeFailure(libraryFails_, call, qualifier, rule);
        if (!fired) return false;
        switch (rule.kind) {
            case FailKind::Overflow:
                overflow = true;
                plan.note = L"overflow";
                return false;
            case FailKind::Fault:
                plan.fault = true;
                plan.note = L"fault";
                return true;
            case FailKind::NoReply:
                plan.result = noReply;
                plan.note = L"scripted no reply";
                return true;
            case FailKind::Result:
                plan.result = static_cast<int>(rule.result);
                if (rule.hasSize) {
                    plan.setSize = true;
                    plan.size = static_cast<int>(rule.size);
                }
                plan.note = L"scripted failure";
                return true;
        }
        return false;
    }

    int Open(size_t printer, DWORD id) {
        int handle = nextHandle_++;
        channels_[handle] = OpenChannel{printer, id, {}, 0, 0};
        return handle;
    }
    size_t IndexOf(const Printer& printer) const { return static_cast<size_t>(&printer - printers_.data()); }
    void Close(int handle) { channels_.erase(handle); }

    // The event a call must wait for: the printer's rules first, then the
    // library's; empty when none holds it.
    std::wstring HoldFor(Printer* printer, const wchar_t* call, const std::wstring& qualifier) const {
        return EventFor(printer ? &printer->holds : nullptr, libraryHolds_, call, qualifier);
    }
    // The event to set once the call has answered; empty when none.
    std::wstring SignalFor(Printer* printer, const wchar_t* call, const std::wstring& qualifier) const {
        return EventFor(printer ? &printer->signals : nullptr, librarySignals_, call, qualifier);
    }

    int users = 0;       // VQInitialize calls not yet released
    bool stale = true;   // the script is read again by the next VQInitialize

    void ReleaseAll() { channels_.clear(); }

private:
    static std::wstring EventFor(const std::vector<HoldRule>* printerRules, const std::vector<HoldRule>& libraryRules,
                                 const wchar_t* call, const std::wstring& qualifier) {
        const std::vector<HoldRule>* lists[] = {printerRules, &libraryRules};
        for (const auto* rules : lists) {
            if (!rules) continue;
            for (const HoldRule& rule : *rules)
                if (standin::SameName(rule.call, call) && (rule.qualifier.empty() || rule.qualifier == qualifier))
                    return rule.event;
        }
        return L"";
    }

    bool ApplyLine(const standin::ScriptLine& line, std::wstring& error);
    Printer& PrinterFor(int kind, const std::wstring& name);

    bool loaded_ = false;
    int nextHandle_ = 1;
    std::vector<Printer> printers_;
    std::vector<FailRule> libraryFails_;
    std::vector<HoldRule> libraryHolds_;
    std::vector<HoldRule> librarySignals_;
    std::map<int, OpenChannel> channels_;
};

Simulator g_sim;

void Log(const std::wstring& text) { StandinLog(g_sim.logName.c_str(), L"%s", text.c_str()); }

Printer& Simulator::PrinterFor(int kind, const std::wstring& name) {
    for (auto& p : printers_)
        if (p.kind == kind && standin::SameName(p.name, name)) return p;
    printers_.push_back(Printer{});
    printers_.back().kind = kind;
    printers_.back().name = name;
    return printers_.back();
}

// "reply REQUEST = ANSWER": the first " = " outside a quoted text.
bool SplitReply(const std::wstring& text, std::wstring& request, std::wstring& answer) {
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\\' && quoted) {
            ++i;
        } else if (text[i] == L'"') {
            quoted = !quoted;
        } else if (!quoted && text.compare(i, 3, L" = ") == 0) {
            request = text.substr(0, i);
            answer = standin::Trim(text.substr(i + 3));
            return true;
        }
    }
    return false;
}

// Trailing options of an answer: "twice" and "delay N" (milliseconds).
bool TakeAnswerOptions(std::wstring& text, Answer& answer, std::wstring& error) {
    for (;;) {
        auto words = standin::SplitWords(text);
        if (words.empty()) return true;
        const std::wstring last = standin::Lower(words.back());
        if (last == L"twice") {
            answer.copies = 2;
        } else if (words.size() >= 2 && standin::Lower(words[words.size() - 2]) == L"delay") {
            long long delay = 0;
            if (!standin::ParseNumber(words.back(), delay) || delay < 0 || delay > 600000) {
                error = L"delay needs milliseconds";
                return false;
            }
            answer.delay = static_cast<DWORD>(delay);
            text = standin::Trim(text.substr(0, text.rfind(words[words.size() - 2])));
            continue;
        } else {
            return true;
        }
        text = standin::Trim(text.substr(0, text.rfind(words.back())));
    }
}

Bytes AsciiBytes(const std::wstring& text) {
    Bytes bytes;
    for (wchar_t c : text) bytes.push_back(static_cast<char>(c));
    return bytes;
}

// "snmp community TEXT", "snmp response-id N", "snmp response-community
// TEXT", "snmp error STATUS INDEX".
bool ApplySnmpLine(const std::wstring& text, SnmpSettings& snmp, std::wstring& error) {
    auto words = standin::SplitWords(text);
    const std::wstring what = words.empty() ? L"" : standin::Lower(words[0]);
    long long a = 0, b = 0;
    if (what == L"community" && words.size() == 2) {
        snmp.community = AsciiBytes(words[1]);
    } else if (what == L"response-community" && words.size() == 2) {
        snmp.otherCommunity = true;
        snmp.responseCommunity = AsciiBytes(words[1]);
    } else if (what == L"response-id" && words.size() == 2 && standin::ParseNumber(words[1], a) && a >= 0 &&
               a < 256) {
        snmp.responseId = a;
    } else if (what == L"error" && words.size() == 3 && standin::ParseNumber(words[1], a) &&
               standin::ParseNumber(words[2], b) && a >= 0 && a < 256 && b >= 0 && b < 256) {
        snmp.errorStatus = a;
        snmp.errorIndex = b;
    } else {
        error = L"snmp needs community TEXT, response-id N, response-community TEXT or error STATUS INDEX";
        return false;
    }
    return true;
}

// One more answer to a request, after those it has.
void AddReply(Printer& p, const Bytes& request, const Answer& answer) {
    auto it = std::find_if(p.replies.begin(), p.replies.end(), [&](const CommandReplies& r) { return r.request == request; });
    if (it == p.replies.end()) {
        p.replies.push_back(CommandReplies{request, {}, 0});
        it = p.replies.end() - 1;
    }
    it->answers.push_back(answer);
}

// The chip-information reply of a cartridge slot, as a printer gives it.
// "chip SLOT KIND [FIELD VALUE ...] [twice] [delay N]": SLOT 1 to 4 as the
// request names it; KIND genuine, foreign [LOGO], empty (no chip data),
// unreadable (no "II:" part), short (a genuine reply without its last
// bytes) or none (no answer); a foreign LOGO is a word, or a quoted text
// with the escapes of byte values; the fields of a genuine or foreign chip are
// given in hexadecimal: version, year, month, ic1, ic2, ik1, ik2.
const wchar_t* const kChipFields[] = {L"version", L"year", L"month", L"ic1", L"ic2", L"ik1", L"ik2"};
const wchar_t* const kChipTags[] = {L"II:", L"PDY:", L"PDM:", L"IC1:", L"IC2:", L"IK1:", L"IK2:"};
const int kChipDigits[] = {2, 2, 2, 4, 4, 2, 2};
const char kChipHeader[] = "@BDC PS\r\n";
const char kGenuineLogo[] = "VEXOR";
constexpr int kChipShortenedBy = 6;

bool ChipLine(const std::wstring& text, Bytes& request, Answer& answer, std::wstring& error) {
    std::wstring rest = text;
    if (!TakeAnswerOptions(rest, answer, error)) return false;
    auto words = standin::SplitWords(rest);
    long long slot = 0;
    if (words.size() < 2 || !standin::ParseNumber(words[0], slot) || slot < 1 || slot > 4) {
        error = L"chip needs a slot 1 to 4 and a kind";
        return false;
    }
    request = std::string("ii\x02\x00\x01", 5) + static_cast<char>(slot);
    const std::wstring kind = standin::Lower(words[1]);
    size_t next = 2;
    std::wstring values[7] = {L"01", L"15", L"06", L"1001", L"0001", L"01", L"01"};
    Bytes logo = kGenuineLogo;
    if (kind == L"none" || kind == L"empty" || kind == L"unreadable") {
        if (words.size() != 2) {
            error = L"chip " + kind + L" takes no fields";
            return false;
        }
        answer.none = kind == L"none";
        if (kind == L"empty") answer.bytes = std::string(kChipHeader) + "II:00;\xFF";
        if (kind == L"unreadable") answer.bytes = std::string(kChipHeader) + "NA;\x0C";
        return true;
    }
    if (kind == L"foreign") {
        logo = "GENERIC";
        if (words.size() % 2 == 1) {
            const std::wstring& word = words[next++];
            if (word[0] != L'"') logo = AsciiBytes(word);
            else if (!standin::ParseBytes(word, logo, error)) return false;
        }
    } else if (kind != L"genuine" && kind != L"short") {
        error = L"chip kinds: genuine, foreign, empty, unreadable, short, none";
        return false;
    }
    for (; next < words.size(); next += 2) {
        size_t field = 0;
        while (field < 7 && standin::Lower(words[next]) != kChipFields[field]) ++field;
        if (field == 7 || next + 1 >= words.size() || words[next + 1].size() != static_cast<size_t>(kChipDigits[field])) {
            error = L"chip fields: version, year, month, ik1, ik2 (2 digits), ic1, ic2 (4 digits)";
            return false;
        }
        values[field] = words[next + 1];
    }
    Bytes reply = kChipHeader;
    for (int field = 0; field < 7; ++field) reply += AsciiBytes(kChipTags[field] + values[field]) + ";";
    reply += "LOG:" + logo + ";\xFF";
    if (kind == L"short") reply.resize(reply.size() - kChipShortenedBy);
    answer.bytes = reply;
    return true;
}

bool Simulator::ApplyLine(const standin::ScriptLine& line, std::wstring& error) {
    if (line.header && line.section == L"library") return true;
    if (line.section == L"library") {
        if (line.keyword == L"hold" || line.keyword == L"signal") {
            HoldRule rule;
            if (!ParseHoldRule(line.keyword, line.rest, rule, error)) return false;
            (line.keyword == L"hold" ? libraryHolds_ : librarySignals_).push_back(rule);
            return true;
        }
        if (line.keyword != L"fail") {
            error = L"only fail, hold and signal lines belong to [library]";
            return false;
        }
        FailRule rule;
        if (!standin::ParseFailRule(line.rest, rule, error)) return false;
        libraryFails_.push_back(rule);
        return true;
    }
    if ((line.section != L"printer" && line.section != L"port") || line.sectionName.empty()) {
        error = L"a line outside a [printer NAME], [port NAME] or [library] section";
        return false;
    }
    Printer& p = PrinterFor(line.section == L"printer" ? 1 : 0, line.sectionName);
    if (line.header) return true;
    if (line.keyword == L"deviceid") {
        p.hasDeviceId = true;
        return standin::ParseBytes(line.rest, p.deviceId, error, true);
    }
    if (line.keyword == L"channel") {
        auto words = standin::SplitWords(line.rest);
        long long id = 0, mode = 0;
        if (words.size() != 2 || !standin::ParseNumber(words[0], id) || !standin::ParseNumber(words[1], mode) ||
            id < 0 || id > 0xFFFFFFFFll || mode < 0 || mode > 0xFFFF) {
            error = L"channel needs an id and a 16-bit mode";
            return false;
        }
        p.channels.push_back(ChannelEntry{static_cast<DWORD>(id), static_cast<WORD>(mode)});
        return true;
    }
    if (line.keyword == L"status") {
        Bytes reply;
        if (!standin::ParseBytes(line.rest, reply, error)) return false;
        p.statuses.push_back(reply);
        return true;
    }
    if (line.keyword == L"reply") {
        std::wstring requestText, answerText;
        if (!SplitReply(line.rest, requestText, answerText)) {
            error = L"reply needs REQUEST = ANSWER";
            return false;
        }
        Bytes request;
        Answer answer;
        if (!standin::ParseBytes(requestText, request, error)) return false;
        if (!TakeAnswerOptions(answerText, answer, error)) return false;
        if (standin::Lower(answerText) == L"none") {
            answer.none = true;
        } else if (!standin::ParseBytes(answerText, answer.bytes, error)) {
            return false;
        }
        AddReply(p, request, answer);
        return true;
    }
    if (line.keyword == L"fail") {
        FailRule rule;
        if (!standin::ParseFailRule(line.rest, rule, error)) return false;
        p.fails.push_back(rule);
        return true;
    }
    if (line.keyword == L"hold" || line.keyword == L"signal") {
        HoldRule rule;
        if (!ParseHoldRule(line.keyword, line.rest, rule, error)) return false;
        (line.keyword == L"hold" ? p.holds : p.signals).push_back(rule);
        return true;
    }
    if (line.keyword == L"chip") {
        Bytes request;
        Answer answer;
        if (!ChipLine(line.rest, request, answer, error)) return false;
        AddReply(p, request, answer);
        return true;
    }
    if (line.keyword == L"snmp") return ApplySnmpLine(line.rest, p.snmp, error);
    error = L"unknown directive " + line.keyword;
    return false;
}

void Simulator::Load() {
    loaded_ = true;
    stale = false;
    printers_.clear();
    libraryFails_.clear();
    libraryHolds_.clear();
    librarySignals_.clear();
    channels_.clear();
    std::wstring path = standin::FindScriptPath(L"QZ_VQAPI_SCRIPT", L"VqApi");
    if (path.empty()) {
        Log(L"script (none)");
        return;
    }
    std::vector<standin::ScriptLine> lines;
    std::wstring error;
    if (!standin::ReadScript(path, lines, error)) {
        Log(L"script error: " + error);
        return;
    }
    Log(L"script " + path);
    for (const auto& line : lines) {
        error.clear();
        if (!ApplyLine(line, error)) Log(standin::Format(L"script error: line %d: %s", line.number, error.c_str()));
    }
}

// The simulated printer's own reading of an SNMP GetRequest that carries a
// command: the community, the request id, the object identifier and the
// command bytes at its end.
struct SnmpRequest {
    Bytes community;
    Bytes requestId;  // the INTEGER's content bytes
    Bytes oid;
    Bytes enterprise;
    bool d4 = false;
    Bytes command;
};

// One element: its tag, and its content within [at, end); false when cut.
bool ReadElement(const Bytes& data, size_t& at, size_t end, unsigned char& tag, Bytes& content) {
    if (at + 2 > end) return false;
    tag = static_cast<unsigned char>(data[at]);
    size_t length = static_cast<unsigned char>(data[at + 1]);
    size_t header = 2;
    if (length >= 0x80) {
        const size_t k = length & 0x7F;
        if (k < 1 || k > 4 || at + 2 + k > end) return false;
        length = 0;
        for (size_t i = 0; i < k; ++i) length = (length << 8) | static_cast<unsigned char>(data[at + 2 + i]);
        header += k;
    }
    if (length > end - at - header) return false;
    content = data.substr(at + header, length);
    at += header + length;
    return true;
}

bool Expect(const Bytes& data, size_t& at, unsigned char want, Bytes& content) {
    unsigned char tag = 0;
    return ReadElement(data, at, data.size(), tag, content) && tag == want;
}

// Sub-identifiers of 0x80 and above arrive as 0x81 and the rest.
bool Unescape(const Bytes& escaped, size_t from, Bytes& out) {
    for (size_t i = from; i < escaped.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(escaped[i]);
        if (b == 0x81 && i + 1 < escaped.size() && static_cast<unsigned char>(escaped[i + 1]) < 0x80) {
            out.push_back(static_cast<char>(0x80 + static_cast<unsigned char>(escaped[++i])));
        } else if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            return false;
        }
    }
    return true;
}

bool ParseGetRequest(const Bytes& data, SnmpRequest& request) {
    static const Bytes kPrefix("\x2B\x06\x01\x04\x01", 5);
    static const Bytes kD4("\x01\x02\x02\x2C\x01\x01\x02\x01", 8);
    static const Bytes kPlain("\x01\x02\x02\x28\x01\x01\x02", 7);
    Bytes message, version, pdu, error, index, list, binding, value;
    size_t at = 0;
    if (!Expect(data, at, 0x30, message)) return false;
    at = 0;
    if (!Expect(message, at, 0x02, version) || !Expect(message, at, 0x04, request.community) ||
        !Expect(message, at, 0xA0, pdu))
        return false;
    at = 0;
    if (!Expect(pdu, at, 0x02, request.requestId) || !Expect(pdu, at, 0x02, error) || !Expect(pdu, at, 0x02, index) ||
        !Expect(pdu, at, 0x30, list))
        return false;
    at = 0;
    if (!Expect(list, at, 0x30, binding)) return false;
    at = 0;
    if (!Expect(binding, at, 0x06, request.oid) || !Expect(binding, at, 0x05, value)) return false;
    const Bytes& oid = request.oid;
    if (oid.size() < kPrefix.size() + 2 || oid.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    request.enterprise = oid.substr(kPrefix.size(), 2);
    const size_t rest = kPrefix.size() + 2;
    if (oid.compare(rest, kD4.size(), kD4) == 0) {
        request.d4 = true;
        return Unescape(oid, rest + kD4.size(), request.command);
    }
    // The plain form: its own length twice (3 + L, then 8 0 L) before it.
    if (oid.compare(rest, kPlain.size(), kPlain) == 0 && oid.size() >= rest + kPlain.size() + 4)
        return Unescape(oid, rest + kPlain.size() + 4, request.command);
    return false;
}

Bytes Element(unsigned char tag, const Bytes& content) {
    Bytes out(1, static_cast<char>(tag));
    const size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<char>(n));
    } else {
        Bytes length;
        for (size_t v = n; v; v >>= 8) length.insert(length.begin(), static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(0x80 | length.size()));
        out += length;
    }
    return out + content;
}

Bytes OneByte(long long value) { return Bytes(1, static_cast<char>(value)); }

// The GetResponse that carries an answer: one byte before it, as the
// print servers send it.
Bytes SnmpResponse(const SnmpRequest& request, const SnmpSettings& snmp, const Bytes& answer) {
    Bytes binding = Element(0x06, request.oid) + Element(0x04, Bytes(1, '\0') + answer);
    Bytes pdu = Element(0x02, snmp.responseId >= 0 ? OneByte(snmp.responseId) : request.requestId) +
                Element(0x02, OneByte(snmp.errorStatus)) + Element(0x02, OneByte(snmp.errorIndex)) +
                Element(0x30, Element(0x30, binding));
    Bytes message = Element(0x02, OneByte(0)) +
                    Element(0x04, snmp.otherCommunity ? snmp.responseCommunity : request.community) +
                    Element(0xA2, pdu);
    return Element(0x30, message);
}

const wchar_t* Yes(const void* p) { return p ? L"yes" : L"no"; }

// Carries out the copy and the size of a plan outside the lock.
void Deliver(const Plan& plan, void* buffer, int given, int* size) {
    if (plan.fault) return;
    if (buffer && plan.write > 0) {
        size_t n = std::min(plan.write, static_cast<size_t>(given > 0 ? given : 0));
        std::memcpy(buffer, plan.data.data(), n);
        if (plan.terminate && n < static_cast<size_t>(given)) static_cast<char*>(buffer)[n] = 0;
    }
    if (plan.setSize && size) *size = plan.size;
}

std::wstring ResultText(const Plan& plan) {
    wchar_t text[64];
    if (plan.fault)
        StandinFormat(text, 64, L"fault");
    else
        StandinFormat(text, 64, L"%d", plan.result);
    return text;
}

// The second half of a size-then-data call over the bytes of one answer:
// no buffer or too small a one announces the size; a large enough one gets
// the bytes; an overflow claims more than it delivers. Returns whether the
// answer was delivered.
bool SizeThenData(const Bytes& answer, const void* buffer, int given, bool overflow, int delivered, Plan& plan) {
    int length = static_cast<int>(answer.size());
    plan.setSize = true;
    if (!buffer || given < length) {
        if (overflow && buffer) {
            plan.data = answer;
            plan.write = answer.size();
            plan.size = length + kOverflowExtra;
            plan.result = delivered + kOverflowExtra;
            return true;
        }
        plan.size = length;
        plan.result = kSizeReturned;
        return false;
    }
    plan.data = answer;
    plan.write = answer.size();
    plan.size = overflow ? length + kOverflowExtra : length;
    plan.result = overflow ? delivered + kOverflowExtra : delivered;
    return true;
}

const wchar_t* Phase(const void* buffer) { return buffer ? L"data" : L"size"; }

// Who asked: the printer the call concerns (by name or by its channel's
// handle), the calling thread and whether that thread holds a token of its
// own (it impersonates someone).
std::wstring CallerText(const std::wstring& printerName) {
    HANDLE token = nullptr;
    const bool impersonating = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) != FALSE;
    if (token) CloseHandle(token);
    return standin::Format(L"printer=%s thread=%lu token=%s", printerName.c_str(), GetCurrentThreadId(),
                           impersonating ? L"yes" : L"no");
}

struct Outcome {
    int result;
    bool fault;
};

// One call: under the lock, find the printer it concerns, try the scripted
// failures, else let the body answer; then deliver the data, log the call
// with its arguments, and leave the fault to the caller.
template <typename Find, typename Body>
Outcome Call(const wchar_t* call, const std::wstring& qualifier, int noReply, void* buffer, int* size,
             const std::wstring& arguments, Find&& find, Body&& body) {
    std::wstring hold;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        hold = g_sim.HoldFor(find(), call, qualifier);
    }
    if (!hold.empty()) {
        // Waits without the lock, so other threads' calls go on.
        Log(standin::Format(L"%s held until %s", call, hold.c_str()));
        if (HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, hold.c_str())) {
            WaitForSingleObject(event, kHoldLimit);
            CloseHandle(event);
        }
    }
    int given = size ? *size : 0;
    Plan plan;
    std::wstring printerName = L"-";
    std::wstring signal;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        Printer* printer = find();
        if (printer) printerName = printer->name;
        signal = g_sim.SignalFor(printer, call, qualifier);
        bool overflow = false;
        if (!g_sim.Failure(printer, call, qualifier, noReply, plan, overflow)) body(plan, printer, overflow);
    }
    Deliver(plan, buffer, given, size);
    std::wstring sizeText = size ? standin::Format(L" size=%d", *size) : L"";
    Log(standin::Format(L"%s%s%s -> %s%s %s | %s", call, arguments.empty() ? L"" : L" ", arguments.c_str(),
                        ResultText(plan).c_str(), sizeText.c_str(), plan.note.c_str(),
                        CallerText(printerName).c_str()));
    if (!signal.empty()) {
        if (HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, signal.c_str())) {
            SetEvent(event);
            CloseHandle(event);
        }
    }
    return Outcome{plan.result, plan.fault};
}

// Ends an entry point: a scripted fault happens here, inside the library,
// once nothing of the call is left to clean up.
int Finish(Outcome outcome) {
    if (outcome.fault) standin::RaiseAccessViolation();
    return outcome.result;
}

// A call on a channel handle, counted while it is inside the library.
class InUse {
public:
    explicit InUse(int handle) : handle_(handle) {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        if (OpenChannel* c = g_sim.Channel(handle_)) {
            ++c->inUse;
            counted_ = true;
        }
    }
    ~InUse() { Leave(); }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;
    // Before a scripted fault leaves the call.
    void Leave() {
        if (!counted_) return;
        counted_ = false;
        standin::ScopedLock guard(g_sim.lock);
        if (OpenChannel* c = g_sim.Channel(handle_)) --c->inUse;
    }

private:
    int handle_;
    bool counted_ = false;
};

auto NoPrinter() {
    return []() -> Printer* { return nullptr; };
}
auto PrinterNamed(int kind, const char* name) {
    return [=] { return g_sim.Find(kind, name); };
}
auto PrinterOfHandle(int handle) {
    return [=]() -> Printer* {
        OpenChannel* c = g_sim.Channel(handle);
        return c ? &g_sim.PrinterOf(*c) : nullptr;
    };
}

std::wstring NameArguments(int kind, const char* name) {
    return standin::Format(L"kind=%d name=%s", kind, standin::FromAnsi(name).c_str());
}

std::wstring BufferArguments(const void* buffer, int* size) {
    return standin::Format(L"buffer=%s size=%d", Yes(buffer), size ? *size : 0);
}

// The answers of the size-then-data calls about a named printer.
template <typename Answer>
int NamedSizeThenData(const wchar_t* call, int kind, const char* name, void* buffer, int* size, Answer&& answer) {
    return Finish(Call(call, Phase(buffer), 0, buffer, size,
                       NameArguments(kind, name) + L" " + BufferArguments(buffer, size), PrinterNamed(kind, name),
                       [&](Plan& plan, Printer* p, bool overflow) {
                           if (!name || !size)
                               plan.result = kBadArgument;
                           else if (!p)
                               plan.result = kUnknownName;
                           else
                               answer(plan, *p, overflow, size ? *size : 0);
                       }));
}

}  // namespace

extern "C" {

int WINAPI VQInitialize() {
    return Finish(Call(L"VQInitialize", L"", 0, nullptr, nullptr, L"",
                       [] {
                           if (g_sim.stale) g_sim.Load();
                           return static_cast<Printer*>(nullptr);
                       },
                       [](Plan& plan, Printer*, bool) {
                           ++g_sim.users;
                           plan.note = standin::Format(L"users=%d", g_sim.users);
                       }));
}

int WINAPI VQRelease() {
    return Finish(Call(L"VQRelease", L"", 0, nullptr, nullptr, L"", NoPrinter(), [](Plan& plan, Printer*, bool) {
        if (g_sim.users > 0 && --g_sim.users == 0) {
            // The next user starts from the script again.
            g_sim.ReleaseAll();
            WakeAllConditionVariable(&g_sim.receiveChanged);
            g_sim.stale = true;
        }
        plan.note = standin::Format(L"users=%d", g_sim.users);
    }));
}

int WINAPI VQGetDeviceID(int kind, const char* name, char* buffer, int* size) {
    return NamedSizeThenData(L"VQGetDeviceID", kind, name, buffer, size,
                             [&](Plan& plan, Printer& p, bool overflow, int given) {
                                 if (!p.hasDeviceId || p.deviceId.empty()) {
                                     plan.setSize = true;  // nothing to tell: no answer and size 0
                                     return;
                                 }
                                 plan.terminate = true;
                                 if (SizeThenData(p.deviceId, buffer, given, overflow, 0, plan)) {
                                     plan.result = 0;  // a delivered device id answers 0, also when it overflows
                                     plan.note += L" id=" + standin::FromAnsi(p.deviceId.c_str());
                                 }
                             });
}

int WINAPI VQGetAvailableChannel(int kind, const char* name, BYTE* buffer, int* size) {
    return NamedSizeThenData(
        L"VQGetAvailableChannel", kind, name, buffer, size, [&](Plan& plan, Printer& p, bool overflow, int given) {
            if (p.channels.empty()) {
                plan.setSize = true;
                return;
            }
            Bytes records;
            for (const auto& c : p.channels) {
                const BYTE record[kChannelRecordSize] = {
                    static_cast<BYTE>(c.id), static_cast<BYTE>(c.id >> 8), static_cast<BYTE>(c.id >> 16),
                    static_cast<BYTE>(c.id >> 24), static_cast<BYTE>(c.mode), static_cast<BYTE>(c.mode >> 8), 0, 0};
                records.append(reinterpret_cast<const char*>(record), kChannelRecordSize);
            }
            int count = static_cast<int>(p.channels.size());
            if (SizeThenData(records, buffer, given, overflow, count, plan)) {
                // Only whole records reach the buffer, never more than it holds.
                size_t room = static_cast<size_t>(given > 0 ? given : 0) / kChannelRecordSize * kChannelRecordSize;
                plan.write = std::min(plan.write, room);
                if (overflow) plan.size = (count + kOverflowExtra) * kChannelRecordSize;
            }
        });
}

int WINAPI VQOpenChannel(int kind, const char* name, DWORD channel) {
    return Finish(Call(L"VQOpenChannel", L"", 0, nullptr, nullptr,
                       NameArguments(kind, name) + standin::Format(L" channel=%#lx", channel), PrinterNamed(kind, name),
                       [&](Plan& plan, Printer* p, bool) {
                           if (!name)
                               plan.result = kBadArgument;
                           else if (!p)
                               plan.result = kUnknownName;
                           else if (std::none_of(p->channels.begin(), p->channels.end(),
                                                 [&](const ChannelEntry& c) { return c.id == channel; }))
                               plan.result = kNoSuchChannel;
                           else
                               plan.result = g_sim.Open(g_sim.IndexOf(*p), channel);
                       }));
}

int WINAPI VQCloseChannel(int handle) {
    return Finish(Call(L"VQCloseChannel", L"", 0, nullptr, nullptr, standin::Format(L"handle=%d", handle),
                       PrinterOfHandle(handle), [&](Plan& plan, Printer* p, bool) {
                           if (!p) {
                               plan.result = kBadHandle;
                               return;
                           }
                           // A caller's fault that the log shows: another thread is
                           // still in a call on the handle.
                           if (g_sim.Channel(handle)->inUse > 0) plan.note = L"while in use";
                           g_sim.Close(handle);
                           WakeAllConditionVariable(&g_sim.receiveChanged);
                       }));
}

int WINAPI VQSetOption(int handle, int option, const void* value, int size) {
    return Finish(Call(L"VQSetOption", L"", 0, nullptr, nullptr,
                       standin::Format(L"handle=%d option=%d value=%s size=%d", handle, option, Yes(value), size),
                       PrinterOfHandle(handle), [](Plan&, Printer*, bool) {}));
}

int WINAPI VQGetOption(int handle, int option, void* value, int* size) {
    return Finish(Call(L"VQGetOption", L"", 0, nullptr, nullptr,
                       standin::Format(L"handle=%d option=%d value=%s size=%d", handle, option, Yes(value),
                                       size ? *size : 0),
                       PrinterOfHandle(handle), [](Plan&, Printer*, bool) {}));
}

int WINAPI VQReceiveCancel(int handle) {
    return Finish(Call(L"VQReceiveCancel", L"", 0, nullptr, nullptr, standin::Format(L"handle=%d", handle),
                       PrinterOfHandle(handle), [&](Plan& plan, Printer* p, bool) {
                           if (!p) {
                               plan.result = kBadHandle;
                               return;
                           }
                           OpenChannel* c = g_sim.Channel(handle);
                           c->replies.clear();
                           ++c->cancels;
                           WakeAllConditionVariable(&g_sim.receiveChanged);
                       }));
}

int WINAPI VQGetStatus(int handle, BYTE* buffer, int* size) {
    InUse inUse(handle);
    int given = size ? *size : 0;
    const Outcome outcome = (Call(L"VQGetStatus", Phase(buffer), 0, buffer, size,
                       standin::Format(L"handle=%d ", handle) + BufferArguments(buffer, size), PrinterOfHandle(handle),
                       [&](Plan& plan, Printer* p, bool overflow) {
                           if (!p) {
                               plan.result = kBadHandle;
                           } else if (!size) {
                               plan.result = kBadArgument;
                           } else if (p->statuses.empty()) {
                               plan.setSize = true;  // no reply
                           } else {
                               size_t index = p->nextStatus;
                               const Bytes& reply = p->statuses[index];
                               if (SizeThenData(reply, buffer, given, overflow, static_cast<int>(reply.size()), plan)) {
                                   if (index + 1 < p->statuses.size()) ++p->nextStatus;
                                   plan.note += standin::Format(L" reply=%u ", static_cast<unsigned>(index)) +
                                                standin::HexText(reply.data(), reply.size(), 16);
                               }
                           }
                       }));
    inUse.Leave();
    return Finish(outcome);
}

int WINAPI VQReceive(int handle, BYTE* buffer, int* size, DWORD timeout) {
    // A reply that is on its way is waited for, at most the caller's time,
    // without the lock; VQReceiveCancel or VQCloseChannel of the handle ends
    // the wait at once.
    InUse inUse(handle);
    unsigned cancels = 0;
    bool waited = false;
    {
        standin::ScopedLock guard(g_sim.lock);
        if (OpenChannel* c = g_sim.Channel(handle)) cancels = c->cancels;
    }
    bool cancelled = false;
    const DWORD start = GetTickCount();
    AcquireSRWLockExclusive(&g_sim.lock);
    for (;;) {
        OpenChannel* c = g_sim.Channel(handle);
        if (!c) break;
        if (c->cancels != cancels) {
            cancelled = true;
            break;
        }
        DWORD wait = 0;
        if (!c->replies.empty()) {
            const DWORD now = GetTickCount();
            const LONG early = static_cast<LONG>(c->replies.front().due - now);
            const DWORD left = timeout - (now - start);
            if (early > 0 && now - start < timeout) wait = std::min(static_cast<DWORD>(early), left);
        }
        if (wait == 0) break;
        if (!waited) {
            waited = true;
            ReleaseSRWLockExclusive(&g_sim.lock);
            // Tests wait for this line to know a receive is pending.
            Log(standin::Format(L"VQReceive handle=%d waiting", handle));
            AcquireSRWLockExclusive(&g_sim.lock);
            continue;
        }
        SleepConditionVariableSRW(&g_sim.receiveChanged, &g_sim.lock, wait, 0);
    }
    ReleaseSRWLockExclusive(&g_sim.lock);
    int given = size ? *size : 0;
    const Outcome outcome = Call(
        L"VQReceive", Phase(buffer), kNoReply, buffer, size,
        standin::Format(L"handle=%d ", handle) + BufferArguments(buffer, size) +
            standin::Format(L" timeout=%lu", timeout),
        PrinterOfHandle(handle), [&](Plan& plan, Printer* p, bool overflow) {
            OpenChannel* c = g_sim.Channel(handle);
            if (!p) {
                plan.result = kBadHandle;
            } else if (!size) {
                plan.result = kBadArgument;
            } else if (cancelled || c->cancels != cancels) {
                plan.result = kNoReply;
                plan.note = L"cancelled";
            } else if (c->replies.empty() || static_cast<LONG>(c->replies.front().due - GetTickCount()) > 0) {
                // Nothing has arrived (yet).
                plan.result = kNoReply;
            } else {
                const Bytes& reply = c->replies.front().bytes;
                if (SizeThenData(reply, buffer, given, overflow, static_cast<int>(reply.size()), plan)) {
                    plan.note += L" reply=" + standin::HexText(reply.data(), reply.size(), 16);
                    c->replies.pop_front();
                }
            }
        });
    inUse.Leave();
    return Finish(outcome);
}

int WINAPI VQSend(int handle, const BYTE* data, int length) {
    InUse inUse(handle);
    const Outcome outcome = (Call(
        L"VQSend", L"", 0, nullptr, nullptr,
        standin::Format(L"handle=%d length=%d data=%s", handle, length,
                        standin::HexText(data, length > 0 ? static_cast<size_t>(length) : 0, 96).c_str()),
        PrinterOfHandle(handle), [&](Plan& plan, Printer* p, bool) {
            OpenChannel* c = g_sim.Channel(handle);
            if (!p) {
                plan.result = kBadHandle;
                return;
            }
            if (length < 0 || (!data && length > 0)) {
                plan.result = kBadArgument;
                return;
            }
            Bytes request(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
            auto keyed = [&](const Bytes& key) {
                return std::find_if(p->replies.begin(), p->replies.end(),
                                    [&](const CommandReplies& r) { return r.request == key; });
            };
            // A reply keyed by the whole request is sent as it stands; on
            // the network channel a command inside an SNMP request is
            // answered in an SNMP response.
            auto it = keyed(request);
            SnmpRequest snmp;
            bool wrap = false;
            if (it == p->replies.end() && c->id == kNetworkChannel && ParseGetRequest(request, snmp)) {
                plan.note = standin::Format(L"snmp %s command=%s enterprise=%s ", snmp.d4 ? L"D4" : L"plain",
                                            standin::HexText(snmp.command.data(), snmp.command.size(), 48).c_str(),
                                            standin::HexText(snmp.enterprise.data(), snmp.enterprise.size()).c_str());
                if (snmp.community != p->snmp.community) {
                    plan.note += L"community refused ";
                    it = p->replies.end();
                } else {
                    it = keyed(snmp.command);
                    wrap = true;
                }
            }
            int queued = 0;
            if (it != p->replies.end()) {
                const Answer& answer = it->answers[it->next];
                if (it->next + 1 < it->answers.size()) ++it->next;
                if (!answer.none) {
                    const Bytes bytes = wrap ? SnmpResponse(snmp, p->snmp, answer.bytes) : answer.bytes;
                    for (int i = 0; i < answer.copies; ++i)
                        c->replies.push_back(PendingReply{bytes, GetTickCount() + answer.delay});
                    queued = answer.copies;
                }
            }
            plan.note += queued ? standin::Format(L"reply queued x%d", queued) : std::wstring(L"no reply");
            plan.result = length;
        }));
    inUse.Leave();
    return Finish(outcome);
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    // Loads and unloads are logged too: a binding should load the library once.
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        g_sim.logName = standin::ModuleBaseName(instance);
        Log(L"library loaded");
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        Log(L"library unloaded");
    }
    return TRUE;
}

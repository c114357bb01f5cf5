// Stand-in of the bidirectional-communication library: a simulated printer.
// Its printers and ports, their device ids, channels, status replies,
// command replies and failures come from a script (README.md). It runs in
// the caller's process, serves any number of threads and logs every call.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/StandinLog.h"
#include "script/StandinScript.h"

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
};

struct CommandReplies {
    Bytes request;
    std::vector<Answer> answers;  // served in turn, the last one repeats
    size_t next = 0;
};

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
};

struct OpenChannel {
    size_t printer = 0;
    DWORD id = 0;
    bool pending = false;  // a command reply waits to be received
    Bytes reply;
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
        channels_[handle] = OpenChannel{printer, id, false, {}};
        return handle;
    }
    size_t IndexOf(const Printer& printer) const { return static_cast<size_t>(&printer - printers_.data()); }
    void Close(int handle) { channels_.erase(handle); }

    int users = 0;       // VQInitialize calls not yet released
    bool stale = true;   // the script is read again by the next VQInitialize

    void ReleaseAll() { channels_.clear(); }

private:
    bool ApplyLine(const standin::ScriptLine& line, std::wstring& error);
    Printer& PrinterFor(int kind, const std::wstring& name);

    bool loaded_ = false;
    int nextHandle_ = 1;
    std::vector<Printer> printers_;
    std::vector<FailRule> libraryFails_;
    std::map<int, OpenChannel> channels_;
};

Simulator g_sim;

void Log(const wchar_t* format, ...) {
    wchar_t body[2048];
    va_list args;
    va_start(args, format);
    StandinFormatV(body, 2048, format, args);
    va_end(args);
    StandinLog(g_sim.logName.c_str(), L"%s", body);
}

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

bool Simulator::ApplyLine(const standin::ScriptLine& line, std::wstring& error) {
    if (line.header && line.section == L"library") return true;
    if (line.section == L"library") {
        if (line.keyword != L"fail") {
            error = L"only fail lines belong to [library]";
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
        if (standin::Lower(answerText) == L"none") {
            answer.none = true;
        } else if (!standin::ParseBytes(answerText, answer.bytes, error)) {
            return false;
        }
        auto it = std::find_if(p.replies.begin(), p.replies.end(),
                               [&](const CommandReplies& r) { return r.request == request; });
        if (it == p.replies.end()) {
            p.replies.push_back(CommandReplies{request, {}, 0});
            it = p.replies.end() - 1;
        }
        it->answers.push_back(answer);
        return true;
    }
    if (line.keyword == L"fail") {
        FailRule rule;
        if (!standin::ParseFailRule(line.rest, rule, error)) return false;
        p.fails.push_back(rule);
        return true;
    }
    error = L"unknown directive " + line.keyword;
    return false;
}

void Simulator::Load() {
    loaded_ = true;
    stale = false;
    printers_.clear();
    libraryFails_.clear();
    channels_.clear();
    std::wstring path = standin::FindScriptPath(L"QZ_VQAPI_SCRIPT", L"VqApi");
    if (path.empty()) {
        Log(L"script (none)");
        return;
    }
    std::vector<standin::ScriptLine> lines;
    std::wstring error;
    if (!standin::ReadScript(path, lines, error)) {
        Log(L"script error: %s", error.c_str());
        return;
    }
    Log(L"script %s", path.c_str());
    for (const auto& line : lines) {
        error.clear();
        if (!ApplyLine(line, error)) Log(L"script error: line %d: %s", line.number, error.c_str());
    }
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

}  // namespace

extern "C" {

int WINAPI VQInitialize() {
    Plan plan;
    bool overflow = false;
    {
        standin::ScopedLock guard(g_sim.lock);
        if (g_sim.stale) g_sim.Load();
        if (!g_sim.Failure(nullptr, L"VQInitialize", L"", 0, plan, overflow)) {
            ++g_sim.users;
            plan.result = 0;
        }
        Log(L"VQInitialize -> %s users=%d %s", ResultText(plan).c_str(), g_sim.users, plan.note.c_str());
    }
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

int WINAPI VQRelease() {
    Plan plan;
    bool overflow = false;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        if (!g_sim.Failure(nullptr, L"VQRelease", L"", 0, plan, overflow)) {
            if (g_sim.users > 0 && --g_sim.users == 0) {
                // The next user starts from the script again.
                g_sim.ReleaseAll();
                g_sim.stale = true;
            }
            plan.result = 0;
        }
        Log(L"VQRelease -> %s users=%d %s", ResultText(plan).c_str(), g_sim.users, plan.note.c_str());
    }
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

int WINAPI VQGetDeviceID(int kind, const char* name, char* buffer, int* size) {
    int given = size ? *size : 0;
    Plan plan;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        Printer* p = g_sim.Find(kind, name);
        bool overflow = false;
        if (g_sim.Failure(p, L"VQGetDeviceID", Phase(buffer), 0, plan, overflow)) {
        } else if (!name || !size) {
            plan.result = kBadArgument;
        } else if (!p) {
            plan.result = kUnknownName;
        } else if (!p->hasDeviceId || p->deviceId.empty()) {
            plan.setSize = true;  // nothing to tell: no answer and size 0
        } else {
            plan.terminate = true;
            if (SizeThenData(p->deviceId, buffer, given, overflow, 0, plan)) {
                plan.result = 0;  // a delivered device id answers 0, also when it overflows
                plan.note += L" id=" + standin::FromAnsi(p->deviceId.c_str());
            }
        }
    }
    Deliver(plan, buffer, given, size);
    Log(L"VQGetDeviceID kind=%d name=%s buffer=%s size=%d -> %s size=%d %s", kind, standin::FromAnsi(name).c_str(),
        Yes(buffer), given, ResultText(plan).c_str(), size ? *size : 0, plan.note.c_str());
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

int WINAPI VQGetAvailableChannel(int kind, const char* name, BYTE* buffer, int* size) {
    int given = size ? *size : 0;
    Plan plan;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        Printer* p = g_sim.Find(kind, name);
        bool overflow = false;
        if (g_sim.Failure(p, L"VQGetAvailableChannel", Phase(buffer), 0, plan, overflow)) {
        } else if (!name || !size) {
            plan.result = kBadArgument;
        } else if (!p) {
            plan.result = kUnknownName;
        } else if (p->channels.empty()) {
            plan.setSize = true;
        } else {
            Bytes records;
            for (const auto& c : p->channels) {
                const BYTE record[kChannelRecordSize] = {
                    static_cast<BYTE>(c.id), static_cast<BYTE>(c.id >> 8), static_cast<BYTE>(c.id >> 16),
                    static_cast<BYTE>(c.id >> 24), static_cast<BYTE>(c.mode), static_cast<BYTE>(c.mode >> 8), 0, 0};
                records.append(reinterpret_cast<const char*>(record), kChannelRecordSize);
            }
            int count = static_cast<int>(p->channels.size());
            if (SizeThenData(records, buffer, given, overflow, count, plan)) {
                // Only whole records reach the buffer, never more than it holds.
                size_t room = static_cast<size_t>(given > 0 ? given : 0) / kChannelRecordSize * kChannelRecordSize;
                plan.write = std::min(plan.write, room);
                if (overflow) plan.size = (count + kOverflowExtra) * kChannelRecordSize;
            }
        }
    }
    Deliver(plan, buffer, given, size);
    Log(L"VQGetAvailableChannel kind=%d name=%s buffer=%s size=%d -> %s size=%d %s", kind,
        standin::FromAnsi(name).c_str(), Yes(buffer), given, ResultText(plan).c_str(), size ? *size : 0,
        plan.note.c_str());
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

int WINAPI VQOpenChannel(int kind, const char* name, DWORD channel) {
    Plan plan;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        Printer* p = g_sim.Find(kind, name);
        bool overflow = false;
        if (g_sim.Failure(p, L"VQOpenChannel", L"", 0, plan, overflow)) {
        } else if (!name) {
            plan.result = kBadArgument;
        } else if (!p) {
            plan.result = kUnknownName;
        } else if (std::none_of(p->channels.begin(), p->channels.end(),
                                [&](const ChannelEntry& c) { return c.id == channel; })) {
            plan.result = kNoSuchChannel;
        } else {
            plan.result = g_sim.Open(g_sim.IndexOf(*p), channel);
        }
    }
    Log(L"VQOpenChannel kind=%d name=%s channel=%#lx -> %s %s", kind, standin::FromAnsi(name).c_str(), channel,
        ResultText(plan).c_str(), plan.note.c_str());
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

int WINAPI VQCloseChannel(int handle) {
    Plan plan;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        OpenChannel* c = g_sim.Channel(handle);
        bool overflow = false;
        if (g_sim.Failure(c ? &g_sim.PrinterOf(*c) : nullptr, L"VQCloseChannel", L"", 0, plan, overflow)) {
        } else if (!c) {
            plan.result = kBadHandle;
        } else {
            g_sim.Close(handle);
        }
    }
    Log(L"VQCloseChannel handle=%d -> %s %s", handle, ResultText(plan).c_str(), plan.note.c_str());
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

int WINAPI VQSetOption(int handle, int option, const void* value, int size) {
    Plan plan;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        OpenChannel* c = g_sim.Channel(handle);
        bool overflow = false;
        g_sim.Failure(c ? &g_sim.PrinterOf(*c) : nullptr, L"VQSetOption", L"", 0, plan, overflow);
    }
    Log(L"VQSetOption handle=%d option=%d value=%s size=%d -> %s %s", handle, option, Yes(value), size,
        ResultText(plan).c_str(), plan.note.c_str());
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

int WINAPI VQGetOption(int handle, int option, void* value, int* size) {
    Plan plan;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        OpenChannel* c = g_sim.Channel(handle);
        bool overflow = false;
        g_sim.Failure(c ? &g_sim.PrinterOf(*c) : nullptr, L"VQGetOption", L"", 0, plan, overflow);
    }
    Log(L"VQGetOption handle=%d option=%d value=%s size=%d -> %s %s", handle, option, Yes(value), size ? *size : 0,
        ResultText(plan).c_str(), plan.note.c_str());
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

int WINAPI VQReceiveCancel(int handle) {
    Plan plan;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        OpenChannel* c = g_sim.Channel(handle);
        bool overflow = false;
        if (g_sim.Failure(c ? &g_sim.PrinterOf(*c) : nullptr, L"VQReceiveCancel", L"", 0, plan, overflow)) {
        } else if (!c) {
            plan.result = kBadHandle;
        } else {
            c->pending = false;
        }
    }
    Log(L"VQReceiveCancel handle=%d -> %s %s", handle, ResultText(plan).c_str(), plan.note.c_str());
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

int WINAPI VQGetStatus(int handle, BYTE* buffer, int* size) {
    int given = size ? *size : 0;
    Plan plan;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        OpenChannel* c = g_sim.Channel(handle);
        Printer* p = c ? &g_sim.PrinterOf(*c) : nullptr;
        bool overflow = false;
        if (g_sim.Failure(p, L"VQGetStatus", Phase(buffer), 0, plan, overflow)) {
        } else if (!c) {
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
                wchar_t text[32];
                StandinFormat(text, 32, L" reply=%u ", static_cast<unsigned>(index));
                plan.note += text + standin::HexText(reply.data(), reply.size(), 16);
            }
        }
    }
    Deliver(plan, buffer, given, size);
    Log(L"VQGetStatus handle=%d buffer=%s size=%d -> %s size=%d %s", handle, Yes(buffer), given,
        ResultText(plan).c_str(), size ? *size : 0, plan.note.c_str());
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

int WINAPI VQReceive(int handle, BYTE* buffer, int* size, DWORD timeout) {
    int given = size ? *size : 0;
    Plan plan;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        OpenChannel* c = g_sim.Channel(handle);
        bool overflow = false;
        if (g_sim.Failure(c ? &g_sim.PrinterOf(*c) : nullptr, L"VQReceive", Phase(buffer), kNoReply, plan,
                          overflow)) {
        } else if (!c) {
            plan.result = kBadHandle;
        } else if (!size) {
            plan.result = kBadArgument;
        } else if (!c->pending) {
            plan.result = kNoReply;  // answered at once: waiting would only slow the callers' tests
        } else if (SizeThenData(c->reply, buffer, given, overflow, static_cast<int>(c->reply.size()), plan)) {
            plan.note += L" reply=" + standin::HexText(c->reply.data(), c->reply.size(), 16);
            c->pending = false;
        }
    }
    Deliver(plan, buffer, given, size);
    Log(L"VQReceive handle=%d buffer=%s size=%d timeout=%lu -> %s size=%d %s", handle, Yes(buffer), given, timeout,
        ResultText(plan).c_str(), size ? *size : 0, plan.note.c_str());
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

int WINAPI VQSend(int handle, const BYTE* data, int length) {
    Plan plan;
    {
        standin::ScopedLock guard(g_sim.lock);
        g_sim.EnsureLoaded();
        OpenChannel* c = g_sim.Channel(handle);
        Printer* p = c ? &g_sim.PrinterOf(*c) : nullptr;
        bool overflow = false;
        if (g_sim.Failure(p, L"VQSend", L"", 0, plan, overflow)) {
        } else if (!c) {
            plan.result = kBadHandle;
        } else if (length < 0 || (!data && length > 0)) {
            plan.result = kBadArgument;
        } else {
            Bytes request(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
            auto it = std::find_if(p->replies.begin(), p->replies.end(),
                                   [&](const CommandReplies& r) { return r.request == request; });
            c->pending = false;
            if (it != p->replies.end()) {
                const Answer& answer = it->answers[it->next];
                if (it->next + 1 < it->answers.size()) ++it->next;
                c->pending = !answer.none;
                c->reply = answer.bytes;
            }
            plan.note = c->pending ? L"reply queued" : L"no reply";
            plan.result = length;
        }
    }
    Log(L"VQSend handle=%d length=%d data=%s -> %s %s", handle, length,
        standin::HexText(data, length > 0 ? static_cast<size_t>(length) : 0, 96).c_str(), ResultText(plan).c_str(),
        plan.note.c_str());
    if (plan.fault) standin::RaiseAccessViolation();
    return plan.result;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        g_sim.logName = standin::ModuleBaseName(instance);
    }
    return TRUE;
}

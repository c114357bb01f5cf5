/*
 * Answers print-progress calls from a scripted set of jobs instead of a real spooler. Each
 * interface call goes through Run, which takes the lock, loads the script on first use, lets a
 * scripted failure step in, and otherwise runs the call's own lambda and logs the outcome. Callers
 * get a handle from Open and pass it back with a job's interface id; TestJob moves a job through
 * its scripted states, while GetJobInfo reads the live values and SetJobInfo can change them.
 * Handles and instances are plain numbers kept in sets, so an unknown or closed one gets the
 * answer 0.
 */
#include "ProgressEngine.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <optional>

#include "standins/common/StandinLog.h"

namespace standin {

namespace {

// Job information ids.
constexpr DWORD kInfoWinJobId = 3;
constexpr DWORD kInfoHost = 4;
constexpr DWORD kInfoProperties = 21;
constexpr DWORD kInfoInkSet = 22;
constexpr DWORD kInfoDocument = 23;
constexpr DWORD kInfoPaperSource = 24;
constexpr DWORD kInfoMediaType = 25;
constexpr DWORD kInfoPaperSize = 26;
constexpr DWORD kInfoJobStatus = 101;
constexpr DWORD kInfoSheets = 102;
constexpr DWORD kInfoProgress = 103;
constexpr DWORD kInfoValue104 = 104;
constexpr DWORD kInfoCommand = 201;
constexpr DWORD kInfoDeleteReason = 202;
constexpr DWORD kInfoWaitFlags = 203;

constexpr DWORD kCommandPause = 1;
constexpr DWORD kCommandResume = 2;
constexpr DWORD kCommandDelete = 3;
// Bit of the status value that the pause command sets and the resume command clears; the other
// status bits are left alone.
constexpr DWORD kStatusPaused = 0x10;

// Fixed size of a host answer: Information pads shorter scripted bytes with zeros up to it.
constexpr size_t kHostSize = 34;
constexpr size_t kInkCodes = 31;
// Added to the true size when an overflow is scripted, so that an 8-byte answer is announced as 72
// bytes.
constexpr DWORD kOverflowExtra = 64;

// One scripted step of a job. An empty optional means that the step doesn't mention the value,
// which is different from setting it to 0: Apply leaves the live value as it was.
struct JobState {
    std::optional<DWORD> status, wait, value104;
    std::optional<std::pair<DWORD, DWORD>> sheets, progress;
};

// Strips one pair of enclosing quotes. The size check keeps a lone quote character from counting
// as both the opening and the closing one.
std::wstring TextValue(const std::wstring& rest) {
    if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"') return rest.substr(1, rest.size() - 2);
    return rest;
}

// Parses into a 64-bit value first, so that negative numbers and those above 0xFFFFFFFF are
// refused rather than wrapped. On failure the output is left untouched.
bool ParseDword(const std::wstring& text, DWORD& value) {
    long long v = 0;
    if (!ParseNumber(text, v) || v < 0 || v > 0xFFFFFFFFll) return false;
    value = static_cast<DWORD>(v);
    return true;
}

// Reads "1,3" as {1, 3}. If only the second half is bad, the first has already been written, so
// the pair must not be used after a false return.
bool ParsePair(const std::wstring& text, std::pair<DWORD, DWORD>& value) {
    size_t comma = text.find(L',');
    return comma != std::wstring::npos && ParseDword(text.substr(0, comma), value.first) &&
           ParseDword(text.substr(comma + 1), value.second);
}

// "status=0x10 sheets=1,3 progress=10,100 wait=0x80000001 value104=5"
bool ParseState(const std::wstring& text, JobState& state, std::wstring& error) {
    for (const auto& word : SplitWords(text)) {
        size_t equal = word.find(L'=');
        std::wstring key = Lower(word.substr(0, equal));
        std::wstring value = equal == std::wstring::npos ? L"" : word.substr(equal + 1);
        DWORD n = 0;
        std::pair<DWORD, DWORD> pair;
        bool ok = true;
        if (key == L"status" && (ok = ParseDword(value, n))) state.status = n;
        else if (key == L"wait" && (ok = ParseDword(value, n))) state.wait = n;
        else if (key == L"value104" && (ok = ParseDword(value, n))) state.value104 = n;
        else if (key == L"sheets" && (ok = ParsePair(value, pair))) state.sheets = pair;
        else if (key == L"progress" && (ok = ParsePair(value, pair))) state.progress = pair;
        else if (ok) ok = false;
        // A known key with a bad value arrives here with ok already false. An unknown key matches
        // no branch with ok still true, and the last branch of the chain turns it into the same
        // error.
        if (!ok) {
            error = L"bad state value " + word;
            return false;
        }
    }
    return true;
}

// A printer name without the "\\server\" part of a shared printer.
std::wstring LocalPrinterName(const std::wstring& name) {
    // "\\srv\Laser" becomes "Laser". A name with no backslash after the server part is returned
    // whole.
    if (name.compare(0, 2, L"\\\\") != 0) return name;
    size_t slash = name.find(L'\\', 2);
    return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

// Appends the value low byte first, so 0x1234 becomes 34 12 00 00, the layout a DWORD has in
// memory on Windows.
void PutDword(std::string& out, DWORD v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Gives 0 for a null or short value. Callers that must tell this from a real 0 have to check the
// pointer and size themselves, as SetJobInfo does. The copy also avoids any alignment demand on
// the caller's bytes.
DWORD ReadDword(const void* value, DWORD size) {
    DWORD v = 0;
    if (value && size >= 4) std::memcpy(&v, value, 4);
    return v;
}

}  // namespace

// A job as scripted, together with its live progress. It has two ids: Open looks it up by
// spoolerId, while the calls that take a job number afterwards use interfaceId, which is also what
// GetCurrentJob returns.
struct ProgressJob {
    DWORD spoolerId = 0;
    DWORD interfaceId = 0;
    std::wstring document, paperSource, mediaType, paperSize;
    WORD properties[3] = {0, 0, 0};
    bool hasHost = false;
    Bytes host;
    bool hasInkSet = false;
    std::vector<WORD> inkSet;
    std::vector<JobState> states;
    long long ticks = -1;  // -1: as many as states
    bool forever = false;

    // Live values.
    JobState now;
    long long steps = 0;      // VXMA_TestJob calls answered while it prints
    long long idleCalls = 0;  // times named current before anyone followed it
    // Set by StartProgress. From then on GetCurrentJob no longer ages the job, and only TestJob or
    // a delete command ends it.
    bool started = false;
    // Once set it stays set until the script is loaded again. CurrentJob skips such a job and Open
    // refuses it, but its job information can still be read.
    bool ended = false;

    // The number of successful TestJob calls a job lasts, unless it runs forever. Three states
    // without a ticks line give 3; a job with neither gives 1, so each job can be seen at least
    // once.
    long long Lifetime() const {
        long long n = ticks >= 0 ? ticks : static_cast<long long>(states.size());
        return n < 1 ? 1 : n;
    }
    // Merges a step into the live values. After "status=0x10 sheets=1,3", a step with only
    // "sheets=2,3" keeps the status at 0x10.
    void Apply(const JobState& s) {
        if (s.status) now.status = s.status;
        if (s.wait) now.wait = s.wait;
        if (s.value104) now.value104 = s.value104;
        if (s.sheets) now.sheets = s.sheets;
        if (s.progress) now.progress = s.progress;
    }
};

ProgressEngine::ProgressEngine(const wchar_t* logName) : logName_(logName) {}

ProgressEngine::~ProgressEngine() {
    for (auto* job : jobs_) delete job;
}

// Only marks the script as not loaded; the next call through Run reads it. That load replaces the
// jobs and fail rules, but handles and instances already given out stay valid.
void ProgressEngine::SetScriptPath(const std::wstring& path) {
    ScopedLock guard(lock_);
    scriptPath_ = path;
    loaded_ = false;
}

// Must not take lock_: Run and EnsureLoaded call it while holding that lock, and an SRW lock can't
// be acquired again by the thread that owns it. The finished text is passed on as an argument of
// "%s", so percent signs in names or paths aren't read as format codes.
void ProgressEngine::Log(const wchar_t* format, ...) {
    wchar_t body[2048];
    va_list args;
    va_start(args, format);
    StandinFormatV(body, 2048, format, args);
    va_end(args);
    StandinLog(logName_.c_str(), L"%s", body);
}

// Applies one script line, either opening a section or adding to the newest job. On false, error
// holds the reason; EnsureLoaded logs it and carries on with the next line.
bool ProgressEngine::ApplyLine(const ScriptLine& line, std::wstring& error) {
    if (line.header) {
        if (line.section == L"printer") {
            printer_ = line.sectionName;
            return true;
        }
        DWORD id = 0;
        if (line.section != L"job" || !ParseDword(line.sectionName, id)) {
            error = L"sections are [printer NAME] and [job SPOOLER-JOB-ID]";
            return false;
        }
        auto* job = new ProgressJob;
        job->spoolerId = id;
        // Default interface id, so that [job 7] is known to callers as 1007 unless an id line
        // replaces it.
        job->interfaceId = 1000 + id;
        // jobs_ owns the raw pointer; the destructor and the next load delete it. The order of the
        // sections is also the order in which jobs become current.
        jobs_.push_back(job);
        return true;
    }
    // Handled before the section checks, so a fail line is accepted under any section. All rules
    // go into one list for the whole engine and aren't tied to the job they are written under.
    if (line.keyword == L"fail") {
        FailRule rule;
        if (!ParseFailRule(line.rest, rule, error)) return false;
        fails_.push_back(rule);
        return true;
    }
    if (line.section == L"printer") {
        error = L"only fail lines belong to [printer]";
        return false;
    }
    // The section must match the newest job. After a header with an unreadable id no job was
    // added, and without this check the lines below it would change the job before it.
    DWORD sectionJob = 0;
    if (line.section != L"job" || jobs_.empty() || !ParseDword(line.sectionName, sectionJob) ||
        jobs_.back()->spoolerId != sectionJob) {
        error = L"a line outside a [job ID] section";
        return false;
    }
    ProgressJob& job = *jobs_.back();
    const std::wstring& k = line.keyword;
    auto words = SplitWords(line.rest);
    // The comma expression sets the error and yields false when parsing fails. The lines below use
    // the same operator to assign and then return true.
    if (k == L"id") return ParseDword(line.rest, job.interfaceId) || (error = L"id needs a number", false);
    if (k == L"document") return job.document = TextValue(line.rest), true;
    if (k == L"source") return job.paperSource = TextValue(line.rest), true;
    if (k == L"media") return job.mediaType = TextValue(line.rest), true;
    if (k == L"papersize") return job.paperSize = TextValue(line.rest), true;
    if (k == L"properties") {
        DWORD v[3];
        if (words.size() != 3 || !ParseDword(words[0], v[0]) || !ParseDword(words[1], v[1]) ||
            !ParseDword(words[2], v[2]) || v[0] > 0xFFFF || v[1] > 0xFFFF || v[2] > 0xFFFF) {
            error = L"properties needs three 16-bit values";
            return false;
        }
        for (int i = 0; i < 3; ++i) job.properties[i] = static_cast<WORD>(v[i]);
        return true;
    }
    if (k == L"host") {
        job.hasHost = true;
        if (!ParseBytes(line.rest, job.host, error)) return false;
        if (job.host.size() > kHostSize) return error = L"host information holds 34 bytes", false;
        return true;
    }
    if (k == L"inkset") {
        job.hasInkSet = true;
        job.inkSet.clear();
        for (const auto& w : words) {
            DWORD v = 0;
            if (!ParseDword(w, v) || v > 0xFFFF) return error = L"ink codes are 16-bit values", false;
            job.inkSet.push_back(static_cast<WORD>(v));
        }
        if (job.inkSet.size() > kInkCodes) return error = L"an ink set holds 31 codes", false;
        return true;
    }
    if (k == L"ticks") {
        if (Lower(line.rest) == L"forever") return job.forever = true, true;
        long long n = 0;
        if (!ParseNumber(line.rest, n) || n < 1) return error = L"ticks needs a count or forever", false;
        job.ticks = n;
        return true;
    }
    if (k == L"state") {
        JobState state;
        if (!ParseState(line.rest, state, error)) return false;
        job.states.push_back(state);
        return true;
    }
    // A single value outside a state line is rewritten into state form, "sheets 1,3" becoming
    // "sheets=1,3", and goes straight into the live values without adding a step to the job's
    // lifetime.
    if (k == L"status" || k == L"wait" || k == L"value104" || k == L"sheets" || k == L"progress") {
        JobState state;
        if (!ParseState(k + L"=" + line.rest, state, error)) return false;
        job.Apply(state);
        return true;
    }
    error = L"unknown directive " + k;
    return false;
}

void ProgressEngine::EnsureLoaded() {
    if (loaded_) return;
    // Set before reading, so a missing or broken script is reported once and not on each call. The
    // engine then runs with no jobs until SetScriptPath asks for another load.
    loaded_ = true;
    for (auto* job : jobs_) delete job;
    jobs_.clear();
    fails_.clear();
    printer_.clear();
    std::wstring path = scriptPath_.empty() ? FindScriptPath(L"QZ_PROGRESS_SCRIPT", L"Progress") : scriptPath_;
    if (path.empty()) {
        Log(L"script (none)");
        return;
    }
    std::vector<ScriptLine> lines;
    std::wstring error;
    if (!ReadScript(path, lines, error)) {
        Log(L"script error: %s", error.c_str());
        return;
    }
    Log(L"script %s", path.c_str());
    for (const auto& line : lines) {
        error.clear();
        if (!ApplyLine(line, error)) Log(L"script error: line %d: %s", line.number, error.c_str());
    }
    // The first state becomes visible before any TestJob call. As this runs after all lines are
    // read, its values win over single-value lines, wherever those stand in the section.
    for (auto* job : jobs_)
        if (!job->states.empty()) job->Apply(job->states.front());
}

// Finds ended jobs too, so callers that care must check ended themselves. If two jobs share an id,
// the first in the script wins.
ProgressJob* ProgressEngine::JobByInterfaceId(DWORD id) {
    for (auto* job : jobs_)
        if (job->interfaceId == id) return job;
    return nullptr;
}

ProgressJob* ProgressEngine::JobBySpoolerId(DWORD id) {
    for (auto* job : jobs_)
        if (job->spoolerId == id) return job;
    return nullptr;
}

// The first job in script order that hasn't ended; later jobs wait until it has.
ProgressJob* ProgressEngine::CurrentJob() {
    for (auto* job : jobs_)
        if (!job->ended) return job;
    return nullptr;
}

// Looks for a scripted failure of this call. True means that result is already the complete answer
// and the body must not run. The qualifier is the information id for SetJobInfo and GetJobInfo and
// empty for the other calls.
bool ProgressEngine::Failure(const wchar_t* call, const std::wstring& qualifier, ProgressResult& result,
                             bool& overflow, std::wstring& note) {
    FailRule rule;
    if (!TakeFailure(fails_, call, qualifier, rule)) return false;
    switch (rule.kind) {
        // Returns false on purpose: an overflow still needs the body to build the real answer, and
        // the flag makes GetJobInfo announce more than there is.
        case FailKind::Overflow:
            overflow = true;
            note = L"overflow";
            return false;
        case FailKind::Fault:
            // Only recorded here. The caller raises the fault after Run has returned and released
            // the lock, which would otherwise stay held.
            result.fault = true;
            note = L"fault";
            return true;
        case FailKind::NoReply:
            result.value = 0;
            note = L"scripted no reply";
            return true;
        case FailKind::Result:
            result.value = static_cast<LONG_PTR>(rule.result);
            if (rule.hasSize) result.announced = rule.size;
            note = rule.hasSize ? Format(L"scripted answer of %lld bytes", rule.size) : L"scripted failure";
            return true;
    }
    return false;
}

static const wchar_t* FaultText(const ProgressResult& r) { return r.fault ? L" fault" : L""; }

// Common frame of the interface calls. The lock is held from loading through logging, so bodies
// may touch jobs and handles freely but must not call another public method that locks. A body
// that returns early leaves the default answer 0.
template <typename Body>
ProgressResult ProgressEngine::Run(const wchar_t* call, const std::wstring& qualifier, const std::wstring& arguments,
                                   Body&& body) {
    ScopedLock guard(lock_);
    EnsureLoaded();
    ProgressResult r;
    bool overflow = false;
    std::wstring note;
    if (!Failure(call, qualifier, r, overflow, note)) body(r, note, overflow);
    Log(L"%s %s -> %Id%s %s", call, arguments.c_str(), r.value, FaultText(r), note.c_str());
    return r;
}

ProgressResult ProgressEngine::Load(const wchar_t* printer, const wchar_t* library) {
    return Run(L"VXMA_Load", L"", Format(L"printer=%s library=%s", StandinText(printer), StandinText(library)),
               [&](ProgressResult& r, std::wstring&, bool) {
                   // Counts up and doesn't reuse numbers, so a freed instance can't be mistaken
                   // for a newer one. Handles are numbered the same way from their own start.
                   r.value = nextInstance_++;
                   instances_.insert(r.value);
               });
}

ProgressResult ProgressEngine::Free(LONG_PTR instance) {
    return Run(L"VXMA_Free", L"", Format(L"instance=%#Ix", instance),
               [&](ProgressResult& r, std::wstring&, bool) { r.value = instances_.erase(instance) ? 1 : 0; });
}

ProgressResult ProgressEngine::Open(const wchar_t* printer, const wchar_t* port, DWORD level, const DWORD* jobId) {
    return Run(L"VXMA_Open", L"",
               Format(L"printer=%s port=%s level=%lu job=%ld", StandinText(printer), StandinText(port), level,
                      jobId ? static_cast<long>(*jobId) : -1L),
               [&](ProgressResult& r, std::wstring& note, bool) {
                   // A missing printer, port or job id gives 0 without a note. The log shows a
                   // missing job id as -1.
                   if (!printer || !port || !jobId) return;
                   ProgressJob* job = JobBySpoolerId(*jobId);
                   bool samePrinter = printer_.empty() || SameName(LocalPrinterName(printer_), LocalPrinterName(printer));
                   if (samePrinter && job && !job->ended) {
                       r.value = nextHandle_++;
                       // Only the number is stored, not the job it was opened for. Any open handle
                       // can therefore be used with any job's interface id.
                       handles_.insert(r.value);
                   } else {
                       note = samePrinter ? L"no such job" : L"other printer";
                   }
               });
}

ProgressResult ProgressEngine::Close(LONG_PTR handle) {
    return Run(L"VXMA_Close", L"", Format(L"handle=%#Ix", handle),
               [&](ProgressResult& r, std::wstring&, bool) { r.value = handles_.erase(handle) ? 1 : 0; });
}

ProgressResult ProgressEngine::Test(LONG_PTR handle) {
    return Run(L"VXMA_Test", L"", Format(L"handle=%#Ix", handle), [&](ProgressResult& r, std::wstring&, bool) {
        // Tells whether some job is still unfinished, without ageing it as GetCurrentJob does.
        if (handles_.count(handle)) r.value = CurrentJob() != nullptr ? 1 : 0;
    });
}

ProgressResult ProgressEngine::GetCurrentJob(LONG_PTR handle) {
    return Run(L"VXMA_GetCurrentJob", L"", Format(L"handle=%#Ix", handle), [&](ProgressResult& r, std::wstring&, bool) {
        if (!handles_.count(handle)) return;
        // A job that nobody follows prints on by itself: it ends after
        // being named current as many times as it lasts.
        ProgressJob* job = CurrentJob();
        // With a lifetime of 2, an unfollowed job is named by two calls; the third ends it and
        // names the next job, or returns 0 if there is none. Each pass ends one job, so the loop
        // stops.
        while (job && !job->started && !job->forever && job->idleCalls >= job->Lifetime()) {
            job->ended = true;
            job = CurrentJob();
        }
        if (job) {
            if (!job->started) ++job->idleCalls;
            r.value = job->interfaceId;
        }
    });
}

ProgressResult ProgressEngine::TestJob(LONG_PTR handle, DWORD jobId) {
    return Run(L"VXMA_TestJob", L"", Format(L"handle=%#Ix job=%lu", handle, jobId),
               [&](ProgressResult& r, std::wstring& note, bool) {
                   ProgressJob* job = JobByInterfaceId(jobId);
                   if (!handles_.count(handle) || !job || job->ended) return;
                   // With a lifetime of 3, three calls answer 1 and the fourth ends the job and
                   // answers 0.
                   if (!job->forever && job->steps >= job->Lifetime()) {
                       job->ended = true;
                       note = L"job ended";
                       return;
                   }
                   ++job->steps;
                   size_t index = static_cast<size_t>(job->steps - 1);
                   // Call n shows state n - 1. State 0 was applied at load, and applying it again
                   // would undo a pause or cleared wait flags set since then. When there are more
                   // ticks than states, the last values simply stay.
                   if (index > 0 && index < job->states.size()) job->Apply(job->states[index]);
                   r.value = 1;
                   note = Format(L"step=%lld", job->steps);
               });
}

ProgressResult ProgressEngine::SetJobInfo(LONG_PTR handle, DWORD jobId, DWORD id, const void* value, DWORD size) {
    DWORD v = ReadDword(value, size);
    return Run(L"VXMA_SetJobInfo", std::to_wstring(id),
               Format(L"handle=%#Ix job=%lu id=%lu size=%lu value=%#lx bytes=%s", handle, jobId, id, size, v,
                      HexText(value, size, 16).c_str()),
               [&](ProgressResult& r, std::wstring&, bool) {
                   ProgressJob* job = JobByInterfaceId(jobId);
                   // Accepts 103, 104 and 200 to 203. Only the command and wait-flag ids change
                   // the job below; the others are just answered with 1.
                   bool settable = id == kInfoProgress || id == kInfoValue104 || (id >= 200 && id <= kInfoWaitFlags);
                   if (!handles_.count(handle) || !job || !settable || !value || size < 4) return;
                   r.value = 1;
                   if (id == kInfoCommand) {
                       // The bit lasts until a later TestJob step brings its own status, which
                       // replaces the whole value.
                       if (v == kCommandPause) job->now.status = job->now.status.value_or(0) | kStatusPaused;
                       if (v == kCommandResume) job->now.status = job->now.status.value_or(0) & ~kStatusPaused;
                       if (v == kCommandDelete) job->ended = true;
                   } else if (id == kInfoWaitFlags) {
                       // The value names the flags to clear: wait 0x80000001 with value 1 leaves
                       // 0x80000000.
                       job->now.wait = job->now.wait.value_or(0) & ~v;
                   }
               });
}

ProgressResult ProgressEngine::GetJobInfo(LONG_PTR handle, DWORD jobId, DWORD id, void* buffer, DWORD size,
                                          DWORD* needed) {
    return Run(L"VXMA_GetJobInfo", std::to_wstring(id), Format(L"handle=%#Ix job=%lu id=%lu size=%lu", handle, jobId, id, size),
               [&](ProgressResult& r, std::wstring& note, bool overflow) {
                   ProgressJob* job = JobByInterfaceId(jobId);
                   if (!handles_.count(handle) || !job || !buffer) return;
                   std::string data;
                   if (!Information(*job, id, size, data)) {
                       note = L"not available";
                       return;
                   }
                   DWORD answered = static_cast<DWORD>(data.size());
                   // Without a scripted overflow, a short buffer is left untouched and the answer
                   // stays 0, but needed still receives the full size so that the caller can try
                   // again.
                   if (size < data.size() && !overflow) {
                       note = Format(L"needed=%lu buffer too small", answered);
                   } else {
                       // The copy is limited to the caller's size because an overflow gets here
                       // even with a short buffer. Only the announced count is inflated, after the
                       // copy.
                       std::memcpy(buffer, data.data(), std::min(data.size(), static_cast<size_t>(size)));
                       if (overflow) answered += kOverflowExtra;
                       note = Format(L"needed=%lu ", answered) + HexText(data.data(), data.size(), 16);
                       r.value = 1;
                   }
                   if (needed) *needed = answered;
               });
}

bool ProgressEngine::Information(const ProgressJob& job, DWORD id, DWORD size, std::string& data) const {
    const std::wstring* text = nullptr;
    switch (id) {
        case kInfoWinJobId: PutDword(data, job.spoolerId); return true;
        case kInfoHost:
            data = job.host;
            data.resize(kHostSize, '\0');
            // Bytes are filled in either way; false tells GetJobInfo to ignore them and answer
            // "not available".
            return job.hasHost;
        case kInfoProperties:
            for (WORD w : job.properties) data.append(reinterpret_cast<const char*>(&w), 2);
            return true;
        case kInfoInkSet: {
            WORD record[1 + kInkCodes] = {static_cast<WORD>(job.inkSet.size())};
            std::copy(job.inkSet.begin(), job.inkSet.end(), record + 1);
            data.assign(reinterpret_cast<const char*>(record), sizeof(record));
            return job.hasInkSet;
        }
        case kInfoDocument: text = &job.document; break;
        case kInfoPaperSource: text = &job.paperSource; break;
        case kInfoMediaType: text = &job.mediaType; break;
        case kInfoPaperSize: text = &job.paperSize; break;
        case kInfoJobStatus: PutDword(data, job.now.status.value_or(0)); return true;
        case kInfoSheets:
        case kInfoProgress: {
            auto pair = (id == kInfoSheets ? job.now.sheets : job.now.progress).value_or(std::make_pair(0UL, 0UL));
            PutDword(data, pair.first);
            PutDword(data, pair.second);
            return true;
        }
        case kInfoValue104: PutDword(data, job.now.value104.value_or(0)); return job.now.value104.has_value();
        case kInfoWaitFlags: PutDword(data, job.now.wait.value_or(0)); return true;
        default: return false;
    }
    // A text longer than the buffer is cut to fit and terminated.
    size_t room = size / sizeof(wchar_t);
    // A 10-byte buffer has room for 5 characters, so at most 4 are kept plus the terminator. With
    // no room for even one character the full text is returned, which makes GetJobInfo report the
    // size really needed.
    size_t chars = room > 0 ? std::min(text->size(), room - 1) : text->size();
    data.assign(reinterpret_cast<const char*>(text->c_str()), chars * sizeof(wchar_t));
    data.append(sizeof(wchar_t), '\0');
    return true;
}

ProgressResult ProgressEngine::StartProgress(LONG_PTR handle, DWORD jobId) {
    return Run(L"VXMA_StartProgress", L"", Format(L"handle=%#Ix job=%lu", handle, jobId),
               [&](ProgressResult& r, std::wstring&, bool) {
                   ProgressJob* job = JobByInterfaceId(jobId);
                   if (!handles_.count(handle) || !job) return;
                   job->started = true;
                   r.value = 1;
               });
}

ProgressResult ProgressEngine::EndProgress(LONG_PTR handle, DWORD jobId) {
    return Run(L"VXMA_EndProgress", L"", Format(L"handle=%#Ix job=%lu", handle, jobId),
               [&](ProgressResult& r, std::wstring&, bool) {
                   // Only checks the handle and the job. It neither ends the job nor clears
                   // started, so GetCurrentJob goes on naming it until TestJob uses up its
                   // lifetime or a delete command ends it.
                   if (handles_.count(handle) && JobByInterfaceId(jobId)) r.value = 1;
               });
}

}  // namespace standin

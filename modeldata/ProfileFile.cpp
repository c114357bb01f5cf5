/*
 * Turns the text of an INI-style profile, with sections, keys that hold lists of values and
 * platform conditions, into a map of sections that can be searched or walked. Parse splits the
 * text into lines and gives each to ParseLine, which sends '#' lines to ParseDirective and the
 * rest through the token scanner into the current section. Steps throw inside Guarded and callers
 * get result codes, so nested calls pass a code up through ThrowOn. The platform masks, the last
 * directive and the current section carry over from line to line, so lines must be parsed in
 * order. FirstKey must come before NextKey, which walks a copy of one section.
 */
#include "ProfileFile.h"

#include <cctype>
#include <new>

#include "base/DbcsText.h"

namespace {

// Runs a step and turns what it throws into a result code.
template <typename F>
int Guarded(F&& step) {
    try {
        step();
        return kProfileOk;
    } catch (const VxUtilException& e) {
        return e.code;
    } catch (const std::bad_alloc&) {
        return kProfileOutOfMemory;
    } catch (...) {
        return kProfileOther;
    }
}

// Throws an inner step's code again, so that the enclosing Guarded stops at once and returns that
// same code.
void ThrowOn(int code) {
    if (code != kProfileOk)
        throw VxUtilException{code};
}

// Bytes of 0x80 and above are negative here and never blank, whatever the locale says, so half of
// a double-byte character is not taken for a space.
bool IsBlankByte(char c) {
    auto b = static_cast<signed char>(c);
    return b > 0 && std::isspace(static_cast<unsigned char>(c));
}

}  // namespace

// The swap with a temporary also gives up the vector's storage, which clear() may keep.
void DestroyStringVector(ProfileValues& values) { ProfileValues().swap(values); }

// Appends to lines without clearing it. CR, LF and CR LF each end one line, and empty lines are
// kept, but text that ends in a line break adds no further empty line.
int SplitTextLines(std::vector<std::string>& lines, const char* text, int length) {
    return Guarded([&] {
        if (!text || length <= 0)
            throw VxUtilException{kProfileNoInput};
        std::string pending;
        for (int i = 0; i < length; ++i) {
            char c = text[i];
            // Both bytes of a pair are taken together, so the second is never tested as a control
            // character; the length check keeps the pair inside the text.
            if (i + 1 < length && IsDbcsLeadPair(text + i)) {
                pending.push_back(c);
                pending.push_back(text[++i]);
            } else if (c == 0x1A) {
                // end-of-file marker of old editors
            } else if (c == '\n' || c == '\r') {
                if (c == '\r' && i + 1 < length && text[i + 1] == '\n')
                    ++i;
                lines.push_back(pending);
                pending.clear();
            } else {
                pending.push_back(c);
            }
        }
        if (!pending.empty())
            lines.push_back(pending);
    });
}

// Reads up to stop, end, a blank or the terminating null, as the arguments choose. position is
// left on the stop or end character itself, but past the whole run of blanks, so "key = 1" scanned
// for '=' gives "key" with position already on '='. out is cleared first, so text must not point
// into it.
int ScanProfileToken(std::string& out, const char* text, char end, bool stopAtBlank, bool endMayDouble,
                     char stop, const char** position) {
    out.clear();
    const char* p = text;
    int code = Guarded([&] {
        if (!text)
            throw VxUtilException{kProfileNoInput};
        while (*p) {
            if (IsDbcsLeadPair(p)) {
                out.append(p, 2);
                p += 2;
                continue;
            }
            if (stop && *p == stop)
                break;
            if (end && *p == end) {
                // With endMayDouble a doubled end character stands for one: a""b" yields a"b and
                // stops at the last quote.
                if (!(endMayDouble && p[1] == end))
                    break;
                out.push_back(end);
                p += 2;
                continue;
            }
            if (stopAtBlank && IsBlankByte(*p)) {
                while (IsBlankByte(*p))
                    ++p;
                break;
            }
            out.push_back(*p++);
        }
    });
    if (position)
        *position = p;
    return code;
}

// For 1, "x,y", the values are 1, x,y and an empty one. Quoted values may hold commas, blanks and
// semicolons; an unquoted one ends at any of these. Whatever follows a value other than a comma
// ends the list without an error.
int ParseProfileValues(ProfileValues& values, const char* text) {
    return Guarded([&] {
        values.clear();
        if (!text)
            throw VxUtilException{kProfileNoInput};
        const char* p = text;
        std::string value;
        while (*p) {
            p = SkipBlanksA(p);
            if (*p == ';' || *p == 0)
                break;
            if (*p == '"') {
                ThrowOn(ScanProfileToken(value, p + 1, '"', false, true, 0, &p));
                if (*p == '"')
                    ++p;
            } else {
                ThrowOn(ScanProfileToken(value, p, ',', true, false, ';', &p));
            }
            values.push_back(value);
            p = SkipBlanksA(p);
            if (*p != ',')
                break;
            p = SkipBlanksA(p + 1);
            if (*p == 0)
                values.emplace_back();  // a trailing comma gives an empty last value
        }
    });
}

// A blank or comment line succeeds with an empty key, which ParseLine takes as nothing to store; a
// key without '=' is a syntax error.
int ParseProfileKeyLine(std::string& key, ProfileValues& values, const char* line) {
    return Guarded([&] {
        key.clear();
        values.clear();
        if (!line || *line == 0 || *line == ';')
            return;
        const char* p = line;
        ThrowOn(ScanProfileToken(key, line, '=', true, false, ';', &p));
        if (*p != '=')
            throw VxUtilException{kProfileSyntax};
        ThrowOn(ParseProfileValues(values, SkipBlanksA(p + 1)));
    });
}

VxUtilProfileFile::VxUtilProfileFile()
    : m_platforms{{"WIN32", 1}, {"MACOSX", 4}, {"MAC", 6}},
      m_directives{{"if", kIf}, {"elif", kElif}, {"else", kElse}, {"endif", kEndif}},
      m_keyPos(m_keyList.end()) {}

VxUtilProfileFile::~VxUtilProfileFile() = default;

int VxUtilProfileFile::Parse(const char* text, int length) {
    return Guarded([&] {
        clear();
        if (!text || length <= 0)
            throw VxUtilException{kProfileNoInput};
        std::vector<std::string> lines;
        ThrowOn(SplitTextLines(lines, text, length));
        m_sectionNames.clear();
        m_activeMask = 7;
        m_remainingMask = 0;
        m_lastDirective = kEndif;
        for (const auto& line : lines)
            ThrowOn(ParseLine(line));
    });
}

int VxUtilProfileFile::ParseLine(const std::string& line) {
    return Guarded([&] {
        const char* p = SkipBlanksA(line.c_str());
        if (*p == '#') {
            ThrowOn(ParseDirective(p + 1));
            return;
        }
        // Bit 0 is the WIN32 bit. Directives are handled above this test, since a skipped part
        // could otherwise never end; other lines in a skipped part are not even checked for
        // syntax.
        if (!(m_activeMask & 1))
            return;
        if (*p == '[') {
            const char* end = p;
            ThrowOn(ScanProfileToken(m_currentSection, p + 1, ']', false, false, 0, &end));
            if (*end != ']')
                throw VxUtilException{kProfileSyntax};
            // The name is recorded here, but the map entry appears only with the section's first
            // key, so a section without keys is in m_sectionNames alone.
            m_sectionNames.insert(m_currentSection);
            return;
        }
        std::string key;
        ProfileValues values;
        ThrowOn(ParseProfileKeyLine(key, values, p));
        if (key.empty())
            return;
        ProfileLine& section = (*this)[m_currentSection];
        // emplace does not replace an existing key, so a key given twice in a section fails the
        // parse.
        if (!section.emplace(key, std::move(values)).second)
            throw VxUtilException{kProfileBadDirective};
    });
}

int VxUtilProfileFile::ParseDirective(const char* text) {
    return Guarded([&] {
        const char* p = SkipBlanksA(text);
        std::string word;
        ThrowOn(ScanProfileToken(word, p, 0, true, false, ';', &p));
        auto directive = m_directives.find(word);
        if (directive == m_directives.end())
            throw VxUtilException{kProfileBadDirective};
        int d = directive->second;
        bool allowed = false;
        // The last directive alone decides what may follow, so conditions cannot nest: an #if is
        // accepted only at the start or after an #endif.
        switch (m_lastDirective) {
        case kIf:
        case kElif:
            allowed = d == kElif || d == kElse || d == kEndif;
            break;
        case kElse:
            allowed = d == kEndif;
            break;
        default:
            allowed = d == kIf;
            break;
        }
        if (!allowed)
            throw VxUtilException{kProfileBadDirective};
        m_lastDirective = static_cast<unsigned long>(d);
        unsigned long v = 0;
        if (d == kIf || d == kElif) {
            ThrowOn(ScanProfileToken(word, p, 0, true, false, ';', &p));
            auto platform = m_platforms.find(word);
            if (platform == m_platforms.end())
                throw VxUtilException{kProfileBadDirective};
            v = static_cast<unsigned long>(platform->second);
        }
        // m_remainingMask holds the platforms no branch has named yet, which #else then takes.
        // After #if MACOSX (4) it is 3; #elif WIN32 (1) makes 1 active and leaves 3 & 6 = 2, so a
        // following #else has bit 0 clear and is skipped.
        switch (d) {
        case kIf:
            m_activeMask = v;
            m_remainingMask = ~v & 7;
            break;
        case kElif:
            m_activeMask = v;
            m_remainingMask &= ~v & 7;
            break;
        case kElse:
            m_activeMask = m_remainingMask;
            m_remainingMask = 0;
            break;
        default:
            m_activeMask = 7;
            m_remainingMask = 0;
            break;
        }
    });
}

// A missing section or key is no error: the result is kProfileOk with found 0 and values
// untouched.
int VxUtilProfileFile::GetValue(const std::string& section, const std::string& key, ProfileValues& values,
                                int& found) {
    found = 0;
    return Guarded([&] {
        auto s = find(section);
        if (s == end())
            return;
        auto k = s->second.find(key);
        if (k == s->second.end())
            return;
        values = k->second;
        found = 1;
    });
}

int VxUtilProfileFile::FirstKey(const std::string& section, int& hasKeys) {
    hasKeys = 0;
    return Guarded([&] {
        ClearKeyList();
        auto s = find(section);
        if (s == end() || s->second.empty())
            return;
        // The walk runs over a copy, so a later change to the map does not disturb it.
        m_keyList = s->second;
        m_keyPos = m_keyList.begin();
        hasKeys = 1;
    });
}

// end is already 1 on the call that delivers the last key, so a caller must use the key before
// testing end. Once the walk is over, or before any FirstKey, key and values stay as they were and
// end is 1.
int VxUtilProfileFile::NextKey(std::string& key, ProfileValues& values, int& end) {
    end = 1;
    return Guarded([&] {
        if (m_keyPos == m_keyList.end())
            return;
        key = m_keyPos->first;
        values = m_keyPos->second;
        ++m_keyPos;
        end = m_keyPos == m_keyList.end() ? 1 : 0;
    });
}

void VxUtilProfileFile::ClearKeyList() {
    m_keyList.clear();
    // Clearing the list invalidates the old position, and NextKey compares it with end() before
    // anything else.
    m_keyPos = m_keyList.end();
}

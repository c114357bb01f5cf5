// Reader of the INI-like profile grammar with platform conditionals, used by
// the preset files: "[section]" headers, "key = v1, "v 2"" lines, ";"
// comments and "#if/#elif/#else/#endif" over platform symbols.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

// Result codes of the parser and the file buffer.
enum ProfileResult : int {
    kProfileOk = 0,
    kProfileOutOfMemory = 1,
    kProfileNoInput = 2,
    kProfileSyntax = 3,
    kProfileFileOpen = 5,
    kProfileFileRead = 6,
    kProfileBadDirective = 7,
    kProfileOther = 12,
};

// Thrown inside the parser; the public operations turn it into its code.
struct VxUtilException {
    int code;
};

using ProfileValues = std::vector<std::string>;

// The keys of one section, by key name.
class ProfileLine : public std::map<std::string, ProfileValues> {};

void DestroyStringVector(ProfileValues& values);

// Lines of text: CR, LF or CR LF end a line, 0x1A is dropped, double-byte
// pairs stay whole. 2 for null text or a length of 0 or less.
int SplitTextLines(std::vector<std::string>& lines, const char* text, int length);

// Scans one token from text; end and stop are 0 when not used. position
// receives the byte that ended the token.
int ScanProfileToken(std::string& out, const char* text, char end, bool stopAtBlank, bool endMayDouble,
                     char stop, const char** position);
int ParseProfileValues(ProfileValues& values, const char* text);
// An empty key means the line holds no key (empty or a comment).
int ParseProfileKeyLine(std::string& key, ProfileValues& values, const char* line);

class VxUtilProfileFile : public std::map<std::string, ProfileLine> {
public:
    VxUtilProfileFile();
    VxUtilProfileFile(const VxUtilProfileFile&) = delete;
    VxUtilProfileFile& operator=(const VxUtilProfileFile&) = delete;
    virtual ~VxUtilProfileFile();

    int Parse(const char* text, int length);
    int GetValue(const std::string& section, const std::string& key, ProfileValues& values, int& found);
    int FirstKey(const std::string& section, int& hasKeys);
    // Only after FirstKey gave 1 and while the last NextKey gave end 0.
    int NextKey(std::string& key, ProfileValues& values, int& end);
    void ClearKeyList();

    int ParseLine(const std::string& line);
    int ParseDirective(const char* text);

    const std::string& CurrentSection() const { return m_currentSection; }
    unsigned long ActiveMask() const { return m_activeMask; }
    unsigned long RemainingMask() const { return m_remainingMask; }

private:
    enum Directive { kIf = 0, kElif = 1, kElse = 2, kEndif = 3 };

    std::map<std::string, int> m_platforms;
    std::map<std::string, int> m_directives;
    std::string m_currentSection;
    ProfileLine m_keyList;
    ProfileLine::const_iterator m_keyPos;
    unsigned long m_activeMask = 7;
    unsigned long m_remainingMask = 0;
    unsigned long m_lastDirective = kEndif;
    std::set<std::string> m_sectionNames;
};

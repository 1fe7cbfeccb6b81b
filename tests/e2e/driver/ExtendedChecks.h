// The checks of what a crash leaves beside the report of the box: errordump.txt as the report,
// one empty line and the extended section, every line ending in CR LF; the lines that a case's
// section must hold; errordump.dmp with the crash's exception, its thread and the module list.
// The expected values come from the test binaries' files (PE headers, the crash DLL's symbol
// table), never from the plugin under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a case's folder holds once its process has ended.
struct CrashFiles {
    enum class Report { NONE, PLAIN_FILE, DIRECTORY };
    Report report;              // errordump.txt: none, a file, or a directory of that name
    std::string sReport;
    bool bDump;                 // errordump.dmp
    std::string sDump;
    bool bCrashThread;          // crash-thread.txt: the faulting thread's id, written by the host double
    std::string sCrashThread;
    bool bMemoryWalk;           // memory-walk.txt: the host double's own figures of the address space
    std::string sMemoryWalk;
    bool bSiteTime;             // site-time.txt: when the host double changed the script site, in
    std::string sSiteTime;      // milliseconds since its process started, as it counts them
};

// Where the detail cases' code lies in the crash DLL and the host double, from their symbols.
struct DetailSymbols {
    uint32_t dwCrashInDll;
    uint32_t dwSystemCallReturn;
    uint32_t dwHookedCode;
    uint32_t dwPatchedCode;
    uint32_t dwPatchedFault;
};

// The dump that a case must leave: one beside its report, written while the box is up (none without a
// report, or in the nodump group), the same written only after OK, none at all, or one though no
// errordump.txt could be written.
enum class Dump { WITH_REPORT, AFTER_OK, NONE, WITHOUT_REPORT };

class ExtendedChecks {
public:
    // The expected lines, from the bytes of the host double's and the crash DLL's files.
    bool Load(const std::string& sHostDouble, const std::string& sCrashDll, std::string& sError);

    // The cases whose sections must hold lines of their own.
    std::vector<std::string> CasesWithLines() const;

    // The failures of the case sName: none when every check passed.
    std::vector<std::string> Check(const std::string& sName, const CrashFiles& files, Dump dump) const;

    struct Expectation {
        std::string sCase;
        std::vector<std::string> lines;     // each a whole line of the section
        std::vector<std::string> run;       // patterns of lines that follow each other
        bool bDumpListsCrashDll;
    };

private:
    static std::vector<Expectation> DetailExpectations(const DetailSymbols& symbols, uint32_t dwDllBase);
    const Expectation* Find(const std::string& sName) const;
    static void CheckModulesOnce(const std::string& sSection, std::vector<std::string>& failures);
    void CheckSection(const Expectation& expected, const std::string& sSection,
                      std::vector<std::string>& failures) const;
    void CheckDump(const std::string& sName, const CrashFiles& files, const std::string* pReport, Dump expected,
                   std::vector<std::string>& failures) const;

    uint32_t m_dwCrashDllBase = 0;
    std::vector<Expectation> m_expectations;
};

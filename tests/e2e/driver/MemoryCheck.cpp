/*
 * Parses the memory figures out of the section's text and out of the walk's text, brings both to
 * tenths of a MiB and adds a message for each pair that lies too far apart. CheckMemoryFigures
 * reads all the figures first and compares only when every one was found; After cuts out the
 * labelled lines and Compare judges one pair.
 */
#include "MemoryCheck.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr uint64_t MEBIBYTE = 1024 * 1024;
constexpr uint64_t TOLERANCE_TENTHS = 64 * 10;   // 64 MiB, in the section's tenths of a MiB

// The rest of the section's line that starts with sLabel, or "" when there is none.
std::string After(const std::string& sSection, const std::string& sLabel)
{
    // The line break in front ties the label to the start of a line; the 2 added below steps over
    // it.
    const size_t nAt = sSection.find("\r\n" + sLabel);
    if (nAt == std::string::npos)
        return "";
    const size_t nStart = nAt + 2 + sLabel.size();
    return sSection.substr(nStart, sSection.find("\r\n", nStart) - nStart);
}

void Compare(const std::string& sWhat, unsigned nWhole, unsigned nTenth, uint64_t qwBytes, uint64_t qwTolerance,
             std::vector<std::string>& failures)
{
    const uint64_t qwSection = uint64_t{ nWhole } * 10 + nTenth;
    // Multiplying before dividing keeps the tenth: 1572864 bytes give 15, the same as "1.5" in the
    // section.
    const uint64_t qwWalked = qwBytes * 10 / MEBIBYTE;
    // The values are unsigned, so the smaller is taken from the larger; otherwise the difference
    // would wrap round.
    const uint64_t qwDifference = qwSection > qwWalked ? qwSection - qwWalked : qwWalked - qwSection;
    if (qwDifference > qwTolerance)
        failures.push_back(sWhat + ": the section says " + std::to_string(qwSection) + " tenths of a MiB, the walk " +
                           std::to_string(qwWalked));
}

} // namespace

void CheckMemoryFigures(const std::string& sSection, const std::string& sWalk, std::vector<std::string>& failures)
{
    unsigned long long qwTotal = 0, qwFree = 0, qwLargest = 0, qwPrivate = 0;
    if (sscanf(sWalk.c_str(), "%llu %llu %llu %llu", &qwTotal, &qwFree, &qwLargest, &qwPrivate) != 4) {
        failures.push_back("memory-walk.txt holds no four figures");
        return;
    }
    unsigned anFree[2], anTotal[2], anLargest[2], anPrivate[2];
    // A label that is not found gives an empty string, from which sscanf reads nothing, so a
    // missing line ends here too.
    if (sscanf(After(sSection, "  Address space:  ").c_str(), "%u.%u MiB free of %u.%u MiB", &anFree[0], &anFree[1],
               &anTotal[0], &anTotal[1]) != 4 ||
        sscanf(After(sSection, "  Largest free:   ").c_str(), "%u.%u MiB", &anLargest[0], &anLargest[1]) != 2 ||
        sscanf(After(sSection, "  Private bytes:  ").c_str(), "%u.%u MiB", &anPrivate[0], &anPrivate[1]) != 2) {
        failures.push_back("the section has no memory figures");
        return;
    }
    // The section counts whole KiB: it may be a tenth below the exact figure.
    Compare("total address space", anTotal[0], anTotal[1], qwTotal, 1, failures);
    Compare("free address space", anFree[0], anFree[1], qwFree, TOLERANCE_TENTHS, failures);
    Compare("largest free block", anLargest[0], anLargest[1], qwLargest, TOLERANCE_TENTHS, failures);
    Compare("private bytes", anPrivate[0], anPrivate[1], qwPrivate, TOLERANCE_TENTHS, failures);
}

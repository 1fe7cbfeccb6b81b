// The file version in a version resource's bytes. Portable: parses the bytes it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

// The file version (major, minor, build, revision) of the fixed file information in the first bytes
// of a version resource; false when those bytes hold none.
bool FixedFileVersion(const uint8_t* pbResource, size_t nBytes, uint16_t* pawVersion);

// The section's memory figures against the host double's own walk of its address space, made right
// before the crash: the total exactly, the rest within a tolerance, since the crash box and the
// filter's own work allocate between the two walks.
#pragma once

#include <string>
#include <vector>

// sWalk is memory-walk.txt: total, free, largest free block and private bytes, in bytes.
void CheckMemoryFigures(const std::string& sSection, const std::string& sWalk, std::vector<std::string>& failures);

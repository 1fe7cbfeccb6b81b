// The check both ways between the doubles and the case table: each double lists its cases
// (DOUBLE --list-cases), and every case that a double lists must be run by a row with that double,
// and every row must name a case that its double has. Done over all rows before any group runs, so
// that a case can neither be left out of the table nor be a row that runs nothing.
#pragma once

#include "CaseRun.h"

// false, after a FAIL line for each mismatch by name, when the doubles and the rows differ or a
// double's list cannot be had.
bool DoublesMatchRows(const Paths& paths);

// The guard of the report's own work: a fault on the thread that makes the report ends the process
// with the first crash's code, instead of with the fault's or not at all. Installed at load, since
// adding a vectored handler takes the process heap; it does nothing until a report has begun.
#pragma once

bool InstallFaultGuard();

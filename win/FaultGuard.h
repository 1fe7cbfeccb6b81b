// The guard of the report's own work: a fault in the plugin's own code on the thread that makes
// the report ends the process with the first crash's code, instead of with the fault's or not at
// all. Every other exception goes on to the handlers that expect it: the platform raises and
// handles some inside its own calls (under Wine, a fault while it reads a module's header for the
// plugin). Installed at load, since adding a vectored handler takes the process heap; it does
// nothing until a report has begun.
#pragma once

bool InstallFaultGuard();

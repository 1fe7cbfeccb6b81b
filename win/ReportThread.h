// The report thread: started at load with a stack of its own, it makes the report of a crash that
// the faulting thread hands over, since the faulting thread may have almost no stack left (the box
// alone needs 24-28 KiB). Until then it runs its idle step twice a second.
#pragma once

bool StartReportThread(void (*pReport)(), void (*pIdle)());

// On the faulting thread: hands the report over to the report thread; false when that thread cannot
// run, because it has not started and this thread holds the loader lock that it needs to start or
// it did not start in time, and this thread must make the report itself.
bool HandOverReport();

// On the faulting thread after the handover, until the process ends: answers the messages that the
// box sends to this thread's windows (one of them may be its owner) while it has stack to spare.
[[noreturn]] void WaitForProcessEnd();

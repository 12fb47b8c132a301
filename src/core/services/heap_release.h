#pragma once

// Hands the memory the process freed back to the system. After a large, short-lived burst of
// allocations (a fleet's device list read through its document, tens of thousands of positions
// read and merged, a session's store dropped at sign-out) the allocator keeps the freed pages
// for later; the resident memory then stays at the burst's peak. Costs a walk over the heap
// (milliseconds): call it once such a burst is over, not per message.
void releaseFreedHeap();

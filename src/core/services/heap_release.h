#pragma once

// Hands the memory the process freed back to the system. After a large, short-lived burst of
// allocations (a fleet's device list, tens of thousands of positions read and merged, a
// session's store dropped at sign-out) the allocator keeps the freed pages for later; the
// resident memory then stays at the burst's peak. Costs a walk over the heap (milliseconds):
// call it once such a burst is over, not per message.
void releaseFreedHeap();

// Sets the allocator up for a program that runs for a shift with large buffers coming and
// going (replies and live messages of megabytes): such a buffer is taken from the system and
// given back whole when freed, instead of being carved out of the heap, where what it leaves
// behind fragments it. Called once, at start.
void tuneHeapForLongRuns();

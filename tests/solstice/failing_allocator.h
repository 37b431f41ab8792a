// A global operator new that fails one chosen allocation, for the tests of
// what happens when memory runs out. Linked only into the executable of
// those tests, where it replaces the standard one.
#pragma once

namespace ZVK::Testing {

// 0: no allocation fails. Otherwise the allocation with this number fails,
// once; allocations are counted in allocationsSeen from the moment this is
// set (reset allocationsSeen to 0 when arming).
extern long failingAllocation;
extern long allocationsSeen;

}  // namespace ZVK::Testing

// The host's growable array: growth rule, sharing and allocation failure.
#include <gtest/gtest.h>

#include "vrbase/array.h"
#include "vrbase/recorder.h"
#include "vrbase/typeframework.h"

namespace {

using Array = VrArrayEx<void*>;
// The tests only compare these pointers and never follow them, so small numbers can serve as
// elements.
void* ptr(uintptr_t v)
{
    return reinterpret_cast<void*>(v);
}

// An array whose buffer has the given grow length, length and room.
Array withBuffer(int32_t growBy, uint32_t length, uint32_t physical)
{
    Array a;
    a.growBuffer(physical == 0 ? 1 : physical);  // leave the shared buffer
    auto* h = const_cast<VrArrayBuffer*>(a.bufferHeader());
    // The header is overwritten directly, so the test gets exactly the room it asked for, whatever
    // growBuffer chose. For physical 0, one slot is requested and then recorded as none.
    h->m_nGrowBy = growBy;
    h->m_nAllocated = physical;
    h->m_nLength = 0;
    // Slot i holds i + 1, which the checks rely on. Keep length within physical, or an append
    // would grow the buffer and spoil the set-up.
    for (uint32_t i = 0; i < length; ++i) a.append(ptr(i + 1));
    return a;
}

TEST(Array, NewArraySharesTheEmptyBufferAndTheFirstAppendLeavesIt)
{
    // Other arrays may hold the shared buffer too, so counts are compared with this starting value
    // and not with fixed numbers.
    const int32_t before = VrArrayBuffer::g_empty_array_buffer.m_nRefCount.load();
    {
        Array a;
        EXPECT_EQ(a.bufferHeader(), &VrArrayBuffer::g_empty_array_buffer);
        EXPECT_EQ(VrArrayBuffer::g_empty_array_buffer.m_nRefCount.load(), before + 1);
        a.append(ptr(7));
        EXPECT_NE(a.bufferHeader(), &VrArrayBuffer::g_empty_array_buffer);
        EXPECT_EQ(VrArrayBuffer::g_empty_array_buffer.m_nRefCount.load(), before);
        EXPECT_EQ(a.length(), 1u);
        EXPECT_EQ(a.at(0), ptr(7));
        // The shared buffer is never written.
        EXPECT_EQ(VrArrayBuffer::g_empty_array_buffer.m_nLength, 0u);
        EXPECT_EQ(VrArrayBuffer::g_empty_array_buffer.m_nAllocated, 0u);
    }
    {
        // An array that never left the shared buffer must also give its reference back when
        // destroyed.
        Array untouched;
    }
    EXPECT_EQ(VrArrayBuffer::g_empty_array_buffer.m_nRefCount.load(), before);
}

// One row of the growth table: the state of the array before the call, the slots requested and the
// capacity expected afterwards.
struct GrowthCase {
    const char* what;
    int32_t growBy;
    uint32_t length;
    uint32_t physical;
    bool shared;
    uint32_t request;
    uint32_t expectedCapacity;
};

class Growth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(Growth, CapacityFollowsTheRule)
{
    const GrowthCase& c = GetParam();
    Array a = withBuffer(c.growBy, c.length, c.physical);
    Array other;
    // The second holder forces a copy: in the shared row the 8 slots would already hold the 5
    // requested, yet a must get a buffer of its own.
    if (c.shared) other = a;
    a.growBuffer(c.request);
    EXPECT_EQ(a.physicalLength(), c.expectedCapacity) << c.what;
    EXPECT_EQ(a.growLength(), c.growBy);
    // No row below requests fewer slots than the length, so each row expects its length unchanged.
    EXPECT_EQ(a.length(), std::min(c.length, c.request));
    for (uint32_t i = 0; i < a.length(); ++i) EXPECT_EQ(a.at(i), ptr(i + 1));
    if (c.shared) {
        EXPECT_NE(other.bufferHeader(), a.bufferHeader());
        EXPECT_EQ(other.length(), c.length);
    }
}

// A positive grow length rounds the request up to a multiple: 9 with 8 gives 16. Zero takes the
// request as it is. A negative one adds that percentage of the length, so -50 with 10 elements
// gives 10 + 5 = 15; with 2 elements it gives only 3, and the request of 9 wins.
INSTANTIATE_TEST_SUITE_P(Array, Growth,
                         ::testing::Values(GrowthCase{"grow 8, empty", 8, 0, 0, false, 1, 8},
                                           GrowthCase{"grow 8, full 8 slots, ask 9", 8, 8, 8, false, 9, 16},
                                           GrowthCase{"grow 8, shared, ask 5", 8, 4, 8, true, 5, 8},
                                           GrowthCase{"grow 0 grows to exactly n", 0, 3, 3, false, 4, 4},
                                           GrowthCase{"grow -50 adds half the length", -50, 10, 10, false, 11,
                                                      15},
                                           GrowthCase{"grow -50 never below n", -50, 2, 2, false, 9, 9}));

TEST(Array, AppendToASharedBufferCopiesItEvenWithRoom)
{
    // Only 2 of 8 slots are used, so lack of room cannot be what causes the new buffer.
    Array a = withBuffer(8, 2, 8);
    Array b = a;
    // Stops the test if the copy did not share, since the later difference would then prove
    // nothing.
    ASSERT_EQ(a.bufferHeader(), b.bufferHeader());
    a.append(ptr(99));
    EXPECT_NE(a.bufferHeader(), b.bufferHeader());
    EXPECT_EQ(a.length(), 3u);
    EXPECT_EQ(b.length(), 2u);
    EXPECT_EQ(a.at(2), ptr(99));
}

TEST(Array, IsSharedWhileAnotherArrayHoldsTheBuffer)
{
    Array a = withBuffer(8, 2, 8);
    EXPECT_FALSE(a.isShared());
    {
        Array b = a;
        EXPECT_TRUE(a.isShared());
        // Sharing is a property of the buffer, so both holders must report it.
        EXPECT_TRUE(b.isShared());
        b.append(ptr(3));  // b leaves for a buffer of its own
        EXPECT_FALSE(a.isShared());
        EXPECT_FALSE(b.isShared());
    }
    EXPECT_FALSE(a.isShared());
}

TEST(Array, AppendingAnElementOfTheSameArrayIsSafe)
{
    // With one slot, already full, the append has to move to another buffer. The old one must stay
    // readable until the value has been stored.
    Array a = withBuffer(0, 1, 1);
    a.append(a.at(0));  // forces growth while the value lives in the old buffer
    EXPECT_EQ(a.at(1), ptr(1));
}

TEST(Array, FailedGrowthThrowsStatus6AndChangesNothing)
{
    Array a = withBuffer(8, 8, 8);
    const VrArrayBuffer* before = a.bufferHeader();
    // Armed after the set-up and with all 8 slots full, so the allocation that fails is the one
    // the append needs.
    VrHostTesting::failAllocationsFrom(1);
    try {
        a.append(ptr(1000));
        FAIL() << "no exception";
    } catch (const VrError& e) {
        EXPECT_EQ(e.status(), 6);
    }
    // Switched off before the checks so that later allocations, also in other tests, work again.
    VrHostTesting::failAllocationsFrom(0);
    // The failed append must leave buffer, length, capacity and last element as they were.
    EXPECT_EQ(a.bufferHeader(), before);
    EXPECT_EQ(a.length(), 8u);
    EXPECT_EQ(a.physicalLength(), 8u);
    EXPECT_EQ(a.at(7), ptr(8));
}

TEST(Array, GrowthWhoseCapacityWrapsThrowsInsteadOfAllocatingTooLittle)
{
    // Rounding this request up to a multiple of 8, for example, gives 2^32, which is 0 in 32 bits;
    // a tiny buffer would then pass for a huge one.
    Array a;
    // 2^32 - 1 slots do not fit the 32-bit capacity arithmetic.
    EXPECT_THROW(a.growBuffer(0xFFFFFFFFu), VrError);
    EXPECT_EQ(a.bufferHeader(), &VrArrayBuffer::g_empty_array_buffer);
}

}  // namespace

// The out-of-line helpers a module's code may call instead of the in-place
// forms.
TEST(OutOfLineHelpers, ReleaseOnAHeaderDropsOneReferenceAndFreesOnlyAnOwnLastOne)
{
    // Shared: only the count drops.
    auto* header = static_cast<VrArrayBuffer*>(vrrxAlloc(sizeof(VrArrayBuffer)));
    // With two holders the first release must leave the block alive, or reading the count
    // afterwards would touch freed memory.
    header->m_nRefCount.store(2);
    VrArrayBuffer::release(header);
    EXPECT_EQ(header->m_nRefCount.load(), 1);
    // Last reference: freed (a leak here fails the sanitizer run).
    VrArrayBuffer::release(header);

    // The shared empty buffer is never freed, even when its count reaches 0.
    VrArrayBuffer& empty = VrArrayBuffer::g_empty_array_buffer;
    // The real count is set aside and restored at the end, because arrays elsewhere may still hold
    // the shared buffer.
    const int32_t before = empty.m_nRefCount.exchange(1);
    VrArrayBuffer::release(&empty);
    EXPECT_EQ(empty.m_nRefCount.load(), 0);
    empty.m_nRefCount.store(before);
}

TEST(OutOfLineHelpers, InitRefCountLeavesOneWhateverTheCounterHeld)
{
    using Impl = VrRxObjectImpl<VrTfProperty, VrTfProperty>;
    // Nonzero and negative starting values tell storing 1 apart from adding 1, which would look
    // the same for 0 alone.
    for (int32_t held : {0, 1, 7, -3}) {
        std::atomic<int32_t> counter{held};
        EXPECT_EQ(Impl::initRefCount(&counter), &counter);
        EXPECT_EQ(counter.load(), 1);
    }
}

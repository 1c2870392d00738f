// The host's shared, reference-counted growable array of pointers.
#pragma once

#include <atomic>
#include <cstdint>

#include "vrbase/recorder.h"
#include "vrbase/rx.h"

// Header of an array buffer; the element slots follow it directly.
struct VrArrayBuffer {
    std::atomic<int32_t> m_nRefCount;
    int32_t m_nGrowBy;
    uint32_t m_nAllocated;
    uint32_t m_nLength;

    VRBASE_API static VrArrayBuffer g_empty_array_buffer;

    void addRef() { m_nRefCount.fetch_add(1); }
    // Drops one reference; frees the buffer when it was the last one. The
    // shared empty buffer is never freed.
    void release()
    {
        if (m_nRefCount.fetch_sub(1) == 1 && this != &g_empty_array_buffer) vrrxFree(this);
    }
    // The same on a header, as a call of its own rather than in place: the
    // form a module's code may call out of line.
    [[gnu::noinline]] static void release(VrArrayBuffer* header)
    {
        VR_RECORD("VrArrayBuffer::release");
        header->release();
    }
};
static_assert(sizeof(VrArrayBuffer) == 16, "array header is shared with the host");

template <class T>
struct VrObjectsAllocator {
};

template <class T, class A = VrObjectsAllocator<T>>
class VrArrayEx {
public:
    VrArrayEx() : m_pData(slotsOf(&VrArrayBuffer::g_empty_array_buffer))
    {
        VrArrayBuffer::g_empty_array_buffer.addRef();
    }
    VrArrayEx(const VrArrayEx& other) : m_pData(other.m_pData) { buffer()->addRef(); }
    VrArrayEx& operator=(const VrArrayEx& other)
    {
        other.buffer()->addRef();
        releaseBuffer();
        m_pData = other.m_pData;
        return *this;
    }
    ~VrArrayEx() { releaseBuffer(); }

    uint32_t length() const { return buffer()->m_nLength; }
    uint32_t physicalLength() const { return buffer()->m_nAllocated; }
    int32_t growLength() const { return buffer()->m_nGrowBy; }
    const T& at(uint32_t i) const { return m_pData[i]; }
    const T* asArrayPtr() const { return m_pData; }
    const VrArrayBuffer* bufferHeader() const { return buffer(); }
    // Another array holds the same buffer, so it must not be written in place.
    bool isShared() const { return buffer()->m_nRefCount.load() > 1; }

    VrArrayEx& append(const T& value)
    {
        VrArrayBuffer* b = buffer();
        const uint32_t len = b->m_nLength;
        const bool shared = isShared();
        const T copy = value;  // read before growth: value may live in this array
        if (shared || len == b->m_nAllocated) growBuffer(len + 1);
        m_pData[len] = copy;
        buffer()->m_nLength = len + 1;
        return *this;
    }

    // Replaces the buffer by an unshared one with room for at least n
    // elements; throws VrError(6) and changes nothing when that fails.
    void growBuffer(uint32_t n)
    {
        VrArrayBuffer* old = buffer();
        const int32_t g = old->m_nGrowBy;
        const uint32_t phys = old->m_nAllocated;
        const uint32_t len = old->m_nLength;
        uint32_t capacity;
        if (g > 0) {
            const uint32_t c = (n > phys && int32_t(n) > g) ? 2u * n : n + uint32_t(g);
            capacity = ((c - 1u) / uint32_t(g)) * uint32_t(g);
        } else {
            capacity = len + (len * uint32_t(-g)) / 100u;
            if (capacity < n) capacity = n;
        }
        // The 32-bit arithmetic can wrap for huge requests; a buffer smaller
        // than asked for would be written past its end.
        if (capacity < n) throw VrError(Vorl::eOutOfMemory);
        const uint64_t bytes = 16u + uint64_t(sizeof(T)) * capacity;
        if (bytes <= capacity) throw VrError(Vorl::eOutOfMemory);
        auto* fresh = static_cast<VrArrayBuffer*>(vrrxAlloc(size_t(bytes)));
        if (!fresh) throw VrError(Vorl::eOutOfMemory);
        fresh->m_nRefCount.store(1);
        fresh->m_nGrowBy = g;
        fresh->m_nAllocated = capacity;
        fresh->m_nLength = 0;
        const uint32_t k = len < n ? len : n;
        T* slots = slotsOf(fresh);
        for (uint32_t i = 0; i < k; ++i) slots[i] = m_pData[i];
        fresh->m_nLength = k;
        m_pData = slots;
        old->release();
    }

    void releaseBuffer() { buffer()->release(); }

private:
    static T* slotsOf(VrArrayBuffer* b) { return reinterpret_cast<T*>(b + 1); }
    VrArrayBuffer* buffer() const { return reinterpret_cast<VrArrayBuffer*>(m_pData) - 1; }

    T* m_pData;
};

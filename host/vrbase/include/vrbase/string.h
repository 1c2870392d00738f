// VrString: the host's wide string.
#pragma once

#include <cstddef>

#include "vrbase/export.h"

class VRBASE_API VrString {
public:
    VrString();
    // The constructor from a text, the destructor and compare are inline:
    // every class-description call makes a string for its cache lookup and
    // compares it along the cache's path, so a call into the library for
    // each would cost more than the work itself.
    VrString(const wchar_t* text) : m_text(m_inline), m_length(0)
    {
        if (!text) text = L"";
        // One pass for a text that fits inside; a longer one is measured
        // and copied to the heap.
        size_t n = 0;
        while (n < kInline && text[n]) {
            m_inline[n] = text[n];
            ++n;
        }
        m_inline[n] = 0;
        m_length = n;
        if (text[n]) assignLong(text, n);
    }
    VrString(const VrString& other);
    VrString& operator=(const VrString& other);
    ~VrString()
    {
        if (m_text != m_inline) freeLong();
    }

    // Below 0 when this string orders before `other`, 0 when equal: plain
    // character-code order, the codes compared as unsigned values.
    int compare(const wchar_t* other) const
    {
        if (!other) other = L"";
        const wchar_t* a = m_text;
        while (*a && *a == *other) {
            ++a;
            ++other;
        }
        const auto x = static_cast<unsigned long>(*a), y = static_cast<unsigned long>(*other);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const wchar_t* kwszPtr() const { return m_text; }
    bool isEmpty() const { return m_length == 0; }
    bool operator==(const VrString& other) const;

private:
    void assign(const wchar_t* text, size_t length);
    // The rest of a text longer than fits inside, the first `known`
    // characters of which are already checked.
    void assignLong(const wchar_t* text, size_t known);
    // Heap texts are freed by the library that allocated them.
    void freeLong();

    // Texts up to this length live in the string itself: class and property
    // names need no allocation of their own.
    static constexpr size_t kInline = 47;
    wchar_t* m_text;
    size_t m_length;
    wchar_t m_inline[kInline + 1];
};

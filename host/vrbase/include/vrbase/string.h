// VrString: the host's wide string.
#pragma once

#include <cstddef>

#include "vrbase/export.h"

class VRBASE_API VrString {
public:
    VrString();
    VrString(const wchar_t* text);
    VrString(const VrString& other);
    VrString& operator=(const VrString& other);
    ~VrString();

    // Below 0 when this string orders before `other`, 0 when equal: plain
    // character-code order.
    int compare(const wchar_t* other) const;
    const wchar_t* kwszPtr() const { return m_text; }
    bool isEmpty() const { return m_length == 0; }
    bool operator==(const VrString& other) const;

private:
    void assign(const wchar_t* text, size_t length);

    // Texts up to this length live in the string itself: class and property
    // names need no allocation of their own.
    static constexpr size_t kInline = 47;
    wchar_t* m_text;
    size_t m_length;
    wchar_t m_inline[kInline + 1];
};

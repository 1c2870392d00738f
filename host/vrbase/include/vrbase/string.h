// VrString: the host's wide string.
#pragma once

#include <string>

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
    const wchar_t* kwszPtr() const { return m_text.c_str(); }
    bool isEmpty() const { return m_text.empty(); }
    bool operator==(const VrString& other) const { return m_text == other.m_text; }

private:
    std::wstring m_text;
};

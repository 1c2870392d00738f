#include "vrbase/string.h"

#include <cwchar>

VrString::VrString() : m_text(m_inline), m_length(0) { m_inline[0] = 0; }

VrString::VrString(const wchar_t* text) : m_text(m_inline), m_length(0)
{
    if (!text) text = L"";
    // One pass for a text that fits inside; a longer one is measured and
    // copied to the heap.
    size_t n = 0;
    while (n < kInline && text[n]) {
        m_inline[n] = text[n];
        ++n;
    }
    m_inline[n] = 0;
    m_length = n;
    if (text[n]) assign(text, n + std::wcslen(text + n));
}

VrString::VrString(const VrString& other) : m_text(m_inline), m_length(0) { assign(other.m_text, other.m_length); }

VrString& VrString::operator=(const VrString& other)
{
    if (this != &other) assign(other.m_text, other.m_length);
    return *this;
}

VrString::~VrString()
{
    if (m_text != m_inline) delete[] m_text;
}

void VrString::assign(const wchar_t* text, size_t length)
{
    wchar_t* target = m_inline;
    if (length > kInline) target = new wchar_t[length + 1];
    std::wmemcpy(target, text, length);
    target[length] = 0;
    if (m_text != m_inline) delete[] m_text;
    m_text = target;
    m_length = length;
}

int VrString::compare(const wchar_t* other) const
{
    if (!other) other = L"";
    // Character codes compared as unsigned values, as wcscmp does; names
    // differ within a few characters, where a plain loop is quickest.
    const wchar_t* a = m_text;
    while (*a && *a == *other) {
        ++a;
        ++other;
    }
    const auto x = static_cast<unsigned long>(*a), y = static_cast<unsigned long>(*other);
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool VrString::operator==(const VrString& other) const
{
    return m_length == other.m_length && std::wmemcmp(m_text, other.m_text, m_length) == 0;
}

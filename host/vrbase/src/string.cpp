/*
 * Holds the copying and heap side of the wide string. Every copy ends in assign, which picks the
 * inline buffer or a heap block by length; whether m_text points at m_inline then tells if there
 * is a block to free.
 */
#include "vrbase/string.h"

#include <cwchar>

VrString::VrString() : m_text(m_inline), m_length(0)
{
    m_inline[0] = 0;
}

void VrString::assignLong(const wchar_t* text, size_t known)
{
    assign(text, known + std::wcslen(text + known));
}

void VrString::freeLong()
{
    delete[] m_text;
}

VrString::VrString(const VrString& other) : m_text(m_inline), m_length(0)
{
    assign(other.m_text, other.m_length);
}

VrString& VrString::operator=(const VrString& other)
{
    if (this != &other) assign(other.m_text, other.m_length);
    return *this;
}

void VrString::assign(const wchar_t* text, size_t length)
{
    wchar_t* target = m_inline;
    // Allocated before any member changes, so a throwing new leaves the string as it was. The old
    // block is freed only after the copy.
    if (length > kInline) target = new wchar_t[length + 1];
    std::wmemcpy(target, text, length);
    target[length] = 0;
    if (m_text != m_inline) delete[] m_text;
    m_text = target;
    m_length = length;
}

bool VrString::operator==(const VrString& other) const
{
    return m_length == other.m_length && std::wmemcmp(m_text, other.m_text, m_length) == 0;
}

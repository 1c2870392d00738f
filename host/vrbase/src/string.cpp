#include "vrbase/string.h"

#include <cwchar>

VrString::VrString() = default;
VrString::VrString(const wchar_t* text) : m_text(text ? text : L"") {}
VrString::VrString(const VrString& other) = default;
VrString& VrString::operator=(const VrString& other) = default;
VrString::~VrString() = default;

int VrString::compare(const wchar_t* other) const
{
    const int r = std::wcscmp(m_text.c_str(), other ? other : L"");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The Windows class library's wide string class, with the few operations
// that the host's cloud libraries and the message centre use.
#pragma once

#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

class CString {
public:
    CString() = default;
    CString(const wchar_t* s) : m_text(s ? s : L"") {}
    CString(std::wstring s) : m_text(std::move(s)) {}

    // Formats with the C library's wide rules: "%ls" for a wide text.
    void Format(const wchar_t* format, ...)
    {
        va_list args;
        va_start(args, format);
        FormatV(format, args);
        va_end(args);
    }

    void FormatV(const wchar_t* format, va_list args)
    {
        std::vector<wchar_t> buffer(256);
        for (;;) {
            va_list copy;
            va_copy(copy, args);
            int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
            va_end(copy);
            if (n >= 0 && static_cast<size_t>(n) < buffer.size()) {
                m_text.assign(buffer.data(), static_cast<size_t>(n));
                return;
            }
            if (buffer.size() > (1u << 24)) {
                m_text.clear();
                return;
            }
            buffer.resize(buffer.size() * 2);
        }
    }

    bool IsEmpty() const { return m_text.empty(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    const wchar_t* GetString() const { return m_text.c_str(); }
    operator const wchar_t*() const { return m_text.c_str(); }
    const std::wstring& str() const { return m_text; }
    void Empty() { m_text.clear(); }

    CString& operator+=(const CString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_text != b.m_text; }

    // Writable view of the text, valid until the text next changes.
    wchar_t* GetBuffer() { return m_text.data(); }

private:
    std::wstring m_text;
};

/*
 * Stateless helpers for wide text, code page conversion, file tests and the program's folder. The
 * text functions return a new string and leave the caller's text as it was. Format and the
 * conversions work in two passes, first measuring the result and then filling a buffer of that
 * size, and they return empty text when the measuring fails.
 */
#include "engine/basics.h"

#include <cstdarg>
#include <cwctype>
#include <vector>

#include <windows.h>

std::wstring Trim(const std::wstring& text)
{
    // The kept text is the range from b up to but not including e; for blank text the two meet and
    // the result is empty.
    size_t b = 0, e = text.size();
    while (b < e && std::iswspace(text[b])) ++b;
    while (e > b && std::iswspace(text[e - 1])) --e;
    return text.substr(b, e - b);
}

std::wstring ToLower(std::wstring text)
{
    if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    // Empty text is found at every position, so the loop below would never end.
    if (from.empty()) return text;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::wstring::npos) {
        text.replace(pos, from.size(), to);
        // Steps over the replacement so that it is not searched again: "a" to "aa" turns "aba"
        // into "aabaa" and stops.
        pos += to.size();
    }
    return text;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b)
{
    // Ordinal comparison ignores case without depending on the user's locale.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

bool FileExists(const std::wstring& path)
{
    // True for folders as well as files.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::wstring& path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    // The failure value has all bits set and would pass the folder test by itself.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // formatting.
    va_list copy;
    va_copy(copy, args);
    int n = _vscwprintf(format, copy);
    va_end(copy);
    std::wstring out;
    if (n > 0) {
        // One extra place for the terminator, which the second resize takes off again.
        out.resize(static_cast<size_t>(n) + 1);
        _vsnwprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

std::string WideToCodePage(const std::wstring& text, unsigned int codePage)
{
    if (text.empty()) return {};
    // The length is passed explicitly, so the count includes no terminator.
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::string ToUtf8(const std::wstring& text)
{
    return WideToCodePage(text, CP_UTF8);
}

std::wstring Utf8ToWide(const std::string& bytes)
{
    if (bytes.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::wstring ModuleFolder()
{
    // Room for the longest path Windows supports, 32767 characters and a terminator.
    std::vector<wchar_t> path(32768);
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring full(path.data(), n);
    size_t cut = full.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : full.substr(0, cut);
}

std::wstring TrimRight(std::wstring text, const wchar_t* characters)
{
    // The characters form a set in any order; text made only of them becomes empty.
    size_t end = text.find_last_not_of(characters);
    return end == std::wstring::npos ? std::wstring() : text.substr(0, end + 1);
}

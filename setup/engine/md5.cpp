/*
 * Turns text, files and raw bytes into MD5 hex and builds what a signed web request needs: the
 * signature, a timestamp and percent-encoded values. The hashing runs through one Md5Context per
 * call, so calls share no state. Md5Hex is the wide-string entry, and SignRequest feeds it the
 * path and the sorted parameters.
 */
#include "engine/md5.h"

#include "engine/engine.h"

#include <algorithm>
#include <cstring>
#include <ostream>

std::string Md5HexOfBytes(const unsigned char* bytes, size_t length)
{
    Md5Context context;
    context.Update(bytes, length);
    context.Finish();
    return context.Hex();
}

std::string Md5HexOfString(const std::string& bytes)
{
    return Md5HexOfBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::ostream& operator<<(std::ostream& out, const Md5Context& context)
{
    return out << context.Hex();
}

// An empty result means the file could not be opened or read whole, since a digest has 32
// characters. An empty file still gets the digest of zero bytes.
std::wstring Md5Hex(const std::wstring& text, bool fromFile)
{
    std::string bytes;
    if (!fromFile) {
        bytes = ToUtf8(text);
    } else {
        HANDLE file = CreateFileW(text.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return {};
        LARGE_INTEGER size{};
        // The whole file is held in memory and read by one call whose length is a DWORD, so the
        // size is bounded first.
        bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF;
        if (ok) {
            bytes.resize(static_cast<size_t>(size.QuadPart));
            DWORD read = 0;
            ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                 read == bytes.size();
        }
        CloseHandle(file);
        if (!ok) return {};
    }
    return Utf8ToWide(Md5HexOfString(bytes));
}

// Pairs are sorted as whole "name=value" texts, and empty values and any "sign" are left out.
// Without a utoken, the first sorted pair's value becomes the key: path "/p" with b=2 and a=1
// hashes "/p?a=1&b=2&key=1".
std::wstring SignRequest(const std::wstring& path, const CommandLineMap& parameters)
{
    std::vector<std::wstring> pairs;
    for (const auto& [key, value] : parameters)
        if (!EqualsNoCase(key, L"sign") && !value.empty()) pairs.push_back(key + L"=" + value);
    std::sort(pairs.begin(), pairs.end());
    if (auto token = parameters.find(L"utoken"); token != parameters.end())
        pairs.push_back(L"key=" + token->second);
    else if (!pairs.empty())
        pairs.push_back(L"key" + pairs.front().substr(pairs.front().find(L'=')));
    std::wstring joined;
    for (size_t i = 0; i < pairs.size(); ++i) joined += (i ? L"&" : L"") + pairs[i];
    std::wstring digest = Md5Hex(path + L"?" + joined, false);
    CharUpperBuffW(digest.data(), static_cast<DWORD>(digest.size()));
    return digest;
}

std::wstring MakeTimestamp()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{{now.dwLowDateTime, now.dwHighDateTime}};
    // FILETIME counts 100 ns steps from 1601; the subtraction moves the origin to 1970. The
    // division drops the fraction, so the milliseconds end in 000.
    unsigned long long seconds = (ticks.QuadPart - 116444736000000000ULL) / 10000000ULL;
    return Format(L"%llu", seconds * 1000ULL);
}

std::wstring PercentEncode(const std::wstring& value)
{
    std::string bytes = ToUtf8(value);
    std::wstring out;
    static const wchar_t digits[] = L"0123456789ABCDEF";
    // Works on UTF-8 bytes, not characters: a space gives %20 and é gives %C3%A9. The unsigned
    // type keeps c >> 4 within the digit table.
    for (unsigned char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<wchar_t>(c));
        } else {
            out.push_back(L'%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

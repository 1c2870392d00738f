/*
 * Turns the process command line into a map of keys and values, and decides from that map whether
 * the run is silent. ParseCommandLine removes the program path, lets SplitCommandLine cut the rest
 * at blanks outside quotes, and keeps the pieces that have both a key and a value. Values keep
 * their quotes until StripQuotesAndBackslashes is applied, and keys keep their case.
 */
#include "engine.h"

void SplitCommandLine(std::wstring text, wchar_t separator, std::vector<std::wstring>& list)
{
    list.clear();
    // Index of the latest separator; -1 lets the first piece start at 0.
    long long last = -1;
    long long length = static_cast<long long>(text.size());
    for (long long i = 0; i < length; ++i) {
        if (text[static_cast<size_t>(i)] == L'"') {
            size_t close = text.find(L'"', static_cast<size_t>(i) + 1);
            // Jumps to the closing quote so that separators inside do not split. A quote that is
            // never closed counts as an ordinary character.
            if (close != std::wstring::npos) i = static_cast<long long>(close);
        } else if (text[static_cast<size_t>(i)] == separator) {
            // Neighbouring separators differ by 1 and give no empty piece.
            if (i > 0 && i - last > 1)
                list.push_back(text.substr(static_cast<size_t>(last + 1), static_cast<size_t>(i - last - 1)));
            last = i;
        }
    }
    if (length - 1 != last) list.push_back(text.substr(static_cast<size_t>(last + 1)));
}

void ParseCommandLine(std::wstring text, CommandLineMap& map)
{
    map.clear();
    // Drop the program path, quoted or not, as Windows itself delimits it:
    // a quoted path ends at its closing quote, an unquoted one at the first
    // blank or tab.
    size_t start = 0;
    while (start < text.size() && (text[start] == L' ' || text[start] == L'\t')) ++start;
    size_t end;
    if (start < text.size() && text[start] == L'"') {
        end = text.find(L'"', start + 1);
        // Without a closing quote the whole text counts as the path, and the map stays empty.
        end = end == std::wstring::npos ? text.size() : end + 1;
    } else {
        end = text.find_first_of(L" \t", start);
        if (end == std::wstring::npos) end = text.size();
    }
    text = Trim(text.substr(end));
    std::vector<std::wstring> pieces;
    SplitCommandLine(text, L' ', pieces);
    for (std::wstring piece : pieces) {
        piece = Trim(piece);
        // The first "=" ends the key: a value such as a folder may hold "=".
        size_t equals = piece.find(L'=');
        // A bare word such as "quiet" is dropped.
        if (equals == std::wstring::npos) continue;
        std::wstring key = Trim(piece.substr(0, equals));
        std::wstring value = Trim(piece.substr(equals + 1));
        // A repeated key keeps its last value.
        if (!key.empty() && !value.empty()) map[key] = value;
    }
}

// Quotes go first because a closing quote would hide the backslash before it: "D:\App\" in quotes
// becomes D:\App.
std::wstring StripQuotesAndBackslashes(std::wstring value)
{
    while (!value.empty() && value.front() == L'"') value.erase(value.begin());
    while (!value.empty() && value.back() == L'"') value.pop_back();
    while (!value.empty() && value.back() == L'\\') value.pop_back();
    return value;
}

bool SilentRoad(const CommandLineMap& map)
{
    auto quiet = map.find(L"quiet");
    // Any pair makes the run silent unless quiet=0 is given, so TARGETDIR alone is enough.
    return !map.empty() && (quiet == map.end() || quiet->second != L"0");
}

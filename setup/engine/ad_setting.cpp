/*
 * Asks the advertising service for its settings and turns an advert's target into a page address
 * that may be opened. RequestAdSetting gathers the parameters, PostSignedForm signs and posts
 * them, and ParseAdSettingResponse reads the JSON reply into AdSetting entries, of which the first
 * supplies the target. BuildInfoPageAddress is a separate step that checks such a target and adds
 * the query fields. The field readers throw FormatError on a wrong type, and
 * ParseAdSettingResponse turns that into a false result.
 */
#include "engine/engine.h"

#include <cpprest/json.h>

bool PostSignedForm(const std::wstring& base, const std::wstring& path, const CommandLineMap& parameters,
                    std::wstring& response)
{
    std::wstring url = base + path;
    CommandLineMap signedParameters = parameters;
    // Signed over the caller's parameters, not the copy, so the signature does not cover itself.
    signedParameters[L"sign"] = SignRequest(path, parameters);
    std::wstring body;
    // The map yields its keys in sorted order. With a=1 and b=2 the body starts "a=1&b=2&sign=",
    // and the loop below drops the separator left at the end.
    for (const auto& [key, value] : signedParameters)
        body += PercentEncode(key) + L"=" + PercentEncode(value) + L"&";
    while (!body.empty() && body.back() == L'&') body.pop_back();
    CCloudTransfer transfer;
    // The service answers JSON, which its parser decodes escapes and all.
    transfer.m_bKeepEscapes = true;
    // One attempt without an observer, sent as a form because the json flag is false.
    return transfer.PostWithRetry(url, body, response, nullptr, 1, false);
}

namespace {

using web::json::value;

// Carries no detail, since every malformed reply ends in the same error.
struct FormatError {};

int DecimalOf(const wchar_t* text)
{
    // Reads the leading number and ignores what follows: "12px" gives 12, and text without a
    // number gives 0.
    return static_cast<int>(wcstol(text, nullptr, 10));
}

// Only a missing key gives the fallback. A key that is there with another type, null included,
// makes the whole reply unreadable.
std::wstring StringOf(const value& object, const wchar_t* key, const std::wstring& fallback)
{
    auto it = object.as_object().find(key);
    if (it == object.as_object().end()) return fallback;
    if (!it->second.is_string()) throw FormatError{};
    return it->second.as_string();
}

int IntOf(const value& object, const wchar_t* key, int fallback)
{
    auto it = object.as_object().find(key);
    if (it == object.as_object().end()) return fallback;
    // Refuses 1.5, numbers beyond 32 bits and quoted numbers such as "1".
    if (!it->second.is_number() || !it->second.as_number().is_int32()) throw FormatError{};
    return it->second.as_number().to_int32();
}

// The array under key, or null when the object has no array there.
const web::json::array* ArrayOf(const value& object, const wchar_t* key)
{
    auto it = object.as_object().find(key);
    if (it == object.as_object().end() || !it->second.is_array()) return nullptr;
    // Points into the caller's document, so it is valid only while that document lives.
    return &it->second.as_array();
}

// Returns false so that a handler can fill the error and leave in one statement.
bool Unreadable(AdSettingError* error)
{
    if (error) {
        error->code = -1;
        error->msg = L"error formatting";
    }
    return false;
}

}  // namespace

// Entries are appended without clearing the list, and those read before a malformed one stay in
// it, so test the result before using the list.
bool ParseAdSettingResponse(const std::wstring& text, std::vector<AdSetting>& list, AdSettingError* error)
{
    // The reply is parsed as it came (see PostSignedForm): the parser itself
    // decodes \u escapes inside strings, so escaped quotes cannot change the
    // reply's structure.
    try {
        // With an error code passed in, a syntax error is reported there instead of being thrown.
        std::error_code failure;
        value document = value::parse(text, failure);
        if (failure || !document.is_object()) throw FormatError{};
        // The code must come as text: "0" in quotes is read, a bare 0 is unreadable.
        if (!document.has_string_field(L"code")) throw FormatError{};
        int code = DecimalOf(document.at(L"code").as_string().c_str());
        if (code != 0) {
            if (error) {
                error->code = code;
                error->msg = StringOf(document, L"msg", L"");
            }
            return false;
        }
        // A reply without this array still succeeds and adds nothing.
        if (const web::json::array* rs = ArrayOf(document, L"rs")) {
            for (const value& element : *rs) {
                if (!element.is_object()) throw FormatError{};
                AdSetting entry;
                entry.adId = StringOf(element, L"adId", L"");
                entry.adName = StringOf(element, L"adName", L"");
                entry.adUrl = StringOf(element, L"adUrl", L"");
                entry.targetUrl = StringOf(element, L"targetUrl", L"");
                entry.isTagAdd = IntOf(element, L"isTagAdd", 1);
                entry.openType = IntOf(element, L"openType", 1);
                if (const web::json::array* icons = ArrayOf(element, L"icons")) {
                    for (const value& item : *icons) {
                        if (!item.is_object()) throw FormatError{};
                        AdIcon icon;
                        // Sizes arrive as text, unlike the two numbers above: "48" gives 48, a
                        // missing size gives 0, and a bare 48 throws.
                        icon.height = DecimalOf(StringOf(item, L"height", L"0").c_str());
                        icon.width = DecimalOf(StringOf(item, L"width", L"0").c_str());
                        icon.imgUrl = StringOf(item, L"imgUrl", L"");
                        entry.icons.push_back(icon);
                    }
                }
                list.push_back(entry);
            }
        }
        return true;
    } catch (const FormatError&) {
        return Unreadable(error);
    } catch (const web::json::json_exception&) {
        // A value read as a type it does not have: unreadable all the same.
        return Unreadable(error);
    }
}

std::wstring RequestAdSetting(const std::wstring& base, const std::wstring& version,
                              const std::wstring& language, const std::wstring& channel)
{
    CommandLineMap parameters{{L"clientType", L"DF_Vorlane"},
                              {L"clientVersion", version},
                              {L"channelNo", channel},
                              {L"language", language},
                              {L"type", L"7"},
                              {L"ts", MakeTimestamp()}};
    std::wstring reply;
    if (!PostSignedForm(base, L"/api/v3/adSetting", parameters, reply)) return {};
    std::vector<AdSetting> list;
    // The empty test guards front() below, because a successful reply may hold no entries.
    if (!ParseAdSettingResponse(reply, list, nullptr) || list.empty()) return {};
    return list.front().targetUrl;
}

std::wstring BuildInfoPageAddress(const std::wstring& targetUrl, const std::wstring& language,
                                  const std::wstring& version)
{
    // Only a web page may be opened: the address comes from the network.
    std::wstring lower = ToLower(targetUrl);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The lower-case copy serves the test alone, and the result keeps the service's
    // spelling.
    if (lower.rfind(L"http://", 0) != 0 && lower.rfind(L"https://", 0) != 0) return {};
    if (targetUrl.find_first_of(L" \t\r\n\"<>") != std::wstring::npos) return {};
    // "page?x=1" already has a query and is continued with "&", while plain "page" starts one with
    // "?".
    wchar_t separator = targetUrl.find(L'?') == std::wstring::npos ? L'?' : L'&';
    return targetUrl + separator + L"clientType=DF_Vorlane&channelNo=" + PercentEncode(language) +
           L"&clientVersion=" + PercentEncode(version);
}

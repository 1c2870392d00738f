#include "engine.h"

#include <rapidjson/document.h>

bool PostSignedForm(const std::wstring& base, const std::wstring& path, const CommandLineMap& parameters,
                    std::wstring& response)
{
    std::wstring url = base + path;
    CommandLineMap signedParameters = parameters;
    signedParameters[L"sign"] = SignRequest(path, parameters);
    std::wstring body;
    for (const auto& [key, value] : signedParameters)
        body += PercentEncode(key) + L"=" + PercentEncode(value) + L"&";
    while (!body.empty() && body.back() == L'&') body.pop_back();
    CCloudTransfer transfer;
    return transfer.PostWithRetry(url, body, response, nullptr, 1, false);
}

namespace {

using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF16<wchar_t>>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF16<wchar_t>>;

struct FormatError {};

int DecimalOf(const wchar_t* text)
{
    return static_cast<int>(wcstol(text, nullptr, 10));
}

std::wstring StringOf(const JsonValue& object, const wchar_t* key, const std::wstring& fallback)
{
    auto it = object.FindMember(key);
    if (it == object.MemberEnd()) return fallback;
    if (!it->value.IsString()) throw FormatError{};
    return std::wstring(it->value.GetString(), it->value.GetStringLength());
}

int IntOf(const JsonValue& object, const wchar_t* key, int fallback)
{
    auto it = object.FindMember(key);
    if (it == object.MemberEnd()) return fallback;
    if (!it->value.IsInt()) throw FormatError{};
    return it->value.GetInt();
}

}  // namespace

bool ParseAdSettingResponse(const std::wstring& text, std::vector<AdSetting>& list, AdSettingError* error)
{
    // The reply is parsed as it came: the parser itself decodes \u escapes
    // inside strings, so escaped quotes cannot change the reply's structure.
    try {
        JsonDocument document;
        document.Parse(text.c_str());
        if (document.HasParseError() || !document.IsObject()) throw FormatError{};
        auto code = document.FindMember(L"code");
        if (code == document.MemberEnd() || !code->value.IsString()) throw FormatError{};
        int value = DecimalOf(code->value.GetString());
        if (value != 0) {
            if (error) {
                error->code = value;
                error->msg = StringOf(document, L"msg", L"");
            }
            return false;
        }
        auto rs = document.FindMember(L"rs");
        if (rs != document.MemberEnd() && rs->value.IsArray()) {
            for (const JsonValue& element : rs->value.GetArray()) {
                if (!element.IsObject()) throw FormatError{};
                AdSetting entry;
                entry.adId = StringOf(element, L"adId", L"");
                entry.adName = StringOf(element, L"adName", L"");
                entry.adUrl = StringOf(element, L"adUrl", L"");
                entry.targetUrl = StringOf(element, L"targetUrl", L"");
                entry.isTagAdd = IntOf(element, L"isTagAdd", 1);
                entry.openType = IntOf(element, L"openType", 1);
                auto icons = element.FindMember(L"icons");
                if (icons != element.MemberEnd() && icons->value.IsArray()) {
                    for (const JsonValue& item : icons->value.GetArray()) {
                        if (!item.IsObject()) throw FormatError{};
                        AdIcon icon;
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
        if (error) {
            error->code = -1;
            error->msg = L"error formatting";
        }
        return false;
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
    if (!ParseAdSettingResponse(reply, list, nullptr) || list.empty()) return {};
    return list.front().targetUrl;
}

std::wstring BuildInfoPageAddress(const std::wstring& targetUrl, const std::wstring& language,
                                  const std::wstring& version)
{
    // Only a web page may be opened: the address comes from the network.
    std::wstring lower = ToLower(targetUrl);
    if (lower.rfind(L"http://", 0) != 0 && lower.rfind(L"https://", 0) != 0) return {};
    if (targetUrl.find_first_of(L" \t\r\n\"<>") != std::wstring::npos) return {};
    wchar_t separator = targetUrl.find(L'?') == std::wstring::npos ? L'?' : L'&';
    return targetUrl + separator + L"clientType=DF_Vorlane&channelNo=" + PercentEncode(language) +
           L"&clientVersion=" + PercentEncode(version);
}

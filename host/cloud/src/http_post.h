// The HTTP POST under the cloud gateway call, one per system: libcurl on
// Linux, WinHTTP on Windows.
#pragma once

#include <string>

namespace vrcloud {

// POSTs the JSON `body` to `url` (http or https only). True when an answer
// came, with its status and body; false with an error code and text when
// none did.
bool HttpPost(const std::wstring& url, const std::string& body, long& status, std::string& received,
              int& error_code, std::wstring& error);

}  // namespace vrcloud

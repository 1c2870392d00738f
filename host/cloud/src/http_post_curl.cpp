/*
 * Sends one JSON POST through libcurl and waits until it ends. Each call builds its own easy
 * handle, and the answer's bytes reach the caller's string through a callback. A transfer that
 * libcurl could not complete yields false with its code and text, while an HTTP error status still
 * yields true, so the caller must check the status.
 */
#include <curl/curl.h>

#include "http_post.h"
#include "utf8.h"

namespace vrcloud {

namespace {

size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    // Any count other than the one received makes libcurl abort the transfer with a write error.
    return size * count;
}

struct curl_global {
    curl_global() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~curl_global() { curl_global_cleanup(); }
};

std::wstring widen_ascii(const char* s)
{
    std::wstring out;
    for (; s && *s; ++s) out += static_cast<wchar_t>(static_cast<unsigned char>(*s));
    return out;
}

}  // namespace

bool HttpPost(const std::wstring& url, const std::string& body, long& status, std::string& received,
              int& error_code, std::wstring& error)
{
    // The static runs the global setup once, on the first call; concurrent first calls wait for
    // it.
    static curl_global global;
    CURL* curl = curl_easy_init();
    if (!curl) {
        error_code = -1;
        error = L"cannot create an HTTP request";
        return false;
    }
    const std::string address = narrow_utf8(url.c_str());
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer here, so body must outlive the transfer.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The list is freed after the transfer because libcurl does not copy it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        error_code = static_cast<int>(rc);
        error = widen_ascii(curl_easy_strerror(rc));
        return false;
    }
    return true;
}

}  // namespace vrcloud

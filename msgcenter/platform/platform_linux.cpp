#include <ini.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform.h"

namespace vrplatform {

namespace {

std::string to_utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t wc : text) {
        auto c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring from_utf8(const std::string& text)
{
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < text.size()) {
            cp = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < text.size()) {
            cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < text.size()) {
            cp = ((c & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) |
                 (text[i + 3] & 0x3F);
            len = 4;
        }
        out += static_cast<wchar_t>(cp);
        i += len;
    }
    return out;
}

struct profile_query {
    std::string section;
    std::string key;
    bool found = false;
    std::string value;
};

int on_ini_entry(void* user, const char* section, const char* name, const char* value)
{
    auto* q = static_cast<profile_query*>(user);
    // The first occurrence counts, as with the Windows profile functions.
    if (!q->found && strcasecmp(section, q->section.c_str()) == 0 && strcasecmp(name, q->key.c_str()) == 0) {
        q->found = true;
        q->value = value;
    }
    return 1;
}

// Hands the parser one whole line at a time. Left to itself it cuts a line
// longer than its buffer into pieces: the head would pass for a value cut
// short and the tail for a line of its own. Such a line is given as an
// empty one instead, so that it costs only itself.
char* read_whole_line(char* buffer, int size, void* stream)
{
    auto* file = static_cast<FILE*>(stream);
    int c = std::fgetc(file);
    if (c == EOF) return nullptr;
    int length = 0;
    bool overlong = false;
    for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
        if (length < size - 1)
            buffer[length++] = static_cast<char>(c);
        else
            overlong = true;
    }
    buffer[overlong ? 0 : length] = '\0';
    return buffer;
}

bool lookup(const std::wstring& path, const wchar_t* section, const wchar_t* key, std::string& value)
{
    profile_query q;
    q.section = to_utf8(section);
    q.key = to_utf8(key);
    FILE* file = std::fopen(to_utf8(path).c_str(), "r");
    if (!file) return false;
    // A line the parser rejects is skipped and the parse goes on, as the
    // Windows profile functions skip what they cannot read: its result only
    // names the first such line.
    ini_parse_stream(read_whole_line, file, on_ini_entry, &q);
    std::fclose(file);
    if (!q.found) return false;
    value = q.value;
    return true;
}

}  // namespace

std::wstring ModuleFileName()
{
    char buffer[PATH_MAX + 1] = {};
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return std::wstring();
    return from_utf8(std::string(buffer, static_cast<size_t>(n)));
}

std::wstring LocalAppDataFolder()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return from_utf8(xdg);
    if (const char* home = std::getenv("HOME"); home && *home)
        return from_utf8(std::string(home) + "/.local/share");
    return std::wstring();
}

bool CombinePath(wchar_t* dst, const wchar_t* dir, const wchar_t* file)
{
    std::wstring joined = dir ? dir : L"";
    if (file && *file) {
        if (*file == L'/')
            joined = file;
        else {
            if (!joined.empty() && joined.back() != L'/') joined += L'/';
            joined += file;
        }
    }
    if (joined.size() >= kMaxPath) return false;
    std::wmemcpy(dst, joined.c_str(), joined.size() + 1);
    return true;
}

bool FileExists(const std::wstring& path)
{
    struct stat st {};
    return stat(to_utf8(path).c_str(), &st) == 0;
}

std::wstring ReadProfileString(const std::wstring& path, const wchar_t* section, const wchar_t* key,
                               const wchar_t* fallback, size_t capacity)
{
    std::string value;
    std::wstring result =
        lookup(path, section, key, value) ? from_utf8(value) : std::wstring(fallback ? fallback : L"");
    if (capacity > 0 && result.size() >= capacity) result.resize(capacity - 1);
    return result;
}

int ReadProfileInt(const std::wstring& path, const wchar_t* section, const wchar_t* key, int fallback)
{
    std::string value;
    if (!lookup(path, section, key, value)) return fallback;
    // Leading digits only, 0 when there are none, as on Windows.
    return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
}

std::string ToMultiByte(const std::wstring& text)
{
    return to_utf8(text);
}

namespace {

// The threads of RunOnOwnThread. Made on first use, the list is destroyed
// before what the library set up earlier (at exit or when the library is
// unloaded), and it waits for every thread first.
class OwnThreads {
public:
    OwnThreads() = default;
    OwnThreads(const OwnThreads&) = delete;
    OwnThreads& operator=(const OwnThreads&) = delete;
    ~OwnThreads()
    {
        std::list<Entry> threads;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            threads.swap(m_threads);
        }
        for (Entry& entry : threads) entry.thread.join();
    }

    void Start(std::function<void()> work)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The threads that are done are waited for now, not at the end.
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_threads.push_back(Entry{std::thread([work = std::move(work), done] {
                                      work();
                                      done->store(true);
                                  }),
                                  done});
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_mutex;
    std::list<Entry> m_threads;
};

}  // namespace

void RunOnOwnThread(std::function<void()> work)
{
    static OwnThreads threads;
    threads.Start(std::move(work));
}

}  // namespace vrplatform

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "vrbase/recorder.h"

namespace VrHostTesting {
namespace {
std::mutex g_mutex;
bool g_recording = false;
std::vector<std::string>* g_lines = nullptr;
std::map<std::string, long>* g_live = nullptr;
}  // namespace

void startRecording()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    delete g_lines;
    g_lines = new std::vector<std::string>();
    g_recording = true;
}

std::vector<std::string> stopRecording()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recording = false;
    std::vector<std::string> out;
    if (g_lines) out.swap(*g_lines);
    delete g_lines;
    g_lines = nullptr;
    return out;
}

bool isRecording() { return g_recording; }

void record(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_recording && g_lines) g_lines->push_back(line);
}

long liveObjects(const char* kind)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_live) return 0;
    auto it = g_live->find(kind);
    return it == g_live->end() ? 0 : it->second;
}

void objectCreated(const char* kind)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Never freed: counts are asked for until the process ends.
    static std::map<std::string, long> live;
    g_live = &live;
    ++live[kind];
}

void objectDestroyed(const char* kind)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_live) --(*g_live)[kind];
}

std::string narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text) {
        const unsigned c = unsigned(*text);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | ((c >> 12) & 0x0F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace VrHostTesting

/*
 * Records host calls and counts live objects per kind for tests. One mutex guards the recorded
 * lines and the kind names, while the live counts are atomics indexed by kind number, so counting
 * an object takes no lock. The number must come from objectKind first.
 */
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "vrbase/recorder.h"

namespace VrHostTesting {
std::atomic<bool> g_recording{false};
namespace {
std::mutex g_mutex;
std::vector<std::string>* g_lines = nullptr;
// Live objects per kind number; the names of the kinds in number order.
constexpr int kMaxKinds = 32;
std::atomic<long> g_live[kMaxKinds];
std::vector<std::string>* g_kinds = nullptr;  // never freed: asked until the process ends
// Takes no lock itself: callers hold g_mutex.
int findKind(std::string_view kind)
{
    if (!g_kinds) return -1;
    for (size_t i = 0; i < g_kinds->size(); ++i)
        if ((*g_kinds)[i] == kind) return int(i);
    return -1;
}
}  // namespace

void startRecording()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Lines of an earlier recording that were not collected are dropped.
    delete g_lines;
    g_lines = new std::vector<std::string>();
    g_recording = true;
}

std::vector<std::string> stopRecording()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recording = false;
    std::vector<std::string> out;
    // Moves the lines out without copying them; if no recording was started, the result is empty.
    if (g_lines) out.swap(*g_lines);
    delete g_lines;
    g_lines = nullptr;
    return out;
}

void record(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Checked again under the lock, because recording may have stopped since the caller's relaxed
    // check.
    if (g_recording && g_lines) g_lines->push_back(line);
}

long liveObjects(const char* kind)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const int k = findKind(kind);
    // Asking about an unknown kind gives 0 and does not register it.
    return k < 0 ? 0 : g_live[k].load();
}

int objectKind(const char* kind)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    int k = findKind(kind);
    if (k >= 0) return k;
    if (!g_kinds) g_kinds = new std::vector<std::string>();
    // The number indexes g_live, so a 33rd kind would count past its end.
    if (g_kinds->size() == kMaxKinds) std::abort();
    g_kinds->emplace_back(kind);
    return int(g_kinds->size() - 1);
}

const char* objectKindName(int kind)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return (*g_kinds)[size_t(kind)].c_str();
}

void objectCreated(int kind)
{
    g_live[kind].fetch_add(1, std::memory_order_relaxed);
}
void objectDestroyed(int kind)
{
    g_live[kind].fetch_sub(1, std::memory_order_relaxed);
}

std::string narrow(const wchar_t* text)
{
    std::string out;
    // Encodes each character as one to three UTF-8 bytes; null gives an empty string. For example,
    // 0xE9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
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

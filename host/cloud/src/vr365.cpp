/*
 * Provides logging, UTF-8 conversion and read-only JSON access on top of RapidJSON. A parsed text
 * becomes one heap document that owns the DOM, the nodes behind the handles and the strings given
 * out. Lookups therefore need no freeing of their own, and gJsonFree ends the life of everything
 * obtained from that document. Log lines go to the installed sink, or to stderr when there is
 * none.
 */
#include "vr365.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <iostream>
#include <mutex>
#include <vector>

// Must be defined before the RapidJSON header, or FindMember would not accept the std::string
// passed in member().
#define RAPIDJSON_HAS_STDSTRING 1
#include <rapidjson/document.h>

#include "utf8.h"

namespace {

std::mutex g_sink_mutex;
Vr365LogSink g_sink;

// Picks the sequence length from the lead byte and requires every following byte to exist and to
// start with the bits 10. A byte that fits no form becomes U+FFFD and only that byte is skipped,
// so 41 FF 42 gives A, U+FFFD, B.
std::wstring widen_utf8(const char* text, size_t length)
{
    std::wstring out;
    size_t i = 0;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < length) {
        unsigned char c = byte(i);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < length && (byte(i + 1) >> 6) == 2) {
            cp = ((c & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < length && (byte(i + 1) >> 6) == 2 && (byte(i + 2) >> 6) == 2) {
            cp = ((c & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < length && (byte(i + 1) >> 6) == 2 && (byte(i + 2) >> 6) == 2 &&
                   (byte(i + 3) >> 6) == 2) {
            cp = ((c & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) | ((byte(i + 2) & 0x3Fu) << 6) |
                 (byte(i + 3) & 0x3Fu);
            len = 4;
        }
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0x10000) {
                // The reverse of the joining in narrow_utf8: 0x1F600 leaves 0xF600, which splits
                // into D83D and DE00.
                cp -= 0x10000;
                out += static_cast<wchar_t>(0xD800 + (cp >> 10));
                out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
                i += len;
                continue;
            }
        }
        out += static_cast<wchar_t>(cp);
        i += len;
    }
    return out;
}

struct json_document;

// The owner travels with the value so that a lookup can store the child's node in the same
// document.
struct json_node {
    json_document* doc;
    const rapidjson::Value* value;
};

// A deque leaves its elements in place when it grows at the end, so node and text pointers already
// given out stay valid until the document is deleted. A vector would move them.
struct json_document {
    json_node root;
    rapidjson::Document dom;
    std::deque<json_node> nodes;
    std::deque<std::wstring> texts;

    json_node* node(const rapidjson::Value* v)
    {
        nodes.push_back(json_node{this, v});
        return &nodes.back();
    }
};

json_node* as_node(VrJsonHandle h)
{
    return static_cast<json_node*>(h);
}

// Gives null alike for a null handle, a value that is not an object, a null name and an absent
// member.
const rapidjson::Value* member(VrJsonHandle h, const wchar_t* name)
{
    json_node* n = as_node(h);
    if (!n || !n->value->IsObject() || !name) return nullptr;
    auto it = n->value->FindMember(vrcloud::narrow_utf8(name));
    return it == n->value->MemberEnd() ? nullptr : &it->value;
}

}  // namespace

// Formats into a buffer that doubles from 512 characters, because vswprintf reports a short buffer
// only as a failure and not the size it needs. After a failure at 2097152 characters the message
// is left empty, which also ends the loop for a format that can never succeed.
void gLogReport(const wchar_t* file, int line, int level, int category, const wchar_t* format, ...)
{
    std::vector<wchar_t> buffer(512);
    for (;;) {
        va_list args;
        // Formatting uses up the argument list, so each attempt starts it again.
        va_start(args, format);
        int n = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (n >= 0 && static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            break;
        }
        if (buffer.size() > (1u << 20)) {
            buffer.clear();
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    std::wstring text(buffer.begin(), buffer.end());
    Vr365LogSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sink_mutex);
        // The sink is copied under the lock and called outside it, so a sink that logs or installs
        // another sink does not deadlock.
        sink = g_sink;
    }
    if (sink) {
        sink(level, text);
        return;
    }
    std::string out = "[" + std::to_string(level) + "/" + std::to_string(category) + "] " +
                      vrcloud::narrow_utf8(file) + ":" + std::to_string(line) + " " +
                      vrcloud::narrow_utf8(text.c_str()) + "\n";
    std::fputs(out.c_str(), stderr);
}

void vr365SetLogSink(Vr365LogSink sink)
{
    std::lock_guard<std::mutex> lock(g_sink_mutex);
    g_sink = std::move(sink);
}

// The result lies in a buffer owned by the calling thread, and the next call on that thread
// overwrites it. Copy the text to keep it.
wchar_t* gStrfromutf8(const char* utf8)
{
    if (!utf8) return nullptr;
    thread_local std::wstring buffer;
    buffer = widen_utf8(utf8, std::strlen(utf8));
    return buffer.data();
}

VrJsonHandle gJsonReadTextual(const wchar_t* text)
{
    if (!text) return nullptr;
    auto* doc = new json_document;
    std::string utf8 = vrcloud::narrow_utf8(text);
    // The iterative parser keeps its state off the call stack, so deep nesting cannot exhaust it.
    // Parse copies the strings, so utf8 may go away afterwards.
    doc->dom.Parse<rapidjson::kParseIterativeFlag>(utf8.c_str(), utf8.size());
    if (doc->dom.HasParseError()) {
        delete doc;
        return nullptr;
    }
    doc->root = json_node{doc, &doc->dom};
    return &doc->root;
}

bool gJsonIsObject(VrJsonHandle h)
{
    return h && as_node(h)->value->IsObject();
}
bool gJsonIsArray(VrJsonHandle h)
{
    return h && as_node(h)->value->IsArray();
}

// Each hit adds a node to the document, even for a name asked before, and it stays until
// gJsonFree.
VrJsonHandle gJsonObjectAt(VrJsonHandle h, const wchar_t* name)
{
    const rapidjson::Value* v = member(h, name);
    return v ? as_node(h)->doc->node(v) : nullptr;
}

int gJsonArraySize(VrJsonHandle h)
{
    return gJsonIsArray(h) ? static_cast<int>(as_node(h)->value->Size()) : 0;
}

VrJsonHandle gJsonArrayAt(VrJsonHandle h, int index)
{
    if (!gJsonIsArray(h) || index < 0 || static_cast<rapidjson::SizeType>(index) >= as_node(h)->value->Size())
        return nullptr;
    return as_node(h)->doc->node(&(*as_node(h)->value)[static_cast<rapidjson::SizeType>(index)]);
}

const wchar_t* gJsonPathGetString(VrJsonHandle h, const wchar_t* name)
{
    const rapidjson::Value* v = member(h, name);
    if (!v || !v->IsString()) return nullptr;
    json_document* doc = as_node(h)->doc;
    doc->texts.push_back(widen_utf8(v->GetString(), v->GetStringLength()));
    return doc->texts.back().c_str();
}

// Gives 0 for a missing member, a fraction or a number outside int, such as 3000000000, so a
// stored 0 looks the same.
int gJsonPathGetInt(VrJsonHandle h, const wchar_t* name)
{
    const rapidjson::Value* v = member(h, name);
    return v && v->IsInt() ? v->GetInt() : 0;
}

void gJsonFree(VrJsonHandle root)
{
    if (root) delete as_node(root)->doc;
}

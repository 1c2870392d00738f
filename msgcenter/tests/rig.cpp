/*
 * Runs a test's peer through a Channel and turns its output into events a test can wait for. A
 * reader thread splits the bytes into lines, parses each as JSON and appends it to a list guarded
 * by one mutex; waiting tests are woken through a condition variable. Events stay in the list, so
 * a wait also finds those that came earlier. On shutdown the channel has to be finished before the
 * reader is joined, because the end of the peer's output is what ends the reader. The remaining
 * helpers cover files, JSON text, certificates and polling.
 */
#include "rig.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace rig {

std::string Event::name() const
{
    return str("event");
}

// A line that is not JSON leaves the document null, so it ends up here as an empty string, like a
// missing member or one that is not a string.
std::string Event::str(const char* member) const
{
    if (!json || !json->IsObject()) return std::string();
    auto it = json->FindMember(member);
    if (it == json->MemberEnd() || !it->value.IsString()) return std::string();
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

NodeRig::NodeRig(const std::string& mode, const std::string& options_json)
    : m_channel(start_peer(mode, options_json))
{
    m_reader = std::thread([this] { read_loop(); });
    Event listening;
    // A throwing constructor gets no destructor call, so the reader is joined here; destroying a
    // joinable std::thread would terminate the program.
    if (!wait_for("listening", &listening, 30s)) {
        m_channel->finish();
        m_reader.join();
        throw std::runtime_error("the test server did not start");
    }
    m_port = (*listening.json)["port"].GetInt();
}

NodeRig::~NodeRig()
{
    m_channel->finish();
    if (m_reader.joinable()) m_reader.join();
}

std::string NodeRig::url(const char* scheme, const char* host) const
{
    return std::string(scheme) + "://" + host + ":" + std::to_string(m_port);
}

void NodeRig::command(const std::string& json_line)
{
    m_channel->write(json_line + "\n");
}

void NodeRig::read_loop()
{
    // Keeps an unfinished line between reads: after "A\nB" event A is stored and B waits for its
    // newline. A last line without one is dropped.
    std::string pending;
    char buffer[4096];
    for (;;) {
        size_t n = m_channel->read(buffer, sizeof buffer);
        if (n == 0) break;
        pending.append(buffer, n);
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            Event e;
            e.line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            e.json = std::make_shared<rapidjson::Document>();
            e.json->Parse(e.line.c_str(), e.line.size());
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(std::move(e));
            m_cv.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_eof = true;
    m_cv.notify_all();
}

// Calls match with m_mutex held, so match must not call back into events(), count() or wait_for().
bool NodeRig::wait_for(const std::function<bool(const Event&)>& match, Event* out,
                       std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    size_t scanned = 0;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // An index rather than an iterator, since the vector may grow and move during the wait;
        // events already checked are not checked again.
        for (; scanned < m_events.size(); ++scanned) {
            if (match(m_events[scanned])) {
                if (out) *out = m_events[scanned];
                return true;
            }
        }
        if (m_eof) return false;
        // A timeout only counts if nothing new arrived; otherwise the new events are scanned
        // first.
        if (m_cv.wait_until(lock, deadline) == std::cv_status::timeout && scanned == m_events.size())
            return false;
    }
}

bool NodeRig::wait_for(const std::string& name, Event* out, std::chrono::milliseconds timeout)
{
    return wait_for([&](const Event& e) { return e.name() == name; }, out, timeout);
}

std::vector<Event> NodeRig::events(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Event> out;
    for (const auto& e : m_events)
        if (e.name() == name) out.push_back(e);
    return out;
}

void write_all(const std::string& bytes, const std::function<long(const char*, size_t)>& send)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        long n = send(p, left);
        if (n <= 0) throw std::runtime_error("the test server is gone");
        // A send may take only part: if 4 of 10 bytes go, the next call gets the other 6.
        p += n;
        left -= static_cast<size_t>(n);
    }
}

std::string json_quote(const std::string& text)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void remove_tree(const std::string& path)
{
    // The error_code form reports failure without throwing, which matters because ~Certs calls
    // this.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

Certs::~Certs()
{
    if (owned) remove_tree(dir);
}

// extra goes in verbatim before the closing brace, so unless empty it has to begin with a comma.
std::string Certs::tls_options(const std::string& leaf, const std::string& extra) const
{
    return "{\"key\":" + json_quote(read_file(file(leaf + ".key"))) +
           ",\"cert\":" + json_quote(read_file(file(leaf + ".pem"))) + extra + "}";
}

// The condition is tested before the clock, so it is tried at least once even with a zero timeout.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

}  // namespace rig

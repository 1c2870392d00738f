// Starts and stops the loopback peers (tests/servers/rig.js) and makes the
// TLS material of a test. A native test starts the peer itself; a Windows
// test under Wine asks the broker that the test driver started for it
// (servers/broker.js, peers.sh).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define RAPIDJSON_HAS_STDSTRING 1
#include <rapidjson/document.h>

namespace rig {

using namespace std::chrono_literals;

// One line the peer printed.
struct Event {
    std::string line;
    std::shared_ptr<rapidjson::Document> json;
    std::string name() const;
    std::string str(const char* member) const;
};

class NodeRig {
public:
    // Starts `node rig.js MODE OPTIONS` and waits for its port.
    NodeRig(const std::string& mode, const std::string& options_json);
    ~NodeRig();
    NodeRig(const NodeRig&) = delete;
    NodeRig& operator=(const NodeRig&) = delete;

    int port() const { return m_port; }
    std::string url(const char* scheme = "http", const char* host = "127.0.0.1") const;

    void command(const std::string& json_line);
    // Waits until some event, earlier or new, satisfies `match`; false after
    // `timeout`.
    bool wait_for(const std::function<bool(const Event&)>& match, Event* out = nullptr,
                  std::chrono::milliseconds timeout = 20s);
    bool wait_for(const std::string& name, Event* out = nullptr, std::chrono::milliseconds timeout = 20s);
    // Every event with that name so far.
    std::vector<Event> events(const std::string& name);
    size_t count(const std::string& name) { return events(name).size(); }

    // The peer's input and output: a pipe pair to a child process natively,
    // a loopback connection to the broker under Wine (rig_posix.cpp,
    // rig_win.cpp).
    class Channel {
    public:
        virtual ~Channel() = default;
        virtual void write(const std::string& bytes) = 0;
        // Bytes read into `buffer`; 0 at the end.
        virtual size_t read(char* buffer, size_t size) = 0;
        // Ends the peer's input, which ends the peer, and waits for it.
        virtual void finish() = 0;
    };

private:
    void read_loop();

    std::unique_ptr<Channel> m_channel;
    int m_port = 0;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Event> m_events;
    bool m_eof = false;
};

// Sends all of `bytes` through `send`, which answers how many it took (0
// or less when the peer is gone).
void write_all(const std::string& bytes, const std::function<long(const char*, size_t)>& send);

// The peer of MODE with its options, started on this system's way.
std::unique_ptr<NodeRig::Channel> start_peer(const std::string& mode, const std::string& options_json);

// The TLS material of a test: natively made afresh in a folder of its own;
// under Wine the material the driver made, whose CA it added to the
// prefix's trusted roots.
struct Certs {
    Certs();
    ~Certs();
    std::string dir;
    bool owned = true;
    std::string file(const std::string& name) const { return dir + "/" + name; }
    // {"key": ..., "cert": ...} of a leaf, for the peer's options.
    std::string tls_options(const std::string& leaf, const std::string& extra = "") const;
};

std::string json_quote(const std::string& text);
std::string read_file(const std::string& path);
// A fresh folder under the system's temporary folder.
std::string make_temp_dir();
void remove_tree(const std::string& path);

// Polls `condition` until it holds or `timeout` passes.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s);

}  // namespace rig

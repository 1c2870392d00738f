#include "rig.h"

#include <fcntl.h>
#include <poll.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string Event::str(const char* member) const
{
    if (!json || !json->IsObject()) return std::string();
    auto it = json->FindMember(member);
    if (it == json->MemberEnd() || !it->value.IsString()) return std::string();
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

NodeRig::NodeRig(const std::string& mode, const std::string& options_json)
{
    // A peer that died must fail the test, not end the test program.
    signal(SIGPIPE, SIG_IGN);
    const std::string servers = MSGCENTER_SERVERS_DIR;
    if (!std::filesystem::exists(servers + "/node_modules"))
        throw std::runtime_error("the test servers' packages are missing: run `./run deps` (npm ci in " +
                                 servers + ")");
    int in_pipe[2];
    int out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const std::string script = servers + "/rig.js";
    m_pid = fork();
    if (m_pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        if (chdir(servers.c_str()) != 0) _exit(127);
        execl(MSGCENTER_NODE, MSGCENTER_NODE, script.c_str(), mode.c_str(), options_json.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    m_stdin = in_pipe[1];
    m_stdout = out_pipe[0];
    m_reader = std::thread([this] { read_loop(); });
    Event listening;
    if (!wait_for("listening", &listening, 30s)) {
        this->~NodeRig();
        throw std::runtime_error("the test server did not start");
    }
    m_port = (*listening.json)["port"].GetInt();
}

NodeRig::~NodeRig()
{
    if (m_pid <= 0) return;
    // Closing its input ends the peer; it is killed if it does not go.
    close(m_stdin);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            gone = true;
        else
            usleep(50 * 1000);
    }
    if (!gone) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
    if (m_reader.joinable()) m_reader.join();
    close(m_stdout);
}

std::string NodeRig::url(const char* scheme, const char* host) const
{
    return std::string(scheme) + "://" + host + ":" + std::to_string(m_port);
}

void NodeRig::command(const std::string& json_line)
{
    std::string line = json_line + "\n";
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(m_stdin, p, left);
        if (n <= 0) throw std::runtime_error("the test server is gone");
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void NodeRig::read_loop()
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(m_stdout, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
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

bool NodeRig::wait_for(const std::function<bool(const Event&)>& match, Event* out,
                       std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    size_t scanned = 0;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (; scanned < m_events.size(); ++scanned) {
            if (match(m_events[scanned])) {
                if (out) *out = m_events[scanned];
                return true;
            }
        }
        if (m_eof) return false;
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

std::string make_temp_dir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "msgcenter-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void remove_tree(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

Certs::Certs() : dir(make_temp_dir())
{
    const std::string command = std::string("timeout 60 ") + MSGCENTER_CERT_SCRIPT + " " + dir;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("making the test certificates failed");
}

Certs::~Certs()
{
    remove_tree(dir);
}

std::string Certs::tls_options(const std::string& leaf, const std::string& extra) const
{
    return "{\"key\":" + json_quote(read_file(file(leaf + ".key"))) +
           ",\"cert\":" + json_quote(read_file(file(leaf + ".pem"))) + extra + "}";
}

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

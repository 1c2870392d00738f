// Peers under Wine: a Windows program cannot start the Linux `node`, so the
// broker that the test driver started does (servers/broker.js); the test
// talks to it over one loopback connection per peer.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "rig.h"

namespace rig {

namespace {

// A Linux path as Wine shows it to a Windows program.
std::string wine_path(const std::string& unix_path)
{
    return "Z:" + unix_path;
}

class BrokerChannel final : public NodeRig::Channel {
public:
    BrokerChannel(const std::string& mode, const std::string& options_json)
    {
        static const bool started = [] {
            WSADATA data;
            return WSAStartup(MAKEWORD(2, 2), &data) == 0;
        }();
        if (!started) throw std::runtime_error("WSAStartup failed");
        std::ifstream port_file(wine_path(MSGCENTER_PEERS_DIR "/broker.port"));
        int port = 0;
        if (!(port_file >> port))
            throw std::runtime_error("no peer broker: the test driver starts it (fixture msgcenter_peers)");
        m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<u_short>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_socket == INVALID_SOCKET ||
            ::connect(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("cannot reach the peer broker");
        // The request is one line; a line break in JSON is only ever space
        // between tokens.
        std::string options = options_json;
        for (char& c : options)
            if (c == '\n' || c == '\r') c = ' ';
        write("{\"mode\":" + json_quote(mode) + ",\"options\":" + options + "}\n");
    }

    ~BrokerChannel() override
    {
        finish();
        closesocket(m_socket);
    }

    void write(const std::string& bytes) override
    {
        write_all(bytes, [this](const char* p, size_t n) {
            return static_cast<long>(::send(m_socket, p, static_cast<int>(n), 0));
        });
    }

    size_t read(char* buffer, size_t size) override
    {
        int n = ::recv(m_socket, buffer, static_cast<int>(size), 0);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }

    // The broker ends the peer's input when the connection's sending half
    // closes, and the connection once the peer has gone.
    void finish() override
    {
        if (m_finished) return;
        m_finished = true;
        shutdown(m_socket, SD_SEND);
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
    bool m_finished = false;
};

}  // namespace

std::unique_ptr<NodeRig::Channel> start_peer(const std::string& mode, const std::string& options_json)
{
    return std::make_unique<BrokerChannel>(mode, options_json);
}

std::string make_temp_dir()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto dir = std::filesystem::temp_directory_path() / ("msgcenter-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(dir)) return dir.string();
    }
    throw std::runtime_error("no temporary folder could be made");
}

Certs::Certs() : dir(wine_path(MSGCENTER_PEERS_DIR "/certs")), owned(false) {}

}  // namespace rig

// An HTTP server on 127.0.0.1 inside the test program: it answers each
// connection with the next reply of its script (the last one repeats) and
// records the requests it was sent.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Runs a small HTTP server on a loopback port so that a test can dictate each answer and then
// inspect what the client sent. The constructor opens the listener and starts one thread, which
// handles connections strictly one after another: read a request, record it, send the scripted
// reply, close. The test reaches the server through Url() and reads the record through Requests(),
// which shares a mutex with the thread. Destruction closes the listener, which makes the thread
// return, and then joins it.
struct ScriptedReply {
    ScriptedReply(int code, std::string text) : status(code), body(std::move(text)) {}
    int status;
    std::string body;
    std::string headers;                       // extra header lines, each ended by CR LF
    size_t bodyBytesSent = std::string::npos;  // fewer: the connection breaks off after them
};

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::string headers;
    std::string body;
};

class LocalHttpServer {
public:
    // The script needs at least one reply, because the last one is looked up as size() - 1.
    // Listening starts before the thread does, so a client may connect as soon as the constructor
    // returns.
    explicit LocalHttpServer(std::vector<ScriptedReply> script) : m_script(std::move(script))
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        m_port = BindToFreeLoopbackPort(m_listener);
        listen(m_listener, 8);
        m_thread = std::thread([this] { Serve(); });
    }

    ~LocalHttpServer()
    {
        closesocket(m_listener);  // ends the accept of the serving thread
        m_thread.join();
        WSACleanup();
    }

    std::wstring Url(const std::wstring& path) const
    {
        return L"http://127.0.0.1:" + std::to_wstring(m_port) + path;
    }

    // Returns a copy made under the lock, so the caller can examine it while the thread goes on
    // recording.
    std::vector<ReceivedRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    // A loopback port that nothing listens on.
    static std::wstring UnusedUrl(const std::wstring& path)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        int port = BindToFreeLoopbackPort(s);
        closesocket(s);
        WSACleanup();
        return L"http://127.0.0.1:" + std::to_wstring(port) + path;
    }

private:
    // The port the system chose.
    static int BindToFreeLoopbackPort(SOCKET s)
    {
        // The port stays zero in the bind, which lets the system pick a free one; getsockname then
        // reads back which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int size = sizeof address;
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }

    void Serve()
    {
        // The index counts accepted connections, so one whose request never completes still uses
        // up its reply. With two replies, connections 0, 1, 2 and 3 get replies 0, 1, 1 and 1.
        for (size_t index = 0;; ++index) {
            SOCKET client = accept(m_listener, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            ReceivedRequest request;
            if (ReadRequest(client, request)) {
                {
                    // Recorded before the reply goes out, so a client that has its answer will
                    // find its request in Requests().
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_requests.push_back(request);
                }
                const ScriptedReply& reply = m_script[index < m_script.size() ? index : m_script.size() - 1];
                // Content-Length always announces the full body. With a body of 10 bytes and
                // bodyBytesSent 4, the client is promised 10, gets 4 and sees the connection end.
                std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                                   " Scripted\r\nContent-Length: " + std::to_string(reply.body.size()) +
                                   "\r\nConnection: close\r\n" + reply.headers + "\r\n";
                std::string out = head + reply.body.substr(0, reply.bodyBytesSent);
                for (size_t sent = 0; sent < out.size();) {
                    int n = send(client, out.data() + sent, static_cast<int>(out.size() - sent), 0);
                    if (n <= 0) break;
                    sent += static_cast<size_t>(n);
                }
            }
            shutdown(client, SD_BOTH);
            closesocket(client);
        }
    }

    static bool ReadRequest(SOCKET client, ReceivedRequest& request)
    {
        std::string data;
        char buffer[4096];
        size_t end;
        while ((end = data.find("\r\n\r\n")) == std::string::npos) {
            int n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            data.append(buffer, static_cast<size_t>(n));
        }
        // Keeps the CR LF of the last header line, so the search for the first line's end succeeds
        // even without headers.
        std::string head = data.substr(0, end + 2);
        size_t firstSpace = head.find(' ');
        size_t secondSpace = head.find(' ', firstSpace + 1);
        request.method = head.substr(0, firstSpace);
        request.target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        request.headers = head.substr(head.find("\r\n") + 2);
        size_t length = 0;
        std::string lower = head;
        for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        size_t at = lower.find("\r\ncontent-length:");
        // 17 is the length of the search text: CR LF plus the 15 characters of "content-length:".
        // Lowercasing keeps offsets unchanged, so the position also fits head.
        if (at != std::string::npos) length = strtoul(head.c_str() + at + 17, nullptr, 10);
        // The reads above may already have fetched part of the body; the loop below gets only the
        // rest.
        request.body = data.substr(end + 4);
        while (request.body.size() < length) {
            int n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            request.body.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    std::vector<ScriptedReply> m_script;
    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    std::thread m_thread;
    // Guards m_requests, the only member both threads use while the server is answering.
    std::mutex m_mutex;
    std::vector<ReceivedRequest> m_requests;
};

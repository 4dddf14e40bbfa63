#pragma once

// Servers on 127.0.0.1 for the HTTP tests; each stops when it goes out of scope.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace sorvikan::net::testing {

// cpp-httplib on a free loopback port.
class LoopbackServer {
public:
    httplib::Server server;

    LoopbackServer() = default;
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() { stop(); }

    // Call after the handlers are set.
    void start() {
        // Without it the server's header and body writes meet delayed ACKs on reused
        // connections and every redirection costs 40 ms.
        server.set_tcp_nodelay(true);
        m_port = server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) throw std::runtime_error("no loopback port");
        m_thread = std::thread([this] { server.listen_after_bind(); });
        // stop() is only heard once the accept loop runs.
        while (!server.is_running()) std::this_thread::yield();
    }
    void stop() {
        if (!m_thread.joinable()) return;
        server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    int m_port = 0;
    std::thread m_thread;
};

// A listening socket that never accepts: connections complete in the kernel's backlog and no
// answer ever comes.
class SilentServer {
public:
    SilentServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("no loopback socket");
        m_port = ntohs(addr.sin_port);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    ~SilentServer() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A loopback port nobody listens on.
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace sorvikan::net::testing

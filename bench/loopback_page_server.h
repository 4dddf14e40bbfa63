#pragma once

// A cpp-httplib server on a free loopback port answering /page/N with one page of fixed size;
// the HTTP benchmarks fetch from it through the program and through bare libcurl alike.

#include <httplib.h>

#include <string>
#include <thread>

class LoopbackPageServer {
public:
    explicit LoopbackPageServer(std::size_t pageSize) {
        std::string page(pageSize, 'x');
        // Without it every response on a kept-alive connection waits for a delayed ACK.
        m_server.set_tcp_nodelay(true);
        m_server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        m_server.Get(R"(/page/(\d+))", [page](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~LoopbackPageServer() {
        m_server.stop();
        m_thread.join();
    }
    LoopbackPageServer(const LoopbackPageServer&) = delete;
    LoopbackPageServer& operator=(const LoopbackPageServer&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& object) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + object;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

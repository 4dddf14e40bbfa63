#pragma once

// The owner's door for changes made by other processes: a local (unix) socket beside the list.
// A request is a command line and its standard input; the owner runs it against the document
// it holds, on its own thread, and answers with the command's exit status and output. Only the
// owner's own user may connect.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sorvikan::core {

struct OwnerRequest {
    std::vector<std::string> args;
    std::string input;
};

struct OwnerReply {
    int status = 1;
    std::string out;
    std::string err;
};

// One request handed to the owner thread. The owner calls begin() before it touches anything:
// false means the request was given up (the owner is closing) and must not be applied; after a
// true begin() it must call finish().
class OwnerCall {
public:
    explicit OwnerCall(OwnerRequest request) : m_request(std::move(request)) {}
    const OwnerRequest& request() const { return m_request; }
    bool begin();
    void finish(OwnerReply reply);

    // Server side: the reply, or nullopt when the request was given up before it began.
    std::optional<OwnerReply> waitReply();
    // Server side: gives the request up unless the owner has begun it (then its reply comes).
    void abandon();

private:
    enum class State { Waiting, Begun, Finished, Abandoned };
    OwnerRequest m_request;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Waiting;
    OwnerReply m_reply;
};

class OwnerChannelServer {
public:
    // Called on the server's thread; hands the call to the owner thread (through its
    // Dispatcher) and returns at once.
    using Handler = std::function<void(std::shared_ptr<OwnerCall>)>;

    OwnerChannelServer(std::filesystem::path socketPath, Handler handler);
    ~OwnerChannelServer();
    OwnerChannelServer(const OwnerChannelServer&) = delete;
    OwnerChannelServer& operator=(const OwnerChannelServer&) = delete;

    // Binds (replacing a socket file a crashed owner left) and starts serving; the caller must
    // hold the list's ownership. False with error when the socket cannot be made.
    bool start(std::string& error);
    // Gives up a request the owner has not begun, removes the socket file, joins the thread.
    void stop();

private:
    void serve();
    void serveOne(int fd);

    std::filesystem::path m_path;
    Handler m_handler;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    std::shared_ptr<OwnerCall> m_current;
    bool m_stopping = false;
};

// Sends a request to the owner listening at socketPath; nullopt with error when it cannot be
// reached or does not answer within the time. sent tells the two apart: once the whole request
// went out, the owner may still apply it after the time.
std::optional<OwnerReply> sendToOwner(const std::filesystem::path& socketPath,
                                      const OwnerRequest& request,
                                      std::chrono::milliseconds timeout, std::string& error,
                                      bool* sent = nullptr);

}  // namespace sorvikan::core

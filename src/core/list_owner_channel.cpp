/*
 * Carries a change from another process to the list's owner over a local stream socket. A request
 * is four magic bytes, a U32 argument count, and each argument as a U32 little-endian length plus
 * its bytes, then the input in the same form. A reply is a U32 status followed by the out and err
 * fields. The server thread serves one connection at a time: it checks the peer's user, reads the
 * request under a time limit, hands it to the handler as an OwnerCall and sends back that call's
 * reply. stop() can abandon a call the handler has not begun.
 */
#include "core/list_owner_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sorvikan::core {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kMagic[4] = {'S', 'V', 'K', '1'};
constexpr std::uint32_t kMaxArgs = 4096;
constexpr std::uint32_t kMaxField = 4u << 20;
// A connected peer that stops sending is dropped after this, so one cannot hold the door.
constexpr std::chrono::milliseconds kRequestTimeout{5000};

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool socketAddress(const fs::path& path, sockaddr_un& address, std::string& error) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // sun_path must hold the path and its NUL, so a path of sizeof sun_path bytes or more is
    // refused rather than cut.
    if (text.size() >= sizeof address.sun_path) {
        error = "the path is too long for a local socket: " + text;
        return false;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Waits for the descriptor to be ready until the deadline; false on time-out or error.
bool waitReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // The remaining time is recomputed on each pass, so EINTR retries never run past the
        // deadline; a deadline already reached returns false without polling.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

bool sendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (!waitReady(fd, POLLOUT, deadline)) return false;
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the send fails with an error
        // instead.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool receiveAll(int fd, char* data, std::size_t size, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < size) {
        if (!waitReady(fd, POLLIN, deadline)) return false;
        ssize_t n = ::recv(fd, data + done, size - done, 0);
        // 0 bytes means the peer closed before the full size arrived.
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void putU32(std::string& out, std::uint32_t v) {
    // Little-endian: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putField(std::string& out, const std::string& field) {
    putU32(out, static_cast<std::uint32_t>(field.size()));
    out += field;
}

class Reader {
public:
    Reader(int fd, Clock::time_point deadline) : m_fd(fd), m_deadline(deadline) {}
    std::optional<std::uint32_t> u32() {
        unsigned char b[4];
        if (!receiveAll(m_fd, reinterpret_cast<char*>(b), 4, m_deadline)) return std::nullopt;
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    std::optional<std::string> field() {
        auto size = u32();
        // A length above kMaxField (4u << 20, i.e. 4194304 bytes) is refused before the string is
        // allocated.
        if (!size || *size > kMaxField) return std::nullopt;
        std::string text(*size, '\0');
        if (*size && !receiveAll(m_fd, text.data(), *size, m_deadline)) return std::nullopt;
        return text;
    }

private:
    int m_fd;
    Clock::time_point m_deadline;
};

std::optional<OwnerRequest> readRequest(int fd) {
    // The deadline is fixed once, so the whole request must arrive within kRequestTimeout.
    Reader in(fd, Clock::now() + kRequestTimeout);
    char magic[4];
    if (!receiveAll(fd, magic, 4, Clock::now() + kRequestTimeout) ||
        std::memcmp(magic, kMagic, 4) != 0)
        return std::nullopt;
    auto count = in.u32();
    if (!count || *count > kMaxArgs) return std::nullopt;
    OwnerRequest request;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto arg = in.field();
        if (!arg) return std::nullopt;
        request.args.push_back(std::move(*arg));
    }
    auto input = in.field();
    if (!input) return std::nullopt;
    request.input = std::move(*input);
    return request;
}

std::string encodeReply(const OwnerReply& reply) {
    std::string out;
    putU32(out, static_cast<std::uint32_t>(reply.status));
    putField(out, reply.out);
    putField(out, reply.err);
    return out;
}

bool samePeerUser(int fd) {
#ifdef SO_PEERCRED
    // The peer's credentials come through SO_PEERCRED where available, else through getpeereid.
    // Only a peer with this process's effective user is served; any other is closed without a
    // reply.
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
    return cred.uid == ::geteuid();
#else
    uid_t uid;
    gid_t gid;
    return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::geteuid();
#endif
}

}  // namespace

// The handler claims the call with begin(), which fails once the call was abandoned. After a
// successful begin, abandon() no longer takes effect, so a call is either carried out or
// abandoned, never both.
bool OwnerCall::begin() {
    std::lock_guard lock(m_mutex);
    if (m_state != State::Waiting) return false;
    m_state = State::Begun;
    return true;
}

// Notified outside the lock so that woken waiters do not block on the mutex at once.
void OwnerCall::finish(OwnerReply reply) {
    {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
        m_state = State::Finished;
    }
    m_changed.notify_all();
}

std::optional<OwnerReply> OwnerCall::waitReply() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_state == State::Finished || m_state == State::Abandoned; });
    if (m_state == State::Abandoned) return std::nullopt;
    return m_reply;
}

void OwnerCall::abandon() {
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Waiting) return;
        m_state = State::Abandoned;
    }
    m_changed.notify_all();
}

OwnerChannelServer::OwnerChannelServer(fs::path socketPath, Handler handler)
    : m_path(std::move(socketPath)), m_handler(std::move(handler)) {}

OwnerChannelServer::~OwnerChannelServer() {
    stop();
}

bool OwnerChannelServer::start(std::string& error) {
    sockaddr_un address{};
    if (!socketAddress(m_path, address, error)) return false;
    // The wake pipe lets stop() end the serving thread's poll, which otherwise waits without a
    // time limit.
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        error = systemError("cannot make a pipe");
        return false;
    }
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        error = systemError("cannot make a local socket");
        stop();
        return false;
    }
    // A socket file left by an owner that ended abnormally; the caller holds the ownership, so
    // no live owner listens on it.
    ::unlink(m_path.c_str());
    // The socket is private from the moment it exists: the folder's umask may be generous.
    ::fchmod(m_listenFd, 0600);
    // chmod after bind also sets the socket file itself to 0600.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(m_path.c_str(), 0600) != 0 || ::listen(m_listenFd, SOMAXCONN) != 0) {
        error = systemError("cannot listen on " + m_path.string());
        stop();
        return false;
    }
    m_thread = std::thread([this] { serve(); });
    return true;
}

void OwnerChannelServer::stop() {
    // Serves both a failed start and the destructor. Descriptors are tested and reset to -1, and
    // the thread is joined only if it runs, so a second call does nothing more.
    std::shared_ptr<OwnerCall> current;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        current = m_current;
    }
    // Abandoning the current call makes serveOne's waitReply return, unless the handler already
    // began it; in that case join waits for that call to finish.
    if (current) current->abandon();
    if (m_wakePipe[1] >= 0) {
        char c = 0;
        [[maybe_unused]] ssize_t n = ::write(m_wakePipe[1], &c, 1);
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(m_path.c_str());
    }
    for (int& fd : m_wakePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void OwnerChannelServer::serve() {
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        // No time limit: only a connection or a byte on the wake pipe ends the wait, and any other
        // poll error ends the thread.
        int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // One connection at a time; others wait in the listen backlog until this one is answered.
        serveOne(fd);
        ::close(fd);
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
    }
}

void OwnerChannelServer::serveOne(int fd) {
    if (!samePeerUser(fd)) return;
    auto request = readRequest(fd);
    if (!request) return;
    auto call = std::make_shared<OwnerCall>(std::move(*request));
    {
        std::lock_guard lock(m_mutex);
        // A request arriving while stopping is abandoned before the handler sees it, so its
        // begin() fails and the client is told nothing was changed.
        if (m_stopping) call->abandon();
        m_current = call;
    }
    m_handler(call);
    std::optional<OwnerReply> reply = call->waitReply();
    {
        std::lock_guard lock(m_mutex);
        m_current.reset();
    }
    if (!reply) {
        reply =
            OwnerReply{1, {}, "the program that owns the list is closing; nothing was changed\n"};
    }
    // The send's result is not checked; the connection is closed either way.
    sendAll(fd, encodeReply(*reply), Clock::now() + kRequestTimeout);
}

std::optional<OwnerReply> sendToOwner(const fs::path& socketPath, const OwnerRequest& request,
                                      std::chrono::milliseconds timeout, std::string& error,
                                      bool* sent) {
    // *sent turns true only once the whole request is out. This lets a caller tell a failure
    // before sending, when nothing can have changed, from a lost reply.
    if (sent) *sent = false;
    sockaddr_un address{};
    if (!socketAddress(socketPath, address, error)) return std::nullopt;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = systemError("cannot make a local socket");
        return std::nullopt;
    }
    // Closes the socket on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = systemError("cannot reach " + socketPath.string());
        return std::nullopt;
    }
    std::string bytes(kMagic, 4);
    putU32(bytes, static_cast<std::uint32_t>(request.args.size()));
    for (const std::string& arg : request.args) putField(bytes, arg);
    putField(bytes, request.input);
    // One deadline covers the sending and the whole reply.
    auto deadline = Clock::now() + timeout;
    if (!sendAll(fd, bytes, deadline)) {
        error = systemError("cannot send to " + socketPath.string());
        return std::nullopt;
    }
    if (sent) *sent = true;
    Reader in(fd, deadline);
    auto status = in.u32();
    // Each field is read only when the one before it arrived; a missing status, out or err field
    // gives the same no-answer error.
    std::optional<std::string> out = status ? in.field() : std::nullopt;
    std::optional<std::string> err = out ? in.field() : std::nullopt;
    if (!err) {
        error = "no answer from the program that owns the list";
        return std::nullopt;
    }
    return OwnerReply{static_cast<int>(*status), std::move(*out), std::move(*err)};
}

}  // namespace sorvikan::core

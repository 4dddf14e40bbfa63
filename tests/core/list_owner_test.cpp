/*
 * Tests for the list-ownership pieces, each run against a list path in a fresh temporary directory
 * from the ListOwnerFiles fixture: claiming and releasing ownership, the edit lock and the owner
 * record it exposes, removal of stale temporaries, save retry back-off on an explicit clock, and
 * the owner's socket channel. A claim holds the edit lock until loaded() is called, so edits queue
 * behind an owner that is still loading. The channel test shows that stopping the server answers
 * requests that were never begun and removes the socket file.
 */
#include "core/list_owner.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include "core/atomic_file.h"
#include "core/list_owner_channel.h"
#include "core/save_retry.h"

namespace sorvikan::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ListOwnerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "list_owner.XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in the string's own buffer, so pattern afterwards holds the
        // created directory's name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_list = m_dir / "list.qvl";
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir, m_list;
};

TEST_F(ListOwnerFiles, OneOwnerAtATimeAndOthersLearnWhoItIs) {
    auto first = ListOwnership::claim(m_list, "sorvikan-cli run");
    ASSERT_EQ(first.outcome, ListOwnership::Outcome::Owned) << first.error;
    // Until loaded() is called the claim keeps the edit lock, and lockListForEdit below would wait
    // on it.
    first.ownership->loaded();

    auto second = ListOwnership::claim(m_list, "sorvikan");
    EXPECT_EQ(second.outcome, ListOwnership::Outcome::OwnedByOther);
    // Even a second claim from the same process is refused, so ownership is not tracked per
    // process.
    EXPECT_EQ(second.owner.pid, ::getpid());
    EXPECT_EQ(second.owner.describe(), "sorvikan-cli run (pid " + std::to_string(::getpid()) + ")");
    {
        std::string error;
        auto lock = lockListForEdit(m_list, error);
        ASSERT_TRUE(lock) << error;
        auto owner = listOwner(m_list);
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->program, "sorvikan-cli run");
    }
    // Dropping the ownership object releases the claim, so the owner record read under the lock
    // below is gone.
    first.ownership.reset();
    std::string error;
    auto lock = lockListForEdit(m_list, error);
    EXPECT_FALSE(listOwner(m_list)) << "a released list has no owner";
}

// An owner that is still loading holds the edit lock: an edit waits for it, then sees the owner
// and never writes behind its back.
TEST_F(ListOwnerFiles, AnEditWaitsForALoadingOwnerAndThenSeesIt) {
    auto claim = ListOwnership::claim(m_list, "owner");
    ASSERT_EQ(claim.outcome, ListOwnership::Outcome::Owned);
    std::optional<ListOwnerInfo> seen;
    std::thread editor([&] {
        std::string error;
        auto lock = lockListForEdit(m_list, error);
        if (lock) seen = listOwner(m_list);
    });
    // Gives the editor thread time to block in lockListForEdit before the owner finishes loading.
    std::this_thread::sleep_for(50ms);
    claim.ownership->loaded();
    editor.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->program, "owner");
}

TEST_F(ListOwnerFiles, StaleTemporariesOfTheListAloneAreRemoved) {
    // Only a dot, the list's file name, a dot and exactly six letters or digits is removed; the
    // lock and owner files, five or seven characters, another list's name and a hyphen are all
    // kept.
    const std::set<std::string> removed{".list.qvl.Ab12Cd", ".list.qvl.000000"};
    const std::set<std::string> kept{"list.qvl",        ".list.qvl.lock",    ".list.qvl.owner",
                                     ".list.qvl.Ab12C", ".other.qvl.Ab12Cd", ".list.qvl.Ab12Cd7",
                                     ".list.qvl.Ab-2Cd"};
    for (const auto& set : {removed, kept})
        for (const std::string& name : set) std::ofstream(m_dir / name) << "x";
    // The return value counts the files removed.
    EXPECT_EQ(removeStaleTemporaries(m_list), removed.size());
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_dir))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, kept);
}

// Failing saves back off 1, 2, 4 ... up to 30 s; a success ends the pauses at once.
TEST(SaveRetry, BacksOffWhileSavesFailAndSavesAsSoonAsItCan) {
    bool diskFull = true;
    int tries = 0;
    SaveRetry retry([&] {
        ++tries;
        return diskFull ? std::string("No space left on device") : std::string();
    });
    // tick takes the time as an argument, so the test drives a fixed clock and never sleeps.
    auto t = SaveRetry::TimePoint{} + 1h;
    // With nothing to save the tick is not due and the save function is not called.
    EXPECT_EQ(retry.tick(false, t), SaveRetry::Outcome::NotDue);
    EXPECT_EQ(retry.tick(true, t), SaveRetry::Outcome::Failed);
    std::vector<long long> pauses{retry.pause().count()};
    for (int i = 0; i < 7; ++i) {
        // One millisecond before nextTry() a failing save is still not retried.
        EXPECT_EQ(retry.tick(true, retry.nextTry() - 1ms), SaveRetry::Outcome::NotDue);
        t = retry.nextTry();
        EXPECT_EQ(retry.tick(true, t), SaveRetry::Outcome::Failed);
        pauses.push_back(retry.pause().count());
    }
    // Pauses double from 1000 ms and stop at 30000: the next after 16000 would be 32000, which is
    // capped.
    EXPECT_EQ(pauses, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    EXPECT_EQ(retry.lastError(), "No space left on device");
    // Eight calls: the first failure plus seven retries; the NotDue ticks never call the save
    // function.
    EXPECT_EQ(tries, 8);

    diskFull = false;
    // A change handed over by another process does not wait for the pause.
    EXPECT_EQ(retry.saveNow(t + 1ms), SaveRetry::Outcome::Saved);
    EXPECT_FALSE(retry.failing());
    EXPECT_EQ(retry.tick(true, t + 500ms), SaveRetry::Outcome::NotDue);
    // After the success at t+1ms a dirty tick is due again 1000 ms later, at t+1001ms, and not at
    // t+500ms.
    EXPECT_EQ(retry.tick(true, t + 1001ms), SaveRetry::Outcome::Saved);
}

// Requests that are not whole, or from a stranger to the protocol, are dropped; the owner goes
// on serving. A request the owner never began is answered as not applied.
TEST_F(ListOwnerFiles, ChannelSurvivesBadRequestsAndAnswersGivenUpOnes) {
    fs::path socket = ListGuardPaths::of(m_list).socket;
    std::vector<std::shared_ptr<OwnerCall>> held;
    std::mutex mutex;
    OwnerChannelServer server(socket, [&](std::shared_ptr<OwnerCall> call) {
        // A hold call is kept without begin() to stand for an owner that is busy.
        if (call->request().args.front() == "hold") {
            std::lock_guard lock(mutex);
            held.push_back(call);  // never begun: the owner is busy
            return;
        }
        ASSERT_TRUE(call->begin());
        // The reply puts the request's input into err so the test can check that input crosses the
        // socket whole.
        call->finish(OwnerReply{0, "did " + call->request().args.front(), call->request().input});
    });
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;

    for (std::string junk :
         {std::string("GET / HTTP/1.1\r\n\r\n"), std::string("SVK1\xff\xff\xff\xff")}) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
        ::shutdown(fd, SHUT_WR);
        char c;
        // A read of 0 or -1 means the server closed the connection without writing any answer.
        EXPECT_LE(::read(fd, &c, 1), 0) << "dropped without an answer";
        ::close(fd);
    }
    // Only the first argument is used by the handler, so the reply's out is "did comment".
    auto reply = sendToOwner(socket, {{"comment", "a b"}, "input\n"}, 5s, error);
    ASSERT_TRUE(reply) << error;
    EXPECT_EQ(reply->status, 0);
    EXPECT_EQ(reply->out, "did comment");
    EXPECT_EQ(reply->err, "input\n");

    std::optional<OwnerReply> givenUp;
    std::thread client([&] { givenUp = sendToOwner(socket, {{"hold"}, ""}, 5s, error); });
    // Polls up to 200 times 5 ms for the held call to reach the handler before stopping the
    // server.
    for (int i = 0; i < 200; ++i) {
        std::lock_guard lock(mutex);
        if (!held.empty()) break;
        std::this_thread::sleep_for(5ms);
    }
    // Stopping answers the held, never-begun call with status 1 and removes the socket file.
    server.stop();
    client.join();
    ASSERT_TRUE(givenUp);
    EXPECT_EQ(givenUp->status, 1);
    EXPECT_NE(givenUp->err.find("nothing was changed"), std::string::npos);
    // After the server has given the call up, begin() refuses it.
    EXPECT_FALSE(held.front()->begin()) << "a given-up request is never applied";
    EXPECT_FALSE(fs::exists(socket));
}

}  // namespace
}  // namespace sorvikan::core

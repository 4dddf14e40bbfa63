// The desktop program ends cleanly on a termination signal (the session's logout, `kill PID`):
// the real binary, offscreen, with a list it changed itself; the signal is sent by PID.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../support/child_process.h"
#include "core/auc_item.h"
#include "core/key_file_secret_protector.h"
#include "core/list_file_reader.h"
#include "core/list_file_writer.h"
#include "core/ole_date.h"
#include "core/user_paths.h"
#include "core/velto_doc.h"

using namespace sorvikan;
using namespace std::chrono_literals;

namespace {

// A loopback port that refuses every connection: bound, never listening.
class RefusingPort {
public:
    RefusingPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

class SignalExitTest : public ::testing::Test {
protected:
    std::string path(const char* name) const {
        return QFile::encodeName(m_dir.filePath(QString::fromUtf8(name))).toStdString();
    }

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_NE(m_site.port(), 0);
        std::ofstream(path("settings.ini"))
            << "[Option]\nSecretKeyFolder=" << path("keys")
            << "\n[Site]\nConnectTo=127.0.0.1:" << m_site.port()
            << "\nSecureConnectTo=127.0.0.1:" << m_site.port() << '\n';
    }

    // A list whose reservation is due at once: the first tick finds that it cannot bid (no
    // password to sign in with) and notes why in the list, which makes the list modified.
    void writeList(const std::string& file) {
        core::CVeltoDoc doc;
        doc.restoreAccount("buyer", "");
        auto created = doc.createAuction(core::AucItemCreation("x100", 0, "lamp"));
        created->EndTime = core::OleDate::fromTimeT(std::time(nullptr) + 600);
        core::AucItem* item = created.get();
        doc.insertAuction(std::move(created));
        doc.reserveOne(*item, 900, 5000);
        core::KeyFileSecretProtector protector(path("keys"));
        ASSERT_TRUE(core::saveListFile(doc, file, protector).ok);
    }

    std::unique_ptr<test::ChildProcess> start(const std::vector<std::string>& args) {
        test::ChildProcess::Options options =
            test::ChildProcess::Options::intoFile(path("output.txt"), true);
        options.environment = {"QT_QPA_PLATFORM=offscreen", "HOME=" + path("home"),
                               "XDG_CONFIG_HOME=" + path("config"),
                               "XDG_DATA_HOME=" + path("data")};
        std::vector<std::string> argv = {SORVIKAN_GUI_BINARY, "--config", path("settings.ini")};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<test::ChildProcess>(argv, options);
    }

    // The bid log says the tick has been at the list: the reservation could not start. (It logs
    // the reservation as armed before that, when the list is first looked at.)
    bool waitForTheTick() const {
        const auto limit = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < limit) {
            std::ifstream in(std::filesystem::path(path("data")) / core::UserPaths::kFolderName /
                             "bids.log");
            const std::string log{std::istreambuf_iterator<char>(in), {}};
            if (log.find("x100  not started") != std::string::npos) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    QTemporaryDir m_dir;
    RefusingPort m_site;
};

// The list's own file, or, when its folder went away meanwhile, a new file in the data folder.
TEST_F(SignalExitTest, KeepsTheListAndExitsOnATerminationSignal) {
    const struct {
        int signal;
        bool folderGone;
    } cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGTERM, true}};
    const std::filesystem::path data =
        std::filesystem::path(path("data")) / core::UserPaths::kFolderName;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.folderGone ? ", folder gone" : ""));
        std::filesystem::remove_all(path("lists"));
        std::filesystem::remove_all(path("moved"));
        std::filesystem::remove_all(path("data"));
        std::filesystem::create_directories(path("lists"));
        const std::string list = path("lists") + "/list.qvl";
        writeList(list);
        auto program = start({list});
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(waitForTheTick()) << program->output();
        if (c.folderGone) std::filesystem::rename(path("lists"), path("moved"));
        EXPECT_EQ(program->stop(c.signal, 30s), 0) << program->output();

        std::filesystem::path kept = list;
        if (c.folderGone) {
            kept.clear();
            for (const auto& entry : std::filesystem::directory_iterator(data))
                if (entry.path().filename().string().starts_with("unsaved-")) kept = entry.path();
            ASSERT_FALSE(kept.empty()) << program->output();
        }
        core::CVeltoDoc saved;
        core::KeyFileSecretProtector protector(path("keys"));
        ASSERT_TRUE(core::loadListFile(saved, kept, &protector).ok);
        const core::AucItem* item = saved.findAuction("x100");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->BidPrice, 5000);
        EXPECT_FALSE(item->BidMsg.empty()) << "the change made while running was not kept";
    }
}

}  // namespace

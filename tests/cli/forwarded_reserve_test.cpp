#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "cli/list_guard.h"
#include "core/auc_item.h"
#include "core/clock.h"
#include "core/cp932.h"
#include "core/ini_settings.h"
#include "core/text_table.h"
#include "core/velto_doc.h"

namespace sorvikan::cli {
namespace {

using namespace std::chrono_literals;

// A reservation handed to a running owner is judged on the owner's site clock: no reading of
// the time page (nothing answers here), whatever the machine's clock says.
TEST(ForwardedReserve, IsJudgedOnTheOwnersSiteClock) {
    const std::string ended = core::cp932::toUtf8(core::text(core::TextId::AuctionEnded));
    struct Case {
        const char* what;
        std::chrono::seconds siteAhead;
        std::chrono::seconds endsIn;  // on the machine's clock
        bool accepted;
    } cases[] = {
        {"ended by the machine's clock, 20 s left on the site's", -60s, -40s, true},
        {"40 s left by the machine's clock, ended on the site's", 60s, 40s, false},
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::CVeltoDoc doc;
        core::AucItem* item = doc.insertAuction(doc.createAuction({"x100"}));
        const auto machineNow = std::chrono::system_clock::now();
        item->EndTime =
            core::OleDate::fromTimeT(std::chrono::system_clock::to_time_t(machineNow + c.endsIn));
        core::FakeClock site(machineNow + c.siteAhead);
        bool saved = false;
        OwnedList owned{doc,
                        [&] {
                            saved = true;
                            return std::string();
                        },
                        &site};
        // Settings that route nowhere: a reading of the time page could only fail.
        core::IniSettings settings(folder / "forwarded_reserve_test_none.ini");
        std::istringstream in;
        std::ostringstream out, err;
        CliContext owner{in, out, err, settings, folder};
        const core::OwnerReply reply = runForwardedCommand(
            owner, owned, {{"reserve", "list.qvl", "x100", "--amount", "5000"}, ""});
        EXPECT_EQ(reply.status == 0, c.accepted) << reply.err;
        EXPECT_EQ(item->BidPrice, c.accepted ? 5000 : 0);
        EXPECT_EQ(saved, c.accepted);
        EXPECT_EQ(reply.err.find("judged on this machine's clock"), std::string::npos) << reply.err;
        if (!c.accepted) {
            EXPECT_NE(reply.err.find(ended), std::string::npos) << reply.err;
        }
    }
}

}  // namespace
}  // namespace sorvikan::cli

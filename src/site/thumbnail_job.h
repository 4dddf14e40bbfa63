#pragma once

// The thumbnail job: fetches an auction's page, picks its first real picture, downloads it and
// turns it into the list's small JPEG; the owner thread hands the result to the auction
// (applyThumbnail).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/auc_item.h"
#include "core/site_config.h"
#include "net/worker_job.h"
#include "site/image_codec.h"

namespace sorvikan::site {

class ThumbnailJob final : public net::WorkerJob {
public:
    // outOfYahooThumbnail: the option's value when the job is made. Without a codec every
    // downloaded picture fails to decode.
    ThumbnailJob(net::ConnectionInfo connection, core::SiteConfig site, std::string auctionId,
                 std::int32_t serverNumber, bool outOfYahooThumbnail,
                 std::shared_ptr<const ImageCodec> codec);

    const std::string& auctionId() const { return key(); }
    // Once the thread has ended.
    const std::string& pictureAddress() const { return m_pictureAddress; }
    const std::optional<std::string>& picture() const { return m_picture; }
    core::ThumbnailOutcome outcome() const;

protected:
    bool Run() override;

private:
    bool fail();

    const core::SiteConfig m_site;
    const std::int32_t m_knownServer;
    const bool m_outOfYahoo;
    const std::shared_ptr<const ImageCodec> m_codec;
    std::string m_pictureAddress;
    std::optional<std::string> m_picture;
};

// Owner thread, after the job's thread has ended.
void applyThumbnail(core::AucItem& item, const ThumbnailJob& job);

}  // namespace sorvikan::site

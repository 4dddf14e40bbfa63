#pragma once

// The job log of the companion: each line the jobs write goes, in UTF-8, to a terminal stream.

#include <iosfwd>
#include <mutex>
#include <string>

#include "net/activity_log.h"

namespace sorvikan::cli {

class StreamActivityLog : public net::ActivityLog {
public:
    explicit StreamActivityLog(std::ostream& out) : m_out(out) {}

    bool isEnabled() const override { return true; }
    // Jobs log from their own threads; one lock keeps lines whole.
    void append(std::string line) override;

private:
    std::ostream& m_out;
    std::mutex m_mutex;
};

}  // namespace sorvikan::cli

#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace sorvikan::net {

// The processing-status log: the GUI's status window and the CLI implement it.
class ActivityLog {
public:
    virtual ~ActivityLog() = default;

    // Any thread. Lines are only built while someone listens.
    virtual bool isEnabled() const = 0;
    // Any thread; one CP932 line ending in CR LF.
    virtual void append(std::string line) = 0;
    // Local time stamped on the lines; a test log fixes it.
    virtual std::tm localNow() const;
};

// One log line: "YYYY/MM/DD hh:mm:ss:" then "[label]" when there is one, the operation, and
// " - NG" for a failure. Cut to what the status window's message buffer holds.
std::string activityLine(const std::tm& time, std::string_view label, std::string_view operation,
                         bool failed);

// Logs a job's start at once and, unless the job reports success first, its end as a failure.
class ActivityTrace {
public:
    ActivityTrace(ActivityLog* log, std::string label, std::string operation);
    ~ActivityTrace();
    ActivityTrace(const ActivityTrace&) = delete;
    ActivityTrace& operator=(const ActivityTrace&) = delete;

    void setSucceeded() { m_succeeded = true; }

private:
    ActivityLog* m_log;
    std::string m_label;
    std::string m_operation;
    bool m_succeeded = false;
};

}  // namespace sorvikan::net

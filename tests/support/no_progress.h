#pragma once

// A job's progress that nobody watches and nobody stops: batches run under it to the end.

#include <string>

#include "net/job_runner.h"

namespace sorvikan::test {

class NoProgress : public net::JobProgress {
public:
    void setText(std::string) override {}
    void setRange(int) override {}
    void setPosition(int) override {}
    bool isCancelRequested() override { return false; }
};

}  // namespace sorvikan::test

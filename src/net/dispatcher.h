#pragma once

// The one place where work crosses from a worker thread to the owner thread (the GUI thread or
// the CLI's main loop): the document and the scheduler lists are touched only there.

#include <functional>

namespace sorvikan::net {

class Dispatcher {
public:
    virtual ~Dispatcher() = default;

    // Callable from any thread; the task runs later on the owner thread, in posting order.
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace sorvikan::net

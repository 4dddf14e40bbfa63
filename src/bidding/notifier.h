#pragma once

// The port through which the engine tells the user something outside the program's windows:
// the desktop program shows a desktop notification, tests record what was raised.

#include <string>

namespace sorvikan::bidding {

struct Notification {
    std::string title;    // CP932
    std::string body;     // CP932
    bool urgent = false;  // a failure the user should act on
};

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const Notification& notification) = 0;
};

}  // namespace sorvikan::bidding

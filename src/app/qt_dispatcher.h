#pragma once

// Job ends reach the GUI thread as queued calls on an object that lives there.

#include <QObject>
#include <QPointer>

#include "net/dispatcher.h"

namespace sorvikan::app {

class QtDispatcher : public net::Dispatcher {
public:
    // context lives on the owner thread; tasks posted after it is gone are dropped.
    explicit QtDispatcher(QObject* context) : m_context(context) {}

    void post(std::function<void()> task) override;

private:
    QPointer<QObject> m_context;
};

}  // namespace sorvikan::app

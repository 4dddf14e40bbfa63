/*
 * Wraps each task in a queued Qt call on the context object, so it runs later from that object's
 * thread's event loop.
 */
#include "app/qt_dispatcher.h"

#include <QMetaObject>

namespace sorvikan::app {

void QtDispatcher::post(std::function<void()> task) {
    QObject* context = m_context.data();
    if (!context) return;
    QMetaObject::invokeMethod(
        context, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

}  // namespace sorvikan::app

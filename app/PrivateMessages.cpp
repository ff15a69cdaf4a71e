/*
 * Carries a number and one parameter to a window as a Qt event and reports, through the event's
 * accepted flag, whether the receiver took it.
 */
#include "app/PrivateMessages.h"

#include <QCoreApplication>

namespace corvale {

CPrivateMessage::CPrivateMessage(int message, intptr_t wParam)
    : QEvent(EventType()), m_nMessage(message), m_wParam(wParam)
{
    // Not accepted until a receiver takes it.
    ignore();
}

QEvent::Type CPrivateMessage::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

CPrivateMessage* CPrivateMessage::From(QEvent* event)
{
    return event != nullptr && event->type() == EventType() ? static_cast<CPrivateMessage*>(event) : nullptr;
}

bool SendPrivateMessage(QObject* receiver, int message, intptr_t wParam)
{
    if (receiver == nullptr)
        return false;
    // The event can live on the stack because sendEvent delivers it before returning and does not
    // take ownership.
    CPrivateMessage event(message, wParam);
    QCoreApplication::sendEvent(receiver, &event);
    return event.isAccepted();
}

} // namespace corvale

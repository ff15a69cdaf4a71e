// The private messages between the program's windows, always sent (handled
// before the sender goes on), never posted. A receiver handles them in its
// event(): `if (auto* m = CPrivateMessage::From(e); m && m->Message() == ...)`.
#pragma once

#include <QEvent>
#include <cstdint>

class QObject;

namespace corvale {

// The active layer or its palette changed: the palette grid re-matches its
// drawing colours and repaints. wParam -1 from the colour editor, else 0.
inline constexpr int WM_LAYER_CHANGED = 0x469;

class CPrivateMessage : public QEvent {
public:
    CPrivateMessage(int message, intptr_t wParam);
    int Message() const { return m_nMessage; }
    intptr_t WParam() const { return m_wParam; }
    static QEvent::Type EventType();
    // The message an event carries, or null.
    static CPrivateMessage* From(QEvent* event);

private:
    int m_nMessage;
    intptr_t m_wParam;
};

// Sends the message now; true when the receiver accepted it.
bool SendPrivateMessage(QObject* receiver, int message, intptr_t wParam);

} // namespace corvale

// The keyboard's lock indicators the view reads: Scroll Lock decides whether the arrow keys scroll
// the view or move the mouse pointer. Read from the X server's keyboard; tests set it directly.
#pragma once

#include <optional>

namespace corvale {

class CKeyboardIndicators {
public:
    static bool ScrollLock();
    // A fixed state in place of the keyboard's; nullopt reads the keyboard again.
    static void SetScrollLock(std::optional<bool> state);
};

} // namespace corvale

// The program's menus and accelerators, in English and Simplified Chinese:
// menu 128 while no document is open, menu 129 while one is, and the Layers
// panel's popup menu 152.
#pragma once

#include <vector>

namespace corvale {

// id 0 is a separator. A text holds the item's shortcut after a tab
// ("&Open...\tCtrl+O"); ID_FILE_MRU_FILE1 stands for the recent-file list.
struct MenuItemResource {
    int id;
    const char* english;
    const char* chinese;
};

struct MenuPopupResource {
    const char* english;
    const char* chinese;
    // Object name of the popup, so that others (the Printer menu) find their place.
    const char* name;
    std::vector<MenuItemResource> items;
};

// The popups of menu 128, 129 or 152, left to right.
const std::vector<MenuPopupResource>& MenuResource(int id);

struct AcceleratorResource {
    int id;
    const char* keys; // a key sequence in Qt's portable text form
};
// Keys that work in every window of the frame, with or without a menu item.
const std::vector<AcceleratorResource>& Accelerators();

} // namespace corvale

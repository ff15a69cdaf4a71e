// Command, indicator and bar ids of the program. The router, the update pass,
// the menus and the tool bars key on these; a command's prompt string in the
// string table has the command's id.
#pragma once

namespace corvale {

enum AppCommandId : int {
    // Status-bar indicators.
    ID_INDICATOR_TIME = 116,
    ID_INDICATOR_COORD = 130,
    ID_INDICATOR_READY = 218,
    ID_INDICATOR_H1TEMP = 231,
    ID_INDICATOR_H2TEMP = 232,
    ID_INDICATOR_H3TEMP = 233,
    ID_INDICATOR_H4TEMP = 234,

    // Menus and tool bars.
    IDR_MAINFRAME = 128,    // the frame's menu, the main tool bar, the program's title
    IDR_DOCUMENT = 129,     // the document template's menu
    IDR_LAYER_MENU = 152,   // the Layers panel's popup menu
    IDR_PALETTE_BAR = 228,  // the palette tool bar

    // The program's own commands.
    ID_SAVE_ACTIVE_LAYER = 10004, // Ctrl+S: the document writes the active layer
    ID_SYSTEM_SETUP = 20005,
    ID_PRINT = 20025,
    ID_PRINT_SETUP = 20042,
    ID_ABOUT_BUTTON = 20062,
    // The Printer menu's models (their order is the Printer menu's table).
    ID_PRINTER_R710SL = 20048,
    ID_PRINTER_R710A = 20049, // a prompt only: no model has this command
    ID_PRINTER_R920A = 20050,
    ID_PRINTER_QXR580II = 20051,
    ID_PRINTER_QXR710II = 20053,
    ID_PRINTER_QXR860II = 20054,
    ID_PRINTER_QXR920II = 20055,
    ID_PRINTER_QXR990 = 20056,
    ID_PRINTER_QXR730SL = 20058,
    ID_PRINTER_QXR710 = 20059,
    ID_PRINTER_QXR540 = 20060,
    ID_PRINTER_QXR920C = 20061,
    ID_PRINTER_QXR920SL = 20063,
    ID_PRINTER_QXR730LQ = 20064,
    ID_PRINTER_QXR990LQ = 20065,
    ID_PRINTER_QXV410C = 20066,
    ID_PRINTER_QXV220C = 20067,
    ID_PRINTER_XQR860C = 20068,
    ID_PRINTER_QXV690C = 20069,
    ID_SHOW_LAYERS = 32771,
    ID_ZOOM_OUT = 32777,
    // The view's scroll keys (the accelerator table of the view).
    ID_SCROLL_DOWN_10 = 32778,
    ID_SCROLL_END = 32779,
    ID_SCROLL_HOME = 32780,
    ID_SCROLL_LEFT_10 = 32781,
    ID_SCROLL_BOTTOM = 32782,
    ID_SCROLL_TOP = 32783,
    ID_SCROLL_RIGHT_10 = 32784,
    ID_SCROLL_UP_10 = 32785,
    ID_SCROLL_LINE_DOWN = 32786,
    ID_KEY_RIGHT = 32787,
    ID_KEY_LEFT = 32788,
    ID_SCROLL_LINE_LEFT = 32789,
    ID_KEY_DOWN = 32790,
    ID_KEY_UP = 32791,
    ID_SCROLL_LINE_RIGHT = 32792,
    ID_SCROLL_LINE_UP = 32793,
    ID_SCROLL_CENTRE = 32794,
    ID_CORNER_TOP_LEFT = 32795,
    ID_CORNER_BOTTOM_LEFT = 32796,
    ID_CORNER_TOP_RIGHT = 32797,
    ID_CORNER_BOTTOM_RIGHT = 32798,
    ID_EDGE_TOP = 32799,
    ID_EDGE_BOTTOM = 32800,
    ID_EDGE_LEFT = 32801,
    ID_EDGE_RIGHT = 32802,
    ID_ZOOM_IN = 32811,
    ID_TOGGLE_LAYER_REPEAT = 32812,
    ID_PALETTE_PICK = 32830,
    ID_TOGGLE_LAYER_REPEAT_2 = 32860, // the same handler; nothing issues it
    ID_TOGGLE_DOCUMENT_REPEAT = 32861, // nothing issues it
    ID_LAYER_NEW = 32818,
    ID_LAYER_LOAD = 32819,
    ID_LAYER_SAVE = 32820,
    ID_LAYER_SAVE_AS = 32822,
    ID_BLEND_MIXTURE = 32856,
    ID_BLEND_OVERLAY = 32858,
    ID_BLEND_TRANSPARENT = 32859,
    ID_LAYER_DUPLICATE = 32939,
    ID_MERGE_VISIBLE_LAYERS = 32947,
    ID_SHOW_NAVIGATOR = 32841,
    ID_IMAGE_INFO = 32847,
    ID_SHOW_LAYERS_BUTTON = 32849,
    ID_SHOW_NAVIGATOR_BUTTON = 32850,
    ID_REPEAT_DISPLAY = 32851,
    ID_PRINT_IMAGE = 32915,
    ID_PRINT_PREVIEW_IMAGE = 32918,
    ID_SHOW_PALETTE = 32920,
    ID_IMAGE_REVERSE = 32921,
    ID_SET_REPEAT_MODE = 32952,
    ID_CALCULATOR = 32956,

    // The framework's standard commands.
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616, // .. ID_FILE_MRU_FILE1 + 7
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_WINDOW_TILE_VERT = 57652,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

inline constexpr int kRecentFileCount = 8;

} // namespace corvale

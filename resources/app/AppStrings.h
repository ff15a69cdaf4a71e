// The program's string table: an English and a Simplified Chinese text for
// every message, prompt, pane text and caption the program shows. A command's
// prompt ("status text\ntool tip") has the command's id (resources/app/AppCommands.h).
#pragma once

namespace corvale {

enum AppStringId : int {
    IDS_PALETTE_INDEX = 52,       // "Palette Index = %d"
    IDS_NOT_SEPARATED = 53,       // "Not Separated."
    IDS_SEPARATED = 54,           // "Separated: %0d colors."
    IDS_CANNOT_DELETE_ACTIVE = 55,
    IDS_ARE_YOU_SURE = 57,
    IDS_EXCEED_LAYERS = 58,       // "Exceed %d layers, stop!"
    IDS_LOAD_LAYER = 59,
    IDS_THUMBNAIL_INFO = 60,      // "%d X %d %2d bit"
    IDS_COMPUTER_NAME = 77,       // "Computer Name = %s"
    IDS_USER_NAME = 78,           // "User Name = %s"
    IDS_MEMORY_INFO = 80,
    IDS_DISK_SPACE = 81,          // "Current Disk(%c:) Avail Space:\t%d (MB)"
    IDS_TOO_SMALL_SIZE = 82,
    IDS_INCORRECT_BIT_COUNT = 83,
    IDS_SAVE_GROUP_AS = 85,
    IDS_SAVE_LAYER_AS = 86,
    IDS_ZOOM_ACTUAL_SIZE = 100,
    IDS_ZOOM_FIT_TO_PAGE = 101,
    IDS_ZOOM_PIXEL_TO_PIXEL = 102,
    IDS_ZOOM_SET_PROPORTION = 103,
    IDS_PRINT_ALL_PAGES = 104,    // "&All %d pages"
    IDS_SCAN_FAILURE = 105,
    IDS_INFO_FILE_NAME = 118,     // "File Name: %s"
    IDS_INFO_RESOLUTION = 119,
    IDS_INFO_SIZE = 120,
    IDS_INFO_MEMORY = 121,
    IDS_INFO_REPEAT_MODE = 122,
    IDS_INFO_MASKING = 123,
    IDS_INFO_NO_MASKING = 124,
    IDS_INFO_BIT_COUNT = 125,
    IDS_ILLEGAL_OPERATION = 173,
    IDS_PRINT_COMPLETED = 219,
    IDS_PRINT_CANCELED = 220,
    IDS_PRINTER_NOT_INSTALLED = 228,
    IDS_DLL_INTERFACE_ERROR = 235,
    IDS_NO_SWAP_FILE = 240,       // our own: start-up without a usable swap file
    IDS_FILE_NOT_FOUND_CHECK = 241, // our own, the file dialog's: "%s\nFile not found. ..."
    IDS_PATH_NOT_FOUND_CHECK = 242, // "%s\nPath does not exist. ..."
    IDS_CONFIRM_REPLACE = 243,      // "%s already exists.\nDo you want to replace it?"

    IDS_APP_TITLE = 57344,        // "Lumo"
    IDS_TITLE_BLANK1 = 57392,     // the child title's blanks
    IDS_TITLE_BLANK2 = 57393,
    IDS_TITLE_BLANK3 = 57394,
    IDS_BIT = 57395,
    IDS_BITS = 57396,
    IDS_ENTER_INTEGER = 61712,
    IDS_ENTER_INTEGER_RANGE = 61714, // "Please enter an integer between %1 and %2."
};

// Registers the table with the string tables; later calls do nothing. It also
// runs by itself at start-up in every program that links the table.
void RegisterAppStrings();

// The text of a resource (menu item, dialog caption, control label) in the
// language of the string tables.
const char* Localized(const char* english, const char* chinese);

} // namespace corvale

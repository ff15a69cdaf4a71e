// The engine's string table: an English and a Simplified Chinese text for
// every message and caption the engine shows or throws.
#pragma once

namespace corvale {

// Ids of the engine's strings. Own code throws the error ids as plain ints.
enum EngineStringId : int {
    IDS_ROTATE = 46,
    IDS_ZOOM = 47,
    IDS_PROGRESS_CAPTIONED = 75, // "%s %3d %% Complete  "
    IDS_PROGRESS = 76,           // " %3d %% Complete  "
    IDS_SYSTEM_ERROR = 57347,
    IDS_FILE_TYPE_ERROR = 57349,
    IDS_OUT_OF_MEMORY = 57350,
    IDS_FILE_CAUSE_FIRST = 57351, // + CFileException cause 0..14
    IDS_FILE_ERROR = 57366,
    IDS_NOT_SUPPORT_FORMAT = 57367,
    IDS_FILE_BAD_DATA = 57368,
    IDS_NOT_SUPPORT_COMPRESSION = 57369,
    IDS_USER_BREAK = 57370,
    IDS_REPEAT_MODE_FIRST = 57371, // + repeat mode 0..20
    IDS_WORKING_SET_TOO_LARGE = 57400,
};

// Registers the table with the string tables; later calls do nothing. It also
// runs by itself at start-up in every program that uses the engine's
// reporters, progress or host.
void RegisterEngineStrings();

} // namespace corvale

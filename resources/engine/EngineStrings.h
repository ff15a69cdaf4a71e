// The engine's string table: an English and a Simplified Chinese text for
// every message and caption the engine shows or throws.
#pragma once

namespace corvale {

// Ids of the engine's strings. Plain ints, so that a thrown id is caught by
// the guards' catch (int). The file-exception texts' ids are the platform's
// (platform/Exceptions.h).
inline constexpr int IDS_ROTATE = 46;
inline constexpr int IDS_ZOOM = 47;
inline constexpr int IDS_PROGRESS_CAPTIONED = 75; // "%s %3d %% Complete  "
inline constexpr int IDS_PROGRESS = 76;           // " %3d %% Complete  "
inline constexpr int IDS_SYSTEM_ERROR = 57347;
inline constexpr int IDS_FILE_TYPE_ERROR = 57349;
inline constexpr int IDS_OUT_OF_MEMORY = 57350;
inline constexpr int IDS_NOT_SUPPORT_FORMAT = 57367;
inline constexpr int IDS_FILE_BAD_DATA = 57368;
inline constexpr int IDS_NOT_SUPPORT_COMPRESSION = 57369;
inline constexpr int IDS_USER_BREAK = 57370;
inline constexpr int IDS_REPEAT_MODE_FIRST = 57371; // + repeat mode 0..20
inline constexpr int IDS_WORKING_SET_TOO_LARGE = 57400;

// Registers the table with the string tables; later calls do nothing. It also
// runs by itself at start-up in every program that uses the engine's
// reporters, progress or host.
void RegisterEngineStrings();

} // namespace corvale

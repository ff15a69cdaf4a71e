/*
 * Gives the engine's messages and captions to the shared string tables without a caller having to
 * ask. A namespace-scope bool calls RegisterEngineStrings as it is initialised, and explicit calls
 * take the same path. A static inside that function lets this table through once, however many
 * calls arrive.
 */
#include "resources/engine/EngineStrings.h"

#include <iterator>

#include "platform/Exceptions.h"
#include "platform/StringTable.h"

namespace corvale {

namespace {

// Stays above theEngineStringsRegistered, whose initialiser reads it: within one file,
// initialisation follows the order of definition. Both languages keep the same format specifiers
// in the same order, since one argument list serves either text; %% prints a single percent sign.
// A repeat mode's id is the base plus the mode: mode 6 is 57371 + 6 = 57377, "XRot90", and mode 20
// ends the run at 57391.
const StringEntry theEngineStrings[] = {
    {IDS_ROTATE, "Rotate...", "旋转..."},
    {IDS_ZOOM, "Zoom", "缩放"},
    {IDS_PROGRESS_CAPTIONED, "%s %3d %% Complete  ", "%s %3d %% 已完成  "},
    {IDS_PROGRESS, " %3d %% Complete  ", " %3d %% 已完成  "},

    {IDS_SYSTEM_ERROR, "System Error", "系统错误"},
    {IDS_FILE_TYPE_ERROR, "FILE TYPE ERROR", "文件类型错误"},
    {IDS_OUT_OF_MEMORY, "OUT OF MEMORY", "内存不足"},

    {IDS_NOT_SUPPORT_FORMAT, "NOT  SUPPORT SUCH FORMAT", "不支持此文件格式"},
    {IDS_FILE_BAD_DATA, "FILE  BAD DATA", "文件数据已损坏"},
    {IDS_NOT_SUPPORT_COMPRESSION, "NOT  SUPPORT  SUCH   COMPRESSION", "不支持此压缩方式"},
    {IDS_USER_BREAK, "User Break", "用户中断"},

    // Repeat mode names, by mode 0..20.
    {IDS_REPEAT_MODE_FIRST + 0, "Normal", "无接回"},
    {IDS_REPEAT_MODE_FIRST + 1, "Hor", "横向接回"},
    {IDS_REPEAT_MODE_FIRST + 2, "Ver", "纵向接回"},
    {IDS_REPEAT_MODE_FIRST + 3, "OrgSymm", "中心对称"},
    {IDS_REPEAT_MODE_FIRST + 4, "OrgRot", "中心旋转"},
    {IDS_REPEAT_MODE_FIRST + 5, "XRot0", "上下旋转0°"},
    {IDS_REPEAT_MODE_FIRST + 6, "XRot90", "上下旋转90°"},
    {IDS_REPEAT_MODE_FIRST + 7, "XRot180", "上下旋转180°"},
    {IDS_REPEAT_MODE_FIRST + 8, "XRot270", "上下旋转270°"},
    {IDS_REPEAT_MODE_FIRST + 9, "XSymm", "上下对称"},
    {IDS_REPEAT_MODE_FIRST + 10, "XSymmRot90", "上下对称旋转90°"},
    {IDS_REPEAT_MODE_FIRST + 11, "XSymmRot180", "上下对称旋转180°"},
    {IDS_REPEAT_MODE_FIRST + 12, "XSymmRot270", "上下对称旋转270°"},
    {IDS_REPEAT_MODE_FIRST + 13, "YRot0", "左右旋转0°"},
    {IDS_REPEAT_MODE_FIRST + 14, "YRot90", "左右旋转90°"},
    {IDS_REPEAT_MODE_FIRST + 15, "YRot180", "左右旋转180°"},
    {IDS_REPEAT_MODE_FIRST + 16, "YRot270", "左右旋转270°"},
    {IDS_REPEAT_MODE_FIRST + 17, "YSymm", "左右对称"},
    {IDS_REPEAT_MODE_FIRST + 18, "YSymmRot90", "左右对称旋转90°"},
    {IDS_REPEAT_MODE_FIRST + 19, "YSymmRot180", "左右对称旋转180°"},
    {IDS_REPEAT_MODE_FIRST + 20, "YSymmRot270", "左右对称旋转270°"},

    {IDS_WORKING_SET_TOO_LARGE,
     "This operation needs more memory than is free. It will go on, slowly, through the swap file.",
     "此操作所需内存超过可用内存。操作将继续，但会借助交换文件缓慢进行。"},
};

// Registers at start-up in every program that links this object: the host,
// the reporters and the progress refer to RegisterEngineStrings.
[[maybe_unused]] const bool theEngineStringsRegistered = (RegisterEngineStrings(), true);

} // namespace

// The file-exception call stands outside the guard, so it is repeated on each call of this
// function.
void RegisterEngineStrings()
{
    // The reporters show the file layer's cause texts too.
    RegisterFileExceptionStrings();
    // The comma expression drops the call's result and yields true, which gives the static
    // something to hold. C++ runs such an initialiser once, and other threads wait for it to
    // finish; if it throws, the next call tries again.
    static const bool registered = (RegisterStrings(theEngineStrings, std::size(theEngineStrings)), true);
    (void)registered;
}

} // namespace corvale

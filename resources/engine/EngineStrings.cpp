#include "resources/engine/EngineStrings.h"

#include <iterator>

#include "platform/Exceptions.h"
#include "platform/StringTable.h"

namespace corvale {

namespace {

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
    {57371, "Normal", "无接回"},
    {57372, "Hor", "横向接回"},
    {57373, "Ver", "纵向接回"},
    {57374, "OrgSymm", "中心对称"},
    {57375, "OrgRot", "中心旋转"},
    {57376, "XRot0", "上下旋转0°"},
    {57377, "XRot90", "上下旋转90°"},
    {57378, "XRot180", "上下旋转180°"},
    {57379, "XRot270", "上下旋转270°"},
    {57380, "XSymm", "上下对称"},
    {57381, "XSymmRot90", "上下对称旋转90°"},
    {57382, "XSymmRot180", "上下对称旋转180°"},
    {57383, "XSymmRot270", "上下对称旋转270°"},
    {57384, "YRot0", "左右旋转0°"},
    {57385, "YRot90", "左右旋转90°"},
    {57386, "YRot180", "左右旋转180°"},
    {57387, "YRot270", "左右旋转270°"},
    {57388, "YSymm", "左右对称"},
    {57389, "YSymmRot90", "左右对称旋转90°"},
    {57390, "YSymmRot180", "左右对称旋转180°"},
    {57391, "YSymmRot270", "左右对称旋转270°"},

    {IDS_WORKING_SET_TOO_LARGE,
     "This operation needs more memory than is free. It will go on, slowly, through the swap file.",
     "此操作所需内存超过可用内存。操作将继续，但会借助交换文件缓慢进行。"},
};

// Registers at start-up in every program that links this object: the host,
// the reporters and the progress refer to RegisterEngineStrings.
[[maybe_unused]] const bool theEngineStringsRegistered = (RegisterEngineStrings(), true);

} // namespace

void RegisterEngineStrings()
{
    // The reporters show the file layer's cause texts too.
    RegisterFileExceptionStrings();
    static const bool registered = (RegisterStrings(theEngineStrings, std::size(theEngineStrings)), true);
    (void)registered;
}

} // namespace corvale

#include "resources/driver/DriverStrings.h"

#include "driver/models/ModelProfile.h"
#include "platform/StringTable.h"

#include <iterator>

namespace corvale {

namespace {

const StringEntry kCommon[] = {
    {1, "Warning : Change those parameters becarelly", "警告：请谨慎修改这些参数"},
    {2, "Card not Found Or Vxd not Install", "未找到接口卡或未安装驱动程序"},
    {3, "Open Comm Port Failed", "打开串口失败"},
    {4, "Color Channel Error", "颜色通道错误"},
    {5, "Comm Timeout", "通讯超时"},
    {6, "Comm Data Error", "通讯数据错误"},
    {7, "Start Device Failed", "启动设备失败"},
    {8, "Data Under Flow", "数据不足"},
    {9, "System Error", "系统错误"},
    {10, "Unknown Machine Type", "未知的机器类型"},
    {11, "User Cancel Task", "用户取消任务"},
    {12, "Unsupported Print MODE", "不支持的打印模式"},
    {13, "Error Parameter", "参数错误"},
    {14, "Task Not Started", "任务未启动"},
    {15, "Offset+Image Width > Printable Width", "偏移量+图像宽度 > 可打印宽度"},
    {16, "Cancel Task", "取消任务"},
    {17, "Finish Task", "任务完成"},
    {228, "invalid file", "无效的文件"},
    {235, "Down Load Failed", "下载失败"},
    {236, "Upload Failed", "上传失败"},
    {237, "Load Failed", "加载失败"},
};

const StringEntry kTwelveHead[] = {
    {18, "print task error , cancel.", "打印任务出错，已取消。"},
    {19,
     "The printer is connected through USB 1.1, which is not supported. Please connect it to a USB 2.0 port.",
     "打印机通过 USB 1.1 连接，不支持此连接方式。请将打印机连接到 USB 2.0 端口。"},
};

const StringEntry kFourHead[] = {
    {18, "can't   Communicate with printer", "无法与打印机通讯"},
    {19, "print task error , cancel.", "打印任务出错，已取消。"},
};

} // namespace

void RegisterDriverStrings()
{
    RegisterStrings(kCommon, std::size(kCommon));
    if (IsFourHead())
        RegisterStrings(kFourHead, std::size(kFourHead));
    else
        RegisterStrings(kTwelveHead, std::size(kTwelveHead));
}

} // namespace corvale

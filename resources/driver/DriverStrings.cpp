/*
 * Supplies the driver's messages, each in English and Simplified Chinese, to the shared string
 * tables. One table goes in whatever the model; after it, ActiveModel() decides which of two small
 * tables gives the texts of two further ids. The choice is made while RegisterDriverStrings runs
 * and nothing here revisits it, so the active model has to be settled before the call.
 */
#include "resources/driver/DriverStrings.h"

#include "driver/DriverErrors.h"
#include "driver/models/ModelProfile.h"
#include "platform/StringTable.h"

#include <iterator>

namespace corvale {

namespace {

// The two range messages carry %1 and %2 in both languages; a translation that drops one no longer
// shows that bound.
const StringEntry kCommon[] = {
    {drivererror::kChangeWarning, "Warning : Change those parameters becarelly", "警告：请谨慎修改这些参数"},
    {drivererror::kNoPort, "Card not Found Or Vxd not Install", "未找到接口卡或未安装驱动程序"},
    {drivererror::kCommPortFailed, "Open Comm Port Failed", "打开串口失败"},
    {drivererror::kColorChannel, "Color Channel Error", "颜色通道错误"},
    {drivererror::kCommTimeout, "Comm Timeout", "通讯超时"},
    {drivererror::kCommData, "Comm Data Error", "通讯数据错误"},
    {drivererror::kStartDevice, "Start Device Failed", "启动设备失败"},
    {drivererror::kUnderflow, "Data Under Flow", "数据不足"},
    {drivererror::kSystem, "System Error", "系统错误"},
    {drivererror::kUnknownMachine, "Unknown Machine Type", "未知的机器类型"},
    {drivererror::kUserCancel, "User Cancel Task", "用户取消任务"},
    {drivererror::kUnsupportedMode, "Unsupported Print MODE", "不支持的打印模式"},
    {drivererror::kErrorParameter, "Error Parameter", "参数错误"},
    {drivererror::kNotStarted, "Task Not Started", "任务未启动"},
    {drivererror::kOffsetWidth, "Offset+Image Width > Printable Width", "偏移量+图像宽度 > 可打印宽度"},
    {drivererror::kCancelTask, "Cancel Task", "取消任务"},
    {drivererror::kFinishTask, "Finish Task", "任务完成"},
    {drivererror::kInvalidFile, "invalid file", "无效的文件"},
    {drivererror::kDownloadFailed, "Down Load Failed", "下载失败"},
    {drivererror::kUploadFailed, "Upload Failed", "上传失败"},
    {drivererror::kLoadFailed, "Load Failed", "加载失败"},
    {drivererror::kInvalidVoltageCurve, "invalid voltage control curve", "无效的电压控制曲线"},
    {drivererror::kParseInt, "Please enter an integer.", "请输入一个整数。"},
    {drivererror::kParseReal, "Please enter a number.", "请输入一个数字。"},
    {drivererror::kParseIntRange, "Please enter an integer between %1 and %2.", "请输入一个介于 %1 和 %2 之间的整数。"},
    {drivererror::kParseRealRange, "Please enter a number between %1 and %2.", "请输入一个介于 %1 和 %2 之间的数字。"},
};

// The same text can sit under different ids: "print task error , cancel." belongs to
// kStatusQueryFailed here but to kUsbSpeedOrStatus in kFourHead.
const StringEntry kTwelveHead[] = {
    {drivererror::kStatusQueryFailed, "print task error , cancel.", "打印任务出错，已取消。"},
    {drivererror::kUsbSpeedOrStatus,
     "The printer is connected through USB 1.1, which is not supported. Please connect it to a USB 2.0 port.",
     "打印机通过 USB 1.1 连接，不支持此连接方式。请将打印机连接到 USB 2.0 端口。"},
};

// Keep the same ids here as in kTwelveHead. Just one of the two tables is registered per call, so
// an id added to one alone gets no text from this function under the other kind of model.
const StringEntry kFourHead[] = {
    {drivererror::kStatusQueryFailed, "can't   Communicate with printer", "无法与打印机通讯"},
    {drivererror::kUsbSpeedOrStatus, "print task error , cancel.", "打印任务出错，已取消。"},
};

} // namespace

// There is no once-only guard as in RegisterEngineStrings: each call reads ActiveModel() again and
// passes its tables on again.
void RegisterDriverStrings()
{
    RegisterStrings(kCommon, std::size(kCommon));
    // Ids 18 and 19: the build that refuses a slow bus names it under 19 and
    // the failed status query under 18; the other says the latter under 19.
    if (ActiveModel().checksUsbSpeed)
        RegisterStrings(kTwelveHead, std::size(kTwelveHead));
    else
        RegisterStrings(kFourHead, std::size(kFourHead));
}

} // namespace corvale

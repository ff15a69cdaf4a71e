#include "resources/app/AppStrings.h"

#include <iterator>

#include "platform/StringTable.h"
#include "resources/app/AppCommands.h"

namespace corvale {

namespace {

const StringEntry theAppStrings[] = {
    // Messages and captions.
    {IDS_PALETTE_INDEX, "Palette Index = %d", "调色板索引 = %d"},
    {IDS_NOT_SEPARATED, "Not Separated.", "未分色。"},
    {IDS_SEPARATED, "Separated: %0d colors.", "已分色：%0d 种颜色。"},
    {IDS_CANNOT_DELETE_ACTIVE, "Can't delete active layer", "不能删除当前图层"},
    {IDS_ARE_YOU_SURE, "Are you sure?", "确定吗？"},
    {IDS_EXCEED_LAYERS, "Exceed %d layers, stop!", "超过 %d 层，停止！"},
    {IDS_LOAD_LAYER, "Load Layer", "载入图层"},
    {IDS_THUMBNAIL_INFO, "%d X %d %2d bit", "%d X %d %2d 位"},
    {IDS_COMPUTER_NAME, "Computer Name = %s", "计算机名 = %s"},
    {IDS_USER_NAME, "User Name = %s", "用户名 = %s"},
    {IDS_MEMORY_INFO,
     "Total Physical Memory:\t\t%d (KB)\nAvailalde Physical Memory:\t%d (KB)\nTotal Availalde Memory:\t\t%d "
     "(KB)\nSystem Resources:\t\t%d %%",
     "物理内存总量：\t\t%d (KB)\n可用物理内存：\t\t%d (KB)\n可用内存总量：\t\t%d (KB)\n系统资源：\t\t%d %%"},
    {IDS_DISK_SPACE, "Current Disk(%c:) Avail Space:\t%d (MB)", "当前磁盘(%c:)可用空间：\t%d (MB)"},
    {IDS_TOO_SMALL_SIZE, "Too Small Size", "尺寸太小"},
    {IDS_INCORRECT_BIT_COUNT, "Incorrect Bit Count", "位数不正确"},
    {IDS_SAVE_GROUP_AS, "Save Group As", "组文件另存为"},
    {IDS_SAVE_LAYER_AS, "Save Layer As", "图层另存为"},
    {IDS_ZOOM_ACTUAL_SIZE, "Actual Size", "实际尺寸"},
    {IDS_ZOOM_FIT_TO_PAGE, "Fit To Page", "适合页面"},
    {IDS_ZOOM_PIXEL_TO_PIXEL, "Pixel To Pixel", "像素对像素"},
    {IDS_ZOOM_SET_PROPORTION, "Set Proportion", "设定比例"},
    {IDS_PRINT_ALL_PAGES, "&All %d pages", "全部 %d 页(&A)"},
    {IDS_SCAN_FAILURE, "Scan failure", "扫描失败"},
    {IDS_INFO_FILE_NAME, "File Name: %s", "文件名：%s"},
    {IDS_INFO_RESOLUTION, "Resolution: %0d (DPI)", "分辨率：%0d (DPI)"},
    {IDS_INFO_SIZE, "Size: \t%0d x %0d (pixel), \n\t%0.3f x %0.3f (mm), \n\t%0.4f x %0.4f (Inch)",
     "尺寸：\t%0d x %0d (像素)，\n\t%0.3f x %0.3f (毫米)，\n\t%0.4f x %0.4f (英寸)"},
    {IDS_INFO_MEMORY, "Memory: %0d (KB)", "内存：%0d (KB)"},
    {IDS_INFO_REPEAT_MODE, "RepeatMode: ", "接回方式："},
    {IDS_INFO_MASKING, "Masking.", "有遮罩。"},
    {IDS_INFO_NO_MASKING, "No Masking.", "无遮罩。"},
    {IDS_INFO_BIT_COUNT, "Bit Count: %0d ", "位数：%0d "},
    {IDS_ILLEGAL_OPERATION, "This program has performed an illegal operation and will be shut down.",
     "该程序执行了非法操作，即将关闭。"},
    {IDS_PRINT_COMPLETED, "Print Completed", "打印完成"},
    {IDS_PRINT_CANCELED, "Print canced", "打印已取消"},
    {IDS_PRINTER_NOT_INSTALLED, "Printer no correctly installed", "打印机未正确安装"},
    {IDS_DLL_INTERFACE_ERROR, "DLL proc interface error", "驱动库接口错误"},
    {IDS_NO_SWAP_FILE,
     "No swap file can be opened in the temporary folder of System Setup or in the system's temporary "
     "folder. The program cannot start.",
     "无法在系统设置的临时文件夹或系统临时文件夹中打开交换文件，程序无法启动。"},
    {IDS_FILE_NOT_FOUND_CHECK, "%s\nFile not found.\nPlease verify the correct file name was given.",
     "%s\n找不到文件。\n请检查文件名是否正确。"},
    {IDS_PATH_NOT_FOUND_CHECK, "%s\nPath does not exist.\nPlease verify the correct path was given.",
     "%s\n路径不存在。\n请检查路径是否正确。"},
    {IDS_CONFIRM_REPLACE, "%s already exists.\nDo you want to replace it?", "%s 已存在。\n要替换它吗？"},

    // Status-bar panes: each initial text sets its pane's width.
    {ID_INDICATOR_TIME, "Time", "时间"},
    {ID_INDICATOR_COORD, "                                ", "                                "},
    {ID_INDICATOR_READY, "       Ready            ", "       就绪             "},
    {ID_INDICATOR_H1TEMP, " H1Temp", " H1温度"},
    {ID_INDICATOR_H2TEMP, " H2Temp", " H2温度"},
    {ID_INDICATOR_H3TEMP, " H3Temp", " H3温度"},
    {ID_INDICATOR_H4TEMP, " H4Temp", " H4温度"},

    // Prompts of the frame's commands: status text, then the tool tip after '\n'.
    {ID_SHOW_LAYERS, "Show Layers Dialog.\nLayers", "显示图层面板\n图层"},
    {ID_SHOW_NAVIGATOR, "Open the navigator dialog.", "打开导航器\n导航器"},
    {ID_SHOW_LAYERS_BUTTON, "Show Layer Dialog \nLayer", "显示图层面板\n图层"},
    {ID_SHOW_NAVIGATOR_BUTTON, "Show Navigator \nNavigator", "显示导航器\n导航器"},
    {ID_REPEAT_DISPLAY, "Repeat Diaplay\nRepeat", "接回显示\n接回"},
    {ID_SHOW_PALETTE, "Show Palette\nPalette", "显示调色板\n调色板"},
    {ID_IMAGE_REVERSE, "Image reverse.\nReverse", "图像反相\n反相"},
    {ID_CALCULATOR, "Calculator.", "计算器\n计算器"},
    {ID_PRINT, "", "开始打印当前图象\n打印"},

    {IDS_APP_TITLE, "Lumo", "Lumo"},
    {IDS_TITLE_BLANK1, " ", " "},
    {IDS_TITLE_BLANK2, " ", " "},
    {IDS_TITLE_BLANK3, " ", " "},
    {IDS_BIT, "bit", "位"},
    {IDS_BITS, "bits", "位"},
    {IDS_ENTER_INTEGER, "Please enter an integer.", "请输入一个整数。"},
    {IDS_ENTER_INTEGER_RANGE, "Please enter an integer between %1 and %2.", "请输入一个介于 %1 和 %2 之间的整数。"},
};

// Registers at start-up in every program that links the table: the reporters
// may show the program's messages before anything else runs.
[[maybe_unused]] const bool theAppStringsRegistered = (RegisterAppStrings(), true);

} // namespace

void RegisterAppStrings()
{
    static const bool registered = (RegisterStrings(theAppStrings, std::size(theAppStrings)), true);
    (void)registered;
}

const char* Localized(const char* english, const char* chinese)
{
    return CurrentLanguage() == Language::Chinese ? chinese : english;
}

} // namespace corvale

/*
 * Supplies the program's message texts in both languages and puts them into the shared string
 * table. A static initialiser registers them at start-up, so LoadString can find them without a
 * set-up call; RegisterAppStrings does the same on request and acts only the first time. Command
 * prompts and status panes are keyed by their own command or indicator ids, general messages by
 * IDS_ ids. Localized takes a different path: it chooses between two texts the caller already
 * holds and looks up no id, though both paths follow the same current language.
 */
#include "resources/app/AppStrings.h"

#include <iterator>

#include "platform/StringTable.h"
#include "resources/app/AppCommands.h"

namespace corvale {

namespace {

// Both texts of a row must take the same arguments in the same order, since either may be chosen:
// IDS_DISK_SPACE wants a character, then an integer. IDS_ENTER_INTEGER_RANGE has %1 and %2 instead
// of printf forms. The recent-file rows run from + 0 to + 7 to match kRecentFileCount, so a larger
// count needs more rows. The parts of IDR_DOCUMENT go by position: six newlines separate seven
// parts, and a blank part still needs its newline. An id may stand here once, because
// RegisterStrings keeps the first row and notes the second as a duplicate.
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
     "物理内存总量：\t\t%d (KB)\n可用物理内存：\t\t%d (KB)\n可用内存总量：\t\t%d (KB)\n系统资源：\t\t\t%d %%"},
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

    // The framework's commands.
    {ID_FILE_OPEN, "Open an existing document\nOpen", "打开已有文档\n打开"},
    {ID_FILE_CLOSE, "Close the active document\nClose", "关闭当前文档\n关闭"},
    {ID_FILE_SAVE, "Save the active document\nSave", "保存当前文档\n保存"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As", "以新名字保存当前文档\n另存为"},
    {ID_SYSTEM_SETUP, "Set the swap drive and memory reserve\nSystem Setup", "设置交换盘和保留内存\n系统设置"},
    {ID_PRINT_SETUP, "Set up the printer\nPrint Setup", "设置打印机\n打印设置"},
    {ID_APP_EXIT, "Quit the application\nExit", "退出程序\n退出"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout",
     "显示程序信息、版本号和版权\n关于"},
    {ID_ABOUT_BUTTON, "Display program information\nAbout", "显示程序信息\n关于"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar", "显示或隐藏工具栏\n切换工具栏"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar", "显示或隐藏状态栏\n切换状态栏"},
    {ID_IMAGE_INFO, "Show the information of the active layer\nImage Info", "显示当前图层的信息\n图像信息"},
    {ID_SET_REPEAT_MODE, "Set the repeat mode\nRepeat Mode", "设置接回方式\n接回方式"},
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows", "层叠排列窗口\n层叠窗口"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows", "水平平铺窗口\n平铺窗口"},
    {ID_WINDOW_TILE_VERT, "Arrange windows as non-overlapping tiles\nTile Windows", "垂直平铺窗口\n平铺窗口"},
    {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons", "在窗口底部排列图标\n排列图标"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane", "切换到下一个窗格\n下一窗格"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane", "切换回上一个窗格\n上一窗格"},
    {ID_FILE_MRU_FILE1 + 0, "Open this document", "打开该文档"},
    {ID_FILE_MRU_FILE1 + 1, "Open this document", "打开该文档"},
    {ID_FILE_MRU_FILE1 + 2, "Open this document", "打开该文档"},
    {ID_FILE_MRU_FILE1 + 3, "Open this document", "打开该文档"},
    {ID_FILE_MRU_FILE1 + 4, "Open this document", "打开该文档"},
    {ID_FILE_MRU_FILE1 + 5, "Open this document", "打开该文档"},
    {ID_FILE_MRU_FILE1 + 6, "Open this document", "打开该文档"},
    {ID_FILE_MRU_FILE1 + 7, "Open this document", "打开该文档"},

    // Prompts of the Printer menu's models, each text twice (status text and tool tip).
    {ID_PRINTER_QXR710, "QUENTA QXR580/R710 QXR860/R920\nQUENTA QXR580/R710 QXR860/R920",
     "QUENTA QXR580/R710 QXR860/R920\nQUENTA QXR580/R710 QXR860/R920"},
    {ID_PRINTER_QXR580II, "QUENTA QXR580II\nQUENTA QXR580II", "QUENTA QXR580II\nQUENTA QXR580II"},
    {ID_PRINTER_QXR710II, "QUENTA QXR710II\nQUENTA QXR710II", "QUENTA QXR710II\nQUENTA QXR710II"},
    {ID_PRINTER_QXR860II, "QUENTA QXR860II\nQUENTA QXR860II", "QUENTA QXR860II\nQUENTA QXR860II"},
    {ID_PRINTER_QXR920II, "QUENTA QXR920II\nQUENTA QXR920II", "QUENTA QXR920II\nQUENTA QXR920II"},
    {ID_PRINTER_QXR990, "QUENTA QXR990\nQUENTA QXR990", "QUENTA QXR990\nQUENTA QXR990"},
    {ID_PRINTER_QXR730SL, "QUENTA QXR730SL\nQUENTA QXR730SL", "QUENTA QXR730SL\nQUENTA QXR730SL"},
    {ID_PRINTER_R920A, "Vorsa R920A\nVorsa R920A", "Vorsa R920A\nVorsa R920A"},
    {ID_PRINTER_R710SL, "Vorsa R710SL\nVorsa R710SL", "Vorsa R710SL\nVorsa R710SL"},
    {ID_PRINTER_R710A, "Vorsa R710A\nVorsa R710A", "Vorsa R710A\nVorsa R710A"},
    {ID_PRINTER_QXR540, "QUENTA QXR540\nQUENTA QXR540", "QUENTA QXR540\nQUENTA QXR540"},
    {ID_PRINTER_QXR920C, "QUENTA QXR920C\nQUENTA QXR920C", "QUENTA QXR920C\nQUENTA QXR920C"},

    // Prompts of the Layers panel's popup menu.
    {ID_LAYER_NEW, "Create new white image.\n", "新建白色图层\n新建"},
    {ID_LAYER_DUPLICATE, "Duplicate the active layer.", "复制当前图层\n复制"},
    {ID_MERGE_VISIBLE_LAYERS, "Merge visible layers and create a new layer.", "合并可见图层并新建一个图层\n合并"},
    {ID_BLEND_MIXTURE, "Set  display mode to Mixture Mode.", "将显示方式设为混合方式\n混合"},

    // The frame's title and the document template's names: window title,
    // document name, file-new name, filter, extension, type id, type name.
    {IDR_MAINFRAME, "Lumo", "Lumo"},
    {IDR_DOCUMENT, "\nLumo\nLumo\n\n\nLumo.Document\nLumo Document", "\nLumo\nLumo\n\n\nLumo.Document\nLumo 文档"},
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

// Called by the initialiser of theAppStringsRegistered above, and open to code that wants to be
// sure the texts are present. The call may come during static initialisation because the map it
// fills is created on first use inside Table(). In a static library the linker takes in this
// object only if something refers to it, so a program that uses none of its functions would also
// go without the start-up registration; a call here is such a reference.
void RegisterAppStrings()
{
    // The static local runs its initialiser once, and another thread that arrives meanwhile waits
    // for it to end. RegisterStrings returns nothing, so the comma expression supplies the value
    // for registered. std::size counts the rows, so a new row needs no change here. If the
    // registration threw, the next call would try again; rows already entered are then met at the
    // same address and are not noted as duplicates.
    static const bool registered = (RegisterStrings(theAppStrings, std::size(theAppStrings)), true);
    (void)registered;
}

// For texts that come as a pair, such as the english and chinese members of the menu resources,
// instead of under an id. The result is one of the two pointers passed in, not a copy, so it lives
// as long as the caller's text. There is no fallback as in LoadString: a null chinese comes back
// as null when the language is Chinese, and a separator's two nulls give null in either language.
const char* Localized(const char* english, const char* chinese)
{
    // The language is asked for on every call, so SetLanguage takes effect with the next text
    // fetched, while texts already handed out stay as they are. With no language set, LC_ALL and
    // LC_MESSAGES unset and LANG at "zh_CN.UTF-8", this gives chinese; with LANG at "de_DE.UTF-8"
    // it gives english.
    return CurrentLanguage() == Language::Chinese ? chinese : english;
}

} // namespace corvale

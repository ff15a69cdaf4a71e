/*
 * Holds the menus and keyboard shortcuts as constant tables and hands them out by reference. The
 * tables are built once at start-up, the Printer popups from the model table, and a caller picks a
 * menu by its resource id. Items and keys are tied together only by the command id.
 */
#include "resources/app/AppMenus.h"

#include "app/printing/PrinterModels.h"
#include "resources/app/AppCommands.h"

namespace corvale {

namespace {

// Makes one item per printer model, in the order of kPrinterModels, with the same text for both
// languages. It runs while the menu tables below are initialised, so the model table must be ready
// by then. The items hold plain pointers, so the texts must outlive the menus.
std::vector<MenuItemResource> PrinterMenuItems()
{
    std::vector<MenuItemResource> items;
    for (const PrinterModelRow& model : kPrinterModels)
        items.push_back({model.commandId, model.menuText, model.menuText});
    return items;
}

// Ctrl+O stands here in the item text and again in theAccelerators, so a change of key has to be
// made in both.
const std::vector<MenuPopupResource> theFrameMenu = {
    {"&File", "文件(&F)", "menuFile",
     {
         {ID_FILE_OPEN, "&Open...\tCtrl+O", "打开(&O)...\tCtrl+O"},
         {0, nullptr, nullptr},
         {ID_SYSTEM_SETUP, "System Setup ...", "系统设置 ..."},
         {ID_PRINT_SETUP, "Print Setup", "打印设置"},
         {0, nullptr, nullptr},
         {ID_FILE_MRU_FILE1, "Recent File", "最近文件"},
         {0, nullptr, nullptr},
         {ID_APP_EXIT, "E&xit", "退出(&X)"},
     }},
    {"&Display", "显示(&D)", "menuDisplay",
     {
         {ID_VIEW_TOOLBAR, "&ToolBar", "工具栏(&T)"},
         {ID_VIEW_STATUS_BAR, "&Status Bar", "状态栏(&S)"},
         {0, nullptr, nullptr},
     }},
    {"&Printer", "&P喷绘机", "menuPrinter", PrinterMenuItems()},
};

// Items shared with the frame menu carry the same command ids though some texts differ, so one
// handler can serve both. The popup names menuFile, menuDisplay and menuPrinter are repeated too
// and must stay alike for code that finds popups by name.
const std::vector<MenuPopupResource> theDocumentMenu = {
    {"&File", "文件(&F)", "menuFile",
     {
         {ID_FILE_OPEN, "&Open File...\tCtrl+O", "打开文件(&O)...\tCtrl+O"},
         {ID_FILE_CLOSE, "&Close", "关闭(&C)"},
         {ID_FILE_SAVE, "&Save", "保存(&S)"},
         {ID_FILE_SAVE_AS, "S&ave AS...", "另存为(&A)..."},
         {0, nullptr, nullptr},
         {ID_SYSTEM_SETUP, "System Setup...", "系统设置..."},
         {ID_PRINT_SETUP, "Print Setup", "打印设置"},
         {0, nullptr, nullptr},
         {ID_FILE_MRU_FILE1, "Recent File", "最近文件"},
         {0, nullptr, nullptr},
         {ID_APP_EXIT, "E&xit", "退出(&X)"},
     }},
    {"&Display", "显示(&D)", "menuDisplay",
     {
         {ID_VIEW_TOOLBAR, "Tool Bar", "工具栏"},
         {ID_VIEW_STATUS_BAR, "Status Bar", "状态栏"},
         {0, nullptr, nullptr},
         {ID_IMAGE_INFO, "&Image Info", "图像信息(&I)"},
         {ID_SET_REPEAT_MODE, "&Set Repeat Mode...", "设置接回方式(&S)..."},
         {0, nullptr, nullptr},
     }},
    {"&Windows", "窗口(&W)", "menuWindows",
     {
         {ID_WINDOW_CASCADE, "&Cascade", "层叠(&C)"},
         {ID_WINDOW_TILE_HORZ, "&Horizontal Tile", "水平平铺(&H)"},
         {ID_WINDOW_TILE_VERT, "&Vertival Tile", "垂直平铺(&V)"},
         {ID_WINDOW_ARRANGE, "A&rrange", "排列图标(&R)"},
     }},
    {"&Printer", "&P喷绘机", "menuPrinter", PrinterMenuItems()},
};

// Each key sequence stands here once, since two commands on one key would compete for it. The
// modifier picks the kind of move: Left gives ID_KEY_LEFT, Shift+Left ID_SCROLL_LINE_LEFT,
// Ctrl+Left ID_SCROLL_LEFT_10 and Alt+Left ID_EDGE_LEFT. Ctrl+S issues ID_SAVE_ACTIVE_LAYER, not
// the ID_FILE_SAVE of the File menu.
const std::vector<AcceleratorResource> theAccelerators = {
    {ID_FILE_OPEN, "Ctrl+O"},
    {ID_SAVE_ACTIVE_LAYER, "Ctrl+S"},
    {ID_NEXT_PANE, "F6"},
    {ID_PREV_PANE, "Shift+F6"},
    // The view's keys.
    {ID_ZOOM_IN, "+"},
    {ID_ZOOM_OUT, "-"},
    {ID_TOGGLE_LAYER_REPEAT, "Alt+D"},
    {ID_SCROLL_CENTRE, "Alt+Clear"},
    {ID_KEY_LEFT, "Left"},
    {ID_KEY_RIGHT, "Right"},
    {ID_KEY_UP, "Up"},
    {ID_KEY_DOWN, "Down"},
    {ID_SCROLL_LINE_LEFT, "Shift+Left"},
    {ID_SCROLL_LINE_RIGHT, "Shift+Right"},
    {ID_SCROLL_LINE_UP, "Shift+Up"},
    {ID_SCROLL_LINE_DOWN, "Shift+Down"},
    {ID_SCROLL_LEFT_10, "Ctrl+Left"},
    {ID_SCROLL_RIGHT_10, "Ctrl+Right"},
    {ID_SCROLL_UP_10, "Ctrl+Up"},
    {ID_SCROLL_DOWN_10, "Ctrl+Down"},
    {ID_SCROLL_HOME, "Ctrl+Home"},
    {ID_SCROLL_END, "Ctrl+End"},
    {ID_SCROLL_TOP, "Ctrl+PgUp"},
    {ID_SCROLL_BOTTOM, "Ctrl+PgDown"},
    {ID_EDGE_LEFT, "Alt+Left"},
    {ID_EDGE_RIGHT, "Alt+Right"},
    {ID_EDGE_TOP, "Alt+Up"},
    {ID_EDGE_BOTTOM, "Alt+Down"},
    {ID_CORNER_TOP_LEFT, "Alt+Home"},
    {ID_CORNER_BOTTOM_LEFT, "Alt+End"},
    {ID_CORNER_TOP_RIGHT, "Alt+PgUp"},
    {ID_CORNER_BOTTOM_RIGHT, "Alt+PgDown"},
    {ID_PALETTE_PICK, "Alt+X"},
};

const std::vector<MenuPopupResource> theLayerMenu = {
    {"Layer", "图层", "menuLayer",
     {
         {ID_LAYER_NEW, "New", "新建"},
         {ID_LAYER_DUPLICATE, "Duplicate", "复制"},
         {ID_LAYER_LOAD, "Load", "载入"},
         {ID_LAYER_SAVE, "Save", "保存"},
         {ID_LAYER_SAVE_AS, "Save as", "另存为"},
         {0, nullptr, nullptr},
         {ID_MERGE_VISIBLE_LAYERS, "Merge Visible Layers", "合并可见图层"},
         {0, nullptr, nullptr},
         {ID_BLEND_MIXTURE, "Mixture Mode", "混合方式"},
         {ID_BLEND_OVERLAY, "Overlay Mode", "覆盖方式"},
         {ID_BLEND_TRANSPARENT, "Transparent Mode", "透明方式"},
     }},
};

// Lets MenuResource return a reference for an unknown id too; callers then get an empty list.
const std::vector<MenuPopupResource> theNoMenu;

} // namespace

const std::vector<MenuPopupResource>& MenuResource(int id)
{
    switch (id) {
    case IDR_MAINFRAME: return theFrameMenu;
    case IDR_DOCUMENT: return theDocumentMenu;
    case IDR_LAYER_MENU: return theLayerMenu;
    default: return theNoMenu;
    }
}

const std::vector<AcceleratorResource>& Accelerators()
{
    return theAccelerators;
}

} // namespace corvale

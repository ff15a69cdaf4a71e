// The program's own tool-bar artwork and icon, drawn as vector shapes on a
// 16 x 15 grid at whatever size and pixel density the screen asks for, so the
// buttons stay sharp on a high-density screen.
#pragma once

#include <QIcon>
#include <QSize>

namespace corvale {

// The buttons' logical size.
QSize ToolBarButtonSize();
// The image of a tool-bar command; an empty icon for an id without one.
QIcon ToolBarIcon(int id);
// The program's icon.
QIcon ProgramIcon();

} // namespace corvale

// menu.h: the window's menus and their Alt shortcuts, laid out over the table of commands
// (menu.cpp).
// Calls the commands and the pictures.
#pragma once

// Gives the window its menus: File, Emulation, View, Tools.
void InstallMenus();

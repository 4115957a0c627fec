/*
 * Gives fixed int values to menus, dialogs, commands and controls. The enums are unscoped, so
 * their names convert to int without a cast.
 */
#pragma once

// Lackora's resource and command ids, with the values its resources have always had.
enum ResourceId : int {
    IDR_MAINFRAME = 101, // menu, program icon
    IDD_FORM = 102,
    IDR_ACCELERATORS = 113,
    IDD_ABOUTBOX = 201,
    IDD_HELP = 203,
};

enum CommandId : int {
    ID_FILE_OPEN = 57601,
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
    // Same number as the dialog IDD_HELP, so a bare 203 does not tell which kind of id it is.
    ID_SHOW_HELP = 203,
    ID_HELP = 57670,
    ID_CONTEXT_HELP = 57669,
    ID_CHOOSE_DEVICE = 40002,
    ID_TOGGLE_FULLSCREEN = 2003,
    ID_SAVE_PREVIEW = 40010,
    ID_AUTO_REFRESH = 40011,
    ID_COMPRESSED_VIEW = 40012,
};

enum ControlId : int {
    IDOK_BUTTON = 1,
    IDC_PREVIEW = 2002,
    IDC_TEXTURE_COMBO = 2005,
    IDC_PICTURE_NAME = 2006,
    IDC_CHOOSE_PICTURE = 2007,
    IDC_HINT = 2010,
    IDC_ROTATE = 2011,
    IDC_REFRESH = 2012,
    IDC_INSTALL = 2013,
    IDC_RESET_PICTURE = 2014,
    IDC_FIND_TEXTURE = 2018,
    IDC_HELP_TEXT = 2029,
};

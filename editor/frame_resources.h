#pragma once
#include <QKeySequence>
#include <QList>
#include <string>
#include <vector>

// The main frame's menu 101, accelerator table 113 and the command prompts of the string table.
struct MenuItem {
    std::string text; // empty: a separator
    int command = 0;
    bool checkable = false;
    bool checked = false; // at start
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
};

struct Accelerator {
    QList<QKeySequence> keys;
    int command;
};

const std::vector<Menu>& MainMenu();
const std::vector<Accelerator>& Accelerators();
// The prompt of a command, empty when it has none.
std::string CommandPrompt(int command);

#pragma once
#include <string>

// The application object: shows the dialog modally; the program ends when it closes.
class CInstallerApp {
public:
    explicit CInstallerApp(std::string modelDirectory) : modelDirectory_(std::move(modelDirectory)) {}
    // Always false: nothing runs after the dialog.
    bool InitInstance();

private:
    std::string modelDirectory_;
};

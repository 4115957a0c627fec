#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Qt's own command-line options, which QApplication takes out of the arguments it is given
// (-platform NAME, -style NAME, -style=NAME, -reverse, ...): how many arguments the option takes,
// counting itself; 0 for an argument that is not one of them.
std::size_t qtOptionLength(std::string_view argument);

// The argc and argv that QApplication is made with: the program's name and Qt's options alone, so
// that Qt cannot take a model path for one of its options. Must outlive the application.
class QtArguments {
public:
    QtArguments(std::string program, const std::vector<std::string>& options);
    QtArguments(const QtArguments&) = delete;
    QtArguments& operator=(const QtArguments&) = delete;
    int& count() { return count_; }
    char** values() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
    int count_ = 0;
};

} // namespace ui

/*
 * Checks how a filter string of label and pattern pairs split by bars becomes Qt's name filters:
 * semicolons turn into spaces, the final bar may be missing, and an empty pattern ends the list,
 * even before a valid pair.
 */
#include "platform/ui/qt/qt_file_dialog.h"

#include <gtest/gtest.h>

namespace {

TEST(QtFileDialog, FiltersBecomeQtsNamePatternForm) {
    struct Case {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"Lackora-Modelle (*.Body)|*.body|Modelle (*.gsb)|*.gsb|Alle Dateien|*.*|",
         {"Lackora-Modelle (*.Body) (*.body)", "Modelle (*.gsb) (*.gsb)", "Alle Dateien (*.*)"}},
        {"Bilder|*.bmp;*.png;*.jpg|", {"Bilder (*.bmp *.png *.jpg)"}},
        {"Ohne Ende|*.txt", {"Ohne Ende (*.txt)"}},
        {"Leer||Danach|*.x|", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::qtNameFilters(c.filter), c.expected) << c.filter;
}

} // namespace

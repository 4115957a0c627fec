#pragma once
#include "editor/render/preview_scene.h"

// Mouse buttons as the window messages report them.
enum MouseButton : unsigned { kLeftButton = 1, kRightButton = 2 };

// Dragging in the preview: the buttons pressed over the form and the last position seen.
class MouseControl {
public:
    void press(MouseButton button, int x, int y);
    void release(MouseButton button);
    // A move to (x, y) with the buttons the message reports down. Pans, moves along the view axis or
    // (rotateMode) turns the pose while a button pressed over the form is still down and no file
    // dialog is open; Ctrl makes it five times finer, Shift five times coarser. The position is
    // remembered in every case. True when the preview must be drawn again.
    bool move(int x, int y, unsigned buttonsDown, bool ctrl, bool shift, bool rotateMode, bool fileDialogOpen,
              ViewPose& pose);

private:
    bool left_ = false;
    bool right_ = false;
    int lastX_ = 0;
    int lastY_ = 0;
};

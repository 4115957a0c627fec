#pragma once
#include "editor/render/preview_scene.h"

#include <QObject>

// Which arrow keys are down now, as the keyboard's own state would say: watches every key event of
// the application (repeats aside) and forgets everything when the application loses the keyboard,
// since the releases then go to another program.
class ArrowKeys : public QObject {
public:
    ArrowKeys();
    ~ArrowKeys() override;
    KeyState held() const { return held_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyState held_;
};

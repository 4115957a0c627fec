#pragma once

// What Install needs of a progress bar; the dialog's bar and the command line provide one each.
class ProgressControl {
public:
    virtual ~ProgressControl() = default;
    virtual void SetRange(int low, int high) = 0;
    virtual void SetPos(int position) = 0;
};

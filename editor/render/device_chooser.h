#pragma once
#include "platform/d3d/display.h"

class CRenderHost;

// The device-selection dialog, shown on the host's adapter list.
class DeviceChooser {
public:
    virtual ~DeviceChooser() = default;
    // True when the user confirmed a changed choice; false when cancelled or not shown.
    virtual bool chooseDevice(CRenderHost& host, d3d::WindowHandle owner) = 0;
};

/*
 * Nested records: an adapter holds its devices and a device its modes, and each of the two names
 * its current entry by an index into its own vector. The accessors do not check that index, so the
 * vector must be non-empty and the index in range before device() or mode() is called.
 */
#pragma once
#include "platform/d3d/caps.h"
#include "platform/d3d/display.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What enumeration found: adapters, their device types and the display modes each can run.
// The capacities are fixed; enumeration records nothing beyond them.
constexpr std::size_t kMaxAdapters = 10;
constexpr std::size_t kMaxDevicesPerAdapter = 5;
constexpr std::size_t kMaxModesPerDevice = 150;
constexpr std::size_t kMaxScannedModes = 100;
constexpr std::size_t kMaxScannedFormats = 20;

struct ModeRecord {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    d3d::Format format = d3d::D3DFMT_UNKNOWN;
    std::uint32_t behavior = 0; // D3DCREATE_* vertex processing
    d3d::Format depthStencilFormat = d3d::D3DFMT_UNKNOWN;
};

struct DeviceRecord {
    d3d::DeviceType type = d3d::D3DDEVTYPE_HAL;
    d3d::Caps caps;
    // Not owned; enumeration points it at a string literal.
    const char* name = "";
    bool canRenderWindowed = false;
    std::vector<ModeRecord> modes;
    std::uint32_t currentMode = 0;
    bool windowed = false;
    // Kept apart for the two window modes, so changing one leaves the other as it was.
    std::uint32_t windowedMultiSampleType = 0;
    std::uint32_t fullscreenMultiSampleType = 0;

    const ModeRecord& mode() const { return modes[currentMode]; }
};

struct AdapterRecord {
    d3d::AdapterIdentifier identifier;
    d3d::DisplayMode desktopMode;
    std::vector<DeviceRecord> devices;
    std::uint32_t currentDevice = 0;

    DeviceRecord& device() { return devices[currentDevice]; }
    const DeviceRecord& device() const { return devices[currentDevice]; }
};

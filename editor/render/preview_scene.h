#pragma once
#include "editor/model/growable_array.h"
#include "editor/model/placed_mesh.h"
#include "editor/model/texture_table.h"
#include "editor/render/preview_mesh.h"
#include "platform/d3d/device.h"
#include "platform/d3d/texture.h"

#include <memory>
#include <string_view>

// Turn about X and Y (radians), then the translation; the pose a new form starts with.
struct ViewPose {
    float rotationX = 0;
    float rotationY = -0.45f;
    float x = 0;
    float y = -3;
    float z = -18;
};

// The arrow keys held this frame.
struct KeyState {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
};

using PreviewMeshList = GrowableArray<std::unique_ptr<PreviewMesh>>;
using MeshList = GrowableArray<PlacedMesh>;

// Background of the preview: alpha 0, red 0, green 170, blue 255.
constexpr std::uint32_t kPreviewClearColour = 0x0000AAFF;

// Right-handed perspective, vertical field of view pi/4, depth from 0.3 to 300.
Matrix4 previewProjection(std::uint32_t backBufferWidth, std::uint32_t backBufferHeight);
// RotationY x RotationX x Translation of the pose.
Matrix4 viewTransform(const ViewPose& pose);
// One radian per second for each arrow key held alone in its pair; true when the pose changed.
bool turnByKeys(ViewPose& pose, const KeyState& keys, float seconds);

// The preview's 3D side without any window: its meshes, camera and redraw flag, and what the
// render host's hooks do with them.
class PreviewScene {
public:
    // Replaces the preview meshes with new ones of every mesh; with findTexture and a selection, the
    // selected texture is left out of the table, so its primitives show their colours only.
    void rebuild(const MeshList& meshes, const TextureTable& textures, int selectedTexture, bool findTexture,
                 d3d::Device* device, std::string_view modelDirectory);
    // The textures whose substitute has become ready are loaded from it and shown in place of the
    // files' own, as a rebuild would show them, without building the meshes again; false when only
    // a rebuild can show them (see TextureCache::takeSubstitutes).
    bool takeSubstitutes(d3d::Device* device);
    // Fixed render states and the projection for the back buffer's size.
    void restoreDevice(d3d::Device& device, std::uint32_t backBufferWidth, std::uint32_t backBufferHeight);
    // Keyboard turn, then the view transform, every frame.
    void advanceFrame(d3d::Device& device, const KeyState& keys, float seconds);
    // Clears and draws every batch, only when redrawNeeded; then clears it.
    void drawScene(d3d::Device& device);
    // Destroys every preview mesh, last to first.
    void releaseMeshes();

    PreviewMeshList previewMeshes{20};
    ViewPose viewPose;
    bool redrawNeeded = true;
};

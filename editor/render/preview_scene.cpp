/*
 * Builds drawable meshes from the placed ones, keeps the camera pose and redraws only when
 * something changed. The parts meet in redrawNeeded: a rebuild, a replaced texture or a key turn
 * sets it, and drawScene clears it. restoreDevice supplies the fixed states and the projection, so
 * it has to run before the first drawing and again after a device reset; advanceFrame sets the
 * view and comes before drawScene in a frame.
 */
#include "editor/render/preview_scene.h"

#include "editor/render/texture_cache.h"
#include "platform/d3dx/matrix.h"

#include <numbers>

namespace {

// -1, 0 or +1 seconds for a pair of opposite keys.
float pairStep(bool decrease, bool increase, float seconds) {
    if (decrease && !increase)
        return -seconds;
    if (increase && !decrease)
        return seconds;
    return 0;
}

} // namespace

Matrix4 previewProjection(std::uint32_t backBufferWidth, std::uint32_t backBufferHeight) {
    // 800 x 600 gives 1.33; a height of 0 takes 1 instead of dividing by zero.
    const float aspect = backBufferHeight == 0 ? 1.0f
                                               : static_cast<float>(backBufferWidth) /
                                                     static_cast<float>(backBufferHeight);
    Matrix4 projection;
    d3dx::matrixPerspectiveFovRH(&projection, std::numbers::pi_v<float> / 4, aspect, 0.3f, 300.0f);
    return projection;
}

Matrix4 viewTransform(const ViewPose& pose) {
    Matrix4 rotationY, rotationX, translation, view;
    d3dx::matrixRotationY(&rotationY, pose.rotationY);
    d3dx::matrixRotationX(&rotationX, pose.rotationX);
    d3dx::matrixTranslation(&translation, pose.x, pose.y, pose.z);
    // The left factor acts first: the meshes turn about the origin, Y before X, and then move by
    // the pose. Translating first would swing them around the camera.
    d3dx::matrixMultiply(&view, &rotationY, &rotationX);
    d3dx::matrixMultiply(&view, &view, &translation);
    return view;
}

bool turnByKeys(ViewPose& pose, const KeyState& keys, float seconds) {
    const float turnY = pairStep(keys.left, keys.right, seconds);
    const float turnX = pairStep(keys.up, keys.down, seconds);
    pose.rotationY += turnY;
    pose.rotationX += turnX;
    return turnY != 0 || turnX != 0;
}

void PreviewScene::rebuild(const MeshList& meshes, const TextureTable& textures, int selectedTexture,
                           bool findTexture, d3d::Device* device, std::string_view modelDirectory) {
    // The batches hold texture references of their own, so the meshes go before the cache is
    // emptied.
    releaseMeshes();
    textureCache().clear();
    TextureTable withoutSelected;
    const bool leaveOut = findTexture && selectedTexture >= 0;
    if (leaveOut)
        for (std::size_t i = 0; i < textures.size(); ++i)
            if (i != static_cast<std::size_t>(selectedTexture))
                withoutSelected.addCopy(textures[i]);
    for (const PlacedMesh& placed : meshes) {
        // An entry is appended even without a device or mesh data, left unbuilt, so that entry i
        // belongs to placed mesh i.
        auto preview = std::make_unique<PreviewMesh>(device);
        if (device && placed.mesh)
            preview->build(placed, leaveOut ? withoutSelected : textures, modelDirectory);
        previewMeshes.append(std::move(preview));
    }
    redrawNeeded = true;
}

bool PreviewScene::takeSubstitutes(d3d::Device* device) {
    return textureCache().takeSubstitutes(device, [this](const d3d::Texture& old, d3d::Texture* now) {
        for (const std::unique_ptr<PreviewMesh>& mesh : previewMeshes)
            mesh->replaceTexture(old, now);
        redrawNeeded = true;
    });
}

void PreviewScene::restoreDevice(d3d::Device& device, std::uint32_t backBufferWidth,
                                 std::uint32_t backBufferHeight) {
    device.setRenderState(d3d::D3DRS_DITHERENABLE, 0);
    device.setRenderState(d3d::D3DRS_SPECULARENABLE, 0);
    device.setRenderState(d3d::D3DRS_LIGHTING, 0);
    // Alpha 0.25 shows a quarter of the source colour over three quarters of what is already
    // drawn.
    device.setRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
    device.setRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_INVSRCALPHA);
    device.setTransform(d3d::D3DTS_PROJECTION, previewProjection(backBufferWidth, backBufferHeight));
}

void PreviewScene::advanceFrame(d3d::Device& device, const KeyState& keys, float seconds) {
    if (turnByKeys(viewPose, keys, seconds))
        redrawNeeded = true;
    // Set even when no key turned the pose, because a device reset loses the transforms.
    device.setTransform(d3d::D3DTS_VIEW, viewTransform(viewPose));
}

void PreviewScene::drawScene(d3d::Device& device) {
    if (!redrawNeeded)
        return;
    device.clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, kPreviewClearColour, 1.0f, 0);
    if (d3d::succeeded(device.beginScene())) {
        for (const std::unique_ptr<PreviewMesh>& mesh : previewMeshes)
            mesh->draw();
        device.endScene();
    }
    redrawNeeded = false;
}

void PreviewScene::releaseMeshes() {
    while (!previewMeshes.empty())
        previewMeshes.remove(-1, 1); // the last one; its destructor releases it
}

/*
 * Exercises the preview's matrices, arrow-key turning, redraw flag and mesh rebuilding, and the
 * arithmetic of mouse drags. The scene tests share a fixture whose recording device notes calls as
 * text lines, so an expectation can compare a whole call sequence; the list is cleared wherever
 * only the newest calls count. The mouse tests need no device: they press, move and release on a
 * control and read the pose it changes. Both halves meet in the view pose, which the keys and the
 * mouse alter and the view matrix is built from.
 */
#include "editor/render/mouse_control.h"
#include "editor/render/preview_scene.h"
#include "editor/render/texture_cache.h"
#include "tests/support/fake_direct3d.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace d3d;

namespace {

// Multiplies a row vector by the matrix, the Direct3D convention: a translation sits in row 3, and
// in a product A * B the matrix A acts first. For the point (0, 0, 0, 1) the result is row 3
// itself.
std::array<float, 4> apply(const Matrix4& m, std::array<float, 4> p) {
    std::array<float, 4> r{};
    for (std::size_t j = 0; j < 4; ++j)
        r[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + p[3] * m.m[3][j];
    return r;
}

class PreviewSceneTest : public testing::Test {
protected:
    // The log is declared before the device because it must exist when the constructor hands it
    // over. It also outlives the device, since the destructor's body runs before the members are
    // destroyed.
    PreviewSceneTest() : device(new RecordingDevice(log, windowedHardwareCaps(), {})) {}
    ~PreviewSceneTest() override {
        // Meshes and cached textures go while the device still exists; the device is released
        // last. The cache is reached through a function and is no member of the fixture, so its
        // entries would otherwise stay for the next test.
        scene.releaseMeshes();
        textureCache().clear();
        device->release();
    }

    CallLog log;
    RecordingDevice* device;
    PreviewScene scene;
};

TEST_F(PreviewSceneTest, RestoringTheDeviceSetsTheFixedStatesAndTheProjection) {
    scene.restoreDevice(*device, 542, 430);
    EXPECT_EQ(device->drawCalls,
              (CallLog{"setRenderState 26 0", "setRenderState 29 0", "setRenderState 137 0", "setRenderState 19 5",
                       "setRenderState 20 6", "setTransform 3"}));
    const Matrix4& p = device->transforms[D3DTS_PROJECTION];
    // Half of a 45 degree field of view gives 1 / tan(22.5°) = 2.4142 for y, and 2.4142 * 430 /
    // 542 = 1.915 for x. The -1 in row 2 makes w = -z, so the view looks down negative z: z = -0.3
    // lands at depth 0 and z = -300 at 300 / 300 = 1.
    const float yScale = 1.0f / std::tan(std::numbers::pi_v<float> / 8);
    EXPECT_FLOAT_EQ(p.m[1][1], yScale);
    EXPECT_FLOAT_EQ(p.m[0][0], yScale * 430 / 542);
    EXPECT_FLOAT_EQ(p.m[2][2], 300 / (0.3f - 300));
    EXPECT_FLOAT_EQ(p.m[2][3], -1);
    EXPECT_FLOAT_EQ(p.m[3][2], 0.3f * 300 / (0.3f - 300));
    EXPECT_FLOAT_EQ(p.m[3][3], 0);
}

// The view turns about Y, then about X, then moves: the initial pose puts the origin 18 in front and
// 3 below the eye.
TEST_F(PreviewSceneTest, ViewTransformOfThePose) {
    const ViewPose initial;
    EXPECT_FLOAT_EQ(initial.rotationY, -0.45f);
    const auto origin = apply(viewTransform(initial), {0, 0, 0, 1});
    EXPECT_FLOAT_EQ(origin[0], 0);
    EXPECT_FLOAT_EQ(origin[1], -3);
    EXPECT_FLOAT_EQ(origin[2], -18);
    // The point (1, 0, 0) tells the order of the turns apart: turning about X first would leave it
    // alone, and y would end at 2. Turning about Y first gives z = -0.247, which the turn about X
    // spreads to y = 0.119 + 2 and z = -0.217 + 3.
    ViewPose turned{0.5f, 0.25f, 1, 2, 3};
    const auto p = apply(viewTransform(turned), {1, 0, 0, 1});
    // RotationY(0.25): (cos, 0, -sin); then RotationX(0.5) turns y and z.
    const float c = std::cos(0.25f), s = std::sin(0.25f);
    EXPECT_NEAR(p[0], c + 1, 1e-6);
    EXPECT_NEAR(p[1], (-s) * -std::sin(0.5f) + 2, 1e-6);
    EXPECT_NEAR(p[2], (-s) * std::cos(0.5f) + 3, 1e-6);
}

TEST_F(PreviewSceneTest, ArrowKeysTurnOneRadianPerSecondAndOppositeKeysCancel) {
    struct Case {
        KeyState keys;
        float rotationX, rotationY;
        bool changed;
    };
    const Case cases[] = {
        {{}, 0, -0.45f, false},
        {{false, false, true, false}, 0, -0.95f, true},
        {{false, false, false, true}, 0, 0.05f, true},
        {{false, false, true, true}, 0, -0.45f, false},
        {{true, false, false, false}, -0.5f, -0.45f, true},
        {{false, true, false, false}, 0.5f, -0.45f, true},
        {{true, true, true, true}, 0, -0.45f, false},
        {{true, false, true, true}, -0.5f, -0.45f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys.up << c.keys.down << c.keys.left << c.keys.right);
        // A new scene for each row keeps the turns from adding up: half a second from -0.45 gives
        // -0.95 to the left and 0.05 to the right. Its redraw flag starts out set, so it is
        // cleared first; otherwise the rows that expect no change would fail.
        PreviewScene fresh;
        fresh.redrawNeeded = false;
        device->drawCalls.clear();
        fresh.advanceFrame(*device, c.keys, 0.5f);
        EXPECT_FLOAT_EQ(fresh.viewPose.rotationX, c.rotationX);
        EXPECT_FLOAT_EQ(fresh.viewPose.rotationY, c.rotationY);
        EXPECT_EQ(fresh.redrawNeeded, c.changed);
        EXPECT_EQ(device->drawCalls, CallLog{"setTransform 2"}); // the view, every frame
    }
}

TEST_F(PreviewSceneTest, DrawsOnlyWhenARedrawIsNeeded) {
    // The scene has no meshes yet, so a redraw consists of just the clear and the begin and end of
    // the scene.
    scene.drawScene(*device);
    EXPECT_EQ(device->drawCalls, (CallLog{"clear 0 3 0x0000AAFF 1 0", "beginScene", "endScene"}));
    EXPECT_FALSE(scene.redrawNeeded);
    device->drawCalls.clear();
    scene.drawScene(*device);
    EXPECT_TRUE(device->drawCalls.empty());
    // A failed beginScene draws nothing and still clears the flag.
    scene.redrawNeeded = true;
    device->beginSceneResults = {E_FAIL};
    scene.drawScene(*device);
    EXPECT_EQ(device->drawCalls, (CallLog{"clear 0 3 0x0000AAFF 1 0", "beginScene"}));
    EXPECT_FALSE(scene.redrawNeeded);
}

// Builds a mesh of one triangle whose points all name the same texture. The caller owns the
// returned pointer; the test below hands it straight to a shared_ptr. The indices count from one,
// as three points with an index 3 show.
Mod2Mesh* triangleMesh(std::int32_t texture) {
    auto* mesh = new Mod2Mesh;
    Mod2Submesh& submesh = mesh->submeshes.emplace_back();
    for (int i = 0; i < 3; ++i) {
        Mod2Point& p = submesh.points.emplace_back();
        p.textureNumber = texture;
    }
    Mod2Primitive primitive;
    primitive.vertexCount = 3;
    primitive.indices = {1, 2, 3, 0};
    submesh.primitives.append(std::move(primitive));
    submesh.placements.emplace_back();
    return mesh;
}

// Find-texture mode builds from the table without the selected entry: its primitives draw
// untextured with a new batch's filters, every other texture as before.
TEST_F(PreviewSceneTest, FindTextureLeavesOutExactlyTheSelectedTexture) {
    MeshList meshes(20);
    meshes.append(PlacedMesh{std::shared_ptr<const Mod2Mesh>(triangleMesh(4))});
    meshes.append(PlacedMesh{std::shared_ptr<const Mod2Mesh>(triangleMesh(6))});
    // Both entries get transparency 1, so a batch that reports 0 has not found its entry. The
    // selection is a position in this table, not an id: 0 means texture 4, 1 means texture 6, and
    // -1 selects nothing.
    TextureTable textures;
    for (std::int32_t id : {4, 6}) {
        TextureEntry entry;
        entry.id = id;
        entry.transparency = 1;
        textures.addCopy(entry);
    }
    struct Case {
        bool findTexture;
        int selected;
        std::int32_t transparencyOf4, transparencyOf6;
    };
    const Case cases[] = {{false, 0, 1, 1}, {true, 0, 0, 1}, {true, 1, 1, 0}, {true, -1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.findTexture << c.selected);
        // Cleared in each round so that the check after the rebuild proves the rebuild itself sets
        // it. The size stays 2 from round to round because a rebuild replaces the earlier meshes
        // instead of adding to them.
        scene.redrawNeeded = false;
        scene.rebuild(meshes, textures, c.selected, c.findTexture, device, "C:\\M");
        EXPECT_TRUE(scene.redrawNeeded);
        ASSERT_EQ(scene.previewMeshes.size(), 2u);
        EXPECT_EQ(scene.previewMeshes[0]->batches()[1].transparency, c.transparencyOf4);
        EXPECT_EQ(scene.previewMeshes[1]->batches()[1].transparency, c.transparencyOf6);
    }
    // Without a device the meshes are there but hold nothing.
    scene.rebuild(meshes, textures, 0, false, nullptr, "C:\\M");
    ASSERT_EQ(scene.previewMeshes.size(), 2u);
    EXPECT_TRUE(scene.previewMeshes[0]->batches().empty());
}

TEST(MouseControl, DragsPanMoveAndTurnWithTheirFactors) {
    struct Case {
        const char* what;
        MouseButton pressed;
        unsigned down;
        bool ctrl, shift, rotate, dialog;
        ViewPose expected;
        bool redraw;
    };
    // Every drag goes from (100, 100) to (90, 120): dx = 10, dy = -20.
    const ViewPose start;
    const auto pose = [&](float rx, float ry, float x, float y, float z) {
        return ViewPose{start.rotationX + rx, start.rotationY + ry, start.x + x, start.y + y, start.z + z};
    };
    // Panning takes 0.1 per pixel, so 10 and -20 pixels give -1 and -2; ctrl makes it 0.02 and
    // shift 0.5. A right drag in turning mode leaves the pose as it was and still asks for a
    // redraw.
    const Case cases[] = {
        {"left pans", kLeftButton, kLeftButton, false, false, false, false, pose(0, 0, -1, -2, 0), true},
        {"ctrl finer", kLeftButton, kLeftButton, true, false, false, false, pose(0, 0, -0.2f, -0.4f, 0), true},
        {"shift coarser", kLeftButton, kLeftButton, false, true, false, false, pose(0, 0, -5, -10, 0), true},
        {"ctrl wins", kLeftButton, kLeftButton, true, true, false, false, pose(0, 0, -0.2f, -0.4f, 0), true},
        {"right moves along the axis", kRightButton, kRightButton, false, false, false, false, pose(0, 0, 0, 0, 4),
         true},
        {"right wins", kRightButton, kLeftButton | kRightButton, false, false, false, false, pose(0, 0, 0, 0, 4),
         true},
        {"left turns", kLeftButton, kLeftButton, false, false, true, false, pose(0.1f, -0.05f, 0, 0, 0), true},
        {"right does not turn", kRightButton, kRightButton, false, false, true, false, pose(0, 0, 0, 0, 0), true},
        {"released outside", kLeftButton, 0, false, false, false, false, pose(0, 0, 0, 0, 0), false},
        {"pressed elsewhere", kRightButton, kLeftButton, false, false, false, false, pose(0, 0, 0, 0, 0), false},
        {"file dialog open", kLeftButton, kLeftButton, false, false, false, true, pose(0, 0, 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MouseControl mouse;
        ViewPose actual;
        mouse.press(c.pressed, 100, 100);
        // Holds for the "right wins" row alone: left is pressed after right, and right must still
        // decide. In "pressed elsewhere" the left button is down without the control having seen
        // its press, so no second press is made there.
        if (c.pressed == kRightButton && (c.down & kLeftButton) && c.down != kLeftButton)
            mouse.press(kLeftButton, 100, 100);
        EXPECT_EQ(mouse.move(90, 120, c.down, c.ctrl, c.shift, c.rotate, c.dialog, actual), c.redraw);
        EXPECT_FLOAT_EQ(actual.rotationX, c.expected.rotationX);
        EXPECT_FLOAT_EQ(actual.rotationY, c.expected.rotationY);
        EXPECT_FLOAT_EQ(actual.x, c.expected.x);
        EXPECT_FLOAT_EQ(actual.y, c.expected.y);
        EXPECT_FLOAT_EQ(actual.z, c.expected.z);
    }
}

TEST(MouseControl, PositionIsRememberedAlsoWhenNothingMovesAndJumpsCountAsZero) {
    MouseControl mouse;
    ViewPose pose;
    mouse.press(kLeftButton, 10, 10);
    mouse.move(50, 10, kLeftButton, false, false, false, true, pose); // dialog open: remembered only
    EXPECT_FLOAT_EQ(pose.x, 0);
    mouse.move(40, 10, kLeftButton, false, false, false, false, pose);
    EXPECT_FLOAT_EQ(pose.x, -1); // from 50, not from 10
    // The x step of 2049 pixels counts as zero, while y is judged by itself: from 10 to 5 is 5
    // pixels, or +0.5 on the starting -3.
    mouse.move(40 + 2049, 5, kLeftButton, false, false, false, false, pose);
    EXPECT_FLOAT_EQ(pose.x, -1);
    EXPECT_FLOAT_EQ(pose.y, -3 + 0.5f);
    // After the release the button flag passed to move is not enough: a drag needs a press the
    // control has seen.
    mouse.release(kLeftButton);
    EXPECT_FALSE(mouse.move(0, 0, kLeftButton, false, false, false, false, pose));
}

} // namespace

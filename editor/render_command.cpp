/*
 * Renders one frame of a model into a PNG file without opening a window. The arguments become a
 * RenderRequest, a headless device is made in the wanted size, and the opened model fills the
 * scene through its rebuild callback. Texture choice, texture search and replacement pictures
 * follow in that order, before the frame is drawn and read back. With the device made, a nonzero
 * status skips the remaining steps but still reaches the cleanup at the end.
 */
#include "editor/render_command.h"

#include "editor/command_line.h"
#include "editor/compressed_picture.h"
#include "editor/dialog_resources.h"
#include "editor/model_arguments.h"
#include "editor/picture_choice.h"
#include "editor/preview_picture.h"
#include "editor/render/preview_scene.h"
#include "editor/render/texture_cache.h"
#include "editor/texture_conversion.h"
#include "editor/texture_install.h"
#include "editor/resource_ids.h"
#include "platform/base/terminal_text.h"
#include "platform/d3d/gl/gl_device.h"
#include "platform/ui/qt/dialog_builder.h"
#include "platform/ui/qt/display_check.h"
#include "platform/win/codepage.h"
#include "platform/win/native_path.h"

#include <QApplication>
#include <QWidget>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// An unset size means that of the preview control, and an unset texture leaves the selection as
// opening the model made it. An empty texture name counts as set and has to match a list item.
struct RenderRequest {
    std::string model;
    std::string out;
    std::optional<QSize> size;
    ViewPose pose;
    std::optional<std::string> texture;
    bool findTexture = false;
    bool compressed = false;
    std::vector<PictureArgument> pictures;
};

// Takes plain decimal numbers with nothing around them: 640x480 passes, while 640x, 0x480 and
// 640x480x1 give none. The last one fails because the second number stops at the next x, short of
// the end of the text.
std::optional<QSize> parseSize(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    int width = 0, height = 0;
    const auto [end1, error1] = std::from_chars(text.data(), text.data() + x, width);
    const auto [end2, error2] = std::from_chars(text.data() + x + 1, text.data() + text.size(), height);
    if (error1 != std::errc() || end1 != text.data() + x || error2 != std::errc() ||
        end2 != text.data() + text.size() || width < 1 || height < 1 ||
        width > static_cast<int>(d3d::kMaxTextureSide) || height > static_cast<int>(d3d::kMaxTextureSide))
        return std::nullopt;
    return QSize(width, height);
}

std::optional<ViewPose> parsePose(std::string_view text) {
    float values[5];
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 5; ++i) {
        const auto [stop, error] = std::from_chars(at, end, values[i]);
        // The first four numbers must stop at a comma and the fifth at the end of the text, so
        // 0,0,1,2 fails at its fourth number and a trailing comma fails at the fifth. The end is
        // tested before the character is read, since the view need not be terminated.
        if (error != std::errc() || (i < 4 && (stop == end || *stop != ',')) || (i == 4 && stop != end))
            return std::nullopt;
        at = stop + 1;
    }
    return ViewPose{values[0], values[1], values[2], values[3], values[4]};
}

// What is wrong goes to `why`.
std::optional<RenderRequest> parse(std::span<char* const> arguments, std::string& why) {
    RenderRequest request;
    const std::vector<CommandArgument> given = commandArguments(arguments);
    // A repeated option overwrites its earlier value, except that pictures add up in the order
    // given; a second MODEL is refused.
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::string_view argument = given[i].text;
        const bool takesValue = argument == "--out" || argument == "--size" || argument == "--pose" ||
                                argument == "--texture" || argument == "--picture";
        if (!given[i].isOption) {
            if (!request.model.empty() || argument.empty()) {
                why = argument.empty() ? "an empty MODEL" : notTaken(given[i]);
                return std::nullopt;
            }
            request.model = heldPathFromArgument(argument);
        } else if (argument == "--find-texture") {
            request.findTexture = true;
        } else if (argument == "--compressed") {
            request.compressed = true;
        } else if (!takesValue) {
            // Tested before the missing value, so an unknown option in last place is reported as
            // unknown.
            why = notTaken(given[i]);
            return std::nullopt;
        } else if (i + 1 == given.size()) {
            // Guards the ++i in the next condition, which steps onto the value. The value is taken
            // whatever it looks like, even when it starts like an option.
            why = std::string(argument) + " needs a value";
            return std::nullopt;
        } else if (const std::string_view value = given[++i].text; argument == "--out") {
            request.out = heldPathFromArgument(value);
        } else if (argument == "--size") {
            if (!(request.size = parseSize(value))) {
                why = "--size is WxH, each side 1 to " + std::to_string(d3d::kMaxTextureSide);
                return std::nullopt;
            }
        } else if (argument == "--pose") {
            const std::optional<ViewPose> pose = parsePose(value);
            if (!pose) {
                why = "--pose is RX,RY,X,Y,Z";
                return std::nullopt;
            }
            request.pose = *pose;
        } else if (argument == "--texture") {
            request.texture = value;
        } else {
            // Only --picture is left here, as takesValue let no other name through.
            const std::optional<PictureArgument> picture = parsePictureArgument(value);
            if (!picture) {
                why = "--picture is ID=FILE";
                return std::nullopt;
            }
            request.pictures.push_back(*picture);
        }
    }
    if (request.model.empty() || request.out.empty()) {
        why = request.model.empty() ? "no MODEL" : "no --out FILE.png";
        return std::nullopt;
    }
    return request;
}

// The size of the preview control in the window, as the dialog font lays the form out here.
QSize previewControlSize() {
    // QApplication keeps referring to argc and argv for as long as it lives, so both must outlast
    // it.
    static char name[] = "lackora";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    // Fonts and widgets without a display server, also where the environment names one that is absent.
    if (!ui::guiPlatformAvailable())
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform during this construction, so the environment has to be settled before.
    // The form is declared later and thus destroyed first, as widgets must not outlive the
    // application.
    QApplication application(argc, argv);
    QWidget form;
    const ui::BuiltDialog controls = ui::buildDialog(form, FormTemplate());
    const QWidget* preview = controls.control(IDC_PREVIEW);
    // The layout counts in logical pixels and the device in physical ones: 200x150 at a ratio of 2
    // gives 400x300.
    return preview->contentsRect().size() * preview->devicePixelRatio();
}

} // namespace

int runRenderCommand(std::span<char* const> arguments) {
    std::string why;
    const std::optional<RenderRequest> request = parse(arguments, why);
    if (!request)
        return wrongCommandCall("--render", why);
    // The form is built only when no size was given.
    const QSize size = request->size ? *request->size : previewControlSize();

    d3d::PresentParameters parameters;
    parameters.windowed = true;
    parameters.backBufferWidth = static_cast<std::uint32_t>(size.width());
    parameters.backBufferHeight = static_cast<std::uint32_t>(size.height());
    parameters.backBufferFormat = d3d::D3DFMT_X8R8G8B8;
    parameters.swapEffect = d3d::D3DSWAPEFFECT_DISCARD;
    parameters.enableAutoDepthStencil = true;
    parameters.autoDepthStencilFormat = d3d::D3DFMT_D16; // the window's choice for 16 depth bits
    d3d::Device* created = nullptr;
    if (d3d::failed(d3d::GlDevice::createHeadless(&parameters, &created))) {
        std::fprintf(stderr, "lackora --render: no OpenGL 3.3 core context without a display\n");
        return 1;
    }
    auto* device = static_cast<d3d::GlDevice*>(created);

    int status = 0;
    {
        // The block ends the scene and the model before the device is released below.
        PreviewScene scene;
        ModelState model;
        // The callback reads this by reference, so changing it later affects the following
        // rebuilds without setting the callback again.
        bool findTexture = false;
        model.rebuildPreview = [&] {
            scene.rebuild(model.meshes, model.textures, model.selectedTexture, findTexture, device,
                          model.modelDirectory);
        };
        // Chosen pictures as the install would write them, converted here and now.
        std::map<std::string, CompressedPicture> converted;
        // Set before the model is opened, because a name already in the cache is not loaded again
        // for a substitute that arrives later. The returned pointers stay valid as the map grows,
        // since std::map does not move its elements.
        if (request->compressed)
            textureCache().setSubstitute([&](const TextureEntry& shown) -> const std::vector<std::uint8_t>* {
                const TextureEntry* chosen = chosenPictureOf(model, shown);
                if (!chosen)
                    return nullptr;
                // Converts once per file name. An empty result is remembered too, and the file
                // itself is then shown.
                auto [slot, added] = converted.try_emplace(*chosen->file);
                if (added)
                    slot->second = compressPicture(
                        *chosen, textureFormatFromText(installFormatText(model.bodyFile, chosen->id)));
                return slot->second.dds.empty() ? nullptr : &slot->second.dds;
            });
        model.openedPath = request->model;
        model.openModel();
        if (request->texture) {
            const std::vector<std::string>& items = model.textureCombo.items();
            std::size_t item = 0;
            // List items are in the program's code page and the argument is UTF-8, so the item is
            // converted for the comparison. The match is exact, including case, and the first one
            // wins.
            while (item < items.size() && win::toUtf8(items[item]) != *request->texture)
                ++item;
            if (item == items.size()) {
                status = wrongCommandCall("--render", "no such texture in the list");
            } else {
                model.textureCombo.setCurrent(static_cast<int>(item));
                model.selectTexture();
                model.rebuildPreview();
            }
        }
        if (status == 0 && request->findTexture) {
            // Off until now, so rebuilds made while opening the model or selecting a texture ran
            // without the search; those after this point include it.
            findTexture = true;
            model.rebuildPreview();
        }
        for (const PictureArgument& picture : request->pictures) {
            if (status != 0)
                break;
            // The first number without an editable texture ends the loop through status, and no
            // image is written, even if earlier pictures were taken.
            const std::optional<std::size_t> index = editableTextureIndex(model, picture.id);
            if (!index)
                status = wrongCommandCall("--render", "no editable texture of that number");
            else
                takePicture(model, *index, picture.path);
        }
        if (status == 0) {
            scene.viewPose = request->pose;
            // Drives the scene by hand in the order of the render host's hooks: restored,
            // advanced, drawn.
            scene.restoreDevice(*device, parameters.backBufferWidth, parameters.backBufferHeight);
            scene.advanceFrame(*device, {}, 0);
            scene.drawScene(*device);
            // Read straight after drawing, with no present in between, because the discard swap
            // effect leaves the back buffer undefined after one.
            if (!writePreviewPng(device->readBackBuffer(), request->out)) {
                std::fprintf(stderr, "lackora --render: could not write %s\n",
                             escapeForTerminal(win::toUtf8(win::toNative(request->out))).c_str());
                status = 1;
            }
        }
        scene.releaseMeshes();
        // The cache lives as long as the process, while the callback refers to the model and the
        // converted pictures of this block, so it must be dropped before they go.
        textureCache().setSubstitute(nullptr);
    }
    device->release();
    return status;
}

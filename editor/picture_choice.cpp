/*
 * Sets or removes the picture file of one texture and keeps the form's state in step. A candidate
 * is checked for being readable and for its dimensions before anything in the model changes; after
 * that come the entry, the shown name and the preview, in this order.
 */
#include "editor/picture_choice.h"

#include "editor/model/path_helpers.h"
#include "platform/d3dx/image_info.h"
#include "platform/ui/message_box.h"

#include <cstdio>

namespace {

bool isPowerOfTwo(std::uint32_t side) {
    return (side & (side - 1)) == 0;
}

void showError(const ModelState& model, const char* text) {
    ui::messageBox(model.messageOwner, text, "Lackora", ui::MB_ICONHAND | ui::MB_OK);
}

} // namespace

std::uint32_t pictureSideLimit(const KeyedTextFile& bodyFile, std::int32_t id) {
    char section[32];
    std::snprintf(section, sizeof section, "Textur%d", static_cast<int>(id));
    return bodyFile.value(section, "1024") ? 1024 : 512;
}

bool takePicture(ModelState& model, std::size_t index, std::string_view path) {
    TextureEntry& entry = model.textures[index];
    d3dx::ImageInfo info;
    if (d3d::failed(d3dx::getImageInfoFromFile(path, &info))) {
        showError(model, "Falsche Texturdatei!");
        return false;
    }
    // The sides are tested separately, so a picture need not be square: with a limit of 512, 512 x
    // 256 is taken and 1024 x 256 refused.
    const std::uint32_t limit = pictureSideLimit(model.bodyFile, entry.id);
    // A side of 0 passes the power-of-two test but is no picture; the decoders refuse it before this.
    if (!isPowerOfTwo(info.width) || !isPowerOfTwo(info.height) || info.width > limit || info.height > limit) {
        showError(model, "Die Texturdatei hat falsche Abmessungen!");
        return false;
    }
    entry.file = std::string(path);
    // With nothing selected, -1 converts to the largest size_t, which matches no index in the
    // table.
    if (static_cast<std::size_t>(model.selectedTexture) == index)
        model.pictureName = fileNameOf(path);
    if (model.rebuildPreview)
        model.rebuildPreview();
    return true;
}

void removePicture(ModelState& model, std::size_t index) {
    model.textures[index].file.reset();
    if (static_cast<std::size_t>(model.selectedTexture) == index)
        model.pictureName.clear();
    // Called after the entry has lost its file, so that the rebuild works from the new state.
    if (model.rebuildPreview)
        model.rebuildPreview();
}

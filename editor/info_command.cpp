/*
 * Opens a model without a window and writes its resulting state as one JSON object. writeModelInfo
 * runs ModelState::openModel while message boxes and diagnostic lines are collected, then the
 * helpers turn textures and meshes into JSON. Texts are converted to UTF-8 on the way, because
 * dump throws on bytes that are not valid UTF-8.
 */
#include "editor/info_command.h"

#include "editor/command_line.h"
#include "editor/model/diagnostics.h"
#include "editor/model_arguments.h"
#include "editor/model_state.h"
#include "platform/ui/message_recorder.h"
#include "platform/win/codepage.h"
#include "platform/win/native_path.h"

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

// Keys in the order the fields are listed.
using json = nlohmann::ordered_json;

// A missing text becomes null, which keeps it apart from an empty one.
json heldText(const std::optional<std::string>& text) {
    return text ? json(win::toUtf8(*text)) : json(nullptr);
}

json textureJson(const TextureEntry& entry, std::string_view modelDirectory) {
    return {
        {"id", entry.id},
        {"file", heldText(entry.file)},
        {"editName", heldText(entry.editName)},
        {"minFilter", entry.minFilter},
        {"magFilter", entry.magFilter},
        {"mipFilter", entry.mipFilter},
        {"transparency", entry.transparency},
        {"transColour", entry.transColour},
        {"editable", entry.editable()},
        {"ddsFile", win::toUtf8(ddsFileName(modelDirectory, entry.id))},
    };
}

json submeshJson(const Mod2Submesh& submesh) {
    int counts[5] = {}; // nothing, points, lines, triangles, polygons
    // The vertex count is the index, clamped to 0 to 4: a primitive with 7 vertices counts as a
    // polygon, and so does one with 4. A negative count lands in counts[0], which is not reported.
    for (const Mod2Primitive& primitive : submesh.primitives)
        ++counts[std::clamp(primitive.vertexCount, 0, 4)];
    std::vector<std::int32_t> textureNumbers;
    // Lists each texture number once, in the order of first appearance, and leaves out 0: points
    // with 3, 0, 3, 1 give [3, 1].
    for (const Mod2Point& point : submesh.points)
        if (point.textureNumber != 0 && std::find(textureNumbers.begin(), textureNumbers.end(),
                                                  point.textureNumber) == textureNumbers.end())
            textureNumbers.push_back(point.textureNumber);
    return {
        {"points", submesh.points.size()},
        {"triangles", counts[3]},
        {"pointPrimitives", counts[1]},
        {"lines", counts[2]},
        {"polygons", counts[4]},
        {"placements", submesh.placements.size()},
        {"textureNumbers", textureNumbers},
    };
}

json meshJson(const PlacedMesh& placed) {
    json submeshes = json::array();
    json matrices = json::array();
    for (const Mod2Submesh& submesh : placed.mesh->submeshes) {
        submeshes.push_back(submeshJson(submesh));
        // A submesh without placements gets null, so that placementMatrices keeps the same indexes
        // as submeshes.
        if (submesh.placements.empty()) {
            matrices.push_back(nullptr);
            continue;
        }
        json values = json::array();
        // Only the first placement is written, row by row as one flat list; the "placements" count
        // tells how many there are.
        for (const auto& row : placed.placement(submesh.placements.front()).m)
            for (float value : row)
                values.push_back(value);
        matrices.push_back(std::move(values));
    }
    return {{"submeshes", std::move(submeshes)}, {"placementMatrices", std::move(matrices)}};
}

} // namespace

void writeModelInfo(std::string_view openedPath, std::ostream& out) {
    json messages = json::array();
    json diagnostics = json::array();
    ModelState model;
    {
        const ui::MessageRecorder recorder;
        // The sink writes into the local diagnostics array, so the previous sink has to be back in
        // place before that array is moved into the result.
        const DiagnosticsSink previousSink = setDiagnosticsSink(
            [&diagnostics](std::string_view line) { diagnostics.push_back(win::toUtf8(line)); });
        model.openedPath = openedPath;
        model.openModel();
        setDiagnosticsSink(previousSink);
        // Read inside the block, as the recorder and its requests end with it.
        for (const ui::MessageRequest& request : recorder.requests())
            messages.push_back(
                {{"caption", win::toUtf8(request.caption)}, {"text", win::toUtf8(request.text)}});
    }

    json textures = json::array();
    for (const TextureEntry& entry : model.textures)
        textures.push_back(textureJson(entry, model.modelDirectory));
    json comboItems = json::array();
    for (const std::string& item : model.textureCombo.items())
        comboItems.push_back(win::toUtf8(item));
    json meshes = json::array();
    for (const PlacedMesh& mesh : model.meshes)
        meshes.push_back(meshJson(mesh));

    // Built after opening has finished, so it shows the state that openModel left behind,
    // including any paths it changed.
    const json info = {
        {"caption", win::toUtf8(model.caption)},
        {"openedPath", win::toUtf8(model.openedPath)},
        {"modelPath", win::toUtf8(model.modelPath)},
        {"bodyPath", win::toUtf8(model.bodyPath)},
        {"modelDirectory", win::toUtf8(model.modelDirectory)},
        {"textures", std::move(textures)},
        {"comboItems", std::move(comboItems)},
        {"comboEnabled", model.textureCombo.enabled},
        {"findTextureEnabled", model.findTextureEnabled},
        {"selectedTexture", model.selectedTexture},
        {"pictureName", win::toUtf8(model.pictureName)},
        {"meshes", std::move(meshes)},
        {"messages", std::move(messages)},
        {"diagnostics", std::move(diagnostics)},
    };
    out << info.dump(2) << '\n';
}

int runInfoCommand(std::span<char* const> arguments) {
    const std::optional<std::string_view> path = readOnePath("--info", arguments);
    if (!path)
        return 2;
    // The result is 0 whatever openModel met; what it reported is found under "messages" and
    // "diagnostics" in the output.
    writeModelInfo(heldPathFromArgument(*path), std::cout);
    return 0;
}

/*
 * Opens a model by running fixed steps over shared state: paths are derived, the old model is
 * dropped, and the texture table is filled from the install script, the meshes and the body file
 * in turn. The combo box is then filled from the editable entries, and its selection is mapped
 * back to a table index. Failures along the way leave parts empty but do not end the open.
 */
#include "editor/model_state.h"

#include "editor/model/gsb_scene.h"
#include "editor/model/install_script.h"
#include "editor/model/path_helpers.h"
#include "platform/base/ascii_case.h"
#include "platform/base/leading_decimal.h"
#include "platform/ui/message_box.h"
#include "platform/win/file_system.h"

void ModelState::openModel() {
    derivePaths();
    dropModel();
    modelDirectory = dirOf(modelPath);
    // The script and the scene's meshes are named relative to the model directory: when it cannot be
    // entered, they are not looked for in whatever folder was current, which holds another model's.
    const bool entered = win::setCurrentDirectory(modelDirectory);
    // The script goes first so that its entries are in the table before others ask for the same
    // numbers; addCopy and findOrAdd leave an existing entry in place.
    readInstallScript(entered);
    bodyFile.clear();
    bodyFile.load(bodyPath);
    if (entered)
        loadMeshes();
    caption = "Lackora: " + baseNameOf(openedPath);
    // Must precede fillTextureCombo, since an "Edit" key makes an entry editable and gives it the
    // name listed there.
    textures.applyBodyFile(bodyFile);
    fillTextureCombo();
    selectTexture();
    if (rebuildPreview)
        rebuildPreview();
}

void ModelState::derivePaths() {
    // "house.body" leads to "house.gsb"; "house.mod2" stays the model and leads to "house.body".
    if (equalsIgnoringCase(extensionOf(openedPath), "body")) {
        bodyPath = openedPath;
        modelPath = stripExtension(openedPath) + ".gsb";
    } else {
        modelPath = openedPath;
        bodyPath = stripExtension(openedPath) + ".body";
    }
}

void ModelState::dropModel() {
    while (!meshes.empty())
        meshes.remove(-1, 1);
    textureCombo.clear();
    textures.clear();
}

void ModelState::readInstallScript(bool inModelDirectory) {
    InstallScript script;
    const std::string fromModelDirectory = modelDirectory + "\\InstSkript.txt";
    if (!script.read(inModelDirectory ? std::nullopt : std::optional<std::string_view>(fromModelDirectory)))
        ui::messageBox(messageOwner, "Fehler beim lesen von \"InstSkript.txt \"", "Lackora",
                       ui::MB_OK | ui::MB_ICONHAND);
    // Also reached after a failed read, so entries the script already holds are still added.
    for (const TextureEntry& entry : script.textureEntries)
        textures.addCopy(entry);
}

void ModelState::loadMeshes() {
    const std::string extension = extensionOf(modelPath);
    if (equalsIgnoringCase(extension, "mod2")) {
        auto mesh = std::make_shared<Mod2Mesh>();
        if (mesh->loadFile(modelPath)) {
            // Has to come before the append, which moves mesh away.
            mesh->registerTextures(textures);
            meshes.append({std::move(mesh), Matrix4::identity()});
        }
    } else if (equalsIgnoringCase(extension, "gsb")) {
        GsbScene scene;
        scene.loadFile(modelPath);
        scene.loadMeshes(meshes, textures);
    }
}

void ModelState::fillTextureCombo() {
    std::vector<std::string> names;
    for (const TextureEntry& entry : textures)
        if (entry.editable())
            names.push_back(entry.editName.value_or(""));
    // Counted before names is moved from.
    const std::size_t added = names.size();
    textureCombo.addItems(std::move(names));
    if (updateControls)
        updateControls();
    if (added > 0)
        textureCombo.setCurrent(0);
    textureCombo.enabled = added > 1;
    findTextureEnabled = textures.size() > 1;
    hintText = "Drehen mit Cursortasten";
}

void ModelState::selectTexture() {
    pictureName.clear();
    // Reset first, so that an empty selection or a text without a match ends with -1 and no
    // picture name.
    selectedTexture = -1;
    const int current = textureCombo.current();
    if (current >= 0) {
        const std::string& text = textureCombo.item(current);
        const std::int32_t number = leadingDecimal(text);
        for (std::size_t i = 0; i < textures.size(); ++i) {
            const TextureEntry& entry = textures[i];
            // Either the number at the start of the text or the whole name may match; the first
            // entry in table order that passes one of the tests wins.
            if (entry.id == number || entry.editName.value_or("") == text) {
                pictureName = entry.file ? fileNameOf(*entry.file) : std::string();
                selectedTexture = static_cast<int>(i);
                break;
            }
        }
    }
    if (updateControls)
        updateControls();
}

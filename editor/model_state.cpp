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
    win::setCurrentDirectory(dirOf(modelPath)); // a failure leaves the directory as it is
    readInstallScript();
    bodyFile.clear();
    bodyFile.load(bodyPath);
    modelDirectory = dirOf(modelPath);
    loadMeshes();
    caption = "Lackora: " + baseNameOf(openedPath);
    textures.applyBodyFile(bodyFile);
    fillTextureCombo();
    selectTexture();
    if (rebuildPreview)
        rebuildPreview();
}

void ModelState::derivePaths() {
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

void ModelState::readInstallScript() {
    InstallScript script;
    if (!script.read())
        ui::messageBox(messageOwner, "Fehler beim lesen von \"InstSkript.txt \"", "Lackora",
                       ui::MB_OK | ui::MB_ICONHAND);
    for (const TextureEntry& entry : script.textureEntries)
        textures.addCopy(entry);
}

void ModelState::loadMeshes() {
    const std::string extension = extensionOf(modelPath);
    if (equalsIgnoringCase(extension, "mod2")) {
        auto mesh = std::make_unique<Mod2Mesh>();
        if (mesh->loadFile(modelPath)) {
            mesh->registerTextures(textures);
            meshes.append(std::move(mesh));
        }
    } else if (equalsIgnoringCase(extension, "gsb")) {
        GsbScene scene;
        scene.loadFile(modelPath);
        scene.loadMeshes(meshes, textures);
    }
}

void ModelState::fillTextureCombo() {
    int added = 0;
    for (const TextureEntry& entry : textures) {
        if (!entry.editable())
            continue;
        textureCombo.addItem(entry.editName.value_or(""));
        ++added;
    }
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
    selectedTexture = -1;
    const int current = textureCombo.current();
    if (current >= 0) {
        const std::string& text = textureCombo.item(current);
        const std::int32_t number = leadingDecimal(text);
        for (std::size_t i = 0; i < textures.size(); ++i) {
            const TextureEntry& entry = textures[i];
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

#pragma once
#include "editor/combo_box_state.h"
#include "editor/model/growable_array.h"
#include "editor/model/keyed_text_file.h"
#include "editor/model/placed_mesh.h"
#include "editor/model/texture_table.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

// The open model of the form and its texture selection, without any GUI: the form shows what this
// holds and calls openModel and selectTexture.
class ModelState {
public:
    // Opens the model named by openedPath: a body file leads to the scene of the same name, any other
    // file is loaded as the model itself (.mod2 or .gsb) beside the body file of the same name. Makes
    // the model directory the current directory. No failure stops the open; a model directory that
    // cannot be entered gives no script and no meshes.
    void openModel();
    // Takes the combo box's selection into selectedTexture and pictureName.
    void selectTexture();

    std::string openedPath;
    std::string modelPath;
    std::string bodyPath;
    std::string modelDirectory; // for ddsFileName

    GrowableArray<PlacedMesh> meshes{20};
    TextureTable textures;
    KeyedTextFile bodyFile;

    ComboBoxState textureCombo;
    bool findTextureEnabled = false;
    int selectedTexture = -1;
    std::string pictureName;
    std::string caption = "Lackora";
    std::string hintText;

    // Owner of the error box, and the steps the form adds: taking the state into its controls
    // (UpdateData(FALSE)) and rebuilding the preview.
    QWidget* messageOwner = nullptr;
    std::function<void()> updateControls;
    std::function<void()> rebuildPreview;

private:
    void derivePaths();
    void dropModel();
    void readInstallScript(bool inModelDirectory);
    void loadMeshes();
    void fillTextureCombo();
};

#pragma once
#include "editor/model/mod2_mesh.h"
#include "platform/base/matrix4.h"

#include <memory>

// One mesh of the open model where it is drawn: the mesh as read, shared by every scene node that
// names its file, and the transformation of the node that places it here (identity for a scene's
// main mesh and for a lone .mod2 file). Points and primitives exist once however many nodes name
// the file; only the placements differ.
struct PlacedMesh {
    std::shared_ptr<const Mod2Mesh> mesh;
    Matrix4 world = Matrix4::identity();

    // A stored placement of the mesh as drawn here: P × world.
    Matrix4 placement(const Mod2Placement& stored) const { return stored.matrix * world; }
};

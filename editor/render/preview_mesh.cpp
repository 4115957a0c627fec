/*
 * Turns a placed mesh into vertex buffers and a list of batches, and draws them. build() first
 * plans each submesh into texture passes and counts its primitives, then creates buffers of
 * exactly that size. BatchLayout hands out the vertex ranges and makes one batch per pass and
 * placement; VertexWriter fills the ranges. The counts of the plan, the layout and the writer must
 * agree, since writing checks no bounds. Planning and writing may be spread over threads, while
 * the layout runs in order because it appends batches and acquires textures.
 */
#include "editor/render/preview_mesh.h"

#include "editor/model/mod2_mesh.h"
#include "editor/model/placed_mesh.h"
#include "editor/model/texture_table.h"
#include "editor/render/texture_cache.h"
#include "platform/d3dx/matrix.h"
#include "platform/d3dx/parallel.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Texture numbers below 1 mean no texture.
std::int32_t passNumber(std::int32_t textureNumber) {
    return textureNumber < 1 ? 0 : textureNumber;
}

// Every index names a point of the submesh.
bool namesPoints(const Mod2Submesh& submesh, const Mod2Primitive& primitive) {
    const auto count = static_cast<std::int64_t>(submesh.points.size());
    for (std::int32_t i = 0; i < primitive.vertexCount; ++i) {
        const std::int32_t index = primitive.index(static_cast<std::size_t>(i));
        // Indices start at 1, so 0 is invalid and count itself is valid.
        if (index < 1 || index > count)
            return false;
    }
    return true;
}

// The primitive must have passed namesPoints(), because the index is not checked here. The file's
// index 1 is element 0.
const Mod2Point& pointOf(const Mod2Submesh& submesh, const Mod2Primitive& primitive, std::int32_t i) {
    return submesh.points[static_cast<std::size_t>(primitive.index(static_cast<std::size_t>(i))) - 1];
}

// A triangle takes its third point's texture and colour, a polygon its first point's.
const Mod2Point& keyPoint(const Mod2Submesh& submesh, const Mod2Primitive& primitive) {
    return pointOf(submesh, primitive, primitive.vertexCount == 3 ? 2 : 0);
}

// Packs the colour as alpha, red, green, blue with full alpha: red 255, green 128, blue 0 gives
// 0xFFFF8000.
std::uint32_t opaqueColour(const Mod2Point& point) {
    return 0xFF000000u | std::uint32_t{point.red} << 16 | std::uint32_t{point.green} << 8 | point.blue;
}

// Which primitives of a submesh each pass writes: the passes in order (0 first, then every texture
// number of the points below kFirstUnpassedTextureNumber, ascending) and the polygons of each pass
// in array order. Lines and points belong to pass 0.
struct SubmeshPlan {
    std::vector<std::int32_t> passes;
    // Pass p owns the polygons from polygonStart[p] up to, but not including, polygonStart[p + 1].
    // Equal values mean a pass without polygons.
    std::vector<std::uint32_t> polygonStart; // per pass into polygons, and one past the last
    std::vector<std::uint32_t> polygons;     // primitive indices
    std::vector<std::uint32_t> linesAndPoints;
    // These sizes decide the buffer lengths. triangles counts the triangles after polygons are
    // split, not the polygons.
    std::uint64_t triangles = 0, lines = 0, points = 0;
};

// Reads one submesh and returns a plan of its own, so several submeshes can be planned at once.
SubmeshPlan planSubmesh(const Mod2Submesh& submesh) {
    SubmeshPlan plan;
    plan.passes.push_back(0);
    // Neighbouring points mostly share their texture: a run adds its number once, so the sort
    // below sees the distinct numbers and few more.
    for (const Mod2Point& point : submesh.points) {
        // The textures 5, 5, 5, 2, 2, 5 append 5, 2, 5, and the sort and unique below leave the
        // passes 0, 2, 5.
        const std::int32_t number = passNumber(point.textureNumber);
        if (number != 0 && number < kFirstUnpassedTextureNumber && number != plan.passes.back())
            plan.passes.push_back(number);
    }
    // Pass 0 stays in front and the others are at least 1, so the whole list ascends, as the
    // binary search below needs.
    std::sort(plan.passes.begin() + 1, plan.passes.end());
    plan.passes.erase(std::unique(plan.passes.begin(), plan.passes.end()), plan.passes.end());

    // Counting sort of the polygons by pass keeps the array order within each pass.
    std::vector<std::uint32_t> passOf(submesh.primitives.size(), 0);
    std::vector<std::uint32_t> perPass(plan.passes.size() + 1, 0);
    for (std::size_t i = 0; i < submesh.primitives.size(); ++i) {
        const Mod2Primitive& primitive = submesh.primitives[i];
        const std::int32_t n = primitive.vertexCount;
        // Primitives without vertices or with a bad index are dropped here. They are not counted
        // either, so later steps can index points unchecked.
        if (n <= 0 || !namesPoints(submesh, primitive))
            continue;
        // One vertex is a point and two are a line; their texture number plays no part.
        if (n <= 2) {
            plan.linesAndPoints.push_back(static_cast<std::uint32_t>(i));
            (n == 1 ? plan.points : plan.lines) += 1;
            continue;
        }
        const std::int32_t number = passNumber(keyPoint(submesh, primitive).textureNumber);
        if (number >= kFirstUnpassedTextureNumber)
            continue; // no pass draws it
        // The key point belongs to this submesh, so its number was collected above and the search
        // finds it exactly.
        const auto pass = static_cast<std::uint32_t>(
            std::lower_bound(plan.passes.begin(), plan.passes.end(), number) - plan.passes.begin());
        // Stored plus one, so that 0 can mean that no pass takes the primitive as a polygon.
        passOf[i] = pass + 1;
        ++perPass[pass + 1];
        // A polygon of n corners splits into n - 2 triangles: a quad gives 2, a pentagon 3.
        plan.triangles += static_cast<std::uint64_t>(n - 2);
    }
    plan.polygonStart.assign(plan.passes.size() + 1, 0);
    for (std::size_t pass = 0; pass < plan.passes.size(); ++pass)
        plan.polygonStart[pass + 1] = plan.polygonStart[pass] + perPass[pass + 1];
    plan.polygons.resize(plan.polygonStart.back());
    // The next free place of each pass. For passes 0 and 5 and three polygons belonging to 5, 0,
    // 5, polygonStart is 0, 1, 3 and polygons becomes 1, 0, 2.
    std::vector<std::uint32_t> next(plan.polygonStart.begin(), plan.polygonStart.end() - 1);
    for (std::size_t i = 0; i < passOf.size(); ++i)
        if (passOf[i] != 0)
            plan.polygons[next[passOf[i] - 1]++] = static_cast<std::uint32_t>(i);
    return plan;
}

// The placement where the mesh is drawn x Scaling(0.01) x G.
Matrix4 batchWorld(const Matrix4& placement) {
    const Matrix4 display = displayTransformation();
    Matrix4 scaling;
    d3dx::matrixScaling(&scaling, 0.01f, 0.01f, 0.01f);
    // D3DX matrices act on row vectors, so the leftmost factor applies first: placement, then
    // scale, then the turn of the axes.
    Matrix4 world;
    d3dx::matrixMultiply(&world, &placement, &scaling);
    d3dx::matrixMultiply(&world, &world, &display);
    return world;
}

// Both sides are drawn unless bit 5 of the flags is set and cullSide is 1 or 2.
std::uint32_t cullMode(const Mod2Placement& placement) {
    if (placement.flags & (1u << 5)) {
        if (placement.cullSide == 1)
            return d3d::D3DCULL_CW;
        if (placement.cullSide == 2)
            return d3d::D3DCULL_CCW;
    }
    return d3d::D3DCULL_NONE;
}

// A copy of the table's entry for the number, showing its DDS file when it names no file of its
// own; without an entry, one without a file, so nothing is loaded.
TextureEntry passEntry(const TextureTable& table, std::int32_t number, std::string_view modelDirectory) {
    TextureEntry entry;
    const auto found =
        std::find_if(table.begin(), table.end(), [number](const TextureEntry& e) { return e.id == number; });
    if (found != table.end()) {
        entry = *found;
        // Filled in on the copy only; the table keeps its entry without a file.
        if (!entry.file)
            entry.file = ddsFileName(modelDirectory, number);
    }
    return entry;
}

// A run of one submesh's primitives and the places of its first vertices in the buffers. The
// runs of a mesh fill disjoint ranges, so they can be written at the same time.
struct VertexRun {
    // Both pointers borrow from the mesh and its plan, which must stay alive and unchanged until
    // the run is written.
    const Mod2Submesh* submesh = nullptr;
    const std::uint32_t* primitives = nullptr; // indices into the submesh's primitives
    std::uint32_t count = 0;
    bool polygons = true; // else lines and points
    std::int32_t number = 0;
    bool perVertexColours = false;
    // Counted in vertices, not in primitives.
    std::uint32_t firstTriangle = 0, firstLine = 0, firstPoint = 0;
};

// Polygons of a pass are cut into runs of about this many vertices.
constexpr std::uint32_t kRunVertices = 16384;
// Below this many vertices to write or primitives to plan, starting threads costs more than it saves.
constexpr std::uint64_t kParallelVertices = 65536;
constexpr std::uint64_t kParallelPrimitives = 16384;

// Lays out the passes of the submeshes in the buffers, appends the batches and acquires their
// textures in pass order; the vertices are left to the runs it returns.
class BatchLayout {
public:
    BatchLayout(const PlacedMesh& placed, d3d::Device* device, GrowableArray<PreviewBatch>& batches)
        : placed_(placed), device_(device), batches_(batches) {}

    void addSubmesh(const Mod2Submesh& submesh, const SubmeshPlan& plan, const TextureTable& table,
                    std::string_view modelDirectory) {
        // Only the first placement decides, because all placements of the submesh share the same
        // vertices and so the same colours.
        const bool perVertexColours = !submesh.placements.empty() && (submesh.placements[0].flags & 1u) != 0 &&
                                      submesh.placements[0].colourSwitch != 0;
        for (std::size_t pass = 0; pass < plan.passes.size(); ++pass) {
            const std::int32_t number = plan.passes[pass];
            const TextureEntry entry = passEntry(table, number, modelDirectory);
            // Done once per pass, even for a submesh that has no placement and therefore gets no
            // batch.
            textureCache().acquire(entry, device_, nullptr);
            // The counters before the pass. What they have grown by afterwards is the range its
            // batches draw.
            const Counters first = counters_;
            VertexRun run{&submesh, nullptr, 0, true, number, perVertexColours,
                          counters_.triangle, counters_.line, counters_.point};
            // Lines and points form one uncut run of pass 0; its index list keeps their order in
            // the submesh.
            if (number == 0 && !plan.linesAndPoints.empty()) {
                VertexRun lines = run;
                lines.primitives = plan.linesAndPoints.data();
                lines.count = static_cast<std::uint32_t>(plan.linesAndPoints.size());
                lines.polygons = false;
                runs.push_back(lines);
                // Two vertices per line, as writeLineOrPoint() writes them. A different number
                // here would shift all later lines.
                counters_.line += static_cast<std::uint32_t>(plan.lines * 2);
                counters_.point += static_cast<std::uint32_t>(plan.points);
            }
            addPolygonRuns(submesh, plan, pass, run);
            // The placements draw the same vertex range and differ in world matrix and culling.
            // Two passes and three placements make six batches.
            for (const Mod2Placement& placement : submesh.placements)
                appendBatch(placement, first, number, entry);
        }
    }

    std::vector<VertexRun> runs;

private:
    struct Counters {
        std::uint32_t triangle = 0, line = 0, point = 0;
    };

    // Cuts the polygons of one pass into runs and moves the triangle counter past them. run
    // arrives by value, as a template with the shared fields set.
    void addPolygonRuns(const Mod2Submesh& submesh, const SubmeshPlan& plan, std::size_t pass, VertexRun run) {
        const std::uint32_t end = plan.polygonStart[pass + 1];
        for (std::uint32_t k = plan.polygonStart[pass]; k < end; ++k) {
            // A count of 0 means the previous run was closed, so this polygon starts the next one.
            if (run.count == 0) {
                run.primitives = plan.polygons.data() + k;
                run.firstTriangle = counters_.triangle;
            }
            ++run.count;
            // Must equal what writeFan() writes: 3 vertices for a triangle, 6 for a quad, 9 for a
            // pentagon.
            counters_.triangle +=
                static_cast<std::uint32_t>(submesh.primitives[plan.polygons[k]].vertexCount - 2) * 3;
            // A polygon is never split between runs, so a run can pass the limit: one at 16383
            // vertices that takes a quad ends at 16389. The last polygon closes its run whatever
            // the size.
            if (counters_.triangle - run.firstTriangle >= kRunVertices || k + 1 == end) {
                runs.push_back(run);
                run.count = 0;
            }
        }
    }

    void appendBatch(const Mod2Placement& placement, const Counters& first, std::int32_t number,
                     const TextureEntry& entry) {
        PreviewBatch batch;
        batch.firstTriangleVertex = first.triangle;
        // Starts are vertices but counts are primitives, as drawPrimitive() takes them. A counter
        // going from 12 to 30 gives start 12 and 6 triangles.
        batch.triangleCount = (counters_.triangle - first.triangle) / 3;
        batch.firstLineVertex = first.line;
        batch.lineCount = (counters_.line - first.line) / 2;
        batch.firstPointVertex = first.point;
        batch.pointCount = counters_.point - first.point;
        batch.world = batchWorld(placed_.placement(placement));
        batch.cullMode = cullMode(placement);
        // Pass 0 has no texture, so its filters and transparency are set here instead of through
        // the cache.
        if (number <= 0) {
            batch.minFilter = batch.magFilter = batch.mipFilter = d3d::D3DTEXF_NONE;
            batch.transparency = 0;
        } else {
            textureCache().acquire(entry, device_, &batch);
        }
        batches_.append(batch);
    }

    const PlacedMesh& placed_;
    d3d::Device* device_;
    GrowableArray<PreviewBatch>& batches_;
    Counters counters_;
};

// Writes the vertices of runs into the locked buffers.
class VertexWriter {
public:
    VertexWriter(PreviewVertexTextured* triangles, PreviewVertexPlain* lines, PreviewVertexPlain* points)
        : triangles_(triangles), lines_(lines), points_(points) {}

    // Changes no member and writes only inside the run's own ranges, so one writer can serve
    // several threads.
    void write(const VertexRun& run) const {
        const Mod2Submesh& submesh = *run.submesh;
        if (!run.polygons) {
            PreviewVertexPlain* line = lines_ + run.firstLine;
            PreviewVertexPlain* point = points_ + run.firstPoint;
            for (std::uint32_t i = 0; i < run.count; ++i)
                writeLineOrPoint(submesh, submesh.primitives[run.primitives[i]], line, point);
            return;
        }
        PreviewVertexTextured* vertex = triangles_ + run.firstTriangle;
        for (std::uint32_t i = 0; i < run.count; ++i)
            vertex = writeFan(submesh, submesh.primitives[run.primitives[i]], run, vertex);
    }

private:
    // line and point are references, so each call advances just the pointer it wrote through.
    static void writeLineOrPoint(const Mod2Submesh& submesh, const Mod2Primitive& primitive,
                                 PreviewVertexPlain*& line, PreviewVertexPlain*& point) {
        const Mod2Point& a = pointOf(submesh, primitive, 0);
        const std::uint32_t colour = opaqueColour(a);
        if (primitive.vertexCount == 1) {
            *point++ = {a.x, a.y, a.z, colour};
            return;
        }
        const Mod2Point& b = pointOf(submesh, primitive, 1);
        *line++ = {a.x, a.y, a.z, colour};
        *line++ = {b.x, b.y, b.z, colour};
    }

    // Returns the place after the last vertex written, where the next polygon of the run goes on.
    static PreviewVertexTextured* writeFan(const Mod2Submesh& submesh, const Mod2Primitive& primitive,
                                           const VertexRun& run, PreviewVertexTextured* vertex) {
        const std::int32_t n = primitive.vertexCount;
        const Mod2Point& key = keyPoint(submesh, primitive);
        // A pentagon gives the corners 0 1 2, 0 2 3, 0 3 4; a quad gives 0 2 1, 0 3 2.
        for (std::int32_t j = 2; j < n; ++j) {
            // Quads fan the other way round.
            const std::int32_t corners[3] = {0, n == 4 ? j : j - 1, n == 4 ? j - 1 : j};
            for (std::int32_t corner : corners)
                writeTexturedVertex(pointOf(submesh, primitive, corner), key, run, *vertex++);
        }
        return vertex;
    }

    static void writeTexturedVertex(const Mod2Point& point, const Mod2Point& key, const VertexRun& run,
                                    PreviewVertexTextured& vertex) {
        vertex.x = point.x;
        vertex.y = point.y;
        vertex.z = point.z;
        // Without per-vertex colours the whole polygon takes its key point's colour.
        vertex.colour = opaqueColour(run.perVertexColours ? point : key);
        // Picture rows go down, the file's v goes up.
        vertex.u = run.number != 0 ? point.u : 0.0f;
        // A v of 0.25 in the file becomes 0.75.
        vertex.v = run.number != 0 ? 1.0f - point.v : 0.0f;
    }

    PreviewVertexTextured* triangles_;
    PreviewVertexPlain* lines_;
    PreviewVertexPlain* points_;
};

// Creates and locks a buffer of count vertices of the given size; false when that fails.
bool lockedBuffer(d3d::Device* device, std::uint64_t count, std::uint32_t vertexSize, std::uint32_t format,
                  d3d::VertexBuffer** buffer, std::uint8_t** data) {
    // Nothing to store counts as success: buffer and data stay null, and drawing skips a null
    // buffer.
    if (count == 0)
        return true;
    const std::uint64_t length = count * vertexSize;
    // The device takes a 32-bit length. The product is formed in 64 bits, so a mesh that is too
    // large is refused here instead of wrapping to a small buffer.
    if (length > std::numeric_limits<std::uint32_t>::max())
        return false;
    if (d3d::failed(device->createVertexBuffer(static_cast<std::uint32_t>(length), 0, format,
                                               d3d::D3DPOOL_MANAGED, buffer)))
        return false;
    // A size of 0 locks the whole buffer. If the lock fails, the buffer is still in *buffer for
    // release() to free.
    return d3d::succeeded((*buffer)->lock(0, 0, data, 0));
}

} // namespace

// Sets only the four entries for y and z; the rest keep the values Matrix4 starts with. With an
// identity there, the row vector (1, 2, 3) becomes (1, 3, -2), so z points up as y.
Matrix4 displayTransformation() {
    Matrix4 g;
    g.m[1][1] = 0;
    g.m[1][2] = -1;
    g.m[2][1] = 1;
    g.m[2][2] = 0;
    return g;
}

// placed.mesh must not be null. Buffers and batches of an earlier build must have been released,
// since the buffer pointers are overwritten and batches are appended. After false, buffers already
// created remain in the members until release().
bool PreviewMesh::build(const PlacedMesh& placed, const TextureTable& table, std::string_view modelDirectory) {
    const Mod2Mesh& mesh = *placed.mesh;
    std::vector<SubmeshPlan> plans(mesh.submeshes.size());
    // Each call writes its own element of a vector that is already full size, so parallel calls do
    // not collide.
    const auto plan = [&](std::size_t i) { plans[i] = planSubmesh(mesh.submeshes[i]); };
    std::uint64_t primitives = 0;
    for (const Mod2Submesh& submesh : mesh.submeshes)
        primitives += submesh.primitives.size();
    if (primitives >= kParallelPrimitives)
        d3dx::parallelFor(plans.size(), plan);
    else
        for (std::size_t i = 0; i < plans.size(); ++i)
            plan(i);
    std::uint64_t triangles = 0, lines = 0, points = 0;
    for (const SubmeshPlan& submeshPlan : plans) {
        triangles += submeshPlan.triangles;
        lines += submeshPlan.lines;
        points += submeshPlan.points;
    }
    // The counts are stored as signed 32-bit numbers, so the 64-bit sums are tested before the
    // casts.
    constexpr std::uint64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
    if (triangles > kMaxCount || lines > kMaxCount || points > kMaxCount)
        return false;
    triangleCount_ = static_cast<std::int32_t>(triangles);
    lineCount_ = static_cast<std::int32_t>(lines);
    pointCount_ = static_cast<std::int32_t>(points);

    std::uint8_t* triangleData = nullptr;
    std::uint8_t* lineData = nullptr;
    std::uint8_t* pointData = nullptr;
    // Comes before the layout, so a failure here returns with no batch appended. The length check
    // also keeps the vertex totals within the layout's 32-bit counters.
    if (!lockedBuffer(device_, triangles * 3, sizeof(PreviewVertexTextured), kTexturedVertexFormat,
                      &triangleBuffer_, &triangleData) ||
        !lockedBuffer(device_, lines * 2, sizeof(PreviewVertexPlain), kPlainVertexFormat, &lineBuffer_,
                      &lineData) ||
        !lockedBuffer(device_, points, sizeof(PreviewVertexPlain), kPlainVertexFormat, &pointBuffer_,
                      &pointData))
        return false;

    // plans[i] belongs to submesh i. The layout's runs point into plans, so the vector must not
    // change until the writing is done.
    BatchLayout layout(placed, device_, batches_);
    for (std::size_t i = 0; i < mesh.submeshes.size(); ++i)
        layout.addSubmesh(mesh.submeshes[i], plans[i], table, modelDirectory);
    const VertexWriter writer(reinterpret_cast<PreviewVertexTextured*>(triangleData),
                              reinterpret_cast<PreviewVertexPlain*>(lineData),
                              reinterpret_cast<PreviewVertexPlain*>(pointData));
    const auto writeRun = [&](std::size_t i) { writer.write(layout.runs[i]); };
    if (triangles * 3 + lines * 2 + points >= kParallelVertices)
        d3dx::parallelFor(layout.runs.size(), writeRun);
    else
        for (std::size_t i = 0; i < layout.runs.size(); ++i)
            writeRun(i);

    // Unlocking ends the use of the data pointers, so all runs must be finished by now. Buffers
    // for empty kinds are null.
    for (d3d::VertexBuffer* buffer : {triangleBuffer_, lineBuffer_, pointBuffer_})
        if (buffer)
            buffer->unlock();
    return true;
}

// The buffer pointers are cleared and the batches emptied, so a second call finds nothing to free.
void PreviewMesh::release() {
    for (d3d::VertexBuffer** buffer : {&triangleBuffer_, &lineBuffer_, &pointBuffer_})
        if (*buffer) {
            (*buffer)->release();
            *buffer = nullptr;
        }
    // Each batch with a texture holds one reference, which must be given back before the batches
    // are cleared.
    for (PreviewBatch& batch : batches_)
        if (batch.texture)
            batch.texture->release();
    batches_.clear();
}

// Textures are matched by address. A null replacement leaves the matching batches without a
// texture.
void PreviewMesh::replaceTexture(const d3d::Texture& old, d3d::Texture* now) {
    for (PreviewBatch& batch : batches_)
        if (batch.texture == &old) {
            // One reference is added for each batch, to match the one that batch gives up. Adding
            // before releasing keeps the texture alive if both are the same.
            if (now)
                now->addRef();
            batch.texture->release();
            batch.texture = now;
        }
}

// Follows the order in which the layout appended them: by submesh, then pass, then placement.
void PreviewMesh::draw() const {
    for (const PreviewBatch& batch : batches_)
        batch.draw(*this);
}

// Draws the triangles, then the lines, then the points of one batch. World matrix, culling,
// texture and filters stay set afterwards, so each batch sets what it needs itself; only the alpha
// states are switched back.
void PreviewBatch::draw(const PreviewMesh& mesh) const {
    d3d::Device& device = *mesh.device();
    device.setTransform(d3d::D3DTS_WORLD, world);
    device.setRenderState(d3d::D3DRS_CULLMODE, cullMode);
    if (mesh.triangleBuffer() && triangleCount != 0) {
        device.setTexture(0, texture);
        if (texture) {
            device.setTextureStageState(0, d3d::D3DTSS_MINFILTER, minFilter);
            device.setTextureStageState(0, d3d::D3DTSS_MAGFILTER, magFilter);
            device.setTextureStageState(0, d3d::D3DTSS_MIPFILTER, mipFilter);
        }
        // 1 cuts out pixels with alpha below 127. 2 drops only those below 8 and blends the rest.
        // Other values draw without test or blending.
        if (transparency == 1 || transparency == 2) {
            device.setRenderState(d3d::D3DRS_ALPHAFUNC, d3d::D3DCMP_GREATEREQUAL);
            device.setRenderState(d3d::D3DRS_ALPHAREF, transparency == 1 ? 127 : 8);
            device.setRenderState(d3d::D3DRS_ALPHATESTENABLE, 1);
            if (transparency == 2)
                device.setRenderState(d3d::D3DRS_ALPHABLENDENABLE, 1);
        }
        device.setStreamSource(0, mesh.triangleBuffer(), sizeof(PreviewVertexTextured));
        // For fixed vertex processing the format code takes the place of a shader handle. It must
        // describe the same structure whose size was given as the stride.
        device.setVertexShader(kTexturedVertexFormat);
        device.drawPrimitive(d3d::D3DPT_TRIANGLELIST, firstTriangleVertex, triangleCount);
        // Switched off at once, so that the lines and points below and the next batch are not
        // blended or tested.
        if (transparency == 2)
            device.setRenderState(d3d::D3DRS_ALPHABLENDENABLE, 0);
        if (transparency == 1 || transparency == 2)
            device.setRenderState(d3d::D3DRS_ALPHATESTENABLE, 0);
    }
    if (mesh.lineBuffer() && lineCount != 0) {
        // Plain vertices carry no texture coordinates, so the triangles' texture must be unbound
        // first.
        device.setTexture(0, nullptr);
        device.setStreamSource(0, mesh.lineBuffer(), sizeof(PreviewVertexPlain));
        device.setVertexShader(kPlainVertexFormat);
        device.drawPrimitive(d3d::D3DPT_LINELIST, firstLineVertex, lineCount);
    }
    if (mesh.pointBuffer() && pointCount != 0) {
        device.setTexture(0, nullptr);
        device.setStreamSource(0, mesh.pointBuffer(), sizeof(PreviewVertexPlain));
        device.setVertexShader(kPlainVertexFormat);
        device.drawPrimitive(d3d::D3DPT_POINTLIST, firstPointVertex, pointCount);
    }
}

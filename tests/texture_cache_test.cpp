/*
 * Tests how the texture cache shares, remembers and drops textures, using small pictures written
 * to a temporary folder. A test writes a file, acquires an entry for it into a preview batch and
 * then looks at the batch, the cache size and the texture's reference count. The cache and each
 * batch hold references of their own, so clearing the cache leaves the batches' textures alive.
 */
#include "editor/render/preview_mesh.h"
#include "editor/render/texture_cache.h"
#include "platform/win/native_path.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// References held on a texture, read without changing them.
unsigned long holders(d3d::Texture* texture) {
    // addRef returns the count including the new reference, so one is taken off, and release
    // restores the count.
    const unsigned long count = texture->addRef() - 1;
    texture->release();
    return count;
}

// Each test gets a fresh folder, an empty cache and four batches to acquire into.
class TextureCacheTest : public testing::Test {
protected:
    // A successful acquire leaves the batch with its own reference, which must be released here;
    // clearing the cache gives up only the cache's references.
    ~TextureCacheTest() override {
        for (PreviewBatch& batch : batches)
            if (batch.texture)
                batch.texture->release();
        cache.clear();
    }

    // Returns the path as win::fromNative spells it, the form the entries are given.
    std::string write(const std::string& name, const std::string& content) {
        return win::fromNative(dir.write(name, content).string());
    }
    TextureEntry entry(std::string file, std::int32_t transparency = 0) {
        TextureEntry e;
        e.file = std::move(file);
        e.transparency = transparency;
        // The magnifying filter differs from the other two, so a mix-up with either would show in
        // the batch.
        e.minFilter = 2;
        e.magFilter = 1;
        e.mipFilter = 2;
        // Magenta, the same colour as the solid picture in the colour key test.
        e.transColour = 0xFF00FF;
        return e;
    }

    TempDir dir;
    TextureCache cache;
    PreviewBatch batches[4];
};

// Names are compared with ASCII case folded, and nothing else: another spelling of the same path is
// another entry.
TEST_F(TextureCacheTest, SharesOneTextureByCaseInsensitiveName) {
    const std::string path = write("0012.png", picture_files::pngRgba(picture_files::pattern(4, 4, false)));
    // "0012.png" has 8 characters, so substr leaves the folder with its separator, and only the
    // case of the extension differs.
    const std::string upper = path.substr(0, path.size() - 8) + "0012.PNG";
    // Names the same file through an extra ".\" step, which the cache does not resolve.
    const std::string dotted = path.substr(0, path.size() - 8) + ".\\0012.png";
    EXPECT_TRUE(cache.acquire(entry(path), nullptr, &batches[0]));
    EXPECT_TRUE(cache.acquire(entry(upper), nullptr, &batches[1]));
    EXPECT_EQ(cache.size(), 1u);
    ASSERT_NE(batches[0].texture, nullptr);
    EXPECT_EQ(batches[0].texture, batches[1].texture);
    EXPECT_EQ(holders(batches[0].texture), 3u); // the cache and both batches
    EXPECT_TRUE(cache.acquire(entry(dotted), nullptr, &batches[2]));
    // The shared entry and the dotted one.
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_NE(batches[2].texture, batches[0].texture);
    // The batch takes the entry's filters and transparency.
    EXPECT_EQ(batches[0].minFilter, 2u);
    EXPECT_EQ(batches[0].magFilter, 1u);
    EXPECT_EQ(batches[0].mipFilter, 2u);
}

TEST_F(TextureCacheTest, AMissingFileFailsOnceAndIsNotTriedAgainUntilCleared) {
    const std::string path = win::fromNative((dir.path() / "0007.dds").string());
    EXPECT_FALSE(cache.acquire(entry(path, 2), nullptr, &batches[0]));
    EXPECT_EQ(batches[0].texture, nullptr);
    // Even a failed acquire hands the entry's transparency and filters to the batch; only the
    // texture stays null.
    EXPECT_EQ(batches[0].transparency, 2);
    EXPECT_EQ(batches[0].minFilter, 2u);
    // The file exists from here on, yet the next acquire still fails because the failure itself is
    // kept as the one entry. The picture is a PNG under a .dds name and loads after the clear, so
    // the extension does not decide its format.
    write("0007.dds", picture_files::pngRgba(picture_files::pattern(2, 2, false)));
    EXPECT_FALSE(cache.acquire(entry(path), nullptr, nullptr));
    EXPECT_EQ(cache.size(), 1u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_TRUE(cache.acquire(entry(path), nullptr, nullptr));
}

TEST_F(TextureCacheTest, AfterClearAChangedFileIsReadAnew) {
    const std::string path = write("bild.png", picture_files::pngRgba(picture_files::pattern(2, 2, false)));
    ASSERT_TRUE(cache.acquire(entry(path), nullptr, &batches[0]));
    write("bild.png", picture_files::pngRgba(picture_files::pattern(8, 4, false)));
    ASSERT_TRUE(cache.acquire(entry(path), nullptr, &batches[1]));
    // The file is 8 wide by now, but the cached 2-wide texture is handed out.
    EXPECT_EQ(batches[1].texture->levelWidth(0), 2u);
    cache.clear();
    // Three held it before the clear: the cache and two batches.
    EXPECT_EQ(holders(batches[0].texture), 2u); // the batches keep theirs
    ASSERT_TRUE(cache.acquire(entry(path), nullptr, &batches[2]));
    EXPECT_EQ(batches[2].texture->levelWidth(0), 8u);
}

TEST_F(TextureCacheTest, WithoutAFileOrABatch) {
    TextureEntry none = entry("");
    // The entry now has no file name at all, which fails without adding an entry to the cache.
    none.file.reset();
    // entry() sets this filter to 2, so a 7 that survives proves the batch was not written to.
    batches[0].minFilter = 7;
    EXPECT_FALSE(cache.acquire(none, nullptr, &batches[0]));
    EXPECT_EQ(batches[0].minFilter, 7u); // untouched
    EXPECT_EQ(cache.size(), 0u);
    const std::string path = write("a.png", picture_files::pngRgba(picture_files::pattern(2, 2, false)));
    // Without a batch the texture is still loaded and cached.
    EXPECT_TRUE(cache.acquire(entry(path), nullptr, nullptr));
    EXPECT_EQ(cache.size(), 1u);
}

// A BMP of a transparent entry goes through the colour key (case-insensitive extension); an opaque
// entry's BMP and a transparent entry's PNG go through the picture decoders, which know no key.
TEST_F(TextureCacheTest, ColourKeyOnlyForTransparentBmp) {
    const d3dx::Image magenta = picture_files::solid(2, 2, 255, 0, 255);
    const std::string bmp = write("Dach.BMP", picture_files::bmp24(magenta));
    const std::string png = write("Dach.png", picture_files::pngRgba(magenta));
    struct Case {
        std::string file;
        std::int32_t transparency;
        bool keyed;
    };
    const Case cases[] = {{bmp, 1, true}, {bmp, 2, true}, {bmp, 0, false}, {png, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.transparency));
        // Entries are found by name whatever their transparency, so without this the later BMP
        // rows would get the texture of the first.
        cache.clear();
        PreviewBatch batch;
        ASSERT_TRUE(cache.acquire(entry(c.file, c.transparency), nullptr, &batch));
        d3d::Texture* texture = batch.texture;
        // A8R8G8B8 stores a pixel as blue, green, red, alpha, so byte 3 is the first pixel's
        // alpha; 0 means the key made it transparent. The format is checked first because byte 3
        // is alpha only there.
        const bool transparent = texture->format() == d3d::D3DFMT_A8R8G8B8 && texture->levelBytes(0)[3] == 0;
        EXPECT_EQ(transparent, c.keyed);
        // This batch is local, so the fixture's destructor does not release its reference.
        texture->release();
    }
}

} // namespace

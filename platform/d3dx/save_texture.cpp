/*
 * Builds the whole DDS file in memory before handing it to the atomic write, so running out of
 * memory while encoding touches no file.
 */
#include "platform/d3dx/save_texture.h"
#include "platform/d3dx/dds_file.h"
#include "platform/win/file_system.h"
#include <new>

namespace d3dx {

d3d::HRESULT saveTextureToFile(std::string_view path, ImageFileFormat fileFormat, d3d::Texture* texture,
                               const void*) {
    if (!texture || fileFormat != D3DXIFF_DDS)
        return d3d::D3DERR_INVALIDCALL;
    try {
        const std::vector<std::uint8_t> file = writeDds(*texture);
        return win::writeFileAtomic(path, file.data(), file.size()) ? d3d::S_OK : d3d::E_FAIL;
    } catch (const std::bad_alloc&) {
        // Only a failed allocation is translated here; other exceptions reach the caller.
        return d3d::E_OUTOFMEMORY;
    }
}

} // namespace d3dx

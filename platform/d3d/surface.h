#pragma once
#include "platform/d3d/d3d_types.h"
#include "platform/d3d/texture.h"

namespace d3d {

// A surface as far as the programs use one: its description.
class Surface : public Unknown {
public:
    explicit Surface(const SurfaceDesc& desc) : desc_(desc) {}
    HRESULT getDesc(SurfaceDesc* desc) const {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = desc_;
        return S_OK;
    }

private:
    ~Surface() override = default;
    SurfaceDesc desc_;
};

} // namespace d3d

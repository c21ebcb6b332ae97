// Feeds arbitrary floats to the raw-mesh conversion (weld, grid, quantisation)
// and re-reads the compact mesh it builds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "q_debug.h"
#include "q_memory.h"

static void collmesh_BuildFuzzSink(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static bool s_bInit = [] {
        q_Init();
        q_SetDebugSink(collmesh_BuildFuzzSink);
        return true;
    }();
    (void)s_bInit;
    // A triangle takes three 12-byte vertices, so 80 input bytes give two triangles and the last 8
    // go unused.
    const size_t NTris = Size / 36;
    if (NTris > 4096)
        return 0;
    std::vector<vector3> Verts(3 * NTris);
    for (size_t i = 0; i < 3 * NTris; i++)
        std::memcpy(&Verts[i], pData + 12 * i, 12);
    // At least one element, so that data() points at real storage even when the input holds no
    // triangle.
    std::vector<u8> Surfaces(NTris ? NTris : 1, 1);
    collmesh Mesh;
    if (!Mesh.Build(Verts.data(), static_cast<s32>(NTris), Surfaces.data(), "fuzz"))
        return 0;
    std::vector<u16> Marks(COLLMESH_MAX_TRIANGLES, 0xFFFF);
    s32 Met = 0;
    Mesh.Walk(Mesh.GetBBox(), 1, Marks.data(), [&Met](s32, const vector3*, const bbox&) { Met++; });
    // Marks start at 0xFFFF and the walk stamps 1, so a triangle may be met once at most; a higher
    // total means the marking failed.
    if (Met > Mesh.GetTriCount())
        __builtin_trap();
    // The low two bits of the size pick the layout: 37 bytes relayout to 2001, 39 to 2000, even
    // sizes skip it.
    if (Size & 1)
        Mesh.Relayout(Size & 2 ? 2000 : 2001, Surfaces.data());
    return 0;
}

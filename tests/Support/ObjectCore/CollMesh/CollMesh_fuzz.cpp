// Feeds arbitrary bytes to the collision mesh reader (every compact version
// and the raw layout, which is compacted on load), then walks what it
// accepted and reads every triangle.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_reader.h"

static void collmesh_FuzzSink(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static bool s_bInit = [] {
        q_Init();
        q_SetDebugSink(collmesh_FuzzSink);
        return true;
    }();
    (void)s_bInit;
    if (Size > (1 << 21))
        return 0;
    collmesh Mesh;
    qreader In(pData, Size);
    if (!Mesh.Load(In, "fuzz"))
        return 0;
    static std::vector<u16> s_Marks(COLLMESH_MAX_TRIANGLES, 0xFFFF);
    u16 Stamp = 1;
    bbox Box = Mesh.GetBBox();
    Mesh.Walk(Box, Stamp++, s_Marks.data(), [](s32, const vector3*, const bbox&) {});
    bbox Part(Box.Min, Box.GetCenter());
    Mesh.Walk(Part, 0, s_Marks.data(), [](s32, const vector3*, const bbox&) {});
    for (s32 t = 0; t < Mesh.GetTriCount(); t++)
    {
        vector3 V[3];
        bbox TriBox;
        Mesh.GetTriVertsAndBBox(t, V, &TriBox);
        Mesh.GetTriSurface(t);
    }
    Mesh.EstimatePackedBytes();
    return 0;
}

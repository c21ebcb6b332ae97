// The geometry and tree-leaf readers on any input: refuse or read without touching memory
// outside the input; a geometry they read answers its element queries.
#include <cstddef>
#include <cstdint>

#include "Support/Geometry/Geom.h"
#include "Support/Geometry/TreeLeaf.h"
#include "Support/ResourceMgr/ResourceMgr.h"
#include "q_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static bool s_bInit = false;
    if (!s_bInit)
    {
        s_bInit = true;
        g_RscMgr.Init();
    }
    {
        qreader In(pData, Size);
        rigid_geom G;
        if (G.Read(In, "fuzz/fuzz.rgeom"))
        {
            geom_element E;
            for (s32 Shift = 0; Shift <= 48; Shift += 8)
                for (s32 s = 0; s < static_cast<s32>(G.m_Streams.size()); ++s)
                    (void)G.GetElement(Shift, s, E);
            (void)G.FindSubMesh("UNKNOWN");
        }
    }
    {
        qreader In(pData, Size);
        npc_geom G;
        (void)G.Read(In, "fuzz/fuzz.npcgeom");
    }
    {
        qreader In(pData, Size);
        treeleaf Tree;
        if (Tree.Read(In, "fuzz/fuzz.tree", 0.5f) && Tree.LeafCount > 0)
            (void)Tree.GetIndices()[Tree.LeafCount * 12 - 1];
    }
    return 0;
}

// The geometry and tree-leaf readers on any input: refuse or read without touching memory
// outside the input; a geometry they read answers its element queries.
#include <cstddef>
#include <cstdint>

#include <vector>

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/Skin.h"
#include "Support/Render/Geometry/TreeLeaf.h"
#include "q_matrix.h"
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
        if (G.Read(In, "fuzz/fuzz.npcgeom"))
        {
            // Skin every part with a pose of four bones (bones past them use the identity).
            matrix4 Pose[4];
            for (matrix4& M : Pose)
                M.Identity();
            std::vector<u8> Out;
            for (const npc_part_skin& S : G.m_Skin)
            {
                Out.assign(static_cast<size_t>(S.VertexCount) * static_cast<size_t>(SKIN_OUT_BASE + 8 * S.TexPairs), 0);
                if (!S.Weighted.empty())
                {
                    skin_WeightedScalar(S, Pose, 4, 0, 0, Out.data());
                    skin_WeightedVector(S, Pose, 4, 0, 0, Out.data());
                    if (skin_HasVector())
                        skin_WeightedSSE(S, Pose, 4, 0, 0, Out.data());
                }
                else if (!S.Single.empty())
                    skin_Single(S, Pose, 4, 0, 0, Out.data());
            }
        }
    }
    {
        qreader In(pData, Size);
        treeleaf Tree;
        if (Tree.Read(In, "fuzz/fuzz.tree", 0.5f) && Tree.LeafCount > 0)
            (void)Tree.GetIndices()[Tree.LeafCount * 12 - 1];
    }
    return 0;
}

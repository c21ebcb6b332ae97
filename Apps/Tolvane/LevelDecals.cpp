// Decals laid by the level's "Decal_<picture>" markers.
#include "Apps/Tolvane/LevelDecals.h"

#include <cstring>

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "q_debug.h"

namespace
{
constexpr s32 LEVELDECAL_MAX = 16;            // the pool's other 48 stay for the game's own decals
constexpr f32 LEVELDECAL_DEFAULT_HALF = 50.0f;
constexpr f32 LEVELDECAL_DEPTH = 200.0f;       // how far below the marker the ground may lie
constexpr s32 LEVELDECAL_NAME_MAX = 48;
const char s_LevelDecalPrefix[] = "Decal_";

// Only the first s_nLevelDecals entries hold handles; leveldecals_Show and leveldecals_Free read
// no further.
s32 s_LevelDecals[LEVELDECAL_MAX];
s32 s_nLevelDecals = 0;
} // namespace

qbool leveldecals_PictureOf(const char* pMarkerName, char* pOut, s32 OutSize)
{
    // The terminator is left out of the length, so the comparison covers just the six characters
    // of the prefix, case included.
    const size_t Prefix = sizeof(s_LevelDecalPrefix) - 1;
    if (!pMarkerName || !pOut || OutSize <= 0 || std::strncmp(pMarkerName, s_LevelDecalPrefix, Prefix) != 0)
        return FALSE;
    const char* pPicture = pMarkerName + Prefix;
    s32 n = 0;
    for (; pPicture[n]; n++)
    {
        const char c = pPicture[n];
        // No dot or slash passes, so a marker name cannot add a folder or a second extension to
        // the path leveldecals_Place builds.
        const bool bOk = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!bOk || n >= LEVELDECAL_NAME_MAX)
            return FALSE;
    }
    // The suffix takes 6 bytes with its terminator: "Scorch" needs 12. The longest picture name,
    // 48 characters, needs 54 of the 56 that leveldecals_Place provides.
    if (n == 0 || n + 6 > OutSize)
        return FALSE;
    std::memcpy(pOut, pPicture, size_t(n));
    std::memcpy(pOut + n, ".qbmp", 6);
    return TRUE;
}

s32 leveldecals_Place()
{
    // Handles of an earlier placement are released first; refilling the table over them would lose
    // them.
    leveldecals_Free();
    // EndTypeLoop needs this value, so the loop body leaves through break or continue, never
    // return.
    const s32 Depth = g_ObjMgr.StartTypeLoop(MARKER_TYPE_ID);
    for (guid g = g_ObjMgr.GetNextGuidInTypeLoop(); g; g = g_ObjMgr.GetNextGuidInTypeLoop())
    {
        object* p = g_ObjMgr.LockObject(g);
        char Picture[LEVELDECAL_NAME_MAX + 8];
        if (!p || !leveldecals_PictureOf(p->GetName(), Picture, sizeof(Picture)))
            continue;
        if (s_nLevelDecals >= LEVELDECAL_MAX)
        {
            q_DebugMsg("leveldecals_Place: more than %d decal markers; \"%s\" is skipped\n", LEVELDECAL_MAX,
                       p->GetName());
            continue;
        }
        const vector3 Centre = p->GetPosition();
        const bbox& Box = p->GetBBox();
        f32 HalfX = 0.5f * (Box.Max.x - Box.Min.x), HalfZ = 0.5f * (Box.Max.z - Box.Min.z);
        // One side below 1, or not a number, resets both: a 300 by 0.5 box becomes 100 by 100.
        if (!(HalfX >= 1.0f && HalfZ >= 1.0f))
            HalfX = HalfZ = LEVELDECAL_DEFAULT_HALF;
        const f32 y = Centre.y;
        // Corners turning so that the projection runs downwards.
        const vector3 C[4] = {vector3(Centre.x - HalfX, y, Centre.z - HalfZ), vector3(Centre.x - HalfX, y, Centre.z + HalfZ),
                              vector3(Centre.x + HalfX, y, Centre.z + HalfZ), vector3(Centre.x + HalfX, y, Centre.z - HalfZ)};
        s32 Handle = g_DecalMgr.CreateDecal(DECAL_BLEND_MULTIPLY, -1.0f);
        if (Handle < 0)
            break;
        rhandle Texture;
        g_RscMgr.SetRHandleName(&Texture, g_RscMgr.MakePath(Picture, "Decals"));
        if (!g_DecalMgr.UpdateDecal(Handle, C, LEVELDECAL_DEPTH, Texture, qcolor(255, 255, 255, 255), FALSE))
        {
            // The handle is not in the table yet, so leveldecals_Free would never reach it.
            g_DecalMgr.FreeDecal(Handle);
            continue;
        }
        s_LevelDecals[s_nLevelDecals++] = Handle;
    }
    g_ObjMgr.EndTypeLoop(Depth);
    return s_nLevelDecals;
}

void leveldecals_Show()
{
    for (s32 i = 0; i < s_nLevelDecals; i++)
        g_DecalMgr.ShowDecal(s_LevelDecals[i]);
}

void leveldecals_Free()
{
    for (s32 i = 0; i < s_nLevelDecals; i++)
        g_DecalMgr.FreeDecal(s_LevelDecals[i]);
    // With the count at zero a repeated call frees nothing twice, and leveldecals_Show draws
    // nothing.
    s_nLevelDecals = 0;
}

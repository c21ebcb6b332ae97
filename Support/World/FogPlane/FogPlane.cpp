// fog_plane (type 57): construction, the layer animation, the corners and base
// UVs taken from the wall, level data and the editor properties. The drawing
// is in FogPlaneRender.cpp.
#include "Support/World/FogPlane/FogPlane.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_context.h"
#include "q_plus.h"
#include "q_string.h"

#include <cmath>

// Keeps the four corners and per-layer texture coordinates of a wall drawn as two-layered fog.
// Wall geometry and tile counts go through SyncFromWall into corners and base UVs; each logic step
// then adds a time-based offset to the base UVs and stores the sums as the current ones. Level
// data and editor properties fill the same fields, through tables that pair each name with a
// member, so reading and writing share one spelling. The lists of enum names are shared by all
// living fog planes and go with the last of them.
OBJECT_DESC(s_FogPlaneDesc, FOG_PLANE_TYPE_ID, "FogPlane", fog_plane, 0x8, TRUE);

namespace
{
// Raised in the constructor and lowered in the destructor; reaching zero frees the shared lists
// below.
s32 s_FogPlaneLiving = 0;
qarray<qstring>* s_pFogPlaneLayerBlends = nullptr;
qarray<qstring>* s_pFogPlaneFinalBlends = nullptr;
qarray<qstring>* s_pFogPlaneAnimModes[FOG_PLANE_LAYERS] = {nullptr, nullptr};

// Takes the pointer by reference so that the first call fills the static itself. Later calls
// return that list and ignore Names; after fogplane_FreeChoices the null pointer makes the next
// call build it again.
const qarray<qstring>& fogplane_Choices(qarray<qstring>*& p, std::initializer_list<const char*> Names)
{
    if (!p)
    {
        p = new qarray<qstring>;
        for (const char* n : Names)
            p->Append(qstring(n));
    }
    return *p;
}

void fogplane_FreeChoices()
{
    delete s_pFogPlaneLayerBlends;
    delete s_pFogPlaneFinalBlends;
    // The nulls matter: a fog plane made later would otherwise get a deleted list from
    // fogplane_Choices.
    s_pFogPlaneLayerBlends = s_pFogPlaneFinalBlends = nullptr;
    for (qarray<qstring>*& p : s_pFogPlaneAnimModes)
    {
        delete p;
        p = nullptr;
    }
}

// Corner order used throughout: u is 0 at corners 0 and 1, v is 1 at corners 1 and 2. SyncFromWall
// writes the tiled UVs in this same order.
const fog_plane_uv s_FogPlaneCornerUV[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// Wall property names after whose write the corners follow the wall.
const char* const s_FogPlaneGeometryProps[] = {
    "Rotation\\X", "Rotation\\Z", "Rotation\\Y", "Rotation", "Vert 0",     "Vert 1",     "Vert 2",     "Vert 3",    "Scale",
    "Scale\\X",    "Scale\\Y",    "Scale\\Z",    "WorldBBox", "Position\\X", "Position\\Y", "Position\\Z", "Position"};

// The float fields of a layer, in level-data order, with their key suffixes.
struct fogplane_float_key
{
    const char* pKey;
    // Points at the whole per-layer array, so a use has to add the layer index:
    // (this->*pField)[l].
    f32 (fog_plane::*pField)[FOG_PLANE_LAYERS];
};
// These suffixes are part of the stored keys, such as "Layer0_UTile". Renaming one makes existing
// level data silently keep the field's old value, because an absent key is no error.
const fogplane_float_key s_FogPlaneFloatKeys[8] = {
    {"UTile", &fog_plane::m_UTile},     {"VTile", &fog_plane::m_VTile}, {"UScroll", &fog_plane::m_UScroll},
    {"VScroll", &fog_plane::m_VScroll}, {"UAmp", &fog_plane::m_UAmp},   {"VAmp", &fog_plane::m_VAmp},
    {"UFreq", &fog_plane::m_UFreq},     {"VFreq", &fog_plane::m_VFreq}};

// The editor's per-layer entries after "Layer %d\".
struct fogplane_layer_prop
{
    const char* pName;
    f32 (fog_plane::*pField)[FOG_PLANE_LAYERS];
    bool bTile; // any numeric kind, then the corners follow the wall
};
const fogplane_layer_prop s_FogPlaneLayerProps[8] = {
    {"U Tile", &fog_plane::m_UTile, true},
    {"V Tile", &fog_plane::m_VTile, true},
    {"Linear U Speed", &fog_plane::m_UScroll, false},
    {"Linear V Speed", &fog_plane::m_VScroll, false},
    {"Wave U Amp", &fog_plane::m_UAmp, false},
    {"Wave U Freq", &fog_plane::m_UFreq, false},
    {"Wave V Amp", &fog_plane::m_VAmp, false},
    {"Wave V Freq", &fog_plane::m_VFreq, false}};

// "Layer 1\<rest>" or "Layer 2\<rest>": the layer index and the rest, or -1.
s32 fogplane_LayerOf(const char* pName, const char** ppRest)
{
    // The tests run left to right and stop at the first mismatch, so a short name is never read
    // past its end: "Layer " fails on its terminator at index 6 before index 7 is looked at.
    if (q_strncmp(pName, "Layer ", 6) != 0 || (pName[6] != '1' && pName[6] != '2') || pName[7] != '\\')
        return -1;
    *ppRest = pName + 8;
    // Property names count layers from 1, the arrays and level-data keys from 0: "Layer 2\U Tile"
    // gives 1 and the rest "U Tile".
    return pName[6] - '1';
}

struct fogplane_texture_prop
{
    const char* pName;
    rhandle fog_plane::*pHandle;
    s32 Layer; // -1: the mask
};
// A member pointer can't name one element of an array, so the fog textures carry a null handle
// pointer and are found by their layer.
const fogplane_texture_prop s_FogPlaneTextureProps[3] = {
    {"Mask Texture", &fog_plane::m_MaskTexture, -1}, {"Fog Texture 1", nullptr, 0}, {"Fog Texture 2", nullptr, 1}};

rhandle& fogplane_Handle(fog_plane& P, const fogplane_texture_prop& T)
{
    // Layer must be tested first, as pHandle is null for the fog layers.
    return T.Layer < 0 ? P.*T.pHandle : P.m_FogTexture[T.Layer];
}

// Level-data names are turned into a path under the data root here; SetProperty hands its text to
// the handle unchanged.
void fogplane_Bind(rhandle& H, const char* pName)
{
    const qstring Path = g_RscMgr.MakePath(pName, nullptr);
    g_RscMgr.SetRHandleName(&H, Path.Get());
}
} // namespace

s32 fog_plane_LivingCount() { return s_FogPlaneLiving; }

fog_plane::fog_plane()
{
    // A flat 100 x 100 square at height 0, the same extent OnInit gives the wall.
    static const vector3 s_Corners[4] = {vector3(-50, 0, 50), vector3(-50, 0, -50), vector3(50, 0, -50),
                                         vector3(50, 0, 50)};
    for (s32 i = 0; i < 4; i++)
    {
        m_Vert[i] = s_Corners[i];
        m_MaskUV[i] = s_FogPlaneCornerUV[i];
        // Current UVs start equal to the base ones, so they are valid before the first Animate.
        for (s32 l = 0; l < FOG_PLANE_LAYERS; l++)
            m_BaseUV[l][i] = m_UV[l][i] = s_FogPlaneCornerUV[i];
    }
    s_FogPlaneLiving++;
}

fog_plane::~fog_plane()
{
    g_RscMgr.ReleaseRHandle(&m_MaskTexture);
    for (rhandle& H : m_FogTexture)
        g_RscMgr.ReleaseRHandle(&H);
    // The count drops before the test, so the last living plane frees the lists.
    if (--s_FogPlaneLiving == 0)
        fogplane_FreeChoices();
}

void fog_plane::OnInit()
{
    // A 100 x 100 wall that blocks nothing.
    Setup(vector3(100, 100, 1), vector3(0, 0, 0), radian3(0, 0, 0), FALSE, FALSE, FALSE, FALSE, FALSE, FALSE);
    m_FlagsC |= OBJECT_FLAG_C_SAVE; // kept in save states
}

// Must run after a change of wall geometry or tile counts. It leaves m_UV alone; the next Animate
// carries the new base UVs over.
void fog_plane::SyncFromWall()
{
    // Comes first because the copy below reads m_Corners.
    UpdateGeometry();
    // Picks four of the wall's corners, in the order of s_FogPlaneCornerUV. Reordering them would
    // turn or mirror the textures on the plane.
    static const s32 s_Face[4] = {0, 4, 6, 2};
    for (s32 i = 0; i < 4; i++)
        m_Vert[i] = m_Corners[s_Face[i]];
    for (s32 l = 0; l < FOG_PLANE_LAYERS; l++)
    {
        // With a U tile of 3 and a V tile of 2 the corners get (0,0), (0,2), (3,2) and (3,0), so
        // the layer spans three textures by two.
        m_BaseUV[l][0] = {0.0f, 0.0f};
        m_BaseUV[l][1] = {0.0f, m_VTile[l]};
        m_BaseUV[l][2] = {m_UTile[l], m_VTile[l]};
        m_BaseUV[l][3] = {m_UTile[l], 0.0f};
    }
}

fog_plane_uv fog_plane::LayerOffset(s32 l, f32 t) const
{
    // The offset grows with time and isn't wrapped: a U speed of 0.5 at t = 4 gives 2.0.
    if (m_AnimMode[l] == FOG_PLANE_ANIM_LINEAR)
        return {t * m_UScroll[l], t * m_VScroll[l]};
    // Frequencies are radians per unit of time. Sine for u and cosine for v put the offset at (0,
    // V amp) when t is 0; equal amplitudes and frequencies move the layer in a circle.
    if (m_AnimMode[l] == FOG_PLANE_ANIM_WAVE)
        return {std::sin(t * m_UFreq[l]) * m_UAmp[l], std::cos(t * m_VFreq[l]) * m_VAmp[l]};
    // Any other mode value keeps the layer still. Such values can arrive, since neither OnImport
    // nor SetProperty limits the mode.
    return {0.0f, 0.0f};
}

// Works from the base UVs and absolute time instead of adding to the last result, so skipped or
// uneven steps cause no drift.
void fog_plane::Animate(f32 t)
{
    for (s32 l = 0; l < FOG_PLANE_LAYERS; l++)
    {
        const fog_plane_uv d = LayerOffset(l, t);
        for (s32 i = 0; i < 4; i++)
            m_UV[l][i] = {m_BaseUV[l][i].u + d.u, m_BaseUV[l][i].v + d.v};
    }
}

void fog_plane::OnAdvanceLogic(f32)
{
    qcontext Scope("fog_plane::OnAdvanceLogic");
    // The step length is ignored; game time keeps planes with equal settings in phase.
    Animate(render_GetGameTime());
}

//------------------------------------------------------------------ level data

void fog_plane::OnExport(bin_out& Out)
{
    auto Name = [](const rhandle& H) {
        const char* p = g_RscMgr.GetRHandleName(&H);
        return p ? p : "";
    };
    Out.AddString("MaskTexture", Name(m_MaskTexture));
    Out.AddString("FogTextureA", Name(m_FogTexture[0]));
    Out.AddString("FogTextureB", Name(m_FogTexture[1]));
    for (s32 i = 0; i < 4; i++)
        Out.AddVector3(qfs("Vert%d", i), m_Vert[i]);
    for (s32 l = 0; l < FOG_PLANE_LAYERS; l++)
    {
        for (const fogplane_float_key& K : s_FogPlaneFloatKeys)
            Out.AddF32(qfs("Layer%d_%s", l, K.pKey), (this->*K.pField)[l]);
        Out.AddS32(qfs("Layer%d_AnimMode", l), m_AnimMode[l]);
    }
    Out.AddColor("Color", m_Color);
    // Written as 0 or 1, whatever bit the flag occupies.
    Out.AddS32("DoubleSided", (m_PlaneFlags & FOG_PLANE_DOUBLE_SIDED) ? 1 : 0);
    wall::OnExport(Out);
}

// Record keys, each optional (an absent key keeps the field): "MaskTexture",
// "FogTextureA", "FogTextureB" (s, names under the data root), "Vert0".."Vert3"
// (fff, world corners), per layer 0 and 1 "Layer%d_UTile", "_VTile",
// "_UScroll", "_VScroll", "_UAmp", "_VAmp", "_UFreq", "_VFreq" (f) and
// "Layer%d_AnimMode" (d), "Color" (dddd, R G B A), "DoubleSided" (d), then the
// wall's keys. The blend modes are not stored.
void fog_plane::OnImport(bin_in& In)
{
    qcontext Scope("fog_plane::OnImport");
    char Name[BININ_STRING_SIZE];
    // The keys must match those OnExport writes.
    const struct
    {
        const char* pKey;
        rhandle* pHandle;
    } Textures[3] = {{"MaskTexture", &m_MaskTexture}, {"FogTextureA", &m_FogTexture[0]},
                     {"FogTextureB", &m_FogTexture[1]}};
    for (const auto& T : Textures)
        if (In.GetString(T.pKey, Name, sizeof(Name)))
            fogplane_Bind(*T.pHandle, Name);
    for (s32 i = 0; i < 4; i++)
        In.GetVector3(qfs("Vert%d", i), m_Vert[i]);
    for (s32 l = 0; l < FOG_PLANE_LAYERS; l++)
    {
        for (const fogplane_float_key& K : s_FogPlaneFloatKeys)
            In.GetF32(qfs("Layer%d_%s", l, K.pKey), (this->*K.pField)[l]);
        In.GetS32(qfs("Layer%d_AnimMode", l), m_AnimMode[l]);
    }
    In.GetColor("Color", m_Color);
    s32 v = 0;
    // Sets or clears just this bit and keeps the other plane flags.
    if (In.GetS32("DoubleSided", v))
        m_PlaneFlags = v ? u8(m_PlaneFlags | FOG_PLANE_DOUBLE_SIDED) : u8(m_PlaneFlags & ~FOG_PLANE_DOUBLE_SIDED);
    wall::OnImport(In);
}

//------------------------------------------------------------------ editor properties

void fog_plane::EnumerateProperties(prop_enum& List)
{
    wall::EnumerateProperties(List);
    if (prop_IsSavedOnly())
        return; // nothing of the fog plane goes into save states
    const f32 Lo = PROP_FLOAT_MIN_NORMAL, Hi = PROP_FLOAT_MAX;
    for (const fogplane_texture_prop& T : s_FogPlaneTextureProps)
        List.AddResource(T.pName, 4, 0, 2);
    List.AddBool("Double Sided", 2);
    List.AddEnum("Layer Blend Mode", fogplane_Choices(s_pFogPlaneLayerBlends, {"Add", "Multiply"}), 2);
    // SetProperty limits the layer mode to 1 and the final mode to 2, matching two and three
    // names. A name added here needs its limit raised there.
    List.AddEnum("Final Blend Mode", fogplane_Choices(s_pFogPlaneFinalBlends, {"Add", "Multiply", "Transparent"}), 2);
    for (s32 l = 0; l < FOG_PLANE_LAYERS; l++)
    {
        // Numbers shown are l + 1, the form fogplane_LayerOf takes apart again.
        List.AddHeader(qfs("Layer %d", l + 1), 0x17, 0);
        List.AddEnum(qfs("Layer %d\\Anim Mode", l + 1), fogplane_Choices(s_pFogPlaneAnimModes[l], {"Linear", "Wave"}),
                     2);
        for (const fogplane_layer_prop& P : s_FogPlaneLayerProps)
            List.AddFloat(qfs("Layer %d\\%s", l + 1, P.pName), 2, Lo, Hi);
    }
}

// Tries the fog plane's own names first, then the wall's. An own name with the wrong kind of value
// returns FALSE with nothing changed and isn't passed on to the wall.
qbool fog_plane::SetProperty(const char* pName, const prop_query& Q)
{
    if (!pName)
        return FALSE;
    const bool bInt = Q.Kind == PROP_TYPE_INT, bEnum = Q.Kind == PROP_TYPE_ENUM, bFloat = Q.Kind == PROP_TYPE_FLOAT;
    for (const fogplane_texture_prop& T : s_FogPlaneTextureProps)
        if (q_strcmp(pName, T.pName) == 0)
        {
            if (Q.Kind != PROP_TYPE_STRING && Q.Kind != PROP_TYPE_RESOURCE)
                return FALSE;
            g_RscMgr.SetRHandleName(&fogplane_Handle(*this, T), Q.Data.Text);
            return TRUE;
        }
    if (q_strcmp(pName, "Double Sided") == 0)
    {
        if (Q.Kind != PROP_TYPE_BOOL)
            return FALSE;
        m_PlaneFlags = Q.Data.Bool ? u8(m_PlaneFlags | FOG_PLANE_DOUBLE_SIDED) : u8(m_PlaneFlags & ~FOG_PLANE_DOUBLE_SIDED);
        return TRUE;
    }
    if (q_strcmp(pName, "Layer Blend Mode") == 0 || q_strcmp(pName, "Final Blend Mode") == 0)
    {
        if (!bInt && !bEnum)
            return FALSE;
        // Negative values are taken as large ones: they become the last mode too.
        const u32 v = static_cast<u32>(Q.Data.Int);
        // The first letter tells the two names apart. A value of 5 is stored as 1 for the layers
        // or 2 for the final blend; -1 turns into 0xFFFFFFFF and ends the same way.
        if (pName[0] == 'L')
            m_LayerBlendMode = static_cast<s32>(v > 1 ? 1 : v);
        else
            m_FinalBlendMode = static_cast<s32>(v > 2 ? 2 : v);
        return TRUE;
    }
    const char* pRest = nullptr;
    const s32 l = fogplane_LayerOf(pName, &pRest);
    if (l >= 0)
    {
        if (q_strcmp(pRest, "Anim Mode") == 0)
        {
            if (!bInt && !bEnum)
                return FALSE;
            m_AnimMode[l] = Q.Data.Int;
            return TRUE;
        }
        for (const fogplane_layer_prop& P : s_FogPlaneLayerProps)
            if (q_strcmp(pRest, P.pName) == 0)
            {
                f32 v = 0.0f;
                // An integer 3 for "U Tile" becomes 3.0, while the same value for "Wave U Amp" is
                // refused before the field is touched.
                if (bFloat)
                    v = Q.Data.Float;
                else if (P.bTile && (bInt || bEnum))
                    v = static_cast<f32>(Q.Data.Int);
                else
                    return FALSE;
                (this->*P.pField)[l] = v;
                // Tile counts take effect only through the base UVs, so these must be rebuilt.
                // Speeds and waves need no such step, as LayerOffset reads them afresh.
                if (P.bTile)
                    SyncFromWall();
                return TRUE;
            }
    }
    // The wall takes the value before the corners are copied from it; the other order would copy
    // the old geometry. Names with a layer prefix but an unknown rest also end up here.
    const qbool bWall = wall::SetProperty(pName, Q);
    for (const char* p : s_FogPlaneGeometryProps)
        if (q_stricmp(pName, p) == 0)
        {
            // Runs whatever the wall returned, and once at most, as the loop ends at the first
            // match.
            SyncFromWall();
            break;
        }
    return bWall;
}

qbool fog_plane::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    for (const fogplane_texture_prop& T : s_FogPlaneTextureProps)
        if (q_strcmp(pName, T.pName) == 0)
        {
            // A handle without a name reads as an empty text, as in OnExport.
            const char* p = g_RscMgr.GetRHandleName(&fogplane_Handle(*this, T));
            pOut->SetText(PROP_TYPE_RESOURCE, p ? p : "");
            return TRUE;
        }
    if (q_strcmp(pName, "Double Sided") == 0)
    {
        pOut->SetBool((m_PlaneFlags & FOG_PLANE_DOUBLE_SIDED) ? TRUE : FALSE);
        return TRUE;
    }
    if (q_strcmp(pName, "Layer Blend Mode") == 0)
    {
        pOut->SetInt(m_LayerBlendMode);
        return TRUE;
    }
    if (q_strcmp(pName, "Final Blend Mode") == 0)
    {
        pOut->SetInt(m_FinalBlendMode);
        return TRUE;
    }
    const char* pRest = nullptr;
    const s32 l = fogplane_LayerOf(pName, &pRest);
    if (l >= 0)
    {
        if (q_strcmp(pRest, "Anim Mode") == 0)
        {
            pOut->SetInt(m_AnimMode[l]);
            return TRUE;
        }
        for (const fogplane_layer_prop& P : s_FogPlaneLayerProps)
            if (q_strcmp(pRest, P.pName) == 0)
            {
                pOut->SetFloat((this->*P.pField)[l]);
                return TRUE;
            }
    }
    // Names not matched above, unknown layer entries included, are left to the wall.
    return wall::GetProperty(pOut, pName);
}

// The effects run time's services of the placed effect object: the ".fxo"
// resource loader, the texture callbacks with their fallback picture, and the
// debug reload of every effect listed in "effects_resources.txt" (a typed-text
// resource list in the level folder: table "Resources", field "Name:s", one
// effect file per record, such as "Effects\Torch.fxo").

#include "Support/World/FXObject/FXObject.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_bitmap.h"
#include "q_context.h"
#include "q_memory.h"
#include "q_debug.h"
#include "q_plus.h"

#include <cstring>

namespace
{
// Definition name of a resource path: its file name cut at the first ".".
bool fxres_NameOfPath(const char* pPath, char* pOut, s32 OutSize)
{
    const char* pFile = pPath ? pPath : "";
    for (const char* p = pFile; *p; p++)
        if (*p == '/' || *p == '\\')
            pFile = p + 1;
    s32 n = 0;
    while (pFile[n] && pFile[n] != '.')
    {
        if (n >= OutSize - 1)
            return false;
        pOut[n] = pFile[n];
        n++;
    }
    pOut[n] = 0;
    return n > 0;
}

class fx_object_loader : public rsc_loader
{
public:
    fx_object_loader() : rsc_loader("FX", ".fxo") {}

    // The data is the loader itself: the definition lives in the run time under its name.
    void* Load(Q_FILE* pFile, const char* pPath) override
    {
        qcontext Scope("fx_object_loader::Load");
        char Name[FX_OBJECT_EFFECT_NAME_MAX + 1];
        if (!fxres_NameOfPath(pPath, Name, sizeof(Name)))
        {
            q_DebugMsg("fx_object_loader::Load: %s: no effect name of at most %d characters\n", pPath ? pPath : "",
                       FX_OBJECT_EFFECT_NAME_MAX);
            return nullptr;
        }
        if (g_FxMgr.FindDefinition(Name))
            return this;
        return g_FxMgr.LoadEffect(Name, pFile) ? this : nullptr;
    }

    void Unload(void*, const char* pName) override
    {
        char Name[FX_OBJECT_EFFECT_NAME_MAX + 1];
        if (fxres_NameOfPath(pName, Name, sizeof(Name)))
            g_FxMgr.UnloadEffect(Name);
    }
};

fx_object_loader s_FxObjectLoader;

// The built-in picture: a 16 x 16 checker of white and magenta, loud enough
// to show which effect lost its texture.
constexpr s32 FXRES_FALLBACK_SIZE = 16;
qbitmap* s_pFxFallback = nullptr;
} // namespace

qbitmap* fx_object_GetFallbackBitmap()
{
    if (s_pFxFallback)
        return s_pFxFallback;
    // Kept until shutdown: every definition that lost a texture points at it.
    qbitmap* p = new qbitmap;
    const s32 n = FXRES_FALLBACK_SIZE;
    p->Setup(QBM_FMT_32_ARGB_8888, n, n, TRUE, q_malloc(n * n * 4), FALSE, nullptr);
    for (s32 y = 0; y < n; y++)
        for (s32 x = 0; x < n; x++)
            p->SetPixelColor(((x / 4 + y / 4) & 1) ? qcolor(255, 0, 255, 255) : qcolor(255, 255, 255, 255), x, y);
    vram_Register(p);
    s_pFxFallback = p;
    return p;
}

s32 fx_object_LoadEffectBitmap(const char* pName, qbitmap** ppBitmap)
{
    qcontext Scope("fx_object_LoadEffectBitmap");
    if (!ppBitmap)
        return 0;
    *ppBitmap = nullptr;
    qbitmap* pBitmap = nullptr;
    if (pName && pName[0] && g_RscMgr.IsInitialised())
    {
        // The name comes from the effect file: it stays inside "Effects" and must name a bitmap.
        const qstring Path = g_RscMgr.MakePath(pName, "Effects");
        if (!Path.IsEmpty() && g_RscMgr.Load(Path.Get()))
        {
            rhandle h;
            g_RscMgr.SetRHandleName(&h, Path.Get());
            const rsc_entry* pEntry = g_RscMgr.GetEntry(h.GetIndex());
            if (pEntry && pEntry->pLoader && q_strcmp(pEntry->pLoader->m_pType, "Bitmap") == 0)
            {
                pBitmap = static_cast<qbitmap*>(g_RscMgr.LockRHandle(&h));
                g_RscMgr.UnlockRHandle(&h);
            }
            else if (pEntry && pEntry->State == RSC_STATE_LOADED)
                g_RscMgr.Unload(Path.Get()); // not a bitmap: give the explicit load back
            g_RscMgr.ReleaseRHandle(&h);
        }
    }
    if (!pBitmap)
    {
        q_DebugMsg("!!!! COULD NOT LOAD EFFECT QBMP %s\n", pName ? pName : "");
        pBitmap = fx_object_GetFallbackBitmap();
    }
    *ppBitmap = pBitmap;
    return pBitmap ? 1 : 0;
}

void fx_object_UnloadEffectBitmap(qbitmap* pBitmap)
{
    if (!pBitmap || pBitmap == s_pFxFallback || !g_RscMgr.IsInitialised())
        return;
    rhandle h;
    g_RscMgr.SetRHandleFromData(pBitmap, &h);
    const char* pName = g_RscMgr.GetRHandleName(&h);
    if (pName && pName[0])
    {
        char Name[RSC_NAME_SIZE];
        q_strncpy(Name, pName, sizeof(Name));
        Name[sizeof(Name) - 1] = 0;
        g_RscMgr.ReleaseRHandle(&h);
        g_RscMgr.Unload(Name);
        return;
    }
    g_RscMgr.ReleaseRHandle(&h);
}

void fx_object::ReloadAllEffects()
{
    qcontext Scope("fx_object::ReloadAllEffects");
    auto ForEachEffect = [](auto Fn) {
        const s32 Depth = g_ObjMgr.StartTypeLoop(FX_OBJECT_TYPE);
        for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
            if (object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE))
                if (p->GetType() == FX_OBJECT_TYPE)
                    Fn(static_cast<fx_object*>(p));
        g_ObjMgr.EndTypeLoop(Depth);
    };
    ForEachEffect([](fx_object* p) { p->ReleaseInstance(); });

    const qstring ListPath = g_RscMgr.MakePath("effects_resources.txt", nullptr);
    text_in In;
    if (!ListPath.IsEmpty() && In.OpenFile(ListPath.Get()))
    {
        while (In.ReadHeader())
        {
            if (q_strcmp(In.GetHeaderName(), "Resources") != 0)
                continue;
            const s32 Count = In.GetHeaderCount();
            for (s32 r = 0; (Count < 0 || r < Count) && In.ReadFields(); r++)
            {
                char Name[TEXTIN_MAX_STRING + 1];
                if (!In.GetString("Name", Name, sizeof(Name)))
                    continue;
                g_RscMgr.Unload(Name);
                if (!g_RscMgr.Load(Name))
                    q_DebugMsg("Failed to load resource: %s\n", Name);
            }
        }
        In.CloseFile();
    }

    ForEachEffect([](fx_object* p) {
        char Name[FX_OBJECT_NAME_SIZE];
        std::memcpy(Name, p->m_FXName, sizeof(Name));
        p->SetFXResource(Name);
    });
}

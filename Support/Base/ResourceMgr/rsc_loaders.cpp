// The resource loaders of the framework's own file types: bitmaps (.qbmp),
// typed text tables (.info) and compiled scripts (.qsc). Static records:
// each registers with the resource manager before main.
#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "q_bitmap.h"
#include "q_context.h"
#include "q_debug.h"

namespace
{
class static_bitmap_loader : public rsc_loader
{
public:
    static_bitmap_loader() : rsc_loader("Bitmap", ".qbmp") {}

    // A bitmap that failed to read is still handed out (empty), so a bad
    // texture shows as none instead of failing every lock of its users.
    void* Load(Q_FILE* pFile, const char* pPath) override
    {
        qcontext Scope("static_bitmap_loader::Load");
        qbitmap* pBitmap = new qbitmap;
        if (!pBitmap->Load(pFile))
            q_DebugMsg("Fail loading a texture - %s\n", pPath);
        vram_Register(pBitmap);
        return pBitmap;
    }

    void Unload(void* pData, const char*) override
    {
        qbitmap* pBitmap = static_cast<qbitmap*>(pData);
        vram_Unregister(pBitmap);
        delete pBitmap; // Kill frees the owned pixels and palette
    }
};

class static_textin_loader : public rsc_loader
{
public:
    static_textin_loader() : rsc_loader("TextIn", ".info") {}

    // The reader takes the rest of the file into memory, so the manager may
    // close the file right after.
    void* Load(Q_FILE* pFile, const char* pPath) override
    {
        qcontext Scope("static_textin_loader::Load");
        text_in* pReader = new text_in;
        if (!pReader->OpenFile(pFile, pPath))
            q_DebugMsg("Fail loading a textfile - %s\n", pPath);
        return pReader;
    }

    void Unload(void* pData, const char*) override
    {
        text_in* pReader = static_cast<text_in*>(pData);
        pReader->CloseFile();
        delete pReader;
    }
};

class script_rsc_loader : public rsc_loader
{
public:
    script_rsc_loader() : rsc_loader("Script", ".qsc") {}

    // The machine reads the module from the path itself; the open file is
    // not used. Every successful load links all modules again.
    void* Load(Q_FILE*, const char* pPath) override
    {
        qcontext Scope("script_rsc_loader::Load");
        q_DebugMsg("loading script\n");
        if (g_ScriptVM == nullptr)
        {
            q_DebugMsg("script_rsc_loader::Load  no script machine for %s\n", pPath);
            return nullptr;
        }
        script_module* pModule = g_ScriptVM->LoadModule(pPath);
        if (pModule)
            g_ScriptVM->LinkAll();
        return pModule;
    }

    // The module stays in the machine.
    void Unload(void*, const char*) override { q_DebugMsg("unloading script\n"); }
};

static_bitmap_loader s_RscBitmapLoader;
static_textin_loader s_RscTextInLoader;
script_rsc_loader s_RscScriptLoader;
} // namespace

// The effects run time: registries of element and controller types, loaded
// effect definitions (".fxo"), playing instances reached through fx_handle,
// texture callbacks and the per-frame particle budget. Main thread only.
#pragma once

#include "q_bbox.h"
#include "q_color.h"
#include "q_file.h"
#include "q_types.h"
#include "q_vector.h"

#include <cstddef>
#include <string>
#include <unordered_set>

class qbitmap;
class fx_element;
class fx_controller;
class fx_definition;
class fx_instance;

constexpr s32 FX_MAX_DEFINITIONS = 1024;
constexpr s32 FX_MAX_INSTANCES = 1024;
constexpr s32 FX_MAX_TYPES = 32;
constexpr s32 FX_TYPE_NAME_LEN = 32;

// A record of the definition block: its words, length-checked at load.
struct fx_record
{
    const u32* pWords = nullptr;
    s32 Length = 0;

    u32 U(s32 i) const { return pWords[i]; }
    s32 S(s32 i) const { return static_cast<s32>(pWords[i]); }
    f32 F(s32 i) const;
};

// Builds an element of the type in the memory given; returns it.
typedef fx_element* (*fx_element_factory)(void* pMemory);
// Bytes an element of the type needs for this record; 0 refuses the record.
typedef size_t (*fx_element_size)(const fx_record& Record, s32 ValueCount);
// Builds a controller of the type in the memory given; returns it.
typedef fx_controller* (*fx_controller_factory)(void* pMemory);

typedef s32 (*fx_bitmap_load_fn)(const char* pName, qbitmap** ppBitmap);
typedef void (*fx_bitmap_release_fn)(qbitmap* pBitmap);

// One playing effect; -1 is none. The low 10 bits hold the slot, the bits
// above it the slot's generation, so a handle outliving its instance is stale.
class fx_handle
{
public:
    fx_handle() = default;
    fx_handle(const fx_handle&) = default;
    fx_handle& operator=(const fx_handle&) = default;

    // Releases the current reference and plays a new instance of the definition.
    bool InitInstance(const char* pName);
    // Releases the reference; the handle becomes -1.
    void KillInstance();
    void AdvanceLogic(f32 DeltaTime);
    void Render();
    void Restart();
    bool IsFinished();
    bool SetScale(const vector3& Scale);
    bool SetRotation(const radian3& Rotation);
    bool SetTranslation(const vector3& Position);
    void SetColor(const qcolor& Color);
    void SetSuspended(bool bSuspended);
    // The world box of the instance; the empty box when the handle is invalid.
    const bbox& GetBounds();

    s32 Value() const { return m_Index; }
    void SetValue(s32 Index) { m_Index = Index; }
    // The instance behind the handle, or null (the handle becomes -1).
    fx_instance* Get();

private:
    s32 m_Index = -1;
};

class fx_mgr
{
public:
    static void RegisterControllerType(const char* pName, fx_controller_factory Factory, s32 WordsPerKey);
    static void RegisterElementType(const char* pName, fx_element_factory Factory, fx_element_size Size);
    static s32 FindElementType(const char* pName);

    void SetBitmapCallbacks(fx_bitmap_load_fn Load, fx_bitmap_release_fn Release);
    void SetMaxParticlesPerFrame(s32 Count);
    s32 GetMaxParticlesPerFrame() const { return m_MaxParticles; }
    // The particle density (0..1) the emitters follow; the render settings feed it.
    void SetParticleDensity(f32 Density) { m_Density = Density; }
    f32 GetParticleDensity() const { return m_Density; }

    void EndOfFrame();

    // A file that did not open is not asked for again until the files the
    // game can open change (q_GetFileSetGeneration): an effect fired at every
    // hit whose file the data lacks searched the folders on each fire.
    s32 LoadEffect(const char* pName, const char* pPath);
    // Opens of effect files tried so far by LoadEffect(pName, pPath).
    s32 GetEffectFileOpens() const { return m_FileOpens; }
    s32 LoadEffect(const char* pName, Q_FILE* pFile);
    // Loads from bytes already in memory; pSource names them in messages.
    s32 LoadEffect(const char* pName, const void* pData, size_t Size, const char* pSource);
    s32 UnloadEffect(const char* pName);
    fx_definition* FindDefinition(const char* pName);

    // Creates an instance; the full handle value goes to Index (or -1).
    s32 InitEffect(s32& Index, const char* pName);
    // The instance of a handle value, or null when it is not a live one.
    fx_instance* Resolve(s32 Handle);
    void ReleaseReference(s32 Handle);

    // Particle budget: true when Count more particles fit this frame (and counts them).
    bool TakeParticles(s32 Count);
    s32 GetParticlesDrawn() const { return m_Drawn; }

    s32 GetInstanceCount() const;
    const bbox& EmptyBox() const { return m_EmptyBox; }
    fx_bitmap_load_fn GetLoadFn() const { return m_Load; }
    fx_bitmap_release_fn GetReleaseFn() const { return m_Release; }
    // The callbacks in force when none were set (the run time's own file loader).
    static fx_bitmap_load_fn GetDefaultLoadFn();
    static fx_bitmap_release_fn GetDefaultReleaseFn();
    const char* GetTextureFolder() const { return m_TextureFolder.c_str(); }

    // Frees every instance and definition (tests and shutdown).
    void Reset();

    fx_mgr();

private:
    void FreeInstance(s32 Slot);
    s32 MakeHandle(s32 Slot) const;

    fx_instance* m_pInstances[FX_MAX_INSTANCES];
    s32 m_InstanceEnd = 0;  // one past the highest slot in use
    u32 m_Generation[FX_MAX_INSTANCES];
    fx_definition* m_pDefinitions[FX_MAX_DEFINITIONS];
    fx_bitmap_load_fn m_Load;
    fx_bitmap_release_fn m_Release;
    s32 m_MaxParticles = 0x7FFFFFFF;
    s32 m_Drawn = 0;
    f32 m_Density = 1.0f;
    bbox m_EmptyBox;
    std::string m_TextureFolder = "."; // the last effect file's folder, whole
    std::unordered_set<std::string> m_Unopened; // paths that did not open
    u32 m_UnopenedGeneration = 0;               // the file set they did not open in
    s32 m_FileOpens = 0;

    friend class fx_instance;
};

extern fx_mgr g_FxMgr;

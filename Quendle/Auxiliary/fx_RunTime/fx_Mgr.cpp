// The effects manager and the ".fxo" reader.
//
// ".fxo" layout (little-endian 32-bit words, floats IEEE single):
//   "FX02" tag; N, the definition block length in words (this word included);
//   words 1..N-1 of the block; S, the string section length in bytes; S bytes.
// Block: 0 N, 1 flags (bit 0 shared), 2 value count, 3 controllers C,
//   4 elements E, 5 textures T, 6..12 run-time words, 13.. C + E + 2T table
//   words (run-time), then C controller records and E element records, each
//   opening with its own length in words.
// Controller record: 0 length, 1 type, 2 outputs M, 3/4 before/after codes,
//   5/6 start/end time, 7 first output, 8 keys K, K key times, then for each
//   output K keys of 1 ("LINEAR KEY") or 2 ("SMOOTH KEY") floats.
// Element record: 0 length, 1 type, 2 depth test, 3 blending, 4..16 value
//   index per parameter (-1 constant), 17..29 constants, 30/31 start/end time,
//   32 texture index, 33.. words of the type.
// Strings: C controller type names, E element type names, then per texture
//   two names (the second may be empty); each zero-terminated.
// The block is kept as read; run-time pointers and tables live beside it.

#include "fx_Local.h"

#include "q_bitmap.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_memory.h"
#include "q_reader.h"
#include "q_string.h"
#include "d3deng_vram.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

// Keeps loaded effect definitions and playing instances in two fixed slot arrays, and hands out
// integer handles to the instances. Loading narrows from path to file to bytes; the last step
// checks the block, records and strings before it stores a definition. InitEffect then looks a
// definition up by name and fills an instance slot, and fx_handle resolves its value again on each
// call, so a stale handle turns into a no-op. Reference counts decide when an instance goes, and a
// definition can be unloaded only after its instance count is back to zero.
fx_mgr g_FxMgr;

namespace
{
// Names are matched without regard to case. The index in the registry is the type number that
// definitions store, and entries are never removed, so a stored number keeps its meaning.
struct fx_element_type
{
    char Name[FX_TYPE_NAME_LEN];
    fx_element_factory Factory;
    fx_element_size Size;
};

struct fx_controller_type
{
    char Name[FX_TYPE_NAME_LEN];
    fx_controller_factory Factory;
    // Floats one key takes for one output; LoadEffect uses it to work out how long a controller
    // record must be.
    s32 WordsPerKey;
};

struct fx_registries
{
    fx_element_type Elements[FX_MAX_TYPES];
    s32 ElementCount = 0;
    fx_controller_type Controllers[FX_MAX_TYPES];
    s32 ControllerCount = 0;
};

// The static is built on the first call, so a type can be registered from another file's static
// initialiser, whatever order those run in.
fx_registries& fx_Reg()
{
    static fx_registries s_Reg;
    return s_Reg;
}

// The built-in types go first, in a fixed order, whoever asks first.
void fx_EnsureBuiltins()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    // Set before the registrations run, so a lookup made from inside one of them returns at once
    // instead of starting the list again.
    s_bDone = true;
    fx_RegisterControllers();
    fx_RegisterSpEmitter();
    fx_RegisterSpritePlane();
    fx_RegisterMeshes();
}

// Looks for the texture in the folder of the last effect path given to LoadEffect. The output is
// null on failure, which UnloadEffect relies on to skip that bitmap.
s32 fx_DefaultLoad(const char* pName, qbitmap** ppBitmap)
{
    const std::string Path = std::string(g_FxMgr.GetTextureFolder()) + pName;
    qbitmap* p = new qbitmap;
    *ppBitmap = p;
    if (p->Load(Path.c_str()))
    {
        vram_Register(p);
        return 1;
    }
    delete p;
    *ppBitmap = nullptr;
    return 0;
}

void fx_DefaultRelease(qbitmap*) {}
}  // namespace

// Type is not range-checked here: it has to be an index that a successful type lookup returned,
// such as those kept in pControllerTypes and pElementTypes.
fx_controller_factory fx_ControllerFactory(s32 Type) { return fx_Reg().Controllers[Type].Factory; }
fx_element_factory fx_ElementFactory(s32 Type) { return fx_Reg().Elements[Type].Factory; }

// A full registry drops the new type silently, and effects that name it are then refused as
// unknown. Names are cut to 31 characters plus the terminator. A duplicate name takes a slot, but
// lookups stop at the first match.
void fx_mgr::RegisterControllerType(const char* pName, fx_controller_factory Factory, s32 WordsPerKey)
{
    fx_registries& R = fx_Reg();
    if (R.ControllerCount >= FX_MAX_TYPES)
        return;
    fx_controller_type& T = R.Controllers[R.ControllerCount++];
    std::snprintf(T.Name, sizeof(T.Name), "%s", pName);
    T.Factory = Factory;
    T.WordsPerKey = WordsPerKey;
}

void fx_mgr::RegisterElementType(const char* pName, fx_element_factory Factory, fx_element_size Size)
{
    fx_registries& R = fx_Reg();
    if (R.ElementCount >= FX_MAX_TYPES)
        return;
    fx_element_type& T = R.Elements[R.ElementCount++];
    std::snprintf(T.Name, sizeof(T.Name), "%s", pName);
    T.Factory = Factory;
    T.Size = Size;
}

// For "a~b~c" the names tried are "a~b~c", then "b~c", then "c", so a longer match wins over a
// shorter one. Returns -1 when none fits, also for a null name.
s32 fx_mgr::FindElementType(const char* pName)
{
    fx_EnsureBuiltins();
    fx_registries& R = fx_Reg();
    // Whole name, then the text after each "~" in turn.
    for (const char* p = pName; p;)
    {
        for (s32 i = 0; i < R.ElementCount; i++)
            if (strcasecmp(R.Elements[i].Name, p) == 0)
                return i;
        p = std::strchr(p, '~');
        if (p)
            p++;
    }
    return -1;
}

static s32 fx_FindControllerType(const char* pName)
{
    fx_EnsureBuiltins();
    fx_registries& R = fx_Reg();
    for (s32 i = 0; i < R.ControllerCount; i++)
        if (strcasecmp(R.Controllers[i].Name, pName) == 0)
            return i;
    return -1;
}

fx_mgr::fx_mgr()
{
    for (s32 i = 0; i < FX_MAX_INSTANCES; i++)
    {
        m_pInstances[i] = nullptr;
        m_Generation[i] = 0;
    }
    for (s32 i = 0; i < FX_MAX_DEFINITIONS; i++)
        m_pDefinitions[i] = nullptr;
    m_Load = fx_DefaultLoad;
    m_Release = fx_DefaultRelease;
    m_EmptyBox.Clear();
}

Q_HOOK_TABLE(fx_bitmap_callbacks);
fx_bitmap_load_fn fx_mgr::GetDefaultLoadFn() { return fx_DefaultLoad; }
fx_bitmap_release_fn fx_mgr::GetDefaultReleaseFn() { return fx_DefaultRelease; }

// A null argument puts the run time's own function back. UnloadEffect calls whichever release
// function is set at that moment, so change the pair while no loaded definition holds bitmaps from
// the old one.
void fx_mgr::SetBitmapCallbacks(fx_bitmap_load_fn Load, fx_bitmap_release_fn Release)
{
    m_Load = Load ? Load : fx_DefaultLoad;
    m_Release = Release ? Release : fx_DefaultRelease;
}

void fx_mgr::SetMaxParticlesPerFrame(s32 Count) { m_MaxParticles = Count; }

// Closes the particle budget of the frame. Bit 31 marks the hidden master of a shared effect, set
// in InitEffect; bit 30 is cleared on those masters alone, once per frame.
void fx_mgr::EndOfFrame()
{
    for (s32 i = 0; i < m_InstanceEnd; i++)
        if (m_pInstances[i] && (m_pInstances[i]->m_Flags & (1u << 31)))
            m_pInstances[i]->m_Flags &= ~(1u << 30);
    m_Drawn = 0;
}

// All or nothing: with a budget of 100 and 90 drawn, a request for 20 fails and leaves 90, and a
// later request for 10 still fits. The sum is taken in 64 bits because the default budget is the
// largest s32.
bool fx_mgr::TakeParticles(s32 Count)
{
    if (static_cast<s64>(m_Drawn) + Count > m_MaxParticles)
        return false;
    m_Drawn += Count;
    return true;
}

// Counts slots in use, so a shared effect with one playing handle counts as two: its master and
// the proxy.
s32 fx_mgr::GetInstanceCount() const
{
    s32 n = 0;
    for (s32 i = 0; i < FX_MAX_INSTANCES; i++)
        n += m_pInstances[i] != nullptr;
    return n;
}

// ---- definitions ---------------------------------------------------------------------

fx_definition* fx_mgr::FindDefinition(const char* pName)
{
    for (s32 i = 0; i < FX_MAX_DEFINITIONS; i++)
        if (m_pDefinitions[i] && strcasecmp(m_pDefinitions[i]->Name, pName) == 0)
            return m_pDefinitions[i];
    return nullptr;
}

// Also runs on a half-built definition when a load is refused, so the array pointers must be null
// until they are allocated. It does not release bitmaps; UnloadEffect does that first.
static void fx_FreeDefinition(fx_definition* d)
{
    q_free(d->pWords);
    delete[] d->pControllers;
    delete[] d->pControllerTypes;
    delete[] d->pElements;
    delete[] d->pElementTypes;
    delete[] d->pElementSizes;
    delete[] d->pBitmap0;
    delete[] d->pBitmap1;
    delete d;
}

s32 fx_mgr::LoadEffect(const char* pName, const char* pPath)
{
    // The folder of the file, kept for the texture names.
    const char* pSlash = std::strrchr(pPath, '/');
    // Keeps the slash, so "fx/a/b.fxo" gives "fx/a/" and a texture name can be appended directly.
    // A path without a slash gives an empty folder. This happens before the early returns, so even
    // a failed load changes the folder.
    m_TextureFolder.assign(pPath, pSlash ? static_cast<size_t>(pSlash - pPath) + 1 : 0);
    const u32 Files = q_GetFileSetGeneration();
    // A new file set may contain paths that failed before, so the whole list of failures is
    // dropped.
    if (Files != m_UnopenedGeneration)
    {
        m_Unopened.clear();
        m_UnopenedGeneration = Files;
    }
    if (m_Unopened.count(pPath))
        return 0;
    m_FileOpens++;
    Q_FILE* f = q_fopen(pPath, "rb");
    if (!f)
    {
        // Only a failed open is remembered. A file that opens but is refused for its contents is
        // read again on the next call.
        m_Unopened.insert(pPath);
        return 0;
    }
    s32 r = LoadEffect(pName, f);
    q_fclose(f);
    return r;
}

s32 fx_mgr::LoadEffect(const char* pName, Q_FILE* pFile)
{
    std::vector<u8> Bytes;
    u8 Buf[4096];
    for (;;)
    {
        s32 n = q_fread(Buf, 1, sizeof(Buf), pFile);
        if (n <= 0)
            break;
        Bytes.insert(Bytes.end(), Buf, Buf + n);
        // Checked after each chunk of at most 4096 bytes, so the buffer passes the limit by less
        // than one chunk before the load stops.
        if (Bytes.size() > (64u << 20))
        {
            q_DebugMsg("fx: effect '%s': file larger than 64 MB refused\n", pName);
            return 0;
        }
    }
    return LoadEffect(pName, Bytes.data(), Bytes.size(), pName);
}

s32 fx_mgr::LoadEffect(const char* pName, const void* pData, size_t Size, const char* pSource)
{
    // The length test guarantees that the name is stored whole. A cut name would no longer match
    // in FindDefinition or in the duplicate check below.
    if (!pName || !pName[0] || std::strlen(pName) >= sizeof(fx_definition::Name))
        return 0;
    s32 Slot = -1;
    // Finds the first free slot and rejects a duplicate name in one pass. It must run to the end,
    // since the same name can sit behind a free slot.
    for (s32 i = 0; i < FX_MAX_DEFINITIONS; i++)
    {
        if (m_pDefinitions[i] && strcasecmp(m_pDefinitions[i]->Name, pName) == 0)
            return 0;
        if (!m_pDefinitions[i] && Slot < 0)
            Slot = i;
    }
    if (Slot < 0)
        return 0;
    fx_EnsureBuiltins();
    fx_registries& Reg = fx_Reg();

    qreader r(pData, Size);
// Reports the reason, frees what has been built and leaves LoadEffect with 0. It uses the local d,
// which stays null until the block length has been accepted.
#define FX_REFUSE(check)                                                                      \
    do                                                                                        \
    {                                                                                         \
        q_DebugMsg("fx: effect file '%s': %s\n", pSource ? pSource : "?", check);             \
        if (d)                                                                                \
            fx_FreeDefinition(d);                                                             \
        return 0;                                                                             \
    } while (0)
    fx_definition* d = nullptr;
    u32 Tag = r.ReadU32();
    // The bytes F, X, 0, 2 read as a little-endian word give 0x32305846. The same tag in the other
    // byte order reads as 0x46583032 and gets its own message.
    if (r.Failed() || Tag != 0x32305846u)
        FX_REFUSE(Tag == 0x46583032u ? "byte-reversed file" : "tag is not FX02");
    u32 N = r.ReadU32();
    // N counts its own word, which is already read, so N - 1 words must still follow. The least
    // value, 13, covers the fixed words 0 to 12, and the upper limit keeps N * 4 within an s32.
    if (r.Failed() || N < 13 || N > (16u << 20) || static_cast<size_t>(N - 1) * 4 > r.Remaining())
        FX_REFUSE("block length");
    d = new fx_definition;
    d->pWords = static_cast<u32*>(q_malloc(static_cast<s32>(N * 4)));
    d->WordCount = static_cast<s32>(N);
    d->pWords[0] = N;
    for (u32 i = 1; i < N; i++)
        d->pWords[i] = r.ReadU32();
    const u32* w = d->pWords;
    d->Flags = w[1];
    // Bounding the counts while they are still unsigned keeps the casts to s32 from going negative
    // and limits the array sizes allocated from them.
    if (w[2] > 65536 || w[3] > 4096 || w[4] > 4096 || w[5] > 4096)
        FX_REFUSE("counts");
    d->ValueCount = static_cast<s32>(w[2]);
    d->ControllerCount = static_cast<s32>(w[3]);
    d->ElementCount = static_cast<s32>(w[4]);
    d->TextureCount = static_cast<s32>(w[5]);
    const s32 C = d->ControllerCount, E = d->ElementCount, T = d->TextureCount;
    std::snprintf(d->Name, sizeof(d->Name), "%s", pName);
    // First word after the tables: 2 controllers, 3 elements and 1 texture give 13 + 2 + 3 + 2 =
    // 20.
    s64 Pos = 13 + static_cast<s64>(C) + E + 2 * static_cast<s64>(T);
    if (Pos > static_cast<s64>(N))
        FX_REFUSE("tables past the block");
    d->pControllers = new fx_record[C];
    d->pControllerTypes = new s32[C];
    d->pElements = new fx_record[E];
    d->pElementTypes = new s32[E];
    d->pElementSizes = new size_t[E];
    // The parentheses zero the array, so a texture that is not loaded, such as an empty second
    // name, stays null.
    d->pBitmap0 = new qbitmap*[T]();
    d->pBitmap1 = new qbitmap*[T]();
    // Controllers and elements lie back to back, so one loop walks both and splits them at index
    // C. A length of at least 1 makes Pos advance on each turn, and the 64-bit Pos keeps the end
    // test from wrapping.
    for (s32 i = 0; i < C + E; i++)
    {
        if (Pos >= static_cast<s64>(N))
            FX_REFUSE("record past the block");
        u32 Len = w[Pos];
        if (Len < 1 || Pos + Len > N)
            FX_REFUSE("record length");
        // The record points into pWords rather than copying, so it is valid only as long as the
        // definition's block.
        fx_record Rec{&w[Pos], static_cast<s32>(Len)};
        if (i < C)
            d->pControllers[i] = Rec;
        else
            d->pElements[i - C] = Rec;
        Pos += Len;
    }
    u32 S = r.ReadU32();
    if (r.Failed() || S > r.Remaining())
        FX_REFUSE("string section length");
    qreader Str = r.Sub(S);
    size_t SOff = 0;
    // The strings carry no offsets, so each call takes the next one and steps over its terminator.
    // The loops below must therefore ask in file order: controllers, elements, then textures.
    auto NextString = [&](const char*& pOut) -> bool {
        pOut = Str.StringAt(SOff, 4096);
        if (!pOut)
            return false;
        SOff += std::strlen(pOut) + 1;
        return true;
    };
    // Controllers: type, outputs inside the value array, keys inside the record.
    for (s32 i = 0; i < C; i++)
    {
        const char* pType;
        if (!NextString(pType))
            FX_REFUSE("controller type names missing");
        s32 Type = fx_FindControllerType(pType);
        if (Type < 0)
            FX_REFUSE("unknown controller type");
        const fx_record& R = d->pControllers[i];
        // Nine words are the fixed part, 0 to 8, and must exist before the counts in them are
        // read.
        if (R.Length < 9)
            FX_REFUSE("controller record length");
        s64 M = R.S(2), First = R.S(7), K = R.S(8);
        if (M < 0 || First < 0 || First + M > d->ValueCount)
            FX_REFUSE("controller outputs outside the values");
        if (K < 1)
            FX_REFUSE("controller without keys");
        // Fixed words, key times, then the values: 3 outputs with 2 keys at 2 words per key need 9
        // + 2 + 12 = 23 words. In 64 bits the product cannot overflow, whatever key count the file
        // gives.
        s64 Need = 9 + K + M * K * Reg.Controllers[Type].WordsPerKey;
        if (Need > R.Length)
            FX_REFUSE("controller keys past the record");
        d->pControllerTypes[i] = Type;
    }
    // Elements: type, parameter bindings, texture, the type's own words.
    for (s32 i = 0; i < E; i++)
    {
        const char* pType;
        if (!NextString(pType))
            FX_REFUSE("element type names missing");
        s32 Type = FindElementType(pType);
        if (Type < 0)
            FX_REFUSE("unknown element type");
        const fx_record& R = d->pElements[i];
        if (R.Length < 33)
            FX_REFUSE("element record length");
        for (s32 p = 0; p < 13; p++)
        {
            // Thirteen parameters are bound by words 4 to 16. A value of -1 leaves the parameter
            // constant; otherwise it must index the value array.
            s32 Index = R.S(4 + p);
            if (Index != -1 && (Index < 0 || Index >= d->ValueCount))
                FX_REFUSE("parameter value index");
        }
        // Every element needs a valid texture index, so an effect with elements but no textures is
        // refused.
        if (R.S(32) < 0 || R.S(32) >= T)
            FX_REFUSE("texture index");
        // The type checks its own words here and returns the bytes it needs; 0 refuses the whole
        // effect.
        size_t Bytes = Reg.Elements[Type].Size(R, d->ValueCount);
        if (Bytes == 0)
            FX_REFUSE("element words");
        d->pElementTypes[i] = Type;
        d->pElementSizes[i] = Bytes;
    }
    const char* pNames[2];
    std::vector<const char*> TexNames(static_cast<size_t>(T) * 2);
    for (s32 j = 0; j < T; j++)
    {
        if (!NextString(pNames[0]) || !NextString(pNames[1]))
            FX_REFUSE("texture names missing");
        TexNames[2 * j] = pNames[0];
        TexNames[2 * j + 1] = pNames[1];
    }
    d->InstanceBytes = fx_InstanceBytes(*d);
    if (d->InstanceBytes > (64u << 20))
        FX_REFUSE("instance too large");
    // Textures are loaded after the last check because a refusal frees the definition without
    // releasing bitmaps. The loader's result is ignored, so a texture that fails to load does not
    // stop the effect from loading.
    for (s32 j = 0; j < T; j++)
    {
        m_Load(TexNames[2 * j], &d->pBitmap0[j]);
        if (TexNames[2 * j + 1][0])
            m_Load(TexNames[2 * j + 1], &d->pBitmap1[j]);
    }
#undef FX_REFUSE
    d->InstanceCount = 0;
    d->MasterHandle = -1;
    // Stored only once complete, so FindDefinition never returns a definition that is still being
    // checked.
    m_pDefinitions[Slot] = d;
    return 1;
}

// Returns 0 both when the name is unknown and when instances still use the definition, since those
// instances refer to it through m_pDef.
s32 fx_mgr::UnloadEffect(const char* pName)
{
    for (s32 i = 0; i < FX_MAX_DEFINITIONS; i++)
    {
        fx_definition* d = m_pDefinitions[i];
        if (!d || strcasecmp(d->Name, pName) != 0)
            continue;
        if (d->InstanceCount > 0)
            return 0;
        for (s32 j = 0; j < d->TextureCount; j++)
        {
            if (d->pBitmap0[j])
                m_Release(d->pBitmap0[j]);
            if (d->pBitmap1[j])
                m_Release(d->pBitmap1[j]);
            d->pBitmap0[j] = d->pBitmap1[j] = nullptr;
        }
        fx_FreeDefinition(d);
        m_pDefinitions[i] = nullptr;
        return 1;
    }
    return 0;
}

// ---- instances -------------------------------------------------------------------------

s32 fx_mgr::MakeHandle(s32 Slot) const
{
    // Generation 3 in slot 5 gives 3 * 1024 + 5 = 3077. The mask keeps 21 bits of the generation,
    // so the sign bit stays clear and a live handle is never negative.
    return static_cast<s32>(((m_Generation[Slot] & 0x1FFFFFu) << 10) | static_cast<u32>(Slot));
}

fx_instance* fx_mgr::Resolve(s32 Handle)
{
    if (Handle < 0)
        return nullptr;
    // The mask extracts the slot only because FX_MAX_INSTANCES is a power of two, and it must
    // agree with the shift of 10 in MakeHandle. Rebuilding the handle then compares the generation
    // too.
    s32 Slot = Handle & (FX_MAX_INSTANCES - 1);
    if (!m_pInstances[Slot] || MakeHandle(Slot) != Handle)
        return nullptr;
    return m_pInstances[Slot];
}

// An unshared effect gets its own instance. A shared one gets a proxy that refers to one master,
// which is created on first use, so that first call needs two free slots. The caller adds its own
// reference, as InitInstance does.
s32 fx_mgr::InitEffect(s32& Index, const char* pName)
{
    Index = -1;
    fx_definition* d = FindDefinition(pName);
    if (!d)
        return 0;
    auto FreeSlot = [&]() {
        for (s32 i = 0; i < FX_MAX_INSTANCES; i++)
            if (!m_pInstances[i])
                return i;
        return -1;
    };
    // A handle is stored rather than a pointer, so a master that has been freed resolves to null
    // and a new one is made.
    fx_instance* pMaster = d->IsShared() ? Resolve(d->MasterHandle) : nullptr;
    if (!pMaster)
    {
        s32 Slot = FreeSlot();
        if (Slot < 0)
            return 0;
        fx_instance* p = fx_instance::Create(*d);
        if (!p)
            return 0;
        m_pInstances[Slot] = p;
        m_InstanceEnd = Slot + 1 > m_InstanceEnd ? Slot + 1 : m_InstanceEnd;
        d->InstanceCount++;
        if (!d->IsShared())
        {
            Index = MakeHandle(Slot);
            return 1;
        }
        p->m_Flags = (p->m_Flags & ~1u) | (1u << 31);
        d->MasterHandle = MakeHandle(Slot);
        pMaster = p;
    }
    // Searched again because a master created above has just taken a slot.
    s32 Slot = FreeSlot();
    if (Slot < 0)
        return 0;
    fx_instance* p = fx_instance::CreateProxy(*d, *pMaster);
    if (!p)
        return 0;
    m_pInstances[Slot] = p;
    m_InstanceEnd = Slot + 1 > m_InstanceEnd ? Slot + 1 : m_InstanceEnd;
    d->InstanceCount++;
    Index = MakeHandle(Slot);
    return 1;
}

// The slot is emptied and the bookkeeping finished before Destroy, so lookups no longer find the
// instance while it is torn down. Freeing the last proxy also frees its master.
void fx_mgr::FreeInstance(s32 Slot)
{
    fx_instance* p = m_pInstances[Slot];
    m_pInstances[Slot] = nullptr;
    while (m_InstanceEnd > 0 && !m_pInstances[m_InstanceEnd - 1])
        m_InstanceEnd--;
    // Makes outstanding handles stale: after handle 3077, slot 5 at generation 3, the next
    // instance there gets 4 * 1024 + 5 = 4101.
    m_Generation[Slot]++;
    p->m_pDef->InstanceCount--;
    // Read before Destroy, because p must not be used afterwards.
    fx_instance* pMaster = p->m_pMaster;
    p->Destroy();
    if (pMaster && --pMaster->m_HandleCount <= 0)
    {
        for (s32 i = 0; i < FX_MAX_INSTANCES; i++)
            if (m_pInstances[i] == pMaster)
            {
                // Lets the next InitEffect on this definition build a fresh master.
                pMaster->m_pDef->MasterHandle = -1;
                FreeInstance(i);
                break;
            }
    }
}

void fx_mgr::ReleaseReference(s32 Handle)
{
    fx_instance* p = Resolve(Handle);
    if (!p)
        return;
    if (--p->m_HandleCount <= 0)
        FreeInstance(Handle & (FX_MAX_INSTANCES - 1));
}

// Instances go before definitions, as UnloadEffect refuses a definition in use. Generations and
// registered types are kept, so a handle from before the reset still resolves to null.
void fx_mgr::Reset()
{
    // Proxies first, so masters go with their last proxy.
    for (s32 pass = 0; pass < 2; pass++)
        for (s32 i = 0; i < FX_MAX_INSTANCES; i++)
            if (m_pInstances[i] && (pass == 1 || m_pInstances[i]->m_pMaster))
                FreeInstance(i);
    for (s32 i = 0; i < FX_MAX_DEFINITIONS; i++)
        if (m_pDefinitions[i])
        {
            m_pDefinitions[i]->InstanceCount = 0;
            // The name passed belongs to the definition being unloaded. This works because
            // UnloadEffect is done comparing it before it frees the definition.
            UnloadEffect(m_pDefinitions[i]->Name);
        }
    m_Unopened.clear();
    m_Drawn = 0;
}

// ---- handles ---------------------------------------------------------------------------

fx_instance* fx_handle::Get()
{
    fx_instance* p = g_FxMgr.Resolve(m_Index);
    if (!p)
        m_Index = -1;
    return p;
}

// The old instance is released first, so on failure the handle is left at -1 and the previous
// effect is gone.
bool fx_handle::InitInstance(const char* pName)
{
    KillInstance();
    s32 Index;
    if (!g_FxMgr.InitEffect(Index, pName))
        return false;
    m_Index = Index;
    g_FxMgr.Resolve(Index)->m_HandleCount++;
    return true;
}

// Copies of a handle do not add references, so killing one copy can free the instance, after which
// the others resolve to null. On -1 nothing is released.
void fx_handle::KillInstance()
{
    g_FxMgr.ReleaseReference(m_Index);
    m_Index = -1;
}

void fx_handle::AdvanceLogic(f32 dt)
{
    if (fx_instance* p = Get())
        p->AdvanceLogic(dt);
}

void fx_handle::Render()
{
    if (fx_instance* p = Get())
        if (!p->IsFinished())
            p->Render();
}

void fx_handle::Restart()
{
    if (fx_instance* p = Get())
        p->Restart();
}

// A handle without an instance counts as finished, so a caller waiting for the end does not wait
// forever on a stale one.
bool fx_handle::IsFinished()
{
    fx_instance* p = Get();
    return !p || p->IsFinished();
}

// Here and in the rotation and translation setters, false means that there was no live instance
// and nothing was set.
bool fx_handle::SetScale(const vector3& v)
{
    fx_instance* p = Get();
    if (p)
        p->SetScale(v);
    return p != nullptr;
}

bool fx_handle::SetRotation(const radian3& r)
{
    fx_instance* p = Get();
    if (p)
        p->SetRotation(r);
    return p != nullptr;
}

bool fx_handle::SetTranslation(const vector3& v)
{
    fx_instance* p = Get();
    if (p)
        p->SetTranslation(v);
    return p != nullptr;
}

void fx_handle::SetColor(const qcolor& c)
{
    if (fx_instance* p = Get())
        p->SetColor(c);
}

void fx_handle::SetSuspended(bool b)
{
    if (fx_instance* p = Get())
        p->SetSuspended(b);
}

const bbox& fx_handle::GetBounds()
{
    fx_instance* p = Get();
    return p ? p->GetBounds() : g_FxMgr.EmptyBox();
}

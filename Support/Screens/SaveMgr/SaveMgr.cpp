// Save states.
//
// Save block, little-endian, in this order:
//   name table      N + 1 bytes: zero-terminated names packed, then one more 0
//   template count  u32 T
//   templates       T times: entry count c (u16), first entry index (u16),
//                   then c entries of kind (u16) and name offset (u16)
//   recreatables    12 bytes each: GUID low, GUID high, type id (u32 each)
//   end of list     12 zero bytes
//   stream size     u32: stream bytes used + 1
//   stream          that many bytes
//   padding         11 zero bytes
// Everything in a block comes from a file: every count, offset and index is
// checked against the block and against what it refers to, and the stream is
// walked once in full before a restore changes anything. A float value that
// is not a finite number is not applied: the object keeps its own value (the
// weather takes 0), and the walk logs it.
#include "Support/Screens/SaveMgr/SaveMgr.h"

#include <bit>
#include <cstring>

#include "Quendle/Auxiliary/Parsing/bitpacker.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_reader.h"
#include "q_time.h"

Q_HOOK_TABLE(save_layer_hooks);
save_mgr g_SaveMgr;

namespace
{
constexpr s32 SAVE_KIND_COUNT = 18;
constexpr u32 SAVE_ATTR_NEVER_SAVED = 0x80000000u;

bool save_IsTextKind(s32 Kind)
{
    return Kind == PROP_TYPE_STRING || Kind == PROP_TYPE_LAYER_NAME || Kind == PROP_TYPE_RESOURCE ||
           Kind == PROP_TYPE_ENUM_BY_NAME || Kind == PROP_TYPE_FILENAME;
}

// The weather's three floats (the weather manager reads them under these names).
const char* const s_SaveWeatherFloats[] = {"weather rain level", "weather storm", "weather reserved value"};

void save_PutU16(u8* p, u16 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

void save_PutU32(u8* p, u32 v)
{
    for (s32 i = 0; i < 4; i++)
        p[i] = static_cast<u8>(v >> (8 * i));
}
bool save_SameEntries(const save_template_store& Store, s32 Template, const qarray<u16>& Kinds,
                      const qarray<u16>& Names)
{
    const save_template& T = Store.Get(Template);
    if (T.Count != Kinds.GetCount())
        return false;
    for (s32 i = 0; i < T.Count; i++)
    {
        if (Store.GetKind(T.First + i) != Kinds[i] || Store.GetName(T.First + i) != Names[i])
            return false;
    }
    return true;
}

// Whether the Len + 1 bytes (a name and its terminator) at pTable, with
// TableRoom bytes readable there, are those at pEntry (an entry's name
// block). Eight bytes at a time where both have room; the bytes past the
// terminator are masked off.
inline bool save_SameName(const char* pTable, s32 TableRoom, const char* pEntry, s32 Len)
{
    const s32 n = Len + 1;
    const s32 Whole = (n + 7) & ~7;
    if (std::endian::native != std::endian::little || Whole > TableRoom || Whole > PROP_NAME_SIZE)
        return std::memcmp(pTable, pEntry, static_cast<size_t>(n)) == 0;
    s32 k = 0;
    for (; k + 8 < n; k += 8)
    {
        u64 a, b;
        std::memcpy(&a, pTable + k, 8);
        std::memcpy(&b, pEntry + k, 8);
        if (a != b)
            return false;
    }
    u64 a, b;
    std::memcpy(&a, pTable + k, 8);
    std::memcpy(&b, pEntry + k, 8);
    const s32 Left = n - k; // 1 to 8 bytes, the lowest on this little-endian machine
    const u64 Mask = Left >= 8 ? ~0ull : ((1ull << (8 * Left)) - 1u);
    return ((a ^ b) & Mask) == 0;
}

// Q made a fresh query as far as a value of Kind is written from it: the
// kind word and the fields WriteValue reads for Kind as in Blank.
inline void save_FreshQuery(prop_query& Q, const prop_query& Blank, s32 Kind)
{
    Q.Kind = PROP_TYPE_NONE;
    prop_data& D = Q.Data;
    switch (Kind)
    {
    case PROP_TYPE_INT:
    case PROP_TYPE_ENUM:
        D.Int = Blank.Data.Int;
        break;
    case PROP_TYPE_FLOAT:
    case PROP_TYPE_ANGLE:
        D.Float = Blank.Data.Float;
        break;
    case PROP_TYPE_BOOL:
        D.Bool = Blank.Data.Bool;
        break;
    case PROP_TYPE_HEADER:
        break;
    case PROP_TYPE_VECTOR3:
        D.Vector = Blank.Data.Vector;
        break;
    case PROP_TYPE_BBOX:
        D.BBox = Blank.Data.BBox;
        break;
    case PROP_TYPE_ROTATION:
        D.Rotation = Blank.Data.Rotation;
        break;
    case PROP_TYPE_OBJECT_REF:
    case PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES:
        D.Guid = Blank.Data.Guid;
        break;
    case PROP_TYPE_COLOR:
        D.Color = Blank.Data.Color;
        break;
    default:
        // The text kinds, and any other whole (nothing of it is written).
        Q.CopyFrom(Blank);
        break;
    }
}
} // namespace

//==============================================================================
// Templates

s32 save_template_store::AppendTemplate(const u16* pKinds, const u16* pNames, s32 Count)
{
    if (Count < 0 || Count > 0xFFFF || m_Kinds.GetCount() + Count > SAVE_MAX_ENTRIES ||
        m_Templates.GetCount() >= 0xFFFF)
        return -1;
    save_template T;
    T.First = static_cast<u16>(m_Kinds.GetCount());
    T.Count = static_cast<u16>(Count);
    for (s32 i = 0; i < Count; i++)
    {
        if (!m_Kinds.Append(pKinds[i]) || !m_Names.Append(pNames[i]))
            return -1;
    }
    if (!m_Templates.Append(T))
        return -1;
    return m_Templates.GetCount() - 1;
}

void save_template_store::Clear()
{
    m_Templates.Clear();
    m_Kinds.Clear();
    m_Names.Clear();
}

//==============================================================================
// Name table

save_mgr::save_mgr() = default;

save_mgr::~save_mgr()
{
    Clear();
}

s32 save_mgr::AddPropName(const char* pName)
{
    const s32 Len = q_strlen(pName) + 1;
    // Offsets are stored in 16 bits: a table that would pass them is full.
    if (m_NameUsed + Len > SAVE_MAX_NAME_BYTES)
    {
        q_DebugMsg("save_mgr::AddPropName: name table full (%d bytes), %s not saved\n", m_NameUsed, pName);
        return -1;
    }
    if (m_NameUsed + Len > m_NameCapacity)
    {
        s32 NewCapacity = m_NameCapacity;
        while (m_NameUsed + Len > NewCapacity)
            NewCapacity += SAVE_NAME_TABLE_STEP;
        char* pNew = static_cast<char*>(q_realloc(m_pNames, NewCapacity));
        if (!pNew)
            return -1;
        m_pNames = pNew;
        m_NameCapacity = NewCapacity;
    }
    const s32 Offset = m_NameUsed;
    q_memcpy(m_pNames + Offset, pName, Len);
    m_NameUsed += Len;
    m_NameCount++;
    return Offset;
}

s32 save_mgr::FindPropName(const char* pName) const
{
    for (s32 Offset = 0; Offset < m_NameUsed; Offset += q_strlen(m_pNames + Offset) + 1)
    {
        if (q_stricmp(m_pNames + Offset, pName) == 0)
            return Offset;
    }
    return -1;
}

const char* save_mgr::GetPropName(s32 Offset) const
{
    if (Offset < 0 || Offset >= m_NameUsed)
        return "";
    return m_pNames + Offset;
}

void save_mgr::FreePropNames()
{
    q_free(m_pNames);
    m_pNames = nullptr;
    m_NameCapacity = 0;
    m_NameUsed = 0;
    m_NameCount = 0;
}

s32 save_mgr::FindTemplate(const u16* pKinds, const u16* pNames, s32 Count) const
{
    for (s32 t = 0; t < m_SaveTemplates.GetCount(); t++)
    {
        const save_template& T = m_SaveTemplates.Get(t);
        if (T.Count != Count)
            continue;
        s32 i = 0;
        for (; i < Count; i++)
        {
            if (m_SaveTemplates.GetKind(T.First + i) != pKinds[i] ||
                q_stricmp(GetPropName(m_SaveTemplates.GetName(T.First + i)), GetPropName(pNames[i])) != 0)
                break;
        }
        if (i == Count)
            return t;
    }
    return -1;
}

//==============================================================================
// Life

void save_mgr::StartStream(s32 Bytes, const char* pSource)
{
    m_Stream.Kill();
    m_Stream.Init(Bytes);
    q_strncpy(m_Source, pSource ? pSource : "", SAVE_SOURCE_NAME_SIZE - 1);
    m_Source[SAVE_SOURCE_NAME_SIZE - 1] = 0;
    m_Stream.SetName(m_Source);
    // Values that are not finite are this manager's to report (ValidateStream).
    m_Stream.RefuseNonFinite();
}

void save_mgr::Reset()
{
    StartStream(SAVE_STREAM_BYTES, "the captured state");
    m_bSaving = FALSE;
    m_bRestoring = FALSE;
    FreePropNames();
}

void save_mgr::Clear()
{
    m_Stream.Kill();
    m_Recreate.Clear();
    FreePropNames();
    ClearTemplates();
}

//==============================================================================
// Capture

void save_mgr::WriteValue(bitstream_packer& BS, s32 Kind, const prop_query& Q, s32* pKindBytes)
{
    const s32 Before = BS.GetCursor();
    const prop_data& D = Q.Data;
    switch (Kind)
    {
    case PROP_TYPE_INT:
    case PROP_TYPE_ENUM:
        BS.WriteVariableLenU32(static_cast<u32>(D.Int));
        break;
    case PROP_TYPE_FLOAT:
    case PROP_TYPE_ANGLE:
        BS.WriteVariableLenF32(D.Float);
        break;
    case PROP_TYPE_BOOL:
        BS.WriteFlag(D.Bool);
        break;
    case PROP_TYPE_HEADER:
        break;
    case PROP_TYPE_VECTOR3:
        BS.WriteVector(D.Vector);
        break;
    case PROP_TYPE_BBOX:
        BS.WriteVector(D.BBox.Min);
        BS.WriteVector(D.BBox.Max);
        break;
    case PROP_TYPE_ROTATION:
        BS.WriteRadian3(D.Rotation);
        break;
    case PROP_TYPE_OBJECT_REF:
    case PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES:
        BS.WriteU64(D.Guid, 64);
        break;
    case PROP_TYPE_COLOR:
        BS.WriteColor(D.Color);
        break;
    default:
        if (save_IsTextKind(Kind))
            BS.WriteString(D.Text);
        break;
    }
    if (Kind >= 0 && Kind < SAVE_KIND_COUNT)
        pKindBytes[Kind] += (BS.GetCursor() - Before) / 8;
}

void save_mgr::SaveState()
{
    m_bSaving = TRUE;
    prop_SetSavedOnly(TRUE);
    const s32 FreeBefore = q_MemGetFree();
    qtimer Timer;
    Timer.Start();
    g_ClutterMgr.HideAllClutter();
    g_ClutterMgr.RequestPop();

    m_Recreate.Clear();
    StartStream(SAVE_STREAM_BYTES, "the captured state");
    FreePropNames();
    ClearTemplates();

    bitstream& BS = m_Stream;
    guid_SaveState(BS);
    if (m_LayerHooks.Save)
        m_LayerHooks.Save(BS);

    s32 KindBytes[SAVE_KIND_COUNT] = {};
    s32 KindCounts[SAVE_KIND_COUNT] = {};
    m_ObjectsSaved = 0;
    const object* pPlayer = GetPlayer();
    qarray<u16> Kinds;
    qarray<u16> Names;
    // The length of each name in the table, at its offset: the check of an
    // entry against a template compares that many bytes and the terminator.
    qarray<u8> NameLens;
    qarray<const char*> StaticNames;
    s32 StaticTemplate = -1; // the template whose entries StaticNames holds, all matched
    // Per type id: the template of the last object of that type saved.
    // Objects of one type list the same names in the same order, so their
    // entries are checked against it first (even when types alternate in the
    // slots), and its name offsets are tried first for the others.
    enum
    {
        SAVE_TYPE_IDS = 256, // type ids are one byte
    };
    s32 TypeTemplate[SAVE_TYPE_IDS];
    for (s32 t = 0; t < SAVE_TYPE_IDS; t++)
        TypeTemplate[t] = -1;
    prop_enum List;
    List.SetNamesOnly(true);
    // The objects' fields go to the stream through a packer, flushed before
    // the weather writes.
    bitstream_packer Out(BS);
    // Each value is asked for with a fresh query: not answered, and the
    // fields the entry's kind writes as a new query holds them (an answer
    // sets them; a property left unanswered writes the new query's value).
    const prop_query BlankQuery;
    prop_query Q;

    for (s32 Slot = 0; Slot < g_ObjMgr.GetSlotCapacity(); Slot++)
    {
        object* pObject = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
        if (!pObject || !(pObject->GetFlagsC() & OBJECT_FLAG_C_SAVE) || (pObject->GetAttrBits() & SAVE_ATTR_NEVER_SAVED))
            continue;
        if (!(pObject->GetFlagsC() & OBJECT_FLAG_C_FROM_LEVEL) && pObject != pPlayer)
        {
            const save_recreate R = {guid_Lo(pObject->GetGuid()), guid_Hi(pObject->GetGuid()), pObject->GetType()};
            m_Recreate.Append(R);
        }

        const s32 TypeSlot = pObject->GetType() & (SAVE_TYPE_IDS - 1);
        const s32 PrevTemplate = TypeTemplate[TypeSlot];
        const s32 PrevFirst = PrevTemplate >= 0 ? m_SaveTemplates.Get(PrevTemplate).First : 0;
        const s32 PrevCount = PrevTemplate >= 0 ? m_SaveTemplates.Get(PrevTemplate).Count : 0;
        List.Clear();
        pObject->EnumerateProperties(List);

        // The saved entries, in order, against the previous template's: when
        // every kind and name is the same (exactly) and none is left over,
        // that template is the one the search would find.
        // The static name texts of the matched entries are kept: the same
        // text as the table's, which lets the object's name tests stop at
        // the pointer.
        while (StaticNames.GetCount() < PrevCount)
            StaticNames.Append(nullptr);
        // Those of the object before, when it had this template: an entry
        // named from the same literal has the same name.
        const bool bSameStatic = PrevTemplate >= 0 && StaticTemplate == PrevTemplate;
        StaticTemplate = -1;
        s32 Entry = 0;
        s32 Matched = 0;
        for (; Entry < List.GetCount(); Entry++)
        {
            const prop_enum_entry& E = List[Entry];
            if (!(E.Flags & PROP_FLAG_SAVED))
                continue;
            if (Matched >= PrevCount || m_SaveTemplates.GetKind(PrevFirst + Matched) != static_cast<u16>(E.Kind))
                break;
            const u16 NameOffset = m_SaveTemplates.GetName(PrevFirst + Matched);
            if (!(bSameStatic && E.pStaticName && E.pStaticName == StaticNames[Matched]) &&
                !save_SameName(m_pNames + NameOffset, m_NameCapacity - NameOffset, E.Name, NameLens[NameOffset]))
                break;
            StaticNames[Matched] = E.pStaticName;
            Matched++;
        }
        s32 Template = -1;
        bool bStaticNames = false;
        if (PrevTemplate >= 0 && Entry == List.GetCount() && Matched == PrevCount)
        {
            Template = PrevTemplate;
            bStaticNames = true;
            StaticTemplate = Template;
        }
        else
        {
            // The entries that matched keep their offsets; the rest are looked up.
            Kinds.Clear();
            Names.Clear();
            for (s32 i = 0; i < Matched; i++)
            {
                Kinds.Append(m_SaveTemplates.GetKind(PrevFirst + i));
                Names.Append(m_SaveTemplates.GetName(PrevFirst + i));
            }
            bool bNewName = false;
            for (; Entry < List.GetCount(); Entry++)
            {
                const prop_enum_entry& E = List[Entry];
                if (!(E.Flags & PROP_FLAG_SAVED))
                    continue;
                // The name stored at the offset the type's previous object had
                // for this position is tried first (an exact match is what the search would find, as
                // the table never holds two names that differ only in case).
                const s32 Index = Kinds.GetCount();
                s32 Offset = -1;
                if (Index < PrevCount && q_strcmp(GetPropName(m_SaveTemplates.GetName(PrevFirst + Index)), E.Name) == 0)
                    Offset = m_SaveTemplates.GetName(PrevFirst + Index);
                else
                    Offset = FindPropName(E.Name);
                if (Offset < 0)
                {
                    Offset = AddPropName(E.Name);
                    if (Offset < 0)
                        continue;
                    bNewName = true;
                    while (NameLens.GetCount() < m_NameUsed)
                        NameLens.Append(0);
                    NameLens[Offset] = static_cast<u8>(m_NameUsed - Offset - 1);
                }
                Kinds.Append(static_cast<u16>(E.Kind));
                Names.Append(static_cast<u16>(Offset));
            }
            // Templates are unique and equal names have one offset, so a template
            // with exactly these entries is the one the search would find.
            if (!bNewName && PrevTemplate >= 0 && save_SameEntries(m_SaveTemplates, PrevTemplate, Kinds, Names))
                Template = PrevTemplate;
            else if (!bNewName)
                Template = FindTemplate(Kinds.GetItems(), Names.GetItems(), Kinds.GetCount());
            if (Template < 0)
                Template = m_SaveTemplates.AppendTemplate(Kinds.GetItems(), Names.GetItems(), Kinds.GetCount());
        }
        if (Template < 0)
        {
            q_DebugMsg("save_mgr::SaveState: template store full, object %08X:%08X not saved\n",
                       guid_Hi(pObject->GetGuid()), guid_Lo(pObject->GetGuid()));
            continue;
        }

        TypeTemplate[TypeSlot] = Template;
        Out.WriteU64(pObject->GetGuid(), 64);
        Out.WriteVariableLenU32(static_cast<u32>(pObject->GetType()));
        Out.WriteVariableLenU32(static_cast<u32>(Template));
        const save_template& T = m_SaveTemplates.Get(Template);
        for (s32 i = T.First; i < T.First + T.Count; i++)
        {
            const u16 Kind = m_SaveTemplates.GetKind(i);
            save_FreshQuery(Q, BlankQuery, Kind);
            const char* pStatic = bStaticNames ? StaticNames[i - T.First] : nullptr;
            pObject->GetProperty(&Q, pStatic ? pStatic : GetPropName(m_SaveTemplates.GetName(i)));
            WriteValue(Out, Kind, Q, KindBytes);
            if (Kind < SAVE_KIND_COUNT)
                KindCounts[Kind]++;
        }
        m_ObjectsSaved++;
    }

    Out.WriteU64(static_cast<u64>(0), 64);
    Out.Flush();
    g_WeatherMgr.SaveState(BS);
    if (m_pLevel)
        m_pLevel->Save(BS);

    const f32 Ms = Timer.StopMs();
    q_DebugMsg(7, "***************************************\n");
    q_DebugMsg(7, "*** MEMMGR USAGE  : %d bytes\n", FreeBefore - q_MemGetFree());
    q_DebugMsg(7, "*** nObjectsSaved : %d\n", m_ObjectsSaved);
    q_DebugMsg(7, "*** SAVE GAME USES: %d bytes\n", BS.GetNBytesUsed());
    q_DebugMsg(7, "*** SAVE GAME TOOK: %1.3fms \n", static_cast<f64>(Ms));
    q_DebugMsg(7, "*** SAVED GUID BYTES: %d %d\n", m_Recreate.GetCount(), m_Recreate.GetCount() * 8);
    q_DebugMsg(7, "*** SAVED TYPE BYTES: %d %d\n", m_Recreate.GetCount(), m_Recreate.GetCount() * 4);
    q_DebugMsg(7, "*** PROPNAMES  BYTES: %d %d\n", m_NameCount, m_NameUsed);
    q_DebugMsg(7, "*** TEMPLATES  BYTES: %d %d\n", m_SaveTemplates.GetCount(),
               m_SaveTemplates.GetCount() * 4 + m_SaveTemplates.GetEntryCount() * 4);
    for (s32 k = 0; k < SAVE_KIND_COUNT; k++)
    {
        if (KindCounts[k])
            q_DebugMsg(7, "%2d] %d %d\n", k, KindBytes[k], KindCounts[k]);
    }
    q_DebugMsg(7, "***************************************\n");

    g_ClutterMgr.HandlePop();
    prop_SetSavedOnly(FALSE);
    m_bSaving = FALSE;
}

//==============================================================================
// Restore

// One value of a kind as the capture writes it, into Q (whose kind stays 0
// for the kinds that write nothing). False when a float in it is not a
// finite number: Q then holds the stream's default (0) there.
bool save_mgr::ReadValue(s32 Kind, const char* pName, prop_query& Q)
{
    bitstream& BS = m_Stream;
    const s32 NonFiniteBefore = BS.NonFiniteCount();
    const vector3 Zero(0.0f, 0.0f, 0.0f);
    switch (Kind)
    {
    case PROP_TYPE_INT:
    case PROP_TYPE_ENUM:
        Q.SetInt(static_cast<s32>(BS.ReadVariableLenU32()));
        break;
    case PROP_TYPE_FLOAT:
    case PROP_TYPE_ANGLE:
        Q.SetFloat(BS.ReadVariableLenF32(pName));
        break;
    case PROP_TYPE_BOOL:
        Q.SetBool(BS.ReadFlag());
        break;
    case PROP_TYPE_VECTOR3:
    {
        vector3 V;
        BS.ReadVector(V, pName, Zero);
        Q.SetVector3(V);
        break;
    }
    case PROP_TYPE_BBOX:
    {
        bbox B;
        BS.ReadVector(B.Min, pName, Zero);
        BS.ReadVector(B.Max, pName, Zero);
        Q.SetBBox(B);
        break;
    }
    case PROP_TYPE_ROTATION:
    {
        radian3 R;
        BS.ReadRadian3(R, pName, radian3(0.0f, 0.0f, 0.0f));
        Q.SetRotation(R);
        break;
    }
    case PROP_TYPE_OBJECT_REF:
    case PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES:
        Q.SetGuid(BS.ReadU64(64));
        break;
    case PROP_TYPE_COLOR:
        Q.SetColor(BS.ReadColor());
        break;
    default:
        if (save_IsTextKind(Kind))
        {
            char Text[256];
            BS.ReadString(Text, sizeof(Text));
            Q.SetString(Text);
        }
        break;
    }
    return BS.NonFiniteCount() == NonFiniteBefore;
}

// Walks the whole stream as a restore would read it, without changing
// anything: template indices in range, every read inside the stream. Each
// float value that is not a finite number is logged here (a few lines, then
// the count): the restore does not apply it.
bool save_mgr::ValidateStream(s32 LayerCount, qarray<guid>* pObjects)
{
    bitstream& BS = m_Stream;
    BS.SetCursor(0);
    BS.ClearError();
    BS.ClearNonFinite();
    const q_printable Source(m_Source);
    if (BS.GetDataPtr() == nullptr)
    {
        q_DebugMsg("save_mgr::RestoreState: cannot load, there is no captured state\n");
        return false;
    }
    BS.ReadU64(64); // generator
    const s32 Layers = LayerCount >= 0 ? LayerCount : (m_LayerHooks.GetLayerCount ? m_LayerHooks.GetLayerCount() : 0);
    for (s32 i = 0; i < Layers; i++)
    {
        BS.ReadFlag();
        BS.ReadFlag();
    }
    for (;;)
    {
        const u64 Guid = BS.ReadU64(64);
        if (BS.HasError())
        {
            q_DebugMsg("save_mgr::RestoreState: cannot load, the object list runs past the end of the stream\n");
            return false;
        }
        if (Guid == 0)
            break;
        if (pObjects)
            pObjects->Append(Guid);
        BS.ReadVariableLenU32();
        const u32 Template = BS.ReadVariableLenU32();
        if (BS.HasError() || Template >= static_cast<u32>(m_SaveTemplates.GetCount()))
        {
            q_DebugMsg("save_mgr::RestoreState: cannot load, template %u of %d at bit %d\n", Template,
                       m_SaveTemplates.GetCount(), BS.GetCursor());
            return false;
        }
        const save_template& T = m_SaveTemplates.Get(static_cast<s32>(Template));
        for (s32 i = 0; i < T.Count; i++)
        {
            const s32 At = BS.GetCursor();
            const char* pName = GetPropName(m_SaveTemplates.GetName(T.First + i));
            prop_query Q;
            const bool bFinite = ReadValue(m_SaveTemplates.GetKind(T.First + i), pName, Q);
            if (BS.HasError())
            {
                q_DebugMsg("save_mgr::RestoreState: cannot load, object values run past the end of the stream\n");
                return false;
            }
            if (!bFinite && BS.NonFiniteCount() <= BITSTREAM_NONFINITE_LINES)
                q_DebugMsg("save_mgr::RestoreState: %s: value \"%s\" of object %08X:%08X at bit %d is not a finite "
                           "number, the object keeps its own value\n",
                           Source.Get(), q_printable(pName).Get(), guid_Hi(Guid), guid_Lo(Guid), At);
        }
    }
    // Weather: two flags and three floats.
    BS.ReadFlag();
    BS.ReadFlag();
    for (const char* pField : s_SaveWeatherFloats)
    {
        const s32 At = BS.GetCursor();
        const s32 Before = BS.NonFiniteCount();
        BS.ReadF32(pField);
        if (BS.NonFiniteCount() != Before && BS.NonFiniteCount() <= BITSTREAM_NONFINITE_LINES)
            q_DebugMsg("save_mgr::RestoreState: %s: %s at bit %d is not a finite number, 0 is used\n", Source.Get(),
                       pField, At);
    }
    if (BS.HasError())
    {
        q_DebugMsg("save_mgr::RestoreState: cannot load, the stream ends inside the weather state\n");
        return false;
    }
    if (BS.NonFiniteCount() > BITSTREAM_NONFINITE_LINES)
        q_DebugMsg("save_mgr::RestoreState: %s: %d values in all are not finite numbers\n", Source.Get(),
                   BS.NonFiniteCount());
    BS.SetCursor(0);
    BS.ClearNonFinite();
    return true;
}

void save_mgr::ReportMissing(s32 TypeId, guid Guid, s32 Template)
{
    const char* pType = g_ObjMgr.GetTypeName(TypeId);
    q_DebugMsg("*****************************************************\n");
    q_DebugMsg("*** COULD NOT FIND OBJECT IN RESTORE OF SAVE GAME ***\n");
    q_DebugMsg("*****************************************************\n");
    q_DebugMsg("ObjectType: %s\n", pType ? pType : "UNKNOWN");
    q_DebugMsg("GUID:       %08X:%08X\n", guid_Hi(Guid), guid_Lo(Guid));
    const save_template& T = m_SaveTemplates.Get(Template);
    for (s32 i = 0; i < T.Count; i++)
    {
        const s32 Kind = m_SaveTemplates.GetKind(T.First + i);
        const char* pName = GetPropName(m_SaveTemplates.GetName(T.First + i));
        prop_query Q;
        ReadValue(Kind, pName, Q);
        const prop_data& D = Q.Data;
        switch (Kind)
        {
        case PROP_TYPE_INT:
        case PROP_TYPE_ENUM:
            q_DebugMsg("U32:   %8d      NAME:%s\n", D.Int, pName);
            break;
        case PROP_TYPE_FLOAT:
        case PROP_TYPE_ANGLE:
            q_DebugMsg("F32:   %8f      NAME:%s\n", static_cast<f64>(D.Float), pName);
            break;
        case PROP_TYPE_BOOL:
            q_DebugMsg("QBOOL: %s      NAME:%s\n", D.Bool ? "TRUE" : "FALSE", pName);
            break;
        case PROP_TYPE_VECTOR3:
            q_DebugMsg("V3: %f %f %f      NAME:%s\n", static_cast<f64>(D.Vector.x), static_cast<f64>(D.Vector.y),
                       static_cast<f64>(D.Vector.z), pName);
            break;
        case PROP_TYPE_BBOX:
            q_DebugMsg("BBOX:             NAME:%s\n", pName);
            break;
        case PROP_TYPE_ROTATION:
            q_DebugMsg("R3: %f %f %f      NAME:%s\n", static_cast<f64>(D.Rotation.Pitch),
                       static_cast<f64>(D.Rotation.Yaw), static_cast<f64>(D.Rotation.Roll), pName);
            break;
        case PROP_TYPE_OBJECT_REF:
        case PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES:
            q_DebugMsg("GUID: %08X:%08X     NAME:%s\n", guid_Hi(D.Guid), guid_Lo(D.Guid), pName);
            break;
        case PROP_TYPE_COLOR:
            q_DebugMsg("COLOR: %d %d %d %d    NAME:%s\n", D.Color.R, D.Color.G, D.Color.B, D.Color.A, pName);
            break;
        default:
            if (save_IsTextKind(Kind))
                q_DebugMsg("STR: %s      NAME:%s\n", D.Text, pName);
            break;
        }
    }
}

void save_mgr::ReadAndApply(object* pObject, s32 Kind, const char* pName)
{
    prop_query Q;
    // A value that is not finite (logged by ValidateStream) is not applied:
    // the object keeps its own. Kinds that write nothing (headers, kinds
    // outside the encodings) apply nothing.
    if (!ReadValue(Kind, pName, Q) || Q.Kind == PROP_TYPE_NONE)
        return;
    pObject->SetProperty(pName, Q);
}

qbool save_mgr::RestoreState()
{
    m_bLastRestoreFailed = FALSE;
    if (!ValidateStream())
    {
        // Nothing changed: the level stays as it is, and the player is told.
        m_bLastRestoreFailed = TRUE;
        if (m_pRestoreFailed)
            m_pRestoreFailed();
        return FALSE;
    }
    m_bRestoring = TRUE;
    const s32 FreeBefore = q_MemGetFree();

    g_AudioMgr.ReleaseAll();
    g_ClutterMgr.HideAllClutter();
    g_ClutterMgr.RequestPop();

    // Run-time objects go; layer objects, carried props and the player stay.
    const object* pPlayer = GetPlayer();
    for (s32 Slot = 0; Slot < g_ObjMgr.GetSlotCapacity(); Slot++)
    {
        object* pObject = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
        if (!pObject || pObject == pPlayer)
            continue;
        if (pObject->GetFlagsC() & (OBJECT_FLAG_C_FROM_LEVEL | OBJECT_FLAG_C_CARRIED_PROP))
            continue;
        g_ObjMgr.DestroyObject(pObject->GetGuid());
    }
    for (s32 i = 0; i < m_Recreate.GetCount(); i++)
    {
        const save_recreate& R = m_Recreate[i];
        g_ObjMgr.CreateObject(R.TypeId, guid_Make(R.GuidLo, R.GuidHi), FALSE);
    }

    bitstream& BS = m_Stream;
    BS.SetCursor(0);
    guid_RestoreState(BS);
    if (m_LayerHooks.Restore)
        m_LayerHooks.Restore(BS);
    else
    {
        const s32 Layers = m_LayerHooks.GetLayerCount ? m_LayerHooks.GetLayerCount() : 0;
        for (s32 i = 0; i < Layers * 2; i++)
            BS.ReadFlag();
    }

    m_ObjectsMissing = 0;
    for (;;)
    {
        const guid Guid = BS.ReadU64(64);
        if (Guid == 0)
            break;
        const s32 TypeId = static_cast<s32>(BS.ReadVariableLenU32());
        const s32 Template = static_cast<s32>(BS.ReadVariableLenU32());
        const save_template& T = m_SaveTemplates.Get(Template); // checked by ValidateStream
        object* pObject = g_ObjMgr.LockObjectEvenIfDeactivated(Guid);
        if (!pObject)
        {
            ReportMissing(TypeId, Guid, Template);
            m_ObjectsMissing++;
            continue;
        }
        const qbool bWasActive = pObject->IsActive();
        if (!bWasActive)
            pObject->OnObjectActivate();
        pObject->OnReset();
        for (s32 i = 0; i < T.Count; i++)
            ReadAndApply(pObject, m_SaveTemplates.GetKind(T.First + i),
                         GetPropName(m_SaveTemplates.GetName(T.First + i)));
        if (!bWasActive)
            pObject->OnObjectDeactivate();
    }

    g_WeatherMgr.RestoreState(BS);
    if (m_pLevel)
        m_pLevel->Load(BS);
    q_DebugMsg("************RESTORE**************\n");
    q_DebugMsg("*** MEMMGR USAGE  : %d bytes\n", FreeBefore - q_MemGetFree());
    m_bRestoring = FALSE;
    return TRUE;
}

//==============================================================================
// Save block

void save_mgr::WriteBuffer(u8** ppBlock, s32* pSize)
{
    const s32 StreamBytes = m_Stream.GetDataPtr() ? m_Stream.GetNBytesUsed() + 1 : 1;
    s32 TemplateBytes = 0;
    for (s32 t = 0; t < m_SaveTemplates.GetCount(); t++)
        TemplateBytes += 4 + 4 * m_SaveTemplates.Get(t).Count;
    const s64 Total = static_cast<s64>(m_NameUsed) + 1 + 4 + TemplateBytes + 12 * (m_Recreate.GetCount() + 1) + 4 +
                      StreamBytes + SAVE_BLOCK_PADDING;
    u8* pBlock = Total < 0x7FFFFFFF ? static_cast<u8*>(q_malloc(static_cast<s32>(Total))) : nullptr;
    if (!pBlock)
    {
        if (ppBlock)
            *ppBlock = nullptr;
        if (pSize)
            *pSize = -1;
        return;
    }
    q_memset(pBlock, 0, static_cast<s32>(Total));
    u8* p = pBlock;
    if (m_NameUsed > 0)
        q_memcpy(p, m_pNames, m_NameUsed);
    p += m_NameUsed;
    *p++ = 0;
    save_PutU32(p, static_cast<u32>(m_SaveTemplates.GetCount()));
    p += 4;
    for (s32 t = 0; t < m_SaveTemplates.GetCount(); t++)
    {
        const save_template& T = m_SaveTemplates.Get(t);
        save_PutU16(p, T.Count);
        save_PutU16(p + 2, T.First);
        p += 4;
        for (s32 i = 0; i < T.Count; i++)
        {
            save_PutU16(p, m_SaveTemplates.GetKind(T.First + i));
            save_PutU16(p + 2, m_SaveTemplates.GetName(T.First + i));
            p += 4;
        }
    }
    for (s32 i = 0; i < m_Recreate.GetCount(); i++)
    {
        save_PutU32(p, m_Recreate[i].GuidLo);
        save_PutU32(p + 4, m_Recreate[i].GuidHi);
        save_PutU32(p + 8, static_cast<u32>(m_Recreate[i].TypeId));
        p += 12;
    }
    p += 12;
    save_PutU32(p, static_cast<u32>(StreamBytes));
    p += 4;
    // The stream's buffer always has room for the extra byte (it starts at
    // 10,240 bytes); copy what exists and leave the rest zero.
    const s32 Have = m_Stream.GetDataPtr() ? (StreamBytes < m_Stream.GetNBytes() ? StreamBytes : m_Stream.GetNBytes()) : 0;
    if (Have > 0)
        q_memcpy(p, m_Stream.GetDataPtr(), Have);
    if (ppBlock)
        *ppBlock = pBlock;
    else
        q_free(pBlock);
    if (pSize)
        *pSize = static_cast<s32>(Total);
}

qbool save_mgr::ReadBuffer(const u8* pBlock, s32 Size, const char* pSource)
{
    if (!pBlock)
        return FALSE;
    Clear();
    auto Refuse = [this](const char* pWhy, s32 Offset) {
        q_DebugMsg("save_mgr::ReadBuffer: cannot load, %s at byte %d\n", pWhy, Offset);
        Clear();
        return FALSE;
    };
    if (Size <= 0)
        return Refuse("empty block", 0);

    qreader R(pBlock, Size);
    // Name table: names up to the empty name that ends it.
    s32 Pos = 0;
    for (;;)
    {
        s32 End = Pos;
        while (End < Size && pBlock[End] != 0)
            End++;
        if (End >= Size)
            return Refuse("name table not terminated", Pos);
        if (End == Pos)
            break; // the extra zero byte
        const s32 Offset = AddPropName(reinterpret_cast<const char*>(pBlock + Pos));
        if (Offset != Pos)
            return Refuse("name table too large", Pos);
        Pos = End + 1;
    }
    R.Seek(Pos + 1);

    const u32 TemplateCount = R.ReadU32();
    // Each template takes at least 4 bytes: bound the count by the bytes left.
    if (R.Failed() || TemplateCount > R.Remaining() / 4)
        return Refuse("bad template count", static_cast<s32>(R.Offset()) - 4);
    qarray<u16> Kinds;
    qarray<u16> Names;
    for (u32 t = 0; t < TemplateCount; t++)
    {
        const s32 At = static_cast<s32>(R.Offset());
        const u16 Count = R.ReadU16();
        const u16 First = R.ReadU16();
        if (R.Failed() || Count > R.Remaining() / 4)
            return Refuse("template runs past the block", At);
        // Templates are stored in order, so each starts where the last ended.
        if (First != m_SaveTemplates.GetEntryCount())
            return Refuse("template entry index out of order", At);
        Kinds.Clear();
        Names.Clear();
        for (s32 i = 0; i < Count; i++)
        {
            Kinds.Append(R.ReadU16());
            Names.Append(R.ReadU16());
            // A name offset must name the start of a stored name.
            if (Names[i] >= m_NameUsed || (Names[i] > 0 && m_pNames[Names[i] - 1] != 0))
                return Refuse("template names no stored property name", At);
        }
        if (Kinds.GetCount() != Count || m_SaveTemplates.AppendTemplate(Kinds.GetItems(), Names.GetItems(), Count) < 0)
            return Refuse("too many template entries", At);
    }

    for (;;)
    {
        const s32 At = static_cast<s32>(R.Offset());
        save_recreate Rec;
        Rec.GuidLo = R.ReadU32();
        Rec.GuidHi = R.ReadU32();
        Rec.TypeId = static_cast<s32>(R.ReadU32());
        if (R.Failed())
            return Refuse("object list not terminated", At);
        if (Rec.GuidLo == 0 && Rec.GuidHi == 0 && Rec.TypeId == 0)
            break;
        if (Rec.TypeId < 0 || Rec.TypeId >= OBJ_TYPE_COUNT || !g_ObjMgr.GetTypeName(Rec.TypeId))
            return Refuse("object of no registered type", At);
        if (Rec.GuidLo == 0 && Rec.GuidHi == 0)
            return Refuse("object without a GUID", At);
        if (!m_Recreate.Append(Rec))
            return Refuse("out of memory", At);
    }

    const s32 At = static_cast<s32>(R.Offset());
    const u32 StreamBytes = R.ReadU32();
    if (R.Failed() || StreamBytes == 0 || StreamBytes > R.Remaining())
        return Refuse("bad stream size", At);
    StartStream(static_cast<s32>(StreamBytes), pSource ? pSource : "the save block");
    if (!m_Stream.GetDataPtr())
        return Refuse("out of memory", At);
    q_memcpy(m_Stream.GetDataPtr(), pBlock + static_cast<s32>(R.Offset()), static_cast<s32>(StreamBytes));
    return TRUE;
}

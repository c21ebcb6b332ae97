// Editor property protocol: entry list, builders and the path matchers.
#include "Support/ObjectCore/ObjectMgr/Property.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <link.h>

#include "q_plus.h"
#include "q_string.h"

#include <new>

namespace
{
// One switch for every prop_enum list, not a setting of a single list: it stays in force until
// prop_SetSavedOnly is called again.
qbool s_PropSavedOnly = FALSE;

// Name + component, cut to the 127 characters the entry holds; the length.
inline s32 prop_CopyName(char* pDst, const char* pName, const char* pComponent)
{
    // The name in one block; a component ("\X", "\Pitch") is short.
    size_t n = 0;
    if (pName)
    {
        // strnlen stops at 127, so a longer name is cut here and there is still a byte for the
        // terminator.
        n = strnlen(pName, PROP_NAME_SIZE - 1);
        std::memcpy(pDst, pName, n);
    }
    if (pComponent)
        for (const char* p = pComponent; n < PROP_NAME_SIZE - 1 && *p; ++p)
            pDst[n++] = *p;
    pDst[n] = 0;
    return static_cast<s32>(n);
}

// The rest of pName after pBase, or NULL when pName does not start with it.
const char* prop_Rest(const char* pName, const char* pBase)
{
    // For the base "Position", the name "Position\X" leaves "\X" and "Position" itself leaves an
    // empty text. "PositionOffset" also passes and leaves "Offset"; the matchers refuse it because
    // it names no component.
    if (!pName || !pBase)
        return nullptr;
    s32 Len = q_strlen(pBase);
    if (q_strncmp(pName, pBase, Len) != 0)
        return nullptr;
    return pName + Len;
}

// Index of the vector component named by pRest ("\X" "\Y" "\Z"), -1 otherwise.
s32 prop_VectorComponent(const char* pRest)
{
    if (q_strcmp(pRest, "\\X") == 0) return 0;
    if (q_strcmp(pRest, "\\Y") == 0) return 1;
    if (q_strcmp(pRest, "\\Z") == 0) return 2;
    return -1;
}

// The numbers must agree with prop_RotationField and with the order of names in AddRotation: Pitch
// 0, Yaw 1, Roll 2.
s32 prop_RotationComponent(const char* pRest)
{
    if (q_strcmp(pRest, "\\Pitch") == 0) return 0;
    if (q_strcmp(pRest, "\\Yaw") == 0) return 1;
    if (q_strcmp(pRest, "\\Roll") == 0) return 2;
    return -1;
}

// Any index other than 0 or 1 lands on Roll, so callers must turn away the -1 of
// prop_RotationComponent first.
f32* prop_RotationField(radian3* pR, s32 i)
{
    return i == 0 ? &pR->Pitch : (i == 1 ? &pR->Yaw : &pR->Roll);
}

// As with rotations, an index that is not 0 or 1 reads Z; the matchers test for -1 before they
// come here.
f32 prop_VectorField(const vector3& V, s32 i) { return i == 0 ? V.x : (i == 1 ? V.y : V.z); }
f32* prop_VectorFieldPtr(vector3* pV, s32 i) { return i == 0 ? &pV->x : (i == 1 ? &pV->y : &pV->z); }

s32 prop_ColorComponent(const char* pRest)
{
    if (q_strcmp(pRest, "\\R") == 0) return 0;
    if (q_strcmp(pRest, "\\G") == 0) return 1;
    if (q_strcmp(pRest, "\\B") == 0) return 2;
    if (q_strcmp(pRest, "\\A") == 0) return 3;
    return -1;
}

// The last case catches everything else, so -1 must be refused by the caller or it would pick A.
u8* prop_ColorField(qcolor* pC, s32 i)
{
    return i == 0 ? &pC->R : (i == 1 ? &pC->G : (i == 2 ? &pC->B : &pC->A));
}
} // namespace

namespace
{
// The span of the program file's read-only loadable segments, found once:
// empty when a writable segment lies within it.
struct prop_read_only
{
    uintptr_t Begin = 0;
    uintptr_t Size = 0;

    prop_read_only()
    {
        dl_iterate_phdr(
            [](dl_phdr_info* pInfo, size_t, void* pData) -> int {
                prop_read_only& R = *static_cast<prop_read_only*>(pData);
                // Lo and Hi start inverted, so that a program without read-only segments fails the
                // Lo < Hi test below and leaves the span empty.
                uintptr_t Lo = UINTPTR_MAX, Hi = 0;
                for (s32 i = 0; i < pInfo->dlpi_phnum; i++)
                {
                    const ElfW(Phdr)& H = pInfo->dlpi_phdr[i];
                    if (H.p_type == PT_LOAD && !(H.p_flags & PF_W))
                    {
                        // p_vaddr is relative to where the program was loaded, so dlpi_addr is
                        // added to get addresses that compare with real pointers.
                        Lo = std::min<uintptr_t>(Lo, pInfo->dlpi_addr + H.p_vaddr);
                        Hi = std::max<uintptr_t>(Hi, pInfo->dlpi_addr + H.p_vaddr + H.p_memsz);
                    }
                }
                for (s32 i = 0; i < pInfo->dlpi_phnum; i++)
                {
                    const ElfW(Phdr)& H = pInfo->dlpi_phdr[i];
                    const uintptr_t At = pInfo->dlpi_addr + H.p_vaddr;
                    // Two half-open ranges overlap when each starts before the other ends. Leaving
                    // with Size still 0 makes every pointer count as not read-only, which costs
                    // only the name shortcut in NewEntry.
                    if (H.p_type == PT_LOAD && (H.p_flags & PF_W) && At < Hi && At + H.p_memsz > Lo)
                        return 1;
                }
                if (Lo < Hi)
                {
                    R.Begin = Lo;
                    R.Size = Hi - Lo;
                }
                // A nonzero result stops dl_iterate_phdr after this first entry.
                return 1; // the program itself comes first; its libraries are not needed
            },
            this);
    }
};
} // namespace

bool prop_IsReadOnlyText(const char* p)
{
    // Built on the first call, so the segments are walked once and later calls pay for a single
    // comparison.
    static const prop_read_only s_ReadOnly;
    // One unsigned comparison tests both ends: an address below Begin, null included, wraps round
    // to a huge number and fails. With Begin 0x1000 and Size 0x500, 0x14FF gives 0x4FF and passes,
    // while 0x1500 gives 0x500 and fails.
    return reinterpret_cast<uintptr_t>(p) - s_ReadOnly.Begin < s_ReadOnly.Size;
}

void prop_SetSavedOnly(qbool bSavedOnly) { s_PropSavedOnly = bSavedOnly ? TRUE : FALSE; }
qbool prop_IsSavedOnly() { return s_PropSavedOnly; }

//==============================================================================
prop_enum_entry::prop_enum_entry()
    : Kind(PROP_TYPE_NONE), Flags(0), ColorMin(0, 0, 0, 0), ColorMax(255, 255, 255, 255),
      VectorMin(0, 0, 0), VectorMax(0, 0, 0), RotationMin(0, 0, 0), RotationMax(0, 0, 0), IntMin(0),
      IntMax(0), FloatMin(0), FloatMax(0), Value(0), Option(0), pChoices(nullptr), pText(nullptr),
      pStaticName(nullptr)
{
    Name[0] = 0;
}

prop_enum::prop_enum() : m_pEntries(nullptr), m_Count(0), m_Capacity(0), m_GrowIncrement(0) {}

prop_enum::~prop_enum() { delete[] m_pEntries; }

// Keeps the memory and the old entries in it. NewEntry counts on this in a names-only list, where
// it looks at what the slot held in the previous fill.
void prop_enum::Clear() { m_Count = 0; }

// Resets the entry even in a names-only list, unlike the builders, and leaves an empty name for
// the caller to fill in. The pointer holds only until the next entry is added, since Grow may move
// the array.
prop_enum_entry* prop_enum::Append()
{
    prop_enum_entry* pE = AppendBlank(true);
    if (pE)
        pE->Name[0] = 0;
    return pE;
}

bool prop_enum::Grow()
{
    // With no increment set, the capacity runs 0, 1, 2, 3, 4, 6, 9. The minimum of 1 is what gets
    // an empty list started, as half of 0 is 0.
    s32 Grow = m_GrowIncrement > 0 ? m_GrowIncrement : m_Capacity / 2;
    if (Grow < 1)
        Grow = 1;
    // The constructor runs on every new slot, so slots not yet used hold a null pStaticName and
    // cannot pass for a remembered name in NewEntry.
    prop_enum_entry* pNew = new (std::nothrow) prop_enum_entry[m_Capacity + Grow];
    // The old array is still in place here, so a refused growth loses no entry; the add that
    // needed the room gets null.
    if (!pNew)
        return false;
    for (s32 i = 0; i < m_Count; i++)
        pNew[i] = m_pEntries[i];
    delete[] m_pEntries;
    m_pEntries = pNew;
    m_Capacity += Grow;
    return true;
}

// A new entry whose every field but the name is what the constructor gives
// (the name is the caller's to write); without bReset, as it was left.
inline prop_enum_entry* prop_enum::AppendBlank(bool bReset)
{
    if (m_Count == m_Capacity && !Grow())
        return nullptr;
    // The slot still holds whatever an earlier fill put there. The caller must write the name,
    // pStaticName, Kind and Flags itself.
    if (!bReset)
        return &m_pEntries[m_Count++];
    // Reset in place to what the constructor gives.
    static const prop_enum_entry s_PropBlank;
    prop_enum_entry& E = m_pEntries[m_Count++];
    // Copies everything from Kind to the end and so skips the 128 bytes of the name. This depends
    // on the order of members: a field declared before Kind would not be reset.
    std::memcpy(reinterpret_cast<char*>(&E) + offsetof(prop_enum_entry, Kind),
                reinterpret_cast<const char*>(&s_PropBlank) + offsetof(prop_enum_entry, Kind),
                sizeof(prop_enum_entry) - offsetof(prop_enum_entry, Kind));
    return &E;
}

// Compares with the stored names, which are cut to 127 characters, so a longer name is not found
// by its full spelling. Of entries with equal names the first one wins.
s32 prop_enum::Find(const char* pName) const
{
    for (s32 i = 0; i < m_Count; i++)
        if (q_strcmp(m_pEntries[i].Name, pName) == 0)
            return i;
    return -1;
}

prop_enum_entry* prop_enum::NewEntry(const char* pName, s32 Kind, u32 Flags)
{
    // The slot at m_Count is past the live entries but below the capacity, so it is a constructed
    // entry left from before the last Clear. Equal pointers to a read-only literal mean equal
    // text, which saves both the copy and the segment test.
    if (m_bNamesOnly && m_Count < m_Capacity && pName && m_pEntries[m_Count].pStaticName == pName)
    {
        // A names-only list filled again as before: the entry in this place
        // was named from this same literal (builders never rename an entry,
        // and Append clears the mark), so its name stands as it is.
        prop_enum_entry* pE = &m_pEntries[m_Count++];
        // The length was not measured on this path. Only compound builders need it, and they get
        // it from LastNameLen.
        m_LastNameLen = -1;
        pE->Kind = Kind;
        pE->Flags = Flags;
        return pE;
    }
    prop_enum_entry* pE = AppendBlank(!m_bNamesOnly);
    if (!pE)
        return nullptr;
    const s32 n = prop_CopyName(pE->Name, pName, nullptr);
    m_LastNameLen = n;
    // A name that fills all 127 characters may have been cut, so it is never marked: the literal
    // could then differ from Name.
    pE->pStaticName = n < PROP_NAME_SIZE - 1 && prop_IsReadOnlyText(pName) ? pName : nullptr;
    pE->Kind = Kind;
    pE->Flags = Flags;
    return pE;
}

// Needs at least one entry in the list. The compound builders call it straight after NewEntry
// succeeds, before any sub-entry changes which entry is last.
s32 prop_enum::LastNameLen() const
{
    if (m_LastNameLen >= 0)
        return m_LastNameLen;
    return static_cast<s32>(strnlen(m_pEntries[m_Count - 1].Name, PROP_NAME_SIZE - 1));
}

// The saved-only test before anything else: while a capture lists, most
// builders are turned away here.
inline prop_enum_entry* prop_enum::AddEntry(const char* pName, s32 Kind, u32 Flags)
{
    // The null given here looks the same as a refusal of memory. Builders treat both alike and
    // leave the property out.
    if (s_PropSavedOnly && !(Flags & PROP_FLAG_SAVED))
        return nullptr;
    return NewEntry(pName, Kind, Flags);
}

// Base is an index and not a pointer because AppendBlank may move the array; the base entry is
// looked up again after that.
prop_enum_entry* prop_enum::AddSubEntry(s32 Base, s32 BaseLen, const char* pComponent, s32 Kind, u32 Flags)
{
    prop_enum_entry* pE = AppendBlank(!m_bNamesOnly);
    if (!pE)
        return nullptr;
    // The joined name is no literal. In a names-only list the slot may still carry the mark of an
    // earlier fill, and NewEntry would later take this name for that literal.
    pE->pStaticName = nullptr;
    // The whole name block of the entry named like the compound (its bytes
    // past the terminator are never read), then the component at its end.
    std::memcpy(pE->Name, m_pEntries[Base].Name, PROP_NAME_SIZE);
    // Writing starts over the copied terminator: "Position" has length 8, so "\X" goes to 8 and 9
    // and the new end to 10. A base of 127 characters leaves no room, and the sub-entry then bears
    // the same name as its base.
    s32 n = BaseLen;
    for (const char* p = pComponent; n < PROP_NAME_SIZE - 1 && *p; ++p)
        pE->Name[n++] = *p;
    pE->Name[n] = 0;
    m_LastNameLen = n;
    pE->Kind = Kind;
    pE->Flags = Flags;
    return pE;
}

void prop_enum::AddInt(const char* pName, u32 Flags, s32 Min, s32 Max)
{
    if (prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_INT, Flags))
    {
        pE->IntMin = Min;
        pE->IntMax = Max;
    }
}

void prop_enum::AddFloat(const char* pName, u32 Flags, f32 Min, f32 Max)
{
    if (prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_FLOAT, Flags))
    {
        pE->FloatMin = Min;
        pE->FloatMax = Max;
    }
}

// These three kinds have no limits to store, so the entry that AddEntry returns is not needed.
void prop_enum::AddBool(const char* pName, u32 Flags) { AddEntry(pName, PROP_TYPE_BOOL, Flags); }
void prop_enum::AddString(const char* pName, u32 Flags) { AddEntry(pName, PROP_TYPE_STRING, Flags); }
void prop_enum::AddFileName(const char* pName, u32 Flags) { AddEntry(pName, PROP_TYPE_FILENAME, Flags); }

void prop_enum::AddHeader(const char* pName, u32 Flags, u32 Value)
{
    // The added bits are 0x15 and do not include 0x20, so a header is listed in saved-only mode
    // only when the caller passes the saved flag.
    if (prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_HEADER, Flags | PROP_FLAG_HEADER))
        pE->Value = Value;
}

void prop_enum::AddHeaderText(const char* pName, u32 Flags, const char* pText)
{
    if (prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_HEADER, Flags | PROP_FLAG_HEADER))
        pE->pText = pText;
}

void prop_enum::AddLayerName(const char* pName, u32 Flags, u32 Value)
{
    if (prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_LAYER_NAME, Flags))
        pE->Value = Value;
}

void prop_enum::AddResource(const char* pName, u32 ResourceType, u32 Option, u32 Flags)
{
    if (prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_RESOURCE, Flags))
    {
        pE->Value = ResourceType;
        // Any nonzero option is stored as 1.
        pE->Option = Option ? 1 : 0;
    }
}

// "\X" "\Y" "\Z" of a vector, the entry Base (its name BaseLen characters):
// no second saved-only test, so they follow a saved vector even while only
// saved entries are listed.
void prop_enum::AddVectorComponents(s32 Base, s32 BaseLen, u32 SubFlags, const vector3& Min, const vector3& Max)
{
    static const char* const s_PropVectorNames[3] = {"\\X", "\\Y", "\\Z"};
    for (s32 i = 0; i < 3; i++)
    {
        if (prop_enum_entry* pE = AddSubEntry(Base, BaseLen, s_PropVectorNames[i], PROP_TYPE_FLOAT, SubFlags))
        {
            pE->FloatMin = prop_VectorField(Min, i);
            pE->FloatMax = prop_VectorField(Max, i);
        }
    }
}

void prop_enum::AddVector3(const char* pName, u32 Flags, const vector3& Min, const vector3& Max)
{
    prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_VECTOR3, Flags | PROP_FLAG_COMPOUND);
    if (!pE)
        return;
    // The limits go in before the components are added, because those may grow the list and leave
    // pE pointing at freed memory.
    pE->VectorMin = Min;
    pE->VectorMax = Max;
    // The saved flag moves no further than the vector itself: Flags 0x22 gives the vector 0x23 and
    // each component 0x12.
    AddVectorComponents(m_Count - 1, LastNameLen(), (Flags & ~PROP_FLAG_SAVED) | PROP_FLAG_SUB_ENTRY, Min, Max);
}

// A full listing makes nine entries: the box, then each corner followed by its three components,
// as in "Bounds", "Bounds\Min", "Bounds\Min\X".
void prop_enum::AddBBox(const char* pName, u32 Flags, const bbox& Min, const bbox& Max)
{
    prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_BBOX, Flags | PROP_FLAG_COMPOUND);
    if (!pE)
        return;
    pE->BBoxMin = Min;
    pE->BBoxMax = Max;
    // The corners and their components never carry the saved flag: while
    // only saved entries are listed, none follows.
    if (s_PropSavedOnly)
        return;
    // Index and length are kept in locals because every sub-entry added below changes both m_Count
    // and m_LastNameLen, and the second corner still needs the values of the box.
    const s32 Box = m_Count - 1;
    const s32 BoxLen = LastNameLen();
    // Corners: the "\Min" corner ranges from the minima box's corners, "\Max" from the maxima box's.
    u32 CornerFlags = (Flags & ~PROP_FLAG_SAVED) | PROP_FLAG_SUB_ENTRY | PROP_FLAG_COMPOUND;
    u32 SubFlags = (Flags & ~PROP_FLAG_SAVED) | PROP_FLAG_SUB_ENTRY;
    const bbox* pRanges[2] = {&Min, &Max};
    static const char* const s_PropCornerNames[2] = {"\\Min", "\\Max"};
    for (s32 c = 0; c < 2; c++)
    {
        prop_enum_entry* pC = AddSubEntry(Box, BoxLen, s_PropCornerNames[c], PROP_TYPE_VECTOR3, CornerFlags);
        if (!pC)
            continue;
        // Taken before the components are added, for they change the count and the last length.
        // AddSubEntry sets m_LastNameLen itself, so it can be read directly here.
        const s32 Corner = m_Count - 1;
        const s32 CornerLen = m_LastNameLen;
        // pC must be filled in before AddVectorComponents, which may move the entries.
        pC->VectorMin = pRanges[c]->Min;
        pC->VectorMax = pRanges[c]->Max;
        AddVectorComponents(Corner, CornerLen, SubFlags, pRanges[c]->Min, pRanges[c]->Max);
    }
}

void prop_enum::AddAngle(const char* pName, u32 Flags, f32 Min, f32 Max)
{
    if (prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_ANGLE, Flags))
    {
        pE->FloatMin = Min;
        pE->FloatMax = Max;
    }
}

void prop_enum::AddRotation(const char* pName, u32 Flags, const radian3& Min, const radian3& Max)
{
    prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_ROTATION, Flags | PROP_FLAG_COMPOUND);
    if (!pE)
        return;
    pE->RotationMin = Min;
    pE->RotationMax = Max;
    // The angles never carry the saved flag: while only saved entries are
    // listed, none follows.
    if (s_PropSavedOnly)
        return;
    const s32 Base = m_Count - 1;
    const s32 BaseLen = LastNameLen();
    static const char* const s_PropRotationNames[3] = {"\\Pitch", "\\Yaw", "\\Roll"};
    u32 SubFlags = (Flags & ~PROP_FLAG_SAVED) | PROP_FLAG_SUB_ENTRY;
    // prop_RotationField wants a pointer it may write through, so the const limits are copied
    // first.
    radian3 RMin = Min, RMax = Max;
    for (s32 i = 0; i < 3; i++)
    {
        if (prop_enum_entry* pS = AddSubEntry(Base, BaseLen, s_PropRotationNames[i], PROP_TYPE_ANGLE, SubFlags))
        {
            pS->FloatMin = *prop_RotationField(&RMin, i);
            pS->FloatMax = *prop_RotationField(&RMax, i);
        }
    }
}

void prop_enum::AddEnum(const char* pName, const qarray<qstring>& Choices, u32 Flags)
{
    if (prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_ENUM, Flags))
    {
        // Only the address of the list is kept, so Choices must live as long as the entry is read.
        pE->pChoices = &Choices;
        pE->IntMin = 0;
        // The count is one past the last index: three choices give 0 and 3, with 2 as the last
        // index.
        pE->IntMax = Choices.GetCount();
    }
}

void prop_enum::AddEnumByName(const char* pName, const qarray<qstring>& Choices, u32 Flags)
{
    if (prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_ENUM_BY_NAME, Flags))
    {
        pE->pChoices = &Choices;
        pE->IntMin = 0;
        pE->IntMax = Choices.GetCount();
    }
}

void prop_enum::AddObjectRef(const char* pName, s32 TypeId, u32 OptionBit0, u32 Flags, u32 OptionBit1)
{
    if (prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_OBJECT_REF, Flags))
    {
        pE->Value = static_cast<u32>(TypeId);
        // The two options become bits 0 and 1 whatever nonzero values come in: both set gives 3,
        // the second alone gives 2.
        pE->Option = (OptionBit0 ? 1u : 0u) | (OptionBit1 ? 2u : 0u);
    }
}

void prop_enum::AddObjectRefByAttributes(const char* pName, u32 AttributeMask, u32 Option, u32 Flags)
{
    if (prop_enum_entry* pE = AddEntry(pName, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES, Flags))
    {
        pE->Value = AttributeMask;
        // Stored as given, without the folding to single bits that AddObjectRef does.
        pE->Option = Option;
    }
}

// Writes no colour limits of its own: a reset entry already holds 0 to 255 for each channel from
// the constructor. The four components are plain integers with the same range.
void prop_enum::AddColor(const char* pName, u32 Flags)
{
    if (!AddEntry(pName, PROP_TYPE_COLOR, Flags | PROP_FLAG_COMPOUND))
        return;
    // The components never carry the saved flag: while only saved entries
    // are listed, none follows.
    if (s_PropSavedOnly)
        return;
    const s32 Base = m_Count - 1;
    const s32 BaseLen = LastNameLen();
    static const char* const s_PropColorNames[4] = {"\\R", "\\G", "\\B", "\\A"};
    u32 SubFlags = (Flags & ~PROP_FLAG_SAVED) | PROP_FLAG_SUB_ENTRY;
    for (s32 i = 0; i < 4; i++)
    {
        if (prop_enum_entry* pS = AddSubEntry(Base, BaseLen, s_PropColorNames[i], PROP_TYPE_INT, SubFlags))
        {
            pS->IntMin = 0;
            pS->IntMax = 255;
        }
    }
}

//==============================================================================
void prop_query::CopyFrom(const prop_query& Src)
{
    // Everything but the unused tail of the text, which is never read.
    Kind = Src.Kind;
    // Copies all values from BBox to the end in one block, which holds only while Text is the
    // first member of prop_data.
    std::memcpy(reinterpret_cast<char*>(&Data) + offsetof(prop_data, BBox),
                reinterpret_cast<const char*>(&Src.Data) + offsetof(prop_data, BBox),
                sizeof(prop_data) - offsetof(prop_data, BBox));
    // Most answers carry no text.
    if (!Src.Data.Text[0])
    {
        Data.Text[0] = 0;
        return;
    }
    const size_t n = strnlen(Src.Data.Text, PROP_TEXT_SIZE - 1);
    std::memcpy(Data.Text, Src.Data.Text, n);
    Data.Text[n] = 0;
}

prop_data::prop_data() : Color(0, 0, 0, 0), Vector(0, 0, 0), Rotation(0, 0, 0), Guid(0), Int(0), Float(0), Bool(FALSE)
{
    // Ending the text at its first byte is enough, as readers stop there; the other 511 bytes stay
    // unset.
    Text[0] = 0;
}

// A null text becomes an empty one. The last byte is set by hand, so the text ends within the
// buffer at any length; the other values in Data stay as they were.
void prop_query::SetText(s32 TextKind, const char* pText)
{
    Kind = TextKind;
    q_strncpy(Data.Text, pText ? pText : "", PROP_TEXT_SIZE - 1);
    Data.Text[PROP_TEXT_SIZE - 1] = 0;
}

// "Position" is answered as a whole vector and "Position\Y" as a float holding V.y. On FALSE, Out
// is untouched, so a caller can offer the same name to one property after another.
qbool prop_query::AnswerVector3(const char* pName, prop_query& Out, const char* pBase, const vector3& V)
{
    const char* pRest = prop_Rest(pName, pBase);
    if (!pRest)
        return FALSE;
    if (*pRest == 0)
    {
        Out.SetVector3(V);
        return TRUE;
    }
    s32 i = prop_VectorComponent(pRest);
    if (i < 0)
        return FALSE;
    Out.SetFloat(prop_VectorField(V, i));
    return TRUE;
}

// The value must have the kind that the path calls for: a vector for the whole, a float for a
// component. FALSE means either another name or a wrong kind, and *pV is then unchanged.
qbool prop_query::ApplyVector3(const char* pName, const prop_query& Q, const char* pBase, vector3* pV)
{
    const char* pRest = prop_Rest(pName, pBase);
    if (!pRest)
        return FALSE;
    if (*pRest == 0)
    {
        if (Q.Kind != PROP_TYPE_VECTOR3)
            return FALSE;
        *pV = Q.Data.Vector;
        return TRUE;
    }
    s32 i = prop_VectorComponent(pRest);
    if (i < 0 || Q.Kind != PROP_TYPE_FLOAT)
        return FALSE;
    *prop_VectorFieldPtr(pV, i) = Q.Data.Float;
    return TRUE;
}

// An angle has no components, so the name must match in full instead of by its beginning.
qbool prop_query::AnswerAngle(const char* pName, prop_query& Out, const char* pBase, f32 Angle)
{
    if (!pName || !pBase || q_strcmp(pName, pBase) != 0)
        return FALSE;
    Out.SetAngle(Angle);
    return TRUE;
}

qbool prop_query::ApplyAngle(const char* pName, const prop_query& Q, const char* pBase, f32* pAngle)
{
    if (!pName || !pBase || q_strcmp(pName, pBase) != 0)
        return FALSE;
    // Both kinds carry their number in Data.Float, so a plain float is taken as well as an angle.
    if (Q.Kind != PROP_TYPE_FLOAT && Q.Kind != PROP_TYPE_ANGLE)
        return FALSE;
    *pAngle = Q.Data.Float;
    return TRUE;
}

qbool prop_query::AnswerRotation(const char* pName, prop_query& Out, const char* pBase, const radian3& R)
{
    const char* pRest = prop_Rest(pName, pBase);
    if (!pRest)
        return FALSE;
    if (*pRest == 0)
    {
        Out.SetRotation(R);
        return TRUE;
    }
    s32 i = prop_RotationComponent(pRest);
    if (i < 0)
        return FALSE;
    // The copy gives prop_RotationField something it may point into, since R is const.
    radian3 Copy = R;
    Out.SetAngle(*prop_RotationField(&Copy, i));
    return TRUE;
}

qbool prop_query::ApplyRotation(const char* pName, const prop_query& Q, const char* pBase, radian3* pR)
{
    const char* pRest = prop_Rest(pName, pBase);
    if (!pRest)
        return FALSE;
    if (*pRest == 0)
    {
        if (Q.Kind != PROP_TYPE_ROTATION)
            return FALSE;
        *pR = Q.Data.Rotation;
        return TRUE;
    }
    s32 i = prop_RotationComponent(pRest);
    // A component takes a float or an angle, while the whole rotation above takes only its own
    // kind.
    if (i < 0 || (Q.Kind != PROP_TYPE_FLOAT && Q.Kind != PROP_TYPE_ANGLE))
        return FALSE;
    *prop_RotationField(pR, i) = Q.Data.Float;
    return TRUE;
}

qbool prop_query::AnswerBBox(const char* pName, prop_query& Out, const char* pBase, const bbox& B)
{
    const char* pRest = prop_Rest(pName, pBase);
    if (!pRest)
        return FALSE;
    if (*pRest == 0)
    {
        Out.SetBBox(B);
        return TRUE;
    }
    // The rest of the path becomes the name for the vector matcher. "Bounds\Min\X" with base
    // "Bounds" leaves "\Min\X"; the base "\Min" then leaves "\X", which answers B.Min.x as a
    // float.
    if (AnswerVector3(pRest, Out, "\\Min", B.Min))
        return TRUE;
    return AnswerVector3(pRest, Out, "\\Max", B.Max);
}

qbool prop_query::ApplyBBox(const char* pName, const prop_query& Q, const char* pBase, bbox* pB)
{
    const char* pRest = prop_Rest(pName, pBase);
    if (!pRest)
        return FALSE;
    if (*pRest == 0)
    {
        if (Q.Kind != PROP_TYPE_BBOX)
            return FALSE;
        *pB = Q.Data.BBox;
        return TRUE;
    }
    // A FALSE here may also mean that "\Min" matched but the kind was wrong. Trying "\Max" next
    // does no harm, because the name cannot match it, and the result stays FALSE.
    if (ApplyVector3(pRest, Q, "\\Min", &pB->Min))
        return TRUE;
    return ApplyVector3(pRest, Q, "\\Max", &pB->Max);
}

qbool prop_query::AnswerColor(const char* pName, prop_query& Out, const char* pBase, const qcolor& C)
{
    const char* pRest = prop_Rest(pName, pBase);
    if (!pRest)
        return FALSE;
    if (*pRest == 0)
    {
        Out.SetColor(C);
        return TRUE;
    }
    s32 i = prop_ColorComponent(pRest);
    if (i < 0)
        return FALSE;
    qcolor Copy = C;
    // A component goes out as an integer from 0 to 255, the same kind that ApplyColor asks for.
    Out.SetInt(*prop_ColorField(&Copy, i));
    return TRUE;
}

qbool prop_query::ApplyColor(const char* pName, const prop_query& Q, const char* pBase, qcolor* pC)
{
    const char* pRest = prop_Rest(pName, pBase);
    if (!pRest)
        return FALSE;
    if (*pRest == 0)
    {
        if (Q.Kind != PROP_TYPE_COLOR)
            return FALSE;
        *pC = Q.Data.Color;
        return TRUE;
    }
    s32 i = prop_ColorComponent(pRest);
    if (i < 0 || Q.Kind != PROP_TYPE_INT)
        return FALSE;
    // Without the clamp the cast to a byte would wrap: 300 would become 44 instead of 255.
    // Negative values become 0.
    s32 v = Q.Data.Int < 0 ? 0 : (Q.Data.Int > 255 ? 255 : Q.Data.Int);
    *prop_ColorField(pC, i) = static_cast<u8>(v);
    return TRUE;
}

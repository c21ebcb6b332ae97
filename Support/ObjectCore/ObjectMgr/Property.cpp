// Editor property protocol: entry list, builders and the path matchers.
#include "Support/ObjectCore/ObjectMgr/Property.h"

#include <cstddef>
#include <cstring>

#include "q_plus.h"
#include "q_string.h"

#include <new>

namespace
{
qbool s_PropSavedOnly = FALSE;

// Name + component, cut to the 127 characters the entry holds.
void prop_CopyName(char* pDst, const char* pName, const char* pComponent)
{
    // The name in one block; a component ("\X", "\Pitch") is short.
    size_t n = 0;
    if (pName)
    {
        n = strnlen(pName, PROP_NAME_SIZE - 1);
        std::memmove(pDst, pName, n);
    }
    if (pComponent)
        for (const char* p = pComponent; n < PROP_NAME_SIZE - 1 && *p; ++p)
            pDst[n++] = *p;
    pDst[n] = 0;
}

// The rest of pName after pBase, or NULL when pName does not start with it.
const char* prop_Rest(const char* pName, const char* pBase)
{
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

s32 prop_RotationComponent(const char* pRest)
{
    if (q_strcmp(pRest, "\\Pitch") == 0) return 0;
    if (q_strcmp(pRest, "\\Yaw") == 0) return 1;
    if (q_strcmp(pRest, "\\Roll") == 0) return 2;
    return -1;
}

f32* prop_RotationField(radian3* pR, s32 i)
{
    return i == 0 ? &pR->Pitch : (i == 1 ? &pR->Yaw : &pR->Roll);
}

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

u8* prop_ColorField(qcolor* pC, s32 i)
{
    return i == 0 ? &pC->R : (i == 1 ? &pC->G : (i == 2 ? &pC->B : &pC->A));
}
} // namespace

void prop_SetSavedOnly(qbool bSavedOnly) { s_PropSavedOnly = bSavedOnly ? TRUE : FALSE; }
qbool prop_IsSavedOnly() { return s_PropSavedOnly; }

//==============================================================================
prop_enum_entry::prop_enum_entry()
    : Kind(PROP_TYPE_NONE), Flags(0), ColorMin(0, 0, 0, 0), ColorMax(255, 255, 255, 255),
      VectorMin(0, 0, 0), VectorMax(0, 0, 0), RotationMin(0, 0, 0), RotationMax(0, 0, 0), IntMin(0),
      IntMax(0), FloatMin(0), FloatMax(0), Value(0), Option(0), pChoices(nullptr), pText(nullptr)
{
    Name[0] = 0;
}

prop_enum::prop_enum() : m_pEntries(nullptr), m_Count(0), m_Capacity(0), m_GrowIncrement(0) {}

prop_enum::~prop_enum() { delete[] m_pEntries; }

void prop_enum::Clear() { m_Count = 0; }

prop_enum_entry* prop_enum::Append()
{
    if (m_Count == m_Capacity)
    {
        s32 Grow = m_GrowIncrement > 0 ? m_GrowIncrement : m_Capacity / 2;
        if (Grow < 1)
            Grow = 1;
        prop_enum_entry* pNew = new (std::nothrow) prop_enum_entry[m_Capacity + Grow];
        if (!pNew)
            return nullptr;
        for (s32 i = 0; i < m_Count; i++)
            pNew[i] = m_pEntries[i];
        delete[] m_pEntries;
        m_pEntries = pNew;
        m_Capacity += Grow;
    }
    // Reset in place to what the constructor gives (the name's bytes after
    // its terminator are never read).
    static const prop_enum_entry s_Blank;
    prop_enum_entry& E = m_pEntries[m_Count++];
    E.Name[0] = 0;
    std::memcpy(reinterpret_cast<char*>(&E) + offsetof(prop_enum_entry, Kind),
                reinterpret_cast<const char*>(&s_Blank) + offsetof(prop_enum_entry, Kind),
                sizeof(prop_enum_entry) - offsetof(prop_enum_entry, Kind));
    return &E;
}

s32 prop_enum::Find(const char* pName) const
{
    for (s32 i = 0; i < m_Count; i++)
        if (q_strcmp(m_pEntries[i].Name, pName) == 0)
            return i;
    return -1;
}

prop_enum_entry* prop_enum::AddEntry(const char* pName, const char* pComponent, s32 Kind, u32 Flags, bool bTestSaved)
{
    if (bTestSaved && s_PropSavedOnly && !(Flags & PROP_FLAG_SAVED))
        return nullptr;
    prop_enum_entry* pE = Append();
    if (!pE)
        return nullptr;
    prop_CopyName(pE->Name, pName, pComponent);
    pE->Kind = Kind;
    pE->Flags = Flags;
    return pE;
}

void prop_enum::AddInt(const char* pName, u32 Flags, s32 Min, s32 Max)
{
    if (prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_INT, Flags, true))
    {
        pE->IntMin = Min;
        pE->IntMax = Max;
    }
}

void prop_enum::AddFloat(const char* pName, u32 Flags, f32 Min, f32 Max)
{
    if (prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_FLOAT, Flags, true))
    {
        pE->FloatMin = Min;
        pE->FloatMax = Max;
    }
}

void prop_enum::AddBool(const char* pName, u32 Flags) { AddEntry(pName, nullptr, PROP_TYPE_BOOL, Flags, true); }
void prop_enum::AddString(const char* pName, u32 Flags) { AddEntry(pName, nullptr, PROP_TYPE_STRING, Flags, true); }
void prop_enum::AddFileName(const char* pName, u32 Flags) { AddEntry(pName, nullptr, PROP_TYPE_FILENAME, Flags, true); }

void prop_enum::AddHeader(const char* pName, u32 Flags, u32 Value)
{
    if (prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_HEADER, Flags | PROP_FLAG_HEADER, true))
        pE->Value = Value;
}

void prop_enum::AddHeaderText(const char* pName, u32 Flags, const char* pText)
{
    if (prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_HEADER, Flags | PROP_FLAG_HEADER, true))
        pE->pText = pText;
}

void prop_enum::AddLayerName(const char* pName, u32 Flags, u32 Value)
{
    if (prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_LAYER_NAME, Flags, true))
        pE->Value = Value;
}

void prop_enum::AddResource(const char* pName, u32 ResourceType, u32 Option, u32 Flags)
{
    if (prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_RESOURCE, Flags, true))
    {
        pE->Value = ResourceType;
        pE->Option = Option ? 1 : 0;
    }
}

// "\X" "\Y" "\Z" of a vector: no second saved-only test, so they follow a
// saved vector even while only saved entries are listed.
void prop_enum::AddVectorComponents(const char* pName, u32 SubFlags, const vector3& Min, const vector3& Max)
{
    static const char* const s_PropVectorNames[3] = {"\\X", "\\Y", "\\Z"};
    for (s32 i = 0; i < 3; i++)
    {
        if (prop_enum_entry* pE = AddEntry(pName, s_PropVectorNames[i], PROP_TYPE_FLOAT, SubFlags, false))
        {
            pE->FloatMin = prop_VectorField(Min, i);
            pE->FloatMax = prop_VectorField(Max, i);
        }
    }
}

void prop_enum::AddVector3(const char* pName, u32 Flags, const vector3& Min, const vector3& Max)
{
    prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_VECTOR3, Flags | PROP_FLAG_COMPOUND, true);
    if (!pE)
        return;
    pE->VectorMin = Min;
    pE->VectorMax = Max;
    AddVectorComponents(pName, (Flags & ~PROP_FLAG_SAVED) | PROP_FLAG_SUB_ENTRY, Min, Max);
}

void prop_enum::AddBBox(const char* pName, u32 Flags, const bbox& Min, const bbox& Max)
{
    prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_BBOX, Flags | PROP_FLAG_COMPOUND, true);
    if (!pE)
        return;
    pE->BBoxMin = Min;
    pE->BBoxMax = Max;
    // Corners: the "\Min" corner ranges from the minima box's corners, "\Max" from the maxima box's.
    u32 CornerFlags = (Flags & ~PROP_FLAG_SAVED) | PROP_FLAG_SUB_ENTRY | PROP_FLAG_COMPOUND;
    u32 SubFlags = (Flags & ~PROP_FLAG_SAVED) | PROP_FLAG_SUB_ENTRY;
    const bbox* pRanges[2] = {&Min, &Max};
    static const char* const s_PropCornerNames[2] = {"\\Min", "\\Max"};
    for (s32 c = 0; c < 2; c++)
    {
        char CornerName[PROP_NAME_SIZE];
        prop_CopyName(CornerName, pName, s_PropCornerNames[c]);
        // Each corner passes the saved-only rule on its own (sub-entry) flags.
        prop_enum_entry* pC = AddEntry(CornerName, nullptr, PROP_TYPE_VECTOR3, CornerFlags, true);
        if (!pC)
            continue;
        pC->VectorMin = pRanges[c]->Min;
        pC->VectorMax = pRanges[c]->Max;
        AddVectorComponents(CornerName, SubFlags, pRanges[c]->Min, pRanges[c]->Max);
    }
}

void prop_enum::AddAngle(const char* pName, u32 Flags, f32 Min, f32 Max)
{
    if (prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_ANGLE, Flags, true))
    {
        pE->FloatMin = Min;
        pE->FloatMax = Max;
    }
}

void prop_enum::AddRotation(const char* pName, u32 Flags, const radian3& Min, const radian3& Max)
{
    prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_ROTATION, Flags | PROP_FLAG_COMPOUND, true);
    if (!pE)
        return;
    pE->RotationMin = Min;
    pE->RotationMax = Max;
    static const char* const s_PropRotationNames[3] = {"\\Pitch", "\\Yaw", "\\Roll"};
    u32 SubFlags = (Flags & ~PROP_FLAG_SAVED) | PROP_FLAG_SUB_ENTRY;
    radian3 RMin = Min, RMax = Max;
    for (s32 i = 0; i < 3; i++)
    {
        if (prop_enum_entry* pS = AddEntry(pName, s_PropRotationNames[i], PROP_TYPE_ANGLE, SubFlags, true))
        {
            pS->FloatMin = *prop_RotationField(&RMin, i);
            pS->FloatMax = *prop_RotationField(&RMax, i);
        }
    }
}

void prop_enum::AddEnum(const char* pName, const qarray<qstring>& Choices, u32 Flags)
{
    if (prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_ENUM, Flags, true))
    {
        pE->pChoices = &Choices;
        pE->IntMin = 0;
        pE->IntMax = Choices.GetCount();
    }
}

void prop_enum::AddEnumByName(const char* pName, const qarray<qstring>& Choices, u32 Flags)
{
    if (prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_ENUM_BY_NAME, Flags, true))
    {
        pE->pChoices = &Choices;
        pE->IntMin = 0;
        pE->IntMax = Choices.GetCount();
    }
}

void prop_enum::AddObjectRef(const char* pName, s32 TypeId, u32 OptionBit0, u32 Flags, u32 OptionBit1)
{
    if (prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_OBJECT_REF, Flags, true))
    {
        pE->Value = static_cast<u32>(TypeId);
        pE->Option = (OptionBit0 ? 1u : 0u) | (OptionBit1 ? 2u : 0u);
    }
}

void prop_enum::AddObjectRefByAttributes(const char* pName, u32 AttributeMask, u32 Option, u32 Flags)
{
    if (prop_enum_entry* pE = AddEntry(pName, nullptr, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES, Flags, true))
    {
        pE->Value = AttributeMask;
        pE->Option = Option;
    }
}

void prop_enum::AddColor(const char* pName, u32 Flags)
{
    if (!AddEntry(pName, nullptr, PROP_TYPE_COLOR, Flags | PROP_FLAG_COMPOUND, true))
        return;
    static const char* const s_PropColorNames[4] = {"\\R", "\\G", "\\B", "\\A"};
    u32 SubFlags = (Flags & ~PROP_FLAG_SAVED) | PROP_FLAG_SUB_ENTRY;
    for (s32 i = 0; i < 4; i++)
    {
        if (prop_enum_entry* pS = AddEntry(pName, s_PropColorNames[i], PROP_TYPE_INT, SubFlags, true))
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
    Text[0] = 0;
}

void prop_query::SetText(s32 TextKind, const char* pText)
{
    Kind = TextKind;
    q_strncpy(Data.Text, pText ? pText : "", PROP_TEXT_SIZE - 1);
    Data.Text[PROP_TEXT_SIZE - 1] = 0;
}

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
    s32 v = Q.Data.Int < 0 ? 0 : (Q.Data.Int > 255 ? 255 : Q.Data.Int);
    *prop_ColorField(pC, i) = static_cast<u8>(v);
    return TRUE;
}

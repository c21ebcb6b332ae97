// water (type 38): level data (the record's keys, then the volume's, then the
// "WaterCommandBuffer" table of byte pairs) and the editor properties.
#include "Support/World/Water/Water.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/GameLib/WaterSplashMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_string.h"

namespace
{
// Moves a water's settings between level data, the editor and the live fields. OnImport and
// OnExport go through the same keys in the same order: the water's own, then the volume's, then
// the command table, so a new key belongs in both. SetProperty and GetProperty compare names as
// strings with those EnumerateProperties lists, and hand names they do not know to volume. The
// static tables for textures, plain floats and waves are shared by these methods, which keeps a
// slot's key, default, flag bit and field together.
constexpr s32 WATER_MAX_COMMANDS = 65536;

// One texture slot as level data sees it. The handle is a pointer to member, so a single static
// table serves every water through this->*pHandle.
struct water_texture_key
{
    const char* pFlagKey;
    const char* pNameKey;
    const char* pDefault;
    u8 Bit;
    rhandle water::*pHandle;
};
// Same order as s_WaterTextureProps, since SetProperty and GetProperty index both with one t: t =
// 1 is "Reflection Map" there and m_RefTexture here. Reordering only one of them would bind edits
// to the wrong map.
const water_texture_key s_WaterTextures[3] = {
    {"CommonTexture", "BaseTexture", "Water.qbmp", WATER_FLAG_COMMON_TEXTURE, &water::m_BaseTexture},
    {"CommonRef", "RefTexture", "WaterReflection.qbmp", WATER_FLAG_COMMON_REF, &water::m_RefTexture},
    {"CommonGloss", "GlossTexture", "WaterGloss.qbmp", WATER_FLAG_COMMON_GLOSS, &water::m_GlossTexture}};

// ~Bit is computed as an int, hence the casts back to u8; the other bits of Flags keep their
// values.
void water_SetBit(u8& Flags, u8 Bit, qbool bOn) { Flags = bOn ? static_cast<u8>(Flags | Bit) : static_cast<u8>(Flags & ~Bit); }

// Both stay null until water_Choices fills them, and all waters share them.
qarray<qstring>* s_pWaterPainModes = nullptr;
qarray<qstring>* s_pWaterLevelNames = nullptr;

// Takes the pointer by reference so that the first call can store the new list in the static.
// Names is read only on that call; later calls get the existing list whatever they pass. The
// returned reference is valid until water_FreeChoiceLists runs.
const qarray<qstring>& water_Choices(qarray<qstring>*& p, std::initializer_list<const char*> Names)
{
    if (!p)
    {
        p = new qarray<qstring>;
        for (const char* n : Names)
            p->Append(qstring(n));
    }
    return *p;
}
} // namespace

void water_FreeChoiceLists()
{
    delete s_pWaterPainModes;
    delete s_pWaterLevelNames;
    // Without the reset, water_Choices would see a non-null pointer and return a deleted list.
    // With it the lists are built again on demand, and a second call here deletes null, which does
    // nothing.
    s_pWaterPainModes = nullptr;
    s_pWaterLevelNames = nullptr;
}

// Points Handle at a texture by name. A null or empty name selects pDefault and also sets
// CommonBit, even if the caller had just cleared it. That has to happen before MakePath, because
// the bit decides whether the "FX" argument is passed.
void water::BindTexture(rhandle& Handle, const char* pName, const char* pDefault, u8 CommonBit)
{
    if (!pName || !pName[0])
    {
        pName = pDefault;
        m_WaterFlags |= CommonBit;
    }
    const qstring Path = g_RscMgr.MakePath(pName, (m_WaterFlags & CommonBit) ? "FX" : nullptr);
    g_RscMgr.SetRHandleName(&Handle, Path.Get());
}

// b and v are scratch variables reused from key to key, so they may be used only when the Get call
// returned true; otherwise they still hold an earlier key's value. A flag whose key is absent
// keeps its present state.
void water::OnImport(bin_in& In)
{
    qcontext Scope("water::OnImport");
    qbool b = 0;
    if (In.GetBool("bRender", b))
        water_SetBit(m_WaterFlags, WATER_FLAG_RENDER, b);
    if (In.GetBool("bSplash", b))
        water_SetBit(m_WaterFlags2, WATER_FLAG2_SPLASH, b);
    if (In.GetBool("bDrown", b))
        water_SetBit(m_WaterFlags2, WATER_FLAG2_DROWN, b);
    // The unscaled size is kept beside the working one. With an inverse density of 0.5, a stored
    // 100 becomes quads of 50, and OnExport multiplies by the density 2 to write 100 again.
    if (In.GetF32("QuadSize", m_ImportedQuadSize))
        m_QuadSize = m_ImportedQuadSize * render_GetInvWaterDensity();
    s32 v = 0;
    if (In.GetS32("MinAlpha", v))
        m_MinAlpha = static_cast<u8>(v);
    if (In.GetS32("MaxAlpha", v))
        m_MaxAlpha = static_cast<u8>(v);
    In.GetColor("Tint", m_Tint);
    for (const water_texture_key& T : s_WaterTextures)
    {
        // The flag has to be settled before BindTexture below, which reads the bit to choose the
        // path.
        if (In.GetBool(T.pFlagKey, b))
            water_SetBit(m_WaterFlags, T.Bit, b);
        // Cleared for each slot, so a missing key leaves an empty name and BindTexture falls back
        // to this slot's default instead of reusing the previous slot's name.
        char Name[256] = {};
        In.GetString(T.pNameKey, Name, sizeof(Name));
        BindTexture(this->*T.pHandle, Name, T.pDefault, T.Bit);
    }
    In.GetS32("PainType", m_PainType);
    // The timer is loaded with the new period as well, so it does not carry on from a count based
    // on the old one.
    if (In.GetF32("PainFreq", m_PainFreq))
        m_PainTimer = m_PainFreq;
    In.GetF32("PoisonDur", m_PoisonDur);
    In.GetF32("PainAmt", m_PainAmt);
    for (s32 w = 0; w < WATER_WAVES; w++)
    {
        In.GetF32(qfs("Wave%dAmp", w), m_WaveAmp[w]);
        In.GetF32(qfs("Wave%dAng", w), m_WaveAngle[w]);
        In.GetF32(qfs("Wave%dLen", w), m_WaveLen[w]);
        In.GetF32(qfs("Wave%dTime", w), m_WaveTime[w]);
    }
    if (In.GetBool("Interactive", b))
        water_SetBit(m_WaterFlags, WATER_FLAG_INTERACTIVE, b);
    In.GetF32("InteractiveAmp", m_InteractiveAmp);
    In.GetF32("NormalEx", m_NormalEx);
    In.GetF32("FreezeDist", m_FreezeDist);
    In.GetF32("UVDensity", m_UVDensity);
    // One f per preset: a change to WATER_LEVELS also needs this type string and argument list
    // changed, and the matching pair in OnExport.
    In.GetField("Height:ffffffffff", &m_Heights[0], &m_Heights[1], &m_Heights[2], &m_Heights[3], &m_Heights[4],
                &m_Heights[5], &m_Heights[6], &m_Heights[7], &m_Heights[8], &m_Heights[9]);
    In.GetVector3("ForceDir", m_ForceDir);
    // The volume's keys belong to the same record, so they must be read before ReadHeader moves on
    // to the command table.
    volume::OnImport(In);

    // The command table always follows a water's record.
    m_Commands.clear();
    if (In.ReadHeader())
    {
        s32 Count = In.GetHeaderValue();
        // The count comes from the data and drives the loop below. Anything outside the range is
        // reported and treated as 0, so no pair is read; 65536 itself is still accepted.
        if (Count < 0 || Count > WATER_MAX_COMMANDS)
        {
            q_DebugMsg("water::OnImport: '%s' command count %d outside 0..%d, none read\n", GetName(), Count,
                       WATER_MAX_COMMANDS);
            Count = 0;
        }
        // Stops at the first row that cannot be read, so a short table yields fewer pairs than its
        // header announced.
        for (s32 i = 0; i < Count && In.ReadFields(); i++)
        {
            s32 a = 0, c = 0;
            In.GetField("Command:dd", &a, &c);
            // Only the low 8 bits are kept, so 300 would become 44. Each row appends exactly two
            // bytes, which keeps the size even for the pairing in OnExport.
            m_Commands.push_back(static_cast<u8>(a));
            m_Commands.push_back(static_cast<u8>(c));
        }
    }
    // Equal current and desired heights mean the water starts at rest at preset 0, with no
    // transition pending. This has to follow the reading of the presets.
    m_CurHeight = m_DesiredHeight = m_Heights[0];
}

void water::OnExport(bin_out& Out)
{
    Out.AddBool("bRender", (m_WaterFlags & WATER_FLAG_RENDER) ? 1 : 0);
    Out.AddBool("bSplash", (m_WaterFlags2 & WATER_FLAG2_SPLASH) ? 1 : 0);
    Out.AddBool("bDrown", (m_WaterFlags2 & WATER_FLAG2_DROWN) ? 1 : 0);
    Out.AddF32("QuadSize", m_QuadSize * render_GetWaterDensity()); // as imported, before the density factor
    Out.AddS32("MinAlpha", m_MinAlpha);
    Out.AddS32("MaxAlpha", m_MaxAlpha);
    Out.AddColor("Tint", m_Tint);
    for (const water_texture_key& T : s_WaterTextures)
    {
        Out.AddBool(T.pFlagKey, (m_WaterFlags & T.Bit) ? 1 : 0);
        // Common textures are written by their file name alone, as the importer binds them.
        const char* p = g_RscMgr.GetRHandleName(&(this->*T.pHandle));
        // A handle without a name is written as an empty string, which BindTexture turns into the
        // default texture with its common bit set on the next import.
        Out.AddString(T.pNameKey, (m_WaterFlags & T.Bit) ? T.pDefault : (p ? p : ""));
    }
    Out.AddS32("PainType", m_PainType);
    Out.AddF32("PainFreq", m_PainFreq);
    Out.AddF32("PoisonDur", m_PoisonDur);
    Out.AddF32("PainAmt", m_PainAmt);
    for (s32 w = 0; w < WATER_WAVES; w++)
    {
        Out.AddF32(qfs("Wave%dAmp", w), m_WaveAmp[w]);
        Out.AddF32(qfs("Wave%dAng", w), m_WaveAngle[w]);
        Out.AddF32(qfs("Wave%dLen", w), m_WaveLen[w]);
        Out.AddF32(qfs("Wave%dTime", w), m_WaveTime[w]);
    }
    Out.AddBool("Interactive", (m_WaterFlags & WATER_FLAG_INTERACTIVE) ? 1 : 0);
    Out.AddF32("InteractiveAmp", m_InteractiveAmp);
    Out.AddF32("NormalEx", m_NormalEx);
    Out.AddF32("FreezeDist", m_FreezeDist);
    Out.AddF32("UVDensity", m_UVDensity);
    Out.AddField("Height:ffffffffff", m_Heights[0], m_Heights[1], m_Heights[2], m_Heights[3], m_Heights[4],
                 m_Heights[5], m_Heights[6], m_Heights[7], m_Heights[8], m_Heights[9]);
    Out.AddVector3("ForceDir", m_ForceDir);
    volume::OnExport(Out);
    // Two bytes make a row, so 6 bytes give a count of 3. The header is written even for 0 rows,
    // because OnImport looks for a table after each water's record.
    const s32 n = static_cast<s32>(m_Commands.size() / 2);
    Out.AddHeader("WaterCommandBuffer", n);
    for (s32 i = 0; i < n; i++)
    {
        Out.AddField("Command:dd", static_cast<s32>(m_Commands[i * 2]), static_cast<s32>(m_Commands[i * 2 + 1]));
        Out.AddEndLine();
    }
}

//------------------------------------------------------------------ editor properties

namespace
{
// A row here is enough for SetProperty and GetProperty to handle a float; the editor list and the
// level data still need their own lines. It suits only fields that need no rebuild or other
// follow-up when they change.
struct water_float_prop
{
    const char* pName;
    f32 water::*pField;
};
// Plain float fields: "float only", no side effects.
const water_float_prop s_WaterFloats[] = {
    {"Freeze Distance", &water::m_FreezeDist},
    {"Max Interactive Amp", &water::m_InteractiveAmp},
    {"Normal Exaggeration", &water::m_NormalEx}};
const char* const s_WaterTextureProps[3] = {"Texture Resource", "Reflection Map", "Gloss Map"};
// The index into this array is the part number, so the order must match Fields in water_WaveField.
const char* const s_WaterWaveParts[4] = {"Rotation", "Amplitude", "Wavelength", "TimeScale"};

// "Wave %d\<part>": the wave and the part, or false.
bool water_WaveProp(const char* pName, s32* pWave, s32* pPart)
{
    // The tests run left to right and stop at the first failure, so a name that ends early is not
    // read past its terminator. "Wave 2\Amplitude" passes and gives wave 2, part 1; on failure the
    // outputs are left untouched. The digits '0' to '3' mirror WATER_WAVES.
    if (q_strncmp(pName, "Wave ", 5) != 0 || pName[5] < '0' || pName[5] > '3' || pName[6] != '\\')
        return false;
    for (s32 p = 0; p < 4; p++)
        if (q_strcmp(pName + 7, s_WaterWaveParts[p]) == 0)
        {
            *pWave = pName[5] - '0';
            *pPart = p;
            return true;
        }
    return false;
}
f32* water_WaveField(water& W, s32 Wave, s32 Part)
{
    // Rotation, Amplitude, Wavelength, TimeScale, as in s_WaterWaveParts. The caller must pass
    // indices already checked by water_WaveProp, as none are checked here.
    f32* const Fields[4] = {W.m_WaveAngle, W.m_WaveAmp, W.m_WaveLen, W.m_WaveTime};
    return &Fields[Part][Wave];
}
} // namespace

// The strings are the link to SetProperty and GetProperty: rename one here and it must be renamed
// there too. Grouped entries repeat their header's text before the backslash, as in "Wave
// 2\Rotation" under "Wave 2".
void water::EnumerateProperties(prop_enum& List)
{
    const f32 Lo = PROP_FLOAT_MIN_NORMAL, Hi = PROP_FLOAT_MAX;
    List.AddBool("DontRebuild", 0x38);
    List.AddFloat("CurHeight", 0x38, Lo, Hi);
    List.AddFloat("DesiredHeight", 0x38, Lo, Hi);
    List.AddFloat("TransSpeed", 0x38, Lo, Hi);
    volume::EnumerateProperties(List);
    List.AddEnum("Water Level", water_Choices(s_pWaterLevelNames, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}),
                 0x22);
    List.AddHeader("Water Heights", 0x17, 0);
    for (s32 i = 0; i < WATER_LEVELS; i++)
        List.AddFloat(qfs("Water Heights\\Height %d", i), 2, Lo, Hi);
    for (const char* p : {"Show Grid", "Render", "Splash", "Show Freeze Distance"})
        List.AddBool(p, 2);
    List.AddFloat("Freeze Distance", 2, Lo, Hi);
    List.AddBool("Show Water Force Arrow", 2);
    for (const char* p : {"Water Force Intensity (cm/sec)", "Water Force Yaw", "Water Force Pitch"})
        List.AddFloat(p, 2, Lo, Hi);
    List.AddBool("Interactive", 2);
    List.AddFloat("Max Interactive Amp", 2, Lo, Hi);
    List.AddFloat("Quad Size (cm)", 2, Lo, Hi);
    List.AddFloat("UV Density (cm/tile)", 2, Lo, Hi);
    List.AddInt("Alpha Minimum", 2, 0, -1);
    List.AddInt("Alpha Maximum", 2, 0, -1);
    List.AddFloat("Normal Exaggeration", 2, Lo, Hi);
    List.AddColor("Tint", 2);
    for (const char* p : s_WaterTextureProps)
        List.AddResource(p, 4, 0, 2);
    List.AddEnum("Pain Mode", water_Choices(s_pWaterPainModes, {"None", "Normal Pain", "Poison Pain"}), 2);
    List.AddFloat("Pain Freq (sec)", 2, Lo, Hi);
    List.AddFloat("Poison Duration (secs - hits evry 2 secs)", 2, Lo, Hi);
    List.AddFloat("Pain Amount", 2, Lo, Hi);
    for (s32 w = 0; w < WATER_WAVES; w++)
    {
        List.AddHeader(qfs("Wave %d", w), 0x17, 0);
        for (const char* p : s_WaterWaveParts)
            List.AddFloat(qfs("Wave %d\\%s", w, p), 2, Lo, Hi);
    }
}

// Most branches return FALSE when the name matches but the kind of value does not, so such a query
// never reaches the volume. Exceptions are "Scale\Y" and the three heights-and-speed floats at the
// end, where the volume's answer counts instead.
qbool water::SetProperty(const char* pName, const prop_query& Q)
{
    if (!pName)
        return FALSE;
    const bool bFloat = Q.Kind == PROP_TYPE_FLOAT, bInt = Q.Kind == PROP_TYPE_INT, bBool = Q.Kind == PROP_TYPE_BOOL;
    if (q_strcmp(pName, "Rotation\\X") == 0 || q_strcmp(pName, "Rotation\\Z") == 0)
        return FALSE; // a water turns about its vertical axis only
    if (q_strcmp(pName, "Scale\\Y") == 0 && bFloat)
    {
        // Scales the current preset, not the box.
        const f32 Old = m_Heights[m_LevelIndex];
        // The query holds a factor, not a height: 1.5 on a preset of 100 gives 150. The next line
        // keeps the result at 1 or more, which also catches a NaN because the comparison is then
        // false.
        f32 New = Q.Data.Float * Old;
        New = (New >= 1.0f) ? New : 1.0f;
        m_Heights[m_LevelIndex] = m_CurHeight = New;
        // The box has to hold the tallest of the ten presets, not just the one being scaled.
        f32 Top = m_Heights[0];
        for (f32 h : m_Heights)
            Top = h > Top ? h : Top;
        // Taken before Move and UpdateBBox, which can change the world box; the splash manager
        // below needs the floor as it was.
        const f32 OldFloor = m_WorldBBox.Min.y;
        m_HalfDimensions.y = Top * 0.5f;
        vector3 P = GetPosition();
        // The position is the box's centre, so it rises by half the growth. If the scaled preset
        // is the tallest, going from 100 to 150 makes the half height 75 instead of 50 and lifts
        // the centre by 25, which leaves the floor where it was.
        P.y += (New - Old) * 0.5f;
        Move(P, FALSE);
        UpdateBBox();
        Rebuild();
        g_WaterSplashMgr.SetOwnerHeight(GetGuid(), OldFloor + m_CurHeight);
        return TRUE;
    }
    // Accepted for a bool but stored nowhere; GetProperty answers FALSE for it.
    if (q_strcmp(pName, "DontRebuild") == 0)
        return bBool ? TRUE : FALSE;
    if (q_strcmp(pName, "Water Level") == 0)
    {
        if (!bInt && Q.Kind != PROP_TYPE_ENUM)
            return FALSE;
        // The unsigned cast folds both bad directions into one test: -1 becomes a huge number and
        // ends up as 9, just like 12.
        const u32 v = static_cast<u32>(Q.Data.Int);
        m_LevelIndex = static_cast<s8>(v > 9 ? 9 : v);
        // A step of zero seconds applies the change without letting time pass.
        OnAdvanceLogic(0.0f);
        return TRUE;
    }
    if (q_strcmp(pName, "Render") == 0 || q_strcmp(pName, "Splash") == 0)
    {
        if (!bBool)
            return FALSE;
        // Only "Render" and "Splash" get here, so the first letter tells them apart; they live in
        // different flag bytes.
        if (pName[0] == 'R')
            water_SetBit(m_WaterFlags, WATER_FLAG_RENDER, Q.Data.Bool);
        else
            water_SetBit(m_WaterFlags2, WATER_FLAG2_SPLASH, Q.Data.Bool);
        return TRUE;
    }
    for (const water_float_prop& P : s_WaterFloats)
        if (q_strcmp(pName, P.pName) == 0)
        {
            if (!bFloat)
                return FALSE;
            this->*P.pField = Q.Data.Float;
            return TRUE;
        }
    if (q_strcmp(pName, "Interactive") == 0)
    {
        if (!bBool)
            return FALSE;
        water_SetBit(m_WaterFlags, WATER_FLAG_INTERACTIVE, Q.Data.Bool);
        // The height field arrays exist only for an interactive water, so the surface has to be
        // built again when the flag changes.
        Rebuild();
        return TRUE;
    }
    if (q_strcmp(pName, "Quad Size (cm)") == 0 || q_strcmp(pName, "UV Density (cm/tile)") == 0)
    {
        if (!bFloat)
            return FALSE;
        (pName[0] == 'Q' ? m_QuadSize : m_UVDensity) = Q.Data.Float;
        Rebuild();
        return TRUE;
    }
    if (q_strcmp(pName, "Alpha Minimum") == 0 || q_strcmp(pName, "Alpha Maximum") == 0)
    {
        if (!bInt)
            return FALSE;
        // Clamped to a byte first, then against the other limit, so an edit cannot push one past
        // the other: with 60 and 130 set, a minimum of 200 is stored as 130.
        const u8 v = static_cast<u8>(Q.Data.Int < 0 ? 0 : (Q.Data.Int > 255 ? 255 : Q.Data.Int));
        if (q_strcmp(pName, "Alpha Minimum") == 0)
            m_MinAlpha = v < m_MaxAlpha ? v : m_MaxAlpha;
        else
            m_MaxAlpha = v > m_MinAlpha ? v : m_MinAlpha;
        OnAdvanceLogic(0.0f);
        return TRUE;
    }
    // Accepts "Tint" itself and names below it such as "Tint\...", but not a longer word that
    // merely starts the same way.
    if (q_strncmp(pName, "Tint", 4) == 0 && (pName[4] == 0 || pName[4] == '\\'))
    {
        if (!prop_query::ApplyColor(pName, Q, "Tint", &m_Tint))
            return FALSE;
        OnAdvanceLogic(0.0f);
        return TRUE;
    }
    for (s32 t = 0; t < 3; t++)
        if (q_strcmp(pName, s_WaterTextureProps[t]) == 0)
        {
            if (Q.Kind != PROP_TYPE_STRING && Q.Kind != PROP_TYPE_RESOURCE)
                return FALSE;
            const water_texture_key& K = s_WaterTextures[t];
            // Clearing the text returns the slot to its common texture. GetProperty shows a common
            // texture as empty text, so writing back what it returned leaves the slot common.
            if (!Q.Data.Text[0])
                BindTexture(this->*K.pHandle, nullptr, K.pDefault, K.Bit);
            else
            {
                // A name chosen in the editor is used as it stands, without MakePath, and the slot
                // stops being common so that OnExport writes this name instead of the default.
                m_WaterFlags &= static_cast<u8>(~K.Bit);
                g_RscMgr.SetRHandleName(&(this->*K.pHandle), Q.Data.Text);
            }
            return TRUE;
        }
    if (q_strcmp(pName, "Pain Mode") == 0)
    {
        if (!bInt && Q.Kind != PROP_TYPE_ENUM)
            return FALSE;
        m_PainType = Q.Data.Int;
        return TRUE;
    }
    if (q_strcmp(pName, "Pain Freq (sec)") == 0 || q_strcmp(pName, "Poison Duration (secs - hits evry 2 secs)") == 0)
    {
        if (!bFloat)
            return FALSE;
        // The floor keeps both times above zero. The second letter then picks the field: 'a' for
        // "Pain", 'o' for "Poison".
        const f32 v = Q.Data.Float >= 0.01f ? Q.Data.Float : 0.01f; // NaN too
        (pName[1] == 'a' ? m_PainFreq : m_PoisonDur) = v;
        return TRUE;
    }
    if (q_strcmp(pName, "Pain Amount") == 0)
    {
        if (!bFloat)
            return FALSE;
        // Negative amounts and NaN both become 0.
        m_PainAmt = Q.Data.Float > 0.0f ? Q.Data.Float : 0.0f;
        return TRUE;
    }
    s32 Wave = 0, Part = 0;
    if (water_WaveProp(pName, &Wave, &Part))
    {
        if (!bFloat)
            return FALSE;
        *water_WaveField(*this, Wave, Part) = Q.Data.Float;
        // Has to come after the write, as it works from the wave fields.
        SetupWaves();
        return TRUE;
    }
    // The volume sees each remaining name first, including the three floats below. Its result is
    // returned only if none of them takes the value.
    const qbool bVolume = volume::SetProperty(pName, Q);
    if (bFloat && q_strcmp(pName, "DesiredHeight") == 0)
        m_DesiredHeight = Q.Data.Float;
    else if (bFloat && q_strcmp(pName, "CurHeight") == 0)
        m_CurHeight = Q.Data.Float;
    else if (bFloat && q_strcmp(pName, "TransSpeed") == 0)
        m_TransSpeed = Q.Data.Float;
    else
        return bVolume;
    return TRUE;
}

// Branches that only fill pOut fall through to the TRUE at the end. The table lookups return by
// themselves, and a name nobody here knows gets the volume's answer.
qbool water::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    if (q_strcmp(pName, "DontRebuild") == 0)
        pOut->SetBool(FALSE);
    else if (q_strcmp(pName, "CurHeight") == 0)
        pOut->SetFloat(m_CurHeight);
    else if (q_strcmp(pName, "DesiredHeight") == 0)
        pOut->SetFloat(m_DesiredHeight);
    else if (q_strcmp(pName, "TransSpeed") == 0)
        pOut->SetFloat(m_TransSpeed);
    else if (q_strcmp(pName, "Init Quad Size") == 0)
        pOut->SetFloat(m_ImportedQuadSize);
    else if (q_strcmp(pName, "Water Level") == 0)
        pOut->SetInt(m_LevelIndex);
    else if (q_strncmp(pName, "Water Heights\\Height ", 21) == 0)
    {
        // The prefix is 21 characters long, so p is at worst the terminator. "Water Heights\Height
        // 7" gives 7; "Height 12" or an empty rest gives -1 and is answered with 100.
        const char* p = pName + 21;
        s32 i = (p[0] >= '0' && p[0] <= '9' && p[1] == 0) ? p[0] - '0' : -1;
        pOut->SetFloat(i >= 0 ? m_Heights[i] : 100.0f);
    }
    else if (q_strcmp(pName, "Render") == 0)
        pOut->SetBool((m_WaterFlags & WATER_FLAG_RENDER) ? TRUE : FALSE);
    else if (q_strcmp(pName, "Splash") == 0)
        pOut->SetBool((m_WaterFlags2 & WATER_FLAG2_SPLASH) ? TRUE : FALSE);
    else if (q_strcmp(pName, "Interactive") == 0)
        pOut->SetBool((m_WaterFlags & WATER_FLAG_INTERACTIVE) ? TRUE : FALSE);
    else if (q_strcmp(pName, "Quad Size (cm)") == 0)
        pOut->SetFloat(m_QuadSize);
    else if (q_strcmp(pName, "UV Density (cm/tile)") == 0)
        pOut->SetFloat(m_UVDensity);
    else if (q_strcmp(pName, "Alpha Minimum") == 0)
        pOut->SetInt(m_MinAlpha);
    else if (q_strcmp(pName, "Alpha Maximum") == 0)
        pOut->SetInt(m_MaxAlpha);
    else if (q_strcmp(pName, "Pain Mode") == 0)
        pOut->SetInt(m_PainType);
    else if (q_strcmp(pName, "Pain Freq (sec)") == 0)
        pOut->SetFloat(m_PainFreq);
    else if (q_strcmp(pName, "Poison Duration (secs - hits evry 2 secs)") == 0)
        pOut->SetFloat(m_PoisonDur);
    else if (q_strcmp(pName, "Pain Amount") == 0)
        pOut->SetFloat(m_PainAmt);
    else if (prop_query::AnswerColor(pName, *pOut, "Tint", m_Tint))
        return TRUE;
    else
    {
        // Reached only when no fixed name matched, so a table entry that repeats one of those
        // names would never be found.
        for (const water_float_prop& P : s_WaterFloats)
            if (q_strcmp(pName, P.pName) == 0)
            {
                pOut->SetFloat(this->*P.pField);
                return TRUE;
            }
        for (s32 t = 0; t < 3; t++)
            if (q_strcmp(pName, s_WaterTextureProps[t]) == 0)
            {
                const water_texture_key& K = s_WaterTextures[t];
                const char* p = g_RscMgr.GetRHandleName(&(this->*K.pHandle));
                // A common texture reads as empty, matching the way SetProperty takes empty text
                // as a request for the default.
                pOut->SetText(PROP_TYPE_RESOURCE, (m_WaterFlags & K.Bit) ? "" : (p ? p : ""));
                return TRUE;
            }
        s32 Wave = 0, Part = 0;
        if (water_WaveProp(pName, &Wave, &Part))
        {
            pOut->SetFloat(*water_WaveField(*this, Wave, Part));
            return TRUE;
        }
        return volume::GetProperty(pOut, pName);
    }
    return TRUE;
}

// fog_volume (type 40): level data and editor properties.
//
// Level data: one record of the layer's field file, keys in this order, each
// optional (an absent key leaves the field as it was):
//   "CellSize" f, "nXCells" d, "nZCells" d, "nParticles" d (the count before
//   the fog-density factor), "ParticleSize" f, "MinAlpha" d, "MaxAlpha" d
//   (low 8 bits), "PushScale" f, "PullScale" f, "ForceScalar" f,
//   "Viscosity" f, "MoveMode" d, "BoundMode" d, "MoveVec" fff, "MoveScale" f,
//   "VDamp" f, "Threshold" d, "Tint" dddd (R G B A), "SleepDist" f,
//   "PainType" d, "PainFreq" f, "PoisonDur" f, "PainAmt" f, then the
//   volume's keys. The grid is sanitised when the cells are built; the pain
//   period is kept at 0.01 s or more and the particle count within bounds.
#include "Support/World/FogVolume/FogVolume.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_context.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_string.h"

namespace
{
// Moves a fog volume's settings between the level record, the editor's property list and the live
// object. Import stores the fields first and builds the cells once at the end. A property write
// rebuilds just what depends on it: BuildCells for grid and movement settings, InitParticles for
// the particles' count, size and alpha, and nothing for values such as the tint. Two particle
// counts are kept, the level's own and the one scaled by the fog density. Listing, setter and
// getter find a property by its text, so they must spell it alike.
qarray<qstring>* s_pFogMoveModes = nullptr;
qarray<qstring>* s_pFogBoundModes = nullptr;
qarray<qstring>* s_pFogPainModes = nullptr;

// Builds the list on first use and keeps it in the caller's static, which is why the pointer comes
// in by reference. Once it is set, Names is ignored, so each pointer must go with one fixed set of
// names.
const qarray<qstring>& fog_Choices(qarray<qstring>*& p, std::initializer_list<const char*> Names)
{
    if (!p)
    {
        p = new qarray<qstring>;
        for (const char* n : Names)
            p->Append(qstring(n));
    }
    return *p;
}

// The particle count from an imported or pushed count and the density setting.
s32 fog_ScaledCount(s32 Init, f32 Density)
{
    // A count of 300 at a density of 0.5 gives 150. A zero count or density ends up as 1, so the
    // result lies between 1 and FOG_MAX_PARTICLES.
    const s32 n = q_TruncClamp(Density * static_cast<f32>(Init), 0, FOG_MAX_PARTICLES);
    return n < 1 ? 1 : n;
}

f32 fog_AtLeast(f32 v, f32 Lo) { return v >= Lo ? v : Lo; } // NaN gives Lo

struct fog_float_prop
{
    const char* pName;
    f32 fog_volume::*pField;
};
// The order matters: EnumerateProperties lists the first four entries by index under Forces and
// adds Sleep Distance itself under General. A new force goes before the last entry, with that
// loop's bound raised to match.
const fog_float_prop s_FogForces[] = {{"Forces\\Push Scalar", &fog_volume::m_PushScale},
                                      {"Forces\\Pull Scalar", &fog_volume::m_PullScale},
                                      {"Forces\\Total Force Scalar", &fog_volume::m_ForceScalar},
                                      {"Forces\\Viscosity", &fog_volume::m_Viscosity},
                                      {"General\\Sleep Distance", &fog_volume::m_SleepDist}};
} // namespace

// Clearing the pointers makes a second call delete nothing and lets a later EnumerateProperties
// build the lists anew. References handed out by fog_Choices are dead after this.
void fog_FreeChoiceLists()
{
    delete s_pFogMoveModes;
    delete s_pFogBoundModes;
    delete s_pFogPainModes;
    s_pFogMoveModes = s_pFogBoundModes = s_pFogPainModes = nullptr;
}

void fog_volume::OnImport(bin_in& In)
{
    qcontext Scope("fog_volume::OnImport");
    In.GetF32("CellSize", m_CellSize);
    In.GetS32("nXCells", m_nXCells);
    In.GetS32("nZCells", m_nZCells);
    // The count is clamped first and then scaled: 200 at a density of 0.5 leaves m_InitParticles
    // at 200 and m_nParticles at 100. Without the key both stay as they were.
    if (In.GetS32("nParticles", m_InitParticles))
    {
        m_InitParticles = m_InitParticles < 0 ? 0 : (m_InitParticles > FOG_MAX_PARTICLES ? FOG_MAX_PARTICLES : m_InitParticles);
        m_nParticles = fog_ScaledCount(m_InitParticles, render_GetFogDensity());
    }
    In.GetF32("ParticleSize", m_ParticleSize);
    // The alphas are bytes, so they are read through an s32 and cut down: 300 becomes 44 here,
    // while SetProperty clamps it to 255.
    s32 v = 0;
    if (In.GetS32("MinAlpha", v))
        m_MinAlpha = static_cast<u8>(v);
    if (In.GetS32("MaxAlpha", v))
        m_MaxAlpha = static_cast<u8>(v);
    In.GetF32("PushScale", m_PushScale);
    In.GetF32("PullScale", m_PullScale);
    In.GetF32("ForceScalar", m_ForceScalar);
    In.GetF32("Viscosity", m_Viscosity);
    In.GetS32("MoveMode", m_MoveMode);
    In.GetS32("BoundMode", m_BoundMode);
    In.GetVector3("MoveVec", m_MoveVec);
    In.GetF32("MoveScale", m_MoveScale);
    In.GetF32("VDamp", m_VDamp);
    In.GetS32("Threshold", m_Threshold);
    In.GetColor("Tint", m_Tint);
    In.GetF32("SleepDist", m_SleepDist);
    In.GetS32("PainType", m_PainType);
    if (In.GetF32("PainFreq", m_PainFreq))
        m_PainFreq = fog_AtLeast(m_PainFreq, 0.01f);
    In.GetF32("PoisonDur", m_PoisonDur);
    In.GetF32("PainAmt", m_PainAmt);
    volume::OnImport(In);
    // Comes last, when the fog's own keys and the base volume's are both in place.
    BuildCells();
}

void fog_volume::OnExport(bin_out& Out)
{
    Out.AddF32("CellSize", m_CellSize);
    Out.AddS32("nXCells", m_nXCells);
    Out.AddS32("nZCells", m_nZCells);
    // The unscaled count is written. With a density of 0.5, a level count of 200 runs as 100;
    // saving that 100 would load as 50.
    Out.AddS32("nParticles", m_InitParticles);
    Out.AddF32("ParticleSize", m_ParticleSize);
    Out.AddS32("MinAlpha", m_MinAlpha);
    Out.AddS32("MaxAlpha", m_MaxAlpha);
    Out.AddF32("PushScale", m_PushScale);
    Out.AddF32("PullScale", m_PullScale);
    Out.AddF32("ForceScalar", m_ForceScalar);
    Out.AddF32("Viscosity", m_Viscosity);
    Out.AddS32("MoveMode", m_MoveMode);
    Out.AddS32("BoundMode", m_BoundMode);
    Out.AddVector3("MoveVec", m_MoveVec);
    Out.AddF32("MoveScale", m_MoveScale);
    Out.AddF32("VDamp", m_VDamp);
    Out.AddS32("Threshold", m_Threshold);
    Out.AddColor("Tint", m_Tint);
    Out.AddF32("SleepDist", m_SleepDist);
    Out.AddS32("PainType", m_PainType);
    Out.AddF32("PainFreq", m_PainFreq);
    Out.AddF32("PoisonDur", m_PoisonDur);
    Out.AddF32("PainAmt", m_PainAmt);
    volume::OnExport(Out);
}

//------------------------------------------------------------------ editor properties

void fog_volume::EnumerateProperties(prop_enum& List)
{
    const f32 Lo = PROP_FLOAT_MIN_NORMAL, Hi = PROP_FLOAT_MAX;
    volume::EnumerateProperties(List);
    List.AddHeader("General", 0x17, 0);
    List.AddEnum("General\\Movement Mode",
                 fog_Choices(s_pFogMoveModes, {"None", "Clockwise", "CounterClockwise", "Out From Center",
                                               "In Toward Center", "Use Movement Vector"}),
                 2);
    List.AddFloat("General\\Movement Scale", 2, Lo, Hi);
    List.AddVector3("General\\Movement Vector", 2, vector3(Lo, Lo, Lo), vector3(Hi, Hi, Hi));
    List.AddEnum("General\\Boundary Mode", fog_Choices(s_pFogBoundModes, {"Clamp", "Death"}), 0);
    List.AddColor("General\\Tint", 2);
    List.AddFloat("General\\Sleep Distance", 2, Lo, Hi);
    List.AddEnum("General\\Pain Mode", fog_Choices(s_pFogPainModes, {"None", "Normal Pain", "Poison Pain"}), 2);
    List.AddFloat("General\\Pain Freq (sec)", 2, Lo, Hi);
    List.AddFloat("General\\Poison Duration (secs - hits evry 2 secs)", 2, Lo, Hi);
    List.AddFloat("General\\Pain Amount", 2, Lo, Hi);
    List.AddHeader("Cells", 0x17, 0);
    List.AddFloat("Cells\\Cell Size (cm)", 2, Lo, Hi);
    List.AddInt("Cells\\# X Cells", 2, 0, -1);
    List.AddInt("Cells\\# Z Cells", 2, 0, -1);
    List.AddInt("Cells\\Nearby Particle Threshold", 2, 0, -1);
    List.AddHeader("Particles", 0x17, 0);
    List.AddInt("Particles\\# Particles", 2, 0, -1);
    // The level's count before the density factor. SetProperty has no branch of its own for it,
    // and GetProperty answers it as a float to fit the kind listed here.
    List.AddFloat("Particles\\Init # Particles", 4, Lo, Hi);
    List.AddFloat("Particles\\Particle Size", 2, Lo, Hi);
    List.AddInt("Particles\\Min Particle Alpha", 2, 0, -1);
    List.AddInt("Particles\\Max Particle Alpha", 2, 0, -1);
    List.AddHeader("Forces", 0x17, 0);
    for (s32 i = 0; i < 4; i++)
        List.AddFloat(s_FogForces[i].pName, 2, Lo, Hi);
}

// Finds the name, checks the query's kind, stores the value and rebuilds what depends on it. A
// wrong kind returns FALSE with the field unchanged; names not matched here go to the base volume.
qbool fog_volume::SetProperty(const char* pName, const prop_query& Q)
{
    if (!pName)
        return FALSE;
    const bool bFloat = Q.Kind == PROP_TYPE_FLOAT, bInt = Q.Kind == PROP_TYPE_INT, bEnum = Q.Kind == PROP_TYPE_ENUM;
    auto Is = [pName](const char* p) { return q_strcmp(pName, p) == 0; };
    // The box's width and depth come from the cells alone.
    if (Is("Scale\\X") || Is("Scale\\Z") || Is("Rotation\\X") || Is("Rotation\\Z") || Is("WorldBBox"))
        return FALSE;
    if (Is("General\\Movement Mode") || Is("General\\Boundary Mode") || Is("General\\Pain Mode"))
    {
        if (!bInt && !bEnum)
            return FALSE;
        // The name is known to be one of three, so the letter after "General\" at index 8 settles
        // it: M, B or P. Of these modes only the movement mode rebuilds the cells.
        if (pName[8] == 'M')
        {
            m_MoveMode = Q.Data.Int;
            BuildCells();
        }
        else if (pName[8] == 'B')
            m_BoundMode = Q.Data.Int;
        else
            m_PainType = Q.Data.Int;
        return TRUE;
    }
    if (Is("General\\Movement Scale"))
    {
        if (!bFloat)
            return FALSE;
        m_MoveScale = Q.Data.Float;
        BuildCells();
        return TRUE;
    }
    // The prefix has 23 characters, so pName[23] is the end of the name for the whole vector or a
    // backslash before a component. Anything else there is another property. The tint's test below
    // works the same way with 12.
    if (q_strncmp(pName, "General\\Movement Vector", 23) == 0 && (pName[23] == 0 || pName[23] == '\\'))
    {
        if (!prop_query::ApplyVector3(pName, Q, "General\\Movement Vector", &m_MoveVec))
            return FALSE;
        BuildCells();
        return TRUE;
    }
    if (q_strncmp(pName, "General\\Tint", 12) == 0 && (pName[12] == 0 || pName[12] == '\\'))
        return prop_query::ApplyColor(pName, Q, "General\\Tint", &m_Tint);
    for (const fog_float_prop& P : s_FogForces)
        if (Is(P.pName))
        {
            if (!bFloat)
                return FALSE;
            this->*P.pField = Q.Data.Float;
            return TRUE;
        }
    // Index 9 tells Pain from Poison by its a or o. Both values get the same floor, so zero,
    // negative or NaN input gives 0.01.
    if (Is("General\\Pain Freq (sec)") || Is("General\\Poison Duration (secs - hits evry 2 secs)"))
    {
        if (!bFloat)
            return FALSE;
        (pName[9] == 'a' ? m_PainFreq : m_PoisonDur) = fog_AtLeast(Q.Data.Float, 0.01f);
        return TRUE;
    }
    if (Is("General\\Pain Amount"))
    {
        if (!bFloat)
            return FALSE;
        // Written with > so that NaN as well as a negative amount becomes 0.
        m_PainAmt = Q.Data.Float > 0.0f ? Q.Data.Float : 0.0f;
        return TRUE;
    }
    if (Is("Cells\\Cell Size (cm)"))
    {
        if (!bFloat)
            return FALSE;
        m_CellSize = Q.Data.Float;
        BuildCells();
        return TRUE;
    }
    // Index 6 is N for Nearby and # for the two cell counts, whose index 8 then gives X or Z.
    if (Is("Cells\\# X Cells") || Is("Cells\\# Z Cells") || Is("Cells\\Nearby Particle Threshold"))
    {
        if (!bInt)
            return FALSE;
        (pName[6] == 'N' ? m_Threshold : (pName[8] == 'X' ? m_nXCells : m_nZCells)) = Q.Data.Int;
        BuildCells();
        return TRUE;
    }
    if (Is("Particles\\# Particles"))
    {
        // The render settings push the density-scaled count; an integer or a float is taken.
        if (!bInt && !bFloat)
            return FALSE;
        // Held between 1 and FOG_MAX_PARTICLES, so a pushed 0 becomes 1. m_InitParticles is not
        // touched, which keeps the level's own count for export.
        s32 n = bInt ? Q.Data.Int : q_TruncClamp(Q.Data.Float, 0, FOG_MAX_PARTICLES);
        n = n < 1 ? 1 : (n > FOG_MAX_PARTICLES ? FOG_MAX_PARTICLES : n);
        // Pushing the same count again returns before InitParticles and leaves the existing
        // particles as they are.
        if (n == m_nParticles)
            return TRUE;
        m_nParticles = n;
        InitParticles();
        return TRUE;
    }
    if (Is("Particles\\Particle Size"))
    {
        if (!bFloat)
            return FALSE;
        m_ParticleSize = Q.Data.Float;
        InitParticles();
        return TRUE;
    }
    if (Is("Particles\\Min Particle Alpha") || Is("Particles\\Max Particle Alpha"))
    {
        if (!bInt)
            return FALSE;
        // Index 11 below is the i of Min or the a of Max.
        const u8 a = static_cast<u8>(Q.Data.Int < 0 ? 0 : (Q.Data.Int > 255 ? 255 : Q.Data.Int));
        (pName[11] == 'i' ? m_MinAlpha : m_MaxAlpha) = a;
        InitParticles();
        return TRUE;
    }
    // The base stores the position before the cells are rebuilt. The prefix test also takes in
    // names of single components, and the rebuild runs whatever the base answered.
    const qbool bVolume = volume::SetProperty(pName, Q);
    if (q_strncmp(pName, "Position", 8) == 0)
        BuildCells();
    return bVolume;
}

qbool fog_volume::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    auto Is = [pName](const char* p) { return q_strcmp(pName, p) == 0; };
    if (Is("General\\Movement Mode"))
    {
        // Pain Mode below goes out as an integer instead. SetProperty takes either kind for the
        // three modes, so a value read here can be written back.
        pOut->Kind = PROP_TYPE_ENUM;
        pOut->Data.Int = m_MoveMode;
    }
    else if (Is("General\\Boundary Mode"))
    {
        pOut->Kind = PROP_TYPE_ENUM;
        pOut->Data.Int = m_BoundMode;
    }
    else if (Is("General\\Pain Mode"))
        pOut->SetInt(m_PainType);
    else if (Is("General\\Movement Scale"))
        pOut->SetFloat(m_MoveScale);
    else if (prop_query::AnswerVector3(pName, *pOut, "General\\Movement Vector", m_MoveVec))
        return TRUE;
    else if (prop_query::AnswerColor(pName, *pOut, "General\\Tint", m_Tint))
        return TRUE;
    else if (Is("General\\Pain Freq (sec)"))
        pOut->SetFloat(m_PainFreq);
    else if (Is("General\\Poison Duration (secs - hits evry 2 secs)"))
        pOut->SetFloat(m_PoisonDur);
    else if (Is("General\\Pain Amount"))
        pOut->SetFloat(m_PainAmt);
    else if (Is("Cells\\Cell Size (cm)"))
        pOut->SetFloat(m_CellSize);
    else if (Is("Cells\\# X Cells"))
        pOut->SetInt(m_nXCells);
    else if (Is("Cells\\# Z Cells"))
        pOut->SetInt(m_nZCells);
    else if (Is("Cells\\Nearby Particle Threshold"))
        pOut->SetInt(m_Threshold);
    else if (Is("Particles\\# Particles"))
        pOut->SetInt(m_nParticles);
    else if (Is("Particles\\Init # Particles"))
        pOut->SetFloat(static_cast<f32>(m_InitParticles));
    else if (Is("Particles\\Particle Size"))
        pOut->SetFloat(m_ParticleSize);
    else if (Is("Particles\\Min Particle Alpha"))
        pOut->SetInt(m_MinAlpha);
    else if (Is("Particles\\Max Particle Alpha"))
        pOut->SetInt(m_MaxAlpha);
    else
    {
        // Sleep Distance is answered from this table too, although its name begins with General.
        for (const fog_float_prop& P : s_FogForces)
            if (Is(P.pName))
            {
                pOut->SetFloat(this->*P.pField);
                return TRUE;
            }
        return volume::GetProperty(pOut, pName);
    }
    return TRUE;
}

// The camera tuning block: its defaults, the keyed fields with their editor
// ranges, their properties, and the level setting "CameraMgr\ChaseOffset".
#include "Support/Render/CameraMgr/CameraMgr.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_plus.h"
#include "q_string.h"

#include <cstddef>

// Holds the camera's tuning values and offers them to the property system by name. One table ties
// each text key to a field's byte offset, kind and range; setting, reading and listing all walk
// that table, so a field with a row there needs no code of its own. s_DefaultTuning is the
// fallback block, while m_pTuning points at the block in use, which may belong to a camera
// modifier instead. The level setting goes through m_pTuning and so lands in whichever block is
// active at that moment.
camera_tuning camera_mgr::s_DefaultTuning;

// Writes fixed values straight into the block, without the clamping that keyed writes get. Some
// fields, such as TrailDistance and DeathOffset, have no row in the key table, so the keyed
// properties cannot reach them and the values here stand.
void camera_mgr::SetDefaultTuning(camera_tuning& T)
{
    T.AutoSpeed = 1500.0f;
    T.AutoAccel = 1250.0f;
    T.AutoMinDist = 360.0f;
    T.AutoMaxDist = 450.0f;
    // Angles are in radians: these three are -30, 18 and 45 degrees.
    T.AutoMinPitch = -CAMERA_PI / 6.0f;
    T.AutoBestPitch = 0.3141593f;
    T.AutoMaxPitch = CAMERA_PI / 4.0f;
    T.AutoYawCorrection = 0.15f;
    T.AutoPitchCorrection = 0.66f;
    T.AutoExtraCorrection = 0.2f;
    T.AutoMinDist_PC = 100.0f;
    T.AutoMaxDist_PC = 300.0f;
    T.TargetSpeed = 3500.0f;
    T.TargetAccel = 2500.0f;
    T.TargetMinDist = 360.0f;
    T.TargetMaxDist = 450.0f;
    T.TargetMinPitch = 0.1745329f;
    T.TargetBestPitch = 0.3141593f;
    T.TargetMaxPitch = CAMERA_PI / 4.0f;
    T.FirstPersonPitchSpeed = CAMERA_PI / 2.0f;
    T.FirstPersonYawSpeed = CAMERA_PI / 2.0f;
    T.AllowManualOverride = TRUE;
    T.ManualPitchSpeed = CAMERA_PI / 3.0f;
    T.ManualYawSpeed = CAMERA_PI / 3.0f;
    T.ManualMinPitch = -CAMERA_PI / 6.0f;
    T.ManualMaxPitch = CAMERA_PI / 3.0f;
    T.ManualInvertPitch = FALSE;
    T.TrailDistance = 500.0f;
    T.TrailBlendTime = 2.0f;
    T.ChaseOffset.Set(0, 0, 0);
    T.ViewBlendXFOV = 2.0f * CAMERA_PI / 3.0f;
    T.ViewBlendZFar = 5000.0f;
    T.FirstPersonOffset.Set(20, -7, -35);
    T.DeathOffset.Set(-60, 220, 0);
    T.SettleDistance = 15.0f;
    T.FocusHeight = 0.7f;
    T.PCFocusHeight = 0.9f;
    T.LookAheadTime = 0.5f;
    T.CameraSize = 15.0f;
    T.ObstacleAvoidanceWeight = 0.3f;
    T.LookSpring.Set(10, 10, 10);
    T.FOVSpeed = CAMERA_PI / 3.0f;
    T.PopDistance = 2000.0f;
    T.ViewXFOV = 1.2566371f;
    T.ViewZFar = 10000.0f; // refreshed from the render settings every step
    T.ViewZNear = 10.0f;
}

void camera_mgr::RestoreDefaultTuning()
{
    // With the default block in use no modifier is tracked: the next step
    // takes the one the player stands in again. Left tracked, a modifier
    // whose block a saved state's restore (a respawn) put aside would never
    // come back while he stays inside it.
    m_ModifierGuid = 0;
    SetDefaultTuning(s_DefaultTuning);
    // Must follow SetDefaultTuning, which puts the fixed 10000 into ViewZFar and would overwrite a
    // far clip refreshed earlier.
    RefreshFarClip();
    m_pTuning = &s_DefaultTuning;
}

// The key is the field's own name turned into text, so renaming a field also renames its property
// and breaks data that uses the old name. Kind has to match the field's real type, because the
// readers and writers cast the raw offset by Kind alone.
#define CAMTUNE(Name, Kind, Min, Max) {#Name, Kind, static_cast<s32>(offsetof(camera_tuning, Name)), Min, Max}

// Vectors take any float per component (their defaults hold negative values).
static const camera_tuning_key s_CameraTuningKeys[] = {
    CAMTUNE(AutoSpeed, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(AutoAccel, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(AutoMinDist, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(AutoMaxDist, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(AutoMinPitch, CAMTUNE_ANGLE, 0.0f, 2.0f * CAMERA_PI),
    CAMTUNE(AutoBestPitch, CAMTUNE_ANGLE, 0.0f, 2.0f * CAMERA_PI),
    CAMTUNE(AutoMaxPitch, CAMTUNE_ANGLE, 0.0f, 2.0f * CAMERA_PI),
    CAMTUNE(AutoYawCorrection, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(AutoPitchCorrection, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(AutoExtraCorrection, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(AutoMinDist_PC, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(AutoMaxDist_PC, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(TargetSpeed, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(TargetAccel, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(TargetMinDist, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(TargetMaxDist, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(TargetMinPitch, CAMTUNE_ANGLE, 0.0f, 2.0f * CAMERA_PI),
    CAMTUNE(TargetBestPitch, CAMTUNE_ANGLE, 0.0f, 2.0f * CAMERA_PI),
    CAMTUNE(TargetMaxPitch, CAMTUNE_ANGLE, 0.0f, 2.0f * CAMERA_PI),
    CAMTUNE(AllowManualOverride, CAMTUNE_BOOL, 0.0f, 1.0f),
    CAMTUNE(ManualPitchSpeed, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(ManualYawSpeed, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(ManualMinPitch, CAMTUNE_ANGLE, 0.0f, 2.0f * CAMERA_PI),
    CAMTUNE(ManualMaxPitch, CAMTUNE_ANGLE, 0.0f, 2.0f * CAMERA_PI),
    CAMTUNE(ManualInvertPitch, CAMTUNE_BOOL, 0.0f, 1.0f),
    CAMTUNE(FirstPersonOffset, CAMTUNE_VECTOR, -PROP_FLOAT_MAX, PROP_FLOAT_MAX),
    CAMTUNE(PCFocusHeight, CAMTUNE_FLOAT, 0.0f, 2.0f),
    CAMTUNE(LookAheadTime, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(CameraSize, CAMTUNE_FLOAT, 1.0f, PROP_FLOAT_MAX),
    CAMTUNE(ObstacleAvoidanceWeight, CAMTUNE_FLOAT, 0.0f, PROP_FLOAT_MAX),
    CAMTUNE(LookSpring, CAMTUNE_VECTOR, -PROP_FLOAT_MAX, PROP_FLOAT_MAX),
    CAMTUNE(FOVSpeed, CAMTUNE_ANGLE, CAMERA_PI / 180.0f, 2.0f * CAMERA_PI),
    CAMTUNE(PopDistance, CAMTUNE_FLOAT, 500.0f, PROP_FLOAT_MAX),
    CAMTUNE(ViewXFOV, CAMTUNE_FLOAT, CAMERA_PI / 4.0f, CAMERA_PI),
    CAMTUNE(ViewZFar, CAMTUNE_FLOAT, 1000.0f, 1000000.0f),
    CAMTUNE(ViewZNear, CAMTUNE_FLOAT, 1.0f, 1000.0f),
};
#undef CAMTUNE

// Hands out the static table itself, so the pointer stays good for the whole run and must not be
// freed. pCount is written without a check and must not be null.
const camera_tuning_key* camera_GetTuningKeys(s32* pCount)
{
    *pCount = static_cast<s32>(sizeof(s_CameraTuningKeys) / sizeof(s_CameraTuningKeys[0]));
    return s_CameraTuningKeys;
}

// Limits a value to the key's inclusive range: a CameraSize of 0.5 becomes 1, and a ViewZFar of
// 2000000 becomes 1000000. The first test is negated because a NaN fails every comparison and
// would slip past a plain "less than".
static f32 camtune_Clamp(f32 v, const camera_tuning_key& K)
{
    if (!(v >= K.Min)) // a NaN takes the minimum
        return K.Min;
    return v > K.Max ? K.Max : v;
}

static f32* camtune_Float(camera_tuning& T, const camera_tuning_key& K)
{
    // Offset counts bytes, so it is added to a char pointer before the cast.
    return reinterpret_cast<f32*>(reinterpret_cast<char*>(&T) + K.Offset);
}

// Finds the row whose key begins the name, then lets the rest of the name and the query's type
// decide whether the write fits. Returns FALSE with the block untouched when the name is unknown
// or the type does not suit the field.
qbool camera_SetTuningProperty(camera_tuning& T, const char* pName, const prop_query& Q)
{
    s32 n = 0;
    const camera_tuning_key* pKeys = camera_GetTuningKeys(&n);
    for (s32 i = 0; i < n; i++)
    {
        const camera_tuning_key& K = pKeys[i];
        const s32 Len = q_strlen(K.pKey);
        // Only a prefix match, since vector names may carry an axis. "AutoMinDist_PC" therefore
        // matches the row AutoMinDist first, is turned down there because "_PC" is left over, and
        // is found at its own row later.
        if (q_strncmp(pName, K.pKey, Len) != 0)
            continue;
        const char* pRest = pName + Len;
        char* pField = reinterpret_cast<char*>(&T) + K.Offset;
        if (K.Kind == CAMTUNE_VECTOR)
        {
            vector3* pV = reinterpret_cast<vector3*>(pField);
            // A vector is set whole by its bare key, or one component at a time by a float:
            // "LookSpring\Y" leaves "\Y" and writes component 1 only.
            if (*pRest == 0 && Q.Kind == PROP_TYPE_VECTOR3)
            {
                for (s32 a = 0; a < 3; a++)
                    (*pV)[a] = camtune_Clamp(Q.Data.Vector[a], K);
                return TRUE;
            }
            static const char* const s_Axis[3] = {"\\X", "\\Y", "\\Z"};
            for (s32 a = 0; a < 3; a++)
                if (q_strcmp(pRest, s_Axis[a]) == 0 && Q.Kind == PROP_TYPE_FLOAT)
                {
                    (*pV)[a] = camtune_Clamp(Q.Data.Float, K);
                    return TRUE;
                }
            continue;
        }
        if (*pRest != 0)
            continue;
        if (K.Kind == CAMTUNE_BOOL && Q.Kind == PROP_TYPE_BOOL)
        {
            *reinterpret_cast<qbool*>(pField) = Q.Data.Bool ? TRUE : FALSE;
            return TRUE;
        }
        // Angle fields accept a plain float as well as an angle; both are read from Data.Float.
        if ((K.Kind == CAMTUNE_FLOAT && Q.Kind == PROP_TYPE_FLOAT) ||
            (K.Kind == CAMTUNE_ANGLE && (Q.Kind == PROP_TYPE_FLOAT || Q.Kind == PROP_TYPE_ANGLE)))
        {
            *camtune_Float(T, K) = camtune_Clamp(Q.Data.Float, K);
            return TRUE;
        }
    }
    return FALSE;
}

// Counterpart of the setter, but stored values go out as they are, without clamping, so a default
// outside its key's range is reported unchanged. Returns FALSE when no key answers to the name.
qbool camera_GetTuningProperty(const camera_tuning& T, prop_query* pOut, const char* pName)
{
    s32 n = 0;
    const camera_tuning_key* pKeys = camera_GetTuningKeys(&n);
    for (s32 i = 0; i < n; i++)
    {
        const camera_tuning_key& K = pKeys[i];
        const char* pField = reinterpret_cast<const char*>(&T) + K.Offset;
        if (K.Kind == CAMTUNE_VECTOR)
        {
            // Vector rows are tried before the exact name test below, because that test would
            // refuse a name with an axis suffix.
            if (prop_query::AnswerVector3(pName, *pOut, K.pKey, *reinterpret_cast<const vector3*>(pField)))
                return TRUE;
            continue;
        }
        if (q_strcmp(pName, K.pKey) != 0)
            continue;
        if (K.Kind == CAMTUNE_BOOL)
            pOut->SetBool(*reinterpret_cast<const qbool*>(pField));
        else if (K.Kind == CAMTUNE_ANGLE)
            pOut->SetAngle(*reinterpret_cast<const f32*>(pField));
        else
            pOut->SetFloat(*reinterpret_cast<const f32*>(pField));
        return TRUE;
    }
    return FALSE;
}

// Lists the rows in table order with the same limits the setter clamps to, so the advertised range
// and the enforced one cannot drift apart. A vector's single Min and Max are repeated for its
// three components.
void camera_EnumTuningProperties(prop_enum& List)
{
    s32 n = 0;
    const camera_tuning_key* pKeys = camera_GetTuningKeys(&n);
    for (s32 i = 0; i < n; i++)
    {
        const camera_tuning_key& K = pKeys[i];
        if (K.Kind == CAMTUNE_FLOAT)
            List.AddFloat(K.pKey, PROP_FLAG_EDITOR_2, K.Min, K.Max);
        else if (K.Kind == CAMTUNE_ANGLE)
            List.AddAngle(K.pKey, PROP_FLAG_EDITOR_2, K.Min, K.Max);
        else if (K.Kind == CAMTUNE_BOOL)
            List.AddBool(K.pKey, PROP_FLAG_EDITOR_2);
        else
            List.AddVector3(K.pKey, PROP_FLAG_EDITOR_2, vector3(K.Min, K.Min, K.Min), vector3(K.Max, K.Max, K.Max));
    }
}

//------------------------------------------------------------------ level setting

static const char s_ChaseOffsetName[] = "CameraMgr\\ChaseOffset";

void camera_mgr::EnumProperties(prop_enum& List)
{
    List.AddHeader("CameraMgr", 23, 0);
    List.AddVector3(s_ChaseOffsetName, PROP_FLAG_COMPOUND,
                    vector3(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL),
                    vector3(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX));
}

// Returns 1 when the name and query were taken as the chase offset, otherwise 0. It changes the
// block in use, so an active modifier's block receives the value and the default block does not.
s32 camera_mgr::SetProperty(const char* pName, const prop_query& Query)
{
    return prop_query::ApplyVector3(pName, Query, s_ChaseOffsetName, &m_pTuning->ChaseOffset) ? 1 : 0;
}

void camera_mgr::GetProperty(prop_query* pOut, const char* pName)
{
    // An unknown name resets the answer to an empty query, so a caller that reuses pOut does not
    // read an earlier result.
    if (!prop_query::AnswerVector3(pName, *pOut, s_ChaseOffsetName, m_pTuning->ChaseOffset))
        *pOut = prop_query();
}

void camera_mgr::OnImport(bin_in& In)
{
    // The level's globals reset the default block; a camera modifier loaded
    // before them keeps the tuning of its own level data and only takes the
    // chase offset.
    if (m_pTuning == &s_DefaultTuning)
        SetDefaultTuning(*m_pTuning);
    // Runs for either block, and after the reset, which has just rewritten ViewZFar.
    RefreshFarClip();
    // If the header or its fields cannot be read, the offset keeps its present value: zero in the
    // default block after the reset above, or the modifier's own.
    if (In.ReadHeader() && In.ReadFields())
        In.GetVector3("ChaseOffset", m_pTuning->ChaseOffset);
}

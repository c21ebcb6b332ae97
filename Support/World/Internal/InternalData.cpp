// internal level data and editor properties.
//
// Level data: one record of the "Internal" table with "Name" s, "IsMoving" d,
// "Rate" f, "PathOffset" f, "Quorvel" g (the path's GUID), "GeometryResource"
// s, "Pos" fff, "Orient" fff (degrees: pitch, yaw, roll), "Scale" fff, "BBox"
// ffffff (the world box), "Sinks" d, "TransSpeed" f, "TransDelay" f,
// "StartsAtTop" d, "TopPos" fff (default Pos), "SinkVector" fff (default 0),
// "HasPrivData" d, then the object's and the surface keys. A record that says
// "HasPrivData" is followed by a vertex-colour table this type has no use
// for: it is reported and skipped. Non-finite numbers take their defaults.
#include "Support/World/Internal/Internal.h"

#include <cmath>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_string.h"

namespace
{
// The largest distance from the origin on each axis. Both ways of giving a position from outside,
// the level record and the editor's "Position", are clamped to it.
constexpr f32 INTERNAL_POSITION_LIMIT = 100000.0f;

f32 internaldata_Finite(f32 v, f32 Default) { return std::isfinite(v) ? v : Default; }
// One bad component rejects the whole vector, so a result never mixes components of the value and
// the default.
vector3 internaldata_Finite(const vector3& v, const vector3& Default)
{
    return (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) ? v : Default;
}
// A NaN fails both comparisons and comes back unchanged, so callers filter with
// internaldata_Finite first.
f32 internaldata_Clamp(f32 v, f32 Lo, f32 Hi) { return v < Lo ? Lo : (v > Hi ? Hi : v); }

// Name is Base itself or Base followed by "\X", "\Y" or "\Z".
bool internaldata_IsVector(const char* pName, const char* pBase)
{
    // The character after the base is read only once the first n have matched, so a shorter name
    // is not read past its end. "Scale" and "Scale\X" pass, while "Scaled" does not.
    const s32 n = static_cast<s32>(q_strlen(pBase));
    return q_strncmp(pName, pBase, n) == 0 && (pName[n] == 0 || pName[n] == '\\');
}
} // namespace

//------------------------------------------------------------------------------
// Level data.

void internal::OnImport(bin_in& In)
{
    qcontext Scope("internal::OnImport");
    char Text[BININ_STRING_SIZE];
    if (In.GetString("Name", Text, sizeof(Text)))
        SetName(Text);
    // The variables are preset with the defaults for keys the record does not have. Everything is
    // gathered in locals first and goes to Setup in one call.
    qbool bMoving = TRUE;
    In.GetBool("IsMoving", bMoving);
    f32 Rate = 1.0f, Offset = 0.0f;
    In.GetF32("Rate", Rate);
    In.GetF32("PathOffset", Offset);
    u64 PathGuid = 0;
    In.GetGuid("Quorvel", PathGuid);
    char Geometry[BININ_STRING_SIZE] = "";
    if (!In.GetString("GeometryResource", Geometry, sizeof(Geometry)))
        Geometry[0] = 0;
    vector3 Pos(0, 0, 0), Scale(1, 1, 1);
    In.GetVector3("Pos", Pos);
    // The order matters: a position with an infinite component becomes the origin here, whereas
    // clamping first would turn that component into the limit.
    Pos = internaldata_Finite(Pos, vector3(0, 0, 0));
    for (s32 a = 0; a < 3; a++)
        Pos[a] = internaldata_Clamp(Pos[a], -INTERNAL_POSITION_LIMIT, INTERNAL_POSITION_LIMIT);
    radian3 Orient(0, 0, 0);
    In.GetRadian3("Orient", Orient);
    // One bad angle resets all three, since the other two would give an unrelated rotation on
    // their own.
    if (!std::isfinite(Orient.Pitch) || !std::isfinite(Orient.Yaw) || !std::isfinite(Orient.Roll))
        Orient.Set(0, 0, 0);
    In.GetVector3("Scale", Scale);
    Scale = internaldata_Finite(Scale, vector3(1, 1, 1));
    // Built after Pos has been cleaned, so the default box lies at the final position. Setup
    // derives the local box from it, and UpdateBounds then replaces that with one from the
    // geometry.
    bbox Box(Pos, Pos + vector3(1, 1, 1));
    In.GetBBox("BBox", Box);
    qbool bSinks = FALSE, bTop = FALSE, bPriv = FALSE;
    In.GetBool("Sinks", bSinks);
    f32 Speed = 0.0f, Delay = 0.0f;
    In.GetF32("TransSpeed", Speed);
    In.GetF32("TransDelay", Delay);
    In.GetBool("StartsAtTop", bTop);
    // The top defaults to the cleaned position and the sink vector to zero. Setup moves the object
    // to one of the two ends, so a record without these keys still ends up at Pos.
    vector3 Top = Pos, Sink(0, 0, 0);
    In.GetVector3("TopPos", Top);
    In.GetVector3("SinkVector", Sink);
    In.GetBool("HasPrivData", bPriv);
    // The base class reads its keys from the same record, so this has to come before ReadHeader
    // below moves on to another table.
    special_surfaces::OnImport(In);

    Setup(Pos, internal_QuatFromAngles(Orient), Scale, Box, internaldata_Finite(Offset, 0.0f),
          internaldata_Finite(Rate, 1.0f), internaldata_Finite(Top, Pos), internaldata_Finite(Sink, vector3(0, 0, 0)),
          bSinks, internaldata_Finite(Speed, 0.0f), internaldata_Finite(Delay, 0.0f), bTop);
    // These assignments must follow Setup, which clears the path and sets the moving flag to 1. A
    // stopped object loaded this way still takes its first step, because Setup also cleared
    // m_bMovedOnce.
    m_bIsMoving = bMoving ? 1 : 0;
    SetGeometryName(Geometry);
    m_Path = PathGuid;
    // Setup stored only the quaternion. Keeping the angles as read avoids changing them by a trip
    // through a matrix.
    m_Orientation = Orient;
    // Setup computed the bounds before the geometry name was set, so they are worked out again for
    // the real geometry.
    UpdateBounds();
    if (bPriv)
    {
        q_DebugMsg("Error, found vertex color data in layer for object type Internal!\n");
        // The rows are read and dropped so that the reader ends up behind the table, ready for the
        // next object. The loop also stops at the first row that cannot be read, whatever count
        // the header gave.
        if (In.ReadHeader())
        {
            const s32 Count = In.GetHeaderValue();
            for (s32 i = 0; i < Count && In.ReadFields(); i++)
            {
            }
        }
    }
}

void internal::OnExport(bin_out& Out)
{
    // Writes the keys that OnImport reads, apart from "HasPrivData", which stays at its preset
    // FALSE on loading. Position and box are the current ones, so an object saved along its path
    // is written where it stands at that moment.
    Out.AddString("Name", GetName());
    Out.AddBool("IsMoving", m_bIsMoving ? TRUE : FALSE);
    Out.AddF32("Rate", m_Rate);
    Out.AddF32("PathOffset", m_PathOffset);
    Out.AddGuid("Quorvel", m_Path);
    Out.AddString("GeometryResource", GetGeometryName());
    Out.AddVector3("Pos", m_Position);
    Out.AddRadian3("Orient", m_Orientation);
    Out.AddVector3("Scale", m_Scale);
    Out.AddBBox("BBox", m_WorldBBox);
    Out.AddBool("Sinks", m_bSinks ? TRUE : FALSE);
    Out.AddF32("TransSpeed", m_TransSpeed);
    Out.AddF32("TransDelay", m_TransDelay);
    Out.AddBool("StartsAtTop", m_bStartsAtTop ? TRUE : FALSE);
    Out.AddVector3("TopPos", m_TopPos);
    Out.AddVector3("SinkVector", m_SinkVector);
    special_surfaces::OnExport(Out);
    Out.AddEndLine();
}

//------------------------------------------------------------------------------
// Editor properties.

void internal::EnumerateProperties(prop_enum& List)
{
    qcontext Scope("internal::EnumerateProperties");
    // Returns before the base class adds its list, so none of the general properties appear for a
    // sinker. SetProperty and GetProperty still answer to their names.
    if (m_bSinks)
    {
        // A sinker shows and saves only its state.
        List.AddInt("CurrState", 0x38, 0, -1);
        return;
    }
    special_surfaces::EnumerateProperties(List);
    const bool bSavedOnly = prop_IsSavedOnly() != 0;
    const vector3 Lo(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL);
    const vector3 Hi(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    // In this mode the base list is extended by "IsMoving" alone; the remaining entries are for
    // the full list.
    if (bSavedOnly)
    {
        List.AddBool("IsMoving", 0x22);
        return;
    }
    // "Scale" (with hidden components) goes right after "Position\Z".
    const s32 Before = List.GetCount();
    // The number of entries added is measured by the count before and after, so the code below
    // does not depend on how many components AddVector3 creates.
    List.AddVector3("Scale", 0x03, Lo, Hi);
    const s32 Added = List.GetCount() - Before;
    for (s32 i = Before; i < List.GetCount(); i++)
    {
        prop_enum_entry& E = List[i];
        E.Flags = q_strcmp(E.Name, "Scale") == 0 ? 0x03 : (E.Flags | 0x10);
    }
    const s32 At = List.Find("Position\\Z");
    if (At >= 0 && Added > 0)
    {
        // Moves the new entries one at a time and keeps their order. With "Position\Z" at 4 and
        // new entries from 10, the first pass shifts 5 to 9 up by one and puts entry 10 at 5; the
        // second puts entry 11 at 6. If the name is not found, they stay at the end.
        for (s32 k = 0; k < Added; k++)
        {
            // Has to be a copy, because the shift below overwrites this slot first.
            const prop_enum_entry Moving = List[Before + k];
            for (s32 i = Before + k; i > At + 1 + k; i--)
                List[i] = List[i - 1];
            List[At + 1 + k] = Moving;
        }
    }
    List.AddResource("Geometry Resource", PROP_RESOURCE_GEOMETRY, 0, 0x02);
    List.AddObjectRef("Path", 29, 0, 0x02, 0);
    List.AddFloat("Path Offset", 0x02, 0.0f, 1.0f);
    // At 1/30 of a lap per unit of time, this range spans laps from 30000 units down to 6.
    List.AddFloat("Rate", 0x02, 0.001f, 5.0f);
    List.AddBool("IsMoving", 0x22);
    List.AddBool("Sinks", 0x02);
    List.AddBool("Set As Top", 0x02);
    List.AddBool("Move Top/Bottom with object", 0x02);
    List.AddVector3("Top Pos", 0x02, Lo, Hi);
    List.AddVector3("Sink Vector", 0x02, Lo, Hi);
    List.AddFloat("Transition Delay", 0x04, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddFloat("Transition Speed", 0x04, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddBool("Starts At Top", 0x04);
}

// Returns TRUE once a value has been taken and FALSE for a value of the wrong kind. Names not
// handled here go on to the base class.
qbool internal::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    const bool bBool = Query.Kind == PROP_TYPE_BOOL;
    const bool bFloat = Query.Kind == PROP_TYPE_FLOAT;
    if (q_strcmp(pName, "CurrState") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        // Puts the object straight at the end that belongs to the saved state, so restoring 4
        // shows it at the top without a rise. The request then makes the machine enter that state
        // at its next run; other values change the request but not the place.
        if (Query.Data.Int == INTERNAL_SINK_UP)
            MoveTo(m_TopPos);
        else if (Query.Data.Int == INTERNAL_SINK_DOWN)
            MoveTo(m_TopPos + m_SinkVector);
        m_RequestedState = Query.Data.Int;
        return TRUE;
    }
    if (q_strcmp(pName, "Geometry Resource") == 0)
    {
        if (Query.Kind != PROP_TYPE_STRING && Query.Kind != PROP_TYPE_RESOURCE)
            return FALSE;
        SetGeometryName(Query.Data.Text);
        // The box comes from the geometry, so a new name needs new bounds, links and cached
        // triangles.
        UpdateBounds();
        return TRUE;
    }
    if (q_strcmp(pName, "Path") == 0)
    {
        if (Query.Kind != PROP_TYPE_OBJECT_REF && Query.Kind != PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
            return FALSE;
        // Only the GUID is stored. Whether it names a path is checked at each use, in
        // OnAdvanceLogic and OnReset.
        m_Path = Query.Data.Guid;
        return TRUE;
    }
    struct float_field
    {
        const char* pName;
        f32* pValue;
    } Floats[] = {{"Path Offset", &m_PathOffset},
                  {"Rate", &m_Rate},
                  {"Transition Delay", &m_TransDelay},
                  {"Transition Speed", &m_TransSpeed}};
    for (const float_field& F : Floats)
        if (q_strcmp(pName, F.pName) == 0)
        {
            // Non-finite values are refused and the old one stays, since a NaN rate or offset
            // would spread into the phase or the path parameter.
            if (!bFloat || !std::isfinite(Query.Data.Float))
                return FALSE;
            *F.pValue = Query.Data.Float;
            return TRUE;
        }
    // The bReset mark is for flags that decide where the object rests: changing "Starts At Top"
    // runs OnReset, so it moves to the chosen end at once.
    struct bool_field
    {
        const char* pName;
        s32* pValue;
        bool bReset;
    } Bools[] = {{"IsMoving", &m_bIsMoving, false},
                 {"Sinks", &m_bSinks, false},
                 {"Move Top/Bottom with object", &m_bMoveTopBottomWith, false},
                 {"Starts At Top", &m_bStartsAtTop, true}};
    for (const bool_field& B : Bools)
        if (q_strcmp(pName, B.pName) == 0)
        {
            if (!bBool)
                return FALSE;
            *B.pValue = Query.Data.Bool ? 1 : 0;
            if (B.bReset)
                OnReset();
            return TRUE;
        }
    if (q_strcmp(pName, "Set As Top") == 0)
    {
        if (!bBool)
            return FALSE;
        // Works as a button: TRUE copies the current position to the top, FALSE is accepted and
        // does nothing. No flag is kept, so GetProperty always reports FALSE. The object is
        // already at the new top, so it is not reset.
        if (Query.Data.Bool)
            m_TopPos = m_Position;
        return TRUE;
    }
    if (internaldata_IsVector(pName, "Top Pos") || internaldata_IsVector(pName, "Sink Vector"))
    {
        // The test above lets just two base names through, so the first letter is enough to tell
        // them apart.
        vector3* pV = pName[0] == 'T' ? &m_TopPos : &m_SinkVector;
        // The change is made on a copy, so a refused query leaves the member alone, and a result
        // with a non-finite component keeps the old vector. OnReset then places the object by the
        // new values.
        vector3 V = *pV;
        if (!prop_query::ApplyVector3(pName, Query, pName[0] == 'T' ? "Top Pos" : "Sink Vector", &V))
            return FALSE;
        *pV = internaldata_Finite(V, *pV);
        OnReset();
        return TRUE;
    }
    if (q_strncmp(pName, "LocalBBox", 9) == 0)
    {
        bbox B = m_LocalBBox;
        if (!prop_query::ApplyBBox(pName, Query, "LocalBBox", &B))
            return FALSE;
        // This value holds until the next UpdateBounds, which derives the local box from the world
        // box again.
        m_LocalBBox = B;
        return TRUE;
    }
    if (q_strncmp(pName, "Rotation", 8) == 0)
    {
        // Starts from the current angles, so a query for one component keeps the other two.
        radian3 R = m_Orientation;
        if (!prop_query::ApplyRotation(pName, Query, "Rotation", &R))
            return FALSE;
        // The angles go through a rotation matrix so that what is stored is what is drawn.
        matrix4 M;
        M.Identity();
        M.SetRotation(internal_QuatFromAngles(R));
        m_Orientation = M.GetRotation();
        SetOrientation(internal_QuatFromAngles(m_Orientation));
        return TRUE;
    }
    if (internaldata_IsVector(pName, "Scale"))
    {
        f32 s;
        // Index 5 is the end of "Scale": either the whole vector was given, of which x is used, or
        // a single component as a float. Both set a uniform scale, so "Scale\Y" with 2 gives (2,
        // 2, 2).
        if (pName[5] == 0)
        {
            if (Query.Kind != PROP_TYPE_VECTOR3)
                return FALSE;
            s = Query.Data.Vector.x;
        }
        else
        {
            if (!bFloat)
                return FALSE;
            s = Query.Data.Float;
        }
        // The lower bound keeps the matrix invertible, which CheckCollision needs before it can
        // test anything.
        if (!(s >= 0.001f))
            s = 0.001f; // also NaN
        m_Scale.Set(s, s, s);
        // The rotation is unchanged; the call is made for the bounds, which depend on the scale.
        SetOrientation(m_Quat);
        return TRUE;
    }
    if (internaldata_IsVector(pName, "Position"))
    {
        vector3 P = m_Position;
        if (!prop_query::ApplyVector3(pName, Query, "Position", &P))
            return FALSE;
        // A position with a non-finite component keeps the old one, and the rest is clamped per
        // axis: x = 150000 becomes 100000. MoveTo then carries the bounds and links along.
        P = internaldata_Finite(P, m_Position);
        for (s32 a = 0; a < 3; a++)
            P[a] = internaldata_Clamp(P[a], -INTERNAL_POSITION_LIMIT, INTERNAL_POSITION_LIMIT);
        MoveTo(P);
        return TRUE;
    }
    return special_surfaces::SetProperty(pName, Query);
}

qbool internal::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    // Gives the folded state, not the momentary one: a platform caught while sinking answers 1 and
    // is restored at the bottom.
    if (q_strcmp(pName, "CurrState") == 0)
        pOut->SetInt(GetCurrState());
    else if (q_strcmp(pName, "Geometry Resource") == 0)
        pOut->SetText(PROP_TYPE_RESOURCE, GetGeometryName());
    else if (q_strcmp(pName, "Path") == 0)
        pOut->SetGuid(m_Path);
    else if (q_strncmp(pName, "Rotation", 8) == 0)
    {
        // The stored angles are answered, not ones derived from the quaternion, so the editor sees
        // the values that SetProperty or the level record left.
        if (!prop_query::AnswerRotation(pName, *pOut, "Rotation", m_Orientation))
            return FALSE;
    }
    else if (internaldata_IsVector(pName, "Scale"))
    {
        // All three components are answered as stored. They can differ after a level load,
        // although SetProperty itself writes equal ones.
        if (!prop_query::AnswerVector3(pName, *pOut, "Scale", m_Scale))
            return FALSE;
    }
    else if (internaldata_IsVector(pName, "Top Pos"))
    {
        if (!prop_query::AnswerVector3(pName, *pOut, "Top Pos", m_TopPos))
            return FALSE;
    }
    else if (internaldata_IsVector(pName, "Sink Vector"))
    {
        if (!prop_query::AnswerVector3(pName, *pOut, "Sink Vector", m_SinkVector))
            return FALSE;
    }
    else if (q_strcmp(pName, "Path Offset") == 0)
        pOut->SetFloat(m_PathOffset);
    else if (q_strcmp(pName, "Rate") == 0)
        pOut->SetFloat(m_Rate);
    else if (q_strcmp(pName, "Transition Delay") == 0)
        pOut->SetFloat(m_TransDelay);
    else if (q_strcmp(pName, "Transition Speed") == 0)
        pOut->SetFloat(m_TransSpeed);
    else if (q_strcmp(pName, "IsMoving") == 0)
        pOut->SetBool(m_bIsMoving ? TRUE : FALSE);
    else if (q_strcmp(pName, "Sinks") == 0)
        pOut->SetBool(m_bSinks ? TRUE : FALSE);
    else if (q_strcmp(pName, "Move Top/Bottom with object") == 0)
        pOut->SetBool(m_bMoveTopBottomWith ? TRUE : FALSE);
    else if (q_strcmp(pName, "Starts At Top") == 0)
        pOut->SetBool(m_bStartsAtTop ? TRUE : FALSE);
    else if (q_strcmp(pName, "Set As Top") == 0)
        pOut->SetBool(FALSE);
    else
        return special_surfaces::GetProperty(pOut, pName);
    // Reached by the branches that filled pOut; a vector or rotation name that could not be
    // answered has already returned FALSE.
    return TRUE;
}

// Level-object builders of moving level geometry (see level_internal.h).
#include "level_internal.h"

#include <algorithm>
#include <cmath>

// Fills the record in a fixed field order and can't fail; nothing in the description is checked.
level_fixture_object level_Internal(const level_internal_desc& D)
{
    level_fixture_object O;
    O.Type = "Internal";
    O.Guid = D.Guid;
    auto V3 = [](const std::array<f64, 3>& a) { return std::vector<f64>{a[0], a[1], a[2]}; };
    level_fixture_field Path;
    Path.Text = "Quorvel:g";
    // The path's GUID is split into its low word, then its high one, as each fits an f64 exactly:
    // 0x0000000500000007 becomes {7, 5}.
    Path.Floats = {static_cast<f64>(static_cast<u32>(D.Path)), static_cast<f64>(static_cast<u32>(D.Path >> 32))};
    O.Fields = {level_FieldString("Name", D.Name),
                level_FieldInt("IsMoving", D.bMoving ? 1 : 0),
                level_FieldFloat("Rate", D.Rate),
                level_FieldFloat("PathOffset", D.PathOffset),
                Path,
                level_FieldString("GeometryResource", D.Geometry),
                level_FieldFloats("Pos", V3(D.Pos)),
                level_FieldFloats("Orient", V3(D.OrientDeg)),
                level_FieldFloats("Scale", V3(D.Scale)),
                level_FieldFloats("BBox", {D.Box[0], D.Box[1], D.Box[2], D.Box[3], D.Box[4], D.Box[5]}),
                level_FieldInt("Sinks", D.bSinks ? 1 : 0),
                level_FieldFloat("TransSpeed", D.TransSpeed),
                level_FieldFloat("TransDelay", D.TransDelay),
                level_FieldInt("StartsAtTop", D.bStartsAtTop ? 1 : 0)};
    // "TopPos" is left out entirely when bTopPos is false, rather than written as zeros; when
    // present it sits between "StartsAtTop" and "SinkVector".
    if (D.bTopPos)
        O.Fields.push_back(level_FieldFloats("TopPos", V3(D.TopPos)));
    O.Fields.push_back(level_FieldFloats("SinkVector", V3(D.SinkVector)));
    O.Fields.push_back(level_FieldInt("HasPrivData", 0));
    O.Fields.push_back(level_FieldInt("IsHidden", 0));
    return O;
}

// Points are offsets from Pos, not world positions, and are written in the order given.
level_fixture_object level_Path(u64 Guid, const std::string& Name, const std::array<f64, 3>& Pos,
                                const std::vector<std::array<f64, 3>>& Points)
{
    level_fixture_object O;
    O.Type = "Path";
    O.Guid = Guid;
    f64 Min[3] = {0, 0, 0}, Max[3] = {0, 0, 0};
    for (size_t k = 0; k < Points.size(); k++)
        for (int a = 0; a < 3; a++)
        {
            // The first point sets both limits. Starting from the zeros above would stretch the
            // box to the origin: x values 10 and 30 must give 10 to 30, not 0 to 30. With no
            // points the limits stay 0 and the box shrinks to Pos itself.
            Min[a] = k ? std::min(Min[a], Points[k][a]) : Points[k][a];
            Max[a] = k ? std::max(Max[a], Points[k][a]) : Points[k][a];
        }
    // Keys are stored relative to the path's position; the box is the keys' box placed there.
    O.Fields = {level_FieldString("Name", Name),
                level_FieldFloats("Pos", {Pos[0], Pos[1], Pos[2]}),
                level_FieldFloats("Orient", {0, 0, 0}),
                level_FieldFloats("Scale", {1, 1, 1}),
                level_FieldFloats("BBox", {Pos[0] + Min[0], Pos[1] + Min[1], Pos[2] + Min[2], Pos[0] + Max[0],
                                           Pos[1] + Max[1], Pos[2] + Max[2]})};
    level_fixture_table Keys;
    Keys.Name = "Keyframes";
    for (const std::array<f64, 3>& P : Points)
    {
        std::vector<level_fixture_field> Record;
        static const char* const s_PathPos[3] = {"PosX", "PosY", "PosZ"};
        // Positions are rounded to whole units, halves away from zero, so 12.5 is stored as 13.
        // The box above uses the unrounded points and can differ from the keys by up to half a
        // unit.
        for (int a = 0; a < 3; a++)
            Record.push_back(level_FieldInt(s_PathPos[a], static_cast<s32>(std::lround(P[a]))));
        // Every key gets the same orientation, so only the positions vary along the path.
        Record.push_back(level_FieldInt("OriX", 0));
        Record.push_back(level_FieldInt("OriY", 0));
        Record.push_back(level_FieldInt("OriZ", 0));
        Record.push_back(level_FieldInt("OriW", 32767));
        Keys.Records.push_back(Record);
    }
    O.Tables.push_back(Keys);
    return O;
}

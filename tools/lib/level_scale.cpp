// Level scaling (see level_scale.h). The floor is cut into cells of
// LEVELSCALE_CELL units. Cells off the floor are taken, and so is every cell
// an object's footprint touches (its world box, its geometry's bounds turned
// and scaled, a water's half dimensions, or a small default), widened by
// LEVELSCALE_GAP. Each copy then takes the free place nearest its original,
// tested with a summed-area table of the taken cells.
#include "level_scale.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
constexpr f64 LEVELSCALE_CELL = 10.0;           // units per cell of the floor grid
constexpr f64 LEVELSCALE_GAP = 20.0;            // clear space kept round every footprint
constexpr f64 LEVELSCALE_FLAT = 20.0;           // a play surface at most this thick is floor
constexpr f64 LEVELSCALE_EFFECT_HALF = 40.0;    // footprint of an effect (it has no geometry)
constexpr f64 LEVELSCALE_POINT_HALF = 25.0;     // footprint of other placed objects without a size
constexpr f64 LEVELSCALE_OVERHEAD = 200.0;      // objects whose bottom is this far above the floor block nothing
constexpr f64 LEVELSCALE_START_HALF = 60.0;     // room kept at a start place ("...StartPos"): the player stands there
constexpr u32 LEVELSCALE_GUID_HI = 0x00005CA1u; // high word of the copies' GUIDs
constexpr s32 LEVELSCALE_RIVAL_TEAM = 9;        // the side every second copy of a creature joins

level_scale_result levelscale_Fail(std::string& Error, level_scale_result Result, const std::string& What)
{
    Error = "scale: " + What;
    return Result;
}

const level_fixture_field* levelscale_Field(const level_fixture_object& O, const char* pText)
{
    for (const level_fixture_field& F : O.Fields)
        if (F.Text == pText)
            return &F;
    return nullptr;
}

bool levelscale_Floats(const level_fixture_object& O, const char* pText, size_t Count, f64* pOut)
{
    const level_fixture_field* F = levelscale_Field(O, pText);
    if (!F || F->Floats.size() != Count)
        return false;
    std::copy(F->Floats.begin(), F->Floats.end(), pOut);
    return true;
}

bool levelscale_IsCopied(const level_fixture_object& O)
{
    return O.Type == "NPC" || O.Type == "RigidInstance" || O.Type == "Prop" || O.Type == "FXObject";
}

// The object's place: "Pos", else "Position", else "InitialPos"; false when it has none.
bool levelscale_Position(const level_fixture_object& O, f64 Out[3])
{
    return levelscale_Floats(O, "Pos:fff", 3, Out) || levelscale_Floats(O, "Position:fff", 3, Out) ||
           levelscale_Floats(O, "InitialPos:fff", 3, Out);
}

std::string levelscale_Geometry(const level_fixture_object& O)
{
    for (const level_fixture_field& F : O.Fields)
        for (const std::string Ext : {".rgeom", ".npcgeom"})
            if (F.String.size() > Ext.size() && F.String.compare(F.String.size() - Ext.size(), Ext.size(), Ext) == 0)
                return F.String;
    return "";
}

// An axis-aligned rectangle on the floor: x and z ranges.
struct levelscale_rect
{
    f64 X0, Z0, X1, Z1;
    bool Contains(const levelscale_rect& R) const { return X0 <= R.X0 && Z0 <= R.Z0 && X1 >= R.X1 && Z1 >= R.Z1; }
};

// Half extents of the object's footprint round its place, from its geometry
// (scaled, and as wide as any turn makes it), a water's half dimensions or a
// default; Below: how far the object reaches below its place.
void levelscale_Half(const level_fixture_object& O, const level_scale_bounds_fn& Bounds, f64& Hx, f64& Hz, f64& Below)
{
    Below = 0.0;
    f64 Scale[3] = {1, 1, 1}, Turn[3] = {0, 0, 0};
    levelscale_Floats(O, "Scale:fff", 3, Scale);
    if (!levelscale_Floats(O, "Orient:fff", 3, Turn))
        levelscale_Floats(O, "Rotation:fff", 3, Turn);
    const bool bTilted = Turn[0] != 0.0 || Turn[2] != 0.0, bTurned = bTilted || Turn[1] != 0.0;
    const std::string Geometry = levelscale_Geometry(O);
    f64 Box[6];
    if (!Geometry.empty() && Bounds && Bounds(Geometry, Box))
    {
        f64 Lo[3], Hi[3];
        for (int a = 0; a < 3; a++)
            Lo[a] = std::min(Box[a] * Scale[a], Box[3 + a] * Scale[a]), Hi[a] = std::max(Box[a] * Scale[a], Box[3 + a] * Scale[a]);
        Below = -Lo[1];
        if (!bTurned)
        {
            Hx = std::max(std::fabs(Lo[0]), std::fabs(Hi[0]));
            Hz = std::max(std::fabs(Lo[2]), std::fabs(Hi[2]));
            return;
        }
        // Turned: the farthest corner from the place, round the vertical axis
        // alone when the object is only turned about it.
        f64 R = 0.0;
        for (int c = 0; c < 8; c++)
        {
            const f64 x = (c & 1) ? Hi[0] : Lo[0], y = (c & 2) ? Hi[1] : Lo[1], z = (c & 4) ? Hi[2] : Lo[2];
            R = std::max(R, std::sqrt(x * x + z * z + (bTilted ? y * y : 0.0)));
        }
        Hx = Hz = R;
        if (bTilted)
            Below = R;
        return;
    }
    f64 Half[3];
    if (levelscale_Floats(O, "HalfDimensions:fff", 3, Half))
    {
        Hx = std::fabs(Half[0]), Hz = std::fabs(Half[2]), Below = std::fabs(Half[1]);
        if (bTurned)
            Hx = Hz = std::sqrt(Hx * Hx + Hz * Hz);
        return;
    }
    Hx = Hz = O.Type == "FXObject" ? LEVELSCALE_EFFECT_HALF : LEVELSCALE_POINT_HALF;
}

// The floor grid: a cell is taken when it lies off the floor or a footprint
// (with its gap) touches it.
class levelscale_grid
{
public:
    explicit levelscale_grid(const std::vector<levelscale_rect>& Floors) : m_Bounds(Floors[0])
    {
        for (const levelscale_rect& F : Floors)
            m_Bounds = {std::min(m_Bounds.X0, F.X0), std::min(m_Bounds.Z0, F.Z0), std::max(m_Bounds.X1, F.X1),
                        std::max(m_Bounds.Z1, F.Z1)};
        m_W = std::max(1, s32(std::ceil((m_Bounds.X1 - m_Bounds.X0) / LEVELSCALE_CELL)));
        m_H = std::max(1, s32(std::ceil((m_Bounds.Z1 - m_Bounds.Z0) / LEVELSCALE_CELL)));
        m_Taken.assign(size_t(m_W) * size_t(m_H), 0);
        m_Sum.assign(size_t(m_W + 1) * size_t(m_H + 1), 0);
        // A cell is floor when all of it lies a gap inside one floor rectangle.
        for (s32 j = 0; j < m_H; j++)
            for (s32 i = 0; i < m_W; i++)
            {
                const f64 x = X(i), z = Z(j), h = 0.5 * LEVELSCALE_CELL + LEVELSCALE_GAP;
                bool bFloor = false;
                for (const levelscale_rect& F : Floors)
                    bFloor = bFloor || F.Contains({x - h, z - h, x + h, z + h});
                m_Taken[Cell(i, j)] = bFloor ? 0 : 1;
            }
    }

    s32 Width() const { return m_W; }
    s32 Height() const { return m_H; }
    // The centre of cell (i, j).
    f64 X(s32 i) const { return m_Bounds.X0 + (i + 0.5) * LEVELSCALE_CELL; }
    f64 Z(s32 j) const { return m_Bounds.Z0 + (j + 0.5) * LEVELSCALE_CELL; }

    // Takes every cell the rectangle, widened by the gap, touches.
    void Take(const levelscale_rect& R)
    {
        s32 i0, j0, i1, j1;
        if (!Cells(R, LEVELSCALE_GAP, i0, j0, i1, j1))
            return;
        for (s32 j = j0; j <= j1; j++)
            for (s32 i = i0; i <= i1; i++)
                m_Taken[Cell(i, j)] = 1;
        m_bDirty = true;
    }

    // True when the rectangle touches only free cells (and so lies on the floor).
    bool IsFree(const levelscale_rect& R)
    {
        if (!m_Bounds.Contains(R))
            return false;
        if (m_bDirty)
            Sum();
        s32 i0, j0, i1, j1;
        Cells(R, 0.0, i0, j0, i1, j1);
        auto S = [this](s32 i, s32 j) { return m_Sum[size_t(j) * size_t(m_W + 1) + size_t(i)]; };
        return S(i1 + 1, j1 + 1) - S(i0, j1 + 1) - S(i1 + 1, j0) + S(i0, j0) == 0;
    }

private:
    size_t Cell(s32 i, s32 j) const { return size_t(j) * size_t(m_W) + size_t(i); }
    // The cells the rectangle grown by Grow touches, clipped to the grid; false when none.
    bool Cells(const levelscale_rect& R, f64 Grow, s32& i0, s32& j0, s32& i1, s32& j1) const
    {
        i0 = std::max(0, s32(std::floor((R.X0 - Grow - m_Bounds.X0) / LEVELSCALE_CELL)));
        j0 = std::max(0, s32(std::floor((R.Z0 - Grow - m_Bounds.Z0) / LEVELSCALE_CELL)));
        i1 = std::min(m_W - 1, s32(std::floor((R.X1 + Grow - m_Bounds.X0) / LEVELSCALE_CELL)));
        j1 = std::min(m_H - 1, s32(std::floor((R.Z1 + Grow - m_Bounds.Z0) / LEVELSCALE_CELL)));
        return i0 <= i1 && j0 <= j1;
    }
    void Sum()
    {
        for (s32 j = 0; j < m_H; j++)
            for (s32 i = 0; i < m_W; i++)
            {
                const size_t Row = size_t(j + 1) * size_t(m_W + 1), Up = size_t(j) * size_t(m_W + 1);
                m_Sum[Row + size_t(i + 1)] = m_Taken[Cell(i, j)] + m_Sum[Up + size_t(i + 1)] + m_Sum[Row + size_t(i)] -
                                             m_Sum[Up + size_t(i)];
            }
        m_bDirty = false;
    }

    levelscale_rect m_Bounds;
    s32 m_W = 1, m_H = 1;
    std::vector<u8> m_Taken;
    std::vector<s32> m_Sum; // (m_W + 1) x (m_H + 1) running sums of m_Taken
    bool m_bDirty = true;
};

// Renames a copy: every "Name" and "ObjName" text, in its record and its tables.
void levelscale_Rename(level_fixture_object& O, const std::string& Suffix)
{
    auto Rename = [&Suffix](std::vector<level_fixture_field>& Fields) {
        for (level_fixture_field& F : Fields)
            if ((F.Text == "Name:s" || F.Text == "ObjName:s") && !F.String.empty())
                F.String += Suffix;
    };
    Rename(O.Fields);
    for (level_fixture_table& T : O.Tables)
        for (std::vector<level_fixture_field>& R : T.Records)
            Rename(R);
}

// Moves a copy along the floor: its places and its world box.
void levelscale_Move(level_fixture_object& O, f64 Dx, f64 Dz)
{
    for (level_fixture_field& F : O.Fields)
    {
        if ((F.Text == "Pos:fff" || F.Text == "Position:fff" || F.Text == "InitialPos:fff") && F.Floats.size() == 3)
            F.Floats[0] += Dx, F.Floats[2] += Dz;
        else if (F.Text == "BBox:ffffff" && F.Floats.size() == 6)
            F.Floats[0] += Dx, F.Floats[2] += Dz, F.Floats[3] += Dx, F.Floats[5] += Dz;
    }
}
// Every second copy of a creature that takes a side (a team other than 0)
// joins the rival side, so the copies, standing near each other, fight.
void levelscale_Side(level_fixture_object& O, s32 n)
{
    if (O.Type != "NPC" || n % 2 != 0)
        return;
    for (level_fixture_field& F : O.Fields)
        if (F.Text == "Team:d" && F.Int != 0)
            F.Int = F.Int == LEVELSCALE_RIVAL_TEAM ? LEVELSCALE_RIVAL_TEAM - 1 : LEVELSCALE_RIVAL_TEAM;
}

// A flat play surface with a box.
bool levelscale_IsFloor(const level_fixture_object& O, f64 B[6])
{
    return O.Type == "PlaySurface" && levelscale_Floats(O, "BBox:ffffff", 6, B) && B[4] - B[1] <= LEVELSCALE_FLAT &&
           B[3] > B[0] && B[5] > B[2];
}
} // namespace

bool level_ScaleFloor(const level_fixture& Level, f64 Box[6])
{
    f64 Widest = 0.0;
    for (const level_fixture_layer& L : Level.Layers)
        for (const level_fixture_object& O : L.Objects)
        {
            f64 B[6];
            if (levelscale_IsFloor(O, B) && (B[3] - B[0]) * (B[5] - B[2]) > Widest)
            {
                Widest = (B[3] - B[0]) * (B[5] - B[2]);
                std::copy(B, B + 6, Box);
            }
        }
    return Widest > 0.0;
}

level_scale_result level_Scale(level_fixture& Level, s32 Factor, const level_scale_bounds_fn& Bounds, std::string& Error)
{
    if (Factor < 1 || Factor > LEVEL_SCALE_MAX)
        return levelscale_Fail(Error, LEVEL_SCALE_FAILED,
                               "the factor must be a whole number from 1 to " + std::to_string(LEVEL_SCALE_MAX));
    if (Factor == 1)
        return LEVEL_SCALE_DONE;

    // The floor: the widest flat play surface and those level with it.
    f64 Widest[6];
    if (!level_ScaleFloor(Level, Widest))
        return levelscale_Fail(Error, LEVEL_SCALE_FAILED, "the level has no floor (a flat play surface with a box)");
    const f64 FloorY = Widest[4];
    std::vector<levelscale_rect> Floors;
    std::set<const level_fixture_object*> FloorObjects;
    for (const level_fixture_layer& L : Level.Layers)
        for (const level_fixture_object& O : L.Objects)
        {
            f64 B[6];
            if (levelscale_IsFloor(O, B) && B[4] == FloorY)
                Floors.push_back({B[0], B[2], B[3], B[5]}), FloorObjects.insert(&O);
        }

    // Every placed object's footprint is taken, but the floor's own, those
    // of objects that do not collide (sky) or hang above head height
    // (lights, camera paths, mist); a box round a whole floor (the walls)
    // takes its rim.
    levelscale_grid Grid(Floors);
    auto Place = [&Grid, &Floors, FloorY](const levelscale_rect& R, f64 Bottom) {
        if (Bottom >= FloorY + LEVELSCALE_OVERHEAD)
            return;
        for (const levelscale_rect& F : Floors)
            if (R.Contains(F))
            {
                Grid.Take({R.X0, R.Z0, R.X1, R.Z0});
                Grid.Take({R.X0, R.Z1, R.X1, R.Z1});
                Grid.Take({R.X0, R.Z0, R.X0, R.Z1});
                Grid.Take({R.X1, R.Z0, R.X1, R.Z1});
                return;
            }
        Grid.Take(R);
    };
    std::set<u64> Guids;
    std::set<std::string> Names;
    for (const level_fixture_layer& L : Level.Layers)
        for (const level_fixture_object& O : L.Objects)
        {
            Guids.insert(O.Guid);
            for (const char* p : {"Name:s", "ObjName:s"})
                if (const level_fixture_field* F = levelscale_Field(O, p))
                    Names.insert(F->String);
            // The player's start (a "...StartPos" place of the level's globals) stays clear.
            for (const level_fixture_field& F : O.Fields)
                if (F.Floats.size() == 3 && F.Text.size() > 12 &&
                    F.Text.compare(F.Text.size() - 12, 12, "StartPos:fff") == 0)
                    Grid.Take({F.Floats[0] - LEVELSCALE_START_HALF, F.Floats[2] - LEVELSCALE_START_HALF,
                               F.Floats[0] + LEVELSCALE_START_HALF, F.Floats[2] + LEVELSCALE_START_HALF});
            const level_fixture_field* pSolid = levelscale_Field(O, "DoesNotCollide:d");
            if (FloorObjects.count(&O) || O.Type == "Skybox" || (pSolid && pSolid->Int != 0))
                continue;
            f64 B[6], P[3];
            if (levelscale_Floats(O, "BBox:ffffff", 6, B))
                Place({B[0], B[2], B[3], B[5]}, B[1]);
            else if (levelscale_Position(O, P))
            {
                f64 Hx, Hz, Below;
                levelscale_Half(O, Bounds, Hx, Hz, Below);
                Place({P[0] - Hx, P[2] - Hz, P[0] + Hx, P[2] + Hz}, P[1] - Below);
            }
        }
    for (const level_fixture_selset& S : Level.SelectionSets)
        Guids.insert(S.Guid);

    std::vector<level_fixture_layer> Layers = Level.Layers;
    u32 NextLo = 1;
    for (level_fixture_layer& L : Layers)
    {
        const size_t Originals = L.Objects.size();
        for (size_t o = 0; o < Originals; o++)
        {
            const level_fixture_object Original = L.Objects[o];
            f64 P[3];
            if (!levelscale_IsCopied(Original) || !levelscale_Position(Original, P))
                continue;
            f64 Hx, Hz, Below;
            levelscale_Half(Original, Bounds, Hx, Hz, Below);
            // The cells nearest the original first; a place refused once stays
            // refused (the grid only fills), so the search goes on from there.
            struct cell
            {
                f64 D2;
                s32 i, j;
            };
            std::vector<cell> Cells;
            Cells.reserve(size_t(Grid.Width()) * size_t(Grid.Height()));
            for (s32 j = 0; j < Grid.Height(); j++)
                for (s32 i = 0; i < Grid.Width(); i++)
                {
                    const f64 dx = Grid.X(i) - P[0], dz = Grid.Z(j) - P[2];
                    Cells.push_back({dx * dx + dz * dz, i, j});
                }
            std::stable_sort(Cells.begin(), Cells.end(), [](const cell& a, const cell& b) { return a.D2 < b.D2; });
            size_t Next = 0;
            for (s32 n = 2; n <= Factor; n++)
            {
                for (; Next < Cells.size(); Next++)
                {
                    const f64 x = Grid.X(Cells[Next].i), z = Grid.Z(Cells[Next].j);
                    if (Grid.IsFree({x - Hx, z - Hz, x + Hx, z + Hz}))
                        break;
                }
                if (Next == Cells.size())
                    return levelscale_Fail(Error, LEVEL_SCALE_NO_ROOM,
                                           "no room on the floor for copy " + std::to_string(n) + " of the " +
                                               Original.Type + " " + level_GuidText(Original.Guid));
                const f64 x = Grid.X(Cells[Next].i), z = Grid.Z(Cells[Next].j);
                Grid.Take({x - Hx, z - Hz, x + Hx, z + Hz});

                level_fixture_object Copy = Original;
                auto Guid = [](u32 Lo) { return (static_cast<u64>(LEVELSCALE_GUID_HI) << 32) | Lo; };
                while (Guids.count(Guid(NextLo)))
                    NextLo++;
                Copy.Guid = Guid(NextLo++);
                Guids.insert(Copy.Guid);
                levelscale_Rename(Copy, "_" + std::to_string(n));
                for (const char* p : {"Name:s", "ObjName:s"})
                    if (const level_fixture_field* F = levelscale_Field(Copy, p))
                    {
                        if (!F->String.empty() && !Names.insert(F->String).second)
                            return levelscale_Fail(Error, LEVEL_SCALE_FAILED,
                                                   "the name \"" + F->String + "\" of a copy is taken");
                        break; // the first of the two names: the other is the same or a nickname
                    }
                levelscale_Move(Copy, x - P[0], z - P[2]);
                levelscale_Side(Copy, n);
                L.Objects.push_back(Copy);
            }
        }
    }
    Level.Layers = Layers;
    return LEVEL_SCALE_DONE;
}

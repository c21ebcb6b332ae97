// The sample level scaled (see sample_scale.h). The room's floor holds only a
// few copies of its big pieces (tower, ledges, slide), so when the copies do
// not fit, a flat apron of floor is laid round the room, level with its floor
// and widened step by step until they do.
#include "sample_scale.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "geom_writer.h"
#include "level_scale.h"
#include "level_world1.h"
#include "level_world2.h"

namespace
{
constexpr f64 SAMPLESCALE_APRON_STEP = 400.0; // apron width added per try
constexpr int SAMPLESCALE_APRON_TRIES = 16;
constexpr u64 SAMPLESCALE_APRON_GUID = 0x00005CA000000000ull;
constexpr f64 SAMPLESCALE_NAV_STEP = 600.0;   // nav points over the apron: a grid this far apart,
constexpr f64 SAMPLESCALE_NAV_RADIUS = 400.0; // neighbours overlapping (the creatures there chase and fight)
const char* const s_ApronTexture = "scale_apron.qbmp";

struct samplescale_piece
{
    const char* pName;
    f64 X0, Z0, X1, Z1;
};

// The four pieces of an apron Width wide round the floor box F.
std::vector<samplescale_piece> samplescale_Apron(const f64 F[6], f64 Width)
{
    const f64 X0 = F[0] - Width, Z0 = F[2] - Width, X1 = F[3] + Width, Z1 = F[5] + Width;
    return {{"ScaleApronSouth", X0, Z0, X1, F[2]},
            {"ScaleApronNorth", X0, F[5], X1, Z1},
            {"ScaleApronWest", X0, F[2], F[0], F[5]},
            {"ScaleApronEast", F[3], F[2], X1, F[5]}};
}

std::string samplescale_ApronFile(const samplescale_piece& P) { return std::string(P.pName) + ".rgeom"; }

// The apron's play surfaces in the first layer (their geometry is written once the size is chosen).
bool samplescale_AddApron(level_fixture& Level, const f64 F[6], f64 Width, std::string& Error)
{
    level_fixture_layer& Layer = Level.Layers[0];
    u64 Guid = SAMPLESCALE_APRON_GUID;
    for (const samplescale_piece& P : samplescale_Apron(F, Width))
    {
        level_world1_object O =
            level_PlaySurface(++Guid, P.pName, samplescale_ApronFile(P), {P.X0, F[4], P.Z0, P.X1, F[4], P.Z1});
        O.Values.push_back(level_W1Text("Surface Type", "Stone"));
        level_fixture_object Built;
        if (!level_World1Build(O, Built, Error))
            return false;
        Layer.Objects.push_back(Built);
        Layer.Resources.push_back(samplescale_ApronFile(P));
    }
    // The creatures standing on the apron fight there, which takes the
    // navigation network under their feet.
    Guid |= 0x10000;
    for (const samplescale_piece& P : samplescale_Apron(F, Width))
        for (f64 z = P.Z0 + SAMPLESCALE_NAV_STEP / 2; z < P.Z1; z += SAMPLESCALE_NAV_STEP)
            for (f64 x = P.X0 + SAMPLESCALE_NAV_STEP / 2; x < P.X1; x += SAMPLESCALE_NAV_STEP)
                Layer.Objects.push_back(level_NavPoint(++Guid, {x, F[4], z}, SAMPLESCALE_NAV_RADIUS, 0));
    return true;
}

bool samplescale_WriteApron(const std::filesystem::path& LevelDir, const f64 F[6], f64 Width, std::string& Error)
{
    tool_geom_style Style;
    Style.Texture = s_ApronTexture;
    Style.TileSize = 200.0f;
    Style.SubMesh = "apron";
    for (const samplescale_piece& P : samplescale_Apron(F, Width))
    {
        tool_geom_face Face;
        const f32 y = f32(F[4]);
        const f32 Corners[4][3] = {{f32(P.X0), y, f32(P.Z0)}, {f32(P.X1), y, f32(P.Z0)}, {f32(P.X1), y, f32(P.Z1)},
                                   {f32(P.X0), y, f32(P.Z1)}};
        for (int k = 0; k < 4; k++)
            for (int a = 0; a < 3; a++)
                Face.P[k][a] = Corners[k][a];
        const std::vector<uint8_t> Bytes = tool_GeomWrite(tool_GeomFromFaces({Face}, Style));
        std::ofstream Out(LevelDir / samplescale_ApronFile(P), std::ios::binary);
        Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        if (!Out)
        {
            Error = "scale: cannot write " + samplescale_ApronFile(P);
            return false;
        }
    }
    if (!tool_TextureWrite((LevelDir / s_ApronTexture).string().c_str(), 16, 16,
                           tool_TextureChecker(16, 16, 4, 0xFF707060u, 0xFF5A5A4Eu)))
    {
        Error = std::string("scale: cannot write ") + s_ApronTexture;
        return false;
    }
    return true;
}
} // namespace

bool sample_ScaleLevel(level_fixture& Level, const std::filesystem::path& LevelDir, int Factor, std::string& Error)
{
    const level_scale_bounds_fn Bounds = [&LevelDir](const std::string& Resource, f64 Box[6]) {
        std::ifstream In(LevelDir / Resource, std::ios::binary);
        if (!In)
            return false;
        const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        tool_geom G;
        std::string Ignored;
        const bool bRigid = Resource.size() > 6 && Resource.compare(Resource.size() - 6, 6, ".rgeom") == 0;
        if (!tool_GeomRead(Bytes.data(), Bytes.size(), bRigid, G, Ignored))
            return false;
        for (int a = 0; a < 6; a++)
            Box[a] = G.BBox[a];
        return Box[0] <= Box[3] && Box[1] <= Box[4] && Box[2] <= Box[5];
    };
    f64 Floor[6];
    if (Factor <= 1 || Level.Layers.empty() || !level_ScaleFloor(Level, Floor))
        return level_Scale(Level, Factor, Bounds, Error) == LEVEL_SCALE_DONE;
    for (int Try = 0; Try <= SAMPLESCALE_APRON_TRIES; Try++)
    {
        const f64 Width = Try * SAMPLESCALE_APRON_STEP;
        level_fixture Scaled = Level;
        if (Try > 0 && !samplescale_AddApron(Scaled, Floor, Width, Error))
            return false;
        const level_scale_result Result = level_Scale(Scaled, Factor, Bounds, Error);
        if (Result == LEVEL_SCALE_FAILED)
            return false;
        if (Result == LEVEL_SCALE_NO_ROOM)
            continue;
        if (Try > 0 && !samplescale_WriteApron(LevelDir, Floor, Width, Error))
            return false;
        Level = Scaled;
        int Creatures = 0, Instances = 0, Effects = 0;
        for (const level_fixture_layer& L : Level.Layers)
            for (const level_fixture_object& O : L.Objects)
            {
                Creatures += O.Type == "NPC";
                Instances += O.Type == "RigidInstance" || O.Type == "Prop";
                Effects += O.Type == "FXObject";
            }
        std::printf("dumkin-data sample: level scaled %d times: %d creatures, %d rigid instances, %d effects", Factor,
                    Creatures, Instances, Effects);
        if (Try > 0)
            std::printf(" (an apron of floor %.0f wide round the room)", Width);
        std::printf("\n");
        return true;
    }
    return false; // Error names the copy that found no room on the widest apron
}

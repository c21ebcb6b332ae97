// The fog planes' part of the sample data: two mist textures and a soft mask
// in the level folder, and one sheet of slowly drifting mist hanging over the
// room, its two layers scrolled and swayed.
#include <filesystem>
#include <string>

#include "level_fogplane.h"
#include "q_bitmap.h"
#include "sample_part.h"

namespace
{
bool fogplane_SaveSamplePicture(sample_context& C, qbitmap& B, const char* pName)
{
    const std::filesystem::path Path = C.LevelDir / pName;
    return B.Save(Path.string().c_str()) || sample_PartFail("cannot write " + Path.string());
}

bool fogplane_SamplePart(sample_context& C)
{
    qbitmap B;
    fogplane_MakeMist(B, 1);
    if (!fogplane_SaveSamplePicture(C, B, "fogplane_mist_a.qbmp"))
        return false;
    fogplane_MakeMist(B, 4);
    if (!fogplane_SaveSamplePicture(C, B, "fogplane_mist_b.qbmp"))
        return false;
    fogplane_MakeMask(B);
    if (!fogplane_SaveSamplePicture(C, B, "fogplane_mask.qbmp"))
        return false;

    // A horizontal sheet 400 above the floor of the room (walls at about +-766).
    fogplane_desc D;
    D.Name = "RoomMist";
    D.MaskTexture = "fogplane_mask.qbmp";
    D.TextureA = "fogplane_mist_a.qbmp";
    D.TextureB = "fogplane_mist_b.qbmp";
    D.Pos[1] = 400;
    D.Size[0] = D.Size[1] = 600;
    D.RotDegrees[0] = 90; // pitched flat
    D.Tile[0][0] = D.Tile[0][1] = 3;
    D.Tile[1][0] = D.Tile[1][1] = 2;
    D.AnimMode[0] = 0;
    D.Scroll[0][0] = 0.02;
    D.Scroll[0][1] = 0.01;
    D.Amp[1][0] = D.Amp[1][1] = 0.05;
    D.Freq[1][0] = 0.5;
    D.Freq[1][1] = 0.3;
    D.bDoubleSided = true;
    C.pLevel->Layers[0].Objects.push_back(level_FogPlane(0x00002424000000F1ull, D));
    return true;
}

sample_part s_FogplanePart("fogplane", fogplane_SamplePart);
} // namespace

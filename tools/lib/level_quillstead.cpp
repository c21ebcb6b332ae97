// The home village's stand-in set pieces (see level_quillstead.h).
#include "level_quillstead.h"

#include <array>
#include <cstdio>
#include <fstream>

#include "anim_writer.h"
#include "geom_writer.h"
#include "level_trigger.h"
#include "level_world1.h"
#include "level_world3.h"

namespace
{
typedef std::array<f64, 3> v3;

bool quill_Write(const std::string& Path, const std::vector<u8>& Bytes, std::string& Error)
{
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    if (!Out)
        Error = "cannot write " + Path;
    return bool(Out);
}

// One animation of the pad: Frames keys from scale A to scale B (x and z;
// an open pad lies wider), dipping Dip cm in the middle.
animw_anim quill_Anim(const char* pName, s32 Frames, f32 A, f32 B, f32 Dip, bool bLoop)
{
    animw_anim Anim;
    Anim.Name = pName;
    Anim.nFrames = Frames;
    Anim.bLoop = bLoop;
    Anim.Static.assign(2, 0);
    for (s32 f = 0; f < Frames; f++)
    {
        const f32 t = Frames > 1 ? f32(f) / f32(Frames - 1) : 0.0f;
        animw_key Key;
        const f32 s = A + (B - A) * t;
        Key.Scale = vector3(s, 1.0f, s);
        Key.Translation = vector3(0.0f, -Dip * 4.0f * t * (1.0f - t), 0.0f);
        Anim.Keys.push_back(Key);
        Anim.Keys.push_back(animw_key());
    }
    return Anim;
}

bool quill_Rigid(std::vector<level_fixture_object>& Out, u64 Guid, const std::string& Name, const std::string& Model,
                 const v3& Pos, const v3& Scale, const std::string& Anim, std::string& Error)
{
    level_world1_object R = level_RigidInstance(Guid, Name, Model, Pos, {0, 0, 0}, Scale);
    if (!Anim.empty())
        R.Values.push_back(level_W1Text("AnimationResource", Anim));
    level_fixture_object O;
    if (!level_World1Build(R, O, Error))
        return false;
    Out.push_back(O);
    return true;
}
} // namespace

bool level_QuillsteadObjects(const std::string& Dir, u64& Next, std::vector<level_fixture_object>& Out,
                             std::string& Error)
{
    // The pad: a flat 120 x 8 x 120 slab that walks like ground.
    const float Lo[3] = {-60, 0, -60}, Hi[3] = {60, 8, 60};
    if (!quill_Write(Dir + "/lilypad.rgeom", tool_GeomWrite(tool_GeomBox(Lo, Hi, "room_crate.qbmp")), Error))
        return false;
    animw_group G;
    G.Name = "lilypad";
    animw_bone Root;
    Root.Name = "root";
    animw_bone Coll;
    Coll.Name = "_coll";
    Coll.Parent = 0;
    G.Bones = {Root, Coll};
    G.Anims = {quill_Anim("idle_closed", 2, 1.0f, 1.0f, 0.0f, true), quill_Anim("impact", 12, 1.0f, 1.3f, 6.0f, false),
               quill_Anim("idle_open", 2, 1.3f, 1.3f, 0.0f, true), quill_Anim("Impact Open", 12, 1.3f, 1.3f, 6.0f, false),
               quill_Anim("closing", 15, 1.3f, 1.0f, 0.0f, false)};
    std::vector<u8> AnimBytes;
    if (!animw_Write(G, AnimBytes, Error, nullptr) || !quill_Write(Dir + "/lilypad.anim", AnimBytes, Error))
        return false;

    // The pond east of the start, the pads across it; pad 1 under the start.
    level_water_desc Pond;
    Pond.Guid = ++Next;
    Pond.Name = "Pond";
    Pond.Pos = {700, -60, -400};
    Pond.Half = {600, 50, 400};
    Pond.Tint = {90, 150, 120, 255};
    Out.push_back(level_Water(Pond));
    // Pads 1 and 2 on the way ahead of the start, the others across the pond.
    const v3 PadAt[7] = {{0, 0, -560}, {0, 0, -420}, {450, 0, -500}, {650, 0, -650},
                         {850, 0, -500}, {1050, 0, -650}, {1200, 0, -450}};
    for (s32 i = 0; i < 7; i++)
    {
        char Name[16];
        std::snprintf(Name, sizeof(Name), "LilyPad00%d", i + 1);
        if (!quill_Rigid(Out, ++Next, Name, "lilypad.rgeom", PadAt[i], {1, 1, 1},
                         "lilypad.anim", Error))
            return false;
    }

    // The apples: on the tree west of the start, fallen on the ground below,
    // each dropped by a trigger on the path.
    const char* const Apples[3][3] = {{"Inst_Qsted_Apple", "Apple", "Apple_Trigger"},
                                      {"Inst_Qsted_Apple010", "Apple002", "Apple_Trigger2"},
                                      {"Inst_Qsted_Apple011", "Apple001", "Apple_Trigger1"}};
    // The first apple's trigger lies between pads 1 and 2.
    for (s32 a = 0; a < 3; a++)
    {
        const f64 x = a == 0 ? -150.0 : -500.0 - 120.0 * a;
        if (!quill_Rigid(Out, ++Next, Apples[a][0], "room_crate.rgeom", {x, 350, -500}, {0.15, 0.15, 0.15}, "",
                         Error) ||
            !quill_Rigid(Out, ++Next, Apples[a][1], "room_crate.rgeom", {x, 0, -500}, {0.15, 0.15, 0.15}, "", Error))
            return false;
        level_trigger_desc T;
        T.Name = Apples[a][2];
        T.Script = std::string(QUILLSTEAD_APPLE_SCRIPT) + ".qsc";
        T.Pos = {a == 0 ? 0.0 : x, 100, a == 0 ? -480.0 : -620.0};
        T.Half = {a == 0 ? 100.0 : 50.0, 100, a == 0 ? 15.0 : 50.0};
        T.PlayerOnly = true;
        Out.push_back(level_Trigger(++Next, T));
    }
    return true;
}

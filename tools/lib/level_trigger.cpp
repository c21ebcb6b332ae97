// Level-object builder of triggers: see level_trigger.h.
#include "level_trigger.h"

#include "anim_writer.h"
#include "geom_writer.h"
#include "level_world1.h"
#include "level_world2.h"
#include "qsc_asm.h"

#include <fstream>
#include <sstream>

// Turns a trigger description into a level object, and builds the sample level's gate and rain
// triggers with the files they load. The sample makes the scripts first, then the gate's geometry
// and animation, and the objects last, so a failure at any step adds nothing to Out.Objects,
// though files already written stay on disk. File names link the steps: the names written under
// Dir are repeated in the objects and in Out.Resources, so a renamed file must change in each
// place. The reason for a failure travels up in Error.
level_fixture_object level_Trigger(u64 Guid, const level_trigger_desc& D)
{
    // The volume supplies the name, box and orientation; replacing its type turns it into a
    // trigger.
    level_fixture_object O = level_Volume(Guid, D.Name, D.Pos, D.Half, D.OrientDeg, "");
    O.Type = "Trigger";
    std::vector<level_fixture_field> Head = {
        level_FieldInt("bHasTargetGuids", D.Targets.empty() ? 0 : 1),
        level_FieldInt("UsesInven", D.UsesInven ? 1 : 0),
        level_FieldInt("UsesBButton", D.UsesBButton ? 1 : 0),
        level_FieldInt("OneDirectional", D.OneDirectional ? 1 : 0),
        level_FieldInt("OneTimeShot", D.OneTimeShot ? 1 : 0),
        level_FieldInt("CallUpdateInside", D.CallUpdateInside ? 1 : 0),
        level_FieldInt("OrderIrrelevant", D.OrderIrrelevant ? 1 : 0),
        level_FieldInt("MultItemsCanActivate", D.MultItemsCanActivate ? 1 : 0),
        level_FieldInt("DisableOnFull", D.DisableOnFull ? 1 : 0),
        level_FieldInt("PlayerOnly", D.PlayerOnly ? 1 : 0),
        level_FieldInt("MaxItems", D.MaxItems),
        level_FieldInt("nActivators", D.nActivators),
    };
    if (!D.Script.empty())
        Head.push_back(level_FieldString("ScriptResource", D.Script));
    // Goes in front of the volume's own fields, so the flags come first in the record and the box
    // keys after them.
    O.Fields.insert(O.Fields.begin(), Head.begin(), Head.end());
    // Both tables are written even when their lists are empty; with UsesInven false, filled lists
    // are left out.
    if (D.UsesInven)
    {
        level_fixture_table Items;
        Items.Name = "ItemList";
        for (s32 Item : D.Activators)
            Items.Records.push_back({level_FieldInt("Item", Item)});
        O.Tables.push_back(Items);
        level_fixture_table Valid;
        Valid.Name = "ValidItems";
        for (const std::vector<s32>& Slot : D.ValidItems)
        {
            // The slot's length goes ahead of its items: {4, 9} gives Number 2, ValidItem0 4 and
            // ValidItem1 9, and an empty slot gives Number 0 alone.
            std::vector<level_fixture_field> R = {level_FieldInt("Number", static_cast<s32>(Slot.size()))};
            for (size_t i = 0; i < Slot.size(); i++)
                R.push_back(level_FieldInt("ValidItem" + std::to_string(i), Slot[i]));
            Valid.Records.push_back(R);
        }
        O.Tables.push_back(Valid);
    }
    // The same test as for bHasTargetGuids, so flag and table agree.
    if (!D.Targets.empty())
    {
        level_fixture_table T;
        T.Name = "TargetGuids";
        for (u64 g : D.Targets)
            T.Records.push_back({level_FieldGuid("Guid", g)});
        O.Tables.push_back(T);
    }
    return O;
}

//------------------------------------------------------------------------------
namespace
{
bool trigsample_Write(const std::string& Path, const std::vector<u8>& Bytes, std::string& Error)
{
    // A failed open leaves the stream failed and the write does nothing, so the one test after it
    // covers both.
    std::ofstream F(Path, std::ios::binary);
    F.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    if (!F)
        Error = "cannot write " + Path;
    return static_cast<bool>(F);
}

} // namespace

bool level_AssembleSampleScript(const std::string& SourceRoot, const std::string& Dir, const std::string& Name,
                                std::string& Error, const std::vector<std::pair<std::string, std::string>>& Replace)
{
    const std::string Source = SourceRoot + "/tools/sample-data/scripts/" + Name + ".qsa";
    std::ifstream In(Source, std::ios::binary);
    if (!In)
    {
        Error = "cannot read " + Source;
        return false;
    }
    std::stringstream Text;
    Text << In.rdbuf();
    std::string Script = Text.str();
    // Pairs run in order, so a later mark also matches text an earlier pair put in. The search
    // resumes behind the inserted text: replacing "A" by "AA" at 0 goes on at 2, where resuming at
    // 0 would never end. An empty mark is skipped because it matches everywhere.
    for (const auto& [Mark, With] : Replace)
        for (size_t At = Script.find(Mark); !Mark.empty() && At != std::string::npos;
             At = Script.find(Mark, At + With.size()))
            Script.replace(At, Mark.size(), With);
    std::vector<unsigned char> Image;
    std::string AsmError;
    if (!qsc_Assemble(Script, Image, AsmError))
    {
        Error = Source + ": " + AsmError;
        return false;
    }
    return trigsample_Write(Dir + "/" + Name + ".qsc", std::vector<u8>(Image.begin(), Image.end()), Error);
}

bool level_TriggerSample(const std::string& SourceRoot, const std::string& Dir, u64 GuidBase,
                         const std::string& Texture, level_trigger_sample& Out, std::string& Error)
{
    if (!level_AssembleSampleScript(SourceRoot, Dir, "rain_trigger", Error) ||
        !level_AssembleSampleScript(SourceRoot, Dir, "gate_trigger", Error))
        return false;

    // The gate: a 300 x 200 x 20 panel standing on the floor, raised 200 cm by "open" in one second.
    const float Lo[3] = {-150, 0, -10}, Hi[3] = {150, 200, 10};
    if (!trigsample_Write(Dir + "/trigger_gate.rgeom", tool_GeomWrite(tool_GeomBox(Lo, Hi, Texture)), Error))
        return false;
    animw_group G;
    G.Name = "trigger_gate";
    animw_bone Root;
    Root.Name = "root";
    animw_bone Coll;
    Coll.Name = "_coll";
    Coll.Parent = 0;
    G.Bones = {Root, Coll};
    animw_anim A;
    A.Name = "open";
    A.Fps = 30;
    // 31 frames make 30 steps at 30 a second: the root is at 0 in frame 0, at 100 in frame 15 and
    // at 200 in frame 30.
    A.nFrames = 31;
    A.Static.assign(2, 0);
    for (s32 f = 0; f < A.nFrames; f++)
    {
        animw_key Key;
        Key.Translation = vector3(0.0f, 200.0f * static_cast<f32>(f) / 30.0f, 0.0f);
        // Keys go frame by frame, one for each bone in the order of G.Bones: the root's, then a
        // default one for "_coll", which rises with its parent.
        A.Keys.push_back(Key);
        A.Keys.push_back(animw_key());
    }
    // It rumbles while it rises.
    A.Events.push_back({"Audio_Looped", "rumble", {0, 30, 0}, {}, {}, {}, {"GateRumble"}});
    G.Anims.push_back(A);
    std::vector<u8> AnimBytes;
    if (!animw_Write(G, AnimBytes, Error, nullptr) || !trigsample_Write(Dir + "/trigger_gate.anim", AnimBytes, Error))
        return false;

    // Set before the objects are built, since the gate trigger's target list needs GateGuid.
    Out.GateGuid = GuidBase + 1;
    Out.GateTriggerGuid = GuidBase + 2;
    Out.RainTriggerGuid = GuidBase + 3;
    level_world1_object Gate =
        level_RigidInstance(Out.GateGuid, "Gate", "trigger_gate.rgeom", {0, 0, -740}, {0, 0, 0}, {1, 1, 1});
    Gate.Values.push_back(level_W1Text("AnimationResource", "trigger_gate.anim"));
    level_fixture_object Built;
    if (!level_World1Build(Gate, Built, Error))
        return false;
    Out.Objects.push_back(Built);

    level_trigger_desc GateTrigger;
    GateTrigger.Name = "GateTrigger";
    GateTrigger.Script = "gate_trigger.qsc";
    // Spans z -700 to -580, ending 30 cm short of the gate's face at -730, and is as wide and high
    // as the gate.
    GateTrigger.Pos = {0, 100, -640};
    GateTrigger.Half = {150, 100, 60};
    GateTrigger.PlayerOnly = true;
    GateTrigger.Targets = {Out.GateGuid};
    Out.Objects.push_back(level_Trigger(Out.GateTriggerGuid, GateTrigger));

    // Without targets it gets no TargetGuids table; like the gate trigger it keeps the one-shot
    // default.
    level_trigger_desc Rain;
    Rain.Name = "RainTrigger";
    Rain.Script = "rain_trigger.qsc";
    Rain.Pos = {500, 100, -600};
    Rain.Half = {50, 50, 50};
    Out.Objects.push_back(level_Trigger(Out.RainTriggerGuid, Rain));

    Out.Resources = {"trigger_gate.rgeom", "trigger_gate.anim", "gate_trigger.qsc", "rain_trigger.qsc"};
    return true;
}

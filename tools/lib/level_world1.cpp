/*
 * Turns descriptions of world geometry objects, given in code or as JSON, into level fixture
 * records, checking them against a key list per type. JSON enters through level_World1FromJson,
 * which gathers values, colours and flags into a level_world1_object and hands it to
 * level_World1Build. level_RigidInstance and level_PlaySurface fill the same struct but do not
 * build it, so their results still have to go through level_World1Build. There the letters listed
 * for a key decide how many numbers its value needs and which member of the field receives them.
 * The first failure ends the work with false and a message.
 */
#include "level_world1.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The order of this list matters: level_World1Keys keeps only its first ten entries, up to and
// including ObjName, for a Plant. A key added before that point shifts the cut, so the count there
// has to change with it; a key that plants lack belongs after ObjName.
const std::vector<level_world1_key>& levelw1_Base()
{
    static const std::vector<level_world1_key> s_Keys = {
        {"DoesCameraColl", "d"}, {"DoesCameraFade", "d"},     {"LightChannels", "d"},       {"ObjectFlags", "d"},
        {"ScriptResource", "s"}, {"InitialPos", "fff"},        {"Orientation", "fff"},       {"LocalBoundingBox", "ffffff"},
        {"ObjSaveFlag", "d"},    {"ObjName", "s"},             {"IsGoldPile", "d"},          {"IsHidden", "d"},
        {"Decals", "d"},         {"IsSqueakyChickenBoard", "d"}, {"Surface Type", "s"},
    };
    return s_Keys;
}

// Returns a new vector on each call, so the Skybox list can append its own keys to it without
// changing the list of rigid instances and props.
std::vector<level_world1_key> levelw1_Rigid()
{
    std::vector<level_world1_key> K = levelw1_Base();
    const std::vector<level_world1_key> Own = {
        {"GeometryResource", "s"}, {"Pos", "fff"},          {"Ambient", "dddd"},           {"Name", "s"},
        {"Orient", "fff"},         {"Scale", "fff"},        {"BBox", "ffffff"},            {"HasLOD", "d"},
        {"IsLadder", "d"},         {"IsVine", "d"},         {"IsHoistable", "d"},          {"IsLeafPile", "d"},
        {"IsAnimating", "d"},      {"IsMovingPlatform", "d"}, {"IsAutoEdgeGrabbable", "d"}, {"Destructible", "d"},
        {"DestructibleByNPC", "d"}, {"DestructibleByWemble", "d"}, {"ContentType", "s"},    {"DestructGeom", "s"},
        {"DestructAnim", "s"},     {"IsPlant", "d"},        {"PlantGeom", "s"},            {"PlantAnim", "s"},
        {"PainOnDestroy", "d"},    {"DoesNotCollide", "d"}, {"DoesFloat", "d"},            {"FloatYTweak", "f"},
        {"LightingType", "d"},     {"AnimationResource", "s"}, {"AnimSpeed_", "f"},        {"AnimOffset_", "f"},
        {"LoopDelay", "f"},        {"Looping", "d"},        {"Interpolate", "d"},          {"HasPrivData", "d"},
        {"HasSurfaceFlags", "d"},
    };
    K.insert(K.end(), Own.begin(), Own.end());
    return K;
}

// Compares whole names, case included, so "AnimSpeed" does not match "AnimSpeed_". The result
// points into Keys and lasts only as long as that vector does; null means the type lacks the key.
const level_world1_key* levelw1_Find(const std::vector<level_world1_key>& Keys, const std::string& Name)
{
    for (const level_world1_key& K : Keys)
        if (Name == K.pName)
            return &K;
    return nullptr;
}

// Its result is false every time, which lets a caller set the message and leave in one return
// statement.
bool levelw1_Fail(std::string& Error, const std::string& What)
{
    Error = What;
    return false;
}

} // namespace

// The lists are built once, on the first call, and live until the program ends, so the returned
// reference and pointers to its entries can be kept. An unknown type gets the empty list, which
// level_World1Build takes as its sign to refuse the object.
const std::vector<level_world1_key>& level_World1Keys(const std::string& Type)
{
    static const std::vector<level_world1_key> s_Rigid = levelw1_Rigid();
    static const std::vector<level_world1_key> s_Sky = [] {
        std::vector<level_world1_key> K = levelw1_Rigid();
        K.push_back({"OffsetScale", "fff"});
        K.push_back({"Center", "fff"});
        // A separate key from the "AnimSpeed_" inherited from the rigid list; a sky box accepts
        // both, a rigid instance only the one with the underscore.
        K.push_back({"AnimSpeed", "f"});
        return K;
    }();
    static const std::vector<level_world1_key> s_Play = [] {
        std::vector<level_world1_key> K = levelw1_Base();
        const std::vector<level_world1_key> Own = {{"Resource", "s"},    {"BBox", "ffffff"},       {"Name", "s"},
                                                   {"HasPrivData", "d"}, {"HasSurfaceFlags", "d"}, {"DoesNotCollide", "d"}};
        K.insert(K.end(), Own.begin(), Own.end());
        return K;
    }();
    static const std::vector<level_world1_key> s_Plant = [] {
        std::vector<level_world1_key> K = levelw1_Base();
        // Drops IsGoldPile, IsHidden, Decals, IsSqueakyChickenBoard and Surface Type, the five
        // entries after ObjName.
        K.resize(10); // the base object's keys only
        return K;
    }();
    static const std::vector<level_world1_key> s_None;
    if (Type == "RigidInstance" || Type == "Prop")
        return s_Rigid;
    if (Type == "Skybox")
        return s_Sky;
    if (Type == "PlaySurface")
        return s_Play;
    if (Type == "Plant")
        return s_Plant;
    return s_None;
}

level_world1_value level_W1(const std::string& Key, const std::vector<f64>& Numbers)
{
    level_world1_value V;
    V.Key = Key;
    V.Numbers = Numbers;
    return V;
}

level_world1_value level_W1Text(const std::string& Key, const std::string& Text)
{
    level_world1_value V;
    V.Key = Key;
    V.Text = Text;
    return V;
}

// Text is read as two hexadecimal halves, the high one first: "00000001_0000000A" gives Hi = 1 and
// Lo = 10, so Out becomes 0x10000000A, or 4294967306. Out is left untouched when the result is
// false.
bool level_ParseGuidJson(const nlohmann::ordered_json& J, u64& Out)
{
    if (J.is_number_unsigned() || J.is_number_integer())
    {
        Out = J.get<u64>();
        return true;
    }
    if (!J.is_string())
        return false;
    const std::string S = J.get<std::string>();
    unsigned Hi = 0, Lo = 0;
    if (std::sscanf(S.c_str(), "%8X_%8X", &Hi, &Lo) != 2)
        return false;
    // Hi has to be widened before the shift, because shifting a 32-bit value by 32 is undefined.
    Out = (static_cast<u64>(Hi) << 32) | Lo;
    return true;
}

// Each letter stands for one number, so the length of the letters is the count required: "fff"
// takes three, "ffffff" six. The field's text joins key and letters, as in "Pos:fff". F is reset
// first, so nothing from an earlier use survives in it.
bool level_World1Field(const level_world1_value& V, const char* pLetters, level_fixture_field& F, std::string& Error)
{
    const std::string Letters = pLetters;
    F = level_fixture_field();
    F.Text = V.Key + ":" + Letters;
    if (Letters == "s")
    {
        F.String = V.Text;
        return true;
    }
    // This also guards the reads of Numbers[0] below. A text given for a numeric key is caught
    // here too, since it leaves Numbers empty: "Pos" then reports that it takes 3 numbers and got
    // 0.
    if (V.Numbers.size() != Letters.size())
        return levelw1_Fail(Error, "key \"" + V.Key + "\" takes " + std::to_string(Letters.size()) +
                                       " numbers, got " + std::to_string(V.Numbers.size()));
    if (Letters == "d")
        F.Int = static_cast<s32>(V.Numbers[0]);
    else if (Letters == "f")
        F.Float = V.Numbers[0];
    else if (Letters == "dddd")
        for (f64 n : V.Numbers)
            F.Ints.push_back(static_cast<s32>(n));
    else
        F.Floats = V.Numbers;
    return true;
}

// Fields match on name and letters together, and a replaced field keeps its old position in the
// record.
void level_PutField(std::vector<level_fixture_field>& Fields, const level_fixture_field& F)
{
    // A later value of a key replaces an earlier one: a record holds each key once.
    for (level_fixture_field& Old : Fields)
        if (Old.Text == F.Text)
        {
            Old = F;
            return;
        }
    Fields.push_back(F);
}

// Only the JSON shape is judged here; whether the type has the key, and whether the count fits, is
// settled later by level_World1Build. A single number becomes a list of one and a boolean becomes
// 1 or 0, so both suit a "d" key. Null and nested objects are refused. On failure Out keeps the
// values appended before the bad one.
bool level_World1ValuesFromJson(const nlohmann::ordered_json& Keys, const std::string& Type,
                                std::vector<level_world1_value>& Out, std::string& Error)
{
    if (!Keys.is_object())
        return levelw1_Fail(Error, "\"keys\" of a " + Type + " is not an object");
    for (auto It = Keys.begin(); It != Keys.end(); ++It)
    {
        level_world1_value V;
        V.Key = It.key();
        const nlohmann::ordered_json& X = It.value();
        if (X.is_string())
            V.Text = X.get<std::string>();
        else if (X.is_number() || X.is_boolean())
            V.Numbers.push_back(X.is_boolean() ? (X.get<bool>() ? 1.0 : 0.0) : X.get<f64>());
        else if (X.is_array())
        {
            for (const nlohmann::ordered_json& n : X)
            {
                // A boolean counts as a number only when it stands alone; inside an array it is
                // refused.
                if (!n.is_number())
                    return levelw1_Fail(Error, "key \"" + V.Key + "\" holds a non-number");
                V.Numbers.push_back(n.get<f64>());
            }
        }
        else
            return levelw1_Fail(Error, "key \"" + V.Key + "\" has no usable value");
        Out.push_back(V);
    }
    return true;
}

// Out is cleared once the type is known, then filled as the values are checked, so after a failure
// it may hold part of a record and must not be used.
bool level_World1Build(const level_world1_object& In, level_fixture_object& Out, std::string& Error)
{
    const std::vector<level_world1_key>& Keys = level_World1Keys(In.Type);
    if (Keys.empty())
        return levelw1_Fail(Error, "unknown object type \"" + In.Type + "\"");
    Out = level_fixture_object();
    Out.Type = In.Type;
    Out.Guid = In.Guid;
    for (const level_world1_value& V : In.Values)
    {
        const level_world1_key* pKey = levelw1_Find(Keys, V.Key);
        if (!pKey)
            return levelw1_Fail(Error, In.Type + " has no key \"" + V.Key + "\"");
        // Skipped only after the lookup, so a type without these keys still reports them as
        // unknown. A given value is ignored, which keeps the two marks from contradicting the
        // tables.
        if (V.Key == "HasPrivData" || V.Key == "HasSurfaceFlags")
            continue; // set from the tables below
        level_fixture_field F;
        if (!level_World1Field(V, pKey->pLetters, F, Error))
            return false;
        level_PutField(Out.Fields, F);
    }
    // Whether a type may carry tables is read from its key list: a Plant lacks HasPrivData, so
    // colours or flags on it are an error rather than being dropped.
    const bool bHasTables = levelw1_Find(Keys, "HasPrivData") != nullptr;
    if (!bHasTables && (!In.Colors.empty() || !In.Flags.empty()))
        return levelw1_Fail(Error, In.Type + " takes no \"Color\" or \"Flags\" table");
    if (bHasTables)
    {
        // Both marks are written even when they are 0. A plain append is enough, as the loop above
        // let neither key into the record.
        Out.Fields.push_back(level_FieldInt("HasPrivData", In.Colors.empty() ? 0 : 1));
        Out.Fields.push_back(level_FieldInt("HasSurfaceFlags", In.Flags.empty() ? 0 : 1));
    }
    if (!In.Colors.empty())
    {
        level_fixture_table T;
        T.Name = "Color";
        for (const std::array<s32, 4>& C : In.Colors)
        {
            level_fixture_field F;
            F.Text = "Color:dddd";
            F.Ints = {C[0], C[1], C[2], C[3]};
            T.Records.push_back({F});
        }
        Out.Tables.push_back(T);
    }
    if (!In.Flags.empty())
    {
        level_fixture_table T;
        T.Name = "Flags";
        for (s32 f : In.Flags)
            T.Records.push_back({level_FieldInt("Flags", f)});
        Out.Tables.push_back(T);
    }
    return true;
}

// Type has to be one whose list holds all of these keys, that is RigidInstance, Prop or Skybox;
// level_World1Build would refuse "PlaySurface" at GeometryResource. Pos is written twice, the
// second time as InitialPos.
level_world1_object level_RigidInstance(u64 Guid, const std::string& Name, const std::string& Geometry,
                                        const std::array<f64, 3>& Pos, const std::array<f64, 3>& OrientDeg,
                                        const std::array<f64, 3>& Scale, const std::string& Type)
{
    level_world1_object O;
    O.Type = Type;
    O.Guid = Guid;
    O.Values = {level_W1Text("Name", Name),
                level_W1Text("ObjName", Name),
                level_W1Text("GeometryResource", Geometry),
                level_W1("Pos", {Pos[0], Pos[1], Pos[2]}),
                level_W1("InitialPos", {Pos[0], Pos[1], Pos[2]}),
                level_W1("Ambient", {255, 255, 255, 255}),
                level_W1("Orient", {OrientDeg[0], OrientDeg[1], OrientDeg[2]}),
                level_W1("Scale", {Scale[0], Scale[1], Scale[2]}),
                level_W1("IsAnimating", {0}),
                level_W1("ObjectFlags", {1})}; // flag 0x01: the object keeps its name
    return O;
}

// No position is written, and the geometry goes under "Resource", since the key list of this type
// has neither Pos nor GeometryResource.
level_world1_object level_PlaySurface(u64 Guid, const std::string& Name, const std::string& Geometry,
                                      const std::array<f64, 6>& Box)
{
    level_world1_object O;
    O.Type = "PlaySurface";
    O.Guid = Guid;
    O.Values = {level_W1Text("Name", Name), level_W1Text("ObjName", Name), level_W1Text("Resource", Geometry),
                level_W1("BBox", {Box[0], Box[1], Box[2], Box[3], Box[4], Box[5]}),
                level_W1("ObjectFlags", {1})}; // flag 0x01: the object keeps its name
    return O;
}

// Objects are built and appended one at a time, so on failure Layer still holds those that came
// before the bad one. A missing "guid" leaves the GUID at 0.
bool level_World1FromJson(const nlohmann::ordered_json& J, level_fixture_layer& Layer, std::string& Error)
{
    if (!J.is_object() || !J.contains("objects") || !J["objects"].is_array())
        return levelw1_Fail(Error, "expected an object with an \"objects\" array");
    for (const nlohmann::ordered_json& O : J["objects"])
    {
        if (!O.is_object() || !O.contains("type") || !O["type"].is_string())
            return levelw1_Fail(Error, "an object without a \"type\" text");
        level_world1_object W;
        W.Type = O["type"].get<std::string>();
        if (O.contains("guid") && !level_ParseGuidJson(O["guid"], W.Guid))
            return levelw1_Fail(Error, "bad \"guid\" of a " + W.Type);
        if (O.contains("keys") && !level_World1ValuesFromJson(O["keys"], W.Type, W.Values, Error))
            return false;
        if (O.contains("Color"))
        {
            for (const nlohmann::ordered_json& C : O["Color"])
            {
                // The size is checked first because the next line reads exactly four elements.
                if (!C.is_array() || C.size() != 4)
                    return levelw1_Fail(Error, "a \"Color\" record is not four numbers");
                W.Colors.push_back({C[0].get<s32>(), C[1].get<s32>(), C[2].get<s32>(), C[3].get<s32>()});
            }
        }
        if (O.contains("Flags"))
            for (const nlohmann::ordered_json& F : O["Flags"])
            {
                if (!F.is_number_integer())
                    return levelw1_Fail(Error, "a \"Flags\" record is not an integer");
                W.Flags.push_back(F.get<s32>());
            }
        level_fixture_object Built;
        // Building before the append keeps an object that fails its checks out of the layer.
        if (!level_World1Build(W, Built, Error))
            return false;
        Layer.Objects.push_back(Built);
    }
    return true;
}

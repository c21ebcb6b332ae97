/*
 * Turns key/value descriptions of interactive level objects into fixture records and refuses a key
 * the object's type doesn't have. JSON input is read into one level_interact1_object at a time,
 * which goes through level_Interact1Build and is then appended to the layer; code can fill the
 * same struct through level_Interact1Object instead. The build step looks up each key's field
 * letters, hands the rigid instance's keys to that type's own builder and puts the remaining ones
 * in front of the result. The key tables are constant statics, so no state carries over between
 * calls. A failing step leaves its message in Error and returns false up the chain.
 */
#include "level_interact1.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace
{
// Returns false every time, so a caller can set the message and leave in one return statement.
bool li1_Fail(std::string& Error, const std::string& What)
{
    Error = What;
    return false;
}

// Each entry pairs a key with its field letters, one letter per number, so "CameraPos" with "fff"
// takes three floats. A type without a table here, such as "SavePedestal", gets the empty list and
// is left with the rigid instance's keys.
const std::vector<level_world1_key>& li1_OwnKeys(const std::string& Type)
{
    static const std::vector<level_world1_key> s_Pickup = {
        {"Type", "s"},        {"Amount", "d"},      {"RotatesSlowly", "d"}, {"BobsSlowly", "d"},
        {"Regenerates", "d"}, {"GlowOffDist", "d"}, {"GlowOnDist", "d"},    {"DoesVacuum", "d"}};
    static const std::vector<level_world1_key> s_Chest = {
        {"Open", "d"},           {"Value", "d"},          {"Contents", "s"},       {"TrapNumGadgets", "d"},
        {"TrapDifficulty", "d"}, {"TrapTime", "f"},       {"TrapDamageType", "d"}, {"ContentsResource", "s"},
        {"ContentsScale", "f"},  {"CameraPos", "fff"},    {"Contents\\Count", "d"}};
    static const std::vector<level_world1_key> s_Breakaway = {{"CollapseDelay", "f"}};
    static const std::vector<level_world1_key> s_Boulder = {
        {"TimerOffset", "f"}, {"IsRunning", "d"},  {"Continuous", "d"},         {"AnimationTime", "f"},
        {"PainRadius", "f"},  {"PainDamage", "f"}, {"NumberOfAnimations", "d"}};
    static const std::vector<level_world1_key> s_Switch = {{"On", "d"},          {"TargetLoops", "d"},
                                                           {"ReverseAnimForOff", "d"}, {"ToggleDelay", "f"},
                                                           {"RockCanTrigger", "d"}};
    static const std::vector<level_world1_key> s_Slider = {
        {"Position0", "fff"}, {"Position1", "fff"}, {"Yaw0", "f"},          {"Yaw1", "f"},  {"YawIncreasing", "d"},
        {"Pitch0", "f"},      {"Pitch1", "f"},      {"PitchIncreasing", "d"}, {"Rate", "f"}};
    static const std::vector<level_world1_key> s_None;
    if (Type == "Pickup")
        return s_Pickup;
    if (Type == "TreasureChest")
        return s_Chest;
    if (Type == "Breakaway")
        return s_Breakaway;
    if (Type == "BoulderRun")
        return s_Boulder;
    if (Type == "Switch")
        return s_Switch;
    if (Type == "Slider")
        return s_Slider;
    return s_None;
}

// "Contents\ItemNNN\Type" and kin, "AnimationName<n>".
const level_world1_key* li1_PatternKey(const std::string& Type, const std::string& Key)
{
    // The names are empty because one entry stands for a whole family of keys. Only the letters of
    // the result are of use; the caller keeps the key text it asked with.
    static const level_world1_key s_Text = {"", "s"}, s_Int = {"", "d"};
    // "Contents\Item" fills positions 0 to 12, three digits 13 to 15 and a backslash 16, so the
    // tail starts at 17. The size test comes before the indexing, so a short key is never read
    // past its end. "Contents\Item012\Value" leaves "Value" and is an integer, while
    // "Contents\Item12\Value" has only two digits and doesn't match.
    if (Type == "TreasureChest" && Key.compare(0, 13, "Contents\\Item") == 0 && Key.size() > 17 &&
        std::isdigit(static_cast<unsigned char>(Key[13])) && std::isdigit(static_cast<unsigned char>(Key[14])) &&
        std::isdigit(static_cast<unsigned char>(Key[15])) && Key[16] == '\\')
    {
        const std::string Tail = Key.substr(17);
        if (Tail == "Type" || Tail == "Resource")
            return &s_Text;
        if (Tail == "Value")
            return &s_Int;
        return nullptr;
    }
    // One or more digits must follow the 13 letters: "AnimationName12" is accepted, but a bare
    // "AnimationName" or "AnimationName1a" is not.
    if (Type == "BoulderRun" && Key.compare(0, 13, "AnimationName") == 0 && Key.size() > 13)
    {
        for (size_t i = 13; i < Key.size(); i++)
            if (!std::isdigit(static_cast<unsigned char>(Key[i])))
                return nullptr;
        return &s_Text;
    }
    return nullptr;
}
} // namespace

// level_Interact1FindKey and level_Interact1Build both ask here first, so a type that only has a
// key table in li1_OwnKeys is still refused.
bool level_Interact1HasType(const std::string& Type)
{
    return Type == "Pickup" || Type == "TreasureChest" || Type == "Breakaway" || Type == "BoulderRun" ||
           Type == "Switch" || Type == "Slider" || Type == "SavePedestal";
}

// Searches the type's own keys, then the numbered patterns, then the rigid instance's keys, and
// returns the first match.
const level_world1_key* level_Interact1FindKey(const std::string& Type, const std::string& Key)
{
    if (!level_Interact1HasType(Type))
        return nullptr;
    for (const level_world1_key& K : li1_OwnKeys(Type))
        if (Key == K.pName)
            return &K;
    if (const level_world1_key* p = li1_PatternKey(Type, Key))
        return p;
    for (const level_world1_key& K : level_World1Keys("RigidInstance"))
        if (Key == K.pName)
            return &K;
    return nullptr;
}

// Out isn't touched until every key has passed, because the own fields collect in a local list and
// the rigid ones in a separate object.
bool level_Interact1Build(const level_interact1_object& In, level_fixture_object& Out, std::string& Error)
{
    if (!level_Interact1HasType(In.Type))
        return li1_Fail(Error, "unknown object type \"" + In.Type + "\"");
    // Only a switch writes a target table, so targets on another type are an error rather than
    // being dropped silently.
    if (!In.Targets.empty() && In.Type != "Switch")
        return li1_Fail(Error, In.Type + " takes no targets");
    // The rigid instance's part goes through its own builder (keys, tables).
    level_world1_object Rigid;
    Rigid.Type = "RigidInstance";
    Rigid.Guid = In.Guid;
    std::vector<level_fixture_field> Own;
    for (const level_world1_value& V : In.Values)
    {
        const level_world1_key* pKey = level_Interact1FindKey(In.Type, V.Key);
        if (!pKey)
            return li1_Fail(Error, In.Type + " has no key \"" + V.Key + "\"");
        bool bRigid = false;
        for (const level_world1_key& K : level_World1Keys("RigidInstance"))
            bRigid = bRigid || V.Key == K.pName;
        // The rigid instance's values keep their given order and are turned into fields by
        // level_World1Build, not here.
        if (bRigid)
        {
            Rigid.Values.push_back(V);
            continue;
        }
        level_fixture_field F;
        if (!level_World1Field(V, pKey->pLetters, F, Error))
            return false;
        level_PutField(Own, F);
    }
    if (!level_World1Build(Rigid, Out, Error))
        return false;
    // The record was built as a "RigidInstance", so the real type has to be set after that call.
    // The own fields go in at the front, ahead of the rigid instance's.
    Out.Type = In.Type;
    Out.Fields.insert(Out.Fields.begin(), Own.begin(), Own.end());
    if (In.Type == "Switch")
    {
        // The flag is written for every switch, as 0 when there are no targets; the "Guid" table
        // exists only when the flag is 1.
        Out.Fields.push_back(level_FieldInt("bHasTargetGuids", In.Targets.empty() ? 0 : 1));
        if (!In.Targets.empty())
        {
            level_fixture_table T;
            T.Name = "Guid";
            for (u64 g : In.Targets)
            {
                level_fixture_field F;
                F.Text = "Guid:g";
                // Each half fits an f64 exactly, which a full 64-bit value might not. A target of
                // 0x0000000200000001 becomes {1, 2}.
                F.Floats = {static_cast<f64>(g & 0xFFFFFFFFu), static_cast<f64>(g >> 32)}; // low word, then high
                T.Records.push_back({F});
            }
            Out.Tables.push_back(T);
        }
    }
    return true;
}

// Borrows the rigid instance's values and changes only the type, so level_Interact1Build later
// routes them back to the rigid part. Targets stay empty for the caller to fill.
level_interact1_object level_Interact1Object(const std::string& Type, u64 Guid, const std::string& Name,
                                             const std::string& Geometry, const std::array<f64, 3>& Pos,
                                             const std::array<f64, 3>& OrientDeg, const std::array<f64, 3>& Scale)
{
    const level_world1_object R = level_RigidInstance(Guid, Name, Geometry, Pos, OrientDeg, Scale);
    level_interact1_object O;
    O.Type = Type;
    O.Guid = Guid;
    O.Values = R.Values;
    return O;
}

// Objects are built and appended one by one, so when a later one fails, those before it are
// already in Layer.
bool level_Interact1FromJson(const nlohmann::ordered_json& J, level_fixture_layer& Layer, std::string& Error)
{
    // The contains tests must come before the lookups: on a const JSON object, operator[] requires
    // the key to exist.
    if (!J.is_object() || !J.contains("objects") || !J["objects"].is_array())
        return li1_Fail(Error, "expected an object with an \"objects\" array");
    for (const nlohmann::ordered_json& O : J["objects"])
    {
        if (!O.is_object() || !O.contains("type") || !O["type"].is_string())
            return li1_Fail(Error, "an object without a \"type\" text");
        level_interact1_object W;
        W.Type = O["type"].get<std::string>();
        // A missing "guid" is allowed and leaves the Guid at 0; only one that can't be parsed is
        // an error.
        if (O.contains("guid") && !level_ParseGuidJson(O["guid"], W.Guid))
            return li1_Fail(Error, "bad \"guid\" of a " + W.Type);
        if (O.contains("keys") && !level_World1ValuesFromJson(O["keys"], W.Type, W.Values, Error))
            return false;
        if (O.contains("targets"))
        {
            if (!O["targets"].is_array())
                return li1_Fail(Error, "\"targets\" of a " + W.Type + " is not an array");
            for (const nlohmann::ordered_json& T : O["targets"])
            {
                u64 g = 0;
                if (!level_ParseGuidJson(T, g))
                    return li1_Fail(Error, "bad target guid of a " + W.Type);
                W.Targets.push_back(g);
            }
        }
        level_fixture_object Built;
        if (!level_Interact1Build(W, Built, Error))
            return false;
        Layer.Objects.push_back(Built);
    }
    return true;
}

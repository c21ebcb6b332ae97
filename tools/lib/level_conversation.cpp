// The conversation block's records, key by key as the conversation manager reads them.
#include "level_conversation.h"

#include "level_world2.h"

#include <cstdio>

namespace
{
// Builds a record key by printing up to two indices into a format:
// "Conversation%d\\Dialog%d\\Speaker" with 2 and 0 gives Conversation2\Dialog0\Speaker. A format
// with a single %d ignores B, as printf leaves surplus arguments unused, so B can stay at its
// default.
std::string levelconv_Key(const char* pFormat, size_t A, size_t B = 0)
{
    // The longest format used here comes to about 55 characters even with two ten-digit indices,
    // so nothing is cut; a much longer key would be truncated silently by snprintf.
    char Buf[128];
    // The casts matter: %d takes an int, and a size_t passed through the variable arguments would
    // not match it.
    std::snprintf(Buf, sizeof(Buf), pFormat, static_cast<int>(A), static_cast<int>(B));
    return Buf;
}
} // namespace

// Flattens the description into records in a fixed order: counts, conversations, conversation
// lists, dialog lists. Every key carries its owner's zero-based position in its own vector, so
// reordering a vector renumbers the keys, and the counts come from the vector sizes and cannot
// drift from what follows.
level_fixture_table level_ConversationSection(const level_conversation_desc& D)
{
    level_fixture_table T;
    T.Name = "ConversationMgr";
    T.Records.push_back({level_FieldInt("ConversationCount", static_cast<s32>(D.Conversations.size())),
                         level_FieldInt("ConversationListCount", static_cast<s32>(D.ConversationLists.size())),
                         level_FieldInt("DialogListCount", static_cast<s32>(D.DialogLists.size()))});
    for (size_t m = 0; m < D.Conversations.size(); m++)
    {
        const level_conversation& C = D.Conversations[m];
        std::vector<level_fixture_field> R = {
            level_FieldString(levelconv_Key("Conversation%d\\Name", m), C.Name),
            level_FieldInt(levelconv_Key("Conversation%d\\Type", m), C.Type),
            level_FieldInt(levelconv_Key("Conversation%d\\DialogCount", m), static_cast<s32>(C.Lines.size()))};
        // The line index restarts at 0 for each conversation, and the DialogCount written just
        // before says how many Dialog groups follow. A conversation without lines keeps its
        // record, with a count of 0.
        for (size_t l = 0; l < C.Lines.size(); l++)
        {
            R.push_back(level_FieldString(levelconv_Key("Conversation%d\\Dialog%d\\DialogName", m, l), C.Lines[l].Dialog));
            R.push_back(level_FieldGuid(levelconv_Key("Conversation%d\\Dialog%d\\Speaker", m, l), C.Lines[l].Speaker));
            R.push_back(level_FieldFloat(levelconv_Key("Conversation%d\\Dialog%d\\Delay", m, l), C.Lines[l].Delay));
        }
        // Only type 1 gets the three cue groups. Cues held by a conversation of another type are
        // dropped here without an error, while a type 1 conversation writes all three counts even
        // when they are 0.
        if (C.Type == 1)
        {
            R.push_back(level_FieldInt(levelconv_Key("Conversation%d\\CameraInfos", m), static_cast<s32>(C.Cameras.size())));
            for (size_t k = 0; k < C.Cameras.size(); k++)
            {
                const level_conversation_camera& K = C.Cameras[k];
                R.push_back(level_FieldGuid(levelconv_Key("Conversation%d\\Camera%d\\CameraPath", m, k), K.Path));
                R.push_back(level_FieldFloat(levelconv_Key("Conversation%d\\Camera%d\\StartTime", m, k), K.StartTime));
                R.push_back(level_FieldInt(levelconv_Key("Conversation%d\\Camera%d\\TimeRefID", m, k), K.TimeRef));
                R.push_back(level_FieldInt(levelconv_Key("Conversation%d\\Camera%d\\Looping", m, k), K.Looping));
            }
            R.push_back(level_FieldInt(levelconv_Key("Conversation%d\\PopToPositions", m), static_cast<s32>(C.Pops.size())));
            for (size_t j = 0; j < C.Pops.size(); j++)
            {
                const level_conversation_pop& P = C.Pops[j];
                R.push_back(level_FieldGuid(levelconv_Key("Conversation%d\\PopPosition%d\\Character", m, j), P.Character));
                R.push_back(level_FieldGuid(levelconv_Key("Conversation%d\\PopPosition%d\\Volume", m, j), P.Volume));
                R.push_back(level_FieldGuid(levelconv_Key("Conversation%d\\PopPosition%d\\Facing", m, j), P.Facing));
            }
            R.push_back(level_FieldInt(levelconv_Key("Conversation%d\\AnimInfos", m), static_cast<s32>(C.Anims.size())));
            for (size_t i = 0; i < C.Anims.size(); i++)
            {
                const level_conversation_anim& A = C.Anims[i];
                R.push_back(level_FieldGuid(levelconv_Key("Conversation%d\\Anim%d\\Character", m, i), A.Character));
                R.push_back(level_FieldString(levelconv_Key("Conversation%d\\Anim%d\\AnimationName", m, i), A.Animation));
                R.push_back(level_FieldFloat(levelconv_Key("Conversation%d\\Anim%d\\Length", m, i), A.Length));
                R.push_back(level_FieldFloat(levelconv_Key("Conversation%d\\Anim%d\\StartTime", m, i), A.StartTime));
                R.push_back(level_FieldInt(levelconv_Key("Conversation%d\\Anim%d\\TimeRefID", m, i), A.TimeRef));
            }
        }
        T.Records.push_back(R);
    }
    // These records hold names only: a Speaker set on a conversation list is not written. The
    // entry index is part of the last key component, so the second entry of the first list is
    // ConversationList0\ConversationName1, with no level of its own.
    for (size_t m = 0; m < D.ConversationLists.size(); m++)
    {
        const level_conversation_list& L = D.ConversationLists[m];
        std::vector<level_fixture_field> R = {
            level_FieldString(levelconv_Key("ConversationList%d\\Name", m), L.Name),
            level_FieldInt(levelconv_Key("ConversationList%d\\ConversationCount", m), static_cast<s32>(L.Entries.size()))};
        for (size_t i = 0; i < L.Entries.size(); i++)
            R.push_back(level_FieldString(levelconv_Key("ConversationList%d\\ConversationName%d", m, i), L.Entries[i]));
        T.Records.push_back(R);
    }
    // The numbering starts again at 0; the DialogList prefix keeps these keys apart from those of
    // the conversation lists.
    for (size_t m = 0; m < D.DialogLists.size(); m++)
    {
        const level_conversation_list& L = D.DialogLists[m];
        std::vector<level_fixture_field> R = {
            level_FieldString(levelconv_Key("DialogList%d\\Name", m), L.Name),
            level_FieldGuid(levelconv_Key("DialogList%d\\Speaker", m), L.Speaker),
            level_FieldInt(levelconv_Key("DialogList%d\\DialogCount", m), static_cast<s32>(L.Entries.size()))};
        for (size_t i = 0; i < L.Entries.size(); i++)
            R.push_back(level_FieldString(levelconv_Key("DialogList%d\\DialogName%d", m, i), L.Entries[i]));
        T.Records.push_back(R);
    }
    return T;
}

//---------------------------------------------------------------------------- JSON

namespace
{
using json = nlohmann::ordered_json;

std::string levelconv_GuidText(u64 G) { return level_GuidText(G); }

// Reads an optional GUID. A missing key succeeds and leaves Out as it was, which for a freshly
// made struct means 0; a value that is present must be a string of two hexadecimal halves joined
// by an underscore.
bool levelconv_Guid(const json& J, const char* pKey, u64& Out, std::string& Error)
{
    if (!J.contains(pKey))
        return true;
    // J is const, and operator[] on a const object must not be given a missing key, so the
    // contains test has to come first.
    const json& V = J[pKey];
    unsigned Hi = 0, Lo = 0;
    char Tail = 0;
    // Exactly 2 conversions means both halves were read and nothing followed. Any trailing
    // character lands in Tail and makes it 3; a ninth digit in the first half stops the match at
    // the underscore and makes it 1. Shorter halves pass: "1_2" gives Hi 1 and Lo 2.
    if (!V.is_string() || std::sscanf(V.get<std::string>().c_str(), "%8X_%8X%c", &Hi, &Lo, &Tail) != 2)
    {
        Error = std::string("\"") + pKey + "\" is written \"XXXXXXXX_XXXXXXXX\"";
        return false;
    }
    // Hi is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // "12345678_9ABCDEF0" becomes 0x123456789ABCDEF0.
    Out = (static_cast<u64>(Hi) << 32) | Lo;
    return true;
}
// Reads an optional value of type T. A missing key keeps the default already in Out, but an
// explicit null is an error for the texts and numbers read here. The library converts between
// number kinds, so 2.7 read into an integer becomes 2 instead of failing.
template <typename T> bool levelconv_Get(const json& J, const char* pKey, T& Out, std::string& Error)
{
    if (!J.contains(pKey))
        return true;
    // get throws on a mismatched kind before the assignment happens, so Out is unchanged on
    // failure and the exception becomes an ordinary false with a message.
    try
    {
        Out = J[pKey].get<T>();
    }
    catch (const json::exception&)
    {
        Error = std::string("\"") + pKey + "\" has the wrong kind of value";
        return false;
    }
    return true;
}
// Accepts a missing key or an array. Callers run it before looping, because the library also
// iterates objects (over their values) and single values, which would otherwise pass as lists.
bool levelconv_Array(const json& J, const char* pKey, std::string& Error)
{
    if (J.contains(pKey) && !J[pKey].is_array())
    {
        Error = std::string("\"") + pKey + "\" is a list";
        return false;
    }
    return true;
}
// Both list kinds share one struct; bSpeaker decides whether the speaker appears, and
// levelconv_ListFrom takes the same flag on the way back.
json levelconv_List(const level_conversation_list& L, bool bSpeaker)
{
    json O;
    O["name"] = L.Name;
    if (bSpeaker)
        O["speaker"] = levelconv_GuidText(L.Speaker);
    O["entries"] = L.Entries;
    return O;
}
// Fills L from one list object. Entries are appended, so L must be new. Without bSpeaker a
// "speaker" key is ignored, not rejected.
bool levelconv_ListFrom(const json& O, level_conversation_list& L, bool bSpeaker, std::string& Error)
{
    // The object test comes first because contains is false on a non-object, which would then read
    // as a list of defaults. A failing helper sets Error, so an empty Error afterwards means the
    // object test failed; this relies on Error being empty on entry.
    if (!O.is_object() || !levelconv_Get(O, "name", L.Name, Error) || !levelconv_Array(O, "entries", Error) ||
        (bSpeaker && !levelconv_Guid(O, "speaker", L.Speaker, Error)))
        return Error.empty() ? (Error = "a list is an object", false) : false;
    if (O.contains("entries"))
        for (const json& E : O["entries"])
        {
            // Tested up front because get would throw on a non-text entry and nothing here catches
            // it.
            if (!E.is_string())
                return Error = "a list's entries are texts", false;
            L.Entries.push_back(E.get<std::string>());
        }
    return true;
}
} // namespace

// Mirrors level_ConversationSection, including its rule that cues appear for type 1 only, so cues
// on any other type do not survive a trip through JSON. The ordered form keeps keys in the order
// they are added.
nlohmann::ordered_json level_ConversationsToJson(const level_conversation_desc& D)
{
    json J;
    // Starting each list as an array keeps it in the output as [] when there is nothing to add.
    J["conversations"] = json::array();
    for (const level_conversation& C : D.Conversations)
    {
        json O;
        O["name"] = C.Name;
        O["type"] = C.Type;
        O["lines"] = json::array();
        // A braced list of pairs that each begin with a text becomes one JSON object, so each
        // push_back adds a single line object.
        for (const level_conversation_line& L : C.Lines)
            O["lines"].push_back({{"dialog", L.Dialog}, {"speaker", levelconv_GuidText(L.Speaker)}, {"delay", L.Delay}});
        if (C.Type == 1)
        {
            O["cameras"] = json::array();
            for (const level_conversation_camera& K : C.Cameras)
                O["cameras"].push_back({{"path", levelconv_GuidText(K.Path)},
                                        {"startTime", K.StartTime},
                                        {"timeRef", K.TimeRef},
                                        {"looping", K.Looping}});
            O["pops"] = json::array();
            for (const level_conversation_pop& P : C.Pops)
                O["pops"].push_back({{"character", levelconv_GuidText(P.Character)},
                                     {"volume", levelconv_GuidText(P.Volume)},
                                     {"facing", levelconv_GuidText(P.Facing)}});
            O["anims"] = json::array();
            for (const level_conversation_anim& A : C.Anims)
                O["anims"].push_back({{"character", levelconv_GuidText(A.Character)},
                                      {"animation", A.Animation},
                                      {"length", A.Length},
                                      {"startTime", A.StartTime},
                                      {"timeRef", A.TimeRef}});
        }
        J["conversations"].push_back(O);
    }
    J["conversationLists"] = json::array();
    for (const level_conversation_list& L : D.ConversationLists)
        J["conversationLists"].push_back(levelconv_List(L, false));
    J["dialogLists"] = json::array();
    for (const level_conversation_list& L : D.DialogLists)
        J["dialogLists"].push_back(levelconv_List(L, true));
    return J;
}

// Validates and reads in one pass, stopping at the first problem. On false, D keeps whatever was
// read before it: a bad third conversation leaves the first two in place, so use D only after
// true. Unknown keys are ignored.
bool level_ConversationsFromJson(const nlohmann::ordered_json& J, level_conversation_desc& D, std::string& Error)
{
    D = level_conversation_desc();
    if (!J.is_object())
        return Error = "the conversations are a JSON object", false;
    // All three top-level lists are checked before any is read, so the loops below can iterate
    // them directly.
    for (const char* pKey : {"conversations", "conversationLists", "dialogLists"})
        if (!levelconv_Array(J, pKey, Error))
            return false;
    if (J.contains("conversations"))
        for (const json& O : J["conversations"])
        {
            // A new struct per element gives absent keys their defaults, such as Type 0 and no
            // lines.
            level_conversation C;
            if (!O.is_object() || !levelconv_Get(O, "name", C.Name, Error) || !levelconv_Get(O, "type", C.Type, Error))
                return Error.empty() ? (Error = "a conversation is an object", false) : false;
            // Cue lists are checked and read whatever the type; it is the writers that leave them
            // out when the type is not 1.
            for (const char* pKey : {"lines", "cameras", "pops", "anims"})
                if (!levelconv_Array(O, pKey, Error))
                    return false;
            // value returns a copy, or the empty array when the key is missing, so an absent list
            // means no passes. The loop keeps that copy alive while L refers into it.
            for (const json& L : O.value("lines", json::array()))
            {
                level_conversation_line Line;
                if (!L.is_object() || !levelconv_Get(L, "dialog", Line.Dialog, Error) ||
                    !levelconv_Guid(L, "speaker", Line.Speaker, Error) || !levelconv_Get(L, "delay", Line.Delay, Error))
                    return Error.empty() ? (Error = "a line is an object", false) : false;
                C.Lines.push_back(Line);
            }
            for (const json& K : O.value("cameras", json::array()))
            {
                level_conversation_camera Cam;
                if (!K.is_object() || !levelconv_Guid(K, "path", Cam.Path, Error) ||
                    !levelconv_Get(K, "startTime", Cam.StartTime, Error) || !levelconv_Get(K, "timeRef", Cam.TimeRef, Error) ||
                    !levelconv_Get(K, "looping", Cam.Looping, Error))
                    return Error.empty() ? (Error = "a camera cue is an object", false) : false;
                C.Cameras.push_back(Cam);
            }
            for (const json& P : O.value("pops", json::array()))
            {
                level_conversation_pop Pop;
                if (!P.is_object() || !levelconv_Guid(P, "character", Pop.Character, Error) ||
                    !levelconv_Guid(P, "volume", Pop.Volume, Error) || !levelconv_Guid(P, "facing", Pop.Facing, Error))
                    return Error.empty() ? (Error = "a pop is an object", false) : false;
                C.Pops.push_back(Pop);
            }
            for (const json& A : O.value("anims", json::array()))
            {
                level_conversation_anim Anim;
                if (!A.is_object() || !levelconv_Guid(A, "character", Anim.Character, Error) ||
                    !levelconv_Get(A, "animation", Anim.Animation, Error) || !levelconv_Get(A, "length", Anim.Length, Error) ||
                    !levelconv_Get(A, "startTime", Anim.StartTime, Error) || !levelconv_Get(A, "timeRef", Anim.TimeRef, Error))
                    return Error.empty() ? (Error = "an animation cue is an object", false) : false;
                C.Anims.push_back(Anim);
            }
            D.Conversations.push_back(C);
        }
    // Two passes over the same list form: 0 fills the conversation lists, 1 the dialog lists, and
    // only the second reads a speaker.
    for (int Kind = 0; Kind < 2; Kind++)
    {
        const char* pKey = Kind == 0 ? "conversationLists" : "dialogLists";
        if (!J.contains(pKey))
            continue;
        for (const json& O : J[pKey])
        {
            level_conversation_list L;
            if (!levelconv_ListFrom(O, L, Kind == 1, Error))
                return false;
            (Kind == 0 ? D.ConversationLists : D.DialogLists).push_back(L);
        }
    }
    // An empty object also ends here, giving an empty description and success.
    return true;
}

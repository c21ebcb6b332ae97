// JSON form of animation groups and the conversion from raw animation text.
#include "anim_writer.h"

#include "Quendle/Auxiliary/MeshUtil/RawAnim.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace
{
using ojson = nlohmann::ordered_json;

// Fills pOut only from an array of exactly n numbers; integers pass as well as decimals. A bad
// element stops the loop after the earlier ones have been written, so on false the caller must
// treat pOut as half filled.
bool animj_Floats(const ojson& J, f32* pOut, size_t n)
{
    if (!J.is_array() || J.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        if (!J[i].is_number())
            return false;
        pOut[i] = J[i].get<f32>();
    }
    return true;
}

// A missing key counts as success and leaves v as the caller had it, which is how optional vectors
// keep their defaults. A key that is present must hold three numbers, written through &v.x and so
// relying on x, y and z lying next to each other.
bool animj_Vec(const ojson& J, const char* pKey, vector3& v)
{
    if (!J.contains(pKey))
        return true;
    return animj_Floats(J[pKey], &v.x, 3);
}

ojson animj_VecJson(const vector3& v) { return ojson::array({v.x, v.y, v.z}); }

// Leaving the key out and writing "auto" mean the same. An integer is passed through unchecked,
// and anything else, such as 1.5 or another string, gives -2 instead of an error at this point.
s32 animj_Codec(const ojson& J, const char* pKey)
{
    if (!J.contains(pKey) || (J[pKey].is_string() && J[pKey] == "auto"))
        return ANIMW_AUTO;
    return J[pKey].is_number_integer() ? J[pKey].get<s32>() : -2;
}

std::string animj_Hex(const std::vector<u8>& v)
{
    static const char* s_Digits = "0123456789abcdef";
    std::string s;
    for (u8 b : v)
    {
        // High half first, so the byte 0x3f becomes "3f", the order in which animj_FromHex reads
        // the pair back.
        s += s_Digits[b >> 4];
        s += s_Digits[b & 15];
    }
    return s;
}

bool animj_FromHex(const std::string& s, std::vector<u8>& v)
{
    // Each byte takes two digits, so an odd length such as "3fa" is refused before v is touched. A
    // pair that fails later leaves the bytes decoded so far in v.
    if (s.size() % 2)
        return false;
    v.clear();
    for (size_t i = 0; i < s.size(); i += 2)
    {
        unsigned x;
        if (std::sscanf(s.substr(i, 2).c_str(), "%2x", &x) != 1)
            return false;
        v.push_back(static_cast<u8>(x));
    }
    return true;
}

// Every list is optional and its values are appended to E. Only a malformed vector returns false;
// a wrong type elsewhere makes the JSON library throw, which animw_FromJson catches and turns into
// its error text.
bool animj_Event(const ojson& J, animw_event& E)
{
    E.Type = J.value("type", "");
    E.Name = J.value("name", "");
    if (J.contains("ints"))
        for (const ojson& v : J["ints"])
            E.Ints.push_back(v.get<s32>());
    if (J.contains("floats"))
        for (const ojson& v : J["floats"])
            E.Floats.push_back(v.get<f32>());
    if (J.contains("vectors"))
        for (const ojson& v : J["vectors"])
        {
            vector3 x;
            if (!animj_Floats(v, &x.x, 3))
                return false;
            E.Vectors.push_back(x);
        }
    if (J.contains("bools"))
        for (const ojson& v : J["bools"])
            E.Bools.push_back(v.is_boolean() ? (v.get<bool>() ? 1 : 0) : v.get<s32>());
    // The line above takes both spellings of a flag: true and false become 1 and 0, while anything
    // else is read as a number.
    if (J.contains("strings"))
        for (const ojson& v : J["strings"])
            E.Strings.push_back(v.get<std::string>());
    return true;
}
} // namespace

// Reads the bones first, then each animation, whose channel count depends on those bones. Errors
// found here use the comma form, which sets the message and yields false in one expression; type
// errors thrown by the JSON library end in the handler at the bottom.
bool animw_FromJson(const ojson& J, animw_group& G, std::string& Error)
{
    try
    {
        // Starts from an empty group, so nothing of an earlier one is mixed in. After a failure G
        // still holds the bones and animations that were completed before the error, so callers
        // should use it only when the result is true.
        G = animw_group();
        G.Name = J.value("name", "");
        if (!J.contains("bones") || !J["bones"].is_array())
            return (Error = "no \"bones\" array", false);
        for (const ojson& B : J["bones"])
        {
            animw_bone Bone;
            Bone.Name = B.value("name", "");
            // -1 marks a bone without a parent, so a bone that names none becomes a root.
            Bone.Parent = B.value("parent", -1);
            if (!animj_Vec(B, "scale", Bone.Scale) || !animj_Vec(B, "translation", Bone.Translation))
                return (Error = "bone '" + Bone.Name + "': bad vector", false);
            if (B.contains("rotation") && !animj_Floats(B["rotation"], &Bone.Rotation.x, 4))
                return (Error = "bone '" + Bone.Name + "': bad rotation", false);
            // The mere presence of "inv_bind" switches the bone to an explicit bind. "position" is
            // looked at only in that case and may be left out, but the matrix must have all 16
            // numbers.
            if (B.contains("inv_bind"))
            {
                Bone.bExplicitBind = true;
                if (!animj_Vec(B, "position", Bone.Position) || !animj_Floats(B["inv_bind"], Bone.InvBind.m, 16))
                    return (Error = "bone '" + Bone.Name + "': bad bind position or matrix", false);
            }
            G.Bones.push_back(Bone);
        }
        if (J.contains("anims"))
            for (const ojson& A : J["anims"])
            {
                animw_anim Anim;
                Anim.Name = A.value("name", "");
                Anim.Fps = A.value("fps", 30);
                Anim.bLoop = A.value("loop", false);
                Anim.bMasked = A.value("masked", false);
                // Headings are read as integers and cut to 16 bits: 0 to 65535 survive unchanged,
                // while 65536 would become 0.
                Anim.StartHeading = static_cast<u16>(A.value("start_heading", 0));
                Anim.TurnHeading = static_cast<u16>(A.value("turn_heading", 0));
                // Presence matters, not the value: a displacement of [0, 0, 0] still sets the flag
                // and is therefore written out again by animw_ToJson.
                if (A.contains("displacement"))
                {
                    Anim.bExplicitDisplacement = true;
                    if (!animj_Vec(A, "displacement", Anim.Displacement))
                        return (Error = "animation '" + Anim.Name + "': bad displacement", false);
                }
                if (A.contains("props"))
                    for (const ojson& P : A["props"])
                        Anim.Props.push_back({P.value("name", ""), P.value("bone", 0)});
                if (A.contains("events"))
                    for (const ojson& E : A["events"])
                    {
                        animw_event Event;
                        if (!animj_Event(E, Event))
                            return (Error = "animation '" + Anim.Name + "': bad event", false);
                        Anim.Events.push_back(Event);
                    }
                // Taken after the props have been read, because props have channels of their own
                // behind those of the bones: 22 bones and 4 props make 26. The static list and the
                // keys below are checked against this count.
                const s32 N = G.Channels(Anim);
                // Read before the keys so that they can be checked against it. If it is 0 or left
                // out, the number of key entries decides; without keys it stays as given.
                Anim.nFrames = A.value("frames", 0);
                if (A.contains("codec"))
                {
                    const ojson& C = A["codec"];
                    Anim.Default = {animj_Codec(C, "scale"), animj_Codec(C, "rotation"), animj_Codec(C, "translation")};
                }
                if (A.contains("codecs"))
                    for (const ojson& C : A["codecs"])
                    {
                        if (!C.is_array() || C.size() != 3)
                            return (Error = "animation '" + Anim.Name + "': a codec entry is not [s, r, t]", false);
                        animw_codec X;
                        // The pointers follow the file's order of scale, rotation, translation, so
                        // one loop fills all three. Here any string means automatic, unlike in
                        // animj_Codec, which accepts only "auto".
                        s32* p[3] = {&X.Scale, &X.Rotation, &X.Translation};
                        for (size_t i = 0; i < 3; ++i)
                            *p[i] = C[i].is_string() ? ANIMW_AUTO : C[i].get<s32>();
                        Anim.Codecs.push_back(X);
                    }
                // The file lists only the indices of static channels, while memory holds one flag
                // per channel: [0, 3] with five channels becomes 1, 0, 0, 1, 0. All flags start
                // cleared, so a repeated index does no harm.
                Anim.Static.assign(static_cast<size_t>(N), 0);
                if (A.contains("static"))
                    for (const ojson& c : A["static"])
                    {
                        const s32 i = c.get<s32>();
                        // Must come before the store below, which uses the number directly as an
                        // index into a vector of N flags.
                        if (i < 0 || i >= N)
                            return (Error = "animation '" + Anim.Name + "': static channel out of range", false);
                        Anim.Static[static_cast<size_t>(i)] = 1;
                    }
                if (A.contains("keys"))
                {
                    const ojson& K = A["keys"];
                    // With "frames" at 31, a list of 30 entries is refused; with "frames" at 0, a
                    // list of any length is accepted and sets the count.
                    if (!K.is_array() || (Anim.nFrames && static_cast<s32>(K.size()) != Anim.nFrames))
                        return (Error = "animation '" + Anim.Name + "': \"keys\" needs one entry per frame", false);
                    Anim.nFrames = static_cast<s32>(K.size());
                    for (const ojson& Frame : K)
                    {
                        // Keys are appended to one flat list, so each frame must supply exactly N
                        // of them. One short frame would shift every key after it, since channel c
                        // of frame f is found at f * N + c.
                        if (!Frame.is_array() || static_cast<s32>(Frame.size()) != N)
                            return (Error = "animation '" + Anim.Name + "': a frame needs one key per channel", false);
                        for (const ojson& Key : Frame)
                        {
                            // The ten numbers are scale x y z, rotation x y z w and translation x
                            // y z; animw_ToJson writes them in the same order.
                            f32 v[10];
                            if (!animj_Floats(Key, v, 10))
                                return (Error = "animation '" + Anim.Name + "': a key is ten numbers", false);
                            animw_key k;
                            k.Scale.Set(v[0], v[1], v[2]);
                            k.Rotation.Set(v[3], v[4], v[5], v[6]);
                            k.Translation.Set(v[7], v[8], v[9]);
                            Anim.Keys.push_back(k);
                        }
                    }
                }
                if (A.contains("blocks"))
                    for (const ojson& B : A["blocks"])
                    {
                        animw_block Block;
                        Block.Size = B.value("size", 0u);
                        Block.Frames = B.value("frames", 0);
                        if (!animj_FromHex(B.value("stream", ""), Block.Stream))
                            return (Error = "animation '" + Anim.Name + "': a block stream is not hex", false);
                        Anim.Blocks.push_back(Block);
                    }
                // Appended only once every part has been read, so an animation that fails midway
                // never reaches the group.
                G.Anims.push_back(Anim);
            }
    }
    catch (const nlohmann::json::exception& e)
    {
        // Values of the wrong type, such as a string where a number is needed, arrive here from
        // any depth of the reading above, with the library's own text as the message.
        Error = e.what();
        return false;
    }
    return true;
}

// Mirrors animw_FromJson, so a key renamed or reordered here has to change there too. The ordered
// JSON type keeps members in the order they are added, which makes the output order follow this
// code.
void animw_ToJson(const animw_group& G, ojson& J)
{
    J = ojson::object();
    J["name"] = G.Name;
    ojson Bones = ojson::array();
    for (const animw_bone& B : G.Bones)
    {
        ojson Bone;
        Bone["name"] = B.Name;
        Bone["parent"] = B.Parent;
        Bone["translation"] = animj_VecJson(B.Translation);
        // An explicit bind is written as position and matrix in place of scale and rotation.
        // "inv_bind" must not appear for other bones, because the reader takes it as the sign of
        // an explicit bind.
        if (B.bExplicitBind)
        {
            Bone["position"] = animj_VecJson(B.Position);
            Bone["inv_bind"] = ojson::array();
            for (f32 f : B.InvBind.m)
                Bone["inv_bind"].push_back(f);
        }
        else
        {
            Bone["scale"] = animj_VecJson(B.Scale);
            Bone["rotation"] = ojson::array({B.Rotation.x, B.Rotation.y, B.Rotation.z, B.Rotation.w});
        }
        Bones.push_back(Bone);
    }
    J["bones"] = Bones;
    ojson Anims = ojson::array();
    for (const animw_anim& A : G.Anims)
    {
        ojson Anim;
        Anim["name"] = A.Name;
        Anim["fps"] = A.Fps;
        Anim["loop"] = A.bLoop;
        Anim["masked"] = A.bMasked;
        Anim["start_heading"] = A.StartHeading;
        Anim["turn_heading"] = A.TurnHeading;
        if (A.bExplicitDisplacement)
            Anim["displacement"] = animj_VecJson(A.Displacement);
        Anim["frames"] = A.nFrames;
        ojson Props = ojson::array();
        // A braced list of pairs that each start with a string becomes a JSON object, whereas the
        // plain numbers used for codecs and keys further down become arrays.
        for (const animw_prop& P : A.Props)
            Props.push_back({{"name", P.Name}, {"bone", P.Bone}});
        Anim["props"] = Props;
        ojson Events = ojson::array();
        for (const animw_event& E : A.Events)
        {
            ojson Ev;
            Ev["type"] = E.Type;
            Ev["name"] = E.Name;
            Ev["ints"] = E.Ints;
            Ev["floats"] = E.Floats;
            Ev["vectors"] = ojson::array();
            for (const vector3& v : E.Vectors)
                Ev["vectors"].push_back(animj_VecJson(v));
            Ev["bools"] = E.Bools;
            Ev["strings"] = E.Strings;
            Events.push_back(Ev);
        }
        Anim["events"] = Events;
        ojson Static = ojson::array();
        // Turns the flags back into a list of indices: 1, 0, 0, 1, 0 is written as [0, 3].
        for (size_t c = 0; c < A.Static.size(); ++c)
            if (A.Static[c])
                Static.push_back(c);
        Anim["static"] = Static;
        if (!A.Codecs.empty())
        {
            ojson Codecs = ojson::array();
            // An automatic codec goes out as its number, not as a string; the reader accepts
            // either in this list.
            for (const animw_codec& C : A.Codecs)
                Codecs.push_back({C.Scale, C.Rotation, C.Translation});
            Anim["codecs"] = Codecs;
        }
        if (!A.Keys.empty())
        {
            // The stride of the flat key list. It has to match the count the keys were stored
            // with, and the list must hold nFrames * N keys, or the indexing below would pick
            // wrong keys or run past the end.
            const s32 N = G.Channels(A);
            ojson Keys = ojson::array();
            for (s32 f = 0; f < A.nFrames; ++f)
            {
                ojson Frame = ojson::array();
                for (s32 c = 0; c < N; ++c)
                {
                    const animw_key& k = A.Keys[static_cast<size_t>(f) * N + c];
                    Frame.push_back({k.Scale.x, k.Scale.y, k.Scale.z, k.Rotation.x, k.Rotation.y, k.Rotation.z,
                                     k.Rotation.w, k.Translation.x, k.Translation.y, k.Translation.z});
                }
                Keys.push_back(Frame);
            }
            Anim["keys"] = Keys;
        }
        if (!A.Blocks.empty())
        {
            ojson Blocks = ojson::array();
            for (const animw_block& B : A.Blocks)
                Blocks.push_back({{"frames", B.Frames}, {"size", B.Size}, {"stream", animj_Hex(B.Stream)}});
            Anim["blocks"] = Blocks;
        }
        Anims.push_back(Anim);
    }
    J["anims"] = Anims;
}

// Builds a group of one animation from raw data: bones, then props, then the keys of every frame,
// then both kinds of events. G is emptied before the input is checked, so its old content is lost
// even when the call fails.
bool animw_FromRawAnim(const raw_anim& Raw, const char* pAnimName, s32 Fps, bool bLoop, animw_group& G,
                       std::string& Error)
{
    G = animw_group();
    if (Raw.NBones <= 0 || Raw.NFrames < 2)
        return (Error = "the raw animation needs bones and at least 2 frames", false);
    for (s32 i = 0; i < Raw.NBones; ++i)
    {
        const raw_anim::bone& B = Raw.Bones[i];
        animw_bone Bone;
        Bone.Name = B.Name;
        Bone.Parent = B.iParent;
        Bone.Scale = B.Scale;
        Bone.Rotation = B.Rotate;
        Bone.Translation = B.Pos;
        G.Bones.push_back(Bone);
    }
    animw_anim A;
    A.Name = pAnimName;
    A.Fps = Fps;
    A.bLoop = bLoop;
    A.nFrames = Raw.NFrames;
    for (s32 p = 0; p < Raw.NProps; ++p)
    {
        const s32 Bone = Raw.GetBoneIndex(Raw.Props[p].Parent);
        // A parent name that matches no bone gives a negative index, and the prop is then attached
        // to bone 0.
        A.Props.push_back({Raw.Props[p].Name, Bone < 0 ? 0 : Bone});
    }
    const s32 N = G.Channels(A);
    A.Static.assign(static_cast<size_t>(N), 0);
    // Masked bones become static channels. Bones come first in the channel order, so i serves for
    // both, and the flags of the props behind them stay 0.
    for (s32 i = 0; i < Raw.NBones; ++i)
        A.Static[static_cast<size_t>(i)] = Raw.Bones[i].bIsMasked ? 1 : 0;
    for (s32 f = 0; f < Raw.NFrames; ++f)
    {
        for (s32 b = 0; b < Raw.NBones; ++b)
        {
            // Raw bone keys are stored frame by frame, the same way as the output, but without
            // props in between, so the stride here is NBones and not N.
            const raw_anim::key& K = Raw.Keys[static_cast<size_t>(f) * Raw.NBones + b];
            A.Keys.push_back({K.Scale, K.Rotate, K.Pos});
        }
        for (s32 p = 0; p < Raw.NProps; ++p)
        {
            animw_key k;
            // Props may have fewer frames than the bones. Past their end a default key is still
            // added, because every frame must hold N keys.
            if (f < Raw.NPropFrames)
            {
                // Prop frames are stored prop by prop, unlike the bone keys. With 10 prop frames,
                // frame 3 of prop 1 is read from 1 * 10 + 3 = 13; with 20 bones and 2 props it
                // lands in the output at 3 * 22 + 21 = 87.
                const raw_anim::prop_frame& PF = Raw.PropFrames[static_cast<size_t>(p) * Raw.NPropFrames + f];
                k = {PF.Scale, PF.Rotate, PF.Pos};
            }
            A.Keys.push_back(k);
        }
    }
    // Events keep their frame range, bone, kind, radius and offset.
    for (s32 e = 0; e < Raw.NEvents; ++e)
    {
        const raw_anim::event& R = Raw.Events[e];
        animw_event E;
        E.Type = "Event";
        E.Name = R.Name;
        // The order is start, end, bone, type, and readers depend on the position alone. An
        // unknown bone name falls back to bone 0 here as well.
        E.Ints = {R.Start, R.End, Raw.GetBoneIndex(R.ParentName) < 0 ? 0 : Raw.GetBoneIndex(R.ParentName), R.Type};
        E.Floats = {R.Radius};
        E.Vectors = {R.Pos};
        A.Events.push_back(E);
    }
    for (s32 e = 0; e < Raw.NSuperEvents; ++e)
    {
        const raw_anim::super_event& R = Raw.SuperEvents[e];
        animw_event E;
        E.Type = "SuperEvent";
        E.Name = R.Name;
        const s32 Bone = Raw.GetBoneIndex(R.ParentName);
        // The first four match those of a plain event, with the first raw integer added as a
        // fifth.
        E.Ints = {R.Start, R.End, Bone < 0 ? 0 : Bone, R.Type, R.Int[0]};
        E.Floats = {R.Radius};
        // The radius stays at index 0, so raw float i ends up at index i + 1, eight floats in all.
        for (s32 i = 0; i < 7; ++i)
            E.Floats.push_back(R.Float[i]);
        // The rotation goes through a matrix to become angles in radians, which are stored as the
        // second vector with pitch in x, yaw in y and roll in z.
        matrix4 M;
        M.Setup(R.Rotation);
        const radian3 Dir = M.GetRotation();
        E.Vectors = {R.Pos, vector3(Dir.Pitch, Dir.Yaw, Dir.Roll)};
        for (s32 i = 0; i < 8; ++i)
            E.Bools.push_back(R.Bool[i] ? 1 : 0);
        for (s32 i = 0; i < 5; ++i)
            E.Strings.push_back(R.String[i]);
        A.Events.push_back(E);
    }
    G.Anims.push_back(A);
    return true;
}

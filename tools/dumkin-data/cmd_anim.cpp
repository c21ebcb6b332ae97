// dumkin-data commands for animation groups: "anim compile" (raw animation
// text or JSON to ".anim"/".charanim"), "anim inspect" (text or JSON dump;
// the JSON compiles back to the same bytes) and "anim kit" (the procedural
// character kit's groups).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/MeshUtil/RawAnim.h"
#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "anim_writer.h"
#include "q_file.h"
#include "q_memory.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_json.h"

namespace
{
using ojson = nlohmann::ordered_json;

// Writes the whole buffer as a single item, so a return of 1 means that all of it went out. An
// empty buffer skips the call, since a zero-sized item would not be counted as 1 and would look
// like a failure.
bool animcmd_WriteFile(const char* pPath, const std::vector<u8>& Bytes)
{
    Q_FILE* f = q_fopen(pPath, "wb");
    if (!f)
        return false;
    const bool bOk = Bytes.empty() || q_fwrite(Bytes.data(), static_cast<s32>(Bytes.size()), 1, f) == 1;
    q_fclose(f);
    return bOk;
}

// Reads exactly three comma-separated parts in the order scale, rotation, translation. "auto,3,"
// gives auto, 3, auto, because an empty part also means auto. "1,2" and "1,2,3,4" are both turned
// down. C may be partly filled by then, so a caller must drop it on false.
bool animcmd_ParseCodec(const char* pText, animw_codec& C)
{
    s32* p[3] = {&C.Scale, &C.Rotation, &C.Translation};
    std::string s(pText);
    for (s32 i = 0; i < 3; ++i)
    {
        const size_t Comma = s.find(',');
        const std::string Part = s.substr(0, Comma);
        if (Part == "auto" || Part.empty())
            *p[i] = ANIMW_AUTO;
        else
            *p[i] = std::atoi(Part.c_str());
        // No further comma means this was the last part, which is right only if it is the third.
        if (Comma == std::string::npos)
            return i == 2;
        s = s.substr(Comma + 1);
    }
    // Reached when a comma follows the third part, so there are too many.
    return false;
}

// The input's extension picks the way in: JSON is turned into a group directly, anything else is
// loaded as raw animation text and converted. Both ways meet at animw_Write. Of the options,
// --codec applies to both, while --fps, --loop and --name matter only for raw text.
int animcmd_Compile(int argc, char** argv)
{
    animw_codec Codec;
    bool bCodec = false, bLoop = false;
    s32 Fps = 30;
    std::string AnimName;
    std::vector<const char*> Files;
    for (int i = 0; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--codec") && i + 1 < argc)
        {
            // The increment takes the option's value, so the loop does not see it again as a file
            // name.
            if (!animcmd_ParseCodec(argv[++i], Codec))
                return tool_Usage("anim", "compile");
            bCodec = true;
        }
        else if (!std::strcmp(argv[i], "--fps") && i + 1 < argc)
            Fps = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--name") && i + 1 < argc)
            AnimName = argv[++i];
        else if (!std::strcmp(argv[i], "--loop"))
            bLoop = true;
        else
            Files.push_back(argv[i]);
    }
    // Everything not recognised as an option was collected as a file, so an unknown option usually
    // ends here as one file too many.
    if (Files.size() != 2)
        return tool_Usage("anim", "compile");
    animw_group G;
    std::string Error;
    const std::string In = Files[0];
    // Declared outside the branch because the byte patches are looked up in it after encoding. For
    // raw text it stays null.
    ojson J;
    // The comparison is case-sensitive, and the name must have at least one character before
    // ".json".
    if (In.size() > 5 && In.compare(In.size() - 5, 5, ".json") == 0)
    {
        if (!tool_ReadJsonFile("anim", Files[0], J))
            return 1;
        if (!animw_FromJson(J, G, Error))
        {
            std::fprintf(stderr, "dumkin-data anim: %s: %s\n", Files[0], Error.c_str());
            return 1;
        }
    }
    else
    {
        raw_anim Raw;
        // The input check comes first, so the game's reader is not started on a file that fails
        // it. The lambda keeps the loaded data in Raw for the conversion below.
        if (!tool_CheckInput("anim", Files[0]) ||
            !tool_DumpVerdict("anim", Files[0], tool_GameVerdict([&] { return Raw.Load(Files[0]) != FALSE; }), false))
            return 1;
        // Without --name the animation is called after the file, cut at the first dot:
        // "raw/run.fast.txt" gives "run".
        if (AnimName.empty())
        {
            const char* pBase = std::strrchr(Files[0], '/');
            AnimName = pBase ? pBase + 1 : Files[0];
            AnimName = AnimName.substr(0, AnimName.find('.'));
        }
        if (!animw_FromRawAnim(Raw, AnimName.c_str(), Fps, bLoop, G, Error))
        {
            std::fprintf(stderr, "dumkin-data anim: %s: %s\n", Files[0], Error.c_str());
            return 1;
        }
        // The group takes the same name as its one animation from the raw file.
        G.Name = AnimName;
    }
    // Done after loading, so that the command line wins over a default set by the input, and done
    // for every animation in the group.
    if (bCodec)
        for (animw_anim& A : G.Anims)
            A.Default = Codec;
    std::vector<u8> Out;
    std::vector<animw_block_report> Report;
    // The patches are applied to the encoded bytes, so they have to follow animw_Write. "anim
    // inspect --json" produces them by comparing with that same encoding, so a change in the
    // writer's layout makes patches in older JSON files land on other bytes.
    if (!animw_Write(G, Out, Error, &Report) || !tool_ApplyBytePatches(J, Out, Error))
    {
        std::fprintf(stderr, "dumkin-data anim: %s\n", Error.c_str());
        return 1;
    }
    if (!animcmd_WriteFile(Files[1], Out))
    {
        std::fprintf(stderr, "dumkin-data anim: cannot write %s\n", Files[1]);
        return 1;
    }
    std::fprintf(stderr, "anim compile: %zu bones, %zu animations, %zu blocks, %zu bytes\n", G.Bones.size(),
                 G.Anims.size(), Report.size(), Out.size());
    return 0;
}

// Counts how many channels use each codec and lists those in use by rising number: "0x3 2x17"
// means codec 0 on 3 channels and codec 2 on 17.
std::string animcmd_CodecUse(const u8* pCodecs, s32 N)
{
    s32 Count[8] = {};
    // The mask keeps the index within the eight counters whatever the byte holds.
    for (s32 c = 0; c < N; ++c)
        Count[pCodecs[c] & 7]++;
    std::string s;
    char Part[32];
    for (s32 i = 0; i < 8; ++i)
        if (Count[i])
        {
            std::snprintf(Part, sizeof(Part), "%s%dx%d", s.empty() ? "" : " ", i, Count[i]);
            s += Part;
        }
    return s;
}

ojson animcmd_Vec(const vector3& v) { return ojson::array({v.x, v.y, v.z}); }

// Tells a group from raw text by its ending alone, without regard to case. Both endings need a
// test, because ".charanim" has no dot before "anim" and so does not end in ".anim".
bool animcmd_IsGroup(const char* pPath)
{
    const std::string Path(pPath);
    auto Ends = [&Path](const char* pTail) {
        // The length test has to come first: for a path shorter than the ending the subtraction
        // would point before the string.
        const size_t n = std::strlen(pTail);
        return Path.size() >= n && !strcasecmp(Path.c_str() + Path.size() - n, pTail);
    };
    return Ends(".anim") || Ends(".charanim");
}

// An animation group (".anim", ".charanim") through the game's group loader;
// anything else is raw animation text through the engine's raw reader.
tool_verdict animcmd_Verdict(const char* pPath, const std::vector<u8>& Bytes)
{
    // Only the group branch uses Bytes; the raw reader opens the file again by its path.
    return tool_GameVerdict([&] {
        if (!animcmd_IsGroup(pPath))
        {
            raw_anim Raw;
            return Raw.Load(pPath) != FALSE;
        }
        anim_group* pG = anim_LoadGroup(Bytes.data(), Bytes.size(), pPath);
        anim_FreeGroup(pG);
        return pG != nullptr;
    });
}

int animcmd_Check(int argc, char** argv)
{
    return tool_CheckCommand("anim", argc, argv, animcmd_Verdict);
}

// The group in File through the game's loader, its verdict printed; null when
// the file cannot be read or is refused.
anim_group* animcmd_LoadGroup(const char* pFile, std::vector<u8>& Bytes)
{
    // Bytes is the caller's, because inspecting needs the file's contents again after loading, for
    // the header name and for the byte comparison. The caller also owns the returned group and
    // must free it.
    if (!tool_ReadInput("anim", pFile, Bytes))
        return nullptr;
    anim_group* pG = nullptr;
    // pG is captured by reference, so the group loaded inside the verdict call is still at hand
    // after it.
    const tool_verdict V = tool_GameVerdict([&] {
        pG = anim_LoadGroup(Bytes.data(), Bytes.size(), pFile);
        return pG != nullptr;
    });
    if (!tool_DumpVerdict("anim", pFile, V, false))
    {
        // The verdict can be a refusal although a group was loaded, and that group would otherwise
        // leak.
        if (pG)
            anim_FreeGroup(pG);
        return nullptr;
    }
    return pG;
}

// Builds the JSON tree in both modes and prints the text lines on the way when --json is absent,
// so a new field normally needs adding in two places. Once the group is loaded, each way out has
// to free it.
int animcmd_Inspect(int argc, char** argv)
{
    bool bJson = false;
    std::string KeysOf;
    const char* pFile = nullptr;
    for (int i = 0; i < argc; ++i)
    {
        // The first argument that is no option is the file; a second one leads to the usage text.
        if (!std::strcmp(argv[i], "--json"))
            bJson = true;
        else if (!std::strcmp(argv[i], "--keys") && i + 1 < argc)
            KeysOf = argv[++i];
        else if (!pFile)
            pFile = argv[i];
        else
            return tool_Usage("anim", "inspect");
    }
    if (!pFile)
        return tool_Usage("anim", "inspect");
    std::vector<u8> Bytes;
    anim_group* pG = animcmd_LoadGroup(pFile, Bytes);
    if (!pG)
        return 1;
    anim_group& G = *pG;
    // The name is looked up before anything is printed, so a misspelt --keys gives an error
    // listing the names the group has, and not a dump that silently lacks the keys.
    if (!KeysOf.empty())
    {
        bool bFound = false;
        for (s32 a = 0; a < G.m_nAnims; ++a)
            bFound = bFound || KeysOf == G.m_pAnims[a].Name;
        if (!bFound)
        {
            std::string Names;
            for (s32 a = 0; a < G.m_nAnims; ++a)
                Names += std::string(Names.empty() ? "" : ", ") + G.m_pAnims[a].Name;
            std::fprintf(stderr, "dumkin-data anim: %s has no animation \"%s\" (it has %s)\n", pFile,
                         KeysOf.c_str(), Names.empty() ? "none" : Names.c_str());
            anim_FreeGroup(pG);
            return 1;
        }
    }
    // The name takes up the first 60 bytes of the file and may fill them all. The extra zeroed
    // byte ends the string in that case.
    char HeaderName[61] = {};
    std::memcpy(HeaderName, Bytes.data(), 60);
    // One row each for scale, rotation and translation. The buffer is static, which keeps it off
    // the stack, and each block overwrites it, so its contents must be used before the next block
    // is read.
    static u8 s_Codecs[3][ANIM_MAX_CHANNELS];
    ojson J;
    J["name"] = HeaderName;
    J["bones"] = ojson::array();
    if (!bJson)
        std::printf("group %s: version %d, %d bones, %d animations, %d props, %d events, %d key blocks, "
                    "table %u bytes, key stream %u bytes\n",
                    HeaderName, G.m_Version, G.m_nBones, G.m_nAnims, G.m_nProps, G.m_nEvents, G.m_nKeyBlocks,
                    G.m_TableSize, G.m_KeyStreamSize);
    for (s32 i = 0; i < G.m_nBones; ++i)
    {
        const anim_bone& B = G.m_pBones[i];
        if (!bJson)
            std::printf("bone %2d %-24s parent %2d  translation %g %g %g\n", i, B.Name, B.iParent,
                        B.BindTranslation.x, B.BindTranslation.y, B.BindTranslation.z);
        ojson Bone = {{"name", B.Name}, {"parent", B.iParent}, {"translation", animcmd_Vec(B.BindTranslation)},
                      {"position", animcmd_Vec(B.BindPosition)}, {"inv_bind", ojson::array()}};
        // The matrix is written as one flat list in the order it is stored.
        for (f32 f : B.InvBind.m)
            Bone["inv_bind"].push_back(f);
        J["bones"].push_back(Bone);
    }
    J["anims"] = ojson::array();
    for (s32 a = 0; a < G.m_nAnims; ++a)
    {
        anim_info& A = G.m_pAnims[a];
        // An animation has a channel for each bone of the group and one for each of its own props:
        // 20 bones and 2 props make 22. The static list and the key dump both run over this count.
        const s32 N = G.m_nBones + A.nProps;
        ojson Anim = {{"name", A.Name}, {"fps", A.FPS}, {"loop", (A.Flags & 1) != 0}, {"masked", (A.Flags & 2) != 0},
                      {"start_heading", A.StartHeading}, {"turn_heading", A.TurnHeading},
                      {"displacement", animcmd_Vec(A.TotalDisplacement)}, {"frames", A.nFrames}};
        if (!bJson)
            std::printf("anim %2d %-24s %3d frames %3d fps%s%s headings %u %u displacement %g %g %g, %d events, "
                        "%d props, %d blocks\n",
                        a, A.Name, A.nFrames, A.FPS, A.IsLooping() ? " loop" : "", (A.Flags & 2) ? " masked" : "",
                        A.StartHeading, A.TurnHeading, A.TotalDisplacement.x, A.TotalDisplacement.y,
                        A.TotalDisplacement.z, A.nEvents, A.nProps, A.Keys.nBlocks);
        ojson Props = ojson::array();
        for (s32 p = 0; p < A.nProps; ++p)
        {
            // Props, events and key blocks each lie in one array shared by the whole group. An
            // animation holds its first index and a count, so iProp 5 with 3 props means entries
            // 5, 6 and 7.
            const anim_prop& P = G.m_pProps[A.iProp + p];
            Props.push_back({{"name", P.Name}, {"bone", P.iBone}});
            if (!bJson)
                std::printf("  prop %s on bone %d\n", P.Name, P.iBone);
        }
        Anim["props"] = Props;
        ojson Events = ojson::array();
        for (s32 e = 0; e < A.nEvents; ++e)
        {
            const anim_event& E = G.m_pEvents[A.iEvent + e];
            // The arguments are kept in one list per value type. Each list is written even when it
            // is empty, so the shape of an event in the JSON does not vary.
            ojson Ev = {{"type", E.GetType()}, {"name", E.GetName()}};
            Ev["ints"] = ojson::array();
            for (s32 i = 0; i < E.GetIntCount(); ++i)
                Ev["ints"].push_back(E.GetInt(i));
            Ev["floats"] = ojson::array();
            for (s32 i = 0; i < E.GetFloatCount(); ++i)
                Ev["floats"].push_back(E.GetFloat(i));
            Ev["vectors"] = ojson::array();
            for (s32 i = 0; i < E.GetVectorCount(); ++i)
                Ev["vectors"].push_back(animcmd_Vec(E.GetVector(i)));
            Ev["bools"] = ojson::array();
            for (s32 i = 0; i < E.GetBoolCount(); ++i)
                Ev["bools"].push_back(E.GetBool(i));
            Ev["strings"] = ojson::array();
            for (s32 i = 0; i < E.GetStringCount(); ++i)
                Ev["strings"].push_back(E.GetString(i));
            if (!bJson)
                std::printf("  event %s \"%s\" %s\n", E.GetType(), E.GetName(), Ev.dump().c_str());
            Events.push_back(Ev);
        }
        Anim["events"] = Events;
        ojson Static = ojson::array(), Codecs = ojson::array(), Blocks = ojson::array();
        for (s32 b = 0; b < A.Keys.nBlocks; ++b)
        {
            const anim_key_block& K = G.m_pKeyBlocks[A.Keys.iFirstBlock + b];
            // A block's length is not taken from the table but worked out from where the next
            // block starts, even if that one belongs to another animation. The group's last block
            // runs to the end of the stream: offsets 0 and 400 in a stream of 1000 bytes give
            // lengths 400 and 600.
            const u32 End = A.Keys.iFirstBlock + b + 1 < G.m_nKeyBlocks
                                ? G.m_pKeyBlocks[A.Keys.iFirstBlock + b + 1].Offset
                                : G.m_KeyStreamSize;
            // If the next offset is not beyond this one, the subtraction would wrap around as the
            // values are unsigned, so the length then runs to the end of the stream.
            const u32 Len = End > K.Offset ? End - K.Offset : G.m_KeyStreamSize - K.Offset;
            s32 F = 0;
            // Fills s_Codecs and the frame count F from the block's own header. A negative result
            // means the header could not be read, and then neither may be used.
            const s32 nCh = anim_ReadBlockCodecs(G.m_pKeyStream + K.Offset, G.m_KeyStreamSize - K.Offset, F, s_Codecs);
            if (!bJson)
            {
                if (nCh < 0)
                    std::printf("  block %d: corrupt header\n", b);
                else
                    std::printf("  block %d: %d channels, %d frames, %u bytes -> %u, scale codecs %s, rotation "
                                "codecs %s, translation codecs %s\n",
                                b, nCh, F, Len, K.DecompressedSize, animcmd_CodecUse(s_Codecs[0], nCh).c_str(),
                                animcmd_CodecUse(s_Codecs[1], nCh).c_str(), animcmd_CodecUse(s_Codecs[2], nCh).c_str());
            }
            // The loader takes the group; a block is decoded when it plays, and
            // one that does not decode plays as the bind pose (logged once).
            if (nCh < 0)
                std::fprintf(stderr,
                             "dumkin-data anim: %s: the game's reader warns: animation %s, block %d does not decode "
                             "(it plays as the bind pose)\n",
                             pFile, A.Name, b);
            // The JSON holds one codec triple per channel for the whole animation, taken from its
            // first block. The text form shows the use in each block.
            if (b == 0 && nCh > 0)
                for (s32 c = 0; c < nCh; ++c)
                    Codecs.push_back({s_Codecs[0][c], s_Codecs[1][c], s_Codecs[2][c]});
            // The frame count here comes from the block table, not from the header value F, so it
            // is there even for a block that does not decode.
            ojson Block = {{"frames", K.nFrames}, {"size", K.DecompressedSize}};
            std::string Hex;
            static const char* s_Digits = "0123456789abcdef";
            // The encoded bytes go out unchanged as two hex digits each, high half first: 63
            // becomes "3f".
            for (u32 i = 0; i < Len; ++i)
            {
                Hex += s_Digits[G.m_pKeyStream[K.Offset + i] >> 4];
                Hex += s_Digits[G.m_pKeyStream[K.Offset + i] & 15];
            }
            Block["stream"] = Hex;
            Blocks.push_back(Block);
        }
        // Lists channels by number, so an entry at or above the bone count stands for a prop.
        for (s32 c = 0; c < N; ++c)
            if (anim_keys::IsBoneStatic(pG, &A, c))
                Static.push_back(c);
        Anim["static"] = Static;
        Anim["codecs"] = Codecs;
        // The test for an empty KeysOf keeps an animation without a name from matching when --keys
        // was not given.
        if (!KeysOf.empty() && KeysOf == A.Name)
        {
            ojson Keys = ojson::array();
            for (s32 f = 0; f < A.nFrames; ++f)
            {
                // One row per channel with ten numbers: scale x y z, rotation x y z w, translation
                // x y z. This grows quickly, as 60 frames of 22 channels already make 1320 rows,
                // which is why keys are written for one named animation only.
                ojson Frame = ojson::array();
                for (s32 c = 0; c < N; ++c)
                {
                    anim_key k;
                    anim_keys::GetRawKey(pG, &A, f, c, k);
                    Frame.push_back({k.Scale.x, k.Scale.y, k.Scale.z, k.Rotation.x, k.Rotation.y, k.Rotation.z,
                                     k.Rotation.w, k.Translation.x, k.Translation.y, k.Translation.z});
                    if (!bJson)
                        std::printf("  frame %3d channel %2d  scale %g %g %g  rotation %g %g %g %g  translation %g %g %g\n",
                                    f, c, k.Scale.x, k.Scale.y, k.Scale.z, k.Rotation.x, k.Rotation.y, k.Rotation.z,
                                    k.Rotation.w, k.Translation.x, k.Translation.y, k.Translation.z);
                }
                Keys.push_back(Frame);
            }
            Anim["keys"] = Keys;
        }
        Anim["blocks"] = Blocks;
        J["anims"].push_back(Anim);
    }
    if (bJson)
    {
        // Bytes the group's JSON form does not describe (the loader reads
        // past them) go along as patches over what compile makes of it.
        animw_group Again;
        // Does what compile will later do with the printed text and compares the outcome with the
        // file's bytes.
        std::vector<u8> Rebuilt;
        std::string Ignored;
        // J is written out and parsed again so that the rebuild starts from what a reader of the
        // output gets, including characters replaced because they were not valid UTF-8. Using J
        // directly could miss such differences. The last argument makes a parse failure return a
        // discarded value rather than throw.
        const ojson Parsed = ojson::parse(J.dump(-1, ' ', false, ojson::error_handler_t::replace), nullptr, false);
        if (animw_FromJson(Parsed, Again, Ignored) && animw_Write(Again, Rebuilt, Ignored))
        {
            const ojson Patches = tool_BytePatches(Rebuilt, Bytes);
            // With nothing to patch the key is left out. It has to be added before the final print
            // below.
            if (!Patches.is_null())
                J["patches"] = Patches;
        }
        std::printf("%s\n", J.dump(1, ' ', false, ojson::error_handler_t::replace).c_str());
    }
    anim_FreeGroup(pG);
    return 0;
}

// Every event of every animation of a group with what the event manager does
// with it on a character (and, where it differs, on a rigid instance): its
// handler, continuous or instant, and the value it lacks. Exit 1 when an event
// lacks one (the game skips it with a line naming the animation and the value).
int animcmd_Events(int argc, char** argv)
{
    bool bJson = false;
    const char* pFile = nullptr;
    for (int i = 0; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--json"))
            bJson = true;
        else if (!pFile)
            pFile = argv[i];
        else
            return tool_Usage("anim", "events");
    }
    if (!pFile)
        return tool_Usage("anim", "events");
    std::vector<u8> Bytes;
    anim_group* pG = animcmd_LoadGroup(pFile, Bytes);
    if (!pG)
        return 1;
    // Used here just to look up each event's type number; the routes come from event_Route.
    const event_mgr Events;
    ojson J = ojson::array();
    s32 Lacking = 0;
    for (s32 a = 0; a < pG->m_nAnims; ++a)
    {
        const anim_info& A = pG->m_pAnims[a];
        for (s32 e = 0; e < A.nEvents; ++e)
        {
            const anim_event& E = pG->m_pEvents[A.iEvent + e];
            const s32 Type = Events.GetEventType(E);
            // The same event is routed twice, first as on a character and then as on a rigid
            // instance. Handler, timing and missing value are reported from the character's route;
            // the rigid one adds its handler where the name differs.
            const event_route C = event_Route(E, Type, true), R = event_Route(E, Type, false);
            ojson Ev = {{"anim", A.Name},          {"event", e},
                        {"type", E.GetType()},     {"name", E.GetName()},
                        {"handler", C.pHandler},   {"when", C.bContinuous ? "continuous" : "instant"},
                        {"lacks", C.pLacks ? C.pLacks : ""}};
            if (std::strcmp(C.pHandler, R.pHandler) != 0)
                Ev["rigid_handler"] = R.pHandler;
            // The first two integers are shown as the frames, so an event with fewer than two gets
            // no such entry.
            if (E.GetIntCount() >= 2)
                Ev["frames"] = ojson::array({E.GetInt(0), E.GetInt(1)});
            if (E.GetStringCount() >= 1)
                Ev["string0"] = E.GetString(0);
            // Counts events, not values, and only by the character's route. The exit code at the
            // end depends on this sum.
            Lacking += C.pLacks ? 1 : 0;
            // The string put together for the first argument is a temporary that lives until the
            // whole call is done, so its c_str() stays valid while printf runs.
            if (!bJson)
                std::printf("%s event %d %s \"%s\"%s: %s (%s)%s%s%s%s\n", A.Name, e, E.GetType(), E.GetName(),
                            E.GetStringCount() >= 1 ? (std::string(" \"") + E.GetString(0) + "\"").c_str() : "",
                            C.pHandler, C.bContinuous ? "continuous" : "instant",
                            std::strcmp(C.pHandler, R.pHandler) != 0 ? "; on a rigid instance: " : "",
                            std::strcmp(C.pHandler, R.pHandler) != 0 ? R.pHandler : "", C.pLacks ? "; lacks " : "",
                            C.pLacks ? C.pLacks : "");
            J.push_back(Ev);
        }
    }
    if (bJson)
        std::printf("%s\n", J.dump(1, ' ', false, ojson::error_handler_t::replace).c_str());
    anim_FreeGroup(pG);
    // The count is reduced to 0 or 1, since a process exit code cannot carry large numbers
    // reliably.
    return Lacking ? 1 : 0;
}

// Needs no input file: the group is generated in memory, then goes through the same writer as
// compiled ones.
int animcmd_Kit(int argc, char** argv)
{
    // strcmp returns 0 on a match, so the inner test is true only when the word is neither of the
    // two kinds.
    if (argc != 2 || (std::strcmp(argv[0], "humanoid") && std::strcmp(argv[0], "creature")))
        return tool_Usage("anim", "kit");
    animw_group G;
    // The group is named after the output file, without folders and cut at the first dot:
    // "out/hero.v2.charanim" gives "hero".
    std::string Name = argv[1];
    const size_t Slash = Name.find_last_of('/');
    Name = Name.substr(Slash == std::string::npos ? 0 : Slash + 1);
    Name = Name.substr(0, Name.find('.'));
    if (!std::strcmp(argv[0], "humanoid"))
        animkit_HumanoidSet(G, Name.c_str());
    else
        animkit_Creature(G, Name.c_str());
    std::vector<u8> Out;
    std::string Error;
    if (!animw_Write(G, Out, Error) || !animcmd_WriteFile(argv[1], Out))
    {
        // animcmd_WriteFile gives no message of its own, so an empty Error here means that
        // encoding worked and writing the file failed.
        std::fprintf(stderr, "dumkin-data anim: %s: %s\n", argv[1], Error.empty() ? "cannot be written" : Error.c_str());
        return 1;
    }
    return 0;
}

// As with the AI commands, the first two words must match what the handler passes to tool_Usage.
// The option list is plain text beside the parsing code, so a new option has to be added to both.
tool_command s_AnimCompile("anim", "compile", "[--codec S,R,T] [--fps N] [--loop] [--name ANIM] IN OUT",
                           "encodes raw animation text or JSON into an animation group (.anim, .charanim)",
                           animcmd_Compile);
tool_command s_AnimInspect("anim", "inspect", "[--json] [--keys ANIM] FILE",
                           "dumps an animation group: header, bones, animations, events, codec use per block",
                           animcmd_Inspect);
tool_command s_AnimCheck("anim", "check", "FILE",
                         "prints the game's verdict on an animation group (.anim, .charanim) or raw animation text",
                         animcmd_Check);
tool_command s_AnimEvents("anim", "events", "[--json] FILE",
                          "lists every animation event with the event manager's handler for it, continuous or instant, "
                          "and what it lacks (exit 1 when any lacks a value)",
                          animcmd_Events);
tool_command s_AnimKit("anim", "kit", "humanoid|creature OUT",
                       "writes the procedural character kit's humanoid or test creature group", animcmd_Kit);
} // namespace

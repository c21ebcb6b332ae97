// dumkin-data music: the level records of the music and the placed audio
// ("MusicLogic", "MusicTrigger", "AmbientAudioTrigger", "AmbientAudioMgr" and
// "AudioEmitter" records of a layer's .export, an emitter's "SoundList"
// block with it). "dump" runs the game's own import on each record (with a
// silent stand-in for the audio manager, so no package is opened) and lists
// what it made of it beside the record's keys; "check" prints the import's
// verdict and each line it logged; "build" writes a layer export
// of such records from the dump's JSON form, key by key in the order given,
// and an emitter's sounds as its "SoundList" block (dump then build gives the
// same bytes).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/AudioEmitter/AudioEmitter.h"
#include "Support/World/MusicLogic/AmbientAudioMgr.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/World/MusicLogic/MusicTriggers.h"
#include "Support/World/MusicLogic/PlacedAudio.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/Characters/Character/Character.h"
#include "level_ai.h"
#include "level_fixture.h"
#include "level_world1.h"
#include "q_plus.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_field_key.h"
#include "tool_log.h"

namespace
{
// The audio manager as the dump sees it: a package the record names opens,
// empty (the record is judged, not the package files; "audiopkg check" judges
// those).
class musiccmd_no_audio : public placed_audio
{
public:
    // The package name comes back unchanged, with no folder added, so a path made from it still
    // reads as the name in the record.
    qstring MakePath(const char* pPackage) override { return qstring(pPackage); }
    s32 LoadPackage(const char*) override { return 1; }
    s32 UnloadPackage(const char*) override { return 0; }
    // The list is cleared before success (1) is returned, so entries left from the caller's
    // earlier use cannot pass for identifiers of this package.
    s32 GetPackageIdentifiers(const char*, qarray<qstring>& List) override
    {
        List.Clear();
        return 1;
    }
    voice_id Play(const char*, s32) override { return 0; }
    void ShowVoiceDebug() override {}
};

// The record types the command knows, by their table names.
const char* const s_MusicCmdTypes[] = {"MusicLogic", "MusicTrigger", "AmbientAudioTrigger", "AmbientAudioMgr",
                                       "AudioEmitter"};

// One record seen from two sides: Keys and Guid are what the file stores, Import is what the
// game's code made of them. Only the stored side and Sounds are needed to build the record again.
struct musiccmd_record
{
    std::string Type = "MusicLogic";
    // Stays 0 when the record has no "GUID" string.
    u64 Guid = 0;
    std::vector<std::string> Sounds;        // an emitter's "SoundList" as its import took it
    // The GUID is not among these; it is kept in Guid alone.
    std::vector<level_fixture_field> Keys; // as stored, in file order
    nlohmann::ordered_json Import;          // what the game's import made of it
};

// The result of one musiccmd_Read. An empty Refusal means that at least one record was read, since
// a file without any is refused too.
struct musiccmd_file
{
    std::string Refusal; // why the file could not be read at all
    std::vector<musiccmd_record> Records;
    // Warnings holds the keys left out of the dump first, then the lines logged during the import.
    std::vector<std::string> Problems, Warnings;
};

// Starts from an explicit array, so an empty list is written as [] and not as null, which is what
// an unfilled JSON value would give.
nlohmann::ordered_json musiccmd_Texts(const qarray<qstring>& List)
{
    nlohmann::ordered_json J = nlohmann::ordered_json::array();
    for (s32 i = 0; i < List.GetCount(); i++)
        J.push_back(List[i].Get());
    return J;
}

// What the game's import took from the record.
nlohmann::ordered_json musiccmd_Import(MusicLogic& M)
{
    // The JSON type keeps its keys in the order they are first assigned, so the order of these
    // lines is the order in the dump. musiccmd_PrintText looks the values up by the same names; a
    // key renamed here must be renamed there.
    nlohmann::ordered_json J;
    J["name"] = M.GetName();
    J["minSilenceTime"] = M.MinSilenceTime;
    J["maxSilenceTime"] = M.MaxSilenceTime;
    J["volumeFadeTime"] = M.VolumeFadeTime;
    J["musicLevelFile"] = M.MusicLevelFile.Get();
    J["defaultSuite"] = M.DefaultSuite.Get();
    J["defaultTrack"] = M.m_DefaultTrack.Get();
    // The default state is given three ways: the text the import holds, the number, and the name
    // that number maps back to. A text that does not match the last one shows that the import
    // settled on another state.
    J["defaultStateName"] = M.DefaultStateName.Get();
    J["defaultState"] = M.DefaultState;
    J["defaultStateIs"] = MusicLogic::GetStateName(M.DefaultState);
    J["packages"] = musiccmd_Texts(M.GetPackages());
    J["minCombatThreshold"] = M.m_MinCombatThreshold;
    J["maxCombatThreshold"] = M.m_MaxCombatThreshold;
    J["minCombatTimeForStinger"] = M.m_MinCombatTimeForStinger;
    nlohmann::ordered_json Threats = nlohmann::ordered_json::array();
    // The threat types and values come from static calls and not from M, so they are the values
    // that stand at this moment. musiccmd_Read therefore calls this straight after the record's
    // import, before the next record's.
    const qarray<qstring>& Types = MusicLogic::GetThreatTypes();
    for (s32 i = 0; i < Types.GetCount(); i++)
    {
        const s32 Index = GetCreatureTypeIndex(Types[i].Get());
        nlohmann::ordered_json T;
        T["creature"] = Types[i].Get();
        T["creatureType"] = Index;
        T["threat"] = MusicLogic::GetThreatValue(Index);
        Threats.push_back(T);
    }
    J["threats"] = Threats;
    return J;
}

nlohmann::ordered_json musiccmd_Vector(const vector3& V) { return nlohmann::ordered_json::array({V.x, V.y, V.z}); }

// What the game's import took from a music or ambient audio trigger.
nlohmann::ordered_json musiccmd_ImportTrigger(audio_plane_trigger& T)
{
    nlohmann::ordered_json J;
    J["name"] = T.GetName();
    J["position"] = musiccmd_Vector(T.GetPosition());
    J["halfDimensions"] = musiccmd_Vector(T.GetHalfDimensions());
    J["singleShot"] = T.SingleShot != 0;
    nlohmann::ordered_json Blocks = nlohmann::ordered_json::array();
    // Both trigger types share this block layout, so one loop serves both; the blocks are gathered
    // in array order and named after the loop.
    for (const music_trigger_block& B : T.m_Block)
    {
        nlohmann::ordered_json O;
        O["actionType"] = B.ActionType;
        O["switchType"] = B.SwitchType;
        O["suite"] = B.Suite.Get();
        O["track"] = B.Track.Get();
        O["defaultState"] = B.DefaultState.Get();
        O["useAsNewDefault"] = B.UseAsDefault != 0;
        O["intensity"] = B.Intensity;
        O["fadeOutTime"] = B.FadeOutTime;
        O["fadeInTime"] = B.FadeInTime;
        O["loopCount"] = B.LoopCount;
        // Only an ambient audio trigger's blocks get this key. A music trigger's JSON leaves it
        // out, so that no reader takes the field for one of its settings.
        if (T.GetType() == AMBIENT_AUDIO_TRIGGER_TYPE_ID)
            O["targetVolume"] = B.TargetVolume;
        Blocks.push_back(O);
    }
    // The position in m_Block gives the direction of crossing: entry 0 is red to green, entry 1
    // green to red. Reordering the blocks would swap the two without any error.
    J["redToGreen"] = Blocks[0];
    J["greenToRed"] = Blocks[1];
    return J;
}

nlohmann::ordered_json musiccmd_ImportAmbient(AmbientAudioMgr& M)
{
    nlohmann::ordered_json J;
    J["name"] = M.GetName();
    J["packageName"] = M.PackageName.Get();
    J["minSilenceTime"] = M.MinSilenceTime;
    J["maxSilenceTime"] = M.MaxSilenceTime;
    J["volumeFadeTime"] = M.VolumeFadeTime;
    return J;
}

// Copies the values out as plain JSON, because the emitter is destroyed right after this call. The
// sounds listed here are for reading only; musiccmd_Build takes them from the record's own
// "sounds" list beside "keys".
nlohmann::ordered_json musiccmd_ImportEmitter(audio_emitter& E)
{
    nlohmann::ordered_json J;
    J["name"] = E.GetName();
    J["position"] = musiccmd_Vector(E.GetPosition());
    J["playback"] = E.PlaybackMode;
    J["triggerRadius"] = E.TriggerRadius;
    J["nearRadius"] = E.NearRadius;
    J["farRadius"] = E.FarRadius;
    J["offsetRadius"] = E.OffsetRadius;
    J["minDelay"] = E.MinDelay;
    J["maxDelay"] = E.MaxDelay;
    J["audioFlags"] = E.AudioFlags;
    J["fadeTime"] = E.FadeTime;
    J["fadeVolume"] = E.FadeVolume;
    J["attachedGuid"] = level_GuidText(E.AttachedGuid);
    J["attachedOffset"] = musiccmd_Vector(E.AttachedOffset);
    nlohmann::ordered_json Sounds = nlohmann::ordered_json::array();
    for (s32 i = 0; i < E.SoundList.GetCount(); i++)
        Sounds.push_back(E.SoundList[i].Get());
    J["sounds"] = Sounds;
    return J;
}

// Splits the captured log into one warning per line. For "a\n\nb" it adds "a", skips the empty
// line, then adds "b": the last line needs no newline, as End then falls back to the text's size.
void musiccmd_Lines(const std::string& Text, musiccmd_file& F)
{
    size_t At = 0;
    while (At < Text.size())
    {
        size_t End = Text.find('\n', At);
        if (End == std::string::npos)
            End = Text.size();
        const std::string Line = Text.substr(At, End - At);
        // One past the newline; after a last line without one this lies beyond the size and ends
        // the loop.
        At = End + 1;
        // 21 is the length of the compared prefix, its closing space included, and must change
        // with it. A shorter line simply compares unequal and is kept.
        if (!Line.empty() && Line.compare(0, 21, "Resizing Num Objects ") != 0)
            F.Warnings.push_back(Line);
    }
}

// Reads the file through the game's import and returns plain copies. It works on global state: it
// resets the object manager and swaps the audio of both the music manager and the placed audio, so
// objects held in the manager before the call do not outlast it.
musiccmd_file musiccmd_Read(const char* pPath)
{
    musiccmd_file F;
    musiccmd_no_audio NoAudio;
    // Both places keep their own audio pointer, so both must be set before the first import.
    // NoAudio lives on this function's stack, which is why both are set back to null before the
    // return.
    g_MusicMgr.SetAudio(&NoAudio);
    placedaudio_SetAudio(&NoAudio);
    {
        // The capture is opened before the object manager is touched and its text is read before
        // this scope closes, so lines logged at start and at shutdown are caught along with those
        // of the imports.
        tool_log_capture Log;
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        bin_in In;
        if (!In.OpenFile(pPath))
            F.Refusal = "it is no binary field file";
        // A file that did not open skips the loop but still runs through the clean-up below, so
        // there is one way out and the globals are always restored.
        while (F.Refusal.empty() && In.ReadHeader())
        {
            const char* pHeader = In.GetHeaderName();
            std::string Type;
            // The header is matched in any letter case, but Type takes the table's spelling:
            // "musiclogic" becomes "MusicLogic". The exact comparisons further down depend on
            // that.
            for (const char* p : s_MusicCmdTypes)
                if (pHeader && q_stricmp(pHeader, p) == 0)
                    Type = p;
            if (Type.empty())
                continue;
            const s32 TypeId = g_ObjMgr.GetTypeIdByName(Type.c_str());
            const s32 Count = In.GetHeaderValue();
            // Stops at the header's count or at the first record that cannot be read, whichever
            // comes first. A header of 5 with 3 readable records gives 3.
            for (s32 r = 0; r < Count && In.ReadFields(); r++)
            {
                musiccmd_record R;
                R.Type = Type;
                char Text[BININ_STRING_SIZE];
                if (In.GetString("GUID", Text, sizeof(Text)))
                    R.Guid = guid_FromString(Text);
                // The stored keys are copied before OnImport gets the reader, since an import may
                // read on from here, as an emitter's does for its "SoundList" block.
                for (s32 i = 0; i < In.GetFieldCount(); i++)
                {
                    // The GUID has its own place in the JSON and musiccmd_Build sets it from
                    // there; kept among the keys as well, it would be written twice.
                    const std::string FieldText = In.GetFieldText(i);
                    if (FieldText == "GUID:s")
                        continue;
                    // A key that cannot be held in JSON costs only itself: the record and its
                    // other keys stay, and the warning tells that a build from this dump will lack
                    // it.
                    level_fixture_field K;
                    if (tool_FieldKey(In, i, K))
                        R.Keys.push_back(K);
                    else
                        F.Warnings.push_back("key \"" + FieldText + "\" has a form the JSON cannot hold: left out");
                }
                if (Type == "MusicLogic")
                {
                    // The music logic as the tool has always read it: outside the object manager.
                    MusicLogic* pLogic = new MusicLogic;
                    pLogic->OnImport(In);
                    R.Import = musiccmd_Import(*pLogic);
                    delete pLogic;
                    F.Records.push_back(R);
                    continue;
                }
                // The object is created with 0 and not with the record's GUID, which R.Guid keeps
                // for the output. That is why the destroy below asks the object for its own GUID.
                object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(TypeId, 0));
                // Leaves only this table; the outer loop goes on with the next header, and the
                // record at hand is not listed.
                if (!p)
                    break;
                p->OnImport(In);
                // The casts are unchecked and rely on Type being the name the object was created
                // by. The last branch takes whatever is left, today the two trigger types, so a
                // new name in s_MusicCmdTypes needs its own branch here unless it is an
                // audio_plane_trigger.
                if (Type == "AmbientAudioMgr")
                    R.Import = musiccmd_ImportAmbient(*static_cast<AmbientAudioMgr*>(p));
                else if (Type == "AudioEmitter")
                {
                    audio_emitter* e = static_cast<audio_emitter*>(p);
                    R.Import = musiccmd_ImportEmitter(*e);
                    for (s32 i = 0; i < e->SoundList.GetCount(); i++)
                        R.Sounds.push_back(e->SoundList[i].Get());
                }
                else
                    R.Import = musiccmd_ImportTrigger(*static_cast<audio_plane_trigger*>(p));
                // Each object goes before the next record is read, so no record's import meets the
                // objects of an earlier one. Everything the dump needs has been copied into R by
                // now.
                g_ObjMgr.DestroyObject(p->GetGuid());
                F.Records.push_back(R);
            }
        }
        if (F.Refusal.empty() && F.Records.empty())
            F.Refusal = "it holds no music or placed-audio record";
        In.CloseFile();
        g_ObjMgr.Kill();
        // Must follow Kill, to include what the shutdown logs, and must come before Log goes out
        // of scope.
        musiccmd_Lines(Log.Text(), F);
    }
    placedaudio_SetAudio(nullptr);
    g_MusicMgr.SetAudio(nullptr);
    return F;
}

// The form musiccmd_Build reads back. It uses "type", "guid", "keys" and an emitter's "sounds";
// "import" and "warnings" are there for the reader, and editing them changes nothing in a built
// file.
nlohmann::ordered_json musiccmd_Json(const musiccmd_file& F)
{
    nlohmann::ordered_json J;
    nlohmann::ordered_json Records = nlohmann::ordered_json::array();
    for (const musiccmd_record& R : F.Records)
    {
        nlohmann::ordered_json O;
        O["type"] = R.Type;
        O["guid"] = level_GuidText(R.Guid);
        nlohmann::ordered_json Keys = nlohmann::ordered_json::array();
        for (const level_fixture_field& K : R.Keys)
            Keys.push_back(level_AIKeyToJson(K));
        O["keys"] = Keys;
        // Written for every emitter, even with no sounds, and for no other type.
        if (R.Type == "AudioEmitter")
            O["sounds"] = R.Sounds;
        O["import"] = R.Import;
        Records.push_back(O);
    }
    J["records"] = Records;
    J["warnings"] = F.Warnings;
    return J;
}

void musiccmd_PrintText(const musiccmd_file& F)
{
    for (const musiccmd_record& R : F.Records)
    {
        // A const reference, on which [] does not add a missing key but requires it to exist. The
        // names used below must therefore be ones musiccmd_Import writes.
        const nlohmann::ordered_json& I = R.Import;
        if (R.Type != "MusicLogic")
        {
            // The placed audio: the import's fields on one line, then the keys.
            std::printf("%s %s: %s\n", R.Type.c_str(), level_GuidText(R.Guid).c_str(), I.dump().c_str());
            // Only the last element of the key's JSON form is printed, its value; the key's text
            // already stands before the equals sign.
            for (const level_fixture_field& K : R.Keys)
                std::printf("    %s = %s\n", K.Text.c_str(), level_AIKeyToJson(K).back().dump().c_str());
            continue;
        }
        std::printf("music logic %s \"%s\": default %s, track \"%s\", suite \"%s\"\n", level_GuidText(R.Guid).c_str(),
                    I["name"].get<std::string>().c_str(), I["defaultStateIs"].get<std::string>().c_str(),
                    I["defaultTrack"].get<std::string>().c_str(), I["defaultSuite"].get<std::string>().c_str());
        std::printf("    silence %g to %g s, fade %g s, thresholds %g to %g, stinger after %g s\n",
                    I["minSilenceTime"].get<double>(), I["maxSilenceTime"].get<double>(),
                    I["volumeFadeTime"].get<double>(), I["minCombatThreshold"].get<double>(),
                    I["maxCombatThreshold"].get<double>(), I["minCombatTimeForStinger"].get<double>());
        for (const auto& P : I["packages"])
            std::printf("    package \"%s\"\n", P.get<std::string>().c_str());
        for (const auto& T : I["threats"])
            std::printf("    threat %g for \"%s\" (creature type %d)\n", T["threat"].get<double>(),
                        T["creature"].get<std::string>().c_str(), T["creatureType"].get<int>());
        for (const level_fixture_field& K : R.Keys)
            std::printf("    %s = %s\n", K.Text.c_str(), level_AIKeyToJson(K).back().dump().c_str());
    }
}

int musiccmd_Dump(int argc, char** argv)
{
    bool bJson = false;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("music", "dump");
    // The flag check has passed, so the file is the last argument with or without --json.
    const char* pPath = argv[argc - 1];
    if (!tool_CheckInput("music", pPath))
        return 1;
    const musiccmd_file F = musiccmd_Read(pPath);
    if (!F.Refusal.empty())
    {
        std::fprintf(stderr, "dumkin-data music: %s: the game's reader refuses it: %s\n", pPath, F.Refusal.c_str());
        return 1;
    }
    // Warnings go to stderr, which keeps stdout pure JSON for a pipe or a file; the JSON carries
    // them a second time in its "warnings" list.
    for (const std::string& W : F.Warnings)
        std::fprintf(stderr, "dumkin-data music: %s: warning: %s\n", pPath, tool_LogReason(W).c_str());
    // Strings from the file need not be valid UTF-8, and by default the JSON library throws on
    // such bytes when writing. The replace handler puts a replacement character there instead, so
    // the dump is still printed.
    if (bJson)
        std::printf("%s\n", musiccmd_Json(F).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    else
        musiccmd_PrintText(F);
    return 0;
}

// The import's verdict alone: a warning per line it logged (a value held
// within its range, a count past its keys, a package name refused), exit 1
// when the file cannot be read or holds no such record.
int musiccmd_Check(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-')
        return tool_Usage("music", "check");
    const char* pPath = argv[0];
    if (!tool_CheckInput("music", pPath))
        return 1;
    const musiccmd_file F = musiccmd_Read(pPath);
    // Printed before the refusal is looked at, so a refused file still shows what the import
    // logged. Warnings alone leave the exit code at 0.
    for (const std::string& W : F.Warnings)
        std::printf("%s: the game's reader warns: %s\n", pPath, tool_LogReason(W).c_str());
    if (!F.Refusal.empty())
    {
        std::printf("%s: the game's reader refuses it: %s\n", pPath, F.Refusal.c_str());
        return 1;
    }
    std::printf("%s: the game's reader accepts it: %zu records\n", pPath, F.Records.size());
    return 0;
}

// Gathers the whole layer in memory and writes it only if no step set Error. The first error ends
// the loops and is the one reported, so a bad record 3 means that records 0 to 2 are not written
// either.
int musiccmd_Build(int argc, char** argv)
{
    if (argc != 2 || argv[0][0] == '-')
        return tool_Usage("music", "build");
    nlohmann::ordered_json J;
    if (!tool_ReadJsonFile("music", argv[0], J))
        return 1;
    std::string Error;
    level_fixture_layer Layer;
    Layer.Name = "Music";
    // The object test comes first because a list or a plain value at the top has no "records" to
    // look up.
    if (!J.is_object() || !J.contains("records") || !J["records"].is_array())
        Error = "the JSON needs a \"records\" list";
    for (size_t r = 0; Error.empty() && r < J["records"].size(); r++)
    {
        const nlohmann::ordered_json& R = J["records"][r];
        level_fixture_object O;
        // A record without a "type" is taken as music logic; one with a "type" has this replaced
        // below.
        O.Type = "MusicLogic";
        if (R.is_object() && R.contains("type"))
        {
            // A type that is not a string becomes empty text, which matches no table name and so
            // ends in the error below. Unlike in musiccmd_Read, the letter case must match here.
            O.Type = R["type"].is_string() ? R["type"].get<std::string>() : std::string();
            bool bKnown = false;
            for (const char* p : s_MusicCmdTypes)
                bKnown = bKnown || O.Type == p;
            if (!bKnown)
                Error = "record " + std::to_string(r) + " has a \"type\" the command does not know";
        }
        // Leaves before the GUID check, which would otherwise overwrite the message about the
        // type.
        if (!Error.empty())
            break;
        // The tests run left to right, so a record that is no object stops at the first one and is
        // reported as lacking its GUID; the "keys" test is reached only with an object in hand.
        if (!R.is_object() || !R.contains("guid") || !level_ParseGuidJson(R["guid"], O.Guid))
            Error = "record " + std::to_string(r) + " needs a \"guid\"";
        else if (!R.contains("keys") || !R["keys"].is_array())
            Error = "record " + std::to_string(r) + " needs a \"keys\" list";
        for (size_t k = 0; Error.empty() && k < R["keys"].size(); k++)
        {
            level_fixture_field F;
            // Fields are added in the list's order, which becomes their order in the export. A key
            // that cannot be converted leaves its message in Error, and that ends this loop and
            // the outer one.
            if (level_AIKeyFromJson(R["keys"][k], F, Error))
                O.Fields.push_back(F);
        }
        // An emitter's sounds: its "SoundList" block, written even when empty.
        if (Error.empty() && O.Type == "AudioEmitter")
        {
            level_fixture_table Sounds;
            Sounds.Name = "SoundList";
            // A missing "sounds" list gives an empty block. An entry that is not a string becomes
            // an empty name instead of being dropped, so the entries after it keep their
            // positions.
            if (R.contains("sounds") && R["sounds"].is_array())
                for (const auto& S : R["sounds"])
                    Sounds.Records.push_back({level_FieldString("DescriptorName", S.is_string() ? S.get<std::string>() : "")});
            O.Tables.push_back(Sounds);
        }
        Layer.Objects.push_back(O);
    }
    // The write is tried only with a clean layer; its own failure joins the same error path, where
    // the line starts with the input file and the text names the output.
    if (Error.empty() && !level_WriteExport(argv[1], Layer))
        Error = std::string("cannot write ") + argv[1];
    if (!Error.empty())
    {
        std::fprintf(stderr, "dumkin-data music: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    return 0;
}

// The handlers get only what follows the two command words: for "music check X.export", argc is 1
// and argv[0] is the path. The usage text here and the argument tests in each handler must be
// changed together.
tool_command s_MusicDump("music", "dump", "[--json] FILE.export",
                         "lists the music logic, music and ambient trigger, ambient manager and audio emitter records "
                         "of a layer as the game's import takes them (JSON with --json)",
                         musiccmd_Dump);
tool_command s_MusicCheck("music", "check", "FILE.export",
                          "runs the game's import on the music and placed-audio records of a layer and prints its "
                          "verdict: a warning for each value it held within its range, count it read no further "
                          "than its keys and name it refused (exit 1 when it reads none)",
                          musiccmd_Check);
tool_command s_MusicBuild("music", "build", "IN.json OUT.export",
                          "writes a layer export of music and placed-audio records from their JSON form",
                          musiccmd_Build);
} // namespace

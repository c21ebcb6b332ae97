// dumkin-data cinema: the cinema objects (type "Cinema") of a layer's
// ".export" file. "dump" runs the game's own import of each cinema (its
// warnings go to stderr), then walks the same records for the keys each
// holds and lists the shots, sync points, actions by kind with their keys by
// name, the participants and the two transitions (text, or JSON with
// --json); "check" prints the import's verdict and lines. "build" writes
// the cinemas of the dump's JSON form (dump then
// build gives the same bytes for a file it wrote); every action key is
// checked against what its kind reads.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Cinematics/CinemaAction.h"
#include "Support/Story/Cinematics/CinemaEnv.h"
#include "level_cinema.h"
#include "q_plus.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_field_key.h"
#include "tool_level_refs.h"
#include "tool_log.h"

namespace
{
// One cinema as the two passes of cincmd_Read leave it. The game's import gives the GUID, the name
// and the four counts; the second walk over the records fills the rest of Desc and uses the counts
// to know where each section ends.
struct cincmd_cinema
{
    // Stays 0 when the record has no "GUID" string.
    u64 Guid = 0;
    level_cinema_desc Desc;
    // What the game's import took: the counts of the lists and whether the transitions were read.
    s32 Shots = 0, SyncPoints = 0, Actions = 0, Participants = 0;
};

// What cincmd_Read returns. An empty Refusal means the file was accepted. Warnings can be filled
// whether or not the file is refused, so both callers print them before they look at Refusal.
// Cinemas are in file order, which the second pass relies on.
struct cincmd_file
{
    std::string Refusal;
    std::vector<cincmd_cinema> Cinemas;
    std::vector<std::string> Warnings;
};

// Gathers the hex digits of a text into a number and skips every other character, so separators
// and brackets do not matter: "1A:2f" gives 0x1A2F. Null or empty text gives 0, and with more than
// 16 digits the first ones are shifted out at the top.
u64 cincmd_GuidText(const char* p)
{
    u64 G = 0;
    for (; p && *p; p++)
    {
        const char c = *p;
        const s32 d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (d >= 0)
            G = (G << 4) | static_cast<u64>(d);
    }
    return G;
}

// One raw field: its name without the "Action%d\" (or "Shot%d\" ...) prefix, its letters and value.
bool cincmd_Value(bin_in& In, s32 f, std::string& Name, std::string& Letters, level_cinema_value& V)
{
    // The field text has the form name, colon, type letters: "Action3\Duration:f" ends as Name
    // "Duration" and Letters "f". The last colon is the one that splits, so a colon inside the
    // name stays in the name.
    const std::string Text = In.GetFieldText(f);
    const size_t Colon = Text.rfind(':');
    if (Colon == std::string::npos)
        return false;
    Letters = Text.substr(Colon + 1);
    // Setting bit 0x20 turns ASCII capitals into small letters, so the comparisons below need only
    // one case.
    for (char& c : Letters)
        c = static_cast<char>(c | 0x20);
    Name = Text.substr(0, Colon);
    const size_t Slash = Name.rfind('\\');
    if (Slash != std::string::npos)
        Name = Name.substr(Slash + 1);
    const u8* p = In.GetFieldData(f);
    const s32 Size = In.GetFieldSize(f);
    // Takes the word's bits as a float, without converting its value; memcpy does this without
    // breaking the aliasing rules.
    auto Float = [](u32 w) {
        f32 v;
        std::memcpy(&v, &w, 4);
        return static_cast<f64>(v);
    };
    // One word is kept in both readings, whatever the letter says, and the caller picks the member
    // that suits the key. The word 0x3F800000 gives Int 1065353216 and Float 1, so reading the
    // wrong member gives a meaningless number and not a rounded one.
    if ((Letters == "d" || Letters == "f") && Size >= 4)
    {
        V.Int = static_cast<s32>(tool_FieldWord(p));
        V.Float = Float(tool_FieldWord(p));
        return true;
    }
    // The first word is the high half: words 1 and 2 give 0x0000000100000002.
    if (Letters == "g" && Size >= 8)
    {
        V.Guid = (static_cast<u64>(tool_FieldWord(p)) << 32) | tool_FieldWord(p + 4);
        return true;
    }
    if (Letters == "s")
    {
        // The text ends at the first zero byte or at the field's size, whichever comes first, so a
        // field without a terminator is not read past its end.
        s32 n = 0;
        while (n < Size && p[n])
            n++;
        V.Text.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
        return true;
    }
    if (Letters == "fff" && Size >= 12)
    {
        for (int i = 0; i < 3; i++)
            V.Vec[i] = Float(tool_FieldWord(p + 4 * i));
        return true;
    }
    if (Letters == "dddd" && Size >= 16)
    {
        for (int i = 0; i < 4; i++)
            V.Color[i] = static_cast<s32>(tool_FieldWord(p + 4 * i));
        return true;
    }
    // Other letters, or a field too short for its letters, end here. V then keeps its defaults,
    // and the callers pass over the field.
    return false;
}

// An action's line into A (its kind's keys; the common ones into the members).
void cincmd_Action(bin_in& In, level_cinema_action& A, bool bSlot, std::vector<std::string>& Warnings)
{
    // Only Keys is emptied. The other members keep what the caller put there when the record has
    // no field for them, which is how A.Type can be set before this call. bSlot is true for a
    // numbered action and false for the two transitions.
    A.Keys.clear();
    for (s32 f = 0; f < In.GetFieldCount(); f++)
    {
        std::string Name, Letters;
        level_cinema_value V;
        if (!cincmd_Value(In, f, Name, Letters, V))
            continue;
        // For a transition, "Name" and "Type" do not match here; they fall through to the key
        // check at the end, so the caller's A.Name and A.Type stay as they are.
        if (bSlot && Name == "Name")
            A.Name = V.Text;
        else if (bSlot && Name == "Type")
            A.Type = V.Int;
        else if (Name == "Shot")
            A.Shot = V.Int;
        else if (Name == "Offset")
            A.Offset = V.Float;
        else if (Name == "Duration")
            A.Duration = V.Float;
        else if (Name == "SyncPoint")
            A.SyncPoint = V.Int;
        else if (Name == "FinishShot")
            A.FinishShot = V.Int != 0;
        else if (Name == "DefaultLength")
            A.DefaultLength = V.Float;
        else
        {
            // Name and letters must both match a key of the kind: a key with the right name but
            // other letters counts as unknown. A.Type must be final by now, since it selects the
            // list of keys.
            bool bKnown = false;
            for (const level_cinema_key& K : level_CinemaKindKeys(A.Type))
                bKnown = bKnown || (Name == K.pName && Letters == K.pLetters);
            // A slot of no kind: the game's own line says its keys are not read.
            if (bKnown)
                A.Keys[Name] = V;
            else if (A.Type >= CINEMA_ACTION_AI && A.Type < CINEMA_ACTION_TYPE_COUNT)
                Warnings.push_back("action \"" + A.Name + "\" of type " + std::to_string(A.Type) + ": key \"" +
                                   Name + ":" + Letters + "\" is not one its kind reads: left out");
        }
    }
}

// Reads the file twice. The first pass lets the game's own import take each cinema and notes its
// counts and log lines; the second walks the same records for the values, with those counts as
// loop limits. Between the two, the level check adds its lines. A refusal returns before the
// second pass, so the cinemas of a refused file hold no more than their GUID, name and counts.
cincmd_file cincmd_Read(const char* pPath)
{
    cincmd_file F;
    // The object manager is global, so it is restarted before each read, and the cinema behaviour
    // is installed before the first object of that type is created.
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    cinema_InstallBehaviour();
    // The game's import: each cinema record, with what it took.
    {
        // The capture lasts as long as this block, so its text has to be split into warnings
        // before the block closes. The level check further down runs outside it.
        tool_log_capture Log;
        bin_in In;
        if (!In.OpenFile(pPath))
        {
            F.Refusal = "it is no binary field file";
            return F;
        }
        while (In.ReadHeader())
        {
            // Header names are compared without regard to case, and headers of other types are
            // passed over.
            if (!In.GetHeaderName() || q_stricmp(In.GetHeaderName(), "Cinema") != 0)
                continue;
            const s32 Records = In.GetHeaderValue();
            // Ends at the header's record count or at the first record that cannot be read,
            // whichever comes first.
            for (s32 r = 0; r < Records && In.ReadFields(); r++)
            {
                cincmd_cinema C;
                char Text[BININ_STRING_SIZE] = {};
                if (In.GetString("GUID", Text, sizeof(Text)))
                    C.Guid = cincmd_GuidText(Text);
                cinema* p = cinema::Lock(g_ObjMgr.CreateObject(CINEMA_TYPE, 0));
                if (!p)
                    break;
                p->OnImport(In);
                // Everything needed is copied out of the object here, because it is destroyed a
                // few lines below and p must not be used after that.
                C.Shots = p->GetShotCount();
                C.SyncPoints = static_cast<s32>(p->m_SyncPoints.size());
                C.Actions = p->GetActionCount();
                C.Participants = static_cast<s32>(p->m_Participants.size());
                C.Desc.Name = p->GetName();
                g_ObjMgr.DestroyObject(p->GetGuid());
                F.Cinemas.push_back(C);
            }
            // Only the first Cinema header is imported. The second pass stops at the same one,
            // which keeps its records in step with F.Cinemas.
            break;
        }
        // A read past the end of the file costs the level loader the whole
        // layer: the file is refused as it would be.
        if (In.IsCutShort())
            F.Refusal = std::string("it is cut short: ") + In.GetLastError();
        In.CloseFile();
        size_t At = 0;
        const std::string& Lines = Log.Text();
        while (At < Lines.size())
        {
            size_t End = Lines.find('\n', At);
            if (End == std::string::npos)
                End = Lines.size();
            // Drops empty lines and those that start with the 21 characters of the object
            // manager's resizing message, which say nothing about the file.
            if (End > At && Lines.compare(At, 21, "Resizing Num Objects ") != 0)
                F.Warnings.push_back(Lines.substr(At, End - At));
            At = End + 1;
        }
    }
    // A file that is cut short returns here even if some cinemas were imported, so that reason
    // comes before the one for an empty list.
    if (!F.Refusal.empty())
        return F;
    if (F.Cinemas.empty())
    {
        F.Refusal = "it holds no Cinema record";
        return F;
    }
    // The game's checks at level load of the level the file belongs to: the
    // lines about this file's cinemas (participants the level lacks).
    std::vector<std::string> References;
    // The check reports on more than this file, so only lines that begin with the import's prefix
    // and the name of one of these cinemas are kept. Desc.Name is still the name the imported
    // object gave.
    toolrefs_CheckGlobals(pPath, 0, "", References);
    for (const std::string& R : References)
        for (const cincmd_cinema& C : F.Cinemas)
            if (R.rfind("cinema::OnImport: \"" + C.Desc.Name + "\":", 0) == 0)
            {
                // One match is enough: without the break, two cinemas of the same name would add
                // the line twice.
                F.Warnings.push_back(R);
                break;
            }
    // The same records again, for the keys each holds.
    bin_in In;
    if (!In.OpenFile(pPath))
        return F;
    // Moves to the first Cinema header again, the one the import stopped at, so that the first
    // record read below belongs to F.Cinemas[0].
    while (In.ReadHeader())
        if (In.GetHeaderName() && q_stricmp(In.GetHeaderName(), "Cinema") == 0)
            break;
    for (cincmd_cinema& C : F.Cinemas)
    {
        level_cinema_desc& D = C.Desc;
        if (!In.ReadFields())
            break;
        for (s32 f = 0; f < In.GetFieldCount(); f++)
        {
            std::string Name, Letters;
            level_cinema_value V;
            if (!cincmd_Value(In, f, Name, Letters, V))
                continue;
            // Flag keys are tested before the named ones and stored under their own name, so
            // D.Flags holds only flags that are present in the record.
            bool bFlag = false;
            for (const std::string& K : level_CinemaFlagKeys())
                bFlag = bFlag || K == Name;
            if (bFlag)
                D.Flags[Name] = V.Int;
            else if (Name == "ObjName")
                D.Name = V.Text;
            else if (Name == "Time")
                D.Time = V.Float;
            else if (Name == "Duration")
                D.Duration = V.Float;
            else if (Name == "InitialShot")
                D.InitialShot = V.Int;
        }
        // Each shot, sync point and action has a header of its own with one record of fields, so a
        // step is a header and then its fields. Participants differ: they share one header.
        auto Next = [&In]() { return In.ReadHeader() && In.ReadFields(); };
        // The import's count marks the end of the section. With C.Shots 2, two headers are taken
        // here and the next one read is the first sync point's; one step too many or too few would
        // shift everything after it.
        for (s32 i = 0; i < C.Shots && Next(); i++)
        {
            level_cinema_shot S;
            for (s32 f = 0; f < In.GetFieldCount(); f++)
            {
                std::string Name, Letters;
                level_cinema_value V;
                if (!cincmd_Value(In, f, Name, Letters, V))
                    continue;
                if (Name == "Name")
                    S.Name = V.Text;
                else if (Name == "NextShot")
                    S.NextShot = V.Int;
                else if (Name == "SkipShot")
                    S.SkipShot = V.Int;
                else if (Name == "MaxTime")
                    S.MaxTime = V.Float;
                else if (Name == "Time")
                    S.Time = V.Float;
            }
            D.Shots.push_back(S);
        }
        // Keys the record lacks leave the member at its default, here as for the shots.
        for (s32 j = 0; j < C.SyncPoints && Next(); j++)
        {
            level_cinema_sync S;
            for (s32 f = 0; f < In.GetFieldCount(); f++)
            {
                std::string Name, Letters;
                level_cinema_value V;
                if (!cincmd_Value(In, f, Name, Letters, V))
                    continue;
                if (Name == "Name")
                    S.Name = V.Text;
                else if (Name == "Type")
                    S.Type = V.Int;
                else if (Name == "Action")
                    S.Action = V.Int;
                else if (Name == "Offset")
                    S.Offset = V.Float;
                else if (Name == "Shot")
                    S.Shot = V.Int;
                else if (Name == "FromEnd")
                    S.FromEnd = V.Int != 0;
                else if (Name == "AbsoluteTimeStart")
                    S.AbsoluteTimeStart = V.Float;
            }
            D.SyncPoints.push_back(S);
        }
        for (s32 k = 0; k < C.Actions && Next(); k++)
        {
            level_cinema_action A;
            // The slot's type first: the kind decides which keys are its own.
            In.GetS32(qfs("Action%d\\Type", static_cast<int>(k)), A.Type);
            cincmd_Action(In, A, true, F.Warnings);
            D.Actions.push_back(A);
        }
        // With no participants no header is read, so the next one is left for the "Action-1" test
        // below. Reading it here regardless would swallow the intro.
        if (C.Participants > 0 && In.ReadHeader())
            for (s32 p = 0; p < C.Participants && In.ReadFields(); p++)
            {
                u64 G = 0;
                // A record without "PGuid" adds nothing, so the list can be shorter than
                // C.Participants.
                if (In.GetGuid("PGuid", G))
                    D.Participants.push_back(G);
            }
        // Both transitions start from the defaults and keep them if their records are absent. The
        // outro is looked for only after the intro was read, so without "Action-1" both stay at
        // the defaults.
        D.Intro = level_CinemaTransition();
        D.Outro = level_CinemaTransition();
        if (In.ReadHeader() && In.GetHeaderName() && q_strcmp(In.GetHeaderName(), "Action-1") == 0 && In.ReadFields())
        {
            cincmd_Action(In, D.Intro, false, F.Warnings);
            if (In.ReadHeader() && In.GetHeaderName() && q_strcmp(In.GetHeaderName(), "Action-2") == 0 &&
                In.ReadFields())
                cincmd_Action(In, D.Outro, false, F.Warnings);
        }
    }
    return F;
}

// Prints the common members on one line, then the keys of the action's kind. The same function
// serves the actions and both transitions; pWhat is the word at the start of the line.
void cincmd_PrintAction(const level_cinema_action& A, const char* pWhat)
{
    std::printf("  %s \"%s\": type %d \"%s\", shot %d, sync point %d, offset %g, duration %g%s\n", pWhat,
                A.Name.c_str(), A.Type, cinema::GetActionTypeName(A.Type), A.Shot, A.SyncPoint, A.Offset,
                A.Duration, A.FinishShot ? ", finishes its shot" : "");
    // Wraps the action in a throwaway cinema and converts it to JSON, so the keys appear here
    // exactly as in the --json form and need no formatting of their own.
    const nlohmann::ordered_json J = level_CinemaToJson(0, level_cinema_desc{"", {}, 0, 0, 0, {}, {}, {A}, {}, {}, {}});
    for (auto It = J["actions"][0]["keys"].begin(); It != J["actions"][0]["keys"].end(); ++It)
        std::printf("    %s = %s\n", It.key().c_str(), It.value().dump().c_str());
}

int cincmd_Dump(int argc, char** argv)
{
    bool bJson = false;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("cinema", "dump");
    const char* pPath = argv[argc - 1];
    if (!tool_CheckInput("cinema", pPath))
        return 1;
    const cincmd_file F = cincmd_Read(pPath);
    // Warnings go to the error stream, also for a refused file, so standard output carries only
    // the dump and can be redirected as JSON.
    for (const std::string& W : F.Warnings)
        std::fprintf(stderr, "dumkin-data cinema: %s: warning: %s\n", pPath, W.c_str());
    if (!F.Refusal.empty())
    {
        std::fprintf(stderr, "dumkin-data cinema: %s: the game's reader refuses it: %s\n", pPath, F.Refusal.c_str());
        return 1;
    }
    if (bJson)
    {
        nlohmann::ordered_json J;
        J["cinemas"] = nlohmann::ordered_json::array();
        for (const cincmd_cinema& C : F.Cinemas)
            J["cinemas"].push_back(level_CinemaToJson(C.Guid, C.Desc));
        // The replace handler puts a substitute character where a name is not valid UTF-8; with
        // the library's default, such a name would throw.
        std::printf("%s\n", J.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return 0;
    }
    for (const cincmd_cinema& C : F.Cinemas)
    {
        const level_cinema_desc& D = C.Desc;
        // The list sizes are those of the records the second pass read, not the counts taken from
        // the import.
        std::printf("cinema %s \"%s\": %zu shots, %zu sync points, %zu actions, %zu participants, duration %g\n",
                    level_GuidText(C.Guid).c_str(), D.Name.c_str(), D.Shots.size(), D.SyncPoints.size(),
                    D.Actions.size(), D.Participants.size(), D.Duration);
        for (const auto& Flag : D.Flags)
            std::printf("  flag %s = %d\n", Flag.first.c_str(), Flag.second);
        for (size_t i = 0; i < D.Shots.size(); i++)
            std::printf("  shot %zu \"%s\": next %d, starts at %g\n", i, D.Shots[i].Name.c_str(), D.Shots[i].NextShot,
                        D.Shots[i].Time);
        for (size_t j = 0; j < D.SyncPoints.size(); j++)
        {
            const level_cinema_sync& S = D.SyncPoints[j];
            // A time sync point counts from its shot's start, another from its action's start (or end).
            if (S.Type == 0)
                std::printf("  sync point %zu \"%s\": type 0, offset %g into shot %d\n", j, S.Name.c_str(), S.Offset,
                            S.Shot);
            else
                std::printf("  sync point %zu \"%s\": type %d, offset %g from action %d's %s, in shot %d\n", j,
                            S.Name.c_str(), S.Type, S.Offset, S.Action, S.FromEnd ? "end" : "start", S.Shot);
        }
        for (const level_cinema_action& A : D.Actions)
            cincmd_PrintAction(A, "action");
        for (u64 G : D.Participants)
            std::printf("  participant %s\n", level_GuidText(G).c_str());
        cincmd_PrintAction(D.Intro, "intro");
        cincmd_PrintAction(D.Outro, "outro");
    }
    return 0;
}

// Here the warnings and the verdict are the result, so they go to standard output. The exit code
// follows the refusal alone: a file with warnings that is still accepted gives 0.
int cincmd_Check(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-')
        return tool_Usage("cinema", "check");
    const char* pPath = argv[0];
    if (!tool_CheckInput("cinema", pPath))
        return 1;
    const cincmd_file F = cincmd_Read(pPath);
    for (const std::string& W : F.Warnings)
        std::printf("%s: the game's reader warns: %s\n", pPath, W.c_str());
    if (!F.Refusal.empty())
    {
        std::printf("%s: the game's reader refuses it: %s\n", pPath, F.Refusal.c_str());
        return 1;
    }
    std::printf("%s: the game's reader accepts it: %zu cinemas\n", pPath, F.Cinemas.size());
    return 0;
}

// Converts every cinema of the list before anything is written, so an error in any of them leaves
// the output file untouched.
int cincmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("cinema", "build");
    nlohmann::ordered_json J;
    if (!tool_ReadJsonFile("cinema", argv[0], J))
        return 1;
    // The list must be there and be an array, but it may be empty.
    if (!J.is_object() || !J.contains("cinemas") || !J["cinemas"].is_array())
    {
        std::fprintf(stderr, "dumkin-data cinema: %s: needs a \"cinemas\" list\n", argv[0]);
        return 1;
    }
    level_fixture_layer Layer;
    for (const auto& C : J["cinemas"])
    {
        u64 Guid = 0;
        level_cinema_desc D;
        std::string Error;
        if (!level_CinemaFromJson(C, Guid, D, Error))
        {
            std::fprintf(stderr, "dumkin-data cinema: %s: %s\n", argv[0], Error.c_str());
            return 1;
        }
        // Objects are added in the order of the JSON list.
        Layer.Objects.push_back(level_Cinema(Guid, D));
    }
    if (!level_WriteExport(argv[1], Layer))
    {
        std::fprintf(stderr, "dumkin-data: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Nothing else in the file refers to cincmd_Dump: constructing this object is what hands it, with
// its names and help text, to the tool. The same goes for the two objects below.
tool_command s_CinemaDump("cinema", "dump", "[--json] FILE.export",
                          "the cinemas of a layer file: shots, sync points, actions, participants, transitions",
                          cincmd_Dump);
tool_command s_CinemaCheck("cinema", "check", "FILE.export",
                           "prints the game's verdict on the cinemas of a layer file (each line its import logs)",
                           cincmd_Check);
tool_command s_CinemaBuild("cinema", "build", "IN.json OUT.export", "writes the cinemas of a dump's JSON form",
                           cincmd_Build);
} // namespace

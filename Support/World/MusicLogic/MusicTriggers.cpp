// The music and ambient audio triggers: the crossing test, the blocks (the
// music trigger's volume step and action through the music logic, the
// ambient trigger's switch and volume change through the ambient audio
// manager), the level data, editor properties and the debug box.
#include "Support/World/MusicLogic/MusicTriggers.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/MusicLogic/AmbientAudioMgr.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/World/MusicLogic/PlacedAudio.h"
#include "q_context.h"
#include "q_matrix.h"
#include "q_plus.h"

#include <cstring>

namespace
{
// A block's number is its index here and in m_Block. The names also form level-data keys and the
// property prefix, so renaming one orphans the values saved under it.
const char* const s_MusicBlockNames[2] = {"RedToGreen", "GreenToRed"};
// The index of a name is the stored ActionType, so the order must agree with the MUSIC_ACTION_
// values that DoBlock tests. New names belong at the end: callers pass how many leading names they
// accept, and levels hold the plain number.
const char* const s_MusicActionNames[7] = {"SWITCH_TO_TRACK",   "SWITCH_TO_SUITE",   "INCREASE_INTENSITY",
                                           "DECREASE_INTENSITY", "SET_INTENSITY",     "SET_DEFAULT_STATE",
                                           "SET_VOLUME"};
// Indexed by the stored SwitchType, so the order has to follow the SWITCH_ values and the numbers
// already saved in levels.
const char* const s_MusicSwitchNames[4] = {"SWITCH_NORMAL", "SWITCH_AT_BREAK", "SWITCH_WITH_VOLUME_FADE",
                                           "SWITCH_IMMEDIATE"};

// The music triggers' shared lists, filled by the first trigger that finds
// them empty and freed with the last one.
struct music_trigger_shared
{
    // Holds the first six action names only; SET_VOLUME is left out because the music trigger has
    // no action for it.
    qarray<qstring> ActionTypes;
    qarray<qstring> SwitchTypes;
    // One list per block, as the two blocks may name different suites and so need different track
    // choices at the same time.
    qarray<qstring> Tracks[2];
    // Number of music triggers alive; ambient triggers are not counted and do not use these lists.
    s32 Live = 0;
};
// The function-local static is built on the first call, so a trigger constructed during static
// initialization still finds it ready.
music_trigger_shared& musictrigger_Shared()
{
    static music_trigger_shared s_Shared;
    return s_Shared;
}
void musictrigger_FillLists()
{
    music_trigger_shared& S = musictrigger_Shared();
    // Each list is tested on its own and filled only when empty, so repeated calls from the
    // constructor and from Init append no duplicates.
    if (S.ActionTypes.GetCount() == 0)
        for (s32 i = 0; i < 6; i++)
            S.ActionTypes.Append(qstring(s_MusicActionNames[i]));
    if (S.SwitchTypes.GetCount() == 0)
        for (const char* p : s_MusicSwitchNames)
            S.SwitchTypes.Append(qstring(p));
}

// The fields of a block as level-data keys and properties.
enum musictrig_field
{
    // The values from here to MTF_LOOPS index s_Prefix in musictrig_Key. Keep them in that table's
    // order, and keep the two fields without a prefix entry after them.
    MTF_ACTION,
    MTF_SWITCH,
    MTF_SUITE,
    MTF_TRACK,
    MTF_USE_DEFAULT,
    MTF_INTENSITY,
    MTF_FADE_OUT,
    MTF_FADE_IN,
    MTF_LOOPS,
    MTF_DEFAULT_STATE,
    MTF_TARGET_VOLUME,
};

// The level-data key of a field in a block ("SwitchTypeRedToGreen", "RedToGreenDefaultState" ...).
qstring musictrig_Key(musictrig_field F, s32 Block)
{
    static const char* const s_Prefix[] = {"TriggerActionType", "SwitchType",     "Suite",     "Track",
                                           "UseAsDefault",      "DesiredIntensity", "FadeOutTime", "FadeInTime",
                                           "MaxLoopCount"};
    const char* pBlock = s_MusicBlockNames[Block];
    // These two keys put the block name first and have no entry in s_Prefix, so they must return
    // before the table is indexed.
    if (F == MTF_DEFAULT_STATE)
        return qstring(qfs("%sDefaultState", pBlock).Get());
    if (F == MTF_TARGET_VOLUME)
        return qstring(qfs("%sTargetVolume", pBlock).Get());
    // For example, MTF_SWITCH in block 0 takes s_Prefix[1] and gives "SwitchTypeRedToGreen".
    return qstring(qfs("%s%s", s_Prefix[F], pBlock).Get());
}

// Export order: each block's keys; the ambient trigger adds the target
// volume, after the default state in RedToGreen and before it in GreenToRed.
const musictrig_field s_MusicKeys[] = {MTF_ACTION,    MTF_SWITCH,  MTF_SUITE, MTF_TRACK, MTF_USE_DEFAULT,
                                       MTF_INTENSITY, MTF_FADE_OUT, MTF_FADE_IN, MTF_LOOPS, MTF_DEFAULT_STATE};
// One row per block, indexed by block number. OnExport walks all 11 entries of a row, against 10
// in s_MusicKeys, so a change in length must be matched there.
const musictrig_field s_AmbientKeys[2][11] = {
    {MTF_ACTION, MTF_SWITCH, MTF_SUITE, MTF_TRACK, MTF_USE_DEFAULT, MTF_INTENSITY, MTF_FADE_OUT, MTF_FADE_IN, MTF_LOOPS,
     MTF_DEFAULT_STATE, MTF_TARGET_VOLUME},
    {MTF_ACTION, MTF_SWITCH, MTF_SUITE, MTF_TRACK, MTF_USE_DEFAULT, MTF_INTENSITY, MTF_FADE_OUT, MTF_FADE_IN, MTF_LOOPS,
     MTF_TARGET_VOLUME, MTF_DEFAULT_STATE},
};

// The property names of a block's fields after "RedToGreen\" (or none).
struct musictrig_prop
{
    const char* pName;
    musictrig_field Field;
};
// SetProperty and GetProperty both look fields up here with a case-sensitive comparison, so each
// text must equal the one EnumerateProperties builds its path from.
const musictrig_prop s_MusicProps[] = {
    {"Use As New Default", MTF_USE_DEFAULT}, {"Switch Type", MTF_SWITCH},     {"Suite", MTF_SUITE},
    {"Track", MTF_TRACK},                    {"DefaultState", MTF_DEFAULT_STATE}, {"Intensity", MTF_INTENSITY},
    {"LoopCount", MTF_LOOPS},                {"FadeOutTime", MTF_FADE_OUT},    {"FadeInTime", MTF_FADE_IN},
    {"TargetVolume", MTF_TARGET_VOLUME},     {"Trigger Action Type", MTF_ACTION},
};

// Of an action-type name, its index among the first Known names; -1 when none.
s32 musictrig_ActionIndex(const char* pText, s32 Known)
{
    // Known hides the later names: "SET_VOLUME" has index 6, so it is found with Known 7 but gives
    // -1 with Known 6.
    for (s32 i = 0; i < Known; i++)
        if (std::strcmp(pText, s_MusicActionNames[i]) == 0)
            return i;
    return -1;
}

// Sets one field of a block from a query.
void musictrig_Apply(music_trigger_block& B, musictrig_field F, const prop_query& Q, s32 KnownActions)
{
    // Reads the member of Q.Data that belongs to the field and checks no type, so the query must
    // carry the kind EnumerateProperties announced: a number for the switch type, but text for the
    // action type.
    switch (F)
    {
    case MTF_USE_DEFAULT: B.UseAsDefault = Q.Data.Bool ? TRUE : FALSE; break;
    case MTF_SWITCH: B.SwitchType = Q.Data.Int; break;
    case MTF_SUITE: B.Suite = Q.Data.Text; break;
    case MTF_TRACK: B.Track = Q.Data.Text; break;
    case MTF_DEFAULT_STATE: B.DefaultState = Q.Data.Text; break;
    case MTF_INTENSITY: B.Intensity = Q.Data.Int; break;
    case MTF_LOOPS: B.LoopCount = Q.Data.Int; break;
    case MTF_FADE_OUT: B.FadeOutTime = Q.Data.Float; break;
    case MTF_FADE_IN: B.FadeInTime = Q.Data.Float; break;
    case MTF_TARGET_VOLUME: B.TargetVolume = Q.Data.Float; break;
    case MTF_ACTION:
    {
        // A name that is unknown, or not allowed for this caller, leaves the block's action as it
        // was.
        const s32 i = musictrig_ActionIndex(Q.Data.Text, KnownActions);
        if (i >= 0)
            B.ActionType = i;
        break;
    }
    }
}

// A name of a list at a stored index: outside the list, the empty name.
const char* musictrig_NameAt(const char* const* pNames, s32 Count, s32 Index)
{
    // Import keeps stored types that lie outside the lists, so the index has to be checked before
    // the table is read.
    return (Index >= 0 && Index < Count) ? pNames[Index] : "";
}
} // namespace

//------------------------------------------------------------------------------
// The shared part

audio_plane_trigger::audio_plane_trigger(qbool bAmbient)
    : SingleShot(FALSE), bIsCinematic(FALSE), Fired(FALSE), m_bAmbient(bAmbient)
{
    m_FlagsA |= OBJECT_FLAG_A_MARKER; // every trigger keeps its own name
}

audio_plane_trigger::~audio_plane_trigger() = default;

void audio_plane_trigger::OnInit()
{
    object::OnInit();
    // A fresh trigger starts at the origin with a size of 100 along each axis, and Init also gives
    // both blocks their starting values.
    Init(vector3(0, 0, 0), bbox(vector3(-50, -50, -50), vector3(50, 50, 50)));
}

// Nothing runs per tick. CheckPlayerCrossing is handed both positions of a step, so the trigger
// keeps no player position of its own.
void audio_plane_trigger::OnAdvanceLogic(f32) {}

void audio_plane_trigger::Init(const vector3& Position, const bbox& Box)
{
    // Only the extent of the box counts: a box from 0 to 100 gives the same size as one from -50
    // to 50, and Position alone places it.
    const vector3 Size = Box.Max - Box.Min;
    SetDimensions(Position, Size.x, Size.y, Size.z);
    // The ambient trigger lists neither action nor switch types as properties, so it does not need
    // the shared lists.
    if (!m_bAmbient)
        musictrigger_FillLists();
    // Clearing Fired also arms a single-shot trigger again.
    SingleShot = bIsCinematic = Fired = FALSE;
    for (music_trigger_block& B : m_Block)
    {
        // Assigning a new block first puts every field back to its default, so nothing of an
        // earlier setup survives. The texts below are prompts for the editor until a choice or an
        // import replaces them.
        B = music_trigger_block();
        B.Suite = "Choose a Suite";
        B.Track = "Choose a Track";
        B.DefaultState = "NONE SELECTED";
    }
}

void audio_plane_trigger::GetWorldToLocal(matrix4& M)
{
    GetRotationMatrix(M, TRUE);
    // The object's matrix leads from local to world space; its inverse brings a world point into
    // the frame where the trigger plane is z = 0.
    M.InvertAffine();
}

// The result is signed: positive on the green side and negative on the red side, the same
// convention CheckPlayerCrossing uses.
f32 audio_plane_trigger::GetPlaneDistance(const vector3& Point)
{
    matrix4 M;
    GetWorldToLocal(M);
    return M.Transform(Point).z;
}

void audio_plane_trigger::CheckPlayerCrossing(vector3 Previous, vector3 Current)
{
    // A cinematic trigger ignores the player's movement. RunBlock does not test this flag, so its
    // blocks can still be run directly.
    if (bIsCinematic)
        return;
    matrix4 M;
    GetWorldToLocal(M);
    // Both ends of the step go through the same matrix, so only the player's movement can change
    // the sign. Local x and y play no part in the test.
    const f32 z0 = M.Transform(Previous).z, z1 = M.Transform(Current).z;
    // Green is the side with positive local z. A step from z 2 to z -1 runs GreenToRed, one from
    // -1 to 3 runs RedToGreen, and a step that stays on one side runs nothing.
    if (z0 > 0.0f && z1 < 0.0f)
        DoGreenToRed();
    else if (z0 < 0.0f && z1 > 0.0f)
        DoRedToGreen();
}

void audio_plane_trigger::RunBlock(s32 Block)
{
    qcontext Scope(m_bAmbient ? "ambient_audio_trigger::RunBlock" : "music_trigger::RunBlock");
    // Fired is one flag for the whole trigger, so a single-shot trigger that ran RedToGreen will
    // not run GreenToRed later either. DoBlock sets the flag even when SingleShot is off, which
    // means switching SingleShot on after a run blocks the next one.
    if (Fired && SingleShot)
        return;
    placedaudio_Report("%s '%s' runs %s", m_bAmbient ? "ambient trigger" : "music trigger", GetName(),
                       s_MusicBlockNames[Block]);
    // The derived class decides what the block does; it must also set Fired, since nothing here
    // does.
    DoBlock(m_Block[Block]);
}

void audio_plane_trigger::OnExport(bin_out& Out)
{
    Out.AddS32("SingleShot", SingleShot ? 1 : 0);
    for (s32 b = 0; b < 2; b++)
    {
        const music_trigger_block& B = m_Block[b];
        // The ambient order differs between the blocks, while the music trigger uses one order for
        // both. Count must equal the length of the table chosen here.
        const musictrig_field* pKeys = m_bAmbient ? s_AmbientKeys[b] : s_MusicKeys;
        const s32 Count = m_bAmbient ? 11 : 10;
        for (s32 k = 0; k < Count; k++)
        {
            const qstring Key = musictrig_Key(pKeys[k], b);
            switch (pKeys[k])
            {
            // The types are written as plain numbers, so reordering the name tables or their enums
            // would change what saved levels mean.
            case MTF_ACTION: Out.AddS32(Key.Get(), B.ActionType); break;
            case MTF_SWITCH: Out.AddS32(Key.Get(), B.SwitchType); break;
            case MTF_SUITE: Out.AddString(Key.Get(), B.Suite.Get()); break;
            case MTF_TRACK: Out.AddString(Key.Get(), B.Track.Get()); break;
            case MTF_USE_DEFAULT: Out.AddS32(Key.Get(), B.UseAsDefault ? 1 : 0); break;
            case MTF_INTENSITY: Out.AddS32(Key.Get(), B.Intensity); break;
            case MTF_FADE_OUT: Out.AddF32(Key.Get(), B.FadeOutTime); break;
            case MTF_FADE_IN: Out.AddF32(Key.Get(), B.FadeInTime); break;
            case MTF_LOOPS: Out.AddS32(Key.Get(), B.LoopCount); break;
            case MTF_DEFAULT_STATE: Out.AddString(Key.Get(), B.DefaultState.Get()); break;
            case MTF_TARGET_VOLUME: Out.AddF32(Key.Get(), B.TargetVolume); break;
            }
        }
    }
    volume::OnExport(Out);
}

// The record's keys, read by name, then the volume's: "SingleShot" (d); per
// block ("RedToGreen", "GreenToRed") "TriggerActionType<block>",
// "SwitchType<block>", "DesiredIntensity<block>", "MaxLoopCount<block>",
// "UseAsDefault<block>" (d), "Suite<block>", "Track<block>",
// "<block>DefaultState" (s), "FadeOutTime<block>", "FadeInTime<block>" (f)
// and for the ambient trigger "<block>TargetVolume" (f). A missing action or
// switch type reads 0, a missing text the empty string; any other missing
// key leaves its field. Stored types outside their lists are kept as they
// are: a block runs no action for them.
void audio_plane_trigger::OnImport(bin_in& In)
{
    qcontext Scope(m_bAmbient ? "ambient_audio_trigger::OnImport" : "music_trigger::OnImport");
    // Scratch space shared by the text reads below; each result is copied into its field before
    // the next read overwrites it.
    char Text[BININ_STRING_SIZE];
    In.GetBool("SingleShot", SingleShot);
    for (s32 b = 0; b < 2; b++)
    {
        music_trigger_block& B = m_Block[b];
        // Returns a temporary string, so the pointer from Get() holds only until the end of the
        // statement that uses it.
        auto Key = [b](musictrig_field F) { return musictrig_Key(F, b); };
        // Reset before the read, so a missing key gives the first action, SWITCH_TO_TRACK, and not
        // the value of an earlier setup.
        B.ActionType = 0;
        In.GetS32(Key(MTF_ACTION).Get(), B.ActionType);
        B.SwitchType = 0;
        In.GetS32(Key(MTF_SWITCH).Get(), B.SwitchType);
        B.Suite = In.GetString(Key(MTF_SUITE).Get(), Text, sizeof(Text)) ? Text : "";
        B.Track = In.GetString(Key(MTF_TRACK).Get(), Text, sizeof(Text)) ? Text : "";
        B.DefaultState = In.GetString(Key(MTF_DEFAULT_STATE).Get(), Text, sizeof(Text)) ? Text : "";
        In.GetBool(Key(MTF_USE_DEFAULT).Get(), B.UseAsDefault);
        In.GetS32(Key(MTF_INTENSITY).Get(), B.Intensity);
        In.GetF32(Key(MTF_FADE_OUT).Get(), B.FadeOutTime);
        In.GetF32(Key(MTF_FADE_IN).Get(), B.FadeInTime);
        In.GetS32(Key(MTF_LOOPS).Get(), B.LoopCount);
        if (m_bAmbient)
            In.GetF32(Key(MTF_TARGET_VOLUME).Get(), B.TargetVolume);
    }
    volume::OnImport(In);
    // Set again after the volume's import, so the marker flag holds whatever that import did to
    // the flags.
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
}

void audio_plane_trigger::EnumerateProperties(prop_enum& List)
{
    // OnExport writes the block fields under keys of their own, so they are left out when only
    // saved properties are wanted.
    if (!prop_IsSavedOnly())
    {
        const f32 FMin = PROP_FLOAT_MIN_NORMAL, FMax = PROP_FLOAT_MAX;
        List.AddBool("SingleShot", 0);
        List.AddBool("bIsCinematic", 0);
        for (s32 b = 0; b < 2; b++)
        {
            music_trigger_block& B = m_Block[b];
            const char* pBlock = s_MusicBlockNames[b];
            // Builds names such as "RedToGreen\Track", which SetProperty and GetProperty split
            // again at the backslash.
            auto Path = [pBlock](const char* pField) { return qstring(qfs("%s\\%s", pBlock, pField).Get()); };
            List.AddHeader(pBlock, PROP_FLAG_HEADER, 0);
            List.AddBool(Path("Use As New Default").Get(), 0);
            if (m_bAmbient)
            {
                List.AddFloat(Path("FadeOutTime").Get(), 0, FMin, FMax);
                List.AddFloat(Path("FadeInTime").Get(), 0, FMin, FMax);
                List.AddFloat(Path("TargetVolume").Get(), 0, FMin, FMax);
                List.AddInt(Path("LoopCount").Get(), 0, 0, -1);
                // Track and Intensity are offered only for the action that uses them, so the list
                // has to be enumerated again after the action type changes.
                if (B.ActionType == MUSIC_ACTION_SWITCH_TO_TRACK)
                    List.AddEnumByName(Path("Track").Get(), AmbientAudioMgr::GetTrackNames(), 0);
                if (B.ActionType == MUSIC_ACTION_SET_INTENSITY)
                    List.AddInt(Path("Intensity").Get(), 0, 0, -1);
            }
            else
            {
                // The action type travels as a name and the switch type below as an index,
                // matching what musictrig_Apply reads for each.
                List.AddEnumByName(Path("Trigger Action Type").Get(), music_trigger::GetActionTypeNames(), 0);
                List.AddEnum(Path("Switch Type").Get(), music_trigger::GetSwitchTypeNames(), 0);
                List.AddFloat(Path("FadeOutTime").Get(), 0, FMin, FMax);
                // The GreenToRed group lists LoopCount before FadeInTime.
                if (b == MUSIC_BLOCK_GREEN_TO_RED)
                    List.AddInt(Path("LoopCount").Get(), 0, 0, -1);
                List.AddFloat(Path("FadeInTime").Get(), 0, FMin, FMax);
                if (b == MUSIC_BLOCK_RED_TO_GREEN)
                    List.AddInt(Path("LoopCount").Get(), 0, 0, -1);
                MusicLogic* pLogic = MusicLogic::GetInstance();
                // Gives Suites something to refer to in a level without music logic; the choice is
                // then simply empty.
                static const qarray<qstring> s_NoChoices;
                const qarray<qstring>& Suites = pLogic ? pLogic->GetSuiteNames() : s_NoChoices;
                qarray<qstring>& Tracks = musictrigger_Shared().Tracks[b];
                switch (B.ActionType)
                {
                case MUSIC_ACTION_SWITCH_TO_TRACK:
                    List.AddEnumByName(Path("Suite").Get(), Suites, 0);
                    // Emptied before it is filled for the block's current suite, so that no tracks
                    // of a previously chosen suite remain.
                    Tracks.Clear();
                    g_MusicMgr.GetPackageIdentifiers(B.Suite.Get(), Tracks);
                    List.AddEnumByName(Path("Track").Get(), Tracks, 0);
                    break;
                case MUSIC_ACTION_SWITCH_TO_SUITE: List.AddEnumByName(Path("Suite").Get(), Suites, 0); break;
                case MUSIC_ACTION_SET_INTENSITY: List.AddInt(Path("Intensity").Get(), 0, 0, -1); break;
                case MUSIC_ACTION_SET_DEFAULT_STATE:
                    List.AddEnumByName(Path("DefaultState").Get(), MusicLogic::GetStateNames(), 0);
                    break;
                default: break;
                }
            }
            // A block with a loop count always hands it on.
            if (B.LoopCount != 0)
                B.UseAsDefault = TRUE;
        }
    }
    volume::EnumerateProperties(List);
}

qbool audio_plane_trigger::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    if (std::strcmp(pName, "SingleShot") == 0)
        SingleShot = Query.Data.Bool ? TRUE : FALSE;
    else if (std::strcmp(pName, "bIsCinematic") == 0)
        bIsCinematic = Query.Data.Bool ? TRUE : FALSE;
    else
    {
        // "RedToGreen\Field", "GreenToRed\Field", or the bare field for both blocks.
        s32 First = 0, Last = 1;
        const char* pField = pName;
        for (s32 b = 0; b < 2; b++)
        {
            const size_t n = std::strlen(s_MusicBlockNames[b]);
            // The backslash test keeps a longer name that merely begins like a block name from
            // matching. For "RedToGreen\Track" n is 10, the field becomes "Track" and only block 0
            // is set; a plain "Track" sets both blocks.
            if (std::strncmp(pName, s_MusicBlockNames[b], n) == 0 && pName[n] == '\\')
            {
                First = Last = b;
                pField = pName + n + 1;
            }
        }
        // pField moves only when a block prefix matched, so an unmoved pointer means the bare
        // form.
        const bool bBoth = pField == pName;
        const musictrig_prop* pFound = nullptr;
        for (const musictrig_prop& P : s_MusicProps)
            if (std::strcmp(pField, P.pName) == 0)
                pFound = &P;
        // The target volume is the ambient trigger's and always block-prefixed;
        // the bare field names the music trigger's first five action types only.
        if (!pFound || (pFound->Field == MTF_TARGET_VOLUME && (bBoth || !m_bAmbient)) ||
            (pFound->Field == MTF_DEFAULT_STATE && bBoth))
        {
            // The volume gets the whole name, not the part after the block prefix.
            volume::SetProperty(pName, Query);
            return TRUE;
        }
        // Five names end before SET_DEFAULT_STATE, six add it, and seven add SET_VOLUME. A bare
        // "Trigger Action Type" set to SET_DEFAULT_STATE thus leaves both blocks' actions
        // unchanged.
        const s32 Known = bBoth ? 5 : (m_bAmbient ? 7 : 6);
        for (s32 b = First; b <= Last; b++)
            musictrig_Apply(m_Block[b], pFound->Field, Query, Known);
    }
    return TRUE;
}

qbool audio_plane_trigger::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    if (std::strcmp(pName, "SingleShot") == 0)
    {
        pOut->SetBool(SingleShot);
        return TRUE;
    }
    if (std::strcmp(pName, "bIsCinematic") == 0)
    {
        pOut->SetBool(bIsCinematic);
        return TRUE;
    }
    // Only prefixed names are answered here. A bare field has no single value, as the blocks may
    // differ, so it falls through to the volume.
    for (s32 b = 0; b < 2; b++)
    {
        const size_t n = std::strlen(s_MusicBlockNames[b]);
        if (std::strncmp(pName, s_MusicBlockNames[b], n) != 0 || pName[n] != '\\')
            continue;
        const char* pField = pName + n + 1;
        const music_trigger_block& B = m_Block[b];
        for (const musictrig_prop& P : s_MusicProps)
        {
            if (std::strcmp(pField, P.pName) != 0)
                continue;
            switch (P.Field)
            {
            case MTF_USE_DEFAULT: pOut->SetBool(B.UseAsDefault); return TRUE;
            case MTF_SUITE: pOut->SetText(PROP_TYPE_ENUM_BY_NAME, B.Suite.Get()); return TRUE;
            case MTF_TRACK: pOut->SetText(PROP_TYPE_ENUM_BY_NAME, B.Track.Get()); return TRUE;
            case MTF_DEFAULT_STATE: pOut->SetText(PROP_TYPE_ENUM_BY_NAME, B.DefaultState.Get()); return TRUE;
            case MTF_INTENSITY: pOut->SetInt(B.Intensity); return TRUE;
            case MTF_LOOPS: pOut->SetInt(B.LoopCount); return TRUE;
            case MTF_FADE_OUT: pOut->SetFloat(B.FadeOutTime); return TRUE;
            case MTF_FADE_IN: pOut->SetFloat(B.FadeInTime); return TRUE;
            case MTF_TARGET_VOLUME:
                if (!m_bAmbient)
                    break;
                pOut->SetFloat(B.TargetVolume);
                return TRUE;
            // The ambient trigger answers neither type: those go to the volume.
            case MTF_SWITCH:
                if (m_bAmbient)
                    break;
                pOut->SetText(PROP_TYPE_ENUM, musictrig_NameAt(s_MusicSwitchNames, 4, B.SwitchType));
                // musictrig_Apply reads the switch type back from Data.Int, so the index goes out
                // along with the name. It is the stored number even when that lies outside the
                // name list.
                pOut->Data.Int = B.SwitchType;
                return TRUE;
            case MTF_ACTION:
                if (m_bAmbient)
                    break;
                pOut->SetText(PROP_TYPE_ENUM_BY_NAME, musictrig_NameAt(s_MusicActionNames, 6, B.ActionType));
                return TRUE;
            }
        }
    }
    return volume::GetProperty(pOut, pName);
}

void audio_plane_trigger::RenderCustom() {}

// The debug pass: the translucent blue world box.
void audio_plane_trigger::RenderEditorShape() { DrawWorldBox(qcolor(0, 0, 255, 64), DRAW_USE_ALPHA); }

//------------------------------------------------------------------------------
// The music trigger

music_trigger::music_trigger() : audio_plane_trigger(FALSE)
{
    // Counted before the fill; the lists may have been emptied when an earlier last trigger was
    // destroyed, and this trigger then fills them again.
    musictrigger_Shared().Live++;
    musictrigger_FillLists();
}

music_trigger::~music_trigger()
{
    music_trigger_shared& S = musictrigger_Shared();
    // The last music trigger frees the list contents. The shared object itself stays, so
    // references from the getters remain valid but see empty lists.
    if (--S.Live <= 0)
    {
        // Keeps the count from staying below zero, so the next trigger counts as the first.
        S.Live = 0;
        S.ActionTypes.Clear();
        S.SwitchTypes.Clear();
        S.Tracks[0].Clear();
        S.Tracks[1].Clear();
    }
}

const qarray<qstring>& music_trigger::GetActionTypeNames() { return musictrigger_Shared().ActionTypes; }
const qarray<qstring>& music_trigger::GetSwitchTypeNames() { return musictrigger_Shared().SwitchTypes; }
// The mask keeps any number inside the two lists: 2 reads list 0 and -1 reads list 1. A list holds
// what EnumerateProperties last filled in for that block, and nothing before that.
const qarray<qstring>& music_trigger::GetTrackChoices(s32 Block) { return musictrigger_Shared().Tracks[Block & 1]; }
s32 music_trigger::GetLiveCount() { return musictrigger_Shared().Live; }

void music_trigger::DoBlock(music_trigger_block& B)
{
    // Taken before any request below can change the music, as the fade decision compares against
    // the track playing on entry.
    const qstring Playing = g_MusicMgr.GetCurrentTrackName();
    // Set before the check for music logic, so a single-shot trigger is spent even in a level
    // without it.
    Fired = TRUE;
    // A level without music logic: nothing to fade and nothing to ask.
    MusicLogic* pLogic = MusicLogic::GetInstance();
    if (!pLogic)
        return;
    // Passed on in every case, ahead of the fade and the action.
    pLogic->SetVolumeFadeTime(B.FadeOutTime);
    // With SWITCH_NORMAL and a fade-out time of 0 the volume goes up to full almost at once. With
    // a time of 2, or with SWITCH_WITH_VOLUME_FADE at any time, it fades to zero over that time,
    // but not in combat or when the block's track is already playing (ignoring case); then the
    // volume is left alone.
    if (B.SwitchType != SWITCH_WITH_VOLUME_FADE && B.FadeOutTime <= 0.01f)
        pLogic->SetVolumeFade(1.0f, 0.01f, MUSIC_FADE_UP);
    else if (!pLogic->IsCombatState() && q_stricmp(Playing.Get(), B.Track.Get()) != 0)
        pLogic->SetVolumeFade(0.0f, B.FadeOutTime, MUSIC_FADE_DOWN);
    switch (B.ActionType)
    {
    case MUSIC_ACTION_SWITCH_TO_TRACK:
        pLogic->SwitchToTrack(B.Track.Get(), B.UseAsDefault, B.SwitchType, B.FadeInTime);
        break;
    case MUSIC_ACTION_SWITCH_TO_SUITE: pLogic->SwitchToSuite(B.Suite.Get(), FALSE, 0); break;
    case MUSIC_ACTION_INCREASE_INTENSITY: pLogic->IncreaseIntensity(B.SwitchType); break;
    case MUSIC_ACTION_DECREASE_INTENSITY: pLogic->DecreaseIntensity(B.SwitchType); break;
    case MUSIC_ACTION_SET_INTENSITY: pLogic->SetIntensity(B.Intensity, B.SwitchType); break;
    case MUSIC_ACTION_SET_DEFAULT_STATE:
        // The state is stored by name and looked up when the block runs, so level data does not
        // depend on the order of the states.
        pLogic->SetDefaultState(MusicLogic::GetStateIndex(B.DefaultState.Get()));
        break;
    // SET_VOLUME and types outside the list end here, yet the fade above and the loop count below
    // still apply to them.
    default: break;
    }
    // The loop count reaches the music logic only from a block marked as the new default, and only
    // after its action has been requested.
    if (B.UseAsDefault)
        pLogic->SetMaxLoopCount(B.LoopCount);
}

//------------------------------------------------------------------------------
// The ambient audio trigger

ambient_audio_trigger::ambient_audio_trigger() : audio_plane_trigger(TRUE) {}
ambient_audio_trigger::~ambient_audio_trigger() = default;

void ambient_audio_trigger::DoBlock(music_trigger_block& B)
{
    // As with the music trigger, a single shot is used up even when there is no ambient manager to
    // act on it.
    Fired = TRUE;
    AmbientAudioMgr* pMgr = AmbientAudioMgr::GetInstance();
    if (!pMgr)
        return;
    // Only two action types do anything here; others run no action. Both fade times go along with
    // the request, so unlike the music trigger no separate fade is started first.
    if (B.ActionType == MUSIC_ACTION_SWITCH_TO_TRACK)
        pMgr->SwitchToTrack(B.Track.Get(), B.UseAsDefault, B.SwitchType, B.FadeInTime, B.FadeOutTime);
    else if (B.ActionType == MUSIC_ACTION_SET_VOLUME)
        pMgr->SetVolumeFade(B.FadeInTime, B.FadeOutTime, B.TargetVolume);
}

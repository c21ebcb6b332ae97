// The twelve kinds of cinema action: the camera shot, the screen effect and
// the effect object; dialogue, sound and music; character and rigid-instance
// animation; placement, script, AI and AI-trigger actions.
#include "Support/Story/Cinematics/CinemaAction.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Story/Cinematics/CinemaEnv.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"

namespace
{
// PlayAnim is the reader: it raises the length for any character that is not the player, so an NPC
// whose Length is 5 is given 20 while the player would be given 5.
constexpr f32 CINACT_NPC_MIN_ANIM_LENGTH = 20.0f; // the play length an NPC is given at least
constexpr f32 CINACT_DIALOG_GRACE = 0.3f;         // a forced line ends at most this long after Duration
// Goes to Release when a piece of music outlasts its Duration. Dialogue and sounds pass 0 there
// instead.
constexpr f32 CINACT_MUSIC_RELEASE = 0.5f;
constexpr f32 CINACT_FRAME_RATE = 30.0f;
// The floor AdjustLength puts under a line's Duration, so that a large negative offset cannot
// bring it to zero or below.
constexpr f32 CINACT_MIN_DIALOG = 0.1f;
// A fade or wipe of no Duration runs at this rate: done in the next step.
constexpr f32 CINEMA_FX_INSTANT_RATE = 1.0e6f;

// The actions here reach sound, camera, characters and objects through this one accessor, and hold
// objects as guids that they look up again at each use.
cinema_env& cinact_Env() { return cinema_Env(); }

// Flags are stored as an s32 of exactly 0 or 1, whatever nonzero value the qbool holds.
void cinact_AddFlag(bin_out& Out, s32 Index, const char* pKey, qbool b)
{
    Out.AddS32(cinema_ActionKey(Index, pKey), b ? 1 : 0);
}
void cinact_AddGuid(bin_out& Out, s32 Index, const char* pKey, guid G)
{
    Out.AddGuid(cinema_ActionKey(Index, pKey), G);
}

// The prefixed property path compared with a path.
bool cinact_Is(const char* pPath, const char* pPrefix, const char* pName)
{
    // With prefix "P" and name "Speaker" the path has to be "P\Speaker". The joined text comes
    // from qfs and is used at once, not kept.
    return q_strcmp(pPath, qfs("%s\\%s", pPrefix, pName)) == 0;
}
// The widest set of kinds that may fill a text member. Several properties allow fewer kinds and
// test those first, before cinact_SetText.
bool cinact_IsText(const prop_query& Q)
{
    return Q.Kind == PROP_TYPE_STRING || Q.Kind == PROP_TYPE_ENUM_BY_NAME || Q.Kind == PROP_TYPE_FILENAME ||
           Q.Kind == PROP_TYPE_LAYER_NAME || Q.Kind == PROP_TYPE_RESOURCE;
}
// Both reference kinds carry their value in Data.Guid, so a setter need not care which of the two
// it was sent.
bool cinact_IsRef(const prop_query& Q)
{
    return Q.Kind == PROP_TYPE_OBJECT_REF || Q.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES;
}
// One property of a kind: the answer to a matching path, TRUE/FALSE by its value's kind.
qbool cinact_SetBool(const prop_query& Q, qbool& Member)
{
    // A wrong kind leaves the member as it was and returns FALSE. The callers return that answer
    // directly, so a matched path of the wrong kind is not passed on to the base class.
    if (Q.Kind != PROP_TYPE_BOOL)
        return FALSE;
    Member = Q.Data.Bool ? TRUE : FALSE;
    return TRUE;
}
qbool cinact_SetGuid(const prop_query& Q, guid& Member)
{
    // A guid of 0 is accepted here and clears the reference. The actions test for 0 before they
    // use the object.
    if (!cinact_IsRef(Q))
        return FALSE;
    Member = Q.Data.Guid;
    return TRUE;
}
qbool cinact_SetText(const prop_query& Q, qstring& Member)
{
    // The text is read from Data.Text for all the accepted kinds, so this test has to come before
    // the read.
    if (!cinact_IsText(Q))
        return FALSE;
    Member = Q.Data.Text;
    return TRUE;
}
qbool cinact_SetFloat(const prop_query& Q, f32& Member)
{
    // An integer or angle query is refused, not converted. The camera's FOV needs angles too and
    // so does its own test.
    if (Q.Kind != PROP_TYPE_FLOAT)
        return FALSE;
    Member = Q.Data.Float;
    return TRUE;
}
prop_query cinact_Ref(s32 Kind, guid G)
{
    prop_query Q;
    Q.SetGuid(G);
    // Set after SetGuid so that the caller's choice of reference kind stands, whatever kind
    // SetGuid itself writes.
    Q.Kind = Kind;
    return Q;
}
prop_query cinact_Text(s32 Kind, const char* pText)
{
    // The kind is passed in because the same string is shown in different ways: as an enum name, a
    // resource or a plain string.
    prop_query Q;
    Q.SetText(Kind, pText);
    return Q;
}
prop_query cinact_Bool(qbool b)
{
    prop_query Q;
    Q.SetBool(b);
    return Q;
}
prop_query cinact_Float(f32 f)
{
    prop_query Q;
    Q.SetFloat(f);
    return Q;
}
} // namespace

//---------------------------------------------------------------------------- cinema_ai

void cinema_ai::Start() { SetFlag(CINEMA_ACTION_STARTED | CINEMA_ACTION_DONE, TRUE); }

void cinema_ai::OnImport(s32 Index, bin_in& In)
{
    // This action adds no keys of its own to the common ones. Its Start marks it started and done
    // in the same call, so there is nothing to time.
    qcontext Scope("cinema_ai::OnImport");
    ImportCommon(Index, In);
}

//---------------------------------------------------------------------------- cinema_camera

void cinema_camera::ApplySetup(s32 Setup)
{
    // Each row holds the target offset in its first three numbers and the start offset in the last
    // three. Setup 2 gives a target offset of (2.5, 73, 20) and a start offset of (2.5, 73, 65).
    static const f32 s_Setups[4][6] = {
        {2.5f, 64, 20, 0, 64, 100},   // Mid Shot
        {2.5f, 73, 20, 2.5f, 73, 65}, // Close Up
        {0, 73, 100, 50, 73, -30},    // Over Left Shoulder
        {0, 73, 100, -50, 73, -30},   // Over Right Shoulder
    };
    // Setups count from 1. Anything else, 0 included, leaves the shot alone, and since GetProperty
    // answers 0 for "Predefined Setup", writing back a value that was read changes nothing.
    if (Setup < 1 || Setup > 4)
        return;
    const f32* p = s_Setups[Setup - 1];
    m_TargetOffset = vector3(p[0], p[1], p[2]);
    m_StartOffset = vector3(p[3], p[4], p[5]);
    m_StartOrient = radian3(0, 0, 0);
    // The table gives no end values, so the shot is made static: OnExport then writes the start
    // offset and orientation as the end ones too. The offsets are meant from the target, hence the
    // relative flag.
    m_bStaticCamera = TRUE;
    m_bRelativeToTarget = TRUE;
}

// Hands the whole action to the environment, which takes the shot's settings from it. DONE is not
// set here, because the shot has still to run.
void cinema_camera::Start()
{
    q_DebugMsg(6, "CINEMA: Starting camera\n");
    SetFlag(CINEMA_ACTION_STARTED, TRUE);
    // Has to come before SetCinemaCamera: in the other order the reset would act on the shot just
    // installed.
    cinact_Env().ResetCamera(FALSE);
    cinact_Env().SetCinemaCamera(*this);
}

// Unlike the placement and script actions, a camera that has not started yet is not started by a
// skip.
f32 cinema_camera::Skip()
{
    q_DebugMsg(6, "CINEMA: Skipping camera\n");
    return cinema_action::Skip();
}

// Stores the shot under keys numbered by Index. The keys must stay the same as those in OnImport,
// which reads them back by name.
void cinema_camera::OnExport(s32 Index, bin_out& Out)
{
    ExportCommon(Index, Out);
    Out.AddS32(cinema_ActionKey(Index, "CameraType"), m_CameraType);
    cinact_AddGuid(Out, Index, "Target", m_Target);
    cinact_AddFlag(Out, Index, "Relative", m_bRelativeToTarget);
    Out.AddRadian3(cinema_ActionKey(Index, "StartOrient"), m_StartOrient);
    // For a static camera the start orientation is written in place of the end one, and the offset
    // below is treated alike. The members keep their old end values, so switching the static flag
    // off again before a reload brings the moving shot back.
    Out.AddRadian3(cinema_ActionKey(Index, "EndOrient"), m_bStaticCamera ? m_StartOrient : m_EndOrient);
    Out.AddVector3(cinema_ActionKey(Index, "StartOffset"), m_StartOffset);
    Out.AddVector3(cinema_ActionKey(Index, "EndOffset"), m_bStaticCamera ? m_StartOffset : m_EndOffset);
    Out.AddVector3(cinema_ActionKey(Index, "TargetOffset"), m_TargetOffset);
    Out.AddF32(cinema_ActionKey(Index, "StartFOV"), m_FovStart);
    Out.AddF32(cinema_ActionKey(Index, "EndFOV"), m_FovEnd);
    cinact_AddFlag(Out, Index, "TransitionPop", m_bTransition);
    cinact_AddFlag(Out, Index, "Loop", m_bLooping);
    Out.AddS32(cinema_ActionKey(Index, "EndSyncPoint"), m_EndSyncPoint);
}

void cinema_camera::OnImport(s32 Index, bin_in& In)
{
    qcontext Scope("cinema_camera::OnImport");
    // Bound to the "Action" record of this Index, so the reads below name the bare key where
    // OnExport builds it with cinema_ActionKey.
    const cinema_record_in R(In, "Action", Index);
    ImportCommon(Index, In);
    R.S32("CameraType", m_CameraType);
    R.Guid("Target", m_Target);
    R.Flag("Relative", m_bRelativeToTarget);
    R.Rotation("StartOrient", m_StartOrient);
    R.Rotation("EndOrient", m_EndOrient);
    R.Vector("StartOffset", m_StartOffset);
    R.Vector("EndOffset", m_EndOffset);
    R.Vector("TargetOffset", m_TargetOffset);
    R.F32("StartFOV", m_FovStart);
    R.F32("EndFOV", m_FovEnd);
    R.Flag("TransitionPop", m_bTransition);
    R.Flag("Loop", m_bLooping);
    R.S32("EndSyncPoint", m_EndSyncPoint);
}

// Tries the camera's own names first and gives what is left to the base class. A matched name with
// a wrong kind stops here with FALSE.
qbool cinema_camera::SetProperty(const char* pPrefix, const char* pPath, const prop_query& Q)
{
    if (cinact_Is(pPath, pPrefix, "Camera Type") || cinact_Is(pPath, pPrefix, "Predefined Setup"))
    {
        // One kind test serves both names. "Camera Type" is then stored as it is, while
        // "Predefined Setup" is a command that overwrites offsets, orientation and two flags.
        if (Q.Kind != PROP_TYPE_INT && Q.Kind != PROP_TYPE_ENUM)
            return FALSE;
        if (cinact_Is(pPath, pPrefix, "Camera Type"))
            m_CameraType = Q.Data.Int;
        else
            ApplySetup(Q.Data.Int);
        return TRUE;
    }
    // Two names for one member: whichever is written last decides m_Target, and GetProperty
    // answers both from it.
    if (cinact_Is(pPath, pPrefix, "Camera Path") || cinact_Is(pPath, pPrefix, "Target"))
        return cinact_SetGuid(Q, m_Target);
    if (cinact_Is(pPath, pPrefix, "FOV Start") || cinact_Is(pPath, pPrefix, "FOV End"))
    {
        // An angle also arrives in Data.Float, and GetProperty answers with an angle, so both
        // kinds must pass for a value that was read to be written back.
        if (Q.Kind != PROP_TYPE_FLOAT && Q.Kind != PROP_TYPE_ANGLE)
            return FALSE;
        (cinact_Is(pPath, pPrefix, "FOV Start") ? m_FovStart : m_FovEnd) = Q.Data.Float;
        return TRUE;
    }
    if (cinact_Is(pPath, pPrefix, "Transition"))
        return cinact_SetBool(Q, m_bTransition);
    if (cinact_Is(pPath, pPrefix, "Looping"))
        return cinact_SetBool(Q, m_bLooping);
    if (cinact_Is(pPath, pPrefix, "Static Camera"))
        return cinact_SetBool(Q, m_bStaticCamera);
    if (cinact_Is(pPath, pPrefix, "Relative To Target"))
        return cinact_SetBool(Q, m_bRelativeToTarget);
    // Pairs each path name with the member it fills, so that the three offsets share one loop. The
    // pointers refer to this object and live no longer than the call.
    struct
    {
        const char* pName;
        vector3* pV;
    } const Vectors[] = {{"Target Offset", &m_TargetOffset}, {"Start Offset", &m_StartOffset}, {"End Offset", &m_EndOffset}};
    // ApplyVector3 is given the full path each time and its TRUE ends the search. If no entry
    // takes the query, the rotations are tried next and then the base class.
    for (const auto& V : Vectors)
        if (prop_query::ApplyVector3(pPath, Q, qfs("%s\\%s", pPrefix, V.pName), V.pV))
            return TRUE;
    if (prop_query::ApplyRotation(pPath, Q, qfs("%s\\Start Orient", pPrefix), &m_StartOrient))
        return TRUE;
    if (prop_query::ApplyRotation(pPath, Q, qfs("%s\\End Orient", pPrefix), &m_EndOrient))
        return TRUE;
    return cinema_action::SetProperty(pPrefix, pPath, Q);
}

prop_query cinema_camera::GetProperty(const char* pPrefix, const char* pPath)
{
    prop_query Q;
    if (cinact_Is(pPath, pPrefix, "Camera Type") || cinact_Is(pPath, pPrefix, "Predefined Setup"))
    {
        // "Predefined Setup" reads as 0 because the choice itself is not stored, just the values
        // it filled in.
        Q.SetInt(cinact_Is(pPath, pPrefix, "Camera Type") ? m_CameraType : 0);
        // Changed after SetInt, so that the answer goes out as an enum and not as a plain integer.
        // SetProperty accepts either.
        Q.Kind = PROP_TYPE_ENUM;
        return Q;
    }
    // The same guid is answered under two reference kinds: a plain object reference for the path,
    // a reference by attributes for the target.
    if (cinact_Is(pPath, pPrefix, "Camera Path"))
        return cinact_Ref(PROP_TYPE_OBJECT_REF, m_Target);
    if (cinact_Is(pPath, pPrefix, "Target"))
        return cinact_Ref(PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES, m_Target);
    if (cinact_Is(pPath, pPrefix, "Relative To Target"))
        return cinact_Bool(m_bRelativeToTarget);
    if (cinact_Is(pPath, pPrefix, "Transition"))
        return cinact_Bool(m_bTransition);
    if (cinact_Is(pPath, pPrefix, "Looping"))
        return cinact_Bool(m_bLooping);
    if (cinact_Is(pPath, pPrefix, "Static Camera"))
        return cinact_Bool(m_bStaticCamera);
    if (cinact_Is(pPath, pPrefix, "FOV Start") || cinact_Is(pPath, pPrefix, "FOV End"))
    {
        Q.SetAngle(cinact_Is(pPath, pPrefix, "FOV Start") ? m_FovStart : m_FovEnd);
        return Q;
    }
    // The chain stops at the first name that matches, with Q already filled in. If none matches, Q
    // is dropped and the base class answers.
    if (prop_query::AnswerVector3(pPath, Q, qfs("%s\\Target Offset", pPrefix), m_TargetOffset) ||
        prop_query::AnswerVector3(pPath, Q, qfs("%s\\Start Offset", pPrefix), m_StartOffset) ||
        prop_query::AnswerVector3(pPath, Q, qfs("%s\\End Offset", pPrefix), m_EndOffset) ||
        prop_query::AnswerRotation(pPath, Q, qfs("%s\\Start Orient", pPrefix), m_StartOrient) ||
        prop_query::AnswerRotation(pPath, Q, qfs("%s\\End Orient", pPrefix), m_EndOrient))
        return Q;
    return cinema_action::GetProperty(pPrefix, pPath);
}

//---------------------------------------------------------------------------- cinema_dialog

cinema_dialog::cinema_dialog() { SetFlag(CINEMA_ACTION_FINISH_SHOT, TRUE); }

// Starts the voice first, since both the subtitle and the lip sync need its handle. The end of the
// line is left to Advance or Skip.
void cinema_dialog::Start()
{
    q_DebugMsg(6, "CINEMA: Starting dialog %s\n", m_Sample.Get());
    SetFlag(CINEMA_ACTION_STARTED, TRUE);
    // Covers both a line with no speaker and a speaker that is no longer in the world. In either
    // case the sample and its subtitle still run, without lip sync.
    const qbool bSpeaker = m_Speaker && cinact_Env().Exists(m_Speaker);
    // The line is placed in the world just when no cinematic is active, the speaker exists and the
    // flag is set. The sound sits 60 units above the speaker's position: a speaker at (100, 0,
    // 200) is heard from (100, 60, 200).
    if (!cinema::IsActiveCinematic() && bSpeaker && m_bPositional)
        m_Voice = cinact_Env().Play3D(m_Sample, cinact_Env().GetPosition(m_Speaker) + vector3(0.0f, 60.0f, 0.0f));
    else
        m_Voice = cinact_Env().Play(m_Sample);
    // Timed by the voice just started, not by m_Duration, so the call must follow Play or Play3D.
    cinact_Env().StartSubTitle(m_Sample, cinact_Env().GetLength(m_Voice));
    if (bSpeaker)
        cinact_Env().StartLipSync(m_Speaker, m_Voice);
}

// The common ending for Advance and Skip. Lip sync stops just for a speaker that still exists, the
// subtitle stops in every case, and the voice is cut when bRelease is set.
void cinema_dialog::EndLine(qbool bRelease)
{
    // Looked up again, because the speaker may have gone from the world since Start.
    if (m_Speaker && cinact_Env().Exists(m_Speaker))
        cinact_Env().StopLipSync(m_Speaker);
    // A release of 0 cuts the voice with no fade, where music is given half a second.
    if (bRelease && cinact_Env().IsVoicePlaying(m_Voice))
        cinact_Env().Release(m_Voice, 0.0f);
    cinact_Env().StopSubTitle();
}

void cinema_dialog::Advance(f32 dt)
{
    if (!IsStarted())
        return;
    // Counted before the done test, so the elapsed time keeps growing after the line has ended.
    m_Elapsed += dt;
    if (IsDone())
        return;
    const qbool bActive = cinact_Env().IsVoiceActive(m_Voice);
    qbool bEnds;
    // An unforced line ends with its voice and ignores Duration. A forced line with a Duration of
    // 4.0 whose voice stops at 3.0 waits until 4.0; one whose voice stops at 4.1 ends then; one
    // still sounding is cut at 4.3.
    if (!m_bForceEnd)
        bEnds = !bActive;
    else
        bEnds = (!bActive && m_Elapsed >= m_Duration) || m_Elapsed >= m_Duration + CINACT_DIALOG_GRACE;
    if (!bEnds)
        return;
    // A forced line may still be sounding here, so its voice is released. An unforced one gets
    // this far just when its voice is no longer active.
    EndLine(m_bForceEnd);
    q_DebugMsg(6, "CINEMA: Finished dialog %s\n", m_Sample.Get());
    SetFlag(CINEMA_ACTION_DONE, TRUE);
}

// Cuts the voice, the lip sync and the subtitle at once, then lets the base class do the common
// part of a skip.
f32 cinema_dialog::Skip()
{
    EndLine(TRUE);
    q_DebugMsg(6, "CINEMA: Skipping dialog\n");
    return cinema_action::Skip();
}

void cinema_dialog::Reset()
{
    // Forgets the handle without releasing the voice. Stopping the sound is the work of EndLine,
    // so call Skip first if the line must fall silent.
    m_Voice = 0;
    cinema_action::Reset();
}

// Fits Duration to the sample's present length and keeps the offset set by hand. With a default of
// 3.0 and a Duration of 3.5 the offset is 0.5, so a sample now 4.0 long gives 4.5. Returns TRUE if
// Duration changed; a second call with the same sample finds 4.5 again and returns FALSE.
qbool cinema_dialog::AdjustLength()
{
    // A default length of 0 means that no sample was measured before. There is then no offset to
    // keep, and Duration becomes the sample's length.
    const f32 Extra = m_DefaultLength != 0.0f ? m_Duration - m_DefaultLength : 0.0f;
    const f32 Length = cinact_Env().GetIdentifierLength(m_Sample);
    const f32 Old = m_Duration;
    // A length of 0 gives nothing to fit to, so both Duration and the default length stay as they
    // are.
    if (Length != 0.0f)
    {
        const f32 New = Length + Extra;
        q_DebugMsg(6, "Adjusting %s from %f to %f (Offset = %f).\n", m_Sample.Get(), static_cast<f64>(Old),
                   static_cast<f64>(New), static_cast<f64>(Extra));
        // The raw length is kept, not the adjusted one, because the next call subtracts it from
        // Duration to find the offset again.
        m_DefaultLength = Length;
        // With a length of 3.0 and an offset of -2.95 the sum would be 0.05, and the line gets 0.1
        // instead.
        m_Duration = New < CINACT_MIN_DIALOG ? CINACT_MIN_DIALOG : New;
    }
    return m_Duration != Old ? TRUE : FALSE;
}

void cinema_dialog::OnExport(s32 Index, bin_out& Out)
{
    ExportCommon(Index, Out);
    cinact_AddGuid(Out, Index, "Speaker", m_Speaker);
    Out.AddString(cinema_ActionKey(Index, "Sample"), m_Sample);
    cinact_AddFlag(Out, Index, "ForceEnd", m_bForceEnd);
    cinact_AddFlag(Out, Index, "Positional", m_bPositional);
}

// Reads what OnExport wrote. The voice handle is not part of the record; it belongs to a running
// line and comes from Start.
void cinema_dialog::OnImport(s32 Index, bin_in& In)
{
    qcontext Scope("cinema_dialog::OnImport");
    const cinema_record_in R(In, "Action", Index);
    ImportCommon(Index, In);
    R.Guid("Speaker", m_Speaker);
    R.Name("Sample", m_Sample);
    R.Flag("ForceEnd", m_bForceEnd);
    R.Flag("Positional", m_bPositional);
}

qbool cinema_dialog::SetProperty(const char* pPrefix, const char* pPath, const prop_query& Q)
{
    if (cinact_Is(pPath, pPrefix, "Speaker"))
        return cinact_SetGuid(Q, m_Speaker);
    if (cinact_Is(pPath, pPrefix, "Force End After Duration Expires"))
        return cinact_SetBool(Q, m_bForceEnd);
    if (cinact_Is(pPath, pPrefix, "Play Sound at Speaker Position"))
        return cinact_SetBool(Q, m_bPositional);
    // Narrower than cinact_SetText alone, which would also take file, layer and resource names.
    if (cinact_Is(pPath, pPrefix, "Sample"))
        return (Q.Kind == PROP_TYPE_ENUM_BY_NAME || Q.Kind == PROP_TYPE_STRING) && cinact_SetText(Q, m_Sample);
    return cinema_action::SetProperty(pPrefix, pPath, Q);
}

prop_query cinema_dialog::GetProperty(const char* pPrefix, const char* pPath)
{
    if (cinact_Is(pPath, pPrefix, "Speaker"))
        return cinact_Ref(PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES, m_Speaker);
    if (cinact_Is(pPath, pPrefix, "Force End After Duration Expires"))
        return cinact_Bool(m_bForceEnd);
    if (cinact_Is(pPath, pPrefix, "Play Sound at Speaker Position"))
        return cinact_Bool(m_bPositional);
    if (cinact_Is(pPath, pPrefix, "Sample"))
        return cinact_Text(PROP_TYPE_ENUM_BY_NAME, m_Sample);
    return cinema_action::GetProperty(pPrefix, pPath);
}

//---------------------------------------------------------------------------- cinema_voice_action

void cinema_voice_action::Reset()
{
    // The handle is dropped, not released: a sound that is still running goes on, and this action
    // can no longer stop it.
    m_Voice = 0;
    cinema_action::Reset();
}

void cinema_voice_action::OnExport(s32 Index, bin_out& Out)
{
    ExportCommon(Index, Out);
    // m_pKey serves as the record key here and as the property name in SetProperty and
    // GetProperty, so changing it changes both the stored data and the property path.
    Out.AddString(cinema_ActionKey(Index, m_pKey), m_Sound);
}

void cinema_voice_action::OnImport(s32 Index, bin_in& In)
{
    // Sound and music share this import, so the context names the one being read. Any type other
    // than music is reported as audio.
    qcontext Scope(GetType() == CINEMA_ACTION_MUSIC ? "cinema_music::OnImport" : "cinema_audio::OnImport");
    const cinema_record_in R(In, "Action", Index);
    ImportCommon(Index, In);
    R.Name(m_pKey, m_Sound);
}

qbool cinema_voice_action::SetProperty(const char* pPrefix, const char* pPath, const prop_query& Q)
{
    // The key differs between the derived kinds, yet the value always lands in m_Sound, which
    // their Start methods play.
    if (cinact_Is(pPath, pPrefix, m_pKey))
        return (Q.Kind == PROP_TYPE_ENUM_BY_NAME || Q.Kind == PROP_TYPE_STRING) && cinact_SetText(Q, m_Sound);
    return cinema_action::SetProperty(pPrefix, pPath, Q);
}

prop_query cinema_voice_action::GetProperty(const char* pPrefix, const char* pPath)
{
    if (cinact_Is(pPath, pPrefix, m_pKey))
        return cinact_Text(PROP_TYPE_ENUM_BY_NAME, m_Sound);
    return cinema_action::GetProperty(pPrefix, pPath);
}

//---------------------------------------------------------------------------- cinema_audio

void cinema_audio::Start()
{
    q_DebugMsg(6, "CINEMA: Starting audio %s\n", m_Sound.Get());
    SetFlag(CINEMA_ACTION_STARTED, TRUE);
    // The handle is what Advance watches to find the end and what Skip releases.
    m_Voice = cinact_Env().Play(m_Sound);
}

// The sound sets its own end: m_Duration is not looked at, and the action is done in the first
// step that finds the voice inactive.
void cinema_audio::Advance(f32 dt)
{
    if (!IsStarted())
        return;
    m_Elapsed += dt;
    if (!IsDone() && !cinact_Env().IsVoiceActive(m_Voice))
    {
        SetFlag(CINEMA_ACTION_DONE, TRUE);
        q_DebugMsg(6, "CINEMA: Finished sound %s\n", m_Sound.Get());
    }
}

// Releases a sound that is still playing. One that has not started is not played just to be cut
// off.
f32 cinema_audio::Skip()
{
    if (cinact_Env().IsVoicePlaying(m_Voice))
        cinact_Env().Release(m_Voice, 0.0f);
    q_DebugMsg(6, "CINEMA: Skipping audio\n");
    return cinema_action::Skip();
}

//---------------------------------------------------------------------------- cinema_music

void cinema_music::Start()
{
    q_DebugMsg(6, "CINEMA: Starting music %s\n", m_Sound.Get());
    SetFlag(CINEMA_ACTION_STARTED, TRUE);
    // Advance measures the piece against Duration, so a voice that would run on is released when
    // its time is up.
    m_Voice = cinact_Env().Play(m_Sound);
}

void cinema_music::Advance(f32 dt)
{
    if (!IsStarted())
        return;
    m_Elapsed += dt;
    // Music ends by time, not by its voice. With a Duration of 10 it plays on at exactly 10.0 and
    // is released in the first step beyond that.
    if (!IsDone() && m_Elapsed > m_Duration)
    {
        cinact_Env().Release(m_Voice, CINACT_MUSIC_RELEASE);
        SetFlag(CINEMA_ACTION_DONE, TRUE);
        q_DebugMsg(6, "CINEMA: Finished music %s\n", m_Sound.Get());
    }
}

// The piece plays on to its own end.
f32 cinema_music::Skip()
{
    q_DebugMsg(6, "CINEMA: Skipping music\n");
    return cinema_action::Skip();
}

//---------------------------------------------------------------------------- cinema_anim

void cinema_anim::PlayAnim(const char* pName)
{
    // A missing character is logged but is not fatal. The count at the end still goes up, so the
    // action does not try for ever to play its sequence.
    if (!m_Character || !cinact_Env().Exists(m_Character))
        q_DebugMsg(6, "CINEMA ERROR! (PlayAnim) Animated Character Not Found!\n");
    else
    {
        // A local copy, so that the NPC minimum reaches the animation call and leaves the stored
        // Length alone.
        f32 Length = m_Length;
        if (!cinact_Env().IsPlayer(m_Character) && Length < CINACT_NPC_MIN_ANIM_LENGTH)
            Length = CINACT_NPC_MIN_ANIM_LENGTH;
        cinact_Env().SetOverrideAnim(m_Character, pName, Length, m_AnimGroup, m_bAnimatedInPlace, m_bLoops);
        // Animations under two frames last 0, never a negative time.
        const s32 Frames = cinact_Env().GroupResolves(m_AnimGroup) ? cinact_Env().GetAnimFrames(m_AnimGroup, pName) : 0;
        // The time before Advance may move to the next animation: 31 frames give 30 / 30 = 1.0
        // second. A single frame, or a group that does not resolve, gives 0, and the next one may
        // then follow in the next step.
        m_AnimTimeLeft = Frames > 1 ? static_cast<f32>(Frames - 1) / CINACT_FRAME_RATE : 0.0f;
    }
    // Compared with m_AnimsToPlay in Advance. The first animation counts too, so after Start the
    // value has gone up by one.
    m_AnimsPlayed++;
}

// Ends this action's hold on the character. Advance calls it when Duration runs out, and Skip
// calls it after moving the animation on.
void cinema_anim::StopAnim()
{
    if (!m_Character || !cinact_Env().Exists(m_Character))
    {
        q_DebugMsg(6, "CINEMA ERROR! (StopAnim) Animated Character Not Found!\n");
        return;
    }
    cinact_Env().MarkBonesDirty(m_Character);
    const cinema* pActive = cinema::Lock(cinema::GetActiveCinema());
    // Undoes what Start did: a character outside the cinema's participants was put under its
    // control for this animation and is let go here. Participants stay under control, since their
    // hold did not come from this action.
    if (pActive && !pActive->IsParticipant(m_Character))
    {
        cinact_Env().CinemaControlEnd(m_Character);
        q_DebugMsg(6, "%s ending conversation mode.\n", cinact_Env().GetName(m_Character));
    }
}

void cinema_anim::Start()
{
    q_DebugMsg(6, "CINEMA: Starting animation %s\n", m_AnimName.Get());
    // Cleared while EndCharacterAnimations runs, so that this action does not count as started
    // during that call. It is set again below, before the new animation plays.
    SetFlag(CINEMA_ACTION_STARTED, FALSE);
    if (cinema* pActive = cinema::Lock(cinema::GetActiveCinema()))
    {
        // Comes before PlayAnim, so that earlier animations of this character are ended before the
        // new one takes over and not after.
        pActive->EndCharacterAnimations(m_Character);
        // Participants are already in the cinema's hands. Any other character that exists must be
        // taken under control for the animation, and StopAnim gives it back.
        if (!pActive->IsParticipant(m_Character) && m_Character && cinact_Env().Exists(m_Character))
        {
            const qbool bCinematic = cinema::IsActiveCinematic();
            // The second argument is 1 in a cinematic and 0 in a normal conversation, as the log
            // line below shows.
            cinact_Env().CinemaControlBegin(m_Character, bCinematic ? 1 : 0);
            q_DebugMsg(6, "%s entering %s conversation mode.\n", cinact_Env().GetName(m_Character),
                       bCinematic ? "Cinematic" : "Normal");
        }
    }
    SetFlag(CINEMA_ACTION_STARTED, TRUE);
    // The place in the group from which Advance steps on to the following animations. The first
    // animation itself is played by name.
    if (cinact_Env().GroupResolves(m_AnimGroup))
        m_CurrentAnim = cinact_Env().GetAnimIndex(m_AnimGroup, m_AnimName);
    PlayAnim(m_AnimName);
}

// Two clocks run here: m_Elapsed against Duration ends the action, and m_AnimTimeLeft against the
// animation's own length starts the next one in the group.
void cinema_anim::Advance(f32 dt)
{
    if (!IsStarted())
        return;
    m_Elapsed += dt;
    if (IsDone())
        return;
    // Tested before the sequence below, which may still take DONE back within the same step.
    if (m_Elapsed >= m_Duration)
    {
        SetFlag(CINEMA_ACTION_DONE, TRUE);
        StopAnim();
    }
    if (cinact_Env().GroupResolves(m_AnimGroup))
    {
        m_AnimTimeLeft -= dt;
        // The next animation is the next index in the group. Adding 1 and asking for at least 1
        // rules out a negative index. Starting at index 4 of a group of 6 with three to play, the
        // action plays 4 and 5 and then stops, as 6 is past the end.
        if (m_AnimTimeLeft <= 0.0f && m_AnimsPlayed < m_AnimsToPlay && m_CurrentAnim + 1 >= 1 &&
            m_CurrentAnim + 1 < cinact_Env().GetAnimCount(m_AnimGroup))
        {
            // True just when Duration ran out in this very step, since a finished action returned
            // further up. The new animation then takes the action out of its done state.
            if (IsDone())
            {
                SetFlag(CINEMA_ACTION_DONE, FALSE);
                q_DebugMsg("Overriding cinema_action Done through anim!\n");
            }
            m_CurrentAnim++;
            // Takes the name from the index just advanced. PlayAnim sets m_AnimTimeLeft anew and
            // counts the animation.
            PlayAnim(cinact_Env().GetAnimName(m_AnimGroup, m_CurrentAnim));
        }
    }
    if (IsDone())
        q_DebugMsg(6, "CINEMA: Finished animation\n");
}

f32 cinema_anim::Skip()
{
    q_DebugMsg(6, "CINEMA: Skipping animation\n");
    // Has to be read before Start, which sets the flag. SkipCharacterAnim is told whether the
    // animation began just for this skip.
    const qbool bJustStarted = IsStarted() ? FALSE : TRUE;
    // An animation that was never reached is still started, so that the character is left as the
    // animation would leave it and not in its earlier state.
    if (bJustStarted)
        Start();
    // The in-place flag is passed on just when the group resolves; otherwise FALSE is sent.
    if (m_Character && cinact_Env().Exists(m_Character))
        cinact_Env().SkipCharacterAnim(m_Character, cinact_Env().GroupResolves(m_AnimGroup) && m_bAnimatedInPlace, bJustStarted);
    // Comes after SkipCharacterAnim, because it may end the control under which the character was
    // being animated.
    StopAnim();
    return cinema_action::Skip();
}

void cinema_anim::Reset()
{
    // Without this a second run would find the count already at m_AnimsToPlay and would not step
    // past its first animation. m_CurrentAnim needs no reset here, as Start looks it up again.
    m_AnimsPlayed = 0;
    m_AnimTimeLeft = 0.0f;
    cinema_action::Reset();
}

void cinema_anim::OnExport(s32 Index, bin_out& Out)
{
    ExportCommon(Index, Out);
    cinact_AddGuid(Out, Index, "Character", m_Character);
    Out.AddString(cinema_ActionKey(Index, "AnimName"), m_AnimName);
    Out.AddF32(cinema_ActionKey(Index, "Length"), m_Length);
    Out.AddString(cinema_ActionKey(Index, "AnimGroup"), m_AnimGroup);
    cinact_AddFlag(Out, Index, "AnimatedInPlace", m_bAnimatedInPlace);
    cinact_AddFlag(Out, Index, "Loops", m_bLoops);
    Out.AddS32(cinema_ActionKey(Index, "AnimsToPlay"), m_AnimsToPlay);
}

void cinema_anim::OnImport(s32 Index, bin_in& In)
{
    qcontext Scope("cinema_anim::OnImport");
    const cinema_record_in R(In, "Action", Index);
    ImportCommon(Index, In);
    R.Guid("Character", m_Character);
    R.Name("AnimName", m_AnimName);
    R.F32("Length", m_Length);
    // Emptied before the read, so that no earlier group can remain if the read leaves the member
    // untouched.
    m_AnimGroup = "";
    R.Name("AnimGroup", m_AnimGroup);
    R.Flag("AnimatedInPlace", m_bAnimatedInPlace);
    R.Flag("Loops", m_bLoops);
    R.S32("AnimsToPlay", m_AnimsToPlay);
}

qbool cinema_anim::SetProperty(const char* pPrefix, const char* pPath, const prop_query& Q)
{
    if (cinact_Is(pPath, pPrefix, "Character"))
        return cinact_SetGuid(Q, m_Character);
    // Layer and resource names are refused here, though cinact_SetText would take them: the group
    // is the resource, and this is a name within it.
    if (cinact_Is(pPath, pPrefix, "Animation Name"))
        return (Q.Kind == PROP_TYPE_STRING || Q.Kind == PROP_TYPE_ENUM_BY_NAME || Q.Kind == PROP_TYPE_FILENAME) &&
               cinact_SetText(Q, m_AnimName);
    if (cinact_Is(pPath, pPrefix, "NumberOfAnimsToRun"))
    {
        if (Q.Kind != PROP_TYPE_INT)
            return FALSE;
        m_AnimsToPlay = Q.Data.Int;
        return TRUE;
    }
    if (cinact_Is(pPath, pPrefix, "Length"))
    {
        if (!cinact_SetFloat(Q, m_Length))
            return FALSE;
        // Length and Duration are kept equal from either side. This branch copies Length into
        // Duration, the next one copies Duration into Length.
        m_Duration = m_Length;
        return TRUE;
    }
    // Caught here before the base class sees it, because a new Duration must also change Length
    // and may switch looping off.
    if (cinact_Is(pPath, pPrefix, "Duration"))
    {
        if (Q.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        // A Duration of 0 is not stored. The old one stays and is still copied into Length, and
        // the call returns TRUE.
        if (Q.Data.Float != 0.0f)
            m_Duration = Q.Data.Float;
        m_Length = m_Duration;
        // An action as long as its animation has no need to loop. With a default length of 2.0, a
        // Duration of 2.005 clears the flag, while 2.5 leaves it as it was. Nothing here sets it.
        if (q_abs(m_Duration - m_DefaultLength) < 0.01f)
            m_bLoops = FALSE;
        return TRUE;
    }
    if (cinact_Is(pPath, pPrefix, "Animation Resource"))
        return (Q.Kind == PROP_TYPE_STRING || Q.Kind == PROP_TYPE_RESOURCE) && cinact_SetText(Q, m_AnimGroup);
    if (cinact_Is(pPath, pPrefix, "AnimatedInPlace"))
        return cinact_SetBool(Q, m_bAnimatedInPlace);
    if (cinact_Is(pPath, pPrefix, "Loops"))
        return cinact_SetBool(Q, m_bLoops);
    return cinema_action::SetProperty(pPrefix, pPath, Q);
}

// "Duration" has no branch of its own, unlike in SetProperty: the value needs no special care when
// it is read, so the base class answers.
prop_query cinema_anim::GetProperty(const char* pPrefix, const char* pPath)
{
    if (cinact_Is(pPath, pPrefix, "Character"))
        return cinact_Ref(PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES, m_Character);
    if (cinact_Is(pPath, pPrefix, "Animation Name"))
        return cinact_Text(PROP_TYPE_ENUM_BY_NAME, m_AnimName);
    if (cinact_Is(pPath, pPrefix, "NumberOfAnimsToRun"))
    {
        prop_query Q;
        Q.SetInt(m_AnimsToPlay);
        return Q;
    }
    if (cinact_Is(pPath, pPrefix, "Length"))
        return cinact_Float(m_Length);
    if (cinact_Is(pPath, pPrefix, "Animation Resource"))
        return cinact_Text(PROP_TYPE_RESOURCE, m_AnimGroup);
    if (cinact_Is(pPath, pPrefix, "AnimatedInPlace"))
        return cinact_Bool(m_bAnimatedInPlace);
    if (cinact_Is(pPath, pPrefix, "Loops"))
        return cinact_Bool(m_bLoops);
    return cinema_action::GetProperty(pPrefix, pPath);
}

//---------------------------------------------------------------------------- cinema_anim_inst

void cinema_anim_inst::Start()
{
    q_DebugMsg(6, "CINEMA: Starting animated instance\n");
    SetFlag(CINEMA_ACTION_STARTED, TRUE);
    // STARTED is already set at this point, so an action whose instance is missing still runs its
    // time in Advance and finishes.
    if (!m_RigidInstance || !cinact_Env().Exists(m_RigidInstance))
        return;
    // With the option set the instance is shown and animated. Without it, a hidden instance is
    // shown but held still, and a visible one is not touched.
    if (m_Options & CINEMA_ANIMINST_START_ANIMATING)
    {
        if (cinact_Env().IsHidden(m_RigidInstance))
            cinact_Env().SetHidden(m_RigidInstance, FALSE);
        cinact_Env().SetAnimating(m_RigidInstance, TRUE);
        // An empty name means no particular animation: the instance is activated as it stands, and
        // the looping option has no effect.
        if (!m_AnimationName.IsEmpty())
            cinact_Env().PlayRigidAnim(m_RigidInstance, m_AnimationName, (m_Options & CINEMA_ANIMINST_LOOPING) ? TRUE : FALSE);
        else
            cinact_Env().ActivateRigid(m_RigidInstance);
    }
    else if (cinact_Env().IsHidden(m_RigidInstance))
    {
        cinact_Env().SetHidden(m_RigidInstance, FALSE);
        cinact_Env().SetAnimating(m_RigidInstance, FALSE);
    }
}

void cinema_anim_inst::Advance(f32 dt)
{
    if (!IsStarted())
        return;
    m_Elapsed += dt;
    if (IsDone())
        return;
    // The comparison is strict: with a Duration of 2.0 the action still runs at exactly 2.0. The
    // end is by time alone and does not depend on the instance's animation.
    if (m_Elapsed > m_Duration)
        SetFlag(CINEMA_ACTION_DONE, TRUE);
    if (IsDone())
        q_DebugMsg(6, "CINEMA: Finished animated instance\n");
}

f32 cinema_anim_inst::Skip()
{
    q_DebugMsg(6, "CINEMA: Skipping animated instance\n");
    // A skipped action must leave the instance shown and animating as if it had been played, so
    // Start runs first if it has not yet.
    if (!IsStarted())
        Start();
    // Follows Start, since the animation has to be chosen before it can be moved to its end.
    // Without the option the instance carries on from where it is.
    if ((m_Options & CINEMA_ANIMINST_SET_TO_END_ON_SKIP) && m_RigidInstance && cinact_Env().Exists(m_RigidInstance))
        cinact_Env().RewindRigidToEnd(m_RigidInstance);
    return cinema_action::Skip();
}

void cinema_anim_inst::OnExport(s32 Index, bin_out& Out)
{
    ExportCommon(Index, Out);
    cinact_AddGuid(Out, Index, "Object", m_RigidInstance);
    Out.AddString(cinema_ActionKey(Index, "AnimName"), m_AnimationName);
    // Each option bit gets a 0 or 1 key of its own, so the stored data does not depend on the
    // numeric values of the bits.
    cinact_AddFlag(Out, Index, "StartAnimating", (m_Options & CINEMA_ANIMINST_START_ANIMATING) ? TRUE : FALSE);
    cinact_AddFlag(Out, Index, "Looping", (m_Options & CINEMA_ANIMINST_LOOPING) ? TRUE : FALSE);
    cinact_AddFlag(Out, Index, "HideWhenDone", (m_Options & CINEMA_ANIMINST_HIDE_WHEN_DONE) ? TRUE : FALSE);
    cinact_AddFlag(Out, Index, "SetToEndOnSkip", (m_Options & CINEMA_ANIMINST_SET_TO_END_ON_SKIP) ? TRUE : FALSE);
}

void cinema_anim_inst::OnImport(s32 Index, bin_in& In)
{
    qcontext Scope("cinema_anim_inst::OnImport");
    const cinema_record_in R(In, "Action", Index);
    ImportCommon(Index, In);
    R.Guid("Object", m_RigidInstance);
    R.Name("AnimName", m_AnimationName);
    // Each read deals with one bit of m_Options. The keys must match those in OnExport.
    R.Bit("StartAnimating", m_Options, CINEMA_ANIMINST_START_ANIMATING);
    R.Bit("Looping", m_Options, CINEMA_ANIMINST_LOOPING);
    R.Bit("HideWhenDone", m_Options, CINEMA_ANIMINST_HIDE_WHEN_DONE);
    R.Bit("SetToEndOnSkip", m_Options, CINEMA_ANIMINST_SET_TO_END_ON_SKIP);
}

namespace
{
// Links property names to option bits for both SetProperty and GetProperty. The names are not
// those of the stored record: "HideAtShotEnd" here is "HideWhenDone" there. A new option needs an
// entry here and a line each in OnExport and OnImport.
const struct
{
    const char* pName;
    u32 Bit;
} s_AnimInstBits[] = {
    {"Start Animating", CINEMA_ANIMINST_START_ANIMATING},
    {"Looping", CINEMA_ANIMINST_LOOPING},
    {"HideAtShotEnd", CINEMA_ANIMINST_HIDE_WHEN_DONE},
    {"SetToEndOnSkip", CINEMA_ANIMINST_SET_TO_END_ON_SKIP},
};
} // namespace

qbool cinema_anim_inst::SetProperty(const char* pPrefix, const char* pPath, const prop_query& Q)
{
    if (cinact_Is(pPath, pPrefix, "RigidInstance"))
        return cinact_SetGuid(Q, m_RigidInstance);
    if (cinact_Is(pPath, pPrefix, "AnimationName"))
        return (Q.Kind == PROP_TYPE_STRING || Q.Kind == PROP_TYPE_LAYER_NAME || Q.Kind == PROP_TYPE_RESOURCE ||
                Q.Kind == PROP_TYPE_ENUM_BY_NAME) &&
               cinact_SetText(Q, m_AnimationName);
    for (const auto& B : s_AnimInstBits)
        if (cinact_Is(pPath, pPrefix, B.pName))
        {
            if (Q.Kind != PROP_TYPE_BOOL)
                return FALSE;
            // Changes the one bit and keeps the others, as all four options share m_Options.
            m_Options = Q.Data.Bool ? (m_Options | B.Bit) : (m_Options & ~B.Bit);
            return TRUE;
        }
    return cinema_action::SetProperty(pPrefix, pPath, Q);
}

prop_query cinema_anim_inst::GetProperty(const char* pPrefix, const char* pPath)
{
    if (cinact_Is(pPath, pPrefix, "RigidInstance"))
        return cinact_Ref(PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES, m_RigidInstance);
    if (cinact_Is(pPath, pPrefix, "AnimationName"))
        return cinact_Text(PROP_TYPE_STRING, m_AnimationName);
    for (const auto& B : s_AnimInstBits)
        if (cinact_Is(pPath, pPrefix, B.pName))
            return cinact_Bool((m_Options & B.Bit) ? TRUE : FALSE);
    return cinema_action::GetProperty(pPrefix, pPath);
}

//---------------------------------------------------------------------------- cinema_popto

cinema_popto::cinema_popto() { SetFlag(CINEMA_ACTION_FINISH_SHOT, TRUE); }

// Does the whole placement in one call, in order: animation, position, then facing. It marks the
// action done at the end, so there is nothing left for Advance to play out.
void cinema_popto::Start()
{
    q_DebugMsg(6, "CINEMA: Starting popto\n");
    SetFlag(CINEMA_ACTION_STARTED, TRUE);
    const qbool bCharacter = m_Object && cinact_Env().Exists(m_Object);
    // Plays looped, with a length of 0 and no animation group.
    if (bCharacter && !m_Anim.IsEmpty())
        cinact_Env().SetOverrideAnim(m_Object, m_Anim, 0.0f, "", FALSE, TRUE);
    const qbool bLocation = m_Location && cinact_Env().Exists(m_Location);
    const qbool bFacing = m_Facing && cinact_Env().Exists(m_Facing);
    // The character and the location must both exist. With no location the character stays where
    // it is but may still be turned.
    if (bCharacter && bLocation)
    {
        cinact_Env().MoveCharacterTo(m_Object, cinact_Env().GetPosition(m_Location));
        if (cinact_Env().IsPlayer(m_Object))
            cinact_Env().ForcePlayerIdle();
    }
    if (m_bSetFacing && bCharacter)
    {
        // Read first so that just the yaw is replaced and the other two angles are kept.
        radian3 R = cinact_Env().GetRotation(m_Object);
        if (bFacing)
        {
            // The direction is taken from the location the character was moved to, or from where
            // it stands if there is none.
            const vector3 From = bLocation ? cinact_Env().GetPosition(m_Location) : cinact_Env().GetPosition(m_Object);
            const vector3 To = cinact_Env().GetPosition(m_Facing);
            // Yaw 0 looks along +z: a target 10 units along z gives atan2(0, 10) = 0, and one 10
            // units along x gives atan2(10, 0), a quarter turn. Height plays no part.
            R.Yaw = q_atan2(To.x - From.x, To.z - From.z);
            cinact_Env().SetRotation(m_Object, R);
        }
        else if (bLocation)
        {
            // With no facing object the character takes the yaw of the location. If that is
            // missing as well, the rotation is left alone.
            R.Yaw = cinact_Env().GetRotation(m_Location).Yaw;
            cinact_Env().SetRotation(m_Object, R);
        }
    }
    SetFlag(CINEMA_ACTION_DONE, TRUE);
}

f32 cinema_popto::Skip()
{
    // Start sets DONE, so a placement that has already been made is not repeated, and one not yet
    // reached is made now.
    if (!IsDone())
        Start();
    q_DebugMsg(6, "CINEMA: Skipping popto\n");
    return cinema_action::Skip();
}

void cinema_popto::OnExport(s32 Index, bin_out& Out)
{
    ExportCommon(Index, Out);
    cinact_AddGuid(Out, Index, "Object", m_Object);
    cinact_AddGuid(Out, Index, "Location", m_Location);
    cinact_AddGuid(Out, Index, "Facing", m_Facing);
    cinact_AddFlag(Out, Index, "SetFacing", m_bSetFacing);
    Out.AddString(cinema_ActionKey(Index, "Anim"), m_Anim);
}

void cinema_popto::OnImport(s32 Index, bin_in& In)
{
    qcontext Scope("cinema_popto::OnImport");
    const cinema_record_in R(In, "Action", Index);
    ImportCommon(Index, In);
    R.Guid("Object", m_Object);
    R.Guid("Location", m_Location);
    R.Guid("Facing", m_Facing);
    R.Flag("SetFacing", m_bSetFacing);
    R.Name("Anim", m_Anim);
}

// Setting a reference changes the stored action but moves nothing; the placement happens in Start.
qbool cinema_popto::SetProperty(const char* pPrefix, const char* pPath, const prop_query& Q)
{
    if (cinact_Is(pPath, pPrefix, "Target Object"))
        return cinact_SetGuid(Q, m_Object);
    if (cinact_Is(pPath, pPrefix, "Target Location"))
        return cinact_SetGuid(Q, m_Location);
    if (cinact_Is(pPath, pPrefix, "Target Facing"))
        return cinact_SetGuid(Q, m_Facing);
    if (cinact_Is(pPath, pPrefix, "SetFacing"))
        return cinact_SetBool(Q, m_bSetFacing);
    if (cinact_Is(pPath, pPrefix, "Anim"))
        return (Q.Kind == PROP_TYPE_ENUM_BY_NAME || Q.Kind == PROP_TYPE_STRING) && cinact_SetText(Q, m_Anim);
    return cinema_action::SetProperty(pPrefix, pPath, Q);
}

prop_query cinema_popto::GetProperty(const char* pPrefix, const char* pPath)
{
    if (cinact_Is(pPath, pPrefix, "Target Object"))
        return cinact_Ref(PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES, m_Object);
    if (cinact_Is(pPath, pPrefix, "Target Location"))
        return cinact_Ref(PROP_TYPE_OBJECT_REF, m_Location);
    if (cinact_Is(pPath, pPrefix, "Target Facing"))
        return cinact_Ref(PROP_TYPE_OBJECT_REF, m_Facing);
    if (cinact_Is(pPath, pPrefix, "SetFacing"))
        return cinact_Bool(m_bSetFacing);
    if (cinact_Is(pPath, pPrefix, "Anim"))
        return cinact_Text(PROP_TYPE_ENUM_BY_NAME, m_Anim);
    return cinema_action::GetProperty(pPrefix, pPath);
}

//---------------------------------------------------------------------------- cinema_script

void cinema_script::Start()
{
    q_DebugMsg(6, "CINEMA: Starting script\n");
    SetFlag(CINEMA_ACTION_STARTED, TRUE);
    // A missing trigger is passed over, and the action still ends as done, so the cinema does not
    // wait for it.
    if (m_Trigger && cinact_Env().Exists(m_Trigger))
        cinact_Env().ActivateTrigger(m_Trigger);
    SetFlag(CINEMA_ACTION_DONE, TRUE);
}

f32 cinema_script::Skip()
{
    // A skip must not lose what the script does in the world, so the trigger fires now if it has
    // not yet. The test keeps it from firing twice in one run.
    if (!IsStarted())
        Start();
    q_DebugMsg(6, "CINEMA: Skipping script\n");
    return cinema_action::Skip();
}

void cinema_script::OnExport(s32 Index, bin_out& Out)
{
    ExportCommon(Index, Out);
    cinact_AddGuid(Out, Index, "Trigger", m_Trigger);
}

void cinema_script::OnImport(s32 Index, bin_in& In)
{
    qcontext Scope("cinema_script::OnImport");
    const cinema_record_in R(In, "Action", Index);
    ImportCommon(Index, In);
    R.Guid("Trigger", m_Trigger);
}

qbool cinema_script::SetProperty(const char* pPrefix, const char* pPath, const prop_query& Q)
{
    if (cinact_Is(pPath, pPrefix, "Trigger Object"))
        return cinact_SetGuid(Q, m_Trigger);
    return cinema_action::SetProperty(pPrefix, pPath, Q);
}

prop_query cinema_script::GetProperty(const char* pPrefix, const char* pPath)
{
    if (cinact_Is(pPath, pPrefix, "Trigger Object"))
        return cinact_Ref(PROP_TYPE_OBJECT_REF, m_Trigger);
    return cinema_action::GetProperty(pPrefix, pPath);
}

//---------------------------------------------------------------------------- cinema_ai_trigger

void cinema_ai_trigger::Start()
{
    q_DebugMsg(6, "CINEMA: Starting AI Trigger %s\n", m_TriggerName.Get());
    // Both flags are set before the message goes out, so whoever handles it already finds this
    // action finished.
    SetFlag(CINEMA_ACTION_STARTED | CINEMA_ACTION_DONE, TRUE);
    // The message names the trigger and no object: its guid is 0, and it goes to the globals,
    // which can tell the triggers apart by name.
    obj_message M;
    M.type = MSG_CINEMA_ACTION;
    M.guid = 0;
    M.SetName(m_TriggerName);
    cinact_Env().SendToGlobals(M);
}

f32 cinema_ai_trigger::Skip()
{
    // The message is still sent when the action is skipped before its turn, and is not sent again
    // if it has already gone out.
    if (!IsStarted())
        Start();
    q_DebugMsg(6, "CINEMA: Skipping ai_trigger\n");
    return cinema_action::Skip();
}

// The trigger name goes before the common keys.
void cinema_ai_trigger::OnExport(s32 Index, bin_out& Out)
{
    Out.AddString(cinema_ActionKey(Index, "TriggerName"), m_TriggerName);
    ExportCommon(Index, Out);
}

void cinema_ai_trigger::OnImport(s32 Index, bin_in& In)
{
    qcontext Scope("cinema_ai_trigger::OnImport");
    const cinema_record_in R(In, "Action", Index);
    // Read before the common keys, in the same order as OnExport writes them.
    R.Name("TriggerName", m_TriggerName);
    ImportCommon(Index, In);
}

qbool cinema_ai_trigger::SetProperty(const char* pPrefix, const char* pPath, const prop_query& Q)
{
    if (cinact_Is(pPath, pPrefix, "Trigger Name"))
        return (Q.Kind == PROP_TYPE_ENUM_BY_NAME || Q.Kind == PROP_TYPE_STRING) && cinact_SetText(Q, m_TriggerName);
    return cinema_action::SetProperty(pPrefix, pPath, Q);
}

prop_query cinema_ai_trigger::GetProperty(const char* pPrefix, const char* pPath)
{
    if (cinact_Is(pPath, pPrefix, "Trigger Name"))
        return cinact_Text(PROP_TYPE_ENUM_BY_NAME, m_TriggerName);
    return cinema_action::GetProperty(pPrefix, pPath);
}

//---------------------------------------------------------------------------- cinema_fx

cinema_fx::cinema_fx() { m_Duration = 1.0f; }

void cinema_fx::Start()
{
    q_DebugMsg(6, "CINEMA: Starting fx\n");
    // A Duration of 0 or less completes the fade, wipe or flash at once.
    const f32 Seconds = m_Duration > 0.0f ? m_Duration : 0.0f;
    // Each type uses a different part of the members: shake takes magnitude, frequency and
    // rolling; fade takes the direction flag and colour; wipe takes target and colour; cycle takes
    // colour alone. Shake is given the raw Duration, the others use Seconds.
    switch (m_FxType)
    {
    case CINEMA_FX_SHAKE: cinact_Env().StartShake(m_Duration, m_Magnitude, m_Frequency, m_bRolling); break;
    // The rate is the share of the fade done per second: a Duration of 2 gives 0.5. The test also
    // keeps the division away from zero.
    case CINEMA_FX_FADE: cinact_Env().StartFade(m_bFadeout, m_Color, Seconds > 0.0f ? 1.0f / Seconds : CINEMA_FX_INSTANT_RATE); break;
    case CINEMA_FX_WIPE:
    {
        // The closure still to cover, as present minus target, so closing gives a negative rate
        // and opening a positive one. From 0 to a target of 1 in 2 seconds the gap is -1 and the
        // rate -0.5.
        const f32 Gap = cinact_Env().GetIrisClosure() - m_Target;
        // With no time to run, the size of the gap no longer matters but its sign does, since it
        // gives the direction. A gap of 0 counts as positive.
        const f32 Rate = Seconds > 0.0f ? Gap / Seconds : (Gap < 0.0f ? -CINEMA_FX_INSTANT_RATE : CINEMA_FX_INSTANT_RATE);
        cinact_Env().StartIrisWipe(m_Target, Rate, m_Color);
        break;
    }
    // Takes the time itself and not a rate, so 0 can be passed on without a special case.
    case CINEMA_FX_CYCLE: cinact_Env().StartFlash(m_Color, Seconds); break;
    default: break;
    }
    // Set for an unknown type as well: no effect is started, but the action counts as running.
    // DONE is not set here.
    SetFlag(CINEMA_ACTION_STARTED, TRUE);
}

// An effect that has not started is not begun by a skip.
f32 cinema_fx::Skip()
{
    q_DebugMsg(6, "CINEMA: Skipping fx\n");
    return cinema_action::Skip();
}

void cinema_fx::OnExport(s32 Index, bin_out& Out)
{
    ExportCommon(Index, Out);
    // The members of all the effect types are written whatever the type, so a change of type later
    // finds the other settings kept.
    Out.AddS32(cinema_ActionKey(Index, "FXType"), m_FxType);
    Out.AddF32(cinema_ActionKey(Index, "Magnitude"), m_Magnitude);
    Out.AddF32(cinema_ActionKey(Index, "Frequency"), m_Frequency);
    cinact_AddFlag(Out, Index, "Rolling", m_bRolling);
    cinact_AddFlag(Out, Index, "Fadeout", m_bFadeout);
    Out.AddColor(cinema_ActionKey(Index, "Color"), m_Color);
    Out.AddF32(cinema_ActionKey(Index, "Target"), m_Target);
}

void cinema_fx::OnImport(s32 Index, bin_in& In)
{
    qcontext Scope("cinema_fx::OnImport");
    const cinema_record_in R(In, "Action", Index);
    ImportCommon(Index, In);
    R.S32("FXType", m_FxType);
    R.F32("Magnitude", m_Magnitude);
    R.F32("Frequency", m_Frequency);
    R.Flag("Rolling", m_bRolling);
    R.Flag("Fadeout", m_bFadeout);
    R.Color("Color", m_Color);
    R.F32("Target", m_Target);
}

qbool cinema_fx::SetProperty(const char* pPrefix, const char* pPath, const prop_query& Q)
{
    if (cinact_Is(pPath, pPrefix, "Fx Type"))
    {
        m_FxType = Q.Data.Int;
        return TRUE;
    }
    if (cinact_Is(pPath, pPrefix, "Magnitude"))
        return cinact_SetFloat(Q, m_Magnitude);
    if (cinact_Is(pPath, pPrefix, "Frequency"))
        return cinact_SetFloat(Q, m_Frequency);
    // The legend in brackets is part of the property name, so it must stay the same, letter for
    // letter, here and in GetProperty.
    if (cinact_Is(pPath, pPrefix, "Target (1=closed, 0=open)"))
        return cinact_SetFloat(Q, m_Target);
    if (cinact_Is(pPath, pPrefix, "Rolling"))
        return cinact_SetBool(Q, m_bRolling);
    if (cinact_Is(pPath, pPrefix, "Fadeout"))
        return cinact_SetBool(Q, m_bFadeout);
    if (prop_query::ApplyColor(pPath, Q, qfs("%s\\Color", pPrefix), &m_Color))
        return TRUE;
    return cinema_action::SetProperty(pPrefix, pPath, Q);
}

prop_query cinema_fx::GetProperty(const char* pPrefix, const char* pPath)
{
    prop_query Q;
    if (cinact_Is(pPath, pPrefix, "Fx Type"))
    {
        Q.SetInt(m_FxType);
        Q.Kind = PROP_TYPE_ENUM;
        return Q;
    }
    if (cinact_Is(pPath, pPrefix, "Magnitude"))
        return cinact_Float(m_Magnitude);
    if (cinact_Is(pPath, pPrefix, "Frequency"))
        return cinact_Float(m_Frequency);
    if (cinact_Is(pPath, pPrefix, "Target (1=closed, 0=open)"))
        return cinact_Float(m_Target);
    if (cinact_Is(pPath, pPrefix, "Rolling"))
        return cinact_Bool(m_bRolling);
    // "Wipeout" is a second name under which the same flag can be read.
    if (cinact_Is(pPath, pPrefix, "Fadeout") || cinact_Is(pPath, pPrefix, "Wipeout"))
        return cinact_Bool(m_bFadeout);
    // Fills Q when the path belongs to the colour. Otherwise Q is dropped and the base class
    // answers.
    if (prop_query::AnswerColor(pPath, Q, qfs("%s\\Color", pPrefix), m_Color))
        return Q;
    return cinema_action::GetProperty(pPrefix, pPath);
}

//---------------------------------------------------------------------------- cinema_fxobj_trigger

cinema_fxobj_trigger::cinema_fxobj_trigger() { m_Duration = 1.0f; }

void cinema_fxobj_trigger::Start()
{
    // The expire value is handed over with the start and is separate from m_Duration, which the
    // constructor sets to 1 second.
    if (m_FxObject && cinact_Env().Exists(m_FxObject))
        cinact_Env().StartFxObject(m_FxObject, m_Expire);
    // Set whether or not the object was found, so a missing object does not hold the action back.
    SetFlag(CINEMA_ACTION_STARTED, TRUE);
}

void cinema_fxobj_trigger::OnExport(s32 Index, bin_out& Out)
{
    ExportCommon(Index, Out);
    cinact_AddGuid(Out, Index, "FxObject", m_FxObject);
    Out.AddF32(cinema_ActionKey(Index, "Expire"), m_Expire);
}

void cinema_fxobj_trigger::OnImport(s32 Index, bin_in& In)
{
    qcontext Scope("cinema_fxobj_trigger::OnImport");
    const cinema_record_in R(In, "Action", Index);
    ImportCommon(Index, In);
    R.Guid("FxObject", m_FxObject);
    R.F32("Expire", m_Expire);
}

qbool cinema_fxobj_trigger::SetProperty(const char* pPrefix, const char* pPath, const prop_query& Q)
{
    // Takes either reference kind, while GetProperty answers with the plain one.
    if (cinact_Is(pPath, pPrefix, "FxObject"))
        return cinact_SetGuid(Q, m_FxObject);
    if (cinact_Is(pPath, pPrefix, "Expire"))
        return cinact_SetFloat(Q, m_Expire);
    return cinema_action::SetProperty(pPrefix, pPath, Q);
}

prop_query cinema_fxobj_trigger::GetProperty(const char* pPrefix, const char* pPath)
{
    if (cinact_Is(pPath, pPrefix, "FxObject"))
        return cinact_Ref(PROP_TYPE_OBJECT_REF, m_FxObject);
    if (cinact_Is(pPath, pPrefix, "Expire"))
        return cinact_Float(m_Expire);
    return cinema_action::GetProperty(pPrefix, pPath);
}

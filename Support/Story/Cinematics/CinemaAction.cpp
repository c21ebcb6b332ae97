// The cinema action base: timing, the common level-data keys and editor
// properties, and the factory of the twelve kinds.
#include "Support/Story/Cinematics/CinemaAction.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_context.h"
#include "q_plus.h"

#include <cfloat>

namespace
{
// Right-aligned display names of the action types, as the logs print them.
const char* const s_ActionTypeNames[CINEMA_ACTION_TYPE_COUNT] = {
    "         ",   "          AI", "       Anim", "      Audio", "   Camera",
    "     Dialog", "     PopTo",   "     Script", "         FX", " AnimInst",
    " AI Trigger", "      Music",  "   FxObject",
};
} // namespace

// Returns a qstring because the qfs temporary that formats the text is gone when the function
// returns.
qstring cinema_ActionKey(s32 Index, const char* pKey)
{
    return qstring(qfs("Action%d\\%s", static_cast<int>(Index), pKey).Get());
}

namespace
{
// A bit of Word from a 32-bit value that Read fetches (false: Word unchanged).
template <class READ>
void cinact_ReadBit(u32& Word, u32 Bit, READ Read)
{
    // V starts as the bit's present state, and Word is written only after a successful read. With
    // Word 0x05 and Bit 0x04, a stored 0 gives 0x01 and a stored 7 leaves 0x05.
    s32 V = (Word & Bit) ? 1 : 0;
    if (Read(V))
        Word = V ? (Word | Bit) : (Word & ~Bit);
}
} // namespace

// Passes pKey on whole, whereas cinema_record_in::Bit puts the record name and index before it.
void cinema_ReadBit(bin_in& In, const char* pKey, u32& Word, u32 Bit)
{
    cinact_ReadBit(Word, Bit, [&](s32& V) { return In.GetS32(pKey, V); });
}

// The reader's parameter types and the caller's arguments are deduced as separate packs, so they
// need not match exactly, only convert. The formatted path is a temporary that lives until the
// reader returns.
template <class... P, class... A>
bool cinema_record_in::Get(bool (bin_in::*pGet)(const char*, P...), const char* pKey, A&&... Args) const
{
    return (m_In.*pGet)(qfs("%s%d\\%s", m_pRecord, static_cast<int>(m_Index), pKey), static_cast<A&&>(Args)...);
}

// Passes on whether the field was read, which S16, Flag and Bit need before they write their
// narrower targets.
bool cinema_record_in::S32(const char* pKey, s32& Out) const { return Get(&bin_in::GetS32, pKey, Out); }
void cinema_record_in::F32(const char* pKey, f32& Out) const { Get(&bin_in::GetF32, pKey, Out); }
void cinema_record_in::Vector(const char* pKey, vector3& Out) const { Get(&bin_in::GetVector3, pKey, Out); }
void cinema_record_in::Rotation(const char* pKey, radian3& Out) const { Get(&bin_in::GetRadian3, pKey, Out); }
void cinema_record_in::Color(const char* pKey, qcolor& Out) const { Get(&bin_in::GetColor, pKey, Out); }

void cinema_record_in::S16(const char* pKey, s16& Out) const
{
    // The field is read at full width and then narrowed without a range check, so 65537 ends up as
    // 1.
    s32 V = Out;
    if (S32(pKey, V))
        Out = static_cast<s16>(V);
}

void cinema_record_in::Flag(const char* pKey, qbool& Out) const
{
    s32 V = Out ? 1 : 0;
    if (S32(pKey, V))
        Out = V ? TRUE : FALSE;
}

void cinema_record_in::Bit(const char* pKey, u32& Word, u32 Bit) const
{
    cinact_ReadBit(Word, Bit, [&](s32& V) { return S32(pKey, V); });
}

void cinema_record_in::Guid(const char* pKey, guid& Out) const
{
    // Read through a plain u64, as the reader takes that type, and copied back only on success.
    u64 G = Out;
    if (Get(&bin_in::GetGuid, pKey, G))
        Out = G;
}

void cinema_record_in::Name(const char* pKey, qstring& Out) const
{
    // Reading into a local buffer keeps Out intact when the read fails.
    char Text[CINEMA_NAME_SIZE];
    if (Get(&bin_in::GetString, pKey, Text, CINEMA_NAME_SIZE))
        Out = Text;
}

const char* cinema::GetActionTypeName(s32 Type)
{
    // A type outside the table gets the blank name of entry 0, so the result is never null.
    return s_ActionTypeNames[(Type >= 0 && Type < CINEMA_ACTION_TYPE_COUNT) ? Type : 0];
}

// The caller receives a new object to own, or nullptr for CINEMA_ACTION_NONE and unknown numbers,
// so a type taken from data needs a null check.
cinema_action* cinema::CreateAction(s32 Type)
{
    switch (Type)
    {
    case CINEMA_ACTION_AI: return new cinema_ai;
    case CINEMA_ACTION_ANIM: return new cinema_anim;
    case CINEMA_ACTION_AUDIO: return new cinema_audio;
    case CINEMA_ACTION_CAMERA: return new cinema_camera;
    case CINEMA_ACTION_DIALOG: return new cinema_dialog;
    case CINEMA_ACTION_POPTO: return new cinema_popto;
    case CINEMA_ACTION_SCRIPT: return new cinema_script;
    case CINEMA_ACTION_FX: return new cinema_fx;
    case CINEMA_ACTION_ANIM_INST: return new cinema_anim_inst;
    case CINEMA_ACTION_AI_TRIGGER: return new cinema_ai_trigger;
    case CINEMA_ACTION_MUSIC: return new cinema_music;
    case CINEMA_ACTION_FXOBJ_TRIGGER: return new cinema_fxobj_trigger;
    default: return nullptr;
    }
}

// Leaves Elapsed and the done flag alone; Reset is what clears them for another run.
void cinema_action::Start() { SetFlag(CINEMA_ACTION_STARTED, TRUE); }

void cinema_action::Advance(f32 dt)
{
    // Time is added before the test, so a zero Duration is done on the first call. With Duration
    // 2.0 and Elapsed 1.9, a dt of 0.2 gives 2.1 and sets done; the overshoot is kept.
    m_Elapsed += dt;
    if (!IsDone() && m_Elapsed >= m_Duration)
        SetFlag(CINEMA_ACTION_DONE, TRUE);
}

void cinema_action::Reset()
{
    // Clears only the run state. FINISH_SHOT and the timing fields are settings and survive.
    SetFlag(CINEMA_ACTION_STARTED | CINEMA_ACTION_DONE, FALSE);
    m_Elapsed = 0.0f;
}

f32 cinema_action::Skip()
{
    // Taken before Elapsed is overwritten below. With Duration 5, Elapsed 3.5 returns 1.5 and
    // Elapsed 6 returns -1.
    const f32 Left = m_Duration - m_Elapsed;
    // Started is set too, so an action skipped before its start does not read as still waiting.
    SetFlag(CINEMA_ACTION_STARTED | CINEMA_ACTION_DONE, TRUE);
    m_Elapsed = m_Duration;
    return Left;
}

// Writes the settings but not Elapsed, started or done. The keys must stay the same as those in
// ImportCommon.
void cinema_action::ExportCommon(s32 Index, bin_out& Out)
{
    Out.AddS32(cinema_ActionKey(Index, "Shot"), m_Shot);
    Out.AddF32(cinema_ActionKey(Index, "Offset"), m_Offset);
    Out.AddF32(cinema_ActionKey(Index, "Duration"), m_Duration);
    Out.AddS32(cinema_ActionKey(Index, "SyncPoint"), m_SyncPoint);
    Out.AddS32(cinema_ActionKey(Index, "FinishShot"), FinishesShot() ? 1 : 0);
    Out.AddF32(cinema_ActionKey(Index, "DefaultLength"), m_DefaultLength);
}

void cinema_action::ImportCommon(s32 Index, bin_in& In)
{
    const cinema_record_in R(In, "Action", Index);
    R.S16("Shot", m_Shot);
    R.S16("SyncPoint", m_SyncPoint);
    // Starts from the current flag so that a record without the field keeps it. SetFlag then
    // changes this one bit and leaves started and done as they were.
    qbool bFinishShot = FinishesShot();
    R.Flag("FinishShot", bFinishShot);
    SetFlag(CINEMA_ACTION_FINISH_SHOT, bFinishShot);
    R.F32("Offset", m_Offset);
    R.F32("Duration", m_Duration);
    R.F32("DefaultLength", m_DefaultLength);
}

// Also serves cinema_ai, which overrides OnImport but not OnExport and so writes just the common
// keys.
void cinema_action::OnExport(s32 Index, bin_out& Out) { ExportCommon(Index, Out); }

void cinema_action::OnImport(s32 Index, bin_in& In)
{
    qcontext Scope("cinema_action::OnImport");
    ImportCommon(Index, In);
}

// The paths built here must match those compared in SetProperty and GetProperty. SyncPoint,
// FinishShot and DefaultLength are not listed; in the base they travel through level data alone.
void cinema_action::EnumerateProperties(const char* pPrefix, prop_enum& List)
{
    List.AddInt(qfs("%s\\Shot", pPrefix), PROP_FLAG_EDITOR_4, 0, -1);
    List.AddFloat(qfs("%s\\Offset", pPrefix), PROP_FLAG_EDITOR_4, FLT_MIN, FLT_MAX);
    List.AddFloat(qfs("%s\\Duration", pPrefix), 0, FLT_MIN, FLT_MAX);
    List.AddBool(qfs("%s\\Done", pPrefix), PROP_FLAG_EDITOR_4 | PROP_FLAG_SUB_ENTRY | PROP_FLAG_SAVED);
}

void cinema_action::EnumeratePropertiesAt(s32 Index, prop_enum& List)
{
    // The call is virtual, so a kind's own list is used where it overrides this one.
    EnumerateProperties(qfs("Actions\\Action %d", static_cast<int>(Index)), List);
}

// Compares the whole path, such as "Actions\Action 2\Offset" for the prefix "Actions\Action 2".
// FALSE means either an unknown path or a value of the wrong kind, and nothing has changed in both
// cases.
qbool cinema_action::SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value)
{
    if (q_strcmp(pPath, qfs("%s\\Shot", pPrefix)) == 0)
    {
        if (Value.Kind != PROP_TYPE_INT)
            return FALSE;
        m_Shot = static_cast<s16>(Value.Data.Int);
        return TRUE;
    }
    if (q_strcmp(pPath, qfs("%s\\Offset", pPrefix)) == 0)
    {
        if (Value.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_Offset = Value.Data.Float;
        return TRUE;
    }
    if (q_strcmp(pPath, qfs("%s\\Duration", pPrefix)) == 0)
    {
        if (Value.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        // A zero is reported as handled but ignored: writing 0 over 3.5 leaves 3.5. ImportCommon
        // has no such test, so level data can still set zero.
        if (Value.Data.Float != 0.0f)
            m_Duration = Value.Data.Float;
        return TRUE;
    }
    if (q_strcmp(pPath, qfs("%s\\Done", pPrefix)) == 0)
    {
        if (Value.Kind != PROP_TYPE_BOOL)
            return FALSE;
        // Changes the flag without touching Elapsed. If done is cleared once Elapsed has reached
        // Duration, the next base Advance sets it again.
        SetFlag(CINEMA_ACTION_DONE, Value.Data.Bool);
        return TRUE;
    }
    return FALSE;
}

qbool cinema_action::SetPropertyAt(s32 Index, const char* pPath, const prop_query& Value)
{
    return SetProperty(qfs("Actions\\Action %d", static_cast<int>(Index)), pPath, Value);
}

prop_query cinema_action::GetProperty(const char* pPrefix, const char* pPath)
{
    // Stays as constructed when no path matches; otherwise the Set call fills in the value.
    prop_query Q;
    if (q_strcmp(pPath, qfs("%s\\Shot", pPrefix)) == 0)
        Q.SetInt(m_Shot);
    else if (q_strcmp(pPath, qfs("%s\\Offset", pPrefix)) == 0)
        Q.SetFloat(m_Offset);
    else if (q_strcmp(pPath, qfs("%s\\Duration", pPrefix)) == 0)
        Q.SetFloat(m_Duration);
    else if (q_strcmp(pPath, qfs("%s\\Done", pPrefix)) == 0)
        Q.SetBool(IsDone());
    return Q;
}

prop_query cinema_action::GetPropertyAt(s32 Index, const char* pPath)
{
    // Uses the same prefix as SetPropertyAt and EnumeratePropertiesAt, so a listed path can be
    // read and written under one index.
    return GetProperty(qfs("Actions\\Action %d", static_cast<int>(Index)), pPath);
}

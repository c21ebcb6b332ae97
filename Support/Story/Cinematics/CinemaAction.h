// The timed actions a cinema runs: the base cinema_action (timing, started
// and done, the common level-data keys and editor properties) and its twelve
// kinds, made by type number with cinema::CreateAction. The cinema owns its
// actions and calls them from its logic step, its level data and the editor
// protocol. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_color.h"
#include "q_string.h"
#include "q_types.h"
#include "q_vector.h"

class bin_in;
class bin_out;
class prop_enum;
struct prop_query;

// Action type numbers, as stored in a cinema's slots and level data.
enum : s32
{
    CINEMA_ACTION_NONE = 0,
    CINEMA_ACTION_AI = 1,
    CINEMA_ACTION_ANIM = 2,
    CINEMA_ACTION_AUDIO = 3,
    CINEMA_ACTION_CAMERA = 4,
    CINEMA_ACTION_DIALOG = 5,
    CINEMA_ACTION_POPTO = 6,
    CINEMA_ACTION_SCRIPT = 7,
    CINEMA_ACTION_FX = 8,
    CINEMA_ACTION_ANIM_INST = 9,
    CINEMA_ACTION_AI_TRIGGER = 10,
    CINEMA_ACTION_MUSIC = 11,
    CINEMA_ACTION_FXOBJ_TRIGGER = 12,
};

// The action's flag word.
enum : u16
{
    CINEMA_ACTION_FINISH_SHOT = 0x01, // the shot does not end while the action is not done
    CINEMA_ACTION_STARTED = 0x02,
    CINEMA_ACTION_DONE = 0x04,
};

constexpr s32 CINEMA_NAME_SIZE = 64; // names read from level data: 63 characters

class cinema_action
{
public:
    cinema_action() = default;
    virtual ~cinema_action() = default;
    cinema_action(const cinema_action&) = delete;
    cinema_action& operator=(const cinema_action&) = delete;

    virtual void Start();           // base: sets started
    // Base: Elapsed grows; done once it reaches Duration. Every kind's Advance
    // of a done action only adds dt to Elapsed, which Step does in place.
    virtual void Advance(f32 dt);
    // The cinema's step of a started action.
    void Step(f32 dt)
    {
        if (m_Flags & CINEMA_ACTION_DONE)
            m_Elapsed += dt;
        else
            Advance(dt);
    }
    f32 GetEndTime() const { return m_Offset + m_Duration; }
    virtual void EnumerateProperties(const char* pPrefix, prop_enum& List);
    // The same with the prefix "Actions\\Action %d" of the action's index.
    void EnumeratePropertiesAt(s32 Index, prop_enum& List);
    virtual qbool SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value);
    qbool SetPropertyAt(s32 Index, const char* pPath, const prop_query& Value);
    virtual prop_query GetProperty(const char* pPrefix, const char* pPath);
    prop_query GetPropertyAt(s32 Index, const char* pPath);
    virtual void OnExport(s32 Index, bin_out& Out);
    virtual void OnImport(s32 Index, bin_in& In);
    virtual void Reset();           // started and done clear, Elapsed 0
    virtual f32 Skip();             // ends at once; the seconds that were left (negative past Duration)

    qbool IsStarted() const { return (m_Flags & CINEMA_ACTION_STARTED) ? TRUE : FALSE; }
    qbool IsDone() const { return (m_Flags & CINEMA_ACTION_DONE) ? TRUE : FALSE; }
    qbool FinishesShot() const { return (m_Flags & CINEMA_ACTION_FINISH_SHOT) ? TRUE : FALSE; }
    void SetFlag(u16 Bit, qbool bOn) { m_Flags = static_cast<u16>(bOn ? (m_Flags | Bit) : (m_Flags & ~Bit)); }
    virtual s32 GetType() const = 0;

    f32 m_Offset = 0.0f;
    f32 m_Duration = 0.0f;
    s16 m_SyncPoint = 0;
    s16 m_Shot = 0;
    u16 m_Flags = 0;
    f32 m_Elapsed = 0.0f;
    f32 m_DefaultLength = 0.0f;

protected:
    void ExportCommon(s32 Index, bin_out& Out);
    void ImportCommon(s32 Index, bin_in& In);
};

// "Action%d\<Key>" with the index (%d of a negative index too).
qstring cinema_ActionKey(s32 Index, const char* pKey);

// Reads the fields of one numbered record of a cinema's level data, each under
// "<Record><Index>\<Key>" ("Shot2\Name", "Action0\Duration"); a field the
// record lacks, or one that does not read, leaves its value as it was.
class cinema_record_in
{
public:
    cinema_record_in(bin_in& In, const char* pRecord, s32 Index) : m_In(In), m_pRecord(pRecord), m_Index(Index) {}

    bool S32(const char* pKey, s32& Out) const;
    void S16(const char* pKey, s16& Out) const; // stored as 32 bits
    void F32(const char* pKey, f32& Out) const;
    void Flag(const char* pKey, qbool& Out) const; // non-zero TRUE
    void Bit(const char* pKey, u32& Word, u32 Bit) const;
    void Guid(const char* pKey, guid& Out) const;
    void Vector(const char* pKey, vector3& Out) const;
    void Rotation(const char* pKey, radian3& Out) const;
    void Color(const char* pKey, qcolor& Out) const;
    // At most CINEMA_NAME_SIZE - 1 characters.
    void Name(const char* pKey, qstring& Out) const;

private:
    // pGet of bin_in on the field "<Record><Index>\<Key>".
    template <class... P, class... A>
    bool Get(bool (bin_in::*pGet)(const char*, P...), const char* pKey, A&&... Args) const;

    bin_in& m_In;
    const char* m_pRecord;
    s32 m_Index;
};

// A bit of a flag word from a 32-bit field of that name: set by non-zero,
// cleared by zero; the word is unchanged when the field does not read.
void cinema_ReadBit(bin_in& In, const char* pKey, u32& Word, u32 Bit);

class cinema_ai : public cinema_action
{
public:
    s32 GetType() const override { return CINEMA_ACTION_AI; }
    void Start() override;
    void OnImport(s32 Index, bin_in& In) override;
};

class cinema_anim : public cinema_action
{
public:
    s32 GetType() const override { return CINEMA_ACTION_ANIM; }
    void Start() override;
    void Advance(f32 dt) override;
    f32 Skip() override;
    void Reset() override;
    void OnExport(s32 Index, bin_out& Out) override;
    void OnImport(s32 Index, bin_in& In) override;
    qbool SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value) override;
    prop_query GetProperty(const char* pPrefix, const char* pPath) override;
    void PlayAnim(const char* pName);
    void StopAnim();

    guid m_Character = 0;
    qstring m_AnimName;
    qstring m_AnimGroup; // the animation group resource's name; "" for none
    qbool m_bAnimatedInPlace = TRUE;
    qbool m_bLoops = TRUE;
    f32 m_Length = 0.0f;
    s32 m_AnimsToPlay = 0;
    s32 m_CurrentAnim = -1;
    s32 m_AnimsPlayed = 0;
    f32 m_AnimTimeLeft = 0.0f;
};

// A kind that plays one sound on a voice, named in level data and the
// editor under its kind's key ("Sound", "Music").
class cinema_voice_action : public cinema_action
{
public:
    void Reset() override;
    void OnExport(s32 Index, bin_out& Out) override;
    void OnImport(s32 Index, bin_in& In) override;
    qbool SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value) override;
    prop_query GetProperty(const char* pPrefix, const char* pPath) override;

    qstring m_Sound;
    s32 m_Voice = 0;

protected:
    explicit cinema_voice_action(const char* pKey) : m_pKey(pKey) {}

private:
    const char* m_pKey;
};

class cinema_audio : public cinema_voice_action
{
public:
    cinema_audio() : cinema_voice_action("Sound") {}
    s32 GetType() const override { return CINEMA_ACTION_AUDIO; }
    void Start() override;
    void Advance(f32 dt) override;
    f32 Skip() override;
};

// Camera types and predefined setups.
enum : s32
{
    CINEMA_CAMERA_PATH = 0,
    CINEMA_CAMERA_PROGRAMMATIC = 1,
};

class cinema_camera : public cinema_action
{
public:
    cinema_camera();
    ~cinema_camera() override;
    s32 GetType() const override { return CINEMA_ACTION_CAMERA; }
    void Start() override;
    f32 Skip() override;
    void EnumerateProperties(const char* pPrefix, prop_enum& List) override;
    void OnExport(s32 Index, bin_out& Out) override;
    void OnImport(s32 Index, bin_in& In) override;
    qbool SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value) override;
    prop_query GetProperty(const char* pPrefix, const char* pPath) override;
    // Fills a programmatic shot with a fixed framing (1 Mid Shot, 2 Close Up,
    // 3 Over Left Shoulder, 4 Over Right Shoulder); others change nothing.
    void ApplySetup(s32 Setup);

    s32 m_CameraType = CINEMA_CAMERA_PATH;
    guid m_Target = 0; // the camera path, or the programmatic shot's target
    radian3 m_StartOrient = radian3(0, 0, 0), m_EndOrient = radian3(0, 0, 0);
    vector3 m_StartOffset = vector3(0, 0, 0), m_EndOffset = vector3(0, 0, 0);
    f32 m_FovStart = 0.0f, m_FovEnd = 0.0f;
    qbool m_bRelativeToTarget = FALSE;
    qbool m_bLooping = FALSE;
    qbool m_bTransition = FALSE;
    qbool m_bStaticCamera = TRUE;
    vector3 m_TargetOffset = vector3(0, 0, 0);
    s32 m_EndSyncPoint = 0;
};

class cinema_dialog : public cinema_action
{
public:
    cinema_dialog();
    s32 GetType() const override { return CINEMA_ACTION_DIALOG; }
    void Start() override;
    void Advance(f32 dt) override;
    f32 Skip() override;
    void Reset() override;
    void EnumerateProperties(const char* pPrefix, prop_enum& List) override;
    void OnExport(s32 Index, bin_out& Out) override;
    void OnImport(s32 Index, bin_in& In) override;
    qbool SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value) override;
    prop_query GetProperty(const char* pPrefix, const char* pPath) override;
    // Takes the length of the current language's sample; true when Duration changed.
    qbool AdjustLength();

    guid m_Speaker = 0;
    qstring m_Sample; // the audio identifier, also the subtitle key
    s32 m_Voice = 0;
    qbool m_bForceEnd = TRUE;
    qbool m_bPositional = FALSE;

private:
    void EndLine(qbool bRelease);
};

class cinema_popto : public cinema_action
{
public:
    cinema_popto();
    s32 GetType() const override { return CINEMA_ACTION_POPTO; }
    void Start() override;
    f32 Skip() override;
    void EnumerateProperties(const char* pPrefix, prop_enum& List) override;
    void OnExport(s32 Index, bin_out& Out) override;
    void OnImport(s32 Index, bin_in& In) override;
    qbool SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value) override;
    prop_query GetProperty(const char* pPrefix, const char* pPath) override;

    guid m_Object = 0;
    guid m_Location = 0;
    guid m_Facing = 0;
    qbool m_bSetFacing = TRUE;
    qstring m_Anim;
};

class cinema_script : public cinema_action
{
public:
    s32 GetType() const override { return CINEMA_ACTION_SCRIPT; }
    void Start() override;
    f32 Skip() override;
    void EnumerateProperties(const char* pPrefix, prop_enum& List) override;
    void OnExport(s32 Index, bin_out& Out) override;
    void OnImport(s32 Index, bin_in& In) override;
    qbool SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value) override;
    prop_query GetProperty(const char* pPrefix, const char* pPath) override;

    guid m_Trigger = 0;
};

// Screen effect types.
enum : s32
{
    CINEMA_FX_SHAKE = 0,
    CINEMA_FX_FADE = 1,
    CINEMA_FX_WIPE = 2,
    CINEMA_FX_CYCLE = 3,
};

class cinema_fx : public cinema_action
{
public:
    cinema_fx();
    ~cinema_fx() override;
    s32 GetType() const override { return CINEMA_ACTION_FX; }
    void Start() override;
    f32 Skip() override;
    void EnumerateProperties(const char* pPrefix, prop_enum& List) override;
    void OnExport(s32 Index, bin_out& Out) override;
    void OnImport(s32 Index, bin_in& In) override;
    qbool SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value) override;
    prop_query GetProperty(const char* pPrefix, const char* pPath) override;

    s32 m_FxType = CINEMA_FX_FADE;
    f32 m_Magnitude = 0.15f;
    f32 m_Frequency = 20.0f;
    qbool m_bRolling = FALSE;
    qbool m_bFadeout = FALSE;
    f32 m_Target = 0.0f;
    qcolor m_Color = qcolor(0, 0, 0, 255);
};

// Rigid-instance animation option bits.
enum : u32
{
    CINEMA_ANIMINST_START_ANIMATING = 0x01,
    CINEMA_ANIMINST_LOOPING = 0x02,
    CINEMA_ANIMINST_HIDE_WHEN_DONE = 0x04,
    CINEMA_ANIMINST_SET_TO_END_ON_SKIP = 0x08,
};

class cinema_anim_inst : public cinema_action
{
public:
    s32 GetType() const override { return CINEMA_ACTION_ANIM_INST; }
    void Start() override;
    void Advance(f32 dt) override;
    f32 Skip() override;
    void EnumerateProperties(const char* pPrefix, prop_enum& List) override;
    void OnExport(s32 Index, bin_out& Out) override;
    void OnImport(s32 Index, bin_in& In) override;
    qbool SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value) override;
    prop_query GetProperty(const char* pPrefix, const char* pPath) override;
    qbool HidesWhenDone() const { return (m_Options & CINEMA_ANIMINST_HIDE_WHEN_DONE) ? TRUE : FALSE; }

    guid m_RigidInstance = 0;
    qstring m_AnimationName;
    u32 m_Options = CINEMA_ANIMINST_START_ANIMATING | CINEMA_ANIMINST_HIDE_WHEN_DONE |
                    CINEMA_ANIMINST_SET_TO_END_ON_SKIP;
};

class cinema_ai_trigger : public cinema_action
{
public:
    s32 GetType() const override { return CINEMA_ACTION_AI_TRIGGER; }
    void Start() override;
    f32 Skip() override;
    void EnumerateProperties(const char* pPrefix, prop_enum& List) override;
    void OnExport(s32 Index, bin_out& Out) override;
    void OnImport(s32 Index, bin_in& In) override;
    qbool SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value) override;
    prop_query GetProperty(const char* pPrefix, const char* pPath) override;

    qstring m_TriggerName;
};

class cinema_music : public cinema_voice_action
{
public:
    cinema_music() : cinema_voice_action("Music") {}
    s32 GetType() const override { return CINEMA_ACTION_MUSIC; }
    void Start() override;
    void Advance(f32 dt) override;
    f32 Skip() override;
};

class cinema_fxobj_trigger : public cinema_action
{
public:
    cinema_fxobj_trigger();
    s32 GetType() const override { return CINEMA_ACTION_FXOBJ_TRIGGER; }
    void Start() override;
    void EnumerateProperties(const char* pPrefix, prop_enum& List) override;
    void OnExport(s32 Index, bin_out& Out) override;
    void OnImport(s32 Index, bin_in& In) override;
    qbool SetProperty(const char* pPrefix, const char* pPath, const prop_query& Value) override;
    prop_query GetProperty(const char* pPrefix, const char* pPath) override;

    guid m_FxObject = 0;
    f32 m_Expire = 0.0f;
};

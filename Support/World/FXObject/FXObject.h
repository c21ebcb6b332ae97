// fx_object (object type 45 "FXObject"): a placed or temporary particle
// effect in the world. It owns one fx_handle, forwards its placement to the
// instance when it changes, advances it, keeps its box around it and follows
// a host (a character's bone, animation event or prop, or a rigid instance).
// Also the ".fxo" resource loader, the effect texture callbacks and the list
// "effects_resources.txt". Main thread only.
#pragma once

#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_array.h"
#include "q_string.h"

class simple_anim_player;
class qbitmap;
constexpr u32 FX_OBJECT_ATTR = 0x100;
constexpr s32 FX_OBJECT_NAME_SIZE = 128;        // effect name: 127 characters
constexpr s32 FX_OBJECT_EFFECT_NAME_MAX = 31;   // names the loader accepts
constexpr f32 FX_OBJECT_UNDRAWN_FREEZE = 5.0f;  // seconds undrawn before the effect stops advancing
constexpr f32 FX_OBJECT_FIRE_AND_FORGET_LIFE = 5.0f;
constexpr u32 FX_OBJECT_HIDEABLE_ATTR = 0x1000; // hosts with a hidden flag (rigid instances and kin)

// State flags.
enum : u8
{
    FXOBJ_START_ON_INIT = 0x01,
    FXOBJ_INSTANCE = 0x02,
    FXOBJ_START_REQUESTED = 0x04,
    FXOBJ_PLAYING = 0x08,
    FXOBJ_ONE_SHOT = 0x10,
    FXOBJ_FIXED_BOUNDS = 0x20,
    FXOBJ_LIFE_ARMED = 0x40,
    FXOBJ_REPEAT = 0x80,
};

// Changed mask: what goes to the instance on the next step.
enum : u32
{
    FXOBJ_CHANGED_SCALE = 0x01,
    FXOBJ_CHANGED_ROTATION = 0x02,
    FXOBJ_CHANGED_TRANSLATION = 0x04,
    FXOBJ_CHANGED_COLOR = 0x08,
    FXOBJ_CHANGED_BBOX = 0x10,
    FXOBJ_CHANGED_ALL = 0xFFFFFFFFu,
};

// What a rigid-instance host gives an effect following it. The rigid
// instances install the query; without one a rigid host is never hidden and
// has no animation.
struct fx_rigid_host
{
    bool bHidden = false;
    simple_anim_player* pAnimPlayer = nullptr; // null when the instance has no animation
};
typedef bool (*fx_rigid_host_fn)(object* pHost, fx_rigid_host& Out);
void fx_object_SetRigidHostQuery(fx_rigid_host_fn Fn);
fx_rigid_host_fn fx_object_GetRigidHostQuery();

// Called with an effect object's GUID when it starts playing, for the level's
// globals object (which hands it to the AI manager as object message 22).
// Without a hook nothing is sent.
typedef void (*fx_started_fn)(guid Effect);
void fx_object_SetStartedHook(fx_started_fn Fn);

// Told the name of every effect an object is given (placed, fired or set by
// its owner) and whether its definition was found, already loaded or read
// from the "Effects" folders: the recorded runs report the names no folder
// holds, which show nothing. Main thread; NULL: none.
typedef void (*fx_resource_observer)(const char* pName, bool bFound);
void fx_object_SetResourceObserver(fx_resource_observer Fn);

class fx_object : public object
{
public:
    fx_object();
    ~fx_object() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void Move(const vector3& Position, qbool bSetInitial) override;
    void SetRotation(const radian3& Rotation) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectActivate() override;
    void OnObjectDeactivate() override;
    const char* GetGeometryName() override;
    void RenderCustom() override;
    void OnRotate(const radian3* pRotation) override;

    // Stores the file name of a path, without folder and extension, as the effect name.
    virtual void SetFXName(const char* pName);
    virtual void SetHost(guid Host);
    // Null reads as empty.
    virtual void SetHostPart(const char* pName);
    virtual void SetScale(const vector3& Scale);
    virtual void SetPlaybackRate(f32 Rate);
    virtual void SetColor(const qcolor& Color);
    // True also without an instance.
    virtual qbool IsFinished();
    virtual qbool IsPlaying();
    // Requests a start: the next logic step creates or restarts the instance.
    virtual void Start();
    // Ends a playing effect gracefully (the object goes when it has finished); else removes the object now.
    virtual void StopEmitting();
    virtual void SetRepeat();
    virtual void SetFixedBounds(qbool bOn);

    // Loads the effect definition and makes it this object's effect; an empty name changes nothing.
    qbool SetFXResource(const char* pName);
    // Stops at once: the instance goes, the object stays.
    void Stop();
    // No new particles; live ones finish. The object stays.
    void Suspend();
    // Arms the countdown after which the effect stops emitting; false (nothing changed) for seconds <= 0.
    qbool SetLifeTime(f32 Seconds);
    // Follows the host; false when the object must not advance this step.
    qbool UpdateHost();

    // A temporary effect at a place; it stops emitting after 5 s and goes when done.
    static guid FireAndForget(const char* pEffectName, const vector3* pPosition, const radian3* pOrientation,
                              const vector3* pScale);
    // A temporary effect on a host's bone, animation event or prop (or its position with no part).
    static guid FireAndForgetAttached(const char* pEffectName, guid Host, const char* pPartName,
                                      const radian3* pOrientation, const vector3* pScale, qbool bOneShot);
    // Debug reload: every listed effect resource and every active effect object's effect.
    static void ReloadAllEffects();
    // Effect objects alive now.
    static s32 GetLiveCount();

    // Read access for tests and tools.
    u8 GetStateFlags() const { return m_StateFlags; }
    void SetStateFlags(u8 Flags) { m_StateFlags = Flags; }
    const char* GetFXName() const { return m_FXName; }
    const vector3& GetScale() const { return m_Scale; }
    const qcolor& GetColor() const { return m_Color; }
    f32 GetPlaybackRate() const { return m_PlaybackRate; }
    guid GetHost() const { return m_Host; }
    const char* GetHostPart() const { return m_HostPart.Get(); }
    const qarray<qstring>& GetHostPartChoices() const { return m_HostPartChoices; }
    fx_handle& GetHandle() { return m_hEffect; }
    f32 GetTimeSinceDrawn() const { return m_TimeSinceDrawn; }
    f32 GetLifeLeft() const { return m_LifeLeft; }
    u32 GetChangedMask() const { return m_Changed; }

private:
    void ReleaseInstance();
    void FillHostPartChoices();

    char m_FXName[FX_OBJECT_NAME_SIZE];
    vector3 m_Scale;
    qcolor m_Color;
    custom_ri m_RI;
    fx_handle m_hEffect;
    f32 m_PlaybackRate;
    u8 m_StateFlags;
    guid m_Host;
    qarray<qstring> m_HostPartChoices;
    qstring m_HostPart;
    f32 m_TimeSinceDrawn;
    u32 m_Changed;
    f32 m_LifeLeft;
};

// Effect texture callbacks the application hands to g_FxMgr at start-up:
// textures are read from the folder "Effects" through the resource manager;
// a missing one gives the shared fallback picture (kept until shutdown).
s32 fx_object_LoadEffectBitmap(const char* pName, qbitmap** ppBitmap);
void fx_object_UnloadEffectBitmap(qbitmap* pBitmap);
// The shared fallback picture (made on first use).
qbitmap* fx_object_GetFallbackBitmap();
// The names the "FX Resource" property offers (an editor may fill it).
qarray<qstring>& fx_object_GetEffectNameList();

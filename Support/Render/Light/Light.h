// Light objects: placed point lights (type 3 "Light", class light_object) and
// one-shot lights (type 44 "OneShotLight") that blend between two colours
// and remove themselves. A light keeps its parameters, animates its flicker
// and asks the lighting manager to re-light what it changes; the lighting
// manager reads the fields below when it gathers lights. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_types.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
constexpr u32 LIGHT_ATTR_BITS = 0x4;
constexpr s8 LIGHT_SPATIAL_LIST = 1;          // the per-cell list the lighting manager walks
constexpr s32 LIGHT_NAME_SIZE = 128;

// Target attribute bits of the "Light ..." switches.
enum : u32
{
    LIGHT_TARGET_PLAYER = OBJECT_ATTR_PLAYER,
    LIGHT_TARGET_NPC = OBJECT_ATTR_NPC,
    LIGHT_TARGET_INTERNAL = 0x400,
    LIGHT_TARGET_PLAY_SURFACE = 0x800,
    LIGHT_TARGET_RIGID = 0x1000,
};
// A new light's targets: every kind above.
constexpr u32 LIGHT_DEFAULT_TARGETS =
    LIGHT_TARGET_PLAYER | LIGHT_TARGET_NPC | LIGHT_TARGET_INTERNAL | LIGHT_TARGET_PLAY_SURFACE | LIGHT_TARGET_RIGID;

// The flicker's clock in seconds: the engine clock unless another is set (a
// recorded run counts drawn frames, so its captures do not depend on the
// machine's speed). NULL: the engine clock.
typedef f64 (*light_clock_fn)();
void light_SetFlickerClock(light_clock_fn Clock);

class light_object : public object
{
public:
    explicit light_object(s32 TypeId = LIGHT_TYPE_ID);
    ~light_object() override;

    void OnKill() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void Render() override;
    void CheckCollision() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectActivate() override;
    void OnObjectDeactivate() override;
    // The flickered position while Flicker is on, else the object position.
    virtual vector3 GetLightPos();

    // Dynamic -1 takes Dynamic and Flicker from the name's tokens ("_D", "_F", "_DF").
    void Setup(const char* pName, const vector3& Position, u32 ColorARGB, f32 Intensity, f32 AttenStart,
               f32 AttenEnd, s32 Dynamic, s32 Flicker, u32 TargetAttr, u8 LightChannel);
    // Flag letters at the end of a light's name; unknown letters are reported.
    static void ParseName(const char* pName, qbool* pDynamic, qbool* pFlicker);

    qcolor GetColor() const { return m_Colour; }
    void SetColor(u32 ColorARGB) { m_Colour = qcolor(ColorARGB); }
    f32 GetIntensity() const { return m_Intensity; }
    void SetIntensity(f32 Intensity) { m_Intensity = Intensity; }
    f32 GetAttenEnd() const { return m_AttenEnd; }
    void SetAttenEnd(f32 End);
    u32 GetTargetAttr() const { return m_TargetMask; }
    void SetTargetAttr(u32 Mask) { m_TargetMask = Mask; }
    u8 GetLightChannel() const { return m_Channels; }
    void SetLightChannel(u8 Mask) { m_Channels = Mask; }
    qbool IsOn() const { return m_bOn; }
    void SetOn(qbool bOn) { m_bOn = bOn ? TRUE : FALSE; }
    qbool IsDynamic() const { return m_bDynamic; }
    void SetDynamic(qbool b) { m_bDynamic = b ? TRUE : FALSE; }
    void SetAmbient(qbool b) { m_bAmbient = b ? TRUE : FALSE; }
    qbool IsFlicker() const { return m_bFlicker; }
    void SetFlicker(qbool bOn);
    void ResetFlicker();
    const vector3& GetBasePos() { return GetPosition(); }

    // Constant, linear and quadratic factors, the falloff base and scale, from the current values.
    void GetAttenuation(f32* pK0, f32* pK1, f32* pK2, f32* pBase, f32* pScale) const;
    // The normalised quadratic falloff at a point (1 at the light, 0 at AttenEnd) times the colour.
    f32 GetColorAtPoint(const vector3& Point, qcolor* pOut) const;
    // The linear falloff from AttenStart to AttenEnd at the box, times the intensity, in 0..1.
    f32 GetColorForBox(const bbox& Box, qcolor* pOut) const;

    // The lighting manager's forms: the box factor, and the colour at a point as floats.
    f32 GetInfluence(const bbox& Box) const { return GetColorForBox(Box, nullptr); }
    void GetColourAt(const vector3& Point, f32* pRGBA) const;
    void SetPosition(const vector3& Position) { m_Position = Position; }

    vector3 m_FlickerPos;
    qcolor m_Colour;
    f32 m_Intensity;
    f32 m_AttenStart;     // centimetres
    f32 m_AttenEnd;       // centimetres, at least 1
    f32 m_FlickerSpeed;
    f32 m_FlickerAmp;     // centimetres
    f32 m_FlickerJitter;  // centimetres
    s32 m_GatherStamp;
    f32 m_FlickerPhase;   // seconds
    u32 m_TargetMask;     // object attribute bits it lights
    s32 m_Kind;           // 1 point (the only kind at run time)
    u8 m_Channels;        // light channels 0..7, one bit each
    qbool m_bOn;
    qbool m_bDynamic;
    qbool m_bFlicker;
    qbool m_bAmbient;
};

class one_shot_light : public light_object
{
public:
    one_shot_light();
    ~one_shot_light() override;
    void OnAdvanceLogic(f32 DeltaTime) override;

    // Lights up at the start colour and blends to the end colour over the duration, then removes itself.
    void Start(const char* pName, const vector3& Position, f32 Intensity, f32 Range, f32 Duration,
               const qcolor& StartColour, const qcolor& EndColour);

    f32 m_TimeLeft = 0.0f;
    f32 m_Duration = 0.0f;
    f32 m_Start[4] = {};  // R, G, B, A
    f32 m_Change[4] = {}; // end minus start
};

// The clutter manager g_ClutterMgr: the level's small scenery from
// "clutter.bin" (descriptions and instances), shown as temporary rigid
// instances only near the camera, faded in and out through the objects'
// alpha, checked round-robin (at most 250 a step) and never saved.
// Main thread only.
#pragma once

#include <vector>

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_color.h"
#include "q_string.h"
#include "q_types.h"
#include "q_vector.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

class object;

constexpr s32 CLUTTER_FADE_SLOTS = 128;
constexpr s32 CLUTTER_CHECKS_PER_STEP = 250;
constexpr s32 CLUTTER_MAX_INSTANCES = 32767;  // fade slots hold 16-bit instance indices
constexpr s32 CLUTTER_MAX_DESCRIPTIONS = 4096;
constexpr f32 CLUTTER_APPEAR = 0.9f;          // times the radius (horizontal distances)
constexpr f32 CLUTTER_FADE_OUT = 1.1f;
constexpr f32 CLUTTER_FULL = 0.65f;
constexpr f32 CLUTTER_REMOVE = 1.4f;
constexpr s32 CLUTTER_FADE_OUT_STEP = 16;
constexpr s32 CLUTTER_FADE_IN_STEP = 8;
constexpr f32 CLUTTER_POP_DISTANCE = 1000.0f; // a camera move farther than this asks for a full pass
constexpr f32 CLUTTER_DEFAULT_RADIUS = 1500.0f;
constexpr u32 CLUTTER_CAMERA_POP = 0x004;      // the camera manager's pop flag

struct clutter_desc
{
    qstring GeomName, AnimName, PlantGeomName, PlantAnimName;
    f32 Radius = CLUTTER_DEFAULT_RADIUS;
    bool bIsPlant = false;
    bool bValid = true; // a refused record keeps its place (later indices stay right) but shows nothing
};

struct clutter_instance
{
    s32 DescIndex = -1;
    vector3 Position = vector3(0, -50000, 0);
    radian3 Rotation = radian3(0, 0, 0);
    f32 Scale = 1.0f;
    qcolor Colour = qcolor(255, 255, 255, 255);
    s16 Object = 0;    // object-manager slot of the shown object, 0 for none
    u8 Fade = 0;       // the object's alpha now
    guid ObjectGuid = 0; // checked with the slot, so a reused slot is never taken for ours
};

// What the clutter needs of the camera and the object types; the default
// reads the main view and makes base objects of type 5 (tests install fakes,
// the application the camera manager's answers).
class clutter_env
{
public:
    virtual ~clutter_env() = default;
    virtual vector3 GetCameraPosition();
    virtual u32 GetCameraFlags();
    // A hidden, unsaved, non-colliding object for the instance named "CLUTTER"; 0 when none was made.
    virtual guid CreateClutterObject(const clutter_desc& Desc, const clutter_instance& Inst);
    virtual object* GetObject(guid Guid); // the active object, or NULL
    virtual void SetObjectAlpha(object* pObject, u8 Alpha);
    virtual void DestroyObject(guid Guid);
};

// Rigid-instance set-up of a new clutter object (geometry, animation, plant,
// ambient colour); the rigid-instance type installs it. Without it the base
// object only gets its geometry name.
typedef void (*clutter_setup_fn)(object* pObject, const clutter_desc& Desc, const clutter_instance& Inst);
void clutter_SetRigidSetupHook(clutter_setup_fn Fn);

class clutter_mgr
{
public:
    clutter_mgr();

    void Init();
    void Kill();
    void Load(); // the level's "clutter.bin" (no folder); a missing file loads nothing
    // The typed text of a clutter file; bad records are logged and skipped. FALSE when nothing could be read.
    qbool LoadFromMemory(const void* pData, s32 Size, const char* pName);
    void RequestPop();
    void HandlePop();
    void HideAllClutter();
    void ShowClutter(s32 Instance);
    void HideClutter(s32 Instance);
    s32 GetFadeSlot() const;
    void OnAdvanceLogic(f32 Seconds);

    void SetEnv(clutter_env* pEnv); // NULL restores the default
    clutter_env* GetEnv() const { return m_pEnv; }
    static clutter_env* GetDefaultEnv();

    // Inspection for tests.
    s32 GetDescCount() const { return s32(m_Descs.size()); }
    s32 GetInstanceCount() const { return s32(m_Instances.size()); }
    const clutter_desc* GetDesc(s32 i) const;
    const clutter_instance* GetInstance(s32 i) const;
    s32 GetFadeSlotInstance(s32 Slot) const { return (Slot >= 0 && Slot < CLUTTER_FADE_SLOTS) ? m_FadeSlots[Slot] : -1; }
    qbool IsPopRequested() const { return (m_Flags & 1) ? TRUE : FALSE; }
    s32 GetCursor() const { return m_Cursor; }
    s32 GetShownCount() const;

private:
    bool ParseText(class text_in& In, const char* pName);
    const clutter_desc* DescOf(const clutter_instance& I) const;
    f32 Distance(const clutter_instance& I) const;
    object* ObjectOf(const clutter_instance& I);
    void HandleFading();
    void FreeAllFadeSlots();

    clutter_env* m_pEnv;
    vector3 m_LastCamera;
    std::vector<clutter_desc> m_Descs;
    std::vector<clutter_instance> m_Instances;
    s16 m_FadeSlots[CLUTTER_FADE_SLOTS];
    s32 m_Cursor;
    u8 m_Flags; // 0x01 pop requested
    s32 m_PerStep;
    s32 m_LastHidden;
    vector3 m_CameraNow;
};
extern clutter_mgr g_ClutterMgr;

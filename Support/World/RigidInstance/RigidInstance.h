// rigid_instance (type 5 "RigidInstance"): placed rigid geometry at a
// position, orientation and non-uniform scale, with optional animation from an
// animation group, floating on water, destruction into a piece and contents,
// a plant wiggle, level-data fields and editor properties. The base of props,
// the sky box and most interactive objects. Main thread only.
#pragma once

#include "Support/Base/Animation/SimpleAnimPlayer.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"
#include "q_matrix.h"

class RigidRI;
class anim_group;
struct anim_info;
constexpr u32 RIGID_INSTANCE_ATTR = 0x1121;
constexpr f32 RIGID_DESTRUCT_DELAY = 0.001f;       // countdown after a hit
constexpr f32 RIGID_DESTRUCT_CHAIN_DELAY = 0.25f;  // countdown when hit by another destructible instance
constexpr f32 RIGID_FADE_FRAMES = 15.0f;

// The instance flag word.
enum : u16
{
    RIGID_FLAG_LOD = 0x0001,
    RIGID_FLAG_LADDER = 0x0002,
    RIGID_FLAG_VINE = 0x0004,
    RIGID_FLAG_LEAF_PILE = 0x0008,
    RIGID_FLAG_HOISTABLE = 0x0010,
    RIGID_FLAG_MOVING_PLATFORM = 0x0020,
    RIGID_FLAG_AUTO_EDGE_GRAB = 0x0040,
    RIGID_FLAG_SHOW_PATH = 0x0080,
    RIGID_FLAG_FLOATS = 0x0100,
    RIGID_FLAG_LOOPING = 0x0200,
    RIGID_FLAG_DESTRUCTIBLE = 0x0400,
    RIGID_FLAG_PAIN_ON_DESTROY = 0x0800,
    RIGID_FLAG_DESTROYED = 0x1000,
    RIGID_FLAG_KEPT_CLEAR = 0x2000,
    RIGID_FLAG_ANIMATING = 0x4000,
    RIGID_FLAG_DESTROY_AT_END = 0x8000,
};

// The instance bits.
enum : u8
{
    RIGID_BIT_PLANT = 0x01,
    RIGID_BIT_BY_NPC = 0x02,
    RIGID_BIT_BY_PLAYER = 0x04,
    RIGID_BIT_LAST_FRAME = 0x08,
    RIGID_BIT_ANIM_RAN = 0x10,
    RIGID_BIT_COUNTDOWN_RAN = 0x20,
    RIGID_BIT_FADE = 0x40,
};

// Attribute bits kept in step with the flags.
enum : u32
{
    RIGID_ATTR_LADDER = 0x2000,
    RIGID_ATTR_VINE = 0x10000,
    RIGID_ATTR_LEAF_PILE = 0x20000,
    RIGID_ATTR_WATER = 0x40000,
    RIGID_ATTR_RIDEABLE = 0x200000,
    RIGID_ATTR_PUSH_BOX = 0x400000,
    RIGID_ATTR_HOISTABLE = 0x2000002,
    RIGID_ATTR_PAIN_TARGET = 0x20,
};

// Render-instance bits the rigid geometry types set.
enum : u16
{
    RIGID_RI_BIT0 = 0x01,
    RIGID_RI_BIT1 = 0x02,
    RIGID_RI_DEPTH_TESTED = 0x04,
    RIGID_RI_BIT3 = 0x08,
    RIGID_RI_DYNAMIC_LIT = 0x10,
    RIGID_RI_FADED = 0x20,
};
// Kind bits in the render instance's flag byte.
enum : u8
{
    RIGID_RI_KIND_PLANT = RIGID_RI_BYTE_PLANT,
    RIGID_RI_KIND_SKY = RIGID_RI_BYTE_SKY,
};

enum
{
    RIGID_LIGHTING_BASIC = 0,
    RIGID_LIGHTING_SIMPLE = 1,
    RIGID_LIGHTING_COMPLEX = 2,
};

// The animation record: the player and the instance's settings.
struct rigid_anim
{
    simple_anim_player Player;
    f32 Rate = 1.0f;
    f32 StartOffset = 0.0f;
    s32 bBound = 0;
    f32 LoopDelay = 0.0f;
    s32 bLooping = 1;
    s32 bInterpolate = 1;
    s32 CollBone = -1;
    s32 EventCount = -1;
};

struct rigid_destruct
{
    s32 ContentType = 0; // 0 none
    f32 Countdown = -1.0f;
    rhandle hGeom;
    rhandle hAnim;
};

struct rigid_plant
{
    rhandle hGeom;
    rhandle hAnim;
};

class rigid_instance : public special_surfaces
{
public:
    rigid_instance();
    ~rigid_instance() override;

    void OnInit() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void Move(const vector3& Position, qbool bSetInitial) override;
    void GetL2W(matrix4* pOut) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void RenderAlternate() override;
    void RenderExtraPass() override; // the collision display
    void CheckCollision() override;
    void GatherTriangles() override;
    qbool OnPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7, s32 Pain9,
                 s32 Pain11) override;
    qbool HasCollisionGeometry(qbool bFlaggedOnly) override;
    qbool HasSurfaceMaterials() override;
    s32 GetSurfaceMaterial(s32 PrimitiveKey) override;
    void OnToggle() override;
    s32 OnMessage(obj_message* pMessage) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectActivate() override;
    void SetGeometryName(const char* pName) override;
    void OnRotate(const radian3* pRotation) override;
    qbool IsPlant() override;
    void UpdateL2W() override;

    // Operations added by the rigid instance.
    virtual void SetGeometryResource(rhandle Handle);
    virtual void MoveAndUpdate(const vector3& Position, const radian3& Orientation);
    // The bone's world matrix with animation data (bone -1 reads as 0), else the placement matrix.
    virtual void GetL2W(matrix4* pOut, s32 Bone);
    virtual void GetL2WDefault(matrix4* pOut);
    virtual s32 GetCollBoneIndex();
    virtual void SetScale(f32 s);
    virtual void UpdateBBoxAndMove();
    virtual RigidRI* BuildRenderInstance(const matrix4& M, qbool bExtra, qbool bOwnTransform);

    void Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box,
               qcolor MinLight, qbool bLOD, qbool bLadder, qbool bVine, qbool bHoistable, qbool bLeafPile,
               qbool bAnimating, qbool bMovingPlatform);
    // The column-major placement matrix of orientation, scale and position.
    static void BuildPlacement(matrix4* pOut, const radian3& Orientation, const vector3& Scale, const vector3& Position);
    void InvalidatePolyCache(const bbox& OldBox, qbool bForced);
    // The still, non-floating RigidInstance switches its logic off.
    void RefreshLogicSwitch();
    // The "_coll" bone's matrix with animation data, else the placement matrix.
    void GetCollisionMatrix(matrix4* pOut);

    // Animation (all answer 0 / null without animation data unless said otherwise).
    void SetAnimationResource(const char* pName);
    void ReleaseAnimPlayer();
    qbool AnimDataAvailable();
    s32 SetCurrAnim(s32 n);
    s32 SetCurrAnimByName(const char* pName);
    const anim_info* GetCurrAnimInfo();
    anim_group* GetAnimGroup();
    simple_anim_player* GetAnimPlayer();
    void SetAnimSpeed(f32 Rate);   // needs only the record
    void SetLooping(qbool bOn);    // needs only the record
    void SetLoopDelay(f32 Frames); // needs only the record
    void SetAnimOffset(f32 Fraction);
    void SetFrame(f32 Frame);
    void RewindAnim(qbool bToEnd);
    qbool IsAnimDone();
    qbool AnimEventPosition(s32 EventId, vector3* pOut);
    void SetDestroyed(qbool bDestroyed, qbool bWithEffects);
    void Wiggle();
    void Unhide();
    void SetPlantResources(const char* pGeometry, const char* pAnimation);
    // A new RigidInstance piece (or the fallback effect and sound when a name is empty); its GUID or 0.
    static guid SpawnPiece(const vector3& Position, const radian3& Orientation, const vector3& Scale,
                           const char* pGeometry, const char* pAnimation, s32 Anim, qcolor Colour, qbool bLit,
                           qbool bFade, guid Chained);

    // Fields, for derived types and tests.
    u16 GetInstanceFlags() const { return m_InstanceFlags; }
    void SetInstanceFlag(u16 Bit, qbool bOn);
    u8 GetInstanceBits() const { return m_InstanceBits; }
    void SetInstanceBit(u8 Bit, qbool bOn);
    const vector3& GetScale() const { return m_Scale; }
    rigid_anim* GetAnimRecord() { return m_pAnim; }
    rigid_destruct* GetDestructRecord() { return m_pDestruct; }
    rigid_plant* GetPlantRecord() { return m_pPlant; }
    guid GetChainedInstance() const { return m_Chained; }
    void SetChainedInstance(guid g) { m_Chained = g; }
    u8 GetLightingType() const { return m_LightingType; }
    void SetLightingType(u8 Type) { m_LightingType = Type; }
    s8 GetFloatOffset() const { return m_FloatOffset; }
    s16 GetWaterSlot() const { return m_WaterSlot; }
    qbool IsDestroyed() const { return (m_InstanceFlags & RIGID_FLAG_DESTROYED) ? TRUE : FALSE; }
    qbool IsDestructible() const { return (m_InstanceFlags & RIGID_FLAG_DESTRUCTIBLE) ? TRUE : FALSE; }
    void SetDestructible(qbool bOn);
    // The "Is Hoistable" flag, with the attribute bits that follow it.
    void SetHoistable(qbool bOn)
    {
        SetInstanceFlag(RIGID_FLAG_HOISTABLE, bOn);
        SyncAttributeBits();
    }
    // The render instance of the last build (valid this frame).
    RigidRI* GetRenderInstance() const { return m_pRI; }

    static s32 GetLiveCount();
    // Shared choice lists, for tests (null until built).
    static const qarray<qstring>* GetLightingTypeList();
    static const qarray<qstring>* GetContentTypeList();

protected:
    // The level record with the given geometry and animation names in place of the object's own
    // (the object and its resources stay as they are).
    void ExportRecord(bin_out& Out, const char* pGeometryName, const char* pAnimationName);
    void AdvanceAnim(f32 DeltaTime);
    void AdvanceFloat();
    void AdvanceDestruct(f32 DeltaTime);
    void SendAnimMessage(s32 Type, s32 Value);
    void SyncAttributeBits();
    void SetSaveFlag();
    void FreeDestructRecord();
    void FreePlantRecord();
    void FindCollBoneAndEvents();
    static void BuildChoiceLists();

    vector3 m_Scale;
    rhandle m_hAnim;
    rigid_anim* m_pAnim;
    rigid_destruct* m_pDestruct;
    rigid_plant* m_pPlant;
    guid m_Chained;
    s16 m_WaterSlot;
    u16 m_InstanceFlags;
    s8 m_FloatOffset;
    u8 m_InstanceBits;
    u8 m_LightingType;
    u8 m_bWarnedNoWater; // the "no water" warning is logged once per instance
    RigidRI* m_pRI;
    matrix4 m_RenderMatrix; // the one matrix when no per-frame scratch memory is available
};

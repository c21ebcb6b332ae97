// object: the base class of every game object (identity, type, placement,
// bounds, flags, name, script) with the 60 virtual operations the object
// manager, layer loader, render, collision, lighting and AI systems and save
// states call. Objects are made and deleted only by g_ObjMgr. Main thread only.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

class bin_in;
class bin_out;
class qstring;
struct matrix4;
struct obj_message;
class StaticVB;
class rigid_geom;

// Flags A (low byte of the exported "ObjectFlags" word).
enum : u8
{
    OBJECT_FLAG_A_MARKER = 0x01,          // type-specific; keeps the name
    OBJECT_FLAG_A_DESTROY = 0x02,         // destroy after the next logic call
    OBJECT_FLAG_A_NO_COLLIDE = 0x04,
    OBJECT_FLAG_A_VERTEX_COLORS = 0x08,
    OBJECT_FLAG_A_CAMERA_COLLIDE = 0x10,
    OBJECT_FLAG_A_CAMERA_FADE = 0x20,
    OBJECT_FLAG_A_CAMERA_FADED = 0x40,
    OBJECT_FLAG_A_LIGHT_NORMALS = 0x80,
};

// Flags B (high byte of "ObjectFlags").
enum : u8
{
    OBJECT_FLAG_B_CAST_SHADOWS = 0x01,
    OBJECT_FLAG_B_PLAYER_NO_COLLIDE = 0x02,
    OBJECT_FLAG_B_NPC_NO_COLLIDE = 0x04,
    OBJECT_FLAG_B_LOGIC_OFF = 0x08,
    OBJECT_FLAG_B_FULL_RELIGHT = 0x10,
    OBJECT_FLAG_B_LIGHTING_DIRTY = 0x20,
};

// Flags C.
enum : u8
{
    OBJECT_FLAG_C_SAVE = 0x01,
    OBJECT_FLAG_C_CARRIED_PROP = 0x02,
    OBJECT_FLAG_C_STORED_NO_COLLIDE = 0x04,
    OBJECT_FLAG_C_IN_WATER = 0x08,
    OBJECT_FLAG_C_ACTIVE = 0x10,
    OBJECT_FLAG_C_FROM_LEVEL = 0x20,
    OBJECT_FLAG_C_SUBMERGED = 0x40,
};

// Attribute bits the base class reads.
enum : u32
{
    OBJECT_ATTR_SPLASHES = 0x4000000,
    OBJECT_ATTR_GOLD_PILE = 0x8000000,
    OBJECT_ATTR_CACHED_COLLISION = 0x109000,
};

constexpr f32 OBJECT_MOVE_LIMIT_XZ = 1000000.0f;
constexpr f32 OBJECT_MOVE_LIMIT_Y = 100000.0f;
constexpr f32 OBJECT_PROPERTY_POSITION_LIMIT = 100000.0f;
constexpr s32 OBJECT_SCRIPT_NAME_SIZE = 128; // import buffer of "ScriptResource"
constexpr s32 OBJECT_NAME_SIZE = 256;        // import buffer of "ObjName"
extern const char g_ObjectNoName[];          // the shared "NONAME"

class object
{
public:
    object();
    object(const object&) = delete;
    object& operator=(const object&) = delete;

    // Virtual operations in slot order (slot 0 is the destructor).
    virtual ~object();                                                            // 0
    virtual void OnInit();                                                        // 1
    virtual void OnKill();                                                        // 2
    virtual void OnReset();                                                       // 3
    virtual void OnAdvanceLogic(f32 DeltaTime);                                   // 4
    virtual void Move(const vector3& Position, qbool bSetInitial);                // 5
    virtual void MoveRel(const vector3& Offset);                                  // 6
    virtual void SetRotation(const radian3& Rotation);                            // 7
    virtual void PostLoad();                                                      // 8
    virtual qbool IsCharacter();                                                  // 9
    virtual const vector3& GetPosition();                                         // 10
    virtual const vector3& GetInitialPosition();                                  // 11
    virtual const radian3& GetRotation();                                         // 12
    virtual void GetL2W(matrix4* pOut);                                           // 13
    virtual const bbox& GetLocalBBox();                                           // 14
    virtual const qcolor* GetVertexColors();                                      // 15
    virtual void RemoveFromSpatialDBase();                                        // 16
    virtual void UpdateSpatialDBase();                                            // 17
    virtual void SetName(const char* pName);                                      // 18
    virtual const char* GetName();                                                // 19
    virtual void GetNameString(qstring* pOut);                                    // 20
    virtual void OnExport(bin_out& Out);                                          // 21
    virtual void OnImport(bin_in& In);                                            // 22
    virtual void RenderDebug();                                                   // 23
    virtual void Render();                                                        // 24
    virtual void RenderAlternate();                                               // 25
    virtual void RenderExtraPass();                                               // 26
    virtual qbool GetShadowsEnabled();                                            // 27
    virtual void CheckCollision();                                                // 28
    virtual void GatherTriangles();                                               // 29
    // Pain values are passed through from obj_mgr::ApplyPain; their meaning
    // belongs to the pain record of the character code.
    virtual qbool OnPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7,
                         s32 Pain9, s32 Pain11);                                  // 30
    virtual void OnNoise(guid Source, const vector3* pPosition, f32 Radius, s32 Noise7, f32 Noise5); // 31
    virtual qbool HasCollisionGeometry(qbool bFlaggedOnly);                       // 32
    virtual qbool HasSurfaceMaterials();                                          // 33
    virtual s32 GetSurfaceMaterial(s32 PrimitiveKey);                             // 34
    virtual void SetDoesNotCollide(qbool bValue, s32 TypeId);                     // 35
    virtual u32 GetCollisionMask();                                               // 36
    virtual qbool HasVertexColors();                                              // 37
    virtual void SetHasVertexColors(qbool bHas);                                  // 38
    virtual void InvalidateLighting(qbool bFull);                                 // 39
    virtual qbool UsesLight(u16 LightId);                                         // 40
    virtual void OnToggle();                                                      // 41
    virtual s32 OnMessage(obj_message* pMessage);                                     // 42
    virtual void ResetCollision();                                                // 43
    virtual void EnumerateProperties(prop_enum& List);                            // 44
    virtual qbool SetProperty(const char* pName, const prop_query& Query);        // 45
    // Fills *pOut; its kind stays 0 for a name the object does not handle.
    virtual qbool GetProperty(prop_query* pOut, const char* pName);               // 46
    virtual u32 GetSurfaceFlags(s32 PrimitiveKey);                                // 47
    virtual void ReservedHook(u32 Arg);                                           // 48
    virtual void OnObjectActivate();                                              // 49
    virtual void OnObjectDeactivate();                                            // 50
    virtual void SetGeometryName(const char* pName);                              // 51
    virtual const char* GetGeometryName();                                        // 52
    virtual rhandle* GetGeometryHandle();                                         // 53
    virtual qbool IsGeometryLoaded();                                             // 54
    virtual void RenderTask();                                                    // 55
    virtual void RenderTaskAlternate();                                           // 56
    virtual void RenderCustom();                                                  // 57
    virtual void RenderEditorShape();                                             // 58
    virtual void OnRotate(const radian3* pRotation);                              // 59

    // Non-virtual operations.
    guid GetGuid() const { return m_Guid; }
    const bbox& GetBBox() const { return m_WorldBBox; }
    s32 GetType() const { return m_TypeId; }
    const char* GetTypeName() const;
    u32 GetAttrBits() const { return m_AttrBits; }
    s32 GetSlot() const { return m_Slot; }
    void MarkForDestroy() { m_FlagsA |= OBJECT_FLAG_A_DESTROY; }
    qbool IsMarkedForDestroy() const { return (m_FlagsA & OBJECT_FLAG_A_DESTROY) ? TRUE : FALSE; }
    qbool IsActive() const { return (m_FlagsC & OBJECT_FLAG_C_ACTIVE) ? TRUE : FALSE; }
    qbool IsLogicOff() const { return (m_FlagsB & OBJECT_FLAG_B_LOGIC_OFF) ? TRUE : FALSE; }
    void SetLogicOff(qbool bOff) { SetBit(m_FlagsB, OBJECT_FLAG_B_LOGIC_OFF, bOff); }
    qbool IsSaved() const { return (m_FlagsC & OBJECT_FLAG_C_SAVE) ? TRUE : FALSE; }
    void MarkForSaving() { m_FlagsC |= OBJECT_FLAG_C_SAVE; } // kept in save states from now on
    u8 GetLightChannels() const { return m_LightChannels; }
    void SetLightChannels(u8 Channels) { m_LightChannels = Channels; }
    void SetCollides(qbool bCollides) { SetBit(m_FlagsA, OBJECT_FLAG_A_NO_COLLIDE, !bCollides); }
    void SetCollidesWithPlayer(qbool bCollides) { SetBit(m_FlagsB, OBJECT_FLAG_B_PLAYER_NO_COLLIDE, !bCollides); }
    void SetCollidesWithNPCs(qbool bCollides) { SetBit(m_FlagsB, OBJECT_FLAG_B_NPC_NO_COLLIDE, !bCollides); }
    qbool DoesCameraCollision() const { return (m_FlagsA & OBJECT_FLAG_A_CAMERA_COLLIDE) ? TRUE : FALSE; }
    void SetCameraCollision(qbool b) { SetBit(m_FlagsA, OBJECT_FLAG_A_CAMERA_COLLIDE, b); }
    qbool DoesCameraFade() const { return (m_FlagsA & OBJECT_FLAG_A_CAMERA_FADE) ? TRUE : FALSE; }
    void SetCameraFade(qbool b) { SetBit(m_FlagsA, OBJECT_FLAG_A_CAMERA_FADE, b); }
    void SetLightingUsesNormals(qbool b) { SetBit(m_FlagsA, OBJECT_FLAG_A_LIGHT_NORMALS, b); }
    void SetCastsShadows(qbool b) { SetBit(m_FlagsB, OBJECT_FLAG_B_CAST_SHADOWS, b); }
    qbool IsGoldPile() const { return (m_AttrBits & OBJECT_ATTR_GOLD_PILE) ? TRUE : FALSE; }
    void SetGoldPile(qbool b);
    void ClearLightingDirty() { m_FlagsB &= static_cast<u8>(~(OBJECT_FLAG_B_FULL_RELIGHT | OBJECT_FLAG_B_LIGHTING_DIRTY)); }
    u8 GetShade() const { return m_Shade; }
    void SetShade(u8 Shade) { m_Shade = Shade; }
    u8 GetAlpha() const { return m_Alpha; }
    void SetAlpha(u8 Alpha) { m_Alpha = Alpha; }
    // Asks the layer manager whether the layer of the object's slot has its objects active.
    qbool IsLayerActive();

    // Script: the first class of the object's module ("ScriptResource").
    void CallScriptFunction(const char* pFunction, const char* pSignature, u32 Arg);
    void CallScriptFunctionArgs(const char* pFunction, const char* pSignature, u32* pArgs);
    qbool HasScriptFunction(const char* pFunction, const char* pSignature);
    rhandle& GetScriptHandle() { return m_hScript; }

    // Water and fog (called from Move).
    guid FindWater();
    void MakeSplash(const vector3& Moved);
    void StirFogVolumes(const vector3& Moved);

    // Static vertex buffers of the object's geometry, one per part, rebuilt when
    // the geometry, its part count or the mobility (pL2W given or not) changes;
    // with pL2W the vertices are carried to the world once.
    void UpdateRenderPrimitives(const rigid_geom* pGeometry, const matrix4* pL2W, qcolor Ambient);
    void ClearRenderPrimitives();
    s32 GetRenderPrimitiveCount() const { return m_RenderPrimitives.GetCount(); }
    // The cached buffer of a part, or null.
    StaticVB* GetRenderPrimitive(s32 Part) const;

    // The three flag bytes (A low, B high in the exported word).
    u8 GetFlagsA() const { return m_FlagsA; }
    u8 GetFlagsB() const { return m_FlagsB; }
    u8 GetFlagsC() const { return m_FlagsC; }
    u16 GetObjectFlags() const { return static_cast<u16>(m_FlagsA | (m_FlagsB << 8)); }
    void SetObjectFlags(u16 Flags) { m_FlagsA = static_cast<u8>(Flags); m_FlagsB = static_cast<u8>(Flags >> 8); }
    s8 GetSpatialClass() const { return m_SpatialClass; }
    s32 GetSpatialLinkHead() const { return static_cast<s16>(m_SpatialLink); }

protected:
    static void SetBit(u8& Byte, u8 Bit, qbool bOn) { Byte = bOn ? static_cast<u8>(Byte | Bit) : static_cast<u8>(Byte & ~Bit); }
    void SetScriptName(const char* pName);

    guid m_Guid;
    u32 m_AttrBits;
    // The slot and the flags sit beside the table pointer: the object pass
    // reads them for every object, in the same cache line.
    s16 m_Slot;
    u8 m_FlagsA;
    u8 m_FlagsB;
    u8 m_TypeId;
    s8 m_SpatialClass;
    u8 m_LightChannels;
    u8 m_FlagsC;
    u8 m_Alpha;
    u8 m_Shade;
    vector3 m_Position;
    vector3 m_InitialPosition;
    bbox m_LocalBBox;
    bbox m_WorldBBox;
    s32 m_OcclusionCache;
    u16 m_VisStamp;
    u16 m_SpatialLink;       // first link in the spatial database; 0xFFFF (-1 as s16) none
    object* m_pNextVisible;  // next in its type's visible list
    radian3 m_Orientation;
    rhandle m_hScript;
    qarray<StaticVB*> m_RenderPrimitives;
    const rigid_geom* m_pPrimitiveSource;
    s8 m_PrimitiveMobility; // -1 none built, 0 world-space vertices, 1 model space
    u32 m_PrimitiveTint;    // the light colour the cached vertices carry
    char* m_pName;

    friend class obj_mgr;
};

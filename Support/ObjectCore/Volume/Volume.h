// volume (object type 47 "Volume"): an invisible oriented box (centre,
// half dimensions, rotation) that answers whether a point is inside, hurts
// what stands in it through a pain-table entry and draws itself as a wire box.
// Base of triggers, water, fog volumes, load triggers and camera modifiers.
// Made by the object manager; main thread only. The volume sits with the
// object manager (water and fog volumes derive from it); its drawing task and
// the pain table are above it and reached through hooks that the render
// library installs.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "q_array.h"
#include "q_plane.h"
#include "q_string.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
constexpr u32 VOLUME_ATTR_BITS = 0x8;
constexpr s32 VOLUME_NAME_SIZE = 128;    // import buffer of "Name"

// The twelve box edges as corner pairs, in drawing order (corner n: bit 2 +X, bit 1 +Y, bit 0 +Z).
extern const u16 g_VolumeEdges[24];

// What the volume needs of the render library: queue its custom drawing task
// (normal or debug; its RenderCustom or RenderEditorShape is called back).
struct volume_hooks
{
    void (*pQueueDraw)(object* pOwner, qbool bDebug);
};
// Without hooks a volume draws nothing.
void volume_SetHooks(const volume_hooks& Hooks);

// The event manager's pain table as the volumes use it (the program installs
// it): apply the row of a pain name, and the table's names for the "Pain"
// choice. Without it a volume hurts nobody and offers no pain choices.
struct volume_pain_hooks
{
    void (*ApplyPainByName)(const char* pName, guid Source, vector3 Centre, f32 Radius, s32 SelectionMask,
                            s32 Extra);
    const qarray<qstring>& (*GetPainNameList)();
};
void volume_SetPainHooks(const volume_pain_hooks* pHooks); // null: no pain
const volume_pain_hooks& volume_GetPainHooks();

class volume : public object
{
public:
    volume();
    ~volume() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void CheckCollision() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void RenderCustom() override;
    void RenderEditorShape() override;
    void OnRotate(const radian3* pRotation) override;

    // Full sizes; the box is axis-aligned around Position.
    void SetDimensions(const vector3& Position, f32 Width, f32 Height, f32 Depth);
    void SetPlacement(const vector3& Position, const vector3& HalfDimensions, const radian3& Rotation);
    // Rebuilds the local and world boxes from the shape and refiles the object.
    void UpdateBBox();
    // Inclusive on every face.
    qbool IsPointInside(const vector3& Point);
    // Corner n (0..7; any other n is the centre) in local or world coordinates.
    vector3 GetCorner(s32 n, qbool bWorld);
    // The six face planes in world space, normals pointing into the box.
    void GetFacePlanes(plane* pPlanes);
    const vector3& GetHalfDimensions() const { return m_HalfDimensions; }
    const qstring& GetPain() const { return m_Pain; }

protected:
    // The rotation of the volume with its position as translation.
    void GetRotationMatrix(matrix4& M, qbool bTranslate);
    // The eight world corners of an axis-aligned box (corner numbering as above).
    static void GetBoxCorners(const bbox& Box, vector3* pCorners);
    // The world bounding box's twelve edges as one line batch (draw_Begin flags, e.g. DRAW_USE_ALPHA).
    void DrawWorldBox(const qcolor& Color, u32 DrawFlags);

    vector3 m_HalfDimensions;
    qstring m_Pain;
    qbool m_UsingOnlyBBox;
};

// prop (type 30 "Prop"): rigid geometry carried on a character's bone
// (weapons, shields, held ammunition), placed every frame from the bone's
// world matrix, with an optional swoosh trail. Never collides, never enters
// the triangle cache, leaves the spatial database when it moves and is kept
// when a saved state is restored. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/RigidInstance/RigidInstance.h"
constexpr u32 PROP_ATTR = 0x4001200;

// The swoosh manager's ribbon trails, reached through hooks (the effect
// managers sit above the world objects); without hooks no trail is made.
struct prop_swoosh_services
{
    s32 (*AddSwoosh)(s32 MaxPoints, f32 Second, u32 Colour, const char* pTexture, f32 HeadAlpha, f32 TailAlpha,
                     s32 bAdditive);
    void (*AddPoint)(s32 Swoosh, const vector3& Top, const vector3& Bottom);
    void (*RemoveSwoosh)(s32 Swoosh);
};
void prop_SetSwooshServices(const prop_swoosh_services* pServices); // null: none
const prop_swoosh_services& prop_GetSwooshServices();

class prop : public rigid_instance
{
public:
    prop();
    ~prop() override;

    void OnInit() override;
    void OnKill() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnImport(bin_in& In) override;
    void Render() override;
    void CheckCollision() override;
    void MoveAndUpdate(const vector3& Position, const radian3& Orientation) override;

    // Places the prop from its host bone's world matrix.
    void PropSetL2W(const matrix4& M);
    void EnableSwoosh(qbool bOn) { m_bSwooshEnabled = bOn ? 1 : 0; }
    void StartSwoosh(s32 nPoints, f32 Second, u32 Colour, const char* pTexture);
    void Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box);
    s32 GetSwoosh() const { return m_Swoosh; }

    // The angles of an orthonormal (or orthonormalised) matrix, inverting the placement matrix.
    static radian3 AnglesFromMatrix(const matrix4& M);

private:
    void ReleaseSwoosh();

    s32 m_bSwooshEnabled;
    s32 m_Swoosh;
};

// The player's character kit: the procedural humanoid with every animation
// the player's states look up by name, locomotion with root travel at speeds
// that the states scale to their bands, the rest as idles and one-shots.
#pragma once

#include "anim_writer.h"

// The kit's humanoid is laid out 175 tall; the player is 100 (his box, the
// height the camera frames and the climbing reaches are made for), so his
// skeleton, poses, props and body are this much of the kit's.
constexpr f32 ANIMKIT_PLAYER_SCALE = 100.0f / 175.0f;

// Fills G with the player's group ("WemblePCAnims"), shrunk to his size.
void animkit_PlayerSet(animw_group& G);

#include "geom_writer.h"

// Builds a boxy skinned body on a kit skeleton in its bind pose: boxes in
// model space, each vertex on one bone.
class animkit_body
{
public:
    explicit animkit_body(const animw_group& G);
    // The bone's index (0 when the skeleton lacks it) and its bind place.
    s32 Bone(const char* pName) const;
    vector3 At(const char* pName) const;
    // A box from Lo to Hi whose vertices all follow the named bone.
    void Box(const vector3& Lo, const vector3& Hi, const char* pBone);
    // A box round the segment from a bone to another, padded by Pad, on the first.
    void Segment(const char* pFrom, const char* pTo, f32 Pad);
    // Paints the boxes and faces that follow with one cell of a 4 x 4 palette
    // texture (row-major from the top left); -1 (the start) spreads the whole
    // texture over each face.
    void Paint(s32 Cell) { m_Cell = Cell; }
    // A four-sided prism from A to B whose square section is 2 x RadiusA
    // across at A and 2 x RadiusB at B (0 makes a point): limbs, horns, beaks.
    void Limb(const vector3& A, const vector3& B, f32 RadiusA, f32 RadiusB, const char* pBone);
    // A triangle whose corners follow their own bones (a membrane between
    // two bones stretches as they move); the material is two-sided.
    void Tri(const vector3& A, const char* pBoneA, const vector3& B, const char* pBoneB, const vector3& C,
             const char* pBoneC);
    // A quad of corners A, B, C, D in turn, each on its own bone.
    void Quad(const vector3& A, const char* pBoneA, const vector3& B, const char* pBoneB, const vector3& C,
              const char* pBoneC, const vector3& D, const char* pBoneD);
    // Scales every vertex so far about the model's origin.
    void Scale(f32 s);
    // The geometry so far, two-sided, textured with pTexture.
    tool_geom Geometry(const char* pTexture) const;

private:
    const animw_group& m_Group;
    std::vector<matrix4> m_Bind;
    std::vector<tool_skin_vertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    s32 m_Cell = -1;
    // One vertex on a bone, painted with the current cell (else the corner's UV).
    void Vertex(const vector3& P, const vector3& N, f32 U, f32 V, s32 Bone);
};

// The player's skinned body for the kit's skeleton ("WEMBLE.NPCGEOM"): a box
// on each limb segment, the pelvis, the chest and the head, each vertex on
// one bone, laid out in the bind pose (two-sided, textured with
// ANIMKIT_PLAYER_BODY_TEXTURE).
tool_geom animkit_PlayerBody();
// The body's texture: a plain tunic green (ANIMKIT_PLAYER_BODY_RGB), written as a .qbmp.
#define ANIMKIT_PLAYER_BODY_TEXTURE "wemblebody.qbmp"
#define ANIMKIT_PLAYER_BODY_RGB 0x3C8C46u
bool animkit_WritePlayerBodyTexture(const char* pPath);

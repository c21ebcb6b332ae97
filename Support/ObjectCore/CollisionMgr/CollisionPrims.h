// Intersection primitives of the collision queries: swept spheres against
// points, triangles, spheres and boxes, segments against triangles, spheres
// and boxes, and the static upright-cylinder-against-triangle test of the
// cylinder sweep. Pure functions: no state, no allocation, any thread. A
// result t is the fraction of the move (Start + t * (End - Start)); outputs
// are written only on a hit. A triangle's front face is the side towards
// (V1 - V0) x (V2 - V0).
#pragma once

#include "q_bbox.h"
#include "q_plane.h"
#include "q_types.h"
#include "q_vector.h"

// A sphere of radius r moving by Move from Start against a point.
bool SweepSphereVsPoint(const vector3* pStart, const vector3* pMove, f32 r, const vector3* pPoint, f32* pT,
                        vector3* pContact);
// Whether a point in the triangle's plane lies inside it (Verts: three x, y, z triples).
bool PointInTriangle(const f32 Point[3], const f32 Verts[9], const vector3* pNormal);
// A moving sphere against a triangle's front face, edges and vertices; EdgeContact 1 for an edge or vertex.
bool SweepSphereVsTriangle(const vector3 Verts[3], const vector3* pStart, const vector3* pEnd, f32 r, f32* pT,
                           vector3* pContact, s32* pEdgeContact);
// A segment crossing a triangle from its front side.
bool RayVsTriangle(const vector3 Verts[3], const vector3* pStart, const vector3* pEnd, f32* pT, vector3* pPoint);
// Where a segment enters a sphere (t = 0 at its start when it starts inside; touching is no hit).
bool SphereVsRay(const vector3* pCentre, f32 r, const vector3* pStart, const vector3* pEnd, f32* pT,
                 vector3* pPoint);
// A moving sphere against a static one; the contact lies on the moving sphere's surface.
bool SweepSphereVsSphere(const vector3* pCentre, f32 rStatic, f32 rMoving, const vector3* pStart,
                         const vector3* pEnd, f32* pT, vector3* pContact);
// The 12 outward-facing triangles of a box (36 vertices).
void BoxToTriangles(const bbox* pBox, vector3 Out[36]);
// A moving sphere against a box: the plane of the box triangle hit and the contact plane.
bool SweepSphereVsBox(const bbox* pBox, const vector3* pStart, const vector3* pEnd, f32 r, f32* pT,
                      vector3* pContact, plane* pFacePlane, plane* pContactPlane);
// A segment entering a box (one that starts inside hits nothing); the face plane goes to both outputs.
bool RayVsBox(const bbox* pBox, const vector3* pStart, const vector3* pEnd, f32* pT, vector3* pPoint,
              plane* pFacePlane, plane* pFacePlane2);

// Per axis 1 when the plane's normal component is not negative (the box's maximum lies farthest along it), else 0.
void GetPlaneCornerSelection(const plane* pPlane, s32 Far[3]);
// True when the box touches or straddles the plane (Far from GetPlaneCornerSelection).
bool BoxStraddlesPlane(const plane* pPlane, const bbox* pBox, const s32 Far[3]);
// True when the upright cylinder standing on Base overlaps the triangle: the contact and the push-out normal.
bool CylinderTriangleIntersect(const vector3 Tri[3], const plane* pTriPlane, const vector3* pBase, f32 Height,
                               f32 Radius, vector3* pContact, vector3* pNormal);

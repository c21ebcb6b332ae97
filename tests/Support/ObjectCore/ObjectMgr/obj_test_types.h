// Stand-in object types for the object model tests, registered at real type
// ids (in ObjectMgr_test.cpp): they record the calls the manager makes.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

#include <functional>
#include <string>
#include <vector>

// Calls seen by the stand-ins, in order ("logic <name>", "kill <name>", ...).
std::vector<std::string>& objtest_Events();

class objtest_base : public object
{
public:
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnKill() override;
    qbool OnPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7, s32 Pain9,
                 s32 Pain11) override;
    void OnNoise(guid Source, const vector3* pPosition, f32 Radius, s32 Noise7, f32 Noise5) override;
    s32 OnMessage(obj_message* pMessage) override;
    void OnRotate(const radian3* pRotation) override;

    f32 m_LastDelta = -1;
    s32 m_LogicCalls = 0;
    s32 m_RotateCalls = 0;
    s32 m_Messages = 0;
    f32 m_LastNoiseRadius = -1;
    guid m_DestroyInLogic = 0; // destroyed by this object's own logic call
    std::function<void(objtest_base&)> m_LogicAction; // run at the end of each logic call
    s32 m_MessageAnswer = 0;
};

// "Trigger" (53): keeps its name (flags A 0x01).
class objtest_trigger : public objtest_base
{
public:
    objtest_trigger() { m_FlagsA |= OBJECT_FLAG_A_MARKER; }
};

class objtest_player : public objtest_base {};
class objtest_npc : public objtest_base {};
class objtest_marker : public objtest_base {};
class objtest_camera_influence : public objtest_base {};

// A fresh manager around each test; the GUID generator and its clock are set up.
void objtest_Reset();

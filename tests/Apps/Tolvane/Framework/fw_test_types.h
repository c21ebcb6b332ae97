// Object types for the framework tests: they log activation, import and
// logic calls and carry a few saved properties of several kinds.
#pragma once

#include <string>
#include <vector>

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

constexpr s32 FWTEST_THING_TYPE = 2;   // "FwThing": placed by layers
constexpr s32 FWTEST_RUNTIME_TYPE = 4; // "FwRuntime": made at run time, with an extra saved property

// "A <name>", "D <name>", "I <name>", "R <name>" (reset), "L <name>" (logic), in call order.
std::vector<std::string>& fwtest_Events();

class fwtest_thing : public object
{
public:
    fwtest_thing() { m_FlagsA |= OBJECT_FLAG_A_MARKER; } // keeps its imported name
    void OnImport(bin_in& In) override;
    void OnObjectActivate() override;
    void OnObjectDeactivate() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;

    s32 m_Health = 0;
    f32 m_Speed = 0.0f;
    qbool m_bOpen = FALSE;
    char m_Label[64] = "";
    qcolor m_Tint{0u};
    guid m_Target = 0;
    std::vector<f32> m_LogicSteps;
    void (*m_pOnLogic)(fwtest_thing*) = nullptr;
};

class fwtest_runtime : public fwtest_thing
{
public:
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    s32 m_Extra = 0;
};

// A fresh object manager and GUID generator with a fixed clock.
void fwtest_ResetObjects();

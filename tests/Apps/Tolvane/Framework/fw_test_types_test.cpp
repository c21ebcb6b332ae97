/*
 * Implements two registered object types that record what the framework does to them, so a test
 * can check order and values afterwards. Imports, activations, deactivations and resets go as text
 * lines into one process-wide event list, while logic steps are kept in the object itself. The
 * runtime type answers for its own extra property and hands other names down to the thing type,
 * which passes those it does not know to object. Calling fwtest_ResetObjects first gives a test a
 * restarted object manager and an empty event list.
 */
#include "fw_test_types.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "q_plus.h"

OBJECT_DESC(s_FwThingDesc, FWTEST_THING_TYPE, "FwThing", fwtest_thing, 0x1, TRUE);
OBJECT_DESC(s_FwRuntimeDesc, FWTEST_RUNTIME_TYPE, "FwRuntime", fwtest_runtime, 0x1, TRUE);

namespace
{
// Stands still between resets and goes up by one in each, so the first reset leaves 1000000001.
s64 s_FwTestNow = 1000000000;
s64 fwtest_Clock() { return s_FwTestNow; }
} // namespace

std::vector<std::string>& fwtest_Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

void fwtest_ResetObjects()
{
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    // The clock is set and moved on before guid_Init, so a time read there is already the new
    // fixed one.
    guid_SetTimeSourceForTests(fwtest_Clock);
    s_FwTestNow++;
    guid_Init();
    // Cleared last, so lines that old objects log while the manager is killed do not reach the
    // next test.
    fwtest_Events().clear();
}

void fwtest_thing::OnImport(bin_in& In)
{
    object::OnImport(In);
    In.GetS32("Health", m_Health);
    fwtest_Events().push_back(std::string("I ") + GetName());
}

void fwtest_thing::OnObjectActivate()
{
    object::OnObjectActivate();
    fwtest_Events().push_back(std::string("A ") + GetName());
}

void fwtest_thing::OnObjectDeactivate()
{
    object::OnObjectDeactivate();
    fwtest_Events().push_back(std::string("D ") + GetName());
}

void fwtest_thing::OnReset()
{
    fwtest_Events().push_back(std::string("R ") + GetName());
}

void fwtest_thing::OnAdvanceLogic(f32 DeltaTime)
{
    // Recorded before the callback runs, so the callback finds the current step at the end of
    // m_LogicSteps.
    m_LogicSteps.push_back(DeltaTime);
    if (m_pOnLogic)
        m_pOnLogic(this);
}

void fwtest_thing::EnumerateProperties(prop_enum& List)
{
    object::EnumerateProperties(List);
    List.AddInt("Health", PROP_FLAG_SAVED, 0, 1000);
    List.AddFloat("Speed", PROP_FLAG_SAVED, 0.0f, 100.0f);
    List.AddBool("Open", PROP_FLAG_SAVED);
    List.AddString("Label", PROP_FLAG_SAVED);
    List.AddColor("Tint", PROP_FLAG_SAVED);
    List.AddObjectRef("Target", 0, 0, PROP_FLAG_SAVED, 0);
    // Has no field here: both accessors pass this name on to object.
    List.AddInt("NotSaved", 0, 0, 10);
}

// q_strcmp gives 0 for equal names, hence the negations. The Label copy is bounded to 63
// characters, so the last byte keeps the zero it was initialised with.
qbool fwtest_thing::SetProperty(const char* pName, const prop_query& Q)
{
    if (!q_strcmp(pName, "Health"))
        m_Health = Q.Data.Int;
    else if (!q_strcmp(pName, "Speed"))
        m_Speed = Q.Data.Float;
    else if (!q_strcmp(pName, "Open"))
        m_bOpen = Q.Data.Bool;
    else if (!q_strcmp(pName, "Label"))
        q_strncpy(m_Label, Q.Data.Text, sizeof(m_Label) - 1);
    else if (!q_strcmp(pName, "Tint"))
        m_Tint = Q.Data.Color;
    else if (!q_strcmp(pName, "Target"))
        m_Target = Q.Data.Guid;
    else
        return object::SetProperty(pName, Q);
    return TRUE;
}

qbool fwtest_thing::GetProperty(prop_query* pOut, const char* pName)
{
    if (!q_strcmp(pName, "Health"))
        pOut->SetInt(m_Health);
    else if (!q_strcmp(pName, "Speed"))
        pOut->SetFloat(m_Speed);
    else if (!q_strcmp(pName, "Open"))
        pOut->SetBool(m_bOpen);
    else if (!q_strcmp(pName, "Label"))
        pOut->SetString(m_Label);
    else if (!q_strcmp(pName, "Tint"))
        pOut->SetColor(m_Tint);
    else if (!q_strcmp(pName, "Target"))
        pOut->SetGuid(m_Target);
    else
        return object::GetProperty(pOut, pName);
    return TRUE;
}

void fwtest_runtime::EnumerateProperties(prop_enum& List)
{
    fwtest_thing::EnumerateProperties(List);
    List.AddInt("Extra", PROP_FLAG_SAVED, 0, 1000);
}

qbool fwtest_runtime::SetProperty(const char* pName, const prop_query& Q)
{
    // The own name is tested first; for other names the caller gets the result of the thing type.
    if (!q_strcmp(pName, "Extra"))
    {
        m_Extra = Q.Data.Int;
        return TRUE;
    }
    return fwtest_thing::SetProperty(pName, Q);
}

qbool fwtest_runtime::GetProperty(prop_query* pOut, const char* pName)
{
    if (!q_strcmp(pName, "Extra"))
    {
        pOut->SetInt(m_Extra);
        return TRUE;
    }
    return fwtest_thing::GetProperty(pOut, pName);
}

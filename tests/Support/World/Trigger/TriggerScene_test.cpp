// The trigger tests' scene (helpers, no tests of its own): see trigger_test_scene.h.
#include "trigger_test_scene.h"

#include <cstring>

// Builds what the trigger tests work with: scripts, triggers, movers and direct native calls.
// WriteScript assembles a module whose handlers report through the trigtest.Log native, and
// returns the file name that MakeTrigger then sets as the trigger's script. When the trigger
// raises an event, the handler's line lands in the list behind trigtest_Events, which tests
// compare and clear.
OBJECT_DESC(s_TrigTestMoverDesc, TRIGTEST_MOVER_TYPE, "TrigTestMover", trigtest_mover, 0x2, FALSE);

std::vector<std::string>& trigtest_Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

namespace
{
void trigtest_NativeLog(script_args& Args)
{
    std::string Line = Args.String(0);
    // An empty second string adds nothing, so an event without an argument reads "OnInit" and one
    // with an object reads "OnEnter Ann".
    if (Args.String(1)[0])
        Line += std::string(" ") + Args.String(1);
    trigtest_Events().push_back(Line);
}
// Module, name and signature must match the .native line and the callnative that WriteScript
// emits.
script_native s_TrigTestLog("trigtest", "Log", "vSS", trigtest_NativeLog);
} // namespace

std::string trigger_scene::WriteScript(const std::string& File, const std::vector<std::string>& Events,
                                       const std::string& Extra)
{
    std::string Src = ".class gate size 0\n.class object size 0\n.class trigtest size 0\n"
                      ".native object.GetName \"S\"\n.native trigtest.Log \"vSS\"\n";
    for (const std::string& E : Events)
    {
        // Sorts the event by the argument its handler takes. An event not named here gets a
        // handler without arguments, so a new event with one must be added to these tests.
        const bool bObject = E == "OnEnter" || E == "OnExit" || E == "OnPivotEnter";
        const bool bPain = E == "OnPain";
        const bool bUse = E == "OnUse";
        const char* pSig = bObject ? "v&lobject;" : bPain ? "v&lobject;i" : bUse ? "vSi" : "v";
        Src += ".method gate." + E + " \"" + pSig + "\" locals 0\n string \"" + E + "\"\n";
        // Leaves the second string for Log: for an object argument its name, fetched through
        // object.GetName; for OnUse the item string itself; otherwise an empty string.
        if (bObject || bPain)
            Src += " argaddr 4\n load\n callnative object.GetName \"S\" 4\n";
        else if (bUse)
            Src += " argaddr 4\n load\n";
        else
            Src += " string \"\"\n";
        Src += " callnative trigtest.Log \"vSS\" 8\n ret\n";
    }
    Src += Extra;
    std::vector<unsigned char> Image;
    std::string Error;
    // A function that returns a value cannot use ASSERT, so a failure is recorded and the file
    // name is returned all the same.
    EXPECT_TRUE(qsc_Assemble(Src, Image, Error)) << Error;
    EXPECT_TRUE(dumkin_test::WriteFileBytes(Dir.File(File), Image));
    return File;
}

trigger* trigger_scene::MakeTrigger(const vector3& Pos, const vector3& Half, const std::string& Script,
                                    const radian3& Rot)
{
    trigger* t = Scene.Make<trigger>(TRIGGER_TYPE_ID);
    if (!t)
        return nullptr;
    t->SetObjectFlags(static_cast<u16>(t->GetObjectFlags() | OBJECT_FLAG_A_MARKER)); // keeps its name
    t->SetPlacement(Pos, Half, Rot);
    // The script is set through the property call, by resource name, so the file must already be
    // in the scene's directory.
    if (!Script.empty())
    {
        prop_query Q;
        Q.SetText(PROP_TYPE_RESOURCE, Script.c_str());
        t->SetProperty("Script Resource", Q);
    }
    return t;
}

trigtest_mover* trigger_scene::MakeMover(const char* pName, const vector3& Pos, guid Guid)
{
    trigtest_mover* p = Scene.Make<trigtest_mover>(TRIGTEST_MOVER_TYPE, Guid);
    if (!p)
        return nullptr;
    p->SetName(pName);
    p->Move(Pos, TRUE);
    return p;
}

u32 trigger_scene::CallNative(const char* pModule, const char* pName, const char* pSignature, std::vector<u32> Words)
{
    for (const script_native* p = script_NativeList(); p; p = p->pNext)
        if (std::strcmp(p->pModule, pModule) == 0 && std::strcmp(p->pName, pName) == 0 &&
            std::strcmp(p->pSignature, pSignature) == 0)
        {
            // The native leaves its result in word 0, which is read back below, so there must be
            // at least one word even for a call without arguments.
            if (Words.empty())
                Words.push_back(0);
            script_args Args{Words.data(), static_cast<s32>(Words.size()), m_pVM.get()};
            p->pFunc(Args);
            return Words[0];
        }
    // Reports the missing native without stopping the test; the caller goes on with 0.
    ADD_FAILURE() << "no native " << pModule << "." << pName << " \"" << pSignature << "\"";
    return 0;
}

// Effects run time: controller timelines, the sprite emitter's schedule and
// motion, mesh counts, handles and the ".fxo" checks.

#include "fx_test_support.h"

#include "fx_Mesh.h"
#include "q_bitmap.h"
#include "q_memory.h"
#include "test_support.h"

#include <cfloat>
#include <filesystem>
#include <limits>
#include <cmath>

using namespace fx_test;
using fx_test::fx_fixture;

namespace
{
// Value 0 of a playing instance.
f32 Value0(fx_handle& h) { return h.Get()->Values()[0]; }

// A controller with keys 1, 5, 9 at 0, 0.5, 1: value = 1 + 8 x local time.
tool_fx_record Ramp(s32 Before, s32 After, f32 Start, f32 End)
{
    return tool_FxController("LINEAR KEY", 1, Before, After, Start, End, 0, {0, 0.5f, 1}, {1, 5, 9});
}
}  // namespace

TEST_F(fx_fixture, ControllerTimelines)
{
    struct row
    {
        s32 Before, After;
        f32 Time, Local;
    } Rows[] = {
        {0, 0, 0.0f, 0.0f}, {0, 0, 0.5f, 0.0f}, {0, 0, 2.0f, 0.5f},  {0, 0, 3.0f, 1.0f},
        {0, 0, 4.5f, 1.0f}, {0, 1, 3.5f, 0.25f}, {0, 2, 3.5f, 0.75f}, {1, 0, 0.5f, 0.75f},
    };
    s32 n = 0;
    for (const row& r : Rows)
    {
        char Name[16];
        std::snprintf(Name, sizeof(Name), "ctl%d", n++);
        ASSERT_TRUE(Load(Name, File({Sprite()}, {Ramp(r.Before, r.After, 1.0f, 3.0f)}, 1)));
        fx_handle h;
        ASSERT_TRUE(h.InitInstance(Name));
        for (s32 i = 0; i < static_cast<s32>(r.Time / 0.25f + 0.5f); i++)
            h.AdvanceLogic(0.25f);
        EXPECT_NEAR(Value0(h), 1 + 8 * r.Local, 1e-4f) << "codes " << r.Before << "/" << r.After << " at " << r.Time;
        h.KillInstance();
    }
}

TEST_F(fx_fixture, LinearAndSmoothKeys)
{
    ASSERT_TRUE(Load("lin", File({Sprite()}, {tool_FxController("LINEAR KEY", 2, 0, 0, 0, 1, 0, {0, 0.5f, 1},
                                                                {0, 10, 0, 3, 3, 3})},
                                 2)));
    fx_handle h;
    ASSERT_TRUE(h.InitInstance("lin"));
    const f32 Expect[] = {0, 5, 10, 5, 0, 0};
    for (s32 i = 0; i < 6; i++)
    {
        EXPECT_NEAR(h.Get()->Values()[0], Expect[i], 1e-4f) << "step " << i;
        EXPECT_FLOAT_EQ(h.Get()->Values()[1], 3.0f);
        h.AdvanceLogic(0.25f);
    }
    // Smooth keys: value 0 -> 1 with zero tangents is 0.5 halfway.
    ASSERT_TRUE(Load("smooth", File({Sprite()}, {tool_FxController("SMOOTH KEY", 1, 0, 0, 0, 1, 0, {0, 1},
                                                                   {0, 0, 1, 0})},
                                    1)));
    fx_handle s;
    ASSERT_TRUE(s.InitInstance("smooth"));
    s.AdvanceLogic(0.5f);
    EXPECT_NEAR(Value0(s), 0.5f, 1e-5f);
}

TEST_F(fx_fixture, ControllerEdgeCases)
{
    // End == start: 0 before the start, 1 at and after it.
    ASSERT_TRUE(Load("zero", File({Sprite()}, {Ramp(0, 0, 1.0f, 1.0f)}, 1)));
    fx_handle h;
    ASSERT_TRUE(h.InitInstance("zero"));
    EXPECT_FLOAT_EQ(Value0(h), 1.0f);
    h.AdvanceLogic(0.5f);
    EXPECT_FLOAT_EQ(Value0(h), 1.0f);
    h.AdvanceLogic(0.5f);
    EXPECT_FLOAT_EQ(Value0(h), 9.0f);
    // One key: a constant at every time.
    ASSERT_TRUE(Load("one", File({Sprite()}, {tool_FxController("LINEAR KEY", 1, 1, 2, 0, 1, 0, {0.3f}, {7})}, 1)));
    fx_handle o;
    ASSERT_TRUE(o.InitInstance("one"));
    for (s32 i = 0; i < 5; i++, o.AdvanceLogic(0.4f))
        EXPECT_FLOAT_EQ(Value0(o), 7.0f);
    // A start that is not a number, or a cycle beyond an integer's range, loads and runs.
    for (const char* pName : {"nan", "far"})
    {
        const f32 Start = pName[0] == 'n' ? std::nanf("") : -1e30f;
        ASSERT_TRUE(Load(pName, File({Sprite()}, {Ramp(0, 0, Start, 1.0f)}, 1)));
        fx_handle n;
        ASSERT_TRUE(n.InitInstance(pName));
        n.AdvanceLogic(0.5f);
        n.KillInstance();
    }
    // A value no controller writes starts cleared.
    ASSERT_TRUE(Load("clear", File({Sprite()}, {}, 4)));
    fx_handle c;
    ASSERT_TRUE(c.InitInstance("clear"));
    for (s32 i = 0; i < 4; i++)
        EXPECT_EQ(c.Get()->Values()[i], 0.0f);
}

TEST_F(fx_fixture, ElementStartEndAndSuspend)
{
    tool_fx_record Late = Sprite(3.0f);
    Late.SetF(30, 2.0f);
    ASSERT_TRUE(Load("late", File({Late})));
    fx_handle h;
    ASSERT_TRUE(h.InitInstance("late"));
    h.AdvanceLogic(1.0f);
    EXPECT_FALSE(h.IsFinished());
    EXPECT_TRUE(h.Get()->Element(0)->GetBox().Min.x > h.Get()->Element(0)->GetBox().Max.x);  // not advanced yet
    h.AdvanceLogic(1.0f);
    h.AdvanceLogic(1.0f);  // time 2 -> 3: advanced
    EXPECT_FALSE(h.IsFinished());
    h.AdvanceLogic(1.0f);  // starts at 3: finished
    EXPECT_TRUE(h.IsFinished());
    // Suspending finishes at the next step; resuming restarts from 0.
    h.Restart();
    h.AdvanceLogic(2.5f);
    h.SetSuspended(true);
    h.AdvanceLogic(0.1f);
    EXPECT_TRUE(h.IsFinished());
    h.SetSuspended(false);
    EXPECT_FALSE(h.IsFinished());
    EXPECT_EQ(h.Get()->GetTime(), 0.0f);
}

TEST_F(fx_fixture, EmitterTenSlotsOneSecond)
{
    ASSERT_TRUE(Load("ten", File({Emitter(10, 1.0f)})));
    // A particle is aged by its emitting step (clock minus emit time) and
    // again by the same step's motion, so at a whole second a particle lives
    // only when its emit time lies beyond one step: 9 alive with steps of
    // 1/16 s or 1/32 s, fewer with longer steps (binary steps keep the sums
    // exact; 0.1 s steps land on the age limit and depend on rounding).
    struct row
    {
        f32 Step;
        s32 Steps, Alive;
    } Rows[] = {{1 / 16.0f, 16, 9}, {1 / 32.0f, 32, 9}, {1 / 8.0f, 8, 8}, {1 / 4.0f, 4, 7}, {1 / 16.0f, 48, 9}};
    for (const row& r : Rows)
    {
        fx_handle h;
        ASSERT_TRUE(h.InitInstance("ten"));
        auto* e = static_cast<fx_spemitter*>(h.Get()->Element(0));
        for (s32 i = 0; i < r.Steps; i++)
            h.AdvanceLogic(r.Step);
        EXPECT_EQ(e->LiveCount(), r.Alive) << "step " << r.Step << " x " << r.Steps;
        s32 n = 0;
        for (s32 i = 0; i < 10; i++)
            n += e->Particle(i).bAlive;
        EXPECT_EQ(n, e->LiveCount());
    }
}

TEST_F(fx_fixture, EmitterDensityKillsUpperSlots)
{
    ASSERT_TRUE(Load("dens", File({Emitter(10, 1.0f)})));
    fx_handle h;
    ASSERT_TRUE(h.InitInstance("dens"));
    auto* e = static_cast<fx_spemitter*>(h.Get()->Element(0));
    for (s32 i = 0; i < 25; i++)
        h.AdvanceLogic(0.1f);
    bool bUpper = false;
    for (s32 i = 5; i < 10; i++)
        bUpper |= e->Particle(i).bAlive != 0;
    EXPECT_TRUE(bUpper);
    g_FxMgr.SetParticleDensity(0.5f);
    h.AdvanceLogic(0.1f);
    EXPECT_EQ(e->ActiveCount(), 5);
    for (s32 i = 5; i < 10; i++)
        EXPECT_FALSE(e->Particle(i).bAlive) << "slot " << i;
    EXPECT_GT(e->LiveCount(), 0);
    // Density 0 emits nothing; the emitter ends at its end time.
    g_FxMgr.SetParticleDensity(0.0f);
    for (s32 i = 0; i < 20; i++)
        h.AdvanceLogic(0.1f);
    EXPECT_EQ(e->LiveCount(), 0);
}

TEST_F(fx_fixture, EmitterOneShotSchedule)
{
    ASSERT_TRUE(Load("shot", File({Emitter(4, 10.0f, 0x08, 2.0f)})));
    fx_handle h;
    ASSERT_TRUE(h.InitInstance("shot"));
    auto* e = static_cast<fx_spemitter*>(h.Get()->Element(0));
    // Emission times are recovered from the live count after each step of 0.25 s.
    std::vector<f32> Born;
    f32 t = 0;
    s32 Live = 0;
    for (s32 i = 0; i < 16; i++)
    {
        h.AdvanceLogic(0.25f);
        for (; Live < e->LiveCount(); Live++)
            Born.push_back(t);
        t += 0.25f;
    }
    // A slot is emitted in the step that starts at its emit time.
    ASSERT_EQ(Born.size(), 4u);
    const f32 Expect[] = {0.0f, 0.5f, 1.0f, 1.5f};
    for (s32 i = 0; i < 4; i++)
    {
        EXPECT_FLOAT_EQ(Born[i], Expect[i]) << i;
        EXPECT_FLOAT_EQ(e->Particle(i).EmitTime, Expect[i]);
        // The age keeps the emit time: the step's end minus it, plus the step again.
        EXPECT_NEAR(e->Particle(i).Age, 4.0f - Expect[i] + 0.25f, 1e-4f);
    }
    EXPECT_FALSE(e->IsEmitting());
    for (s32 i = 0; i < 40 && !h.IsFinished(); i++)
        h.AdvanceLogic(0.25f);
    EXPECT_TRUE(h.IsFinished());
    EXPECT_EQ(e->LiveCount(), 0);
}

TEST_F(fx_fixture, EmitterMotion)
{
    tool_fx_record Drop = Emitter(1, 10.0f);
    Drop.SetF(45, 980.0f);
    tool_fx_record Rev = Emitter(1, 1.0f, 0x10);
    Rev.SetF(40, 100.0f);
    Rev.SetF(43, 100.0f);
    ASSERT_TRUE(Load("drop", File({Drop, Rev})));
    fx_handle h;
    ASSERT_TRUE(h.InitInstance("drop"));
    h.AdvanceLogic(0.5f);  // emitted aged 0.5, moved another 0.5: age 1
    auto* d = static_cast<fx_spemitter*>(h.Get()->Element(0));
    auto* r = static_cast<fx_spemitter*>(h.Get()->Element(1));
    EXPECT_FLOAT_EQ(d->Particle(0).Age, 1.0f);
    EXPECT_NEAR(d->Particle(0).Position.y, -490.0f, 1e-3f);
    // Reverse: born at the end of its path, 100 cm up at age 0.
    EXPECT_NEAR(r->Particle(0).Position.y, 100.0f * (1.0f - r->Particle(0).Age), 1e-3f);
}

TEST_F(fx_fixture, EmitterRefusals)
{
    tool_fx_record NoKeys = Emitter(4, 1.0f);
    NoKeys.SetS(48, 0);
    EXPECT_FALSE(Load("nokeys", File({NoKeys})));
    tool_fx_record ShortKeys = Emitter(4, 1.0f);
    ShortKeys.SetS(48, 3);
    EXPECT_FALSE(Load("shortkeys", File({ShortKeys})));
    tool_fx_record Huge = Emitter(70000, 1.0f);
    EXPECT_FALSE(Load("huge", File({Huge})));
    // A life, a velocity or a key size that is no number refuses the file.
    EXPECT_FALSE(Load("nanlife", File({Emitter(4, std::numeric_limits<f32>::quiet_NaN())})));
    tool_fx_record InfVelocity = Emitter(4, 1.0f);
    InfVelocity.SetF(41, std::numeric_limits<f32>::infinity());
    EXPECT_FALSE(Load("infvelocity", File({InfVelocity})));
    tool_fx_record NanKey = Emitter(4, 1.0f);
    NanKey.SetF(50, std::numeric_limits<f32>::quiet_NaN());
    EXPECT_FALSE(Load("nankey", File({NanKey})));
    // Life 0 emits nothing and the step ends.
    ASSERT_TRUE(Load("nolife", File({Emitter(4, 0.0f)})));
    fx_handle h;
    ASSERT_TRUE(h.InitInstance("nolife"));
    h.AdvanceLogic(0.5f);
    EXPECT_EQ(static_cast<fx_spemitter*>(h.Get()->Element(0))->LiveCount(), 0);
}

TEST_F(fx_fixture, ParticleBudget)
{
    // One-shot emitters with a tiny span emit every slot in their first step.
    ASSERT_TRUE(Load("six", File({Emitter(600, 10.0f, 0x08, 0.001f)})));
    ASSERT_TRUE(Load("five", File({Emitter(500, 10.0f, 0x08, 0.001f)})));
    g_FxMgr.SetMaxParticlesPerFrame(1000);
    fx_handle a, b;
    ASSERT_TRUE(a.InitInstance("six"));
    ASSERT_TRUE(b.InitInstance("five"));
    a.AdvanceLogic(0.01f);
    b.AdvanceLogic(0.01f);
    EXPECT_EQ(static_cast<fx_spemitter*>(a.Get()->Element(0))->LiveCount(), 600);
    EXPECT_EQ(static_cast<fx_spemitter*>(b.Get()->Element(0))->LiveCount(), 500);
    a.Render();
    EXPECT_EQ(g_FxMgr.GetParticlesDrawn(), 600);
    b.Render();
    EXPECT_EQ(g_FxMgr.GetParticlesDrawn(), 600);
    g_FxMgr.EndOfFrame();
    b.Render();
    EXPECT_EQ(g_FxMgr.GetParticlesDrawn(), 500);
}

TEST_F(fx_fixture, MeshCounts)
{
    tool_fx_record Flat = tool_FxElement("SHOCKWAVE", 45, 10.0f);
    Flat.SetS(39, 8);
    Flat.SetF(40, 0.2f);
    Flat.SetS(42, 1);
    Flat.SetF(34, 1);
    Flat.SetF(35, 1);
    tool_fx_record Diamond = Flat;
    Diamond.SetS(42, 0);
    tool_fx_record Sphere = tool_FxElement("SPHERE", 44, 10.0f);
    Sphere.SetS(38, 8);
    Sphere.SetS(39, 4);
    Sphere.SetF(40, 1);
    Sphere.SetF(41, 0);
    tool_fx_record Cone = tool_FxElement("CYLINDER", 43, 10.0f);
    Cone.SetS(38, 6);
    Cone.SetF(39, 0);
    Cone.SetF(40, 1);
    ASSERT_TRUE(Load("mesh", File({Flat, Diamond, Sphere, Cone})));
    fx_handle h;
    ASSERT_TRUE(h.InitInstance("mesh"));
    auto* f = static_cast<fx_mesh*>(h.Get()->Element(0));
    EXPECT_EQ(f->VertexCount(), 18);
    EXPECT_EQ(f->IndexCount(), 18);
    EXPECT_NEAR(f->Positions()[1].Length(), 0.4f, 1e-5f);
    EXPECT_NEAR(std::atan2(f->Positions()[1].x, f->Positions()[1].z), Q_PI / 8, 1e-5f);
    auto* d = static_cast<fx_mesh*>(h.Get()->Element(1));
    EXPECT_EQ(d->VertexCount(), 36);
    ASSERT_EQ(d->IndexCount(), 76);
    for (s32 i = 0; i < 76; i++)
        EXPECT_EQ(d->Indices()[i] == 0xFFFF, i == 18 || i == 37 || i == 56 || i == 75) << i;
    auto* s = static_cast<fx_mesh*>(h.Get()->Element(2));
    EXPECT_EQ(s->VertexCount(), 45);
    EXPECT_EQ(s->IndexCount(), 38);
    EXPECT_EQ(s->CapIndexCount(), 48);
    auto* c = static_cast<fx_mesh*>(h.Get()->Element(3));
    EXPECT_EQ(c->VertexCount(), 14);
    ASSERT_EQ(c->IndexCount(), 18);
    for (s32 k = 0; k < 6; k++)  // every triangle has one corner at the point
    {
        s32 AtPoint = 0;
        for (s32 j = 0; j < 3; j++)
            AtPoint += (c->Positions()[c->Indices()[3 * k + j]] - vector3(0, 0.5f, 0)).Length() < 1e-5f;
        EXPECT_GE(AtPoint, 1);
    }
    // Counts below their minimum or past 16-bit indices are refused.
    tool_fx_record Few = Flat;
    Few.SetS(39, 2);
    EXPECT_FALSE(Load("few", File({Few})));
    tool_fx_record Big = Sphere;
    Big.SetS(38, 300);
    Big.SetS(39, 300);
    EXPECT_FALSE(Load("big", File({Big})));
}

TEST_F(fx_fixture, MeshScrollWrapsWholeUnits)
{
    tool_fx_record Ring = tool_FxElement("SHOCKWAVE", 45, 100.0f);
    Ring.SetS(39, 8);
    Ring.SetS(42, 1);
    Ring.SetF(34, 1);
    Ring.SetF(35, 1);
    Ring.SetF(36, 0.25f);
    ASSERT_TRUE(Load("scroll", File({Ring})));
    fx_handle h;
    ASSERT_TRUE(h.InitInstance("scroll"));
    auto* m = static_cast<fx_mesh*>(h.Get()->Element(0));
    const f32 u0 = m->UVs()[0];
    for (s32 i = 0; i < 4; i++)
        h.AdvanceLogic(1.0f);
    EXPECT_FLOAT_EQ(m->ScrollU(), 1.0f);
    EXPECT_FLOAT_EQ(m->UVs()[0], u0 + 1.0f);
    h.AdvanceLogic(1.0f);
    EXPECT_FLOAT_EQ(m->ScrollU(), 0.25f);
    EXPECT_FLOAT_EQ(m->UVs()[0], u0 + 0.25f);
}

TEST_F(fx_fixture, InvalidHandles)
{
    ASSERT_TRUE(Load("s", File({Sprite()})));
    for (s32 v : {1024, -5, 3})
    {
        fx_handle h;
        h.SetValue(v);
        EXPECT_TRUE(h.IsFinished()) << v;
        EXPECT_EQ(h.Value(), -1);
        h.SetValue(v);
        const bbox& b = h.GetBounds();
        EXPECT_EQ(b.Min.x, FLT_MAX);
        EXPECT_EQ(b.Max.y, -FLT_MAX);
        h.SetValue(v);
        EXPECT_FALSE(h.SetTranslation(vector3(1, 2, 3)));
        EXPECT_EQ(h.Value(), -1);
    }
    fx_handle n;
    n.KillInstance();
    EXPECT_EQ(n.Value(), -1);
    EXPECT_FALSE(n.InitInstance("missing"));
}

TEST_F(fx_fixture, StaleHandleAfterReuse)
{
    ASSERT_TRUE(Load("s", File({Sprite()})));
    fx_handle a;
    ASSERT_TRUE(a.InitInstance("s"));
    fx_handle Copy;
    Copy.SetValue(a.Value());
    a.KillInstance();
    fx_handle b;
    ASSERT_TRUE(b.InitInstance("s"));
    EXPECT_EQ(b.Value() & 1023, Copy.Value() & 1023);  // same slot, new generation
    EXPECT_NE(b.Value(), Copy.Value());
    EXPECT_FALSE(Copy.SetTranslation(vector3(5, 5, 5)));
    Copy.SetValue(b.Value() ^ (1 << 10));
    Copy.AdvanceLogic(10.0f);
    EXPECT_TRUE(Copy.IsFinished());
    EXPECT_EQ(b.Get()->GetTime(), 0.0f);
    EXPECT_EQ(b.Get()->GetTranslation().x, 0.0f);
    EXPECT_FALSE(b.IsFinished());
}

TEST_F(fx_fixture, SharedProxiesRestartTogether)
{
    ASSERT_TRUE(Load("shared", File({Emitter(8, 1.0f)}, {}, 0, 1)));
    fx_handle a, b;
    ASSERT_TRUE(a.InitInstance("shared"));
    ASSERT_TRUE(b.InitInstance("shared"));
    EXPECT_EQ(g_FxMgr.GetInstanceCount(), 3);  // master and two proxies
    EXPECT_EQ(a.Get()->Master(), b.Get()->Master());
    a.SetTranslation(vector3(100, 0, 0));
    b.SetTranslation(vector3(-100, 0, 0));
    a.AdvanceLogic(0.25f);
    b.AdvanceLogic(0.25f);  // the master advances once a frame
    EXPECT_FLOAT_EQ(a.Get()->GetTime(), 0.25f);
    g_FxMgr.EndOfFrame();
    b.AdvanceLogic(0.25f);
    EXPECT_FLOAT_EQ(a.Get()->GetTime(), 0.5f);
    EXPECT_GT(a.GetBounds().Min.x, 50.0f);
    EXPECT_LT(b.GetBounds().Max.x, -50.0f);
    b.Restart();
    EXPECT_EQ(a.Get()->GetTime(), 0.0f);
    EXPECT_EQ(static_cast<fx_spemitter*>(a.Get()->Master()->Element(0))->LiveCount(), 0);
    EXPECT_EQ(g_FxMgr.UnloadEffect("SHARED"), 0);
    a.KillInstance();
    b.KillInstance();
    EXPECT_EQ(g_FxMgr.GetInstanceCount(), 0);
    EXPECT_EQ(g_FxMgr.UnloadEffect("SHARED"), 1);
}

TEST_F(fx_fixture, AllSlotsInUse)
{
    ASSERT_TRUE(Load("s", File({Sprite()})));
    std::vector<fx_handle> h(FX_MAX_INSTANCES);
    for (auto& x : h)
        ASSERT_TRUE(x.InitInstance("s"));
    fx_handle One;
    EXPECT_FALSE(One.InitInstance("s"));
    EXPECT_EQ(One.Value(), -1);
}

TEST_F(fx_fixture, TypeNamesAndDefinitions)
{
    tool_fx_record Torch = Emitter(4, 1.0f);
    Torch.Type = "Torch~SPEMITTER";
    tool_fx_record Two = Sprite();
    Two.Type = "a~b~sprite";
    ASSERT_TRUE(Load("names", File({Torch, Two})));
    EXPECT_EQ(fx_mgr::FindElementType("Torch~SPEMITTER"), fx_mgr::FindElementType("SPEMITTER"));
    EXPECT_EQ(fx_mgr::FindElementType("a~b~sprite"), fx_mgr::FindElementType("SPRITE"));
    EXPECT_FALSE(Load("NAMES", File({Sprite()})));  // the name is taken whatever its case
    tool_fx_record Bad = Sprite();
    Bad.Type = "NOSUCH~THING";
    EXPECT_FALSE(Load("bad", File({Bad})));
}

TEST_F(fx_fixture, TextureCallbacks)
{
    static s32 s_Calls;
    static qbitmap* s_pLast;
    s_Calls = 0;
    s_pLast = nullptr;
    g_FxMgr.SetBitmapCallbacks(
        [](const char*, qbitmap** pp) {
            s_Calls++;
            *pp = reinterpret_cast<qbitmap*>(static_cast<uintptr_t>(0x1000 * s_Calls));
            return 1;
        },
        [](qbitmap* p) { s_pLast = p; });
    tool_fx_file F = File({Sprite()});
    F.Textures.emplace_back("a.qbmp", "b.qbmp");
    ASSERT_TRUE(Load("tex", F));
    EXPECT_EQ(s_Calls, 3);  // the empty second name is not loaded
    fx_definition* d = g_FxMgr.FindDefinition("tex");
    EXPECT_EQ(d->pBitmap1[0], nullptr);
    EXPECT_NE(d->pBitmap1[1], nullptr);
    EXPECT_EQ(g_FxMgr.UnloadEffect("TEX"), 1);
    EXPECT_NE(s_pLast, nullptr);
}

// The run time's own texture loader reads a texture beside the effect file,
// whole however long that folder's path (the folder was kept to 259
// characters and the texture's path to 511: no texture loaded).
TEST_F(fx_fixture, DefaultTextureLoaderFindsTheTextureBesideAnEffectAtALongPath)
{
    dumkin_test::temp_dir Dir;
    std::string Folder = Dir.Path();
    while (Folder.size() < 1200)
        Folder += "/" + std::string(200, 'e');
    std::filesystem::create_directories(Folder);
    qbitmap Texture;
    Texture.Setup(QBM_FMT_32_ARGB_8888, 4, 4, 1, q_malloc(4 * 4 * 4), 0, nullptr);
    ASSERT_TRUE(Texture.Save((Folder + "/tex.qbmp").c_str()));
    const std::vector<u8> Bytes = tool_FxWrite(File({Sprite()}));
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Folder + "/lit.fxo", Bytes.data(), Bytes.size()));
    g_FxMgr.SetBitmapCallbacks(nullptr, nullptr);
    ASSERT_EQ(g_FxMgr.LoadEffect("lit", (Folder + "/lit.fxo").c_str()), 1);
    fx_definition* d = g_FxMgr.FindDefinition("lit");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->pBitmap0[0], nullptr);
    EXPECT_EQ(d->pBitmap0[0]->GetWidth(), 4);
    // The default release leaves the bitmap to whoever loaded it.
    delete d->pBitmap0[0];
    d->pBitmap0[0] = nullptr;
}

TEST_F(fx_fixture, FileChecks)
{
    const tool_fx_file Good = File({Emitter(4, 1.0f)}, {Ramp(0, 0, 0, 1)}, 1);
    std::vector<u8> Base = tool_FxWrite(Good);
    ASSERT_EQ(g_FxMgr.LoadEffect("good", Base.data(), Base.size(), "good"), 1);
    auto Poke = [](std::vector<u8> b, size_t Word, u32 v) {
        for (s32 i = 0; i < 4; i++)
            b[4 * Word + i] = static_cast<u8>(v >> (8 * i));
        return b;
    };
    // Word offsets below are file words: 0 the tag, 1 + k block word k.
    const size_t Ctl = 1 + 13 + 1 + 1 + 2;  // the controller record
    const size_t Elem = Ctl + 9 + 3 + 3;    // the element record (9 + K + M*K words)
    struct row
    {
        const char* pWhat;
        std::vector<u8> Bytes;
    } Rows[] = {
        {"reversed tag", Poke(Base, 0, 0x46583032u)},
        {"other tag", Poke(Base, 0, 0x33305846u)},
        {"short block", Poke(Base, 1, 5)},
        {"block past the file", Poke(Base, 1, 100000)},
        {"value count 0", Poke(Base, 1 + 2, 0)},
        {"controller count too big", Poke(Base, 1 + 3, 40)},
        {"texture count 0", Poke(Base, 1 + 5, 0)},
        {"record length 0", Poke(Base, Ctl, 0)},
        {"record past the block", Poke(Base, Ctl, 1000)},
        {"outputs past the values", Poke(Base, Ctl + 7, 1)},
        {"zero keys", Poke(Base, Ctl + 8, 0)},
        {"keys past the record", Poke(Base, Ctl + 8, 4)},
        {"binding outside the values", Poke(Base, Elem + 4, 1)},
        {"texture index", Poke(Base, Elem + 32, 1)},
        {"negative texture index", Poke(Base, Elem + 32, 0xFFFFFFFFu)},
        {"no strings", std::vector<u8>(Base.begin(), Base.end() - 20)},
        {"empty", {}},
    };
    s32 n = 0;
    for (const row& r : Rows)
    {
        char Name[16];
        std::snprintf(Name, sizeof(Name), "bad%d", n++);
        EXPECT_EQ(g_FxMgr.LoadEffect(Name, r.Bytes.data(), r.Bytes.size(), Name), 0) << r.pWhat;
        EXPECT_EQ(g_FxMgr.FindDefinition(Name), nullptr);
    }
}

// A hit fires its effect by name at every blow; when the data lacks the
// file, each fire used to open it again (a search through the folders, 70
// microseconds), hundreds a frame in a large fight. A file that did not open
// is asked for again only once the files the game can open changed: one it
// writes, an archive mounted.
TEST_F(fx_fixture, FileThatDidNotOpenIsNotAskedForAgainUntilTheFilesChange)
{
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("hitstick.fxo");
    const s32 Opens = g_FxMgr.GetEffectFileOpens();
    for (s32 i = 0; i < 5; i++)
        EXPECT_EQ(g_FxMgr.LoadEffect("hitstick", Path.c_str()), 0);
    EXPECT_EQ(g_FxMgr.GetEffectFileOpens(), Opens + 1);

    // The file written (through the game's own file calls): found at once.
    const std::vector<u8> Bytes = tool_FxWrite(File({Sprite()}));
    Q_FILE* f = q_fopen(Path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(q_fwrite(Bytes.data(), 1, s32(Bytes.size()), f), s32(Bytes.size()));
    q_fclose(f);
    EXPECT_EQ(g_FxMgr.LoadEffect("hitstick", Path.c_str()), 1);
    EXPECT_EQ(g_FxMgr.GetEffectFileOpens(), Opens + 2);

    // Another missing file, then an archive mounted (what a level load does).
    const std::string Other = Dir.File("deatheffect.fxo");
    EXPECT_EQ(g_FxMgr.LoadEffect("deatheffect", Other.c_str()), 0);
    EXPECT_EQ(g_FxMgr.LoadEffect("deatheffect", Other.c_str()), 0);
    EXPECT_EQ(g_FxMgr.GetEffectFileOpens(), Opens + 3);
    q_NoteFileSetChanged();
    EXPECT_EQ(g_FxMgr.LoadEffect("deatheffect", Other.c_str()), 0);
    EXPECT_EQ(g_FxMgr.GetEffectFileOpens(), Opens + 4);
}

TEST_F(fx_fixture, EmptyDefinitionFinishesAtOnce)
{
    tool_fx_file F;
    ASSERT_TRUE(Load("empty", F));
    fx_handle h;
    ASSERT_TRUE(h.InitInstance("empty"));
    h.SetTranslation(vector3(1, 2, 3));
    h.AdvanceLogic(0.1f);
    EXPECT_TRUE(h.IsFinished());
    const bbox& b = h.GetBounds();
    EXPECT_EQ(b.Min.x, 1.0f);
    EXPECT_EQ(b.Max.z, 3.0f);
}

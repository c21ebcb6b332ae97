// The clutter manager: "clutter.bin", the round-robin check, fading, the
// full pass and the temporary objects.
//
// "clutter.bin" is typed text (the engine's text property format), not
// binary. Sections are matched without regard to case; others are skipped:
//   [ Descriptions : n ]  GeomName:s AnimName:s Radius:f PlantGeomName:s
//                         PlantAnimName:s IsPlant:d
//   [ Clutter : n ]       InfIndex:d Pos:fff Rot:fff (degrees) Scale:f
//                         Color:dddd (R G B A)
// Every field is optional (a missing one keeps the default). Limits: 4,096
// descriptions and 32,767 instances (the fade slots hold 16-bit instance
// indices). A description with a radius that is not a finite positive
// number keeps its index but shows nothing; an instance with a position,
// rotation or scale that is not finite, a position beyond 1,000,000, a scale
// not above 0 or a colour channel outside 0..255 is skipped. Each refusal is
// one log line naming the file, the section and the record.
#include "Support/Render/GameLib/ClutterMgr.h"

#include <cmath>
#include <cstring>

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_hooktable.h"
#include "q_plus.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

// Shows small placed objects only while the camera is near them. Loading fills two lists,
// descriptions and the instances that refer to them by index; each logic step then either makes a
// full pass after a camera jump or a request, or advances the running fades and checks a limited
// number of instances in turn. Engine access goes through m_pEnv, which can be replaced. An
// instance records its object's slot and guid, and m_FadeSlots holds the indices of instances
// whose alpha is changing. Loading appends to the lists, so Init has to come first for a fresh
// start.
clutter_mgr g_ClutterMgr;

namespace
{
// g_ClutterMgr is defined earlier and may be constructed first; that works because its constructor
// only stores this object's address.
clutter_env s_ClutterDefaultEnv;
clutter_setup_fn s_ClutterSetupHook = nullptr;

constexpr f32 CLUTTER_POSITION_LIMIT = 1000000.0f;
// Counted across all sections of one ParseText call, so a file cannot get round it by splitting
// its records.
constexpr s32 CLUTTER_MAX_RECORDS_READ = 1 << 20; // bound on records walked, kept or not

bool clutter_Finite(f32 v) { return std::isfinite(v); }
} // namespace

// Passing null removes the hook, and objects get their description's geometry name again.
void clutter_SetRigidSetupHook(clutter_setup_fn Fn) { s_ClutterSetupHook = Fn; }

//------------------------------------------------------------------------------
// Default neighbours.

vector3 clutter_env::GetCameraPosition()
{
    const view* pView = eng_GetActiveView(0);
    // With no active view, distances are measured from the world origin.
    return pView ? pView->GetPosition() : vector3(0, 0, 0);
}

// These default neighbours never ask for a full pass by flag; a replacement can, by returning
// CLUTTER_CAMERA_POP.
u32 clutter_env::GetCameraFlags() { return 0; }

// Makes one rigid object at the instance's place and returns its guid, or 0 when it could not be
// created or locked. It starts at alpha 0, and the manager raises the alpha afterwards.
guid clutter_env::CreateClutterObject(const clutter_desc& Desc, const clutter_instance& Inst)
{
    const guid g = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, guid_New());
    object* p = g ? g_ObjMgr.LockObject(g) : nullptr;
    if (!p)
        return 0;
    p->SetName("CLUTTER");
    p->SetRotation(Inst.Rotation);
    p->Move(Inst.Position, TRUE);
    if (s_ClutterSetupHook)
        s_ClutterSetupHook(p, Desc, Inst);
    else
        p->SetGeometryName(Desc.GeomName.Get());
    // Done after the hook, so clutter does not collide whatever the hook has set up.
    p->SetCollides(FALSE);
    p->SetCollidesWithPlayer(FALSE);
    p->SetCollidesWithNPCs(FALSE);
    p->SetCameraCollision(FALSE);
    // Save states skip it: the clutter is made again after every restore.
    prop_query Q;
    Q.SetBool(FALSE);
    p->SetProperty("SAVE", Q);
    p->SetAlpha(0);
    return g;
}

object* clutter_env::GetObject(guid Guid) { return Guid ? g_ObjMgr.LockObject(Guid) : nullptr; }

void clutter_env::SetObjectAlpha(object* pObject, u8 Alpha)
{
    if (pObject)
        pObject->SetAlpha(Alpha);
}

void clutter_env::DestroyObject(guid Guid) { g_ObjMgr.DestroyObject(Guid); }

//------------------------------------------------------------------------------

clutter_mgr::clutter_mgr()
    : m_pEnv(&s_ClutterDefaultEnv), m_LastCamera(0, 0, 0), m_Cursor(0), m_Flags(0), m_PerStep(0), m_LastHidden(-1),
      m_CameraNow(0, 0, 0)
{
    // -1 marks a free slot, because 0 is a valid instance index.
    for (s16& s : m_FadeSlots)
        s = -1;
}

// Null brings the default neighbours back. The manager does not own pEnv, which must outlive its
// use here. Guids already on record are looked up through the new one, so hide shown clutter
// before swapping.
void clutter_mgr::SetEnv(clutter_env* pEnv) { m_pEnv = pEnv ? pEnv : &s_ClutterDefaultEnv; }
Q_HOOK_TABLE(clutter_env);
clutter_env* clutter_mgr::GetDefaultEnv() { return &s_ClutterDefaultEnv; }

// Empties the lists and requests a full pass for the next logic step. Only the records go: objects
// still on show are destroyed by HideAllClutter, which needs those records and so must run before
// this or Kill.
void clutter_mgr::Init()
{
    m_Descs.clear();
    m_Instances.clear();
    FreeAllFadeSlots();
    m_Flags |= 1;
}

void clutter_mgr::Kill()
{
    m_Descs.clear();
    m_Instances.clear();
    FreeAllFadeSlots();
    m_Cursor = 0;
    m_PerStep = 0;
    m_LastHidden = -1;
}

// The range check matters because DescIndex comes straight from the file and is not checked while
// parsing, which also lets instances be read before their descriptions. The pointer goes stale
// when the list grows or is cleared.
const clutter_desc* clutter_mgr::GetDesc(s32 i) const
{
    return (i >= 0 && i < s32(m_Descs.size())) ? &m_Descs[size_t(i)] : nullptr;
}

const clutter_instance* clutter_mgr::GetInstance(s32 i) const
{
    return (i >= 0 && i < s32(m_Instances.size())) ? &m_Instances[size_t(i)] : nullptr;
}

s32 clutter_mgr::GetShownCount() const
{
    s32 n = 0;
    for (const clutter_instance& I : m_Instances)
        if (I.Object)
            n++;
    return n;
}

// A missing path or file is no error and leaves the lists alone without a log line; only a file
// that opens but cannot be read is reported. Records accepted before a parse error are kept.
void clutter_mgr::Load()
{
    qcontext Scope("clutter_mgr::Load");
    const qstring Path = g_RscMgr.MakePath("clutter.bin", nullptr);
    if (Path.GetLength() == 0)
        return;
    Q_FILE* pFile = q_fopen(Path.Get(), "rb");
    if (!pFile)
        return;
    text_in In;
    const bool bOpen = In.OpenFile(pFile);
    q_fclose(pFile);
    if (!bOpen)
    {
        q_DebugMsg("clutter_mgr::Load: %s could not be read\n", Path.Get());
        return;
    }
    ParseText(In, Path.Get());
    In.CloseFile();
}

// pName only labels the log lines. FALSE can also mean that the parser counted errors, in which
// case the records accepted so far are still in the lists.
qbool clutter_mgr::LoadFromMemory(const void* pData, s32 Size, const char* pName)
{
    text_in In;
    if (!pData || Size <= 0 || !In.OpenMemory(pData, Size))
        return FALSE;
    const bool bOk = ParseText(In, pName ? pName : "clutter.bin");
    In.CloseFile();
    return bOk ? TRUE : FALSE;
}

bool clutter_mgr::ParseText(text_in& In, const char* pName)
{
    s32 Walked = 0;
    bool bWarnedDescs = false, bWarnedInsts = false;
    while (In.ReadHeader())
    {
        const char* pHeader = In.GetHeaderName();
        const bool bDescs = pHeader && q_stricmp(pHeader, "descriptions") == 0;
        const bool bInsts = pHeader && q_stricmp(pHeader, "clutter") == 0;
        if (!bDescs && !bInsts)
            continue;
        // A section that declares no fields reads records without end.
        if (In.GetFieldCount() <= 0)
            continue;
        // A negative header count means the number of records is not known, so reading goes on
        // until ReadFields fails.
        for (s32 Record = 0; In.GetHeaderCount() < 0 || Record < In.GetHeaderCount(); Record++)
        {
            if (!In.ReadFields() || ++Walked > CLUTTER_MAX_RECORDS_READ)
                break;
            char Text[TEXTIN_MAX_STRING + 1];
            if (bDescs)
            {
                // Records past the limit are still read, one by one, and dropped; the flag keeps
                // the log to a single line.
                if (m_Descs.size() >= size_t(CLUTTER_MAX_DESCRIPTIONS))
                {
                    if (!bWarnedDescs)
                        q_DebugMsg("clutter_mgr::Load: %s has more than %d descriptions; the rest are skipped\n", pName,
                                   CLUTTER_MAX_DESCRIPTIONS);
                    bWarnedDescs = true;
                    continue;
                }
                clutter_desc D;
                // FindField is asked first, so an absent field leaves the default in D.
                if (In.FindField("GeomName") >= 0 && In.GetString("GeomName", Text, sizeof(Text)))
                    D.GeomName = Text;
                if (In.FindField("AnimName") >= 0 && In.GetString("AnimName", Text, sizeof(Text)))
                    D.AnimName = Text;
                if (In.FindField("Radius") >= 0)
                    In.GetF32("Radius", D.Radius);
                if (In.FindField("PlantGeomName") >= 0 && In.GetString("PlantGeomName", Text, sizeof(Text)))
                    D.PlantGeomName = Text;
                if (In.FindField("PlantAnimName") >= 0 && In.GetString("PlantAnimName", Text, sizeof(Text)))
                    D.PlantAnimName = Text;
                qbool bPlant = FALSE;
                if (In.FindField("IsPlant") >= 0 && In.GetBool("IsPlant", bPlant))
                    D.bIsPlant = bPlant != 0;
                // The finite test is needed as well, because a NaN is not "<= 0" and would pass
                // the second test alone.
                if (!clutter_Finite(D.Radius) || D.Radius <= 0.0f)
                {
                    q_DebugMsg("clutter_mgr::Load: %s description %d: radius is not a positive number; it shows "
                               "nothing\n",
                               pName, s32(m_Descs.size()));
                    D.bValid = false;
                }
                // Pushed even when invalid, since instances name descriptions by position:
                // dropping number 2 would make InfIndex 3 pick the wrong one.
                m_Descs.push_back(D);
                continue;
            }
            if (m_Instances.size() >= size_t(CLUTTER_MAX_INSTANCES))
            {
                if (!bWarnedInsts)
                    q_DebugMsg("clutter_mgr::Load: %s has more than %d instances; the rest are skipped\n", pName,
                               CLUTTER_MAX_INSTANCES);
                bWarnedInsts = true;
                continue;
            }
            clutter_instance I;
            if (In.FindField("InfIndex") >= 0)
                In.GetS32("InfIndex", I.DescIndex);
            if (In.FindField("Pos") >= 0)
                In.GetVector3("Pos", I.Position);
            if (In.FindField("Rot") >= 0)
                In.GetRadian3("Rot", I.Rotation);
            if (In.FindField("Scale") >= 0)
                In.GetF32("Scale", I.Scale);
            // Read as full integers so that an out-of-range channel can be seen. Narrowed at once,
            // 256 would turn into 0 and pass. The default is opaque white.
            s32 C[4] = {255, 255, 255, 255};
            if (In.FindField("Color") >= 0)
                In.GetField("Color:dddd", &C[0], &C[1], &C[2], &C[3]);
            const char* pBad = nullptr;
            const vector3& P = I.Position;
            // A NaN is not greater than the limit, so finiteness is tested separately. A
            // coordinate of exactly 1000000 is accepted.
            if (!clutter_Finite(P.x) || !clutter_Finite(P.y) || !clutter_Finite(P.z) ||
                std::fabs(P.x) > CLUTTER_POSITION_LIMIT || std::fabs(P.y) > CLUTTER_POSITION_LIMIT ||
                std::fabs(P.z) > CLUTTER_POSITION_LIMIT)
                pBad = "position is not a finite number within 1000000";
            else if (!clutter_Finite(I.Rotation.Pitch) || !clutter_Finite(I.Rotation.Yaw) ||
                     !clutter_Finite(I.Rotation.Roll))
                pBad = "rotation is not finite";
            else if (!clutter_Finite(I.Scale) || I.Scale <= 0.0f)
                pBad = "scale is not a positive number";
            else
                for (s32 c : C)
                    if (c < 0 || c > 255)
                        pBad = "a colour channel is outside 0..255";
            if (pBad)
            {
                // Record counts from 0 within this section and includes skipped records, so it can
                // differ from the index in m_Instances.
                q_DebugMsg("clutter_mgr::Load: %s clutter record %d: %s; skipped\n", pName, Record, pBad);
                continue;
            }
            I.Colour = qcolor(u8(C[0]), u8(C[1]), u8(C[2]), u8(C[3]));
            I.Object = 0;
            I.ObjectGuid = 0;
            m_Instances.push_back(I);
        }
    }
    // The total over all loads; OnAdvanceLogic caps it to the number of checks it makes in a step.
    m_PerStep = s32(m_Instances.size());
    if (m_Cursor >= m_PerStep)
        m_Cursor = 0;
    return In.GetErrorCount() == 0;
}

// Null for an index out of range or a description marked invalid; callers take either to mean
// "show nothing".
const clutter_desc* clutter_mgr::DescOf(const clutter_instance& I) const
{
    const clutter_desc* p = GetDesc(I.DescIndex);
    return (p && p->bValid) ? p : nullptr;
}

// Flat distance that ignores height: offsets of 3 in x and 4 in z give 5 however high the camera
// is. m_CameraNow must have been refreshed in the current step.
f32 clutter_mgr::Distance(const clutter_instance& I) const
{
    const f32 dx = I.Position.x - m_CameraNow.x, dz = I.Position.z - m_CameraNow.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The guid must still resolve and the object must still sit in the recorded slot. Null while
// I.Object is set therefore means that the object was lost behind the manager's back.
object* clutter_mgr::ObjectOf(const clutter_instance& I)
{
    if (!I.Object || !I.ObjectGuid)
        return nullptr;
    object* p = m_pEnv->GetObject(I.ObjectGuid);
    return (p && p->GetSlot() == I.Object) ? p : nullptr;
}

void clutter_mgr::RequestPop() { m_Flags |= 1; }

void clutter_mgr::FreeAllFadeSlots()
{
    for (s16& s : m_FadeSlots)
        s = -1;
}

// Does not reserve the slot; it stays free until the caller writes an index into it.
s32 clutter_mgr::GetFadeSlot() const
{
    for (s32 i = 0; i < CLUTTER_FADE_SLOTS; i++)
        if (m_FadeSlots[i] < 0)
            return i;
    return -1;
}

void clutter_mgr::ShowClutter(s32 Index)
{
    if (Index < 0 || Index >= s32(m_Instances.size()))
        return;
    clutter_instance& I = m_Instances[size_t(Index)];
    const clutter_desc* pDesc = DescOf(I);
    if (!pDesc || I.Object)
        return;
    // A new object needs a slot to fade in. With none free nothing is created, and a later check
    // tries again.
    const s32 Slot = GetFadeSlot();
    if (Slot < 0)
        return;
    const guid g = m_pEnv->CreateClutterObject(*pDesc, I);
    object* p = g ? m_pEnv->GetObject(g) : nullptr;
    if (!p)
        return; // no object type to show it with: the fade slot stays free
    m_pEnv->SetObjectAlpha(p, 0);
    I.Object = s16(p->GetSlot());
    I.ObjectGuid = g;
    I.Fade = 0;
    // Claimed last, so a failed creation cannot leave a slot occupied.
    m_FadeSlots[Slot] = s16(Index);
}

// Destroys the object if it is still there and clears the record either way. A fade slot that
// refers to the instance is left for the caller or for HandleFading to release.
void clutter_mgr::HideClutter(s32 Index)
{
    if (Index < 0 || Index >= s32(m_Instances.size()))
        return;
    clutter_instance& I = m_Instances[size_t(Index)];
    if (!I.Object)
        return;
    if (ObjectOf(I))
    {
        m_pEnv->DestroyObject(I.ObjectGuid);
        m_LastHidden = Index;
    }
    // An object that went away some other way is forgotten too, so the instance can show again.
    I.Object = 0;
    I.ObjectGuid = 0;
    I.Fade = 0;
}

void clutter_mgr::HideAllClutter()
{
    for (s32 i = 0; i < s32(m_Instances.size()); i++)
        if (m_Instances[size_t(i)].Object)
            HideClutter(i);
    FreeAllFadeSlots();
}

// The full pass, which sets alpha at once instead of fading, so that clutter does not visibly fade
// in after a camera jump. Instances between the appear and fade-out distances stay as they are,
// which stops flicker at a single border.
void clutter_mgr::HandlePop()
{
    m_Flags &= u8(~1);
    m_CameraNow = m_pEnv->GetCameraPosition();
    for (s32 i = 0; i < s32(m_Instances.size()); i++)
    {
        clutter_instance& I = m_Instances[size_t(i)];
        const clutter_desc* pDesc = DescOf(I);
        if (!pDesc)
            continue;
        if (I.Object && !ObjectOf(I))
            HideClutter(i); // destroyed some other way: forget it, so it can show again
        const f32 d = Distance(I);
        if (d > CLUTTER_FADE_OUT * pDesc->Radius)
        {
            if (I.Object)
                HideClutter(i);
        }
        else if (d < CLUTTER_APPEAR * pDesc->Radius)
        {
            if (!I.Object)
                ShowClutter(i);
            // Looked up again because ShowClutter may have created nothing.
            if (object* p = ObjectOf(I))
            {
                I.Fade = 255;
                m_pEnv->SetObjectAlpha(p, 255);
            }
        }
    }
    FreeAllFadeSlots();
}

// A slot stores no direction. Distance decides anew in each step, so an object fading out starts
// to fade in again from its present alpha when the camera comes back.
void clutter_mgr::HandleFading()
{
    for (s32 s = 0; s < CLUTTER_FADE_SLOTS; s++)
    {
        const s32 Index = m_FadeSlots[s];
        if (Index < 0)
            continue;
        if (Index >= s32(m_Instances.size()))
        {
            m_FadeSlots[s] = -1;
            continue;
        }
        clutter_instance& I = m_Instances[size_t(Index)];
        const clutter_desc* pDesc = DescOf(I);
        object* p = ObjectOf(I);
        // Nothing left to fade. Releasing the slot here also covers instances hidden elsewhere
        // while their fade was running.
        if (!pDesc || !p)
        {
            if (I.Object && !p)
                HideClutter(Index);
            m_FadeSlots[s] = -1;
            continue;
        }
        const f32 d = Distance(I), R = pDesc->Radius;
        if (d < CLUTTER_FULL * R)
        {
            I.Fade = 255;
            m_pEnv->SetObjectAlpha(p, 255);
            m_FadeSlots[s] = -1;
        }
        else if (d > CLUTTER_REMOVE * R)
        {
            HideClutter(Index);
            m_FadeSlots[s] = -1;
        }
        else if (d > CLUTTER_FADE_OUT * R)
        {
            // Compared before subtracting, because Fade is a byte: with a step of 8, a Fade of 3
            // would wrap to 251 instead of ending at 0.
            I.Fade = u8(I.Fade > CLUTTER_FADE_OUT_STEP ? I.Fade - CLUTTER_FADE_OUT_STEP : 0);
            m_pEnv->SetObjectAlpha(p, I.Fade);
            if (I.Fade == 0)
            {
                HideClutter(Index);
                m_FadeSlots[s] = -1;
            }
        }
        else
        {
            // The sum is formed as an int and capped before narrowing; 250 plus a step of 16 gives
            // 266, which would become 10 in a byte.
            I.Fade = u8(I.Fade + CLUTTER_FADE_IN_STEP < 255 ? I.Fade + CLUTTER_FADE_IN_STEP : 255);
            m_pEnv->SetObjectAlpha(p, I.Fade);
            if (I.Fade == 255)
                m_FadeSlots[s] = -1;
        }
    }
}

// The elapsed time is ignored, so fades advance by a fixed amount per logic step, not per second.
void clutter_mgr::OnAdvanceLogic(f32)
{
    m_CameraNow = m_pEnv->GetCameraPosition();
    // Squared lengths are compared to avoid a root. Unlike Distance, this jump test includes
    // height.
    if ((m_pEnv->GetCameraFlags() & CLUTTER_CAMERA_POP) ||
        (m_CameraNow - m_LastCamera).LengthSquared() > CLUTTER_POP_DISTANCE * CLUTTER_POP_DISTANCE)
        m_Flags |= 1;
    // Stored before the early return below; otherwise the same jump would trigger a full pass
    // again in the next step.
    m_LastCamera = m_CameraNow;
    if (m_Flags & 1)
    {
        HandlePop();
        return;
    }
    HandleFading();
    const s32 Count = s32(m_Instances.size());
    if (Count == 0)
        return;
    if (m_Cursor < 0 || m_Cursor >= Count)
        m_Cursor = 0;
    // With 10 instances and a cap of 4, successive steps would check 0-3, 4-7, then 8, 9, 0 and 1.
    const s32 Checks = m_PerStep < CLUTTER_CHECKS_PER_STEP ? m_PerStep : CLUTTER_CHECKS_PER_STEP;
    const s32 Start = m_Cursor;
    for (s32 n = 0; n < Checks; n++)
    {
        const s32 i = m_Cursor;
        clutter_instance& I = m_Instances[size_t(i)];
        if (const clutter_desc* pDesc = DescOf(I))
        {
            if (I.Object && !ObjectOf(I))
                HideClutter(i);
            const f32 d = Distance(I);
            if (I.Object)
            {
                // Only a fully opaque object may take a slot, which keeps one already fading from
                // claiming a second. If no slot is free it stays visible until the cursor comes
                // round again.
                if (I.Fade == 255 && d > CLUTTER_FADE_OUT * pDesc->Radius)
                {
                    const s32 Slot = GetFadeSlot();
                    if (Slot >= 0)
                        m_FadeSlots[Slot] = s16(i);
                }
            }
            else if (d < CLUTTER_APPEAR * pDesc->Radius)
                ShowClutter(i);
        }
        m_Cursor = (m_Cursor + 1) % Count;
        // Back at the start: each instance gets at most one check per step.
        if (m_Cursor == Start)
            break;
    }
}

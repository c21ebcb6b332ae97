// The story levels' shared kit: typed lookups, animation steps, views, sounds
// and control text (see LevelKit.h).
#include "Support/Story/Levels/Scripts/LevelKit.h"

#include "Support/Characters/Level/Level.h"
#include "Support/Render/CameraMgr/CameraObjects.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"
#include "Support/World/Trigger/Trigger.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"

// The dynamic_cast also accepts classes derived from rigid_instance, which a comparison of type
// ids would turn away.
rigid_instance* levelkit_AsRigid(object* pObject) { return pObject ? dynamic_cast<rigid_instance*>(pObject) : nullptr; }

special_surfaces* levelkit_AsSurface(object* pObject)
{
    return pObject ? dynamic_cast<special_surfaces*>(pObject) : nullptr;
}

// Compares the type id, so an object that reports any other id gives null.
trigger* levelkit_AsTrigger(object* pObject)
{
    return (pObject && pObject->GetType() == TRIGGER_TYPE_ID) ? static_cast<trigger*>(pObject) : nullptr;
}

void levelkit_SetAnimating(rigid_instance* pInstance, qbool bOn)
{
    if (pInstance)
        pInstance->SetInstanceFlag(RIGID_FLAG_ANIMATING, bOn);
}

// Turns the masked flag bits into a plain TRUE or FALSE; a null instance counts as not animating.
qbool levelkit_IsAnimating(rigid_instance* pInstance)
{
    return (pInstance && (pInstance->GetInstanceFlags() & RIGID_FLAG_ANIMATING)) ? TRUE : FALSE;
}

// Frame and nFrames are written only when the result is TRUE, so callers must check it before
// using them. The record is asked for only once the animation data is available.
qbool levelkit_GetAnimFrame(rigid_instance* pInstance, f32& Frame, s32& nFrames)
{
    if (!pInstance || !pInstance->AnimDataAvailable() || !pInstance->GetAnimRecord())
        return FALSE;
    const simple_anim_player& P = pInstance->GetAnimRecord()->Player;
    Frame = P.m_Frame;
    nFrames = P.m_nFrames;
    return TRUE;
}

// FALSE means that nothing was started: the object was null or no cinema.
qbool levelkit_StartView(object* pCinema)
{
    if (!pCinema || pCinema->GetType() != CINEMA_TYPE)
        return FALSE;
    cinema::Start(pCinema);
    return TRUE;
}

qbool levelkit_StartViewByName(const char* pName, qbool bEvenIfDeactivated)
{
    return levelkit_StartView(bEvenIfDeactivated ? g_ObjMgr.LockObjectByNameEvenIfDeactivated(pName)
                                               : g_ObjMgr.LockObjectByName(pName));
}

u32 levelkit_Play(const char* pCue) { return level_GetServices().Play(pCue); }

// Draws nothing while a cinema runs. Once eng_Begin succeeds, each path must reach eng_End, so
// missing text or a missing font only skips the drawing.
void levelkit_RenderControlText(const char* pTask, const char* pKey)
{
    if (cinema::IsCinemaRunning() || !g_UiMgr)
        return;
    if (!eng_Begin(pTask))
        return;
    const qwchar* pText = g_StringMgr.GetString("ui", pKey);
    const s32 Font = g_UiMgr->FindFont("large");
    if (pText && Font >= 0)
    {
        // Black first and offset by one unit, so that it shows as a shadow behind the white text.
        g_UiMgr->RenderText(Font, irect{1, -1, 201, 199}, 0x12, qcolor(0, 0, 0, 255), pText);
        g_UiMgr->RenderText(Font, irect{0, -2, 200, 198}, 0x12, qcolor(255, 255, 255, 255), pText);
    }
    eng_End();
}

Switch* levelkit_AsSwitch(object* pObject)
{
    return (pObject && pObject->GetType() == SWITCH_TYPE) ? static_cast<Switch*>(pObject) : nullptr;
}

// The lookup includes deactivated influences. The flag stays as set here until something changes
// it, so a caller that forces one on must also release it.
void levelkit_ForceInfluence(guid Influence, qbool bOn)
{
    object* p = Influence ? g_ObjMgr.LockObjectEvenIfDeactivated(Influence) : nullptr;
    if (p && p->GetType() == CAMERA_INFLUENCE_TYPE_ID)
        static_cast<camera_influence*>(p)->m_bForcedActive = bOn ? TRUE : FALSE;
}

// A zero guid, a missing object or one that is no special surface is ignored. Deactivated surfaces
// are changed too.
void levelkit_SetHidden(guid Surface, qbool bHidden)
{
    if (special_surfaces* p = levelkit_AsSurface(Surface ? g_ObjMgr.LockObjectEvenIfDeactivated(Surface) : nullptr))
        p->SetHidden(bHidden);
}

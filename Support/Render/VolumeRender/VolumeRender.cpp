// The volumes' hook from the render side: their drawing tasks go through two
// shared custom render instances (normal and debug). Installed during static
// initialisation.
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Render/VolumeRender/VolumeRender.h"

namespace
{
// A custom render instance keeps no per-owner state beyond its debug bit, so
// one instance per variant serves every volume.
custom_ri& volrender_Instance(qbool bDebug)
{
    static custom_ri s_Normal, s_Debug;
    return bDebug ? s_Debug : s_Normal;
}

void volrender_QueueDraw(object* pOwner, qbool bDebug)
{
    if (bDebug)
        volrender_Instance(TRUE).RenderDebug(pOwner);
    else
        volrender_Instance(FALSE).Render(pOwner);
}

struct volrender_installer
{
    volrender_installer() { volume_InstallRenderHooks(); }
};
volrender_installer s_VolumeRenderInstaller;
} // namespace

void volume_InstallRenderHooks()
{
    volume_hooks Hooks = {volrender_QueueDraw};
    volume_SetHooks(Hooks);
}

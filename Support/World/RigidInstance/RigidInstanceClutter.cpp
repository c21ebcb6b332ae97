// The clutter's temporary objects as rigid instances, installed while the
// rigid instance type is linked in: placed by the clutter instance, given the
// description's geometry, animation and plant resources and the instance's
// colour as their ambient colour.
#include "Support/Render/GameLib/ClutterMgr.h"
#include "Support/World/RigidInstance/RigidInstance.h"

namespace
{
void rigidclutter_Setup(object* pObject, const clutter_desc& Desc, const clutter_instance& Inst)
{
    if (!pObject)
        return;
    if (pObject->GetType() != RIGID_INSTANCE_TYPE)
    {
        pObject->SetGeometryName(Desc.GeomName.Get());
        return;
    }
    rigid_instance* p = static_cast<rigid_instance*>(pObject);
    const vector3 Half(25, 25, 25);
    bbox Box;
    Box.Set(Inst.Position - Half, Inst.Position + Half);
    p->Setup(Inst.Position, Inst.Rotation, vector3(Inst.Scale, Inst.Scale, Inst.Scale), Box,
             qcolor(255, 255, 255, 255), FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE);
    p->SetGeometryName(Desc.GeomName.Get());
    if (!Desc.AnimName.IsEmpty())
    {
        p->SetAnimationResource(Desc.AnimName.Get());
        p->SetCurrAnim(0);
    }
    p->SetInstanceFlag(RIGID_FLAG_AUTO_EDGE_GRAB, FALSE);
    p->SetMinLightColor(Inst.Colour);
    if (Desc.bIsPlant)
        p->SetPlantResources(Desc.PlantGeomName.Get(), Desc.PlantAnimName.Get());
    p->UpdateL2W();
    p->UpdateBBoxAndMove();
}

struct rigidclutter_installer
{
    rigidclutter_installer() { clutter_SetRigidSetupHook(rigidclutter_Setup); }
} s_RigidClutterInstaller;
} // namespace

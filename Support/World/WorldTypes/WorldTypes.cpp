// The type records of the level's skeleton objects. They sit apart from the
// classes so that only the program (and the tests of these types) register
// them; other tests stand their own small objects in under these type ids.
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Render/Light/Light.h"
#include "Support/Render/VolumeRender/VolumeRender.h"
#include "Support/Render/Wall/Wall.h"
#include "Support/World/LineSeg/LineSeg.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/World/Marker/Marker.h"
#include "Support/World/NavPoint/NavPoint.h"

OBJECT_DESC(s_LightDesc, LIGHT_TYPE_ID, "Light", light_object, LIGHT_ATTR_BITS, TRUE);
OBJECT_DESC(s_MarkerDesc, MARKER_TYPE_ID, "Marker", marker, 0x0, FALSE);
OBJECT_DESC(s_NavPointDesc, NAV_POINT_TYPE, "NavPoint", nav_point, NAV_POINT_ATTR_BITS, FALSE);
OBJECT_DESC(s_LightBeamDesc, LIGHT_BEAM_TYPE_ID, "LightBeam", light_beam, LIGHT_BEAM_ATTR_BITS, FALSE);
OBJECT_DESC(s_OneShotLightDesc, ONESHOT_LIGHT_TYPE_ID, "OneShotLight", one_shot_light, LIGHT_ATTR_BITS, TRUE);
OBJECT_DESC(s_WallDesc, WALL_TYPE_ID, "Wall", wall, WALL_ATTR_BITS, FALSE);
OBJECT_DESC(s_VolumeDesc, VOLUME_TYPE_ID, "Volume", volume, VOLUME_ATTR_BITS, TRUE);
OBJECT_DESC(s_GlobalsDesc, GLOBALS_TYPE, "Globals", globals, 0x0, TRUE);
OBJECT_DESC(s_LoadTriggerDesc, LOAD_TRIGGER_TYPE_ID, "LoadTrigger", load_trigger, 0x8, FALSE);

namespace
{
// The volumes' drawing and pain hooks come with these types.
struct worldtypes_hooks
{
    worldtypes_hooks() { volume_InstallRenderHooks(); }
};
worldtypes_hooks s_WorldTypesHooks;
} // namespace

// Stand-in until the weather lands: no rain and no storm. Its save-state part
// keeps the stored layout (two clear flags, three zero floats), so captures
// made now stay readable.
#include "Support/WeatherMgr/WeatherMgr.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"

weather_mgr g_WeatherMgr;

void weather_mgr::Kill() {}
void weather_mgr::OnAdvanceLogic(f32) {}
void weather_mgr::CollectStormVolumes() {}
void weather_mgr::PreSceneRender() {}
void weather_mgr::Render() {}

void weather_mgr::SaveState(bitstream& BS)
{
    BS.WriteFlag(FALSE);
    BS.WriteFlag(FALSE);
    BS.WriteF32(0.0f);
    BS.WriteF32(0.0f);
    BS.WriteF32(0.0f);
}

void weather_mgr::RestoreState(bitstream& BS)
{
    BS.ReadFlag();
    BS.ReadFlag();
    BS.ReadF32();
    BS.ReadF32();
    BS.ReadF32();
}

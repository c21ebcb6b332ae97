// Stand-in until the occluders land: there are none.
#include "Support/OccluderMgr/OccluderMgr.h"

occluder_mgr g_OccluderMgr;

void occluder_mgr::Clear() {}
void occluder_mgr::Load() {}
qbool occluder_mgr::IsBBoxOccludedWithHint(const bbox&, s32*) { return FALSE; }

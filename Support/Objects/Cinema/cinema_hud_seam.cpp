// Stand-in for the active cinema's queries until the cinematics land: no
// cinema is ever running.
#include "Support/Objects/Cinema/Cinema.h"

qbool cinema::IsCinemaRunning() { return FALSE; }
qbool cinema::IsActiveCinematic() { return FALSE; }
qbool cinema::BlocksPlayerControl() { return FALSE; }
qbool cinema::IsActiveSubtitleInBox() { return FALSE; }
qbool cinema::CanSkipActiveCinema() { return FALSE; }
guid cinema::GetActiveCinema() { return 0; }
qbool cinema::IsCinematic(guid) { return FALSE; }

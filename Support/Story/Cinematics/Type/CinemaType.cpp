// The cinema object type (17 "Cinema", attribute bits 8, logic on); linking
// it installs the cinema's behaviour below the objects that start cinemas.
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Cinematics/CinemaEnv.h"

OBJECT_DESC(s_CinemaDesc, CINEMA_TYPE, "Cinema", cinema, 8, TRUE);

namespace
{
struct cinema_type_install
{
    cinema_type_install() { cinema_InstallBehaviour(); }
} s_CinemaTypeInstall;
} // namespace

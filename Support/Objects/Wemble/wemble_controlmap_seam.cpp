// Stand-in until the player character lands: no input is bound, so every
// input name is empty.
#include "Support/Objects/Wemble/Wemble.h"

qwstring control_map::GetInputName(s32) const
{
    return qwstring();
}

qwstring control_map::GetInputIdName(s32) const
{
    return qwstring();
}

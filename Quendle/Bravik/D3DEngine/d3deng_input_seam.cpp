// NEUTRAL SEAM, replaced by the input module: no devices are opened and no
// state is kept, so every input reads as released; the frame update still
// pumps the window events, so closing and resizing the window work.
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_services.h"

s32 input_Init(gldisplay_window*)
{
    return 1;
}
void input_Kill() {}
void input_ClearState() {}
void input_UpdateState()
{
    eng_PumpMessages();
}

/*
 * Forwards numbered commands to the current driver table and, while polling is active, turns the
 * driver's input readings into change callbacks. An update builds a fresh mask, compares it with
 * the previous one and calls back once for each differing bit. A command reaches the driver as
 * separate calls ending in a flush. The poller, the driver pointer and the initialised flag are
 * shared without locking, so calls must not overlap.
 */
#include "devsvc.h"

namespace
{
// The PC driver: nothing underneath.
struct devsvc_pc_state
{
    u32 Params[4];
    u32 Value;
    u32 Status[2];
};
devsvc_pc_state devsvc_PcState = {};

void devsvc_PcInit() {}
void devsvc_PcKill() {}
void devsvc_PcSetParams(u32 p1, u32 p2, u32 p3, u32 p4)
{
    devsvc_PcState.Params[0] = p1;
    devsvc_PcState.Params[1] = p2;
    devsvc_PcState.Params[2] = p3;
    devsvc_PcState.Params[3] = p4;
}
void devsvc_PcStop() {}
void devsvc_PcCommand(s32) {}
void devsvc_PcStoreValue(u32 Value) { devsvc_PcState.Value = Value; }
void devsvc_PcFlush() {}
s32 devsvc_PcQuery(s32) { return 0; }
s32 devsvc_PcGetInputCount() { return 0; }
s32 devsvc_PcGetInput(s32) { return 0; }

const devsvc_driver_ops devsvc_PcDriver = {
    devsvc_PcInit,  devsvc_PcKill,  devsvc_PcSetParams,      devsvc_PcStop,    devsvc_PcCommand,
    devsvc_PcStoreValue, devsvc_PcFlush, devsvc_PcQuery, devsvc_PcGetInputCount, devsvc_PcGetInput,
};

struct devsvc_poller
{
    s32 Active;
    devsvc_callback_fn Callback;
    u32 Current;
    u32 Previous;
};
devsvc_poller devsvc_Poller = {};
const devsvc_driver_ops* devsvc_pDriver = &devsvc_PcDriver;
s32 devsvc_bInitialised = 0;

// Leaves Active alone; Start and Stop set it themselves after calling this.
void devsvc_Reset()
{
    devsvc_Poller.Callback = nullptr;
    devsvc_Poller.Current = 0;
    devsvc_Poller.Previous = 0;
}

s32 devsvc_InputCount()
{
    const s32 n = devsvc_pDriver->GetInputCount();
    // Input i becomes bit i of a 32-bit mask, and shifting by 32 or more is undefined, so a count
    // of 40 is cut to 32 and a negative one to 0.
    return n < 0 ? 0 : n > 32 ? 32 : n;
}
} // namespace

// Keeps the pointer, not a copy, so the table must outlive its use. Neither the old nor the new
// driver gets a Kill or Init call here.
void devsvc_SetDriver(const devsvc_driver_ops* pOps)
{
    devsvc_pDriver = pOps ? pOps : &devsvc_PcDriver;
}

void devsvc_Init()
{
    if (devsvc_bInitialised)
        return;
    devsvc_Reset();
    devsvc_pDriver->Init();
    devsvc_bInitialised = 1;
}

void devsvc_Kill()
{
    if (!devsvc_bInitialised)
        return;
    devsvc_Reset();
    devsvc_pDriver->Kill();
    devsvc_bInitialised = 0;
}

// Clearing the previous mask makes an input that is already on count as a change at the first
// update.
void devsvc_Start(devsvc_callback_fn Callback)
{
    devsvc_Reset();
    devsvc_Poller.Callback = Callback;
    devsvc_Poller.Active = 1;
}

void devsvc_Stop()
{
    devsvc_Reset();
    devsvc_pDriver->Stop();
    devsvc_Poller.Active = 0;
}

u32 devsvc_ReadMask()
{
    u32 Mask = 0;
    const s32 n = devsvc_InputCount();
    for (s32 i = 0; i < n; i++)
        if (devsvc_pDriver->GetInput(i))
            Mask |= 1u << i;
    return Mask;
}

void devsvc_Update(s32)
{
    if (!devsvc_Poller.Active)
        return;
    devsvc_Poller.Current = devsvc_ReadMask();
    if (devsvc_Poller.Current != devsvc_Poller.Previous && devsvc_Poller.Callback)
    {
        // XOR catches both directions: previous 0101 and current 0110 give 0011, so the callback
        // runs for input 0 (now off) and input 1 (now on). It receives just the index, not the new
        // state.
        const u32 Changed = devsvc_Poller.Current ^ devsvc_Poller.Previous;
        const s32 n = devsvc_InputCount();
        for (s32 i = 0; i < n; i++)
            if (Changed & (1u << i))
                devsvc_Poller.Callback(i);
    }
    // Stored even without a callback, so a change is seen in one update only.
    devsvc_Poller.Previous = devsvc_Poller.Current;
}

u32 devsvc_GetStatus0() { return devsvc_PcState.Status[0]; }
u32 devsvc_GetStatus1() { return devsvc_PcState.Status[1]; }
s32 devsvc_Query0(s32 x) { return devsvc_pDriver->Query(x); }
s32 devsvc_Query1(s32 x) { return devsvc_pDriver->Query(x); }

void devsvc_Command1(u32 a)
{
    devsvc_pDriver->Command(1);
    // The value travels through StoreValue instead of the parameter slots, after the code and
    // before the flush.
    devsvc_pDriver->StoreValue(a);
    devsvc_pDriver->Flush();
}
void devsvc_Command2()
{
    devsvc_pDriver->Command(2);
    devsvc_pDriver->Flush();
}
void devsvc_Command3(u32 a, u32 b, u32 c)
{
    // The third slot is fixed at 0 and c goes in the fourth: arguments 7, 8, 9 arrive as 7, 8, 0,
    // 9.
    devsvc_pDriver->SetParams(a, b, 0, c);
    devsvc_pDriver->Command(3);
    devsvc_pDriver->Flush();
}
void devsvc_Command4(u32 a, u32 b, u32 c)
{
    devsvc_pDriver->SetParams(a, b, 0, c);
    devsvc_pDriver->Command(4);
    devsvc_pDriver->Flush();
}
void devsvc_Command5(u32 a)
{
    devsvc_pDriver->SetParams(a, 0, 0, 0);
    devsvc_pDriver->Command(5);
    devsvc_pDriver->Flush();
}
void devsvc_Command6()
{
    devsvc_pDriver->Command(6);
    devsvc_pDriver->Flush();
}
void devsvc_Command8(u32)
{
    devsvc_pDriver->Command(8);
    devsvc_pDriver->Flush();
}
void devsvc_Command9()
{
    devsvc_pDriver->Command(9);
    devsvc_pDriver->Flush();
}
void devsvc_Command10(u32 a)
{
    devsvc_pDriver->Command(10);
    devsvc_pDriver->SetParams(a, 0, 0, 0);
    devsvc_pDriver->Flush();
}
void devsvc_Command11(u32 a, u32 b, u32 c, u32 d)
{
    devsvc_pDriver->SetParams(a, b, c, d);
    devsvc_pDriver->Command(11);
    devsvc_pDriver->Flush();
}
void devsvc_Command12(u32 a, u32 b, u32 c, u32 d)
{
    devsvc_pDriver->SetParams(a, b, c, d);
    devsvc_pDriver->Command(12);
    devsvc_pDriver->Flush();
}
void devsvc_Command13(u32 a, u32 b)
{
    // The second argument lands in the fourth slot, with both middle slots 0.
    devsvc_pDriver->SetParams(a, 0, 0, b);
    devsvc_pDriver->Command(13);
    devsvc_pDriver->Flush();
}

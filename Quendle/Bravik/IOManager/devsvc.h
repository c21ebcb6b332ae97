// The device-service layer: a poller over an auxiliary device driven by
// numbered commands that reports up to 32 on/off inputs as a bit mask. The
// PC's driver is empty (no inputs, every command accepted without effect,
// every query 0). Main thread: the application starts it at boot and stops
// it at shutdown.
#pragma once

#include "q_types.h"

typedef void (*devsvc_callback_fn)(s32 Input);

// The driver beneath the service. Tests install their own with
// devsvc_SetDriver; NULL restores the PC's empty driver.
struct devsvc_driver_ops
{
    void (*Init)();
    void (*Kill)();
    void (*SetParams)(u32 p1, u32 p2, u32 p3, u32 p4);
    void (*Stop)();
    void (*Command)(s32 Code);
    void (*StoreValue)(u32 Value); // the value command 1 hands over
    void (*Flush)();
    s32 (*Query)(s32 x);
    s32 (*GetInputCount)();
    s32 (*GetInput)(s32 i);
};
void devsvc_SetDriver(const devsvc_driver_ops* pOps);

void devsvc_Init();
void devsvc_Kill();
void devsvc_Start(devsvc_callback_fn Callback);
void devsvc_Stop();
void devsvc_Update(s32 Unused = 0);
u32 devsvc_ReadMask();

// Status and query entry points: 0 on the PC.
u32 devsvc_GetStatus0();
u32 devsvc_GetStatus1();
s32 devsvc_Query0(s32 x);
s32 devsvc_Query1(s32 x);

// The command entry points (there is no command 7).
void devsvc_Command1(u32 a);
void devsvc_Command2();
void devsvc_Command3(u32 a, u32 b, u32 c);
void devsvc_Command4(u32 a, u32 b, u32 c);
void devsvc_Command5(u32 a);
void devsvc_Command6();
void devsvc_Command8(u32 Unused);
void devsvc_Command9();
void devsvc_Command10(u32 a);
void devsvc_Command11(u32 a, u32 b, u32 c, u32 d);
void devsvc_Command12(u32 a, u32 b, u32 c, u32 d);
void devsvc_Command13(u32 a, u32 b);

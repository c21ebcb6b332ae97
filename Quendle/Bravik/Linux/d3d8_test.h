// Test doubles of the 3D device, behind the same interface: a call recorder
// (alone it is a device without a GPU; wrapped around a real device it records
// and forwards), frame read-back and simulated device loss. Main thread only.
#pragma once

#include "Quendle/Bravik/Linux/d3d8_device.h"

class qstring;

// A device whose calls are recorded one line each ("SetRenderState(ZENABLE, 1)").
// pInner: a device to forward to (the recorder takes a reference), or NULL for
// a device that draws nothing but keeps states and resources like a real one.
IDirect3DDevice8* d3dtest_CreateRecorder(IDirect3DDevice8* pInner);
// Starts recording on a recorder (earlier lines are dropped); stops it.
void d3dtest_StartRecording(IDirect3DDevice8* pRecorder);
void d3dtest_StopRecording(IDirect3DDevice8* pRecorder);
// The recorded lines, each ended by '\n'; "" for a device that is not a recorder.
const char* d3dtest_GetRecording(IDirect3DDevice8* pRecorder);
s32 d3dtest_CountCalls(IDirect3DDevice8* pRecorder, const char* pCallName);

// Reads the back buffer (the frame drawn so far): Width x Height pixels,
// 0xAARRGGBB, top row first. Works on a GL device or a recorder around one.
bool d3dtest_ReadBackBuffer(IDirect3DDevice8* pDevice, u32* pPixels, s32 Width, s32 Height);

// Makes the device lost: TestCooperativeLevel answers DEVICELOST until
// d3dtest_EndDeviceLoss, then DEVICENOTRESET until a Reset succeeds. A Reset
// fails (INVALIDCALL) while default-pool resources still exist, as on the
// original platform, so reset handlers that forget one show up in tests.
void d3dtest_BeginDeviceLoss(IDirect3DDevice8* pDevice);
void d3dtest_EndDeviceLoss(IDirect3DDevice8* pDevice);
// Number of live default-pool buffers and textures of a device.
s32 d3dtest_CountDefaultPoolResources(IDirect3DDevice8* pDevice);
// Number of GL texture names a device holds (each texture's, once uploaded).
s32 d3dtest_CountTextureNames(IDirect3DDevice8* pDevice);

// While bSkip holds, draw calls do everything but rasterise: states,
// programs, uniforms and checks as ever, no pixels (gldev_SetDrawMode with
// GLDEV_DRAW_NO_RASTER, then GLDEV_DRAW_FULL).
void d3dtest_SkipRaster(IDirect3DDevice8* pDevice, bool bSkip);

// Shader programs the GL device has generated so far (gldev_GetProgramCount).
s32 d3dtest_GetProgramCount(IDirect3DDevice8* pDevice);
// GL state calls (switches, functions, bindings, arrays, uniforms) the GL
// device has given its context so far; the device gives only those that change
// what the context holds.
u32 d3dtest_CountGLStateCalls(IDirect3DDevice8* pDevice);

// Draw calls the GL device has drawn so far (gldev_GetDrawCount).
u32 d3dtest_CountDraws(IDirect3DDevice8* pDevice);

// A hidden window of Width x Height with a GL device on it (A8R8G8B8 back
// buffer, D24S8 depth, windowed). NULL, with the reason logged, when no GL
// context can be made (then tests skip). Release the device, then destroy the
// window with d3dtest_DestroyWindow.
IDirect3DDevice8* d3dtest_CreateGLDevice(s32 Width, s32 Height, HWND* phWnd);
void d3dtest_DestroyWindow(HWND hWnd);

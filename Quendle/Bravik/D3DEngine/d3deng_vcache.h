// Vertex data onto the device: the buffer map (device copies of system-memory
// vertex and index buffers) and the vertex caches, whose proxy buffers borrow
// stretches of large shared lines and are drawn together once per render pass.
// Main thread only, inside the scene; nothing is locked.
#pragma once

#include "q_types.h"

#include <deque>
#include <set>
#include <vector>

class IDirect3DVertexBuffer8;
class IDirect3DIndexBuffer8;
class VertexCache;
class VertexCacheLine;

constexpr s32 VCACHE_LINE_SIZE = 524288;
constexpr s32 VCACHE_MAX_CACHES = 3;

// ---- buffer map ----------------------------------------------------------------
IDirect3DVertexBuffer8* eng_GetDeviceVB(IDirect3DVertexBuffer8* pVB);
void eng_SetStreamSource(u32 Stream, IDirect3DVertexBuffer8* pVB, u32 Stride);
s32 eng_SetIndices(IDirect3DIndexBuffer8* pIB, u32 BaseVertexIndex);
// Releases the device copy and the buffer; clears the caller's pointer.
void eng_ReleaseVertexBuffer(IDirect3DVertexBuffer8** ppVB);
void eng_ReleaseIndexBuffer(IDirect3DIndexBuffer8** ppIB);
void eng_ReleaseDeviceCopies();
s32 eng_GetDeviceCopyCount();

// ---- proxies ---------------------------------------------------------------------
class ProxyVB
{
public:
    ProxyVB(s32 VertexCount, s32 Stride, u32 FVF, s32 IndexCount, const u16* pIndices, s32 Primitive);
    virtual ~ProxyVB();
    // Where the caller writes VertexCount x Stride bytes of vertices. Never NULL
    // for a proxy that was constructed with vertices: a proxy that cannot be
    // placed gets a private buffer whose contents are never drawn.
    virtual void Lock(void** ppVertices, bool bSoftware) = 0;
    virtual void Unlock() = 0;
    virtual bool IsDynamic() const = 0;
    virtual void Attach(VertexCache* pCache, VertexCacheLine* pLine, s32 Offset);
    virtual void Detach();

    ProxyVB(const ProxyVB&) = delete;
    ProxyVB& operator=(const ProxyVB&) = delete;

    VertexCache* m_pCache = nullptr;
    VertexCacheLine* m_pLine = nullptr;
    s32 m_Offset = 0;
    s32 m_VertexCount;
    s32 m_Stride;
    u32 m_FVF;
    std::vector<u16> m_Indices; // relative to the line's vertex buffer while attached
    s32 m_IndexBase = 0;
    s32 m_Primitive;
    u8 m_Mark = 0;

    // Bookkeeping of the mended overflow cases.
    bool m_bWritten = false;    // the current stretch holds this proxy's vertices
    bool m_bTooBig = false;     // larger than a line: reported once, never placed
    bool m_bLocked = false;     // a line's vertex buffer is locked for it
    u32 m_RetryPass = 0;        // pass in which it was last put back for re-placing
    s32 m_LineSlot = -1;        // where it sits in its line's m_Proxies while attached
    s32 m_QueuedTimes = 0;      // entries of it in its line's m_Queued
    std::vector<u8> m_Spill;    // where a proxy that cannot be placed writes

protected:
    void Rebase();
};

// Vertices rewritten every frame: each Lock takes fresh space.
class DynamicVB : public ProxyVB
{
public:
    DynamicVB(s32 VertexCount, s32 Stride, u32 FVF, s32 IndexCount, const u16* pIndices, s32 Primitive);
    void Lock(void** ppVertices, bool bSoftware) override;
    void Unlock() override;
    bool IsDynamic() const override { return true; }
};

// Vertices written once into a system-memory copy, uploaded when placed.
class StaticVB : public ProxyVB
{
public:
    StaticVB(s32 VertexCount, s32 Stride, u32 FVF, s32 IndexCount, const u16* pIndices, s32 Primitive);
    void Lock(void** ppVertices, bool bSoftware) override;
    void Unlock() override {}
    bool IsDynamic() const override { return false; }
    void Attach(VertexCache* pCache, VertexCacheLine* pLine, s32 Offset) override;

    std::vector<u8> m_Copy;
};

// ---- caches --------------------------------------------------------------------
struct vcache_range
{
    s32 LowVertex;
    s32 EndVertex;
    s32 StartIndex;
    u16* pWrite;
    s32 IndexCount;
    s32 PrimitiveCount;
};

class VertexCacheLine
{
public:
    VertexCacheLine(VertexCache* pCache);
    virtual ~VertexCacheLine();

    bool CreateBuffers();
    void ReleaseBuffers();
    // Where Place would put the proxy (a byte offset), or -1 when the line has no room for it.
    s32 PlaceOffset(const ProxyVB* pProxy) const;
    bool Place(ProxyVB* pProxy);
    void Recycle();
    void BuildIndices();

    VertexCache* m_pCache;
    s32 m_Pool;
    u32 m_Usage;
    s32 m_Handler = -1;
    IDirect3DVertexBuffer8* m_pVB = nullptr;
    IDirect3DIndexBuffer8* m_pIB = nullptr;
    s32 m_IndexCapacity = 0;
    s32 m_IndexCursor = 0;
    u8 m_bBuilt = 0;
    u32 m_FVF = 0;
    s32 m_Stride = 0;
    vcache_range m_Ranges[7];
    s32 m_Used = 0;
    s32 m_Size;
    std::vector<ProxyVB*> m_Proxies; // unordered: a leaving proxy's slot takes the last one
    std::vector<ProxyVB*> m_Queued;
    s32 m_QueuedIndices = 0; // the queued proxies' indices, two more each for joining strips
};

class VertexCache
{
public:
    VertexCache(s32 Pool, u32 Usage, s32 LineCount, s32 LineSize);
    virtual ~VertexCache();

    void Trim();
    void Reset();
    bool Place(ProxyVB* pProxy);
    void Queue(ProxyVB* pProxy);
    // True when queueing the proxy now would add it to pLine's queue and to no
    // other line's, moving nothing: it sits on pLine already, or it is to be
    // placed and pLine is the front line with room for it. Its indices must
    // also fit the line's index buffer beside those queued, or the line's
    // flush would draw none of them.
    bool QueuesOn(const ProxyVB* pProxy, const VertexCacheLine* pLine) const;
    void Flush();

    s32 m_Pool;
    u32 m_Usage;
    u8 m_bInFrame = 0;
    s32 m_LineCount;
    s32 m_LineSize;
    std::deque<VertexCacheLine*> m_Lines;
    std::set<ProxyVB*> m_Retry;
};

void eng_InitVertexCaches();
void eng_KillVertexCaches();
void eng_TrimVertexCaches();
void eng_ResetVertexCaches();
void eng_DrawDynamicVB(ProxyVB* pProxy, bool bSoftware);
void eng_FlushVertexCaches();
VertexCache* eng_FindVertexCache(ProxyVB* pProxy, bool bSoftware);
s32 eng_GetVertexCacheCount();
// Entries of lines' queues walked so far to take leaving proxies out of them:
// a proxy that is not queued leaves its line without a walk, so destroying or
// recycling the many proxies of a line costs no more than their number.
s64 eng_GetVertexCacheLeaveSteps();
VertexCache* eng_GetVertexCache(s32 Index);
s32 eng_GetPassDraws();
void eng_ResetPassDraws();

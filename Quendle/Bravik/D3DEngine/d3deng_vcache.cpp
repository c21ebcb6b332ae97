// Buffer map and vertex caches. A line is one 512 KiB vertex buffer plus an
// index buffer; proxies take stretches of the front line, and at the end of a
// pass every line draws its queued proxies with at most one indexed draw per
// primitive type. Lines are reused as a ring: the back line (used longest ago)
// is recycled when the front one is full.

#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw_local.h"

#include "q_debug.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
// Device copies keyed by the caller's own buffer. The map owns one reference to each copy. An
// entry must go when its key is released, or a later buffer created at the same address would find
// the old copy.
std::map<IDirect3DVertexBuffer8*, IDirect3DVertexBuffer8*> s_VBCopies;
std::map<IDirect3DIndexBuffer8*, IDirect3DIndexBuffer8*> s_IBCopies;

// Counts render passes, so a proxy is put back for re-placing at most once a pass.
u32 s_VCachePass = 1;
bool s_bLostReported = false;
// Running total of queue entries scanned by Detach; it grows by the queue's length whenever a
// queued proxy leaves its line.
s64 s_VCacheLeaveSteps = 0;

// Empties a line's queue, its proxies no longer counted in it.
void vcache_ClearQueue(VertexCacheLine* pLine)
{
    for (ProxyVB* p : pLine->m_Queued)
        p->m_QueuedTimes = 0;
    pLine->m_Queued.clear();
    pLine->m_QueuedIndices = 0;
}

bool vcache_SoftwareInForce()
{
    return eng_GetVertexProcessingMode() == DRAWX_VP_SOFTWARE;
}

// Default-pool buffers must be gone before the device can be reset. Recycling comes first because
// Detach still needs m_pVB to unlock a proxy that is locked at that moment.
void vcache_LineRelease(void* pUser)
{
    // The record stays registered until the restore: a line destroyed while
    // the device is lost still unregisters it.
    VertexCacheLine* pLine = static_cast<VertexCacheLine*>(pUser);
    pLine->Recycle();
    pLine->ReleaseBuffers();
}

void vcache_LineRestore(void* pUser)
{
    // The one-shot record was removed before this call; CreateBuffers
    // registers the next one.
    VertexCacheLine* pLine = static_cast<VertexCacheLine*>(pUser);
    pLine->m_Handler = -1;
    pLine->CreateBuffers();
}

// Prints at most one message a pass, however many proxies are dropped; eng_ResetVertexCaches arms
// it again.
void vcache_ReportLost()
{
    if (!s_bLostReported)
        q_DebugMsg("eng_DrawDynamicVB: a dynamic vertex buffer lost its cache space before it was drawn; "
                   "skipped this pass\n");
    s_bLostReported = true;
}
} // namespace

// ---- buffer map -------------------------------------------------------------------

IDirect3DVertexBuffer8* eng_GetDeviceVB(IDirect3DVertexBuffer8* pVB)
{
    if (pVB == nullptr || vcache_SoftwareInForce())
        return pVB;
    auto It = s_VBCopies.find(pVB);
    if (It != s_VBCopies.end())
        return It->second;
    IDirect3DDevice8* pDevice = drawx_Device();
    if (pDevice == nullptr)
        return nullptr;
    // Evicts managed resources first, so that the default-pool allocation finds video memory free.
    pDevice->ResourceManagerDiscardBytes(0);
    D3DVERTEXBUFFER_DESC Desc;
    pVB->GetDesc(&Desc);
    IDirect3DVertexBuffer8* pCopy = nullptr;
    if (FAILED(pDevice->CreateVertexBuffer(Desc.Size, Desc.Usage | D3DUSAGE_WRITEONLY, Desc.FVF, D3DPOOL_DEFAULT,
                                           &pCopy)) ||
        pCopy == nullptr)
        return nullptr;
    u8* pSrc = nullptr;
    u8* pDst = nullptr;
    pVB->Lock(0, 0, &pSrc, 0);
    pCopy->Lock(0, 0, &pDst, 0);
    if (pSrc && pDst)
        memcpy(pDst, pSrc, Desc.Size);
    pVB->Unlock();
    pCopy->Unlock();
    s_VBCopies[pVB] = pCopy;
    return pCopy;
}

void eng_SetStreamSource(u32 Stream, IDirect3DVertexBuffer8* pVB, u32 Stride)
{
    if (IDirect3DDevice8* pDevice = drawx_Device())
        pDevice->SetStreamSource(Stream, eng_GetDeviceVB(pVB), Stride);
}

// Index counterpart of eng_GetDeviceVB, with lookup and binding in one step. A null buffer goes
// straight to the device, which unbinds the current one. If the copy cannot be created, the error
// is returned and the device's current indices are left as they were.
s32 eng_SetIndices(IDirect3DIndexBuffer8* pIB, u32 BaseVertexIndex)
{
    IDirect3DDevice8* pDevice = drawx_Device();
    if (pDevice == nullptr)
        return D3DERR_INVALIDCALL;
    if (pIB == nullptr || vcache_SoftwareInForce())
        return pDevice->SetIndices(pIB, BaseVertexIndex);
    IDirect3DIndexBuffer8* pCopy = nullptr;
    auto It = s_IBCopies.find(pIB);
    if (It != s_IBCopies.end())
        pCopy = It->second;
    else
    {
        pDevice->ResourceManagerDiscardBytes(0);
        D3DINDEXBUFFER_DESC Desc;
        pIB->GetDesc(&Desc);
        const HRESULT hr = pDevice->CreateIndexBuffer(Desc.Size, Desc.Usage | D3DUSAGE_WRITEONLY, Desc.Format,
                                                      D3DPOOL_DEFAULT, &pCopy);
        if (FAILED(hr) || pCopy == nullptr)
            return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
        u8* pSrc = nullptr;
        u8* pDst = nullptr;
        pIB->Lock(0, 0, &pSrc, 0);
        pCopy->Lock(0, 0, &pDst, 0);
        if (pSrc && pDst)
            memcpy(pDst, pSrc, Desc.Size);
        pIB->Unlock();
        pCopy->Unlock();
        s_IBCopies[pIB] = pCopy;
    }
    pDevice->SetIndices(pCopy, BaseVertexIndex);
    return D3D_OK;
}

// Drops the device copy together with the caller's reference and nulls the caller's pointer. The
// lookup has to come before the release, while the address still identifies this buffer.
void eng_ReleaseVertexBuffer(IDirect3DVertexBuffer8** ppVB)
{
    if (ppVB == nullptr || *ppVB == nullptr)
        return;
    auto It = s_VBCopies.find(*ppVB);
    if (It != s_VBCopies.end())
    {
        It->second->Release();
        s_VBCopies.erase(It);
    }
    (*ppVB)->Release();
    *ppVB = nullptr;
}

void eng_ReleaseIndexBuffer(IDirect3DIndexBuffer8** ppIB)
{
    if (ppIB == nullptr || *ppIB == nullptr)
        return;
    auto It = s_IBCopies.find(*ppIB);
    if (It != s_IBCopies.end())
    {
        It->second->Release();
        s_IBCopies.erase(It);
    }
    (*ppIB)->Release();
    *ppIB = nullptr;
}

void eng_ReleaseDeviceCopies()
{
    // The device holds the buffers it draws from: let go of them first, or
    // the copies outlive their release and a reset finds them still there.
    if (IDirect3DDevice8* pDevice = drawx_Device())
    {
        pDevice->SetStreamSource(0, nullptr, 0);
        pDevice->SetIndices(nullptr, 0);
    }
    // Only the copies go; the callers' buffers are untouched, and the next eng_GetDeviceVB or
    // eng_SetIndices makes a new copy from them. This also runs without a device, so the
    // references are given up either way.
    for (auto& Pair : s_VBCopies)
        Pair.second->Release();
    for (auto& Pair : s_IBCopies)
        Pair.second->Release();
    s_VBCopies.clear();
    s_IBCopies.clear();
}

s32 eng_GetDeviceCopyCount()
{
    return s32(s_VBCopies.size() + s_IBCopies.size());
}

// ---- proxies ----------------------------------------------------------------------

ProxyVB::ProxyVB(s32 VertexCount, s32 Stride, u32 FVF, s32 IndexCount, const u16* pIndices, s32 Primitive)
    : m_VertexCount(VertexCount > 0 ? VertexCount : 0), m_Stride(Stride > 0 ? Stride : 1), m_FVF(FVF),
      m_Primitive(Primitive)
{
    if (IndexCount > 0 && pIndices)
    {
        m_Indices.assign(pIndices, pIndices + IndexCount);
        // Keep the list even: an odd count repeats its last index.
        if (IndexCount & 1)
            m_Indices.push_back(pIndices[IndexCount - 1]);
    }
}

ProxyVB::~ProxyVB()
{
    Detach();
}

// Lines are drawn with a base vertex of 0, so the stored indices must count from the start of the
// line's buffer. The shift is the difference from the last base, in 16-bit wrapping arithmetic.
// With stride 24, moving from offset 0 to 1200 adds 50, so 0 1 2 becomes 50 51 52; moving back
// adds 65486, and 50 wraps to 0 again.
void ProxyVB::Rebase()
{
    const s32 NewBase = m_Offset / m_Stride;
    const u16 Delta = u16(NewBase - m_IndexBase);
    for (u16& i : m_Indices)
        i = u16(i + Delta);
    m_IndexBase = NewBase;
}

// Records the new place and shifts the indices to it. m_LineSlot remembers the position in the
// line's list so that Detach can remove the proxy without a search. The caller must have detached
// the proxy from its previous line.
void ProxyVB::Attach(VertexCache* pCache, VertexCacheLine* pLine, s32 Offset)
{
    m_pCache = pCache;
    m_pLine = pLine;
    m_Offset = Offset;
    if (pLine)
    {
        m_LineSlot = s32(pLine->m_Proxies.size());
        pLine->m_Proxies.push_back(this);
    }
    Rebase();
}

// Undoes Attach and leaves the proxy unplaced, with indices counted from 0 again. It can be called
// on a proxy that has no line. The stretch itself is not handed back: m_Used stays as it is until
// the whole line is recycled.
void ProxyVB::Detach()
{
    if (m_pLine)
    {
        if (m_bLocked && m_pLine->m_pVB)
            m_pLine->m_pVB->Unlock();
        // A line holds thousands of proxies: finding this one by a search
        // made a line's recycle, or the destruction of many proxies at once,
        // quadratic in their number.
        auto& P = m_pLine->m_Proxies;
        if (m_LineSlot >= 0 && m_LineSlot < s32(P.size()) && P[size_t(m_LineSlot)] == this)
        {
            // The last proxy moves into the gap and has its slot updated. If this proxy is itself
            // the last, it is written onto itself and then popped.
            P[size_t(m_LineSlot)] = P.back();
            P[size_t(m_LineSlot)]->m_LineSlot = m_LineSlot;
            P.pop_back();
        }
        // A proxy can be queued several times, so all its entries go, and the others keep their
        // order. Each entry was counted as its indices plus 2: six indices queued twice take 16
        // off m_QueuedIndices.
        if (m_QueuedTimes > 0)
        {
            auto& Q = m_pLine->m_Queued;
            s_VCacheLeaveSteps += s64(Q.size());
            const auto End = std::remove(Q.begin(), Q.end(), this);
            m_pLine->m_QueuedIndices -= s32(Q.end() - End) * (s32(m_Indices.size()) + 2);
            Q.erase(End, Q.end());
        }
    }
    m_LineSlot = -1;
    m_QueuedTimes = 0;
    if (m_pCache)
        m_pCache->m_Retry.erase(this);
    m_bLocked = false;
    m_pCache = nullptr;
    m_pLine = nullptr;
    m_Offset = 0;
    m_bWritten = false;
    Rebase();
}

DynamicVB::DynamicVB(s32 VertexCount, s32 Stride, u32 FVF, s32 IndexCount, const u16* pIndices, s32 Primitive)
    : ProxyVB(VertexCount, Stride, FVF, IndexCount, pIndices, Primitive)
{
}

// Each lock takes a fresh stretch instead of rewriting the old one, which the device may still be
// reading. Detaching first also removes the proxy from any queue, so a proxy locked again must be
// queued again to be drawn.
void DynamicVB::Lock(void** ppVertices, bool bSoftware)
{
    Detach();
    const s32 Bytes = m_VertexCount * m_Stride;
    VertexCache* pCache = eng_FindVertexCache(this, bSoftware);
    u8* pData = nullptr;
    if (pCache && pCache->Place(this) && m_pLine->m_pVB)
    {
        // A stretch above offset 0 has not been handed out since the line was last recycled, so
        // NOOVERWRITE lets the driver skip waiting. Offset 0 means the line starts afresh, and
        // DISCARD asks for new memory while the device finishes with the old.
        m_pLine->m_pVB->Lock(u32(m_Offset), u32(Bytes), &pData,
                             m_Offset > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD);
        m_bLocked = pData != nullptr;
    }
    if (pData == nullptr)
    {
        // No cache space: the caller still gets somewhere to write, and
        // nothing of it is drawn.
        Detach();
        // At least one byte, so that data() gives a usable pointer even for a proxy without
        // vertices.
        m_Spill.resize(size_t(Bytes > 0 ? Bytes : 1));
        pData = m_Spill.data();
    }
    else
    {
        m_bWritten = true;
    }
    if (ppVertices)
        *ppVertices = pData;
}

void DynamicVB::Unlock()
{
    if (m_bLocked && m_pLine && m_pLine->m_pVB)
        m_pLine->m_pVB->Unlock();
    m_bLocked = false;
}

StaticVB::StaticVB(s32 VertexCount, s32 Stride, u32 FVF, s32 IndexCount, const u16* pIndices, s32 Primitive)
    : ProxyVB(VertexCount, Stride, FVF, IndexCount, pIndices, Primitive)
{
}

// The caller writes into a system-memory copy that the proxy keeps, which is why a static proxy
// can be placed again after its line is recycled and a dynamic one cannot.
void StaticVB::Lock(void** ppVertices, bool)
{
    m_Copy.resize(size_t(m_VertexCount) * size_t(m_Stride));
    if (ppVertices)
        *ppVertices = m_Copy.data();
}

void StaticVB::Attach(VertexCache* pCache, VertexCacheLine* pLine, s32 Offset)
{
    // Vertices are uploaded when the proxy enters a cache it is not already in. Recycling clears
    // m_pCache through Detach, so being placed again in the same cache uploads them once more. The
    // test must run before ProxyVB::Attach, which overwrites m_pCache.
    if (pCache != m_pCache && pLine && pLine->m_pVB)
    {
        const u32 Bytes = u32(m_VertexCount * m_Stride);
        u8* pDst = nullptr;
        pLine->m_pVB->Lock(u32(Offset), Bytes, &pDst, 0);
        if (pDst)
        {
            // The copy is empty if Lock was never called, so the smaller of the two sizes bounds
            // the read.
            const size_t n = std::min(size_t(Bytes), m_Copy.size());
            if (n)
                memcpy(pDst, m_Copy.data(), n);
        }
        pLine->m_pVB->Unlock();
    }
    ProxyVB::Attach(pCache, pLine, Offset);
    m_bWritten = true;
}

// ---- lines ------------------------------------------------------------------------

VertexCacheLine::VertexCacheLine(VertexCache* pCache)
    : m_pCache(pCache), m_Pool(pCache->m_Pool), m_Usage(pCache->m_Usage), m_Size(pCache->m_LineSize)
{
    memset(m_Ranges, 0, sizeof(m_Ranges));
    CreateBuffers();
}

// The reset record goes first, so no handler can be called with a line that is being destroyed.
// Recycle then detaches the proxies, which outlive the line.
VertexCacheLine::~VertexCacheLine()
{
    if (m_Handler >= 0)
        eng_UnregisterResetHandler(m_Handler);
    m_Handler = -1;
    Recycle();
    ReleaseBuffers();
}

// Used by the constructor and again after a device reset. On failure the line stays in its cache
// without buffers, and PlaceOffset then refuses every proxy.
bool VertexCacheLine::CreateBuffers()
{
    IDirect3DDevice8* pDevice = drawx_Device();
    if (pDevice == nullptr)
        return false;
    D3DCAPS8 Caps;
    memset(&Caps, 0, sizeof(Caps));
    pDevice->GetDeviceCaps(&Caps);
    // One batch may not exceed the device's primitive limit, nor 65536 indices; a device that
    // reports 0 gets 65536. The index buffer takes two bytes an index, so at most 131072 bytes.
    m_IndexCapacity = s32(std::min<u32>(Caps.MaxPrimitiveCount ? Caps.MaxPrimitiveCount : 65536u, 65536u));
    m_IndexCursor = 0;
    m_bBuilt = 0;
    pDevice->CreateVertexBuffer(u32(m_Size), m_Usage, 0, D3DPOOL(m_Pool), &m_pVB);
    pDevice->CreateIndexBuffer(u32(m_IndexCapacity * 2), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                               D3DPOOL(m_Pool), &m_pIB);
    if (m_pVB == nullptr || m_pIB == nullptr)
    {
        // A line without buffers hands out no space; the cache grows past it.
        q_DebugMsg("VertexCacheLine: cannot create the line's buffers (%d bytes)\n", m_Size);
        ReleaseBuffers();
        return false;
    }
    // Default-pool buffers do not survive a device reset; a system-memory line needs no handler.
    if (m_Pool == D3DPOOL_DEFAULT)
        m_Handler = eng_RegisterResetHandler(this, vcache_LineRelease, vcache_LineRestore, 1);
    return true;
}

void VertexCacheLine::ReleaseBuffers()
{
    if (m_pVB)
        m_pVB->Release();
    if (m_pIB)
        m_pIB->Release();
    m_pVB = nullptr;
    m_pIB = nullptr;
    m_Used = 0;
}

// Returns the byte offset the proxy would get, or -1 if it does not fit, and changes nothing, so
// QueuesOn can ask without placing.
s32 VertexCacheLine::PlaceOffset(const ProxyVB* pProxy) const
{
    if (m_pVB == nullptr || m_pIB == nullptr)
        return -1;
    const s32 s = pProxy->m_Stride;
    // The offset must be a whole multiple of the stride, since the indices address whole vertices
    // from the start of the buffer. With 100 bytes used and stride 24, (100 + 23) / 24 = 5 gives
    // offset 120, which is vertex 5.
    const s32 Aligned = ((m_Used + s - 1) / s) * s;
    // The end is rounded down to whole vertices too. At stride 24 a 524288-byte line has 21845 of
    // them, 524280 bytes; from offset 120 that leaves 524160. The sum is 64-bit so a large vertex
    // count cannot overflow it.
    const s64 Room = s64(m_Size / s) * s - Aligned;
    if (Room < s64(pProxy->m_VertexCount) * s)
        return -1;
    return Aligned;
}

bool VertexCacheLine::Place(ProxyVB* pProxy)
{
    const s32 Offset = PlaceOffset(pProxy);
    if (Offset < 0)
        return false;
    pProxy->Attach(m_pCache, this, Offset);
    m_Used = Offset + pProxy->m_VertexCount * pProxy->m_Stride;
    return true;
}

void VertexCacheLine::Recycle()
{
    // Queued proxies are put back for re-placing, last first. A dynamic proxy
    // keeps no copy of its vertices, and a proxy already put back once this
    // pass would only push another one out in turn: both are dropped from
    // the pass instead of being drawn from memory nobody wrote.
    m_QueuedIndices = 0;
    while (!m_Queued.empty())
    {
        ProxyVB* p = m_Queued.back();
        m_Queued.pop_back();
        p->m_QueuedTimes = 0;
        if (p->IsDynamic())
            vcache_ReportLost();
        else if (p->m_RetryPass != s_VCachePass)
        {
            p->m_RetryPass = s_VCachePass;
            m_pCache->m_Retry.insert(p);
        }
        else
            vcache_ReportLost();
    }
    // Detach edits m_Proxies, so the loop runs over a list that has been swapped out of the line.
    std::vector<ProxyVB*> Attached;
    Attached.swap(m_Proxies);
    for (ProxyVB* p : Attached)
    {
        p->m_LineSlot = -1; // the list it sat in is gone
        const bool bRetry = m_pCache->m_Retry.count(p) != 0;
        p->Detach();
        if (bRetry)
            m_pCache->m_Retry.insert(p); // Detach took it out of the set
    }
    m_Proxies.clear();
    m_Used = 0;
}

// Turns the queue into one index run per primitive type, in two passes: the first counts indices
// and finds the vertex span, the second copies them into the locked buffer. The line takes its
// vertex format and stride from the first queued proxy. Both passes must skip the same proxies, or
// the runs would not match their counts.
void VertexCacheLine::BuildIndices()
{
    m_bBuilt = 1;
    for (vcache_range& R : m_Ranges)
    {
        R = vcache_range{};
        // Starts above any vertex number a line can hold, so the first proxy's std::min replaces
        // it.
        R.LowVertex = 1000000;
    }
    if (m_Queued.empty())
        return;
    m_FVF = m_Queued[0]->m_FVF;
    m_Stride = m_Queued[0]->m_Stride;
    for (ProxyVB* p : m_Queued)
    {
        if (p->m_Primitive < 0 || p->m_Primitive > 6 || p->m_FVF != m_FVF || p->m_Stride != m_Stride)
            continue; // drawn with the line's format it would read the wrong vertices
        vcache_range& R = m_Ranges[p->m_Primitive];
        R.IndexCount += s32(p->m_Indices.size()) + (p->m_Primitive == D3DPT_TRIANGLESTRIP ? 2 : 0);
        const s32 First = p->m_Offset / p->m_Stride;
        // The span covers all proxies of one type, gaps included: 4 vertices at 50 and 10 at 100
        // give 50 to 110.
        R.LowVertex = std::min(R.LowVertex, First);
        R.EndVertex = std::max(R.EndVertex, First + p->m_VertexCount);
    }
    vcache_range& Strip = m_Ranges[D3DPT_TRIANGLESTRIP];
    if (Strip.IndexCount > 0)
    {
        // Every strip was counted with 2 linking indices, but the first needs none. Two strips of
        // 4 count as 12, become 10, and make 10 - 2 = 8 primitives, the degenerate ones included.
        Strip.IndexCount -= 2;
        Strip.PrimitiveCount = Strip.IndexCount - 2;
    }
    m_Ranges[D3DPT_TRIANGLELIST].PrimitiveCount = m_Ranges[D3DPT_TRIANGLELIST].IndexCount / 3;

    s32 Total = 0;
    for (const vcache_range& R : m_Ranges)
        Total += R.IndexCount;
    if (Total <= 0 || Total > m_IndexCapacity)
    {
        if (Total > m_IndexCapacity)
            q_DebugMsg("VertexCacheLine: %d indices exceed the line's %d; line not drawn\n", Total, m_IndexCapacity);
        // Flush draws a range only when its PrimitiveCount is positive, so clearing the counts is
        // what skips the line.
        for (vcache_range& R : m_Ranges)
            R.PrimitiveCount = 0;
        return;
    }
    // Batches are appended until one no longer fits, then writing starts over at 0 with DISCARD.
    // With a capacity of 65536 and the cursor at 60000, a batch of 6000 would end at 66000, so it
    // goes to 0.
    if (m_IndexCursor + Total > m_IndexCapacity)
        m_IndexCursor = 0;
    u8* pLocked = nullptr;
    m_pIB->Lock(u32(m_IndexCursor * 2), u32(Total * 2), &pLocked,
                m_IndexCursor > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD);
    if (pLocked == nullptr)
    {
        for (vcache_range& R : m_Ranges)
            R.PrimitiveCount = 0;
        return;
    }
    s32 Start = m_IndexCursor;
    u16* pWrite = reinterpret_cast<u16*>(pLocked);
    for (vcache_range& R : m_Ranges)
    {
        R.StartIndex = Start;
        R.pWrite = pWrite;
        Start += R.IndexCount;
        pWrite += R.IndexCount;
    }
    m_IndexCursor += Total;

    bool bFirstStrip = true;
    for (ProxyVB* p : m_Queued)
    {
        if (p->m_Primitive < 0 || p->m_Primitive > 6 || p->m_FVF != m_FVF || p->m_Stride != m_Stride)
            continue;
        vcache_range& R = m_Ranges[p->m_Primitive];
        if (p->m_Primitive == D3DPT_TRIANGLESTRIP)
        {
            if (!bFirstStrip && !p->m_Indices.empty())
            {
                // Repeating the last index and the next strip's first one joins the strips through
                // triangles of no area: 0 1 2 3 and 4 5 6 7 become 0 1 2 3 3 4 4 5 6 7.
                const u16 Last = R.pWrite[-1];
                *R.pWrite++ = Last;
                *R.pWrite++ = p->m_Indices[0];
            }
            bFirstStrip = false;
        }
        if (!p->m_Indices.empty())
            memcpy(R.pWrite, p->m_Indices.data(), p->m_Indices.size() * 2);
        R.pWrite += p->m_Indices.size();
    }
    m_pIB->Unlock();
    for (vcache_range& R : m_Ranges)
        R.pWrite = nullptr;
}

// ---- caches -----------------------------------------------------------------------

VertexCache::VertexCache(s32 Pool, u32 Usage, s32 LineCount, s32 LineSize)
    : m_Pool(Pool), m_Usage(Usage), m_LineCount(LineCount), m_LineSize(LineSize)
{
    Trim();
}

VertexCache::~VertexCache()
{
    // Destroying a line recycles it, which can put queued proxies into m_Retry; the set is cleared
    // again afterwards, as no draw will follow.
    m_Retry.clear();
    while (!m_Lines.empty())
    {
        VertexCacheLine* pLine = m_Lines.back();
        m_Lines.pop_back();
        delete pLine;
    }
    m_Retry.clear();
}

// Brings the cache back to m_LineCount lines, creating missing ones and deleting extra ones from
// the back, the least recently used end. The constructor uses it to create the first lines.
void VertexCache::Trim()
{
    while (s32(m_Lines.size()) < m_LineCount)
        m_Lines.push_back(new VertexCacheLine(this));
    while (s32(m_Lines.size()) > m_LineCount)
    {
        VertexCacheLine* pLine = m_Lines.back();
        pLine->Recycle();
        m_Lines.pop_back();
        delete pLine;
    }
}

// Starts a pass: queues are emptied and index runs marked for rebuilding, while placed vertices
// stay where they are.
void VertexCache::Reset()
{
    for (VertexCacheLine* pLine : m_Lines)
    {
        vcache_ClearQueue(pLine);
        pLine->m_bBuilt = 0;
    }
    m_bInFrame = 1;
}

// Tries the front line, then recycles lines from the back until one takes the proxy. After the
// size check an emptied line with buffers has room, so the loop goes past a line only when that
// line has no buffers, and the cache grows only when no line could take the proxy.
bool VertexCache::Place(ProxyVB* pProxy)
{
    if (pProxy->m_bTooBig)
        return false;
    const s32 s = pProxy->m_Stride;
    if (s64(pProxy->m_VertexCount) * s > s64(m_LineSize / s) * s)
    {
        // No line can ever hold it; adding lines for it would grow the cache
        // at every placement.
        q_DebugMsg("VertexCache: a buffer of %d vertices x %d bytes exceeds the %d-byte cache line; not drawn\n",
                   pProxy->m_VertexCount, s, m_LineSize);
        pProxy->m_bTooBig = true;
        return false;
    }
    if (!m_Lines.empty() && m_Lines.front()->Place(pProxy))
        return true;
    const size_t Tries = m_Lines.size();
    for (size_t i = 0; i < Tries; ++i)
    {
        VertexCacheLine* pLine = m_Lines.back();
        m_Lines.pop_back();
        pLine->Recycle();
        m_Lines.push_front(pLine);
        if (pLine->Place(pProxy))
            return true;
    }
    q_DebugMsg("Growing cache\n");
    VertexCacheLine* pLine = new VertexCacheLine(this);
    m_Lines.push_front(pLine);
    return pLine->Place(pProxy);
}

// Appends the proxy to its line's queue, first placing a static one that has no stretch. Nothing
// is drawn until Flush. Placing can recycle a line and fill m_Retry, which eng_DrawDynamicVB
// empties afterwards.
void VertexCache::Queue(ProxyVB* pProxy)
{
    if (pProxy->m_pCache && pProxy->m_pCache != this)
        pProxy->Detach();
    if (pProxy->m_pCache == nullptr)
    {
        if (pProxy->IsDynamic())
        {
            // Its vertices went with its old stretch: nothing valid to draw.
            vcache_ReportLost();
            return;
        }
        if (!Place(pProxy))
            return;
    }
    if (!pProxy->m_bWritten)
    {
        vcache_ReportLost();
        return;
    }
    pProxy->m_pLine->m_Queued.push_back(pProxy);
    pProxy->m_QueuedTimes++;
    pProxy->m_pLine->m_QueuedIndices += s32(pProxy->m_Indices.size()) + 2;
}

// Tells whether Queue would put this proxy on pLine with its indices still within the line's
// capacity, without changing anything. The 2 extra indices match what Queue adds, so the answer
// errs on the side of refusing.
bool VertexCache::QueuesOn(const ProxyVB* pProxy, const VertexCacheLine* pLine) const
{
    if (!pProxy || !pLine || pLine->m_pCache != this ||
        pLine->m_QueuedIndices + s32(pProxy->m_Indices.size()) + 2 > pLine->m_IndexCapacity)
        return false;
    if (pProxy->m_pCache == this)
        return pProxy->m_pLine == pLine && pProxy->m_bWritten;
    // To be placed: a dynamic proxy lost its vertices with its stretch, and
    // placing on a full front line would recycle the back one into the front.
    return !pProxy->IsDynamic() && !pProxy->m_bTooBig && !m_Lines.empty() && m_Lines.front() == pLine &&
           pLine->PlaceOffset(pProxy) >= 0;
}

// Draws the lines' queues but does not empty them; Reset does that. Until then m_bBuilt lets a
// further Flush reuse the index runs already written.
void VertexCache::Flush()
{
    IDirect3DDevice8* pDevice = drawx_Device();
    m_bInFrame = 0;
    if (pDevice == nullptr)
        return;
    for (VertexCacheLine* pLine : m_Lines)
    {
        if (pLine->m_Queued.empty() || pLine->m_pVB == nullptr)
            continue;
        // Must come before the stream is set, because BuildIndices chooses the line's stride and
        // format.
        if (!pLine->m_bBuilt)
            pLine->BuildIndices();
        pDevice->SetStreamSource(0, pLine->m_pVB, u32(pLine->m_Stride));
        pDevice->SetIndices(pLine->m_pIB, 0);
        pDevice->SetVertexShader(pLine->m_FVF);
        // Draws go by primitive type, so the order in which proxies of different types were queued
        // is not kept.
        for (s32 t = 1; t <= 6; ++t)
        {
            const vcache_range& R = pLine->m_Ranges[t];
            if (R.PrimitiveCount > 0)
                pDevice->DrawIndexedPrimitive(D3DPRIMITIVETYPE(t), u32(R.LowVertex), u32(R.EndVertex - R.LowVertex),
                                              u32(R.StartIndex), u32(R.PrimitiveCount));
        }
    }
}

// ---- cache set --------------------------------------------------------------------

void eng_InitVertexCaches()
{
    IDirect3DDevice8* pDevice = drawx_Device();
    if (pDevice == nullptr)
        return;
    eng_KillVertexCaches();
    pDevice->ResourceManagerDiscardBytes(0);
    const s32 Kind = eng_GetDeviceVertexProcessing();
    s32 n = 0;
    if (Kind == DRAWX_VP_HARDWARE || Kind == DRAWX_VP_MIXED)
    {
        g_EngState.pVertexCaches[n++] =
            new VertexCache(D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 2, VCACHE_LINE_SIZE);
        g_EngState.pVertexCaches[n++] = new VertexCache(D3DPOOL_DEFAULT, D3DUSAGE_WRITEONLY, 6, VCACHE_LINE_SIZE);
    }
    if (Kind == DRAWX_VP_MIXED || Kind == DRAWX_VP_SOFTWARE)
        g_EngState.pVertexCaches[n++] = new VertexCache(
            D3DPOOL_SYSTEMMEM, D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING, 8, VCACHE_LINE_SIZE);
    g_EngState.CacheCount = n;
}

void eng_KillVertexCaches()
{
    for (s32 i = 0; i < g_EngState.CacheCount; ++i)
    {
        delete g_EngState.pVertexCaches[i];
        g_EngState.pVertexCaches[i] = nullptr;
    }
    g_EngState.CacheCount = 0;
}

void eng_TrimVertexCaches()
{
    if (IDirect3DDevice8* pDevice = drawx_Device())
        pDevice->ResourceManagerDiscardBytes(0);
    for (s32 i = 0; i < g_EngState.CacheCount; ++i)
        g_EngState.pVertexCaches[i]->Trim();
}

// Must run before a pass's draws. The new pass number lets each static proxy be put back for
// re-placing once more.
void eng_ResetVertexCaches()
{
    g_EngState.PassDraws = 0;
    s_VCachePass++;
    s_bLostReported = false;
    for (s32 i = 0; i < g_EngState.CacheCount; ++i)
        g_EngState.pVertexCaches[i]->Reset();
}

// Software drawing uses the one software cache for static and dynamic proxies alike; otherwise the
// dynamic flag must match the proxy's kind. bSoftware matters only on a mixed device. Null means
// no cache suits, for example before the caches are created.
VertexCache* eng_FindVertexCache(ProxyVB* pProxy, bool bSoftware)
{
    const s32 Kind = eng_GetDeviceVertexProcessing();
    const bool bWantSoftware = Kind == DRAWX_VP_SOFTWARE || (Kind == DRAWX_VP_MIXED && bSoftware);
    for (s32 i = 0; i < g_EngState.CacheCount; ++i)
    {
        VertexCache* pCache = g_EngState.pVertexCaches[i];
        const bool bSoft = (pCache->m_Usage & D3DUSAGE_SOFTWAREPROCESSING) != 0;
        const bool bDyn = (pCache->m_Usage & D3DUSAGE_DYNAMIC) != 0;
        if (bWantSoftware ? bSoft : (!bSoft && bDyn == pProxy->IsDynamic()))
            return pCache;
    }
    return nullptr;
}

void eng_DrawDynamicVB(ProxyVB* pProxy, bool bSoftware)
{
    if (pProxy == nullptr)
        return;
    eng_SetVertexProcessingMode(bSoftware ? DRAWX_VP_SOFTWARE : DRAWX_VP_HARDWARE);
    g_EngState.PassDraws++;
    VertexCache* pCache = eng_FindVertexCache(pProxy, bSoftware);
    if (pCache == nullptr)
        return;
    pCache->Queue(pProxy);
    // Queuing a proxy may recycle a line and push other proxies out, so this repeats until none
    // are waiting. It ends because Recycle puts a proxy back at most once a pass. The entry is
    // erased before Queue runs, as Queue may change the set.
    while (!pCache->m_Retry.empty())
    {
        ProxyVB* p = *pCache->m_Retry.begin();
        pCache->m_Retry.erase(pCache->m_Retry.begin());
        pCache->Queue(p);
    }
}

void eng_FlushVertexCaches()
{
    // PassDraws counts draw requests, including those whose proxy was dropped; with none in the
    // pass, the processing mode is left alone.
    if (g_EngState.PassDraws <= 0)
        return;
    for (s32 i = 0; i < g_EngState.CacheCount; ++i)
    {
        VertexCache* pCache = g_EngState.pVertexCaches[i];
        // The mode must match the cache's buffers: those of a software cache were created for
        // software processing, the others for hardware.
        eng_SetVertexProcessingMode((pCache->m_Usage & D3DUSAGE_SOFTWAREPROCESSING) ? DRAWX_VP_SOFTWARE
                                                                                    : DRAWX_VP_HARDWARE);
        pCache->Flush();
    }
}

s32 eng_GetVertexCacheCount()
{
    return g_EngState.CacheCount;
}

s64 eng_GetVertexCacheLeaveSteps()
{
    return s_VCacheLeaveSteps;
}

VertexCache* eng_GetVertexCache(s32 Index)
{
    return (Index >= 0 && Index < g_EngState.CacheCount) ? g_EngState.pVertexCaches[Index] : nullptr;
}

s32 eng_GetPassDraws()
{
    return g_EngState.PassDraws;
}

void eng_ResetPassDraws()
{
    g_EngState.PassDraws = 0;
}

// Resources of the 3D device: reference counts, buffers and textures kept in
// ordinary memory in their own formats, surfaces, and the format tables.
#include "Quendle/Bravik/Linux/d3d8_local.h"

#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"

// ---- formats ----------------------------------------------------------------------

bool d3d_IsDXTFormat(D3DFORMAT Format)
{
    // The five block-compressed formats. Callers use the answer to switch from counting pixels to
    // counting 4x4 blocks.
    return Format == D3DFMT_DXT1 || Format == D3DFMT_DXT2 || Format == D3DFMT_DXT3 || Format == D3DFMT_DXT4 ||
           Format == D3DFMT_DXT5;
}

u32 d3d_GetFormatBytes(D3DFORMAT Format)
{
    // DXT formats fall to the default and give 0, so code that multiplies by this value has to
    // handle them separately first.
    switch (Format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_INDEX32:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_INDEX16:
        return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    default:
        return 0;
    }
}

// The result is a string literal: it stays valid and must not be freed.
const char* d3d_GetFormatName(D3DFORMAT Format)
{
    switch (Format)
    {
    case D3DFMT_A8R8G8B8: return "A8R8G8B8";
    case D3DFMT_X8R8G8B8: return "X8R8G8B8";
    case D3DFMT_R8G8B8: return "R8G8B8";
    case D3DFMT_R5G6B5: return "R5G6B5";
    case D3DFMT_X1R5G5B5: return "X1R5G5B5";
    case D3DFMT_A1R5G5B5: return "A1R5G5B5";
    case D3DFMT_A4R4G4B4: return "A4R4G4B4";
    case D3DFMT_X4R4G4B4: return "X4R4G4B4";
    case D3DFMT_A8: return "A8";
    case D3DFMT_L8: return "L8";
    case D3DFMT_A8L8: return "A8L8";
    case D3DFMT_DXT1: return "DXT1";
    case D3DFMT_DXT2: return "DXT2";
    case D3DFMT_DXT3: return "DXT3";
    case D3DFMT_DXT4: return "DXT4";
    case D3DFMT_DXT5: return "DXT5";
    case D3DFMT_INDEX16: return "INDEX16";
    case D3DFMT_INDEX32: return "INDEX32";
    case D3DFMT_D24S8: return "D24S8";
    case D3DFMT_D16: return "D16";
    case D3DFMT_D32: return "D32";
    case D3DFMT_D24X8: return "D24X8";
    default: return "UNKNOWN";
    }
}

u32 d3d_GetFormatPitch(D3DFORMAT Format, u32 Width)
{
    if (d3d_IsDXTFormat(Format))
    {
        // Rounded up, because a partly covered block is stored whole. A DXT1 row 10 pixels wide
        // takes (10 + 3) / 4 = 3 blocks of 8 bytes, 24 in all; the other DXT formats take 48.
        u32 Blocks = (Width + 3) / 4;
        return Blocks * (Format == D3DFMT_DXT1 ? 8 : 16);
    }
    // Rows are packed with no padding: 5 pixels of R8G8B8 take 15 bytes. Code that hands rows on
    // must not assume a 4-byte alignment.
    return Width * d3d_GetFormatBytes(Format);
}

u32 d3d_GetFormatSize(D3DFORMAT Format, u32 Width, u32 Height)
{
    // Height is rounded up to blocks as the width is: a 10x10 DXT1 image has 3 rows of 24 bytes,
    // 72 in all.
    u32 Rows = d3d_IsDXTFormat(Format) ? (Height + 3) / 4 : Height;
    return d3d_GetFormatPitch(Format, Width) * Rows;
}

u32 d3d_GetVertexCount(D3DPRIMITIVETYPE Type, u32 Prims)
{
    // Lists use fresh vertices for each primitive, while strips and fans share them: 4 triangles
    // take 12 vertices as a list and 6 as a strip. With Prims 0 the strip and fan types still
    // return 2 and the line strip 1.
    switch (Type)
    {
    case D3DPT_POINTLIST: return Prims;
    case D3DPT_LINELIST: return Prims * 2;
    case D3DPT_LINESTRIP: return Prims + 1;
    case D3DPT_TRIANGLELIST: return Prims * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return Prims + 2;
    default: return 0;
    }
}

u32 d3d_GetFVFSize(u32 FVF)
{
    u32 Size = 0;
    // The position kinds exclude one another, so they are compared as one masked value; the parts
    // added below are independent flags. XYZ with normal, diffuse and one two-float coordinate set
    // gives 12 + 12 + 4 + 8 = 36 bytes.
    switch (FVF & D3DFVF_POSITION_MASK)
    {
    case D3DFVF_XYZ: Size = 12; break;
    case D3DFVF_XYZRHW: Size = 16; break;
    case D3DFVF_XYZB1: Size = 16; break;
    case D3DFVF_XYZB2: Size = 20; break;
    case D3DFVF_XYZB3: Size = 24; break;
    case D3DFVF_XYZB4: Size = 28; break;
    case D3DFVF_XYZB5: Size = 32; break;
    default: return 0;
    }
    if (FVF & D3DFVF_NORMAL)
        Size += 12;
    if (FVF & D3DFVF_PSIZE)
        Size += 4;
    if (FVF & D3DFVF_DIFFUSE)
        Size += 4;
    if (FVF & D3DFVF_SPECULAR)
        Size += 4;
    u32 Sets = (FVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The limit of 8 sets keeps the shift below at 30 or less; the count field can hold larger
    // numbers.
    for (u32 i = 0; i < Sets && i < 8; i++)
    {
        // Indexed by the set's two-bit code, which does not run in order of size: 0 means two
        // floats, 1 three, 2 four and 3 a single one.
        static const u32 s_FVFCoordBytes[4] = {8, 12, 16, 4};
        Size += s_FVFCoordBytes[(FVF >> (16 + 2 * i)) & 3];
    }
    return Size;
}

// ---- reference counting ---------------------------------------------------------------

IDirect3DResource8::IDirect3DResource8(IDirect3DDevice8* pOwner, D3DPOOL Pool, u32 Usage)
    : m_pOwner(pOwner), m_Pool(Pool), m_Usage(Usage), m_RefCount(1)
{
    // The derived part is not constructed yet at this point, so the device can take note of the
    // pointer but must not ask what kind of resource it is. A resource without an owner is not
    // reported.
    if (m_pOwner)
        m_pOwner->OnResourceCreated(this);
}

IDirect3DResource8::~IDirect3DResource8()
{
    // Does nothing when a derived destructor has already told the device or the device has
    // detached itself.
    TellOwnerDestroyed();
}

void IDirect3DResource8::TellOwnerDestroyed()
{
    if (m_pOwner)
        m_pOwner->OnResourceDestroyed(this);
    // Clearing the owner is what makes a second call harmless, so the device hears of each
    // resource's end at most once.
    m_pOwner = 0;
}

u32 IDirect3DResource8::AddRef()
{
    return ++m_RefCount;
}

u32 IDirect3DResource8::Release()
{
    // A count of 0 is left alone: decrementing it would wrap to 0xFFFFFFFF.
    if (m_RefCount == 0)
        return 0;
    u32 Count = --m_RefCount;
    if (Count == 0)
        delete this;
    return Count;
}

// ---- buffers -------------------------------------------------------------------------------

// Zeroed storage of a vertex or index buffer; NULL for a size of 0 or one too
// large for the allocator (Lock then refuses every range).
static u8* d3dres_NewBufferData(u32 Size)
{
    u8* pData = NULL;
    // q_malloc takes a signed size, so the limit keeps the cast from turning negative.
    if (Size > 0 && Size < 0x7FFFFFF0u)
    {
        pData = (u8*)q_malloc((s32)Size);
        if (pData)
            q_memset(pData, 0, (s32)Size);
    }
    return pData;
}

// Lock of Size bytes at Offset of a buffer (Size 0: from Offset to the end).
static HRESULT d3dres_LockRange(const char* pWhat, u8* pData, u32 BufSize, u32 Offset, u32 Size, u8** ppData,
                                s32& LockCount)
{
    // The offset is checked before subtracting, as BufSize - Offset would wrap for an offset past
    // the end. An offset of exactly BufSize leaves Size 0 and succeeds with a pointer to the end,
    // where nothing may be written.
    if (Size == 0 && Offset <= BufSize)
        Size = BufSize - Offset;
    if (!ppData)
        return D3DERR_INVALIDCALL;
    *ppData = NULL;
    // Compared by subtraction because Offset + Size could wrap: 16 + 0xFFFFFFF8 would come out as
    // 8 and look valid. A refused lock leaves *ppData NULL and the count unchanged.
    if (!pData || Offset > BufSize || (Size > BufSize - Offset))
    {
        q_DebugMsg("%s::Lock: range %u+%u outside %u bytes\n", pWhat, Offset, Size, BufSize);
        return D3DERR_INVALIDCALL;
    }
    *ppData = pData + Offset;
    LockCount++;
    return D3D_OK;
}

static HRESULT d3dres_Unlock(s32& LockCount)
{
    // An unlock without a lock is accepted and does not take the count below 0.
    if (LockCount > 0)
        LockCount--;
    return D3D_OK;
}

// m_Size keeps the requested size even when the storage could not be had, so GetData must be
// tested for NULL, not GetSize for 0.
IDirect3DVertexBuffer8::IDirect3DVertexBuffer8(IDirect3DDevice8* pOwner, u32 Size, u32 Usage, u32 FVF, D3DPOOL Pool)
    : IDirect3DResource8(pOwner, Pool, Usage), m_pData(d3dres_NewBufferData(Size)), m_Size(Size), m_FVF(FVF),
      m_LockCount(0)
{
}

IDirect3DVertexBuffer8::~IDirect3DVertexBuffer8()
{
    // The base destructor tells the device only after this, so OnResourceDestroyed must not read
    // the buffer's data.
    q_free(m_pData);
}

// The flags are ignored: each lock gives the same memory, and a DISCARD lock still finds the old
// contents there.
HRESULT IDirect3DVertexBuffer8::Lock(u32 Offset, u32 Size, u8** ppData, u32)
{
    return d3dres_LockRange("vertex buffer", m_pData, m_Size, Offset, Size, ppData, m_LockCount);
}

HRESULT IDirect3DVertexBuffer8::Unlock()
{
    return d3dres_Unlock(m_LockCount);
}

HRESULT IDirect3DVertexBuffer8::GetDesc(D3DVERTEXBUFFER_DESC* pDesc) const
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    pDesc->Format = D3DFMT_VERTEXDATA;
    pDesc->Type = D3DRTYPE_VERTEXBUFFER;
    pDesc->Usage = m_Usage;
    pDesc->Pool = m_Pool;
    pDesc->Size = m_Size;
    pDesc->FVF = m_FVF;
    return D3D_OK;
}

IDirect3DIndexBuffer8::IDirect3DIndexBuffer8(IDirect3DDevice8* pOwner, u32 Size, u32 Usage, D3DFORMAT Format,
                                             D3DPOOL Pool)
    : IDirect3DResource8(pOwner, Pool, Usage), m_pData(d3dres_NewBufferData(Size)), m_Size(Size), m_Format(Format),
      m_LockCount(0)
{
}

IDirect3DIndexBuffer8::~IDirect3DIndexBuffer8()
{
    q_free(m_pData);
}

// Offset and Size count bytes, not indices: index 100 of an INDEX16 buffer is at offset 200.
HRESULT IDirect3DIndexBuffer8::Lock(u32 Offset, u32 Size, u8** ppData, u32)
{
    return d3dres_LockRange("index buffer", m_pData, m_Size, Offset, Size, ppData, m_LockCount);
}

HRESULT IDirect3DIndexBuffer8::Unlock()
{
    return d3dres_Unlock(m_LockCount);
}

HRESULT IDirect3DIndexBuffer8::GetDesc(D3DINDEXBUFFER_DESC* pDesc) const
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    pDesc->Format = m_Format;
    pDesc->Type = D3DRTYPE_INDEXBUFFER;
    pDesc->Usage = m_Usage;
    pDesc->Pool = m_Pool;
    pDesc->Size = m_Size;
    return D3D_OK;
}

// ---- textures ----------------------------------------------------------------------------------

IDirect3DTexture8::IDirect3DTexture8(IDirect3DDevice8* pOwner, u32 Width, u32 Height, u32 Levels, u32 Usage,
                                     D3DFORMAT Format, D3DPOOL Pool)
    : IDirect3DResource8(pOwner, Pool, Usage), m_DeviceName(0), m_Levels(0), m_Format(Format), m_pLevels(NULL),
      m_DirtyMask(0)
{
    // Nothing has been given to the device yet, so the entries start with all bits set instead of
    // a 0 that could pass for a real setting.
    for (u32& s : m_DeviceState)
        s = 0xFFFFFFFFu;
    // Returning here leaves m_pLevels NULL and m_Levels 0, which IsValid reports as false. The
    // pitch of one pixel is 0 only for unknown formats, since a DXT pixel still takes a block. The
    // side limit keeps the largest level, 16384 x 16384 x 4 = 2^30 bytes, inside a signed size.
    if (Width == 0 || Height == 0 || Width > 16384 || Height > 16384 || d3d_GetFormatPitch(Format, 1) == 0)
        return;
    // Full chain: levels until both sides reach 1.
    u32 Full = 1;
    // A side that reaches 1 stays there while the other goes on halving. 256x64 needs 8 halvings,
    // so its full chain has 9 levels.
    for (u32 w = Width, h = Height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
        Full++;
    // 0 asks for the full chain, and larger requests are cut to it. With sides up to 16384 that is
    // at most 15 levels, so one bit for each fits the 32-bit masks.
    if (Levels == 0 || Levels > Full)
        Levels = Full;
    m_pLevels = (d3d_texture_level*)q_malloc((s32)(sizeof(d3d_texture_level) * Levels));
    if (!m_pLevels)
        return;
    // Zeroed before the loop so that the destructor finds NULL, not garbage, in levels that got no
    // memory.
    q_memset(m_pLevels, 0, (s32)(sizeof(d3d_texture_level) * Levels));
    m_Levels = Levels;
    u32 w = Width, h = Height;
    for (u32 i = 0; i < Levels; i++)
    {
        d3d_texture_level& L = m_pLevels[i];
        L.Width = w;
        L.Height = h;
        L.Pitch = (s32)d3d_GetFormatPitch(Format, w);
        L.Size = d3d_GetFormatSize(Format, w, h);
        L.pData = (u8*)q_malloc((s32)L.Size);
        if (!L.pData)
        {
            q_DebugMsg("IDirect3DTexture8: no memory for level %u (%u bytes)\n", i, L.Size);
            return;
        }
        q_memset(L.pData, 0, (s32)L.Size);
        // Halving rounds down but not below 1: 8x2 is followed by 4x1, 2x1 and 1x1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // Every level starts as changed, so the first upload sends them all; 4 levels give the mask
    // 0xF. m_bDirtyPart is still false, so level 0 goes up whole.
    m_DirtyMask = (Levels >= 32) ? 0xFFFFFFFFu : ((1u << Levels) - 1);
}

// Telling the device here clears the owner, so the call in the base destructor does nothing. It
// also comes before the levels are freed, while their data can still be read.
IDirect3DTexture8::~IDirect3DTexture8()
{
    // Here the device still sees a texture and deletes its GL texture.
    TellOwnerDestroyed();
    if (m_pLevels)
    {
        for (u32 i = 0; i < m_Levels; i++)
            q_free(m_pLevels[i].pData);
        q_free(m_pLevels);
    }
}

// This and the getters below give 0 or NULL for a level out of range. An invalid texture has
// m_Levels 0, so m_pLevels is not touched for it.
u32 IDirect3DTexture8::GetWidth(u32 Level) const
{
    return Level < m_Levels ? m_pLevels[Level].Width : 0;
}

u32 IDirect3DTexture8::GetHeight(u32 Level) const
{
    return Level < m_Levels ? m_pLevels[Level].Height : 0;
}

u8* IDirect3DTexture8::GetLevelData(u32 Level) const
{
    return Level < m_Levels ? m_pLevels[Level].pData : NULL;
}

s32 IDirect3DTexture8::GetLevelPitch(u32 Level) const
{
    return Level < m_Levels ? m_pLevels[Level].Pitch : 0;
}

u32 IDirect3DTexture8::GetLevelSize(u32 Level) const
{
    return Level < m_Levels ? m_pLevels[Level].Size : 0;
}

HRESULT IDirect3DTexture8::GetLevelDesc(u32 Level, D3DSURFACE_DESC* pDesc) const
{
    if (!pDesc || Level >= m_Levels)
        return D3DERR_INVALIDCALL;
    pDesc->Format = m_Format;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = m_Usage;
    pDesc->Pool = m_Pool;
    pDesc->Size = m_pLevels[Level].Size;
    pDesc->MultiSampleType = 0;
    pDesc->Width = m_pLevels[Level].Width;
    pDesc->Height = m_pLevels[Level].Height;
    return D3D_OK;
}

// Each call makes a new surface with one reference, which the caller must release; two calls for
// one level give two objects over the same pixels. The surface has no owner, so the device is not
// told of it, but it holds a reference that keeps the texture alive.
HRESULT IDirect3DTexture8::GetSurfaceLevel(u32 Level, IDirect3DSurface8** ppSurface)
{
    if (!ppSurface)
        return D3DERR_INVALIDCALL;
    *ppSurface = NULL;
    if (Level >= m_Levels)
        return D3DERR_INVALIDCALL;
    *ppSurface = new IDirect3DSurface8(NULL, this, Level);
    return D3D_OK;
}

HRESULT IDirect3DTexture8::LockRect(u32 Level, D3DLOCKED_RECT* pLocked, const RECT* pRect, u32 Flags)
{
    if (!pLocked || Level >= m_Levels)
        return D3DERR_INVALIDCALL;
    d3d_texture_level& L = m_pLevels[Level];
    u32 x = 0, y = 0;
    if (pRect)
    {
        // Right and bottom are exclusive, so they may equal the level's size. Empty and reversed
        // rectangles are refused.
        if (pRect->left < 0 || pRect->top < 0 || pRect->right > (s32)L.Width || pRect->bottom > (s32)L.Height ||
            pRect->left >= pRect->right || pRect->top >= pRect->bottom)
            return D3DERR_INVALIDCALL;
        x = (u32)pRect->left;
        y = (u32)pRect->top;
    }
    if (d3d_IsDXTFormat(m_Format))
    {
        // Blocks cannot be addressed in part, so the corner must lie on a multiple of 4. In a DXT1
        // level 256 wide the pitch is 64 x 8 = 512, and the corner (8, 4) lies at 1 x 512 + 2 x 8
        // = 528.
        if ((x & 3) || (y & 3))
            return D3DERR_INVALIDCALL;
        pLocked->pBits = L.pData + (y / 4) * (u32)L.Pitch + (x / 4) * (m_Format == D3DFMT_DXT1 ? 8 : 16);
    }
    else
        pLocked->pBits = L.pData + y * (u32)L.Pitch + x * d3d_GetFormatBytes(m_Format);
    pLocked->Pitch = L.Pitch;
    L.LockCount++;
    // The change is recorded when the level is locked, not when it is unlocked, so read-only locks
    // must carry the flag to avoid an upload.
    if (!(Flags & D3DLOCK_READONLY))
    {
        // Level 0 keeps the rectangle its locks covered while no whole-level
        // change came first.
        if (Level == 0)
        {
            // Read before the bit is set at the end of this block; afterwards the first rectangle
            // could not be told from a later one. If level 0 is already dirty as a whole, a
            // rectangle changes nothing.
            const bool bWasDirty = (m_DirtyMask & 1u) != 0;
            if (!pRect)
                m_bDirtyPart = false;
            else if (!bWasDirty)
            {
                m_DirtyArea = *pRect;
                m_bDirtyPart = true;
            }
            else if (m_bDirtyPart)
            {
                // Grows the area to the smallest rectangle around both: (0, 0, 16, 16) and (32, 8,
                // 48, 24) give (0, 0, 48, 24), including pixels that neither lock covered.
                m_DirtyArea.left = pRect->left < m_DirtyArea.left ? pRect->left : m_DirtyArea.left;
                m_DirtyArea.top = pRect->top < m_DirtyArea.top ? pRect->top : m_DirtyArea.top;
                m_DirtyArea.right = pRect->right > m_DirtyArea.right ? pRect->right : m_DirtyArea.right;
                m_DirtyArea.bottom = pRect->bottom > m_DirtyArea.bottom ? pRect->bottom : m_DirtyArea.bottom;
            }
        }
        m_DirtyMask |= 1u << (Level & 31);
    }
    return D3D_OK;
}

bool IDirect3DTexture8::GetDirtyArea(RECT* pOut) const
{
    // False means either that level 0 is unchanged or that it changed as a whole; GetDirtyMask
    // tells the two apart.
    if (!(m_DirtyMask & 1u) || !m_bDirtyPart || !pOut)
        return false;
    *pOut = m_DirtyArea;
    return true;
}

HRESULT IDirect3DTexture8::UnlockRect(u32 Level)
{
    if (Level >= m_Levels)
        return D3DERR_INVALIDCALL;
    // Only the lock count changes here; the dirty marks were made by LockRect.
    if (m_pLevels[Level].LockCount > 0)
        m_pLevels[Level].LockCount--;
    return D3D_OK;
}

// The rectangle is ignored: every level is marked and level 0 loses its partial area, so the next
// upload takes everything.
HRESULT IDirect3DTexture8::AddDirtyRect(const RECT*)
{
    m_DirtyMask = (m_Levels >= 32) ? 0xFFFFFFFFu : ((1u << m_Levels) - 1);
    m_bDirtyPart = false;
    return D3D_OK;
}

// ---- surfaces --------------------------------------------------------------------------------------

IDirect3DSurface8::IDirect3DSurface8(IDirect3DDevice8* pOwner, IDirect3DTexture8* pTexture, u32 Level)
    : IDirect3DResource8(pOwner, pTexture->GetPool(), 0), m_pTexture(pTexture), m_Level(Level), m_bBackBuffer(false),
      m_Width(pTexture->GetWidth(Level)), m_Height(pTexture->GetHeight(Level)), m_Format(pTexture->GetFormat()),
      m_pData(NULL)
{
    m_pTexture->AddRef();
}

IDirect3DSurface8::IDirect3DSurface8(IDirect3DDevice8* pOwner, u32 Width, u32 Height, D3DFORMAT Format,
                                     bool bBackBuffer)
    : IDirect3DResource8(pOwner, bBackBuffer ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM, 0), m_pTexture(NULL), m_Level(0),
      m_bBackBuffer(bBackBuffer), m_Width(Width), m_Height(Height), m_Format(Format), m_pData(NULL)
{
    u32 Size = d3d_GetFormatSize(Format, Width, Height);
    // For an empty, unknown or too large image m_pData stays NULL, and LockRect then refuses.
    if (Size > 0 && Size < 0x7FFFFFF0u)
    {
        m_pData = (u8*)q_malloc((s32)Size);
        if (m_pData)
            q_memset(m_pData, 0, (s32)Size);
    }
}

IDirect3DSurface8::~IDirect3DSurface8()
{
    // This may be the last reference, in which case the texture is destroyed along with the
    // surface.
    if (m_pTexture)
        m_pTexture->Release();
    q_free(m_pData);
}

HRESULT IDirect3DSurface8::GetDesc(D3DSURFACE_DESC* pDesc) const
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    // A level surface reports the texture's usage and pool, not its own.
    if (m_pTexture)
        return m_pTexture->GetLevelDesc(m_Level, pDesc);
    pDesc->Format = m_Format;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = m_bBackBuffer ? D3DUSAGE_RENDERTARGET : 0;
    pDesc->Pool = m_Pool;
    pDesc->Size = d3d_GetFormatSize(m_Format, m_Width, m_Height);
    pDesc->MultiSampleType = 0;
    pDesc->Width = m_Width;
    pDesc->Height = m_Height;
    return D3D_OK;
}

HRESULT IDirect3DSurface8::LockRect(D3DLOCKED_RECT* pLocked, const RECT* pRect, u32 Flags)
{
    if (m_pTexture)
        return m_pTexture->LockRect(m_Level, pLocked, pRect, Flags);
    if (!pLocked || !m_pData)
        return D3DERR_INVALIDCALL;
    if (m_bBackBuffer)
    {
        // The back buffer is read back from the device at each lock.
        d3d_device_ext* pExt = d3d_GetExt(m_pOwner);
        // The whole image is read even when pRect asks for a part, and it overwrites whatever an
        // earlier lock left in m_pData. The pixels arrive as u32, so the surface must have a
        // format of 4 bytes per pixel.
        if (!pExt || !pExt->ExtReadBackBuffer((u32*)m_pData, 0, 0, (s32)m_Width, (s32)m_Height))
            return D3DERR_INVALIDCALL;
    }
    u32 x = 0, y = 0;
    if (pRect)
    {
        if (pRect->left < 0 || pRect->top < 0 || pRect->right > (s32)m_Width || pRect->bottom > (s32)m_Height)
            return D3DERR_INVALIDCALL;
        x = (u32)pRect->left;
        y = (u32)pRect->top;
    }
    s32 Pitch = (s32)d3d_GetFormatPitch(m_Format, m_Width);
    pLocked->Pitch = Pitch;
    pLocked->pBits = m_pData + y * (u32)Pitch + x * d3d_GetFormatBytes(m_Format);
    return D3D_OK;
}

HRESULT IDirect3DSurface8::UnlockRect()
{
    if (m_pTexture)
        return m_pTexture->UnlockRect(m_Level);
    // Nothing is sent to the device: what was written into a locked back buffer stays in m_pData
    // until the next lock replaces it.
    return D3D_OK;
}

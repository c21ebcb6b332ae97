// Geometry file reader. Layout (little-endian, no padding):
//   header 64 bytes: version (2001), header value, box (6 floats), counts of
//     sub-meshes S, meshes M, streams V, parts P, materials T, extra bytes X,
//     auxiliary records A, index pairs Q;
//   S sub-meshes: name[16], mesh count, first mesh;
//   M meshes: triangle count, material index, part count, first part, bone
//     count B, B u16 bone ids, index bytes D, D bytes, two stored words;
//   V streams: format (u64), stride (0, or at least the bytes of the
//     elements the format names), two stored words, data bytes N, a
//     stored word, N bytes; in skinned geometry the last stream is the
//     weight table of 36-byte records (count 0 to 4, four bones, four
//     weights);
//   P parts: primitive, vertex count, first index, two stored words, index
//     count, index bytes I, stored word, stream index, stored word, bone
//     base, I bytes;
//   T stored material records (texture prefix: the file's folder);
//   X extra bytes; A 48-byte auxiliary records; Q pairs of u16;
//   ".rgeom" only: the collision mesh.
// Every count, size and cross-record index is checked before use; a bad file
// is refused with one logged line.
#include "Support/Render/Geometry/Geom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <string>

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/TreeLeaf.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_reader.h"
#include "q_string.h"

namespace
{
// Reads Bytes bytes of u16 values; false when odd or short.
bool geom_ReadU16Array(qreader& In, s32 Bytes, std::vector<u16>& Out)
{
    // The size is tested against the bytes left before the resize, so a corrupt length cannot ask
    // for a huge array. Zero bytes give an empty array and succeed, unless the reader had already
    // failed.
    if (Bytes < 0 || (Bytes & 1) || !In.Has(static_cast<size_t>(Bytes)))
        return false;
    Out.resize(static_cast<size_t>(Bytes) / 2);
    for (u16& v : Out)
        v = In.ReadU16();
    return !In.Failed();
}

// MinBytesEach is a lower bound for one record in the file, such as 24 for a sub-mesh with its 16
// name bytes and two 4-byte values. Callers test a count here before resizing to it. The sign is
// checked first, because a negative count would turn into a huge number in the cast.
bool geom_CountOk(s32 Count, size_t MinBytesEach, const qreader& In)
{
    return Count >= 0 && Count <= GEOM_MAX_RECORDS && In.Has(static_cast<size_t>(Count) * MinBytesEach);
}

// Reverses the four bytes, so that a file written in the other byte order can be named as such in
// the log: 2001 is 0x000007D1 and would be read as 0xD1070000.
u32 geom_Swap32(u32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Sorts the sub-meshes into detail levels by the text after the last underscore of the name.
// "Oak_lod2" sets its bit in mask 2, while "Oak_lod2_b" ends in "_b" and falls to level 0, as does
// a suffix in capitals.
void geom_ClassifyLevels(geom& G)
{
    for (u64& Mask : G.m_LevelMask)
        Mask = 0;
    G.m_HighestLevel = 0;
    for (size_t i = 0; i < G.m_SubMeshes.size(); ++i)
    {
        // Shifting a 64-bit value by 64 or more is undefined, so sub-meshes from number 64 on get
        // no bit. They appear in no mask, though their names still count towards the highest
        // level.
        const u64 Bit = i < 64 ? (u64(1) << i) : 0;
        const char* pTail = std::strrchr(G.m_SubMeshes[i].Name, '_');
        s32 Level = 0;
        if (pTail)
        {
            if (!std::strcmp(pTail, "_lod3"))
                Level = 3;
            else if (!std::strcmp(pTail, "_lod2"))
                Level = 2;
            else if (!std::strcmp(pTail, "_lod1"))
                Level = 1;
        }
        G.m_LevelMask[Level] |= Bit;
        if (Level > G.m_HighestLevel)
            G.m_HighestLevel = static_cast<s8>(Level);
    }
}
} // namespace

geom::geom() : m_Version(GEOM_VERSION), m_HeaderValue(0), m_LevelMask{0, 0, 0, 0}, m_HighestLevel(0) {}

geom::~geom()
{
    // Release leaves the image alone, so the destructor has to drop it as well. The streams point
    // into the image and are cleared first.
    Release();
    DropImage();
}

namespace
{
// Recycled image blocks (main thread only), largest last.
struct geom_image_cache
{
    // Each pair is a block's capacity and its address, in ascending order; Bytes is the sum of the
    // capacities and has to change with each block added or taken.
    std::vector<std::pair<size_t, u8*>> Blocks;
    size_t Bytes = 0;
};
// Never destroyed: geometries still loaded at exit give their blocks back
// during static destruction, in any order.
geom_image_cache& geom_Images()
{
    static geom_image_cache* s_pCache = new geom_image_cache;
    return *s_pCache;
}
} // namespace

// Gives the geometry a block of at least Size bytes with undefined contents. The old block is
// dropped first and may be the one that comes back, so streams pointing into it must already be
// cleared and nothing in it may still be needed.
void geom::SetImage(size_t Size)
{
    DropImage();
    geom_image_cache& C = geom_Images();
    // The smallest kept block that fits without wasting more than half of it.
    for (size_t i = 0; i < C.Blocks.size(); ++i)
        if (C.Blocks[i].first >= Size && C.Blocks[i].first / 2 <= Size)
        {
            m_ImageCapacity = C.Blocks[i].first;
            m_pImage = C.Blocks[i].second;
            C.Bytes -= m_ImageCapacity;
            C.Blocks.erase(C.Blocks.begin() + static_cast<std::ptrdiff_t>(i));
            m_ImageSize = Size;
            return;
        }
    // A size of 0 still allocates one byte, so the image pointer is not null and the block is
    // freed or recycled like the others.
    m_ImageCapacity = Size ? Size : 1;
    m_pImage = new u8[m_ImageCapacity];
    m_ImageSize = Size;
}

void geom::DropImage()
{
    if (!m_pImage)
        return;
    geom_image_cache& C = geom_Images();
    // A block that would take the cache over its limit is deleted instead. The capacity is
    // recorded rather than the size in use, so a block keeps its full length however small the
    // geometry that last used it.
    if (C.Bytes + m_ImageCapacity <= GEOM_IMAGE_CACHE)
    {
        auto At = std::lower_bound(C.Blocks.begin(), C.Blocks.end(), std::make_pair(m_ImageCapacity, m_pImage));
        C.Blocks.insert(At, std::make_pair(m_ImageCapacity, m_pImage));
        C.Bytes += m_ImageCapacity;
    }
    else
        delete[] m_pImage;
    m_pImage = nullptr;
    m_ImageSize = m_ImageCapacity = 0;
}

// Empties the geometry but keeps the image, because ReadImage calls this while its reader is still
// working through those bytes. Handles are given back only while the material manager is running;
// a handle of -1 was not registered and is passed over.
void geom::Release()
{
    if (g_MaterialMgr.IsInitialised())
        for (s32 Handle : m_Materials)
            if (Handle >= 0)
                g_MaterialMgr.ReleaseMaterial(Handle);
    m_Materials.clear();
    m_SubMeshes.clear();
    m_Meshes.clear();
    m_Streams.clear();
    m_Parts.clear();
    m_Extra.clear();
    m_Aux.clear();
    m_IndexPairs.clear();
    for (u64& Mask : m_LevelMask)
        Mask = 0;
    m_HighestLevel = 0;
}

// Logs the failed check, empties the geometry and returns FALSE, so that a reader can leave with a
// single return statement and no half-read records stay behind. The image block is kept until the
// next SetImage or the destructor.
qbool geom::Refuse(const char* pName, const char* pCheck)
{
    q_DebugMsg("geom::Load: %s: %s\n", pName ? pName : "", pCheck);
    Release();
    return FALSE;
}

// With no file given, opens pName itself and closes it again; otherwise reads from the caller's
// current position to the end and leaves the file open. A file that cannot be opened leaves the
// geometry's present contents untouched, whereas the later failures empty it.
qbool geom::Load(Q_FILE* pFile, const char* pName)
{
    qcontext Scope("geom::Load");
    const bool bOwn = pFile == nullptr;
    if (bOwn)
    {
        pFile = pName ? q_fopen(pName, "rb") : nullptr;
        if (!pFile)
        {
            q_DebugMsg("Unable to open geometry %s\n", pName ? pName : "");
            return FALSE;
        }
    }
    const s32 Start = bOwn ? 0 : q_ftell(pFile);
    const s32 Length = q_flength(pFile) - Start;
    qbool bOk = FALSE;
    if (Length > 0)
    {
        // The file is read once into the geometry's image; the vertex streams
        // stay there instead of being copied out.
        Release();
        SetImage(static_cast<size_t>(Length));
        if (q_fread(m_pImage, 1, Length, pFile) == Length)
        {
            qreader In(m_pImage, m_ImageSize);
            bOk = Read(In, pName);
            // The reads left the file at its end; a caller's file goes back to
            // just after the geometry when something follows it.
            if (!bOwn && In.Offset() != m_ImageSize)
                q_fseek(pFile, Start + static_cast<s32>(In.Offset()), Q_SEEK_SET);
        }
        else
            bOk = Refuse(pName, "short read");
    }
    else
        bOk = Refuse(pName, "empty file");
    if (bOwn)
        q_fclose(pFile);
    return bOk;
}

// Load passes a reader over the geometry's own image, which is parsed in place. For other readers
// the remaining bytes are copied into a new image first, since the streams point into the bytes
// they were read from.
qbool geom::Read(qreader& In, const char* pName)
{
    if (m_pImage && In.Data() == m_pImage)
        return ReadImage(In, pName);
    // Bytes from elsewhere: the geometry keeps its own copy for the streams.
    const size_t Rest = In.Remaining();
    Release();
    SetImage(Rest);
    if (Rest)
        std::memcpy(m_pImage, In.Here(), Rest);
    qreader Own(m_pImage, Rest);
    const qbool bOk = ReadImage(Own, pName);
    // The copy was read through a second reader, so the caller's reader is moved on by the same
    // amount. Data following the geometry, such as the collision mesh of rigid_geom, is then read
    // from the right place.
    In.Skip(Own.Offset());
    return bOk;
}

// In must run over m_pImage, because the streams keep pointers to its bytes. Sections are read
// strictly in file order, each count being tested against the bytes left when its section is
// reached. Links between records are left to Validate, which needs them all.
qbool geom::ReadImage(qreader& In, const char* pName)
{
    Release();
    if (!pName)
        pName = "";
    if (!In.Has(GEOM_HEADER_SIZE))
        return Refuse(pName, "file shorter than the header");
    const u32 Version = In.ReadU32();
    if (Version != GEOM_VERSION)
    {
        if (geom_Swap32(Version) == GEOM_VERSION)
            q_DebugMsg("Loading geometry <%s> with wrong endian!\n", pName);
        else
            q_DebugMsg("Loading geometry <%s> with wrong version (%d,%d)!\n", pName, static_cast<s32>(Version),
                       GEOM_VERSION);
        Release();
        return FALSE;
    }
    m_Version = GEOM_VERSION;
    m_HeaderValue = In.ReadU32();
    // The box, the auxiliary records and the vertex streams place what is
    // drawn and culled: a value there that is no number refuses the file.
    const bool bWasRefusing = In.RefusesNonFinite();
    const s32 NonFiniteBefore = In.NonFiniteCount();
    In.RefuseNonFinite();
    f32 Box[6];
    for (f32& f : Box)
        f = In.ReadF32("box");
    In.RefuseNonFinite(bWasRefusing);
    if (In.NonFiniteCount() > NonFiniteBefore)
        return Refuse(pName, qfs("%s at byte %zu is not a finite number", In.NonFiniteField(), In.NonFiniteOffset()));
    m_BBox.Min = vector3(Box[0], Box[1], Box[2]);
    m_BBox.Max = vector3(Box[3], Box[4], Box[5]);
    // The declarators are initialised from left to right, which keeps the reads in file order.
    // Reading the counts as arguments of one function call would not guarantee that.
    const s32 S = In.ReadS32(), M = In.ReadS32(), V = In.ReadS32(), P = In.ReadS32();
    const s32 T = In.ReadS32(), X = In.ReadS32(), A = In.ReadS32(), Q = In.ReadS32();

    if (!geom_CountOk(S, 24, In))
        return Refuse(pName, "sub-mesh count past the data");
    m_SubMeshes.resize(static_cast<size_t>(S));
    for (geom_submesh& Sub : m_SubMeshes)
    {
        In.ReadBytes(Sub.Name, GEOM_SUBMESH_NAME);
        // The file need not end the name with a zero. A name filling all 16 bytes loses its last
        // character here, so that the string searches and comparisons stop inside the array.
        Sub.Name[GEOM_SUBMESH_NAME - 1] = 0;
        Sub.MeshCount = In.ReadS32();
        Sub.FirstMesh = In.ReadS32();
    }
    // The masks are rebuilt before the unnamed case is handled, so the sub-mesh added below has to
    // set its own bit in level 0.
    geom_ClassifyLevels(*this);
    if (S == 0)
    {
        // A file without sub-meshes draws all its meshes at level 0.
        geom_submesh Sub{};
        std::strcpy(Sub.Name, "UNKNOWN");
        Sub.MeshCount = M;
        Sub.FirstMesh = 0;
        m_SubMeshes.push_back(Sub);
        m_LevelMask[0] |= 1;
    }

    if (!geom_CountOk(M, 28, In))
        return Refuse(pName, "mesh count past the data");
    m_Meshes.resize(static_cast<size_t>(M));
    for (geom_mesh& Mesh : m_Meshes)
    {
        Mesh.TriCount = In.ReadS32();
        Mesh.MaterialIndex = In.ReadS32();
        Mesh.PartCount = In.ReadS32();
        Mesh.FirstPart = In.ReadS32();
        // B counts bone ids while D further down counts bytes. Limiting B to 0xFFFF keeps B * 2
        // from overflowing.
        const s32 B = In.ReadS32();
        if (B < 0 || B > 0xFFFF || !geom_ReadU16Array(In, B * 2, Mesh.BoneIds))
            return Refuse(pName, "mesh bone palette past the data");
        const s32 D = In.ReadS32();
        if (!geom_ReadU16Array(In, D, Mesh.Indices))
            return Refuse(pName, "mesh index data past the data or odd");
        Mesh.Stored[0] = In.ReadU32();
        Mesh.Stored[1] = In.ReadU32();
    }

    if (!geom_CountOk(V, 28, In))
        return Refuse(pName, "stream count past the data");
    m_Streams.resize(static_cast<size_t>(V));
    for (geom_stream& Stream : m_Streams)
    {
        Stream.Format = In.ReadU64();
        Stream.Stride = In.ReadS32();
        Stream.Stored[0] = In.ReadU32();
        Stream.Stored[1] = In.ReadU32();
        const s32 N = In.ReadS32();
        Stream.Stored[2] = In.ReadU32();
        if (Stream.Stride < 0 || N < 0 || !In.Has(static_cast<size_t>(N)))
            return Refuse(pName, "stream data past the data");
        // A vertex holds its elements one after the other: a stride narrower
        // than they are would read each vertex's tail from the next one.
        s32 Layout = 0;
        for (s32 Shift = 0; Shift <= 48; Shift += 8)
            Layout += ElementSize(static_cast<u8>(Stream.Format >> Shift));
        if (Stream.Stride > 0 && Layout > Stream.Stride)
            return Refuse(pName, qfs("stream %d's stride %d is narrower than its elements (%d bytes)",
                                     static_cast<s32>(&Stream - m_Streams.data()), Stream.Stride, Layout));
        // The stream refers to the image instead of copying it, and so is valid only until the
        // image is dropped or replaced.
        Stream.Data.p = In.Here();
        Stream.Data.n = static_cast<size_t>(N);
        In.Skip(static_cast<size_t>(N));
    }

    if (!geom_CountOk(P, 48, In))
        return Refuse(pName, "part count past the data");
    m_Parts.resize(static_cast<size_t>(P));
    for (geom_part& Part : m_Parts)
    {
        Part.Primitive = In.ReadS32();
        Part.VertexCount = In.ReadS32();
        Part.FirstIndex = In.ReadS32();
        Part.Stored[0] = In.ReadU32();
        Part.Stored[1] = In.ReadU32();
        Part.IndexCount = In.ReadS32();
        const s32 I = In.ReadS32();
        Part.Stored[2] = In.ReadU32();
        Part.StreamIndex = In.ReadS32();
        Part.Stored[3] = In.ReadU32();
        Part.BoneBase = In.ReadS32();
        if (!geom_ReadU16Array(In, I, Part.Indices))
            return Refuse(pName, "part index data past the data or odd");
    }
    // The fixed fields above are read without a test for each; the reader remembers a failure, and
    // it is asked here once before the materials are read.
    if (In.Failed())
        return Refuse(pName, "records past the data");

    if (!geom_CountOk(T, 4, In))
        return Refuse(pName, "material count past the data");
    // The textures are looked up beside the geometry: "Data\Trees\Oak.rgeom" gives the prefix
    // "Data\Trees\". Both slashes are recognised, and a bare file name gives an empty prefix.
    std::string Prefix(pName);
    const size_t Slash = Prefix.find_last_of("\\/");
    Prefix = Slash == std::string::npos ? std::string() : Prefix.substr(0, Slash) + "\\";
    // Without a running material manager the records are still read, to get past them and to keep
    // their number for the index checks, but their handles stay -1.
    const bool bRegister = g_MaterialMgr.IsInitialised();
    // All handles start at -1 so that a refusal halfway through the list releases just the
    // materials registered up to then.
    m_Materials.assign(static_cast<size_t>(T), -1);
    for (s32 i = 0; i < T; ++i)
    {
        material2 Record;
        const qbool bOk = bRegister ? Record.Load(In, Prefix.c_str(), pName) : Record.Read(In, Prefix.c_str(), pName);
        if (!bOk)
            return Refuse(pName, "bad material record");
        m_Materials[static_cast<size_t>(i)] = bRegister ? Record.m_Handle : -1;
    }

    if (X < 0 || !In.Has(static_cast<size_t>(X)))
        return Refuse(pName, "extra data past the data");
    m_Extra.resize(static_cast<size_t>(X));
    In.ReadBytes(m_Extra.data(), static_cast<size_t>(X));
    if (!geom_CountOk(A, GEOM_AUX_SIZE, In))
        return Refuse(pName, "auxiliary records past the data");
    m_Aux.resize(static_cast<size_t>(A));
    // The same guard as for the box, switched on for the auxiliary records alone and then set back
    // to the caller's choice.
    In.RefuseNonFinite();
    const s32 AuxNonFiniteBefore = In.NonFiniteCount();
    for (geom_aux& Aux : m_Aux)
    {
        Aux.A = In.ReadS32();
        Aux.B = In.ReadS32();
        Aux.P0.x = In.ReadF32("auxiliary point"), Aux.P0.y = In.ReadF32("auxiliary point"),
        Aux.P0.z = In.ReadF32("auxiliary point");
        for (f32& f : Aux.F)
            f = In.ReadF32("auxiliary value");
        Aux.P1.x = In.ReadF32("auxiliary point"), Aux.P1.y = In.ReadF32("auxiliary point"),
        Aux.P1.z = In.ReadF32("auxiliary point");
    }
    In.RefuseNonFinite(bWasRefusing);
    if (In.NonFiniteCount() > AuxNonFiniteBefore)
        return Refuse(pName, qfs("%s at byte %zu is not a finite number", In.NonFiniteField(), In.NonFiniteOffset()));
    if (!geom_CountOk(Q, 4, In))
        return Refuse(pName, "index pairs past the data");
    m_IndexPairs.resize(static_cast<size_t>(Q) * 2);
    for (u16& v : m_IndexPairs)
        v = In.ReadU16();
    if (In.Failed())
        return Refuse(pName, "records past the data");
    return Validate(pName);
}

// Checks the links between records once all are read. The order matters: the part ranges are
// proved before parts are looked up through a mesh, and the parts' stream numbers before the mesh
// indices are compared with a stream. BuildSkin relies on these checks and indexes the arrays
// directly.
qbool geom::Validate(const char* pName)
{
    const s32 M = static_cast<s32>(m_Meshes.size()), P = static_cast<s32>(m_Parts.size());
    for (const geom_submesh& Sub : m_SubMeshes)
        if (Sub.FirstMesh < 0 || Sub.MeshCount < 0 || Sub.FirstMesh > M || Sub.MeshCount > M - Sub.FirstMesh)
            return Refuse(pName, "sub-mesh mesh range outside the meshes");
    for (const geom_mesh& Mesh : m_Meshes)
    {
        if (Mesh.FirstPart < 0 || Mesh.PartCount < 0 || Mesh.FirstPart > P || Mesh.PartCount > P - Mesh.FirstPart)
            return Refuse(pName, "mesh part range outside the parts");
        // A geometry without materials may still carry index 0 in its meshes; GetMaterialHandle
        // then answers -1.
        if (Mesh.MaterialIndex < 0 || Mesh.MaterialIndex >= static_cast<s32>(m_Materials.size()))
            if (!(m_Materials.empty() && Mesh.MaterialIndex == 0))
                return Refuse(pName, "mesh material index outside the materials");
        for (s32 p = Mesh.FirstPart; p < Mesh.FirstPart + Mesh.PartCount; ++p)
        {
            const geom_part& Part = m_Parts[static_cast<size_t>(p)];
            // The signs are settled first because the sum below is made in size_t, where a
            // negative value would become huge.
            if (Part.FirstIndex < 0 || Part.IndexCount < 0)
                return Refuse(pName, "part index range negative");
            // Skinned parts index the mesh's shared data; rigid ones their own.
            if (!Mesh.Indices.empty() && static_cast<size_t>(Part.FirstIndex) + static_cast<size_t>(Part.IndexCount) >
                                             Mesh.Indices.size() && Part.Indices.empty())
                return Refuse(pName, "part index range outside the mesh's indices");
        }
    }
    for (const geom_part& Part : m_Parts)
    {
        if (Part.StreamIndex < 0 || Part.StreamIndex >= static_cast<s32>(m_Streams.size()))
            return Refuse(pName, "part stream index outside the streams");
        const s32 NVerts = m_Streams[static_cast<size_t>(Part.StreamIndex)].GetVertexCount();
        if (Part.VertexCount < 0 || Part.VertexCount > NVerts)
            return Refuse(pName, "part vertex count past its stream");
        if (Part.IndexCount > static_cast<s32>(Part.Indices.size()) && !Part.Indices.empty())
            return Refuse(pName, "part index count past its index data");
        for (u16 Index : Part.Indices)
            if (Index >= NVerts)
                return Refuse(pName, "part index past its stream's vertices");
    }
    for (const geom_mesh& Mesh : m_Meshes)
    {
        // A mesh's shared indices are measured against the stream of its first part, so a mesh
        // without parts has nothing to be measured against and is passed over.
        if (Mesh.PartCount <= 0)
            continue;
        const s32 NVerts = m_Streams[static_cast<size_t>(m_Parts[static_cast<size_t>(Mesh.FirstPart)].StreamIndex)]
                               .GetVertexCount();
        for (u16 Index : Mesh.Indices)
            if (Index >= NVerts)
                return Refuse(pName, "mesh index past its stream's vertices");
    }
    for (size_t i = 0; i < m_IndexPairs.size(); ++i)
        (void)i; // pairs are kept for users, who check them against their own data
    return StreamsFinite(pName);
}

// Every float of every vertex element that is read (positions, normals,
// texture pairs, weights) is a finite number; the first that is not refuses
// the geometry.
qbool geom::StreamsFinite(const char* pName)
{
    static const s32 s_Slots[] = {GEOM_ELEM_POSITION, GEOM_ELEM_TEXCOORD, GEOM_ELEM_NORMAL,
                                  GEOM_ELEM_BONE,     GEOM_ELEM_WEIGHT,   GEOM_ELEM_WEIGHTED};
    for (s32 s = 0; s < static_cast<s32>(m_Streams.size()); ++s)
    {
        const geom_stream& Stream = m_Streams[static_cast<size_t>(s)];
        const u8* pEnd = Stream.Data.data() + Stream.Data.size();
        for (s32 Slot : s_Slots)
        {
            geom_element E;
            // Absent elements and those of integer type, such as bone numbers, are passed over:
            // the test is for floats alone.
            if (!GetElement(Slot, s, E) || !E.bFloat || !E.pFirst || E.Stride <= 0)
                continue;
            // Two texture pairs, for instance, are 2 sets of 2 components, so 4 floats are tested
            // per vertex. The end of the stream's data bounds the inner loop.
            const s32 Floats = E.Sets * E.Components;
            const s32 NVerts = Stream.GetVertexCount();
            for (s32 v = 0; v < NVerts; ++v)
            {
                const u8* p = E.pFirst + static_cast<size_t>(v) * static_cast<size_t>(E.Stride);
                for (s32 k = 0; k < Floats && p + 4 <= pEnd; ++k, p += 4)
                {
                    f32 f;
                    // The stream starts wherever the file placed it, which may not be a multiple
                    // of four, so the float is copied out instead of being read through a float
                    // pointer.
                    std::memcpy(&f, p, 4);
                    if (!std::isfinite(f))
                        return Refuse(pName, qfs("stream %d vertex %d: value %d of its element at slot %d is not a "
                                                 "finite number",
                                                 s, v, k, Slot));
                }
            }
        }
    }
    return TRUE;
}

// Returns the first match when several sub-meshes share a name, and -1 for a null or unknown name.
s32 geom::FindSubMesh(const char* pName) const
{
    if (!pName)
        return -1;
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
        if (!q_stricmp(m_SubMeshes[i].Name, pName))
            return static_cast<s32>(i);
    return -1;
}

// Goes from the mesh to its material index and from there to the handle. The answer is -1 for a
// mesh out of range, an index without a material, or materials read without the manager.
s32 geom::GetMaterialHandle(s32 Mesh) const
{
    if (Mesh < 0 || Mesh >= static_cast<s32>(m_Meshes.size()))
        return -1;
    const s32 Index = m_Meshes[static_cast<size_t>(Mesh)].MaterialIndex;
    return (Index >= 0 && Index < static_cast<s32>(m_Materials.size())) ? m_Materials[static_cast<size_t>(Index)] : -1;
}

// The high four bits of a descriptor are the number of sets, bits 2 and 3 the components less one,
// and the low two bits the component type. 0x1B is 1 set of 3 four-byte values, 12 bytes; 0x27 is
// 2 sets of 2, 16 bytes.
s32 geom::ElementSize(u8 Desc)
{
    if (!Desc)
        return 0;
    static const s32 s_Bytes[4] = {1, 2, 4, 4};
    return (Desc >> 4) * (((Desc >> 2) & 3) + 1) * s_Bytes[Desc & 3];
}

// Finds where an element lies in a vertex. FALSE means the slot is invalid or empty, and Out is
// then unchanged. TRUE does not promise that all vertices are there: pFirst may be null and the
// stride 0, so callers check both and the extent themselves.
qbool geom::GetElement(s32 Shift, s32 Stream, geom_element& Out) const
{
    if (Stream < 0 || Stream >= static_cast<s32>(m_Streams.size()) || Shift < 0 || Shift > 48 || (Shift & 7))
        return FALSE;
    const geom_stream& S = m_Streams[static_cast<size_t>(Stream)];
    const u8 Desc = static_cast<u8>(S.Format >> Shift);
    if (!Desc)
        return FALSE;
    // The elements lie in the vertex in this order, not in the order of their bits. For slot 8 the
    // sizes of slots 0, 24 and 32 are added: with 12, 12 and nothing, it starts at byte 24.
    // Changing the order would misread the vertices.
    static const s32 s_Order[] = {0, 24, 32, 8, 40, 16, 48};
    s32 Offset = 0;
    for (s32 Slot : s_Order)
    {
        if (Slot == Shift)
            break;
        Offset += ElementSize(static_cast<u8>(S.Format >> Slot));
    }
    Out.Stride = S.Stride;
    Out.pFirst = static_cast<size_t>(Offset) < S.Data.size() ? S.Data.data() + Offset : nullptr;
    Out.Sets = Desc >> 4;
    Out.Components = ((Desc >> 2) & 3) + 1;
    static const s32 s_Bytes[4] = {1, 2, 4, 4};
    Out.ComponentBytes = s_Bytes[Desc & 3];
    // Types 2 and 3 are both four bytes wide, but type 3 alone is treated as a float.
    Out.bFloat = (Desc & 3) == 3 ? TRUE : FALSE;
    return TRUE;
}

qbool rigid_geom::Read(qreader& In, const char* pName)
{
    m_Flags = 0;
    m_CollMesh.Clear();
    if (!geom::Read(In, pName))
        return FALSE;
    // The collision mesh follows the geometry directly, so it is read from where geom::Read left
    // the reader. If it fails, the geometry is given up too.
    if (!m_CollMesh.Load(In, pName ? pName : ""))
    {
        Release(); // the collision mesh reader logged why
        return FALSE;
    }
    // Highest is the largest bone id plus one. Ids of 0 alone give 1 and no flag; an id of 3 gives
    // 4 and sets it, even if no other bone is used.
    s32 Highest = 0;
    for (const geom_mesh& Mesh : m_Meshes)
        for (u16 Id : Mesh.BoneIds)
            if (Id + 1 > Highest)
                Highest = Id + 1;
    if (Highest > 1)
        m_Flags |= RIGID_GEOM_SEVERAL_BONES;
    return TRUE;
}

qbool npc_geom::Read(qreader& In, const char* pName)
{
    // The skins are not part of what Release clears, so they are emptied here before reading and
    // again when BuildSkin fails.
    m_bWeighted = FALSE;
    m_Skin.clear();
    if (!geom::Read(In, pName))
        return FALSE;
    if (!BuildSkin(pName ? pName : ""))
    {
        m_Skin.clear();
        Release();
        return FALSE;
    }
    return TRUE;
}

namespace
{
// The least-recently-used bone simulation of the prefetch numbers: least
// recent first, -1 for an empty entry.
struct npc_bone_cache
{
    s32 Bones[NPC_BONE_CACHE];
    void Clear()
    {
        for (s32& b : Bones)
            b = -1;
    }
    // True on a hit.
    bool Touch(s32 Bone)
    {
        for (s32 i = 0; i < NPC_BONE_CACHE; ++i)
            if (Bones[i] == Bone)
            {
                for (s32 k = i; k < NPC_BONE_CACHE - 1; ++k)
                    Bones[k] = Bones[k + 1];
                Bones[NPC_BONE_CACHE - 1] = Bone;
                return true;
            }
        for (s32 k = 0; k < NPC_BONE_CACHE - 1; ++k)
            Bones[k] = Bones[k + 1];
        Bones[NPC_BONE_CACHE - 1] = Bone;
        return false;
    }
};

// An element of a stream, checked to reach Count vertices of at least MinBytes each.
bool npc_ElementOk(const geom_element& E, const geom_stream& S, s32 Count, s32 MinBytes)
{
    if (!E.pFirst || E.Stride <= 0)
        return Count == 0;
    if (E.Sets * E.Components * E.ComponentBytes < MinBytes)
        return false;
    if (Count == 0)
        return true;
    const size_t Offset = static_cast<size_t>(E.pFirst - S.Data.data());
    return Offset + static_cast<size_t>(Count - 1) * static_cast<size_t>(E.Stride) + static_cast<size_t>(MinBytes) <=
           S.Data.size();
}
} // namespace

// Turns the streams into one vertex array per part, with either one bone or up to four weighted
// bones per vertex, then adds the bones to prefetch. It needs a geometry that has passed Validate.
// A refusal empties the geometry, and npc_geom::Read clears the skins.
qbool npc_geom::BuildSkin(const char* pName)
{
    // The weighted marker: stream 0 holds the 0x13 element alone at slot 48,
    // four bytes of data reading 1.
    m_bWeighted = FALSE;
    if (!m_Streams.empty())
    {
        const geom_stream& S0 = m_Streams[0];
        // Bit 48 of the format is bit 16 of its upper half, hence the shift. Comparing both whole
        // halves also demands that the other slots are empty.
        if (static_cast<u32>(S0.Format) == 0 && static_cast<u32>(S0.Format >> 32) == (0x13u << 16) &&
            S0.Data.size() == 4)
        {
            const u32 v = u32(S0.Data[0]) | (u32(S0.Data[1]) << 8) | (u32(S0.Data[2]) << 16) | (u32(S0.Data[3]) << 24);
            m_bWeighted = v == 1 ? TRUE : FALSE;
        }
    }
    // One entry per part under the part's own number. Parts that no mesh uses keep the default
    // entry.
    m_Skin.assign(m_Parts.size(), npc_part_skin());
    const geom_stream* pTable = m_Streams.empty() ? nullptr : &m_Streams.back();
    // The division drops an incomplete record at the end, so an index below Records refers to 36
    // bytes that are all present.
    const s32 Records = pTable ? static_cast<s32>(pTable->Data.size() / NPC_WEIGHT_RECORD) : 0;
    // A weight record holds four bones: a count outside 0..4 is held to that
    // range, with one line naming the first such record.
    s32 BadRecords = 0, FirstBad = -1, FirstBadCount = 0;
    // This pass just finds what to report, giving one log line however many records are bad. The
    // counts are limited later, as each vertex is built.
    for (s32 r = 0; m_bWeighted && r < Records; ++r)
    {
        s32 RecCount;
        std::memcpy(&RecCount, pTable->Data.data() + static_cast<size_t>(r) * NPC_WEIGHT_RECORD, 4);
        if ((RecCount < 0 || RecCount > 4) && BadRecords++ == 0)
        {
            FirstBad = r;
            FirstBadCount = RecCount;
        }
    }
    if (BadRecords)
        q_DebugMsg("geom::Load: %s: weight record %d has count %d, outside 0 to 4; held to that range (%d record%s)\n",
                   pName, FirstBad, FirstBadCount, BadRecords, BadRecords == 1 ? "" : "s");
    for (const geom_mesh& Mesh : m_Meshes)
    {
        if (Mesh.PartCount <= 0)
            continue;
        const s32 Src = m_Parts[static_cast<size_t>(Mesh.FirstPart)].StreamIndex;
        const geom_stream& S = m_Streams[static_cast<size_t>(Src)];
        geom_element EPos{}, ENrm{}, ETex{}, EBone{}, EWeight{};
        const bool bPos = GetElement(GEOM_ELEM_POSITION, Src, EPos) && EPos.bFloat;
        const bool bNrm = GetElement(GEOM_ELEM_NORMAL, Src, ENrm) && ENrm.bFloat;
        const bool bTex = GetElement(GEOM_ELEM_TEXCOORD, Src, ETex) && ETex.bFloat && ETex.Components == 2;
        const bool bBone = GetElement(GEOM_ELEM_BONE, Src, EBone);
        const bool bWeight = GetElement(GEOM_ELEM_WEIGHT, Src, EWeight) && EWeight.ComponentBytes == 4;
        // Texture coordinates that are not pairs of floats are left out, as if the stream had
        // none.
        const s32 n = bTex ? ETex.Sets : 0;
        for (s32 j = 0; j < Mesh.PartCount; ++j)
        {
            const s32 PartIndex = Mesh.FirstPart + j;
            const geom_part& Part = m_Parts[static_cast<size_t>(PartIndex)];
            npc_part_skin& Skin = m_Skin[static_cast<size_t>(PartIndex)];
            const s32 Count = m_Streams[static_cast<size_t>(Part.StreamIndex)].GetVertexCount();
            // Elements are read from the mesh's first stream for the part's own count.
            if (!bPos || !npc_ElementOk(EPos, S, Count, 12))
                return Refuse(pName, "skin positions missing or past their stream");
            if (bNrm && !npc_ElementOk(ENrm, S, Count, 12))
                return Refuse(pName, "skin normals past their stream");
            if (n > 0 && !npc_ElementOk(ETex, S, Count, 8 * n))
                return Refuse(pName, "skin texture pairs past their stream");
            Skin.VertexCount = Count;
            Skin.TexPairs = n;
            auto Read = [&](const geom_element& E, s32 i, void* pOut, size_t Bytes) {
                std::memcpy(pOut, E.pFirst + static_cast<size_t>(i) * static_cast<size_t>(E.Stride), Bytes);
            };
            // The cache starts empty for each part, so a part's prefetch numbers do not depend on
            // the parts before it.
            npc_bone_cache Cache;
            Cache.Clear();
            if (m_bWeighted)
            {
                if (!bWeight || !npc_ElementOk(EWeight, S, Count, 4))
                    return Refuse(pName, "weight-record indices missing or past their stream");
                const s32 Stride = Skin.WeightedStride();
                Skin.Weighted.assign(static_cast<size_t>((Count + 1) * Stride) / 4, 0);
                u8* pBase = reinterpret_cast<u8*>(Skin.Weighted.data());
                for (s32 i = 0; i < Count; ++i)
                {
                    npc_weighted_vertex V{};
                    Read(EPos, i, V.Pos, 12);
                    V.Pos[3] = 1.0f;
                    if (bNrm)
                        Read(ENrm, i, V.Nrm, 12);
                    s32 Index;
                    Read(EWeight, i, &Index, 4);
                    if (Index < 0 || Index >= Records)
                        return Refuse(pName, "weight-record index past the weight table");
                    const u8* pRec = pTable->Data.data() + static_cast<size_t>(Index) * NPC_WEIGHT_RECORD;
                    s32 RecCount;
                    std::memcpy(&RecCount, pRec, 4);
                    // A record is a count at byte 0, four 4-byte bones from byte 4 and four
                    // weights from byte 20. Entries beyond the limited count stay zero.
                    V.Count = RecCount < 0 ? 0 : (RecCount > 4 ? 4 : RecCount);
                    for (s32 k = 0; k < V.Count; ++k)
                    {
                        // The low byte of the stored bone is added to the low byte of the part's
                        // base and the sum is kept in 8 bits: bone 5 with base 30 becomes 35,
                        // while 10 with 250 wraps to 4.
                        V.Bones[k] = static_cast<u8>(pRec[4 + 4 * k] + static_cast<u8>(Part.BoneBase));
                        std::memcpy(&V.Weights[k], pRec + 20 + 4 * k, 4);
                    }
                    u8* pDst = pBase + static_cast<size_t>(i) * Stride;
                    std::memcpy(pDst, &V, sizeof(V));
                    if (n > 0)
                        Read(ETex, i, pDst + 60, static_cast<size_t>(8 * n));
                }
                // A second pass, because each vertex looks ahead at the bones of later ones, which
                // must already be written. The first two bones missing from the cache become its
                // prefetch pair. Touch loads a missing bone, so the same bone is not picked twice.
                for (s32 i = 0; i < Count; ++i)
                {
                    npc_weighted_vertex* pV = reinterpret_cast<npc_weighted_vertex*>(pBase + static_cast<size_t>(i) * Stride);
                    // These values stand when fewer than two misses are found: bones 0 and 1 for
                    // the first vertex, bone 0 twice for the rest.
                    u8 Pre[2] = {0, static_cast<u8>(i == 0 ? 1 : 0)};
                    s32 Found = 0;
                    for (s32 k = i + 1; k <= i + NPC_PREFETCH_AHEAD && k < Count && Found < 2; ++k)
                    {
                        const npc_weighted_vertex* pK =
                            reinterpret_cast<const npc_weighted_vertex*>(pBase + static_cast<size_t>(k) * Stride);
                        for (s32 b = 0; b < pK->Count && Found < 2; ++b)
                            if (!Cache.Touch(pK->Bones[b]))
                                Pre[Found++] = pK->Bones[b];
                    }
                    // The vertex's own bones are touched after the look-ahead and the prefetched
                    // ones last, which leaves the latter as the most recent and so the last to be
                    // dropped.
                    for (s32 b = 0; b < pV->Count; ++b)
                        Cache.Touch(pV->Bones[b]);
                    Cache.Touch(Pre[0]);
                    Cache.Touch(Pre[1]);
                    pV->Prefetch[0] = Pre[0];
                    pV->Prefetch[1] = Pre[1];
                }
            }
            else
            {
                if (bBone && !npc_ElementOk(EBone, S, Count, 1))
                    return Refuse(pName, "skin bone numbers past their stream");
                const s32 Stride = Skin.SingleStride();
                Skin.Single.assign(static_cast<size_t>((Count + 2) * Stride) / 4, 0);
                u8* pBase = reinterpret_cast<u8*>(Skin.Single.data());
                for (s32 i = 0; i < Count; ++i)
                {
                    npc_single_vertex V{};
                    Read(EPos, i, V.Pos, 12);
                    if (bNrm)
                        Read(ENrm, i, V.Nrm, 12);
                    // Without a bone element the vertex stays on bone 0, from the cleared
                    // structure.
                    if (bBone)
                        Read(EBone, i, &V.Bone, 1);
                    u8* pDst = pBase + static_cast<size_t>(i) * Stride;
                    std::memcpy(pDst, &V, sizeof(V));
                    if (n > 0)
                        Read(ETex, i, pDst + 28, static_cast<size_t>(8 * n));
                }
                for (s32 i = 0; i < Count; ++i)
                {
                    auto Bone = [&](s32 k) { return reinterpret_cast<const npc_single_vertex*>(pBase + static_cast<size_t>(k) * Stride)->Bone; };
                    // If no later bone misses, the next vertex's bone is used, and the last vertex
                    // uses its own. For bones 4, 4, 4, 7 and a look-ahead of at least two, the
                    // first vertex gets 4 from the empty cache; the second finds 4 cached and gets
                    // 7.
                    u8 Pre = Bone(std::min(i + 1, Count - 1));
                    for (s32 k = i + 1; k <= i + NPC_PREFETCH_AHEAD && k < Count; ++k)
                        if (!Cache.Touch(Bone(k)))
                        {
                            Pre = Bone(k);
                            break;
                        }
                    Cache.Touch(Bone(i));
                    Cache.Touch(Pre);
                    reinterpret_cast<npc_single_vertex*>(pBase + static_cast<size_t>(i) * Stride)->Prefetch = Pre;
                }
            }
        }
    }
    return TRUE;
}

namespace
{
// Hands the resource manager a finished rigid_geom or null; a geometry that fails to load is
// deleted here. Unload must cast back to the type that Load created, since the pointer travels as
// void.
class rigid_geom_loader : public rsc_loader
{
public:
    rigid_geom_loader() : rsc_loader("RigidGeom", ".rgeom") {}

    void* Load(Q_FILE* pFile, const char* pPath) override
    {
        rigid_geom* pGeom = new rigid_geom;
        if (!pGeom->Load(pFile, pPath))
        {
            delete pGeom;
            return nullptr;
        }
        return pGeom;
    }

    void Unload(void* pData, const char*) override { delete static_cast<rigid_geom*>(pData); }
};

class npc_geom_loader : public rsc_loader
{
public:
    npc_geom_loader() : rsc_loader("NPC", ".npcgeom") {}

    void* Load(Q_FILE* pFile, const char* pPath) override
    {
        npc_geom* pGeom = new npc_geom;
        if (!pGeom->Load(pFile, pPath))
        {
            delete pGeom;
            return nullptr;
        }
        return pGeom;
    }

    void Unload(void* pData, const char*) override
    {
        q_DebugMsg("unloading npc geometry\n");
        delete static_cast<npc_geom*>(pData);
    }
};

// These objects are built during static initialisation, and their constructors pass the type name
// and file extension to the rsc_loader base.
rigid_geom_loader s_RigidGeomLoader;
npc_geom_loader s_NpcGeomLoader;
} // namespace

// Called from the render manager's start-up: the call itself makes a static
// link keep this file's loader records, and the tree's through its accessor.
void geom_LinkLoaders()
{
    if (!treeleaf_GetLoader())
        q_DebugMsg("geom_LinkLoaders: the tree-leaf loader is missing\n");
}

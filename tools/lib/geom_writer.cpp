// Geometry file writer and reader for the data tools and tests.
#include "geom_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Quendle/Auxiliary/MeshUtil/RawMesh.h"
#include "collmesh_writer.h"
#include "q_bitmap.h"

namespace
{
// Bytes go out low first whatever the host's own order, so files are little-endian: 0x12345678 is
// written as 78 56 34 12. gw_U16 keeps the same order, and gw_in reads it back.
void gw_U32(std::vector<uint8_t>& Out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        Out.push_back((uint8_t)(v >> (8 * i)));
}
void gw_U16(std::vector<uint8_t>& Out, uint16_t v)
{
    Out.push_back((uint8_t)v);
    Out.push_back((uint8_t)(v >> 8));
}
// Copies the float's bit pattern with memcpy, since reading it through a cast pointer would break
// the aliasing rules. No rounding or text step is involved, so gw_in::F32 gets back the same bits,
// negative zero included.
void gw_F32(std::vector<uint8_t>& Out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    gw_U32(Out, v);
}
// Writes the elements alone, with no count in front. The caller writes the length first, and its
// unit differs by field: bone ids are counted in elements, index lists in bytes.
void gw_U16s(std::vector<uint8_t>& Out, const std::vector<uint16_t>& v)
{
    for (uint16_t x : v)
        gw_U16(Out, x);
}

// Read cursor over memory it does not own. The first read that does not fit sets bBad, and from
// then on the other reads fail as well, the word reads giving 0. A caller can therefore read a run
// of fields and test bBad once at the end of it.
struct gw_in
{
    const uint8_t* p;
    size_t Size, At = 0;
    bool bBad = false;
    // Compares n with the room left instead of testing At + n, which could wrap for a huge n. This
    // relies on At <= Size, so code that moves At by hand must check the room beforehand.
    bool Has(size_t n) { return !bBad && n <= Size - At; }
    uint32_t U32()
    {
        if (!Has(4))
        {
            bBad = true;
            return 0;
        }
        // Each byte is widened to 32 bits unsigned before its shift; as a promoted int, a top byte
        // of 0x80 or more would be shifted into the sign bit.
        uint32_t v = (uint32_t)p[At] | ((uint32_t)p[At + 1] << 8) | ((uint32_t)p[At + 2] << 16) |
                     ((uint32_t)p[At + 3] << 24);
        At += 4;
        return v;
    }
    int32_t S32() { return (int32_t)U32(); }
    float F32()
    {
        uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // n usually comes straight from the file, so a negative value is refused before the cast to
    // size_t turns it into a huge one. On failure Out is left as it was and At does not move.
    bool Bytes(std::vector<uint8_t>& Out, int32_t n)
    {
        if (n < 0 || !Has((size_t)n))
            return bBad = true, false;
        Out.assign(p + At, p + At + n);
        At += (size_t)n;
        return true;
    }
    // The length is in bytes, not elements: 6 gives three values, while 5 is refused because half
    // an element would remain. The room is checked before the resize, so a wrong length in the
    // file cannot ask for a large allocation.
    bool U16s(std::vector<uint16_t>& Out, int32_t Bytes)
    {
        if (Bytes < 0 || (Bytes & 1) || !Has((size_t)Bytes))
            return bBad = true, false;
        Out.resize((size_t)Bytes / 2);
        for (size_t i = 0; i < Out.size(); i++)
            Out[i] = (uint16_t)(p[At + 2 * i] | (p[At + 2 * i + 1] << 8));
        At += (size_t)Bytes;
        return true;
    }
};
} // namespace

// Packs one element code into each byte of the format. Bytes 0 and 3 are 0x1B, three floats each
// for position and normal; byte 2 holds the number of UV sets in its high half and 7 in its low
// half. One set gives 0x17 there and 0x1B17001B in all, which goes with the 32-byte vertex of
// tool_GeomPushVertex.
uint64_t tool_GeomRigidFormat(int Sets)
{
    return 0x1Bull | (0x1Bull << 24) | ((uint64_t)(((Sets & 15) << 4) | 0x07) << 16);
}

// Writes the sections in the fixed order that tool_GeomRead expects: header, sub-meshes, meshes,
// streams, parts, materials, then the loose data. There are no offsets in the file, so a field
// added or moved here must change in the reader at the same place. Section counts come from the
// vectors, but counts inside records, such as MeshCount or TriCount, are written as the caller set
// them.
std::vector<uint8_t> tool_GeomWrite(const tool_geom& G)
{
    std::vector<uint8_t> Out;
    gw_U32(Out, G.Version);
    gw_U32(Out, G.HeaderValue);
    for (float f : G.BBox)
        gw_F32(Out, f);
    // Eight counts close the 64-byte header: two words, six floats and these come to 8 + 24 + 32
    // bytes.
    gw_U32(Out, (uint32_t)G.SubMeshes.size());
    gw_U32(Out, (uint32_t)G.Meshes.size());
    gw_U32(Out, (uint32_t)G.Streams.size());
    gw_U32(Out, (uint32_t)G.Parts.size());
    gw_U32(Out, (uint32_t)G.Materials.size());
    gw_U32(Out, (uint32_t)G.Extra.size());
    // Aux is counted in 48-byte records and IndexPairs in pairs, yet both are later written whole.
    // Their sizes must be multiples of 48 and 2, or the bytes left over would shift what the
    // reader takes for the collision mesh.
    gw_U32(Out, (uint32_t)(G.Aux.size() / 48));
    gw_U32(Out, (uint32_t)(G.IndexPairs.size() / 2));
    for (const tool_geom_submesh& S : G.SubMeshes)
    {
        char Name[16] = {};
        // RawName wins when present, because it holds the 16 bytes exactly as they were read.
        // Otherwise the name is cut at 16 bytes or padded with zeros.
        const std::string& Src = S.RawName.empty() ? S.Name : S.RawName;
        std::memcpy(Name, Src.data(), Src.size() < 16 ? Src.size() : 16);
        Out.insert(Out.end(), Name, Name + 16);
        gw_U32(Out, (uint32_t)S.MeshCount);
        gw_U32(Out, (uint32_t)S.FirstMesh);
    }
    for (const tool_geom_mesh& M : G.Meshes)
    {
        gw_U32(Out, (uint32_t)M.TriCount);
        gw_U32(Out, (uint32_t)M.MaterialIndex);
        gw_U32(Out, (uint32_t)M.PartCount);
        gw_U32(Out, (uint32_t)M.FirstPart);
        // An element count, unlike the index length below, which is in bytes: three indices are
        // announced as 6.
        gw_U32(Out, (uint32_t)M.BoneIds.size());
        gw_U16s(Out, M.BoneIds);
        gw_U32(Out, (uint32_t)(M.Indices.size() * 2));
        gw_U16s(Out, M.Indices);
        gw_U32(Out, M.Stored[0]);
        gw_U32(Out, M.Stored[1]);
    }
    for (const tool_geom_stream& S : G.Streams)
    {
        // The 64-bit format goes out as two words, low half first; the reader joins them in that
        // order.
        gw_U32(Out, (uint32_t)S.Format);
        gw_U32(Out, (uint32_t)(S.Format >> 32));
        gw_U32(Out, (uint32_t)S.Stride);
        gw_U32(Out, S.Stored[0]);
        gw_U32(Out, S.Stored[1]);
        // The data length sits between the second and third stored words, so the Stored array is
        // not one contiguous run in the file. Parts split theirs in a similar way.
        gw_U32(Out, (uint32_t)S.Data.size());
        gw_U32(Out, S.Stored[2]);
        Out.insert(Out.end(), S.Data.begin(), S.Data.end());
    }
    for (const tool_geom_part& P : G.Parts)
    {
        gw_U32(Out, (uint32_t)P.Primitive);
        gw_U32(Out, (uint32_t)P.VertexCount);
        gw_U32(Out, (uint32_t)P.FirstIndex);
        gw_U32(Out, P.Stored[0]);
        gw_U32(Out, P.Stored[1]);
        gw_U32(Out, (uint32_t)P.IndexCount);
        // IndexCount is the part's own field and is independent of this byte length. A part may
        // carry no indices of its own while IndexCount is above zero, as in tool_GeomSkinned,
        // where the mesh holds the list.
        gw_U32(Out, (uint32_t)(P.Indices.size() * 2));
        gw_U32(Out, P.Stored[2]);
        gw_U32(Out, (uint32_t)P.StreamIndex);
        gw_U32(Out, P.Stored[3]);
        gw_U32(Out, (uint32_t)P.BoneBase);
        gw_U16s(Out, P.Indices);
    }
    for (const tool_material& M : G.Materials)
        tool_MaterialWrite(M, Out);
    Out.insert(Out.end(), G.Extra.begin(), G.Extra.end());
    Out.insert(Out.end(), G.Aux.begin(), G.Aux.end());
    gw_U16s(Out, G.IndexPairs);
    Out.insert(Out.end(), G.CollMesh.begin(), G.CollMesh.end());
    return Out;
}

// Parses the sections in file order with one cursor, checking each count against the data before
// memory is sized by it. G is reset first and filled as it goes, so after a false return it holds
// a partial geometry and Error says where reading stopped.
bool tool_GeomRead(const uint8_t* pData, size_t Size, bool bRigid, tool_geom& G, std::string& Error)
{
    G = tool_geom();
    gw_in In{pData, Size};
    // With 64 bytes present, none of the header reads below can fail, so they need no check of
    // their own.
    if (!In.Has(64))
        return Error = "shorter than the 64-byte header", false;
    G.Version = In.U32();
    G.HeaderValue = In.U32();
    for (float& f : G.BBox)
        f = In.F32();
    int32_t C[8];
    for (int32_t& c : C)
        c = In.S32();
    // The upper limit of 2^24 also keeps the later int products in range: 2^24 x 48 is 805306368,
    // which still fits a signed 32-bit value.
    for (int32_t c : C)
        if (c < 0 || c > (1 << 24))
            return Error = "a count is negative or too large", false;
    // A sub-mesh record has a fixed 24 bytes, 16 of name and two words, so one test covers the
    // whole table. The loop depends on it: it copies the name straight from pData and moves At by
    // hand.
    if (!In.Has((size_t)C[0] * 24))
        return Error = "sub-meshes past the data", false;
    G.SubMeshes.resize((size_t)C[0]);
    for (tool_geom_submesh& S : G.SubMeshes)
    {
        // The 17th byte stays zero, so a name that fills all 16 bytes still ends.
        char Name[17] = {};
        std::memcpy(Name, pData + In.At, 16);
        In.At += 16;
        S.Name = Name;
        // The stored bytes go along when they are more than plain text and
        // zero padding (JSON text would not carry them exactly).
        const bool bPlain = std::all_of(S.Name.begin(), S.Name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
        // Three cases keep the raw bytes: a character outside printable ASCII, a name with no room
        // for a terminator, and something other than zeros after the first zero. An ordinary
        // "body" with 12 zeros leaves RawName empty, and the writer rebuilds the same field from
        // Name.
        if (!bPlain || S.Name.size() == 16 ||
            std::memcmp(Name + S.Name.size(), "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16 - S.Name.size()))
            S.RawName.assign(Name, 16);
        S.MeshCount = In.S32();
        S.FirstMesh = In.S32();
    }
    // Meshes vary in length, so their total size is not known yet. Each takes more than one byte,
    // though, so a count above the file size must be wrong and is refused before any large
    // allocation. Streams and parts get the same test further down.
    G.Meshes.resize((size_t)C[1] <= Size ? (size_t)C[1] : 0);
    if (G.Meshes.size() != (size_t)C[1])
        return Error = "meshes past the data", false;
    for (tool_geom_mesh& M : G.Meshes)
    {
        M.TriCount = In.S32();
        M.MaterialIndex = In.S32();
        M.PartCount = In.S32();
        M.FirstPart = In.S32();
        const int32_t B = In.S32();
        // The order of the tests matters: the index length lies after the bone ids in the file,
        // and the short circuit makes sure it is read only once those have been consumed. B is
        // limited to 0xFFFF before it is doubled.
        if (B < 0 || B > 0xFFFF || !In.U16s(M.BoneIds, B * 2) || !In.U16s(M.Indices, In.S32()))
            return Error = "mesh data past the data", false;
        M.Stored[0] = In.U32();
        M.Stored[1] = In.U32();
    }
    if ((size_t)C[2] > Size || (size_t)C[3] > Size)
        return Error = "streams or parts past the data", false;
    G.Streams.resize((size_t)C[2]);
    for (tool_geom_stream& S : G.Streams)
    {
        const uint64_t Lo = In.U32();
        S.Format = Lo | ((uint64_t)In.U32() << 32);
        S.Stride = In.S32();
        S.Stored[0] = In.U32();
        S.Stored[1] = In.U32();
        // Read before Stored[2] because that is its place in the file, but used only after it,
        // when the cursor stands on the data.
        const int32_t N = In.S32();
        S.Stored[2] = In.U32();
        // Bytes fails after any earlier short read, even for a length of 0, so this one test also
        // covers the words of the record.
        if (!In.Bytes(S.Data, N))
            return Error = "stream data past the data", false;
    }
    G.Parts.resize((size_t)C[3]);
    for (tool_geom_part& P : G.Parts)
    {
        P.Primitive = In.S32();
        P.VertexCount = In.S32();
        P.FirstIndex = In.S32();
        P.Stored[0] = In.U32();
        P.Stored[1] = In.U32();
        P.IndexCount = In.S32();
        const int32_t I = In.S32();
        P.Stored[2] = In.U32();
        P.StreamIndex = In.S32();
        P.Stored[3] = In.U32();
        P.BoneBase = In.S32();
        if (!In.U16s(P.Indices, I))
            return Error = "part index data past the data", false;
    }
    // Catches a short read that no later variable-length read noticed, such as the two stored
    // words of the last mesh when there are no streams or parts. It must come before the
    // materials, which are read through the raw pointer and not through In.
    if (In.bBad)
        return Error = "records past the data", false;
    for (int32_t i = 0; i < C[4]; i++)
    {
        tool_material M;
        size_t Used = 0;
        // A material's length is known only after parsing it, so the reader gets all the remaining
        // bytes and reports in Used how far the cursor has to move.
        if (!tool_MaterialRead(pData + In.At, Size - In.At, M, &Used, Error))
            return Error = "material " + std::to_string(i) + ": " + Error, false;
        In.At += Used;
        G.Materials.push_back(std::move(M));
    }
    // A count of 48-byte records for Aux, and below it a count of pairs for IndexPairs, at 2 x 2
    // bytes a pair.
    if (!In.Bytes(G.Extra, C[5]) || !In.Bytes(G.Aux, C[6] * 48))
        return Error = "extra data past the data", false;
    if (!In.U16s(G.IndexPairs, C[7] * 4))
        return Error = "index pairs past the data", false;
    // The rest: a rigid geometry's collision mesh; bytes the game does not
    // read after a skinned one (kept, so the file builds back whole).
    (void)bRigid;
    G.CollMesh.assign(pData + In.At, pData + Size);
    return true;
}

// Appends one 32-byte vertex: position, normal, then one UV pair. The order and size must match
// tool_GeomRigidFormat(1) and the Stride of 32 that its callers set.
void tool_GeomPushVertex(std::vector<uint8_t>& Data, const float P[3], const float N[3], float U, float V)
{
    std::vector<uint8_t> Tmp;
    for (int i = 0; i < 3; i++)
        gw_F32(Data, P[i]);
    for (int i = 0; i < 3; i++)
        gw_F32(Data, N[i]);
    gw_F32(Data, U);
    gw_F32(Data, V);
}

// A box with default style apart from its texture; the geometry itself comes from tool_GeomSlab.
tool_geom tool_GeomBox(const float Min[3], const float Max[3], const std::string& Texture)
{
    tool_geom_style Style;
    Style.Texture = Texture;
    return tool_GeomSlab(Min, Max, Style);
}

// Appends the streams, parts, meshes and materials of Extra to G and puts all of those meshes
// under one new sub-mesh called Name. The sub-mesh names, collision mesh and other loose data of
// Extra are not taken over. Extra must not be G itself, since a vector cannot insert its own
// range.
void tool_GeomAddSubMesh(tool_geom& G, const tool_geom& Extra, const std::string& Name)
{
    // Taken before anything is appended, since these sizes are the offsets for the new records. If
    // G has 1 stream and 6 parts, stream 0 of Extra becomes 1 and its part 0 becomes 6.
    const int32_t Streams = int32_t(G.Streams.size()), Parts = int32_t(G.Parts.size()),
                  Meshes = int32_t(G.Meshes.size()), Materials = int32_t(G.Materials.size());
    G.Streams.insert(G.Streams.end(), Extra.Streams.begin(), Extra.Streams.end());
    for (tool_geom_part P : Extra.Parts)
    {
        // Only the stream number moves. Vertex indices count within a stream, and the stream was
        // copied whole, so they stay valid.
        P.StreamIndex += Streams;
        G.Parts.push_back(P);
    }
    for (tool_geom_mesh M : Extra.Meshes)
    {
        M.FirstPart += Parts;
        M.MaterialIndex += Materials;
        G.Meshes.push_back(M);
    }
    G.Materials.insert(G.Materials.end(), Extra.Materials.begin(), Extra.Materials.end());
    tool_geom_submesh S;
    S.Name = Name;
    S.FirstMesh = Meshes;
    S.MeshCount = int32_t(Extra.Meshes.size());
    G.SubMeshes.push_back(S);
    for (int i = 0; i < 3; i++)
    {
        // The box is only ever widened, so G must already have a real one; starting values of zero
        // would pull the origin into it.
        G.BBox[i] = std::min(G.BBox[i], Extra.BBox[i]);
        G.BBox[i + 3] = std::max(G.BBox[i + 3], Extra.BBox[i + 3]);
    }
}

namespace
{
// The front of a face, for the device's culling and for collision alike: its
// corners turn so that (c1 - c0) x (c2 - c0) points along the normal.
void gw_Cross(const float A[3], const float B[3], const float C[3], float Out[3])
{
    // Plain cross product of the edges from A to B and from A to C. Its length is twice the
    // triangle's area, so corners on one line give zero.
    const float e1[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const float e2[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
    Out[0] = e1[1] * e2[2] - e1[2] * e2[1];
    Out[1] = e1[2] * e2[0] - e1[0] * e2[2];
    Out[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

// Corners of a face turned for its normal N.
void gw_OrderFace(tool_geom_face& F)
{
    // The first three corners decide for the whole face, so a quad has to be flat and convex. When
    // they lie on one line the product is zero and the order stays as it is.
    float C[3];
    gw_Cross(F.P[0], F.P[1], F.P[2], C);
    if (C[0] * F.N[0] + C[1] * F.N[1] + C[2] * F.N[2] < 0)
    {
        // Reverse the turn, keeping corner 0.
        for (int i = 1, j = F.Count - 1; i < j; i++, j--)
        {
            std::swap(F.P[i], F.P[j]);
            std::swap(F.UV[i], F.UV[j]);
        }
    }
}

// Projects the face along the largest component of its normal and uses the other two coordinates
// as UV, one repeat per Tile units. Since world positions are used, neighbouring faces with the
// same axis continue each other's pattern. Tile must be above zero.
void gw_AutoUV(tool_geom_face& F, float Tile)
{
    int Axis = 0;
    // The strict comparison lets the lower axis win a tie, so a 45 degree slope in x and y is
    // projected along x.
    for (int a = 1; a < 3; a++)
        if (std::fabs(F.N[a]) > std::fabs(F.N[Axis]))
            Axis = a;
    // A face towards x uses z and y, one towards y uses x and z, one towards z uses x and y. V is
    // negated below, so on upright faces the picture's V runs down as y goes up.
    const int U = Axis == 0 ? 2 : 0, V = Axis == 1 ? 2 : 1;
    for (int k = 0; k < F.Count; k++)
    {
        F.UV[k][0] = F.P[k][U] / Tile;
        F.UV[k][1] = -F.P[k][V] / Tile;
    }
}

// Builds one side of a box as a quad: Side picks Min or Max on Axis, and the corners run round the
// other two axes. Inward only flips the normal. The corners are listed in one fixed order that
// suits a normal along +Axis, and gw_OrderFace later reverses them for the other direction.
tool_geom_face gw_AxisFace(const float Min[3], const float Max[3], int Axis, int Side, bool bInward)
{
    tool_geom_face F;
    F.Count = 4;
    // Taking the next two axes cyclically makes A1 x A2 point along +Axis: for y these are z and
    // x.
    const int A1 = (Axis + 1) % 3, A2 = (Axis + 2) % 3;
    F.N[0] = F.N[1] = F.N[2] = 0;
    F.N[Axis] = (Side ? 1.0f : -1.0f) * (bInward ? -1.0f : 1.0f);
    const int Corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; k++)
    {
        F.P[k][Axis] = Side ? Max[Axis] : Min[Axis];
        F.P[k][A1] = Corner[k][0] ? Max[A1] : Min[A1];
        F.P[k][A2] = Corner[k][1] ? Max[A2] : Min[A2];
        F.UV[k][0] = (float)Corner[k][0];
        // V runs against the corner's second coordinate, so the corner at both minimums gets UV
        // (0, 1) and the opposite one (1, 0).
        F.UV[k][1] = (float)(1 - Corner[k][1]);
    }
    return F;
}
} // namespace

// Turns loose faces into a complete rigid geometry with one stream, one mesh, one sub-mesh, one
// material and a collision mesh. Each face has its own vertices, because its flat normal cannot be
// shared, and its own strip part. A box of 6 quads thus gives 24 vertices, 6 parts and 12
// triangles. Faces are copied in the loop since UVs and corner order may be rewritten.
tool_geom tool_GeomFromFaces(const std::vector<tool_geom_face>& Faces, const tool_geom_style& Style)
{
    tool_geom G;
    bool bFirst = true;
    tool_geom_stream S;
    S.Format = tool_GeomRigidFormat(1);
    S.Stride = 32;
    std::vector<float> Tris;
    int Triangles = 0;
    for (tool_geom_face F : Faces)
    {
        // Other corner counts are skipped without an error and leave no trace in the bounds or the
        // parts.
        if (F.Count < 3 || F.Count > 4)
            continue;
        // Must come before the corners are put in order only in the sense that either order works:
        // each UV belongs to its corner and moves with it. A TileSize of zero or less keeps the
        // UVs the face came with.
        if (Style.TileSize > 0)
            gw_AutoUV(F, Style.TileSize);
        gw_OrderFace(F);
        for (int k = 0; k < F.Count; k++)
        {
            for (int a = 0; a < 3; a++)
            {
                if (bFirst || F.P[k][a] < G.BBox[a])
                    G.BBox[a] = F.P[k][a];
                if (bFirst || F.P[k][a] > G.BBox[3 + a])
                    G.BBox[3 + a] = F.P[k][a];
            }
            bFirst = false;
        }
        // Strip order of a quad drawn from polygon order 0 1 2 3: 0 1 3 2.
        const int Strip4[4] = {0, 1, 3, 2}, Strip3[3] = {0, 1, 2};
        // As a strip, 0 1 3 2 draws the triangles 0 1 3 and 1 2 3, both in the polygon's turn
        // since every second strip triangle is taken reversed.
        const int* pStrip = F.Count == 4 ? Strip4 : Strip3;
        // Indices count from the start of the shared stream, so the second quad gets 4 to 7. They
        // are 16 bits wide, which limits all faces together to 65536 vertices.
        const uint16_t Base = (uint16_t)(S.Data.size() / 32);
        tool_geom_part P;
        P.Primitive = 4;
        P.IndexCount = F.Count;
        for (int k = 0; k < F.Count; k++)
        {
            tool_GeomPushVertex(S.Data, F.P[pStrip[k]], F.N, F.UV[pStrip[k]][0], F.UV[pStrip[k]][1]);
            P.Indices.push_back((uint16_t)(Base + k));
        }
        G.Parts.push_back(P);
        // Collision triangles: a fan in the same turn.
        for (int t = 0; t + 2 < F.Count; t++)
        {
            // A quad gives 0 1 2 and 0 2 3. That is the other diagonal than the strip uses, which
            // makes no difference as long as the quad is flat.
            const int Tri[3] = {0, t + 1, t + 2};
            for (int v : Tri)
                Tris.insert(Tris.end(), F.P[v], F.P[v] + 3);
            Triangles++;
        }
    }
    const int32_t Verts = (int32_t)(S.Data.size() / 32);
    // Set at the end because each part states the size of the whole stream, not of its own face,
    // and that is known only now.
    for (tool_geom_part& P : G.Parts)
        P.VertexCount = Verts;
    G.Streams.push_back(S);
    tool_geom_mesh M;
    M.TriCount = Triangles;
    M.PartCount = (int32_t)G.Parts.size();
    M.BoneIds = {0};
    G.Meshes.push_back(M);
    tool_geom_submesh Sub;
    Sub.Name = Style.SubMesh;
    Sub.MeshCount = 1;
    G.SubMeshes.push_back(Sub);
    G.Materials.push_back(tool_GeomMaterial(Style.SubMesh, Style.Texture, Style.bTwoSided));
    G.CollMesh = collmesh_Write(collmesh_RawImage(Tris));
    return G;
}

// Makes a white, opaque material that is visible without further settings. With a texture it also
// selects the textured type and points map 0 at entry 0 of the material's own list; without one
// Type and the maps keep their defaults.
tool_material tool_GeomMaterial(const std::string& Name, const std::string& Texture, bool bTwoSided)
{
    tool_material Mat;
    Mat.Name = Name;
    // An untouched colour package is black with opacity 0: nothing would show.
    Mat.Colour.Values[0] = Mat.Colour.Values[1] = Mat.Colour.Values[2] = 255;
    Mat.Opacity.Values[0] = 255;
    if (bTwoSided)
        Mat.Flags |= 0x01;
    if (!Texture.empty())
    {
        Mat.Type = 1; // the textured pass row
        Mat.Textures.push_back(Texture);
        Mat.Maps[0].CoordSet = 0;
        Mat.Maps[0].TextureIndex = 0;
        Mat.Maps[0].TextureSource = 1; // the material's own texture list
    }
    return Mat;
}

// Appends six quads to Out without clearing it, so several boxes can be gathered into one geometry
// before tool_GeomFromFaces is called.
void tool_GeomBoxFaces(const float Min[3], const float Max[3], bool bInward, std::vector<tool_geom_face>& Out)
{
    for (int Axis = 0; Axis < 3; Axis++)
        for (int Side = 0; Side < 2; Side++)
            Out.push_back(gw_AxisFace(Min, Max, Axis, Side, bInward));
}

// The whole of a box in a given style. With bInward the normals point to the middle, so it is
// seen, and collided with, from inside like a room.
tool_geom tool_GeomSlab(const float Min[3], const float Max[3], const tool_geom_style& Style)
{
    std::vector<tool_geom_face> Faces;
    tool_GeomBoxFaces(Min, Max, Style.bInward, Faces);
    return tool_GeomFromFaces(Faces, Style);
}

// A wedge that rises along +x, built from five faces: bottom, high end, slope and two triangular
// sides. The low end has no height and needs no face. With three quads and two triangles it comes
// to 8 triangles.
tool_geom tool_GeomRamp(const float Min[3], const float Max[3], const tool_geom_style& Style)
{
    const float Flip = Style.bInward ? -1.0f : 1.0f;
    std::vector<tool_geom_face> Faces;
    // Bottom (y = min) and the high end (x = max) as box faces.
    Faces.push_back(gw_AxisFace(Min, Max, 1, 0, Style.bInward));
    Faces.push_back(gw_AxisFace(Min, Max, 0, 1, Style.bInward));
    // The slope from (min x, min y) up to (max x, max y).
    tool_geom_face Slope;
    Slope.Count = 4;
    // The corner order here need not fit the normal, since gw_OrderFace turns the face for
    // whichever sign Flip gives.
    const float P[4][3] = {{Min[0], Min[1], Min[2]}, {Max[0], Max[1], Min[2]}, {Max[0], Max[1], Max[2]},
                           {Min[0], Min[1], Max[2]}};
    const float UV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const float dx = Max[0] - Min[0], dy = Max[1] - Min[1];
    const float Len = std::sqrt(dx * dx + dy * dy);
    // The slope runs along (dx, dy), so (-dy, dx) is perpendicular to it and points up. With dx 4
    // and dy 3 the length is 5 and the normal (-0.6, 0.8, 0). A ramp with neither width nor height
    // gets a vertical normal instead of a division by zero.
    Slope.N[0] = Len > 0 ? -dy / Len * Flip : 0;
    Slope.N[1] = Len > 0 ? dx / Len * Flip : Flip;
    Slope.N[2] = 0;
    std::memcpy(Slope.P, P, sizeof(P));
    std::memcpy(Slope.UV, UV, sizeof(UV));
    Faces.push_back(Slope);
    // The two triangular sides (z = min, z = max).
    for (int Side = 0; Side < 2; Side++)
    {
        tool_geom_face T;
        T.Count = 3;
        const float z = Side ? Max[2] : Min[2];
        const float Q[3][3] = {{Min[0], Min[1], z}, {Max[0], Min[1], z}, {Max[0], Max[1], z}};
        const float QUV[3][2] = {{0, 1}, {1, 1}, {1, 0}};
        // Fills only the first three corners; the Count of 3 keeps the others from being read.
        std::memcpy(T.P, Q, sizeof(Q));
        std::memcpy(T.UV, QUV, sizeof(QUV));
        T.N[0] = T.N[1] = 0;
        T.N[2] = (Side ? 1.0f : -1.0f) * Flip;
        Faces.push_back(T);
    }
    return tool_GeomFromFaces(Faces, Style);
}

namespace
{
// Two lower-case digits a byte, high half first: 0x1B becomes "1b". gw_FromHex accepts just this
// form.
std::string gw_Hex(const std::vector<uint8_t>& B)
{
    static const char s_Digits[] = "0123456789abcdef";
    std::string S;
    S.reserve(B.size() * 2);
    for (uint8_t b : B)
        S += s_Digits[b >> 4], S += s_Digits[b & 15];
    return S;
}

// Refuses anything but a string of even length in digits and lower-case a to f; "1B" fails where
// "1b" gives 0x1B. B may be partly overwritten when it returns false, so callers give up the whole
// read.
bool gw_FromHex(const nlohmann::ordered_json& J, std::vector<uint8_t>& B)
{
    if (!J.is_string())
        return false;
    const std::string& S = J.get_ref<const std::string&>();
    if (S.size() & 1)
        return false;
    B.resize(S.size() / 2);
    for (size_t i = 0; i < B.size(); i++)
    {
        int v = 0;
        for (int k = 0; k < 2; k++)
        {
            const char c = S[2 * i + k];
            const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        B[i] = (uint8_t)v;
    }
    return true;
}

// An absent key is success and leaves Out at its default; a value of the wrong type is failure. On
// something that is not an object contains() is false, so every field would seem merely absent,
// which is why callers test is_object() first.
template <class T> bool gw_Get(const nlohmann::ordered_json& J, const char* pKey, T& Out)
{
    if (!J.contains(pKey))
        return true; // absent: default
    try
    {
        // get() throws on a type mismatch, and the exception is turned into a false return so that
        // the caller can name the bad record.
        Out = J.at(pKey).get<T>();
        return true;
    }
    catch (const nlohmann::json::exception&)
    {
        return false;
    }
}
} // namespace

// Writes every field the file holds, the stored words included, so that tool_GeomFromJson and
// tool_GeomWrite can rebuild it. Binary blocks become hex text. Each list is set to an empty array
// first, so a geometry without entries still shows the key.
nlohmann::ordered_json tool_GeomToJson(const tool_geom& G, bool bRigid)
{
    nlohmann::ordered_json J;
    J["kind"] = bRigid ? "rigid" : "npc";
    J["version"] = G.Version;
    J["header_value"] = G.HeaderValue;
    J["bbox"] = std::vector<float>(G.BBox, G.BBox + 6);
    J["submeshes"] = nlohmann::ordered_json::array();
    for (const tool_geom_submesh& S : G.SubMeshes)
    {
        nlohmann::ordered_json E;
        E["name"] = S.Name;
        // Present only for names that text cannot carry exactly; Name is still written beside it
        // for reading.
        if (!S.RawName.empty())
            E["raw_name"] = gw_Hex(std::vector<uint8_t>(S.RawName.begin(), S.RawName.end()));
        E["mesh_count"] = S.MeshCount;
        E["first_mesh"] = S.FirstMesh;
        J["submeshes"].push_back(E);
    }
    J["meshes"] = nlohmann::ordered_json::array();
    for (const tool_geom_mesh& M : G.Meshes)
        J["meshes"].push_back({{"tri_count", M.TriCount},
                               {"material", M.MaterialIndex},
                               {"part_count", M.PartCount},
                               {"first_part", M.FirstPart},
                               {"bones", M.BoneIds},
                               {"indices", M.Indices},
                               {"stored", std::vector<uint32_t>(M.Stored, M.Stored + 2)}});
    J["streams"] = nlohmann::ordered_json::array();
    for (const tool_geom_stream& S : G.Streams)
        J["streams"].push_back({{"format", S.Format},
                                {"stride", S.Stride},
                                {"stored", std::vector<uint32_t>(S.Stored, S.Stored + 3)},
                                {"data", gw_Hex(S.Data)}});
    J["parts"] = nlohmann::ordered_json::array();
    for (const tool_geom_part& P : G.Parts)
        J["parts"].push_back({{"primitive", P.Primitive},
                              {"vertex_count", P.VertexCount},
                              {"first_index", P.FirstIndex},
                              {"index_count", P.IndexCount},
                              {"stream", P.StreamIndex},
                              {"bone_base", P.BoneBase},
                              {"stored", std::vector<uint32_t>(P.Stored, P.Stored + 4)},
                              {"indices", P.Indices}});
    J["materials"] = nlohmann::ordered_json::array();
    for (const tool_material& M : G.Materials)
        J["materials"].push_back(tool_MaterialToJson(M));
    J["extra"] = gw_Hex(G.Extra);
    J["aux"] = gw_Hex(G.Aux);
    J["index_pairs"] = G.IndexPairs;
    // The same bytes under two keys: a rigid geometry's collision mesh, or what follows the
    // records of a skinned one. The tail is left out when there is none.
    if (bRigid)
        J["collmesh"] = gw_Hex(G.CollMesh);
    else if (!G.CollMesh.empty())
        J["tail"] = gw_Hex(G.CollMesh);
    return J;
}

// Missing fields take the defaults of the structures, so a short hand-written file is enough, but
// a field that is present with the wrong type ends the read. Counts and indices are not compared
// with the lists they refer to. After a failure G holds what was read up to then.
bool tool_GeomFromJson(const nlohmann::ordered_json& J, tool_geom& G, std::string& Error)
{
    G = tool_geom();
    if (!J.is_object())
        return Error = "not an object", false;
    std::vector<float> Box;
    if (!gw_Get(J, "version", G.Version) || !gw_Get(J, "header_value", G.HeaderValue) || !gw_Get(J, "bbox", Box))
        return Error = "bad header fields", false;
    for (size_t i = 0; i < 6 && i < Box.size(); i++)
        G.BBox[i] = Box[i];
    // Returns a reference, so the fallback has to be static to outlive the call. A key that is
    // missing or not an array counts as an empty list, not as an error.
    auto Arr = [&](const char* pKey) -> const nlohmann::ordered_json& {
        static const nlohmann::ordered_json s_Empty = nlohmann::ordered_json::array();
        return J.contains(pKey) && J.at(pKey).is_array() ? J.at(pKey) : s_Empty;
    };
    for (const auto& E : Arr("submeshes"))
    {
        tool_geom_submesh S;
        std::vector<uint8_t> Raw;
        if (!E.is_object() || !gw_Get(E, "name", S.Name) || !gw_Get(E, "mesh_count", S.MeshCount) ||
            !gw_Get(E, "first_mesh", S.FirstMesh))
            return Error = "bad sub-mesh", false;
        // contains() comes first because operator[] on a const object must not be given a missing
        // key. The length must be 16 since the writer copies that field whole.
        if (E.contains("raw_name"))
        {
            if (!gw_FromHex(E["raw_name"], Raw) || Raw.size() != 16)
                return Error = "raw_name: 16 bytes in hex", false;
            S.RawName.assign(Raw.begin(), Raw.end());
        }
        G.SubMeshes.push_back(S);
    }
    for (const auto& E : Arr("meshes"))
    {
        tool_geom_mesh M;
        std::vector<uint32_t> St;
        if (!E.is_object() || !gw_Get(E, "tri_count", M.TriCount) || !gw_Get(E, "material", M.MaterialIndex) ||
            !gw_Get(E, "part_count", M.PartCount) || !gw_Get(E, "first_part", M.FirstPart) ||
            !gw_Get(E, "bones", M.BoneIds) || !gw_Get(E, "indices", M.Indices) || !gw_Get(E, "stored", St))
            return Error = "bad mesh", false;
        // Fewer stored words than the structure has leave the rest at their defaults, and surplus
        // ones are ignored. Streams and parts do the same with 3 and 4.
        for (size_t i = 0; i < 2 && i < St.size(); i++)
            M.Stored[i] = St[i];
        G.Meshes.push_back(M);
    }
    for (const auto& E : Arr("streams"))
    {
        tool_geom_stream S;
        std::vector<uint32_t> St;
        // Unlike the other fields, data is required: a stream without it is refused instead of
        // becoming an empty one.
        if (!E.is_object() || !gw_Get(E, "format", S.Format) || !gw_Get(E, "stride", S.Stride) ||
            !gw_Get(E, "stored", St) || !E.contains("data") || !gw_FromHex(E["data"], S.Data))
            return Error = "bad stream", false;
        for (size_t i = 0; i < 3 && i < St.size(); i++)
            S.Stored[i] = St[i];
        G.Streams.push_back(S);
    }
    for (const auto& E : Arr("parts"))
    {
        tool_geom_part P;
        std::vector<uint32_t> St;
        if (!E.is_object() || !gw_Get(E, "primitive", P.Primitive) || !gw_Get(E, "vertex_count", P.VertexCount) ||
            !gw_Get(E, "first_index", P.FirstIndex) || !gw_Get(E, "index_count", P.IndexCount) ||
            !gw_Get(E, "stream", P.StreamIndex) || !gw_Get(E, "bone_base", P.BoneBase) || !gw_Get(E, "stored", St) ||
            !gw_Get(E, "indices", P.Indices))
            return Error = "bad part", false;
        for (size_t i = 0; i < 4 && i < St.size(); i++)
            P.Stored[i] = St[i];
        G.Parts.push_back(P);
    }
    for (const auto& E : Arr("materials"))
    {
        tool_material M;
        if (!tool_MaterialFromJson(E, M, Error))
            return Error = "material: " + Error, false;
        G.Materials.push_back(std::move(M));
    }
    // Aux must be whole 48-byte records and index_pairs an even number of values, because the
    // writer derives its counts by dividing. collmesh and tail fill the same field, so if both are
    // given the tail, read last, stays.
    if ((J.contains("extra") && !gw_FromHex(J["extra"], G.Extra)) ||
        (J.contains("aux") && (!gw_FromHex(J["aux"], G.Aux) || G.Aux.size() % 48)) ||
        !gw_Get(J, "index_pairs", G.IndexPairs) || (G.IndexPairs.size() & 1) ||
        (J.contains("collmesh") && !gw_FromHex(J["collmesh"], G.CollMesh)) ||
        (J.contains("tail") && !gw_FromHex(J["tail"], G.CollMesh)))
        return Error = "bad extra, aux, index_pairs, collmesh or tail", false;
    return true;
}

// Writes a tree in the field order of tool_TreeRead; the words in Unused are put back at their
// places so the file keeps its layout.
std::vector<uint8_t> tool_TreeWrite(const tool_tree& T)
{
    std::vector<uint8_t> Out;
    gw_U32(Out, T.Unused[0]);
    // A StoredCount of zero or more is written as it stands, even if it differs from the
    // positions. A negative one means derive it: 12 floats give 4.
    gw_U32(Out, T.StoredCount >= 0 ? (uint32_t)T.StoredCount : (uint32_t)(T.Positions.size() / 3));
    gw_U32(Out, T.Unused[1]);
    for (const auto& C : T.Corners)
        for (float f : C)
            gw_F32(Out, f);
    for (const auto& UV : T.UVs)
        for (float f : UV)
            gw_F32(Out, f);
    gw_U32(Out, T.Unused[2]);
    for (float f : T.BBox)
        gw_F32(Out, f);
    gw_U32(Out, T.Unused[3]);
    gw_U32(Out, T.Unused[4]);
    gw_U32(Out, T.Unused[5]);
    for (float f : T.Positions)
        gw_F32(Out, f);
    gw_U32(Out, T.Unused[6]);
    tool_MaterialWrite(T.Material, Out);
    gw_U32(Out, T.Unused[7]);
    Out.insert(Out.end(), T.Tail.begin(), T.Tail.end());
    return Out;
}

// Reads the fixed front part, the leaf positions, the material and a last word, and keeps any
// bytes after that in Tail. The front part is read without checks between fields because gw_in
// remembers a failure until the test that follows.
bool tool_TreeRead(const uint8_t* pData, size_t Size, tool_tree& T, std::string& Error)
{
    T = tool_tree();
    gw_in In{pData, Size};
    T.Unused[0] = In.U32();
    const int32_t N = In.S32();
    T.Unused[1] = In.U32();
    for (auto& C : T.Corners)
        for (float& f : C)
            f = In.F32();
    for (auto& UV : T.UVs)
        for (float& f : UV)
            f = In.F32();
    T.Unused[2] = In.U32();
    for (float& f : T.BBox)
        f = In.F32();
    T.Unused[3] = In.U32();
    T.Unused[4] = In.U32();
    T.Unused[5] = In.U32();
    if (In.bBad)
        return Error = "file shorter than the header", false;
    // Twelve bytes a position, tested before the resize. The sign is tested first, as a negative N
    // cast to size_t would be huge.
    if (N < 0 || !In.Has((size_t)N * 12))
        return Error = "leaf count " + std::to_string(N) + " past the data", false;
    T.Positions.resize((size_t)N * 3);
    for (float& f : T.Positions)
        f = In.F32();
    // The count now equals the number of positions, so the writer may derive it again, also after
    // positions were added or removed.
    T.StoredCount = -1;
    T.Unused[6] = In.U32();
    if (In.bBad)
        return Error = "positions past the data", false;
    size_t Used = 0;
    if (!tool_MaterialRead(pData + In.At, Size - In.At, T.Material, &Used, Error))
        return Error = "material: " + Error, false;
    In.At += Used;
    T.Unused[7] = In.U32();
    if (In.bBad)
        return Error = "last word past the data", false;
    T.Tail.assign(pData + In.At, pData + Size);
    return true;
}

// The leaf count has no key of its own, since it follows from the length of positions.
nlohmann::ordered_json tool_TreeToJson(const tool_tree& T)
{
    nlohmann::ordered_json J;
    J["unused"] = std::vector<uint32_t>(T.Unused, T.Unused + 8);
    nlohmann::ordered_json C = nlohmann::ordered_json::array(), U = nlohmann::ordered_json::array();
    for (const auto& c : T.Corners)
        C.push_back(std::vector<float>(c, c + 3));
    for (const auto& uv : T.UVs)
        U.push_back(std::vector<float>(uv, uv + 2));
    J["corners"] = C;
    J["uvs"] = U;
    J["box"] = std::vector<float>(T.BBox, T.BBox + 6);
    J["positions"] = T.Positions;
    J["material"] = tool_MaterialToJson(T.Material);
    if (!T.Tail.empty())
        J["tail"] = gw_Hex(T.Tail);
    return J;
}

// Reads into vectors first, so that the lengths can be checked before anything is copied into the
// fixed arrays of T. Shorter lists are allowed and leave the remaining entries at their defaults.
bool tool_TreeFromJson(const nlohmann::ordered_json& J, tool_tree& T, std::string& Error)
{
    T = tool_tree();
    if (!J.is_object())
        return Error = "not an object", false;
    std::vector<uint32_t> Unused;
    std::vector<std::vector<float>> C, U;
    std::vector<float> Box;
    if (!gw_Get(J, "unused", Unused) || !gw_Get(J, "corners", C) || !gw_Get(J, "uvs", U) || !gw_Get(J, "box", Box) ||
        !gw_Get(J, "positions", T.Positions))
        return Error = "bad tree fields", false;
    // These limits are the sizes the copy loops below rely on. Inside one corner or UV, surplus
    // numbers are ignored instead.
    if (Unused.size() > 8 || C.size() > 5 || U.size() > 5 || Box.size() > 6 || T.Positions.size() % 3)
        return Error = "too many values (unused 8, corners 5, uvs 5, box 6, positions in threes)", false;
    for (size_t i = 0; i < Unused.size(); i++)
        T.Unused[i] = Unused[i];
    for (size_t i = 0; i < C.size(); i++)
        for (size_t k = 0; k < 3 && k < C[i].size(); k++)
            T.Corners[i][k] = C[i][k];
    for (size_t i = 0; i < U.size(); i++)
        for (size_t k = 0; k < 2 && k < U[i].size(); k++)
            T.UVs[i][k] = U[i][k];
    for (size_t i = 0; i < Box.size(); i++)
        T.BBox[i] = Box[i];
    if (J.contains("material") && !tool_MaterialFromJson(J["material"], T.Material, Error))
        return Error = "material: " + Error, false;
    if (J.contains("tail") && !gw_FromHex(J["tail"], T.Tail))
        return Error = "bad tail", false;
    return true;
}

// Builds a one-part skinned geometry in one of two layouts. Weighted: a marker stream, the
// vertices with a row number each, and a table of bones and weights. Otherwise: one vertex stream
// with a single bone byte a vertex. Triangles is a plain list with three indices a triangle, and
// no collision mesh is made.
tool_geom tool_GeomSkinned(const std::vector<tool_skin_vertex>& Verts, const std::vector<uint16_t>& Triangles,
                           bool bWeighted, const std::string& Texture, int BoneBase)
{
    tool_geom G;
    bool bFirst = true;
    for (const tool_skin_vertex& V : Verts)
    {
        for (int a = 0; a < 3; a++)
        {
            if (bFirst || V.P[a] < G.BBox[a])
                G.BBox[a] = V.P[a];
            if (bFirst || V.P[a] > G.BBox[3 + a])
                G.BBox[3 + a] = V.P[a];
        }
        bFirst = false;
    }
    // Element bytes: float x3 (0x1B), float x2 (0x17), i32 (0x12), byte (0x10).
    const uint64_t Pos = 0x1B, Nrm = 0x1Bull << 24, Tex = 0x17ull << 16;
    tool_geom_stream S;
    int VertexStream = 0;
    if (bWeighted)
    {
        tool_geom_stream Marker;
        Marker.Format = 0x13ull << 48;
        Marker.Stride = 4;
        // One word of data, matching the Stride of 4. The marker takes stream 0, so the vertices
        // move to stream 1 and the part must name that one.
        gw_U32(Marker.Data, 1);
        G.Streams.push_back(Marker);
        VertexStream = 1;
        S.Format = Pos | Nrm | (0x12ull << 40) | Tex;
        // 12 bytes position, 12 normal, 4 row number and 8 UV make 36; with a one-byte bone in
        // place of the row number it is 33.
        S.Stride = 36;
    }
    else
    {
        S.Format = Pos | Nrm | (0x10ull << 32) | Tex;
        S.Stride = 33;
    }
    tool_geom_stream Table;
    Table.Format = 0;
    // A row is one count, four bones and four weights, nine words or 36 bytes.
    Table.Stride = 36;
    for (size_t i = 0; i < Verts.size(); i++)
    {
        const tool_skin_vertex& V = Verts[i];
        for (float f : V.P)
            gw_F32(S.Data, f);
        for (float f : V.N)
            gw_F32(S.Data, f);
        if (bWeighted)
            gw_U32(S.Data, (uint32_t)i);
        else
            S.Data.push_back((uint8_t)V.Bones[0]);
        // UV follows the bone field in the data although its format byte is a lower one; the bytes
        // of the format do not give the order in memory.
        gw_F32(S.Data, V.UV[0]);
        gw_F32(S.Data, V.UV[1]);
        gw_U32(Table.Data, (uint32_t)V.Count);
        for (int k = 0; k < 4; k++)
            gw_U32(Table.Data, (uint32_t)V.Bones[k]);
        for (int k = 0; k < 4; k++)
            gw_F32(Table.Data, V.Weights[k]);
    }
    G.Streams.push_back(S);
    // The table is filled in both cases but belongs to the file only when vertices refer to it.
    if (bWeighted)
        G.Streams.push_back(Table);
    tool_geom_part P;
    P.Primitive = 3;
    P.VertexCount = (int32_t)Verts.size();
    P.IndexCount = (int32_t)Triangles.size();
    P.StreamIndex = VertexStream;
    P.BoneBase = BoneBase;
    G.Parts.push_back(P);
    tool_geom_mesh M;
    M.TriCount = (int32_t)(Triangles.size() / 3);
    M.PartCount = 1;
    // The indices lie in the mesh here, not in the part as for the rigid geometries above.
    M.Indices = Triangles;
    int Highest = 0;
    // Looks only at the bones a vertex uses, and at no more than the four slots it has.
    for (const tool_skin_vertex& V : Verts)
        for (int k = 0; k < V.Count && k < 4; k++)
            Highest = std::max(Highest, V.Bones[k]);
    // Lists every bone from 0 to the highest used, gaps included, so a bone number is also its
    // place in the list: a highest of 3 gives 0 1 2 3. Bone 0 is there even without vertices.
    for (int b = 0; b <= Highest; b++)
        M.BoneIds.push_back((uint16_t)b);
    G.Meshes.push_back(M);
    tool_geom_submesh Sub;
    Sub.Name = "body";
    Sub.MeshCount = 1;
    G.SubMeshes.push_back(Sub);
    G.Materials.push_back(tool_GeomMaterial("body", Texture));
    return G;
}

// Converts a raw mesh to a rigid geometry. All vertices go into one stream shared by every part;
// each pair of sub-mesh and material that has triangles becomes one mesh with one strip part. The
// collision mesh takes the same triangles with their corners in facet order.
bool tool_GeomFromRawMesh(const raw_mesh& Mesh, tool_geom& G, std::string& Error)
{
    G = tool_geom();
    // Indices are 16 bits wide, and every vertex must be reachable by one.
    if (Mesh.NVertices <= 0 || Mesh.NVertices > 65535)
        return Error = "the mesh has " + std::to_string(Mesh.NVertices) + " vertices (1 to 65535 fit)", false;
    tool_geom_stream S;
    S.Format = tool_GeomRigidFormat(1);
    S.Stride = 32;
    for (int v = 0; v < Mesh.NVertices; v++)
    {
        const raw_mesh::vertex& V = Mesh.Vertices[v];
        const float P[3] = {V.Pos.x, V.Pos.y, V.Pos.z};
        // Stands in for a vertex without normals: straight up. Missing UVs become 0, 0 in the same
        // way, as the format has a fixed place for both.
        float N[3] = {0, 1, 0};
        if (V.nNormals > 0)
            N[0] = V.Normal[0].x, N[1] = V.Normal[0].y, N[2] = V.Normal[0].z;
        const float U = V.nUVSets > 0 ? V.UV[0].x : 0.0f, W = V.nUVSets > 0 ? V.UV[0].y : 0.0f;
        tool_GeomPushVertex(S.Data, P, N, U, W);
        for (int a = 0; a < 3; a++)
        {
            if (v == 0 || P[a] < G.BBox[a])
                G.BBox[a] = P[a];
            if (v == 0 || P[a] > G.BBox[3 + a])
                G.BBox[3 + a] = P[a];
        }
    }
    G.Streams.push_back(S);
    // A mesh without sub-meshes or materials is treated as having one of each; the facet test
    // below then ignores the field concerned, so all facets pass it.
    const int NMeshes = Mesh.NMeshes > 0 ? Mesh.NMeshes : 1;
    const int NMaterials = Mesh.NMaterials > 0 ? Mesh.NMaterials : 1;
    std::vector<float> Tris;
    for (int m = 0; m < NMeshes; m++)
    {
        tool_geom_submesh Sub;
        // Cut to 15 characters so that the 16-byte name field keeps a terminating zero.
        Sub.Name = Mesh.NMeshes > 0 ? std::string(Mesh.Meshes[m].Name).substr(0, 15) : "mesh";
        Sub.FirstMesh = (int32_t)G.Meshes.size();
        for (int Mat = 0; Mat < NMaterials; Mat++)
        {
            // Triangles of this sub-mesh and material, fanned from each facet.
            std::vector<uint16_t> List;
            for (int f = 0; f < Mesh.NFacets; f++)
            {
                const raw_mesh::facet& F = Mesh.Facets[f];
                if ((Mesh.NMeshes > 0 && F.iMesh != m) || (Mesh.NMaterials > 0 && F.iMaterial != Mat))
                    continue;
                if (F.nVerts < 3 || F.nVerts > RAWMESH_MAX_FACET_VERTS)
                    return Error = "facet " + std::to_string(f) + " has " + std::to_string(F.nVerts) + " corners",
                           false;
                // Checked before the fan below uses the numbers to index Vertices.
                for (int k = 0; k < F.nVerts; k++)
                    if (F.iVertex[k] < 0 || F.iVertex[k] >= Mesh.NVertices)
                        return Error = "facet " + std::to_string(f) + " names a vertex out of range", false;
                // A facet of five corners gives 0 1 2, 0 2 3 and 0 3 4, in the facet's own turn.
                for (int k = 1; k + 1 < F.nVerts; k++)
                {
                    const int T[3] = {F.iVertex[0], F.iVertex[k], F.iVertex[k + 1]};
                    for (int v : T)
                    {
                        List.push_back((uint16_t)v);
                        const vector3& P = Mesh.Vertices[v].Pos;
                        Tris.insert(Tris.end(), {P.x, P.y, P.z});
                    }
                }
            }
            if (List.empty())
                continue;
            // One strip: triangles joined by repeated indices, each starting at an even place.
            tool_geom_part P;
            P.Primitive = 4;
            P.VertexCount = Mesh.NVertices;
            for (size_t t = 0; t < List.size(); t += 3)
            {
                if (!P.Indices.empty())
                {
                    // Repeating the last index and the next first one makes triangles without area
                    // that draw nothing. Every second strip triangle is taken reversed, so a real
                    // one must start at an even place to keep its turn. Two triangles a b c and d
                    // e f become a b c c d d d e f: after the joint there are 5 indices, a third d
                    // makes it 6, and d e f starts there.
                    P.Indices.push_back(P.Indices.back());
                    P.Indices.push_back(List[t]);
                    if (P.Indices.size() & 1)
                        P.Indices.push_back(List[t]);
                }
                P.Indices.insert(P.Indices.end(), {List[t], List[t + 1], List[t + 2]});
            }
            P.IndexCount = (int32_t)P.Indices.size();
            tool_geom_mesh GM;
            GM.MaterialIndex = Mat;
            GM.TriCount = (int32_t)(List.size() / 3);
            GM.PartCount = 1;
            GM.FirstPart = (int32_t)G.Parts.size();
            GM.BoneIds = {0};
            G.Parts.push_back(P);
            G.Meshes.push_back(GM);
        }
        // The number of materials that had triangles in this sub-mesh, which may be 0; meshes of a
        // sub-mesh are contiguous because they are appended in this loop.
        Sub.MeshCount = (int32_t)G.Meshes.size() - Sub.FirstMesh;
        G.SubMeshes.push_back(Sub);
    }
    // One material for each source material, used or not, so that the MaterialIndex values set
    // above stay correct.
    for (int Mat = 0; Mat < NMaterials; Mat++)
    {
        tool_material M;
        M.Name = Mesh.NMaterials > 0 ? Mesh.Materials[Mat].Name : "default";
        M.Colour.Values[0] = M.Colour.Values[1] = M.Colour.Values[2] = 255;
        M.Opacity.Values[0] = 255;
        if (Mesh.NMaterials > 0)
        {
            const raw_mesh::material& R = Mesh.Materials[Mat];
            if (R.bDoubleSide)
                M.Flags |= 0x01;
            // Takes the first stage that has a valid texture and ignores the ones after it.
            for (int st = 0; st < R.nTexMaterials && st < RAWMESH_MAX_STAGES; st++)
            {
                const int t = R.Stage[st].iTexture;
                if (R.Stage[st].ChanelType != RAWMESH_CHANEL_TEXTURE || t < 0 || t >= Mesh.NTextures)
                    continue;
                std::string Name = Mesh.Textures[t].FileName;
                // The folder is removed before the extension is looked for, so a dot in a folder
                // name does no harm: "a.b/wood.tga" and "a.b/wood" both become "wood.qbmp".
                const size_t Slash = Name.find_last_of("\\/");
                if (Slash != std::string::npos)
                    Name = Name.substr(Slash + 1);
                const size_t Dot = Name.find_last_of('.');
                Name = (Dot == std::string::npos ? Name : Name.substr(0, Dot)) + ".qbmp";
                M.Type = 1;
                M.Textures.push_back(Name);
                M.Maps[0].CoordSet = 0;
                M.Maps[0].TextureIndex = 0;
                M.Maps[0].TextureSource = 1;
                break;
            }
        }
        G.Materials.push_back(M);
    }
    G.CollMesh = collmesh_Write(collmesh_RawImage(Tris));
    return true;
}

// Colours a pixel by whether its cell column and row add up to an even or odd number; the cell at
// the top left has colour A.
std::vector<uint32_t> tool_TextureChecker(int W, int H, int Cells, uint32_t A, uint32_t B)
{
    std::vector<uint32_t> Px((size_t)W * (size_t)H);
    if (Cells < 1)
        Cells = 1;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            Px[(size_t)y * W + x] = (((x * Cells / W) + (y * Cells / H)) & 1) ? B : A;
    return Px;
}

// Blends each of the four bytes of a pixel on its own, alpha included, from the first row to the
// last.
std::vector<uint32_t> tool_TextureGradient(int W, int H, uint32_t Top, uint32_t Bottom)
{
    std::vector<uint32_t> Px((size_t)W * (size_t)H);
    for (int y = 0; y < H; y++)
    {
        uint32_t C = 0;
        for (int s = 0; s < 32; s += 8)
        {
            const int a = (int)((Top >> s) & 0xFF), b = (int)((Bottom >> s) & 0xFF);
            // Dividing by H - 1 makes the last row exactly Bottom; a single row would divide by
            // zero and takes Top. From 0 to 255 over 3 rows the values are 0, 127 and 255.
            const int v = H > 1 ? a + (b - a) * y / (H - 1) : a;
            C |= (uint32_t)v << s;
        }
        for (int x = 0; x < W; x++)
            Px[(size_t)y * W + x] = C;
    }
    return Px;
}

// Shifts the brightness of each pixel by a pseudo-random step. The same Seed gives the same
// picture on every run, and a Seed of 0 counts as 1.
std::vector<uint32_t> tool_TextureNoise(int W, int H, uint32_t Base, int Amount, uint32_t Seed)
{
    std::vector<uint32_t> Px((size_t)W * (size_t)H);
    uint32_t State = Seed ? Seed : 1;
    for (uint32_t& C : Px)
    {
        State = State * 1664525u + 1013904223u;
        // Uses the upper half of State because the low bits of such a generator repeat quickly. An
        // Amount of 8 takes the remainder by 17 and subtracts 8, for steps from -8 to 8.
        const int d = Amount > 0 ? (int)((State >> 16) % (uint32_t)(2 * Amount + 1)) - Amount : 0;
        C = Base & 0xFF000000u;
        for (int s = 0; s < 24; s += 8)
        {
            // One step serves all three colour bytes, so the pixel gets lighter or darker but
            // hardly changes hue. Clamping keeps a byte from spilling into the next; alpha stays
            // that of Base.
            int v = (int)((Base >> s) & 0xFF) + d;
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            C |= (uint32_t)v << s;
        }
    }
    return Px;
}

// Returns false for an empty size or a pixel count that does not match it, before the bitmap is
// set up; otherwise the result is that of Save.
bool tool_TextureWrite(const char* pPath, int W, int H, const std::vector<uint32_t>& Pixels)
{
    if (W <= 0 || H <= 0 || Pixels.size() != (size_t)W * (size_t)H)
        return false;
    qbitmap Bm;
    // The cast is needed because Setup takes a pointer to non-const data. Pixels outlives Bm, so
    // the pointer stays valid until Save is done.
    Bm.Setup(QBM_FMT_32_ARGB_8888, W, H, FALSE, const_cast<uint32_t*>(Pixels.data()), FALSE, nullptr);
    return Bm.Save(pPath) != FALSE;
}

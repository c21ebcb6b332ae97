// Collision mesh writer, raw reader, JSON forms and the test room.
#include "collmesh_writer.h"

#include <algorithm>

#include "tool_fields.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Bytes go out lowest first whatever the host's byte order, so 1004 (0x3EC) becomes EC 03 00 00.
// The other multi-byte writers here keep the same order, and cmw_ReadU32 undoes it.
void cmw_U32(std::vector<uint8_t>& Out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        Out.push_back((uint8_t)(v >> (8 * i)));
}
void cmw_U16(std::vector<uint8_t>& Out, uint16_t v)
{
    Out.push_back((uint8_t)v);
    Out.push_back((uint8_t)(v >> 8));
}
void cmw_F32(std::vector<uint8_t>& Out, float f)
{
    uint32_t v;
    // Copies the bits instead of converting the number, so a float read by collmesh_ReadRaw and
    // written again keeps its bit pattern.
    std::memcpy(&v, &f, 4);
    cmw_U32(Out, v);
}
uint32_t cmw_ReadU32(const uint8_t* p)
{
    // The casts come before the shifts because a uint8_t promotes to signed int, where a byte of
    // 128 or more shifted by 24 would not fit.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

template <class T> nlohmann::ordered_json cmw_Array(const T* p, size_t n)
{
    nlohmann::ordered_json A = nlohmann::ordered_json::array();
    for (size_t i = 0; i < n; i++)
        A.push_back(p[i]);
    return A;
}

// Groups a flat list into rows of Width.
template <class T> nlohmann::ordered_json cmw_Rows(const std::vector<T>& v, size_t Width)
{
    nlohmann::ordered_json A = nlohmann::ordered_json::array();
    // Values that do not fill a last row are left out: ten values with a Width of 3 give three
    // rows.
    for (size_t i = 0; i + Width <= v.size(); i += Width)
        A.push_back(cmw_Array(v.data() + i, Width));
    return A;
}

// Reads a whole number. An absent optional key counts as success and leaves Out untouched, so the
// caller's default stands; Error is set when a required key is absent or the value is not an
// integer.
bool cmw_Get(const nlohmann::ordered_json& J, const char* Key, int32_t& Out, std::string& Error, bool bRequired)
{
    if (!J.contains(Key))
    {
        if (bRequired)
            Error = std::string("missing \"") + Key + "\"";
        return !bRequired;
    }
    if (!J[Key].is_number_integer())
    {
        Error = std::string("\"") + Key + "\" is not a whole number";
        return false;
    }
    Out = J[Key].get<int32_t>();
    return true;
}

// The array must hold exactly n numbers. When an element fails, the ones before it have already
// been stored in pOut.
bool cmw_Floats(const nlohmann::ordered_json& J, const char* Key, float* pOut, size_t n, std::string& Error)
{
    if (!J.contains(Key) || !J[Key].is_array() || J[Key].size() != n)
    {
        Error = std::string("\"") + Key + "\" must be an array of " + std::to_string(n) + " numbers";
        return false;
    }
    for (size_t i = 0; i < n; i++)
    {
        if (!J[Key][i].is_number())
        {
            Error = std::string("\"") + Key + "\" holds a value that is not a number";
            return false;
        }
        pOut[i] = J[Key][i].get<float>();
    }
    return true;
}

// Reads a list of unsigned numbers and flattens it: with Width 1 the elements are the values
// themselves, with a larger Width each element must be an array of exactly Width values. Max is
// the largest value the caller's T or file field can hold, so the cast below does not truncate.
template <class T>
bool cmw_List(const nlohmann::ordered_json& J, const char* Key, size_t Width, std::vector<T>& Out, uint64_t Max,
              std::string& Error)
{
    Out.clear();
    if (!J.contains(Key) || !J[Key].is_array())
    {
        Error = std::string("\"") + Key + "\" must be an array";
        return false;
    }
    for (const auto& Row : J[Key])
    {
        if (Width > 1 && (!Row.is_array() || Row.size() != Width))
        {
            Error = std::string("\"") + Key + "\" rows must hold " + std::to_string(Width) + " values";
            return false;
        }
        for (size_t i = 0; i < Width; i++)
        {
            const auto& V = Width > 1 ? Row[i] : Row;
            // is_number_unsigned goes by the stored JSON type. Parsed text gives that type to
            // non-negative whole numbers, while negatives and fractions are refused; a document
            // built in code from a signed int would be refused too, even with a positive value.
            if (!V.is_number_unsigned() || V.get<uint64_t>() > Max)
            {
                Error = std::string("\"") + Key + "\" holds a value outside 0.." + std::to_string(Max);
                return false;
            }
            Out.push_back((T)V.get<uint64_t>());
        }
    }
    return true;
}

// Adds the quad p0 p1 p2 p3 (in order around it) as two triangles whose
// front faces point along Want.
void cmw_Quad(std::vector<float>& Out, const float* p0, const float* p1, const float* p2, const float* p3,
              const float* Want)
{
    // The normal of p0 p1 p2 is the cross product of its edges, and its sign against Want decides
    // the winding. The ramp's first quad has edges (100, 50, 0) and (100, 50, 200), giving n =
    // (10000, -20000, 0); against up that is negative, so its corners are written in reverse.
    float e1[3], e2[3], n[3];
    for (int i = 0; i < 3; i++)
    {
        e1[i] = p1[i] - p0[i];
        e2[i] = p2[i] - p0[i];
    }
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    // Judged on the first triangle alone and applied to both, so the four corners must go around
    // the quad without crossing. A degenerate first triangle gives 0 and keeps the given order.
    bool bFlip = n[0] * Want[0] + n[1] * Want[1] + n[2] * Want[2] < 0;
    const float* Tri[2][3] = {{p0, p1, p2}, {p0, p2, p3}};
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < 3; k++)
        {
            // Reversed, the two triangles come out as p2 p1 p0 and p3 p2 p0. Each adds nine
            // floats, so a quad adds 18.
            const float* p = Tri[t][bFlip ? 2 - k : k];
            Out.insert(Out.end(), p, p + 3);
        }
}

// Passing p2 twice makes the quad's second triangle degenerate. The first nine floats are the real
// triangle, already wound towards Want, and the rest is dropped.
void cmw_Tri(std::vector<float>& Out, const float* p0, const float* p1, const float* p2, const float* Want)
{
    std::vector<float> Quad;
    cmw_Quad(Quad, p0, p1, p2, p2, Want);
    Out.insert(Out.end(), Quad.begin(), Quad.begin() + 9);
}

// An axis-aligned box's faces pointing out (bottom left open when bOpenBottom),
// sides split into pieces at most Step high.
void cmw_Box(std::vector<float>& Out, const float* Lo, const float* Hi, float Step, bool bOpenBottom)
{
    // Rounds up so no piece is higher than Step: the test room's pillar, 300 high with a Step of
    // 100, gets three rows. A flat box would give 0 and divide by zero below, hence the minimum of
    // one.
    int Rows = (int)std::ceil((Hi[1] - Lo[1]) / Step);
    if (Rows < 1)
        Rows = 1;
    for (int r = 0; r < Rows; r++)
    {
        // The top of one row and the bottom of the next come from the same expression, so their
        // vertices match exactly and leave no crack.
        float y0 = Lo[1] + (Hi[1] - Lo[1]) * r / Rows, y1 = Lo[1] + (Hi[1] - Lo[1]) * (r + 1) / Rows;
        float x0 = Lo[0], x1 = Hi[0], z0 = Lo[2], z1 = Hi[2];
        float a[3], b[3], c[3], d[3];
        const float NX[3] = {-1, 0, 0}, PX[3] = {1, 0, 0}, NZ[3] = {0, 0, -1}, PZ[3] = {0, 0, 1};
        auto Set = [](float* p, float x, float y, float z) { p[0] = x; p[1] = y; p[2] = z; };
        // The corners need only go around each face; cmw_Quad turns the winding to match the
        // outward normal passed with them.
        Set(a, x0, y0, z0); Set(b, x0, y1, z0); Set(c, x0, y1, z1); Set(d, x0, y0, z1);
        cmw_Quad(Out, a, b, c, d, NX);
        Set(a, x1, y0, z0); Set(b, x1, y1, z0); Set(c, x1, y1, z1); Set(d, x1, y0, z1);
        cmw_Quad(Out, a, b, c, d, PX);
        Set(a, x0, y0, z0); Set(b, x1, y0, z0); Set(c, x1, y1, z0); Set(d, x0, y1, z0);
        cmw_Quad(Out, a, b, c, d, NZ);
        Set(a, x0, y0, z1); Set(b, x1, y0, z1); Set(c, x1, y1, z1); Set(d, x0, y1, z1);
        cmw_Quad(Out, a, b, c, d, PZ);
    }
    const float Up[3] = {0, 1, 0}, Down[3] = {0, -1, 0};
    float a[3] = {Lo[0], Hi[1], Lo[2]}, b[3] = {Hi[0], Hi[1], Lo[2]}, c[3] = {Hi[0], Hi[1], Hi[2]},
          d[3] = {Lo[0], Hi[1], Hi[2]};
    cmw_Quad(Out, a, b, c, d, Up);
    if (!bOpenBottom)
    {
        a[1] = b[1] = c[1] = d[1] = Lo[1];
        cmw_Quad(Out, a, b, c, d, Down);
    }
}
} // namespace

// Size of one triangle record. Version 2002 stores bare vertex indices, one byte each below 256
// vertices and two bytes from 256 on; other compact versions use three 16-bit indices plus a
// surface byte and a pad byte. Verts holds three values per vertex, hence the division. Writing,
// sizing and the JSON form all go by this result.
int collmesh_TriRecordBytes(const collmesh_image& Image)
{
    if (Image.Version == 2002)
        return Image.Verts.size() / 3 < 256 ? 3 : 6;
    return 8;
}

// Counts the bytes of the arrays that follow the compact header, without Tail. For version 2002
// with 12 triangles, 8 vertices, one cell count, one cell first and 12 indices this is 36 + 48 + 2
// + 2 + 24 = 112.
uint32_t collmesh_ComputeDataSize(const collmesh_image& Image)
{
    return (uint32_t)(collmesh_TriRecordBytes(Image) * (Image.Tris.size() / 3) + 2 * Image.Verts.size() +
                      2 * Image.CellCounts.size() + 2 * Image.CellFirst.size() + 2 * Image.Indices.size());
}

// Serialises either form. The three leading words are common; version 1004 then takes the raw
// layout and every other version the compact one. Counts come from the vectors, but CellTotal and
// DataSize are written as stored, so code that changes the arrays must update DataSize with
// collmesh_ComputeDataSize.
std::vector<uint8_t> collmesh_Write(const collmesh_image& I)
{
    std::vector<uint8_t> Out;
    cmw_U32(Out, (uint32_t)I.Version);
    cmw_U32(Out, (uint32_t)I.Unused);
    cmw_U32(Out, (uint32_t)I.WorldSpace);
    if (I.Version == 1004)
    {
        cmw_U32(Out, (uint32_t)I.Present);
        if (I.Present)
        {
            // The block has a fixed size, and the triangle count must follow it at byte 60. A
            // RawBlock of another length, including the empty one collmesh_ReadRaw leaves for
            // zeros, is written as 44 zero bytes.
            if (I.RawBlock.size() == 44)
                Out.insert(Out.end(), I.RawBlock.begin(), I.RawBlock.end());
            else
                Out.insert(Out.end(), 44, 0);
            // Nine floats per triangle; a partial triangle at the end is not written.
            size_t N = I.RawTris.size() / 9;
            cmw_U32(Out, (uint32_t)N);
            for (size_t t = 0; t < N; t++)
            {
                for (int k = 0; k < 9; k++)
                    cmw_F32(Out, I.RawTris[9 * t + k]);
                // Each record is 36 bytes of vertices plus 28 extra bytes, 64 in all. The extra
                // bytes are used when there are exactly 28 for every triangle, otherwise each
                // record gets zeros.
                if (I.RawTriExtra.size() == 28 * N)
                    Out.insert(Out.end(), I.RawTriExtra.begin() + 28 * t, I.RawTriExtra.begin() + 28 * (t + 1));
                else
                    Out.insert(Out.end(), 28, 0);
            }
        }
        Out.insert(Out.end(), I.Tail.begin(), I.Tail.end());
        return Out;
    }
    for (int i = 0; i < 6; i++)
        cmw_F32(Out, I.BBox[i]);
    for (int i = 0; i < 3; i++)
        cmw_F32(Out, I.Origin[i]);
    for (int i = 0; i < 3; i++)
        cmw_F32(Out, I.Scale[i]);
    // Versions 2001 and 2002 store a cell size per axis, the others a single one, which moves
    // every later field by 8 bytes.
    for (int i = 0; i < (I.Version == 2001 || I.Version == 2002 ? 3 : 1); i++)
        cmw_F32(Out, I.CellSize[i]);
    for (int i = 0; i < 3; i++)
        cmw_U32(Out, I.Cells[i]);
    cmw_U32(Out, I.CellTotal);
    const size_t NTris = I.Tris.size() / 3;
    cmw_U32(Out, (uint32_t)NTris);
    cmw_U32(Out, (uint32_t)I.Indices.size());
    cmw_U32(Out, (uint32_t)(I.Verts.size() / 3));
    cmw_U32(Out, I.DataSize);
    const int Rec = collmesh_TriRecordBytes(I);
    for (size_t t = 0; t < NTris; t++)
    {
        for (int k = 0; k < 3; k++)
        {
            // One-byte records occur with at most 255 vertices, so the index of an existing vertex
            // is at most 254 and survives the cast.
            if (Rec == 3)
                Out.push_back((uint8_t)I.Tris[3 * t + k]);
            else
                cmw_U16(Out, I.Tris[3 * t + k]);
        }
        if (Rec == 8)
        {
            // Surfaces and TriPad may be shorter than the triangle list; missing entries are
            // written as 0 so the record stays 8 bytes.
            Out.push_back(t < I.Surfaces.size() ? I.Surfaces[t] : 0);
            Out.push_back(t < I.TriPad.size() ? I.TriPad[t] : 0);
        }
    }
    for (uint16_t v : I.Verts)
        cmw_U16(Out, v);
    for (uint16_t v : I.CellCounts)
        cmw_U16(Out, v);
    for (uint16_t v : I.CellFirst)
        cmw_U16(Out, v);
    for (uint16_t v : I.Indices)
        cmw_U16(Out, v);
    Out.insert(Out.end(), I.Tail.begin(), I.Tail.end());
    return Out;
}

// Serialises in memory first, then writes in binary mode so that no byte is translated as a line
// ending.
bool collmesh_WriteFile(const char* pPath, const collmesh_image& Image, std::string& Error)
{
    std::vector<uint8_t> Bytes = collmesh_Write(Image);
    FILE* f = std::fopen(pPath, "wb");
    if (!f)
    {
        Error = std::string("cannot create ") + pPath;
        return false;
    }
    bool bOk = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    // fclose flushes buffered data and can fail even when fwrite succeeded, so its result counts.
    // It stands before bOk in the expression so that the file is closed after a failed write too.
    bOk = std::fclose(f) == 0 && bOk;
    if (!bOk)
        Error = std::string("cannot write ") + pPath;
    return bOk;
}

// Wraps loose triangles, nine floats each, as a version 1004 image. A partial triangle is cut off:
// 20 floats keep 18. RawBlock and RawTriExtra stay empty, which collmesh_Write turns into zeros.
collmesh_image collmesh_RawImage(const std::vector<float>& Tris, int32_t WorldSpace)
{
    collmesh_image I;
    I.Version = 1004;
    I.WorldSpace = WorldSpace;
    I.Present = 1;
    I.RawTris = Tris;
    I.RawTris.resize(Tris.size() / 9 * 9);
    return I;
}

bool collmesh_ReadRaw(const uint8_t* p, size_t Size, collmesh_image& I, std::string& Error)
{
    I = collmesh_image();
    if (Size < 16 || cmw_ReadU32(p) != 1004)
    {
        Error = "not a raw (1004) collision mesh";
        return false;
    }
    I.Version = 1004;
    I.Unused = (int32_t)cmw_ReadU32(p + 4);
    I.WorldSpace = (int32_t)cmw_ReadU32(p + 8);
    I.Present = (int32_t)cmw_ReadU32(p + 12);
    // Without the present flag there is no block and no count; the bytes after the header are kept
    // as Tail, and collmesh_Write puts them back in the same place.
    if (!I.Present)
    {
        I.Tail.assign(p + 16, p + Size);
        return true;
    }
    if (Size < 64)
    {
        Error = "raw collision mesh header cut short";
        return false;
    }
    uint32_t N = cmw_ReadU32(p + 60);
    // The product is taken in 64 bits because a count of 0x04000000 times 64 would wrap to 0 in 32
    // bits and pass. Size is at least 64 here, so the subtraction cannot wrap either.
    if ((uint64_t)N * 64 > Size - 64)
    {
        Error = "raw collision mesh triangles cut short";
        return false;
    }
    // An all-zero block is left empty. collmesh_Write restores the zeros, and the JSON form then
    // omits the key.
    if (std::any_of(p + 16, p + 60, [](uint8_t b) { return b != 0; }))
        I.RawBlock.assign(p + 16, p + 60);
    bool bExtra = false;
    for (uint32_t t = 0; t < N; t++)
    {
        const uint8_t* r = p + 64 + 64 * (size_t)t;
        for (int k = 0; k < 9; k++)
        {
            uint32_t v = cmw_ReadU32(r + 4 * k);
            float f;
            std::memcpy(&f, &v, 4);
            I.RawTris.push_back(f);
        }
        I.RawTriExtra.insert(I.RawTriExtra.end(), r + 36, r + 64);
        // Notes whether any triangle has a non-zero extra byte. The extra bytes are kept for the
        // whole mesh or dropped for the whole mesh, since collmesh_Write needs 28 per triangle or
        // falls back to zeros.
        bExtra = bExtra || std::any_of(r + 36, r + 64, [](uint8_t b) { return b != 0; });
    }
    if (!bExtra)
        I.RawTriExtra.clear();
    I.Tail.assign(p + 64 + 64 * (size_t)N, p + Size);
    return true;
}

// The "vertices" key tells the forms apart: collmesh_ToJson writes it for compact meshes and
// leaves it out of raw ones, whose triangles hold their coordinates directly.
bool collmesh_JsonIsCompact(const nlohmann::ordered_json& Json)
{
    return Json.is_object() && Json.contains("vertices");
}

// Keys appear in the order they are assigned, as ordered_json keeps insertion order. Byte blobs
// become hex strings and are omitted when empty, which collmesh_FromJson accepts as absent.
nlohmann::ordered_json collmesh_ToJson(const collmesh_image& I)
{
    nlohmann::ordered_json J;
    J["version"] = I.Version;
    J["unused"] = I.Unused;
    J["world_space"] = I.WorldSpace;
    if (I.Version == 1004)
    {
        J["present"] = I.Present;
        J["triangles"] = cmw_Rows(I.RawTris, 9);
        if (!I.RawBlock.empty())
            J["raw_block"] = tool_HexEncode(I.RawBlock);
        if (!I.RawTriExtra.empty())
            J["raw_triangle_extra"] = tool_HexEncode(I.RawTriExtra);
        if (!I.Tail.empty())
            J["tail"] = tool_HexEncode(I.Tail);
        return J;
    }
    J["bbox"] = cmw_Array(I.BBox, 6);
    J["origin"] = cmw_Array(I.Origin, 3);
    J["scale"] = cmw_Array(I.Scale, 3);
    J["cell_size"] = cmw_Array(I.CellSize, I.Version == 2001 || I.Version == 2002 ? 3 : 1);
    J["cells"] = cmw_Array(I.Cells, 3);
    J["cell_total"] = I.CellTotal;
    J["data_size"] = I.DataSize;
    J["triangles"] = cmw_Rows(I.Tris, 3);
    // Version 2002 records have no room for surface bytes, so the key is written for the 8-byte
    // records alone.
    if (collmesh_TriRecordBytes(I) == 8)
        J["surfaces"] = cmw_Array(I.Surfaces.data(), I.Surfaces.size());
    J["vertices"] = cmw_Rows(I.Verts, 3);
    J["cell_counts"] = cmw_Array(I.CellCounts.data(), I.CellCounts.size());
    J["cell_first"] = cmw_Array(I.CellFirst.data(), I.CellFirst.size());
    J["cell_indices"] = cmw_Array(I.Indices.data(), I.Indices.size());
    if (!I.TriPad.empty())
        J["triangle_pad"] = tool_HexEncode(I.TriPad);
    if (!I.Tail.empty())
        J["tail"] = tool_HexEncode(I.Tail);
    return J;
}

bool collmesh_FromJson(const nlohmann::ordered_json& J, collmesh_image& I, std::string& Error)
{
    I = collmesh_image();
    if (!J.is_object())
    {
        Error = "the collision mesh must be a JSON object";
        return false;
    }
    // Sets the default version from the form; the optional "version" key read next may replace it.
    I.Version = collmesh_JsonIsCompact(J) ? 2002 : 1004;
    if (!cmw_Get(J, "version", I.Version, Error, false) || !cmw_Get(J, "unused", I.Unused, Error, false) ||
        !cmw_Get(J, "world_space", I.WorldSpace, Error, false))
        return false;
    const struct
    {
        const char* pKey;
        std::vector<uint8_t>* pBytes;
    } Blobs[4] = {{"raw_block", &I.RawBlock},
                  {"raw_triangle_extra", &I.RawTriExtra},
                  {"triangle_pad", &I.TriPad},
                  {"tail", &I.Tail}};
    // These keys are optional in both forms. Lengths are checked separately, since the raw extra
    // bytes can be compared with the triangle count only once the triangles are read.
    for (const auto& B : Blobs)
        if (J.contains(B.pKey) && (!J[B.pKey].is_string() || !tool_HexDecode(J[B.pKey].get<std::string>(), *B.pBytes)))
        {
            Error = std::string("\"") + B.pKey + "\" must be hex digits";
            return false;
        }
    if (!I.RawBlock.empty() && I.RawBlock.size() != 44)
    {
        Error = "\"raw_block\" must hold 44 bytes";
        return false;
    }
    if (!collmesh_JsonIsCompact(J))
    {
        if (!cmw_Get(J, "present", I.Present, Error, false))
            return false;
        if (!J.contains("triangles") || !J["triangles"].is_array())
        {
            Error = "\"triangles\" must be an array of triangles of nine numbers";
            return false;
        }
        for (const auto& Row : J["triangles"])
        {
            if (!Row.is_array() || Row.size() != 9)
            {
                Error = "\"triangles\" rows must hold nine numbers (three vertices)";
                return false;
            }
            for (const auto& V : Row)
            {
                if (!V.is_number())
                {
                    Error = "\"triangles\" holds a value that is not a number";
                    return false;
                }
                I.RawTris.push_back(V.get<float>());
            }
        }
        if (J.contains("surfaces") && !cmw_List(J, "surfaces", 1, I.Surfaces, 255, Error))
            return false;
        if (!I.Surfaces.empty() && I.Surfaces.size() != I.RawTris.size() / 9)
        {
            Error = "\"surfaces\" must give one value per triangle";
            return false;
        }
        // Checked here because collmesh_Write would silently replace a block of the wrong length
        // with zeros.
        if (!I.RawTriExtra.empty() && I.RawTriExtra.size() != I.RawTris.size() / 9 * 28)
        {
            Error = "\"raw_triangle_extra\" must hold 28 bytes per triangle";
            return false;
        }
        return true;
    }
    if (I.Version > 2002 || I.Version == 1004)
    {
        Error = "compact collision meshes have version 2002 or below (not 1004)";
        return false;
    }
    int32_t Unsigned = 0;
    if (!cmw_Floats(J, "bbox", I.BBox, 6, Error) || !cmw_Floats(J, "origin", I.Origin, 3, Error) ||
        !cmw_Floats(J, "scale", I.Scale, 3, Error) ||
        !cmw_Floats(J, "cell_size", I.CellSize, I.Version == 2001 || I.Version == 2002 ? 3 : 1, Error))
        return false;
    // Versions with a single cell size get it copied to all three axes, so code using CellSize
    // need not look at the version.
    if (I.Version != 2001 && I.Version != 2002)
        I.CellSize[1] = I.CellSize[2] = I.CellSize[0];
    std::vector<uint32_t> Cells;
    if (!cmw_List(J, "cells", 1, Cells, 0xFFFFFFFFull, Error))
        return false;
    // cmw_List accepts a list of any length, so the count is checked before the three values are
    // copied.
    if (Cells.size() != 3)
    {
        Error = "\"cells\" must hold three counts";
        return false;
    }
    for (int a = 0; a < 3; a++)
        I.Cells[a] = Cells[a];
    if (!cmw_Get(J, "cell_total", Unsigned, Error, true))
        return false;
    I.CellTotal = (uint32_t)Unsigned;
    if (J.contains("data_size"))
    {
        if (!cmw_Get(J, "data_size", Unsigned, Error, true))
            return false;
        I.DataSize = (uint32_t)Unsigned;
    }
    if (!cmw_List(J, "triangles", 3, I.Tris, 0xFFFF, Error) || !cmw_List(J, "vertices", 3, I.Verts, 0xFFFF, Error) ||
        !cmw_List(J, "cell_counts", 1, I.CellCounts, 0xFFFF, Error) ||
        !cmw_List(J, "cell_first", 1, I.CellFirst, 0xFFFF, Error) ||
        !cmw_List(J, "cell_indices", 1, I.Indices, 0xFFFF, Error))
        return false;
    if (J.contains("surfaces") && !cmw_List(J, "surfaces", 1, I.Surfaces, 255, Error))
        return false;
    // Has to come after the lists are read, because the size is computed from them. A "data_size"
    // given in the JSON is kept as it stands.
    if (!J.contains("data_size"))
        I.DataSize = collmesh_ComputeDataSize(I);
    return true;
}

// Returns 356 triangles, nine floats each: 128 for the floor, 192 for the walls, 10 for the ramp
// and 26 for the pillar. A new vertex must lie on the steps described below, or it will not come
// back exactly.
std::vector<float> collmesh_TestRoom()
{
    // The room's box grown by 1 measures 65535 / 64 across and 65535 / 128
    // high, so the quantisation step is exactly 1/64 and 1/128: every vertex
    // below (all on those steps) comes back exactly, and coplanar faces stay
    // coplanar in the compact mesh.
    const float W = 1021.984375f, H = 509.9921875f;
    // Eight columns of 127.75 (8176 steps of 1/64), the last one slightly narrower so that it ends
    // exactly at W.
    const float Grid[9] = {0, 127.75f, 255.5f, 383.25f, 511, 638.75f, 766.5f, 894.25f, W};
    const float Rows[4] = {0, 170, 340, H};
    std::vector<float> T;
    const float Up[3] = {0, 1, 0};
    // Floor.
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 8; k++)
        {
            float x0 = Grid[i], x1 = Grid[i + 1], z0 = Grid[k], z1 = Grid[k + 1];
            float a[3] = {x0, 0, z0}, b[3] = {x0, 0, z1}, c[3] = {x1, 0, z1}, d[3] = {x1, 0, z0};
            cmw_Quad(T, a, b, c, d, Up);
        }
    // Walls facing in.
    for (int w = 0; w < 4; w++)
        for (int i = 0; i < 8; i++)
            for (int r = 0; r < 3; r++)
            {
                float s0 = Grid[i], s1 = Grid[i + 1], y0 = Rows[r], y1 = Rows[r + 1];
                float a[3], b[3], c[3], d[3], n[3] = {0, 0, 0};
                float Fixed = (w & 1) ? W : 0.0f;
                // Walls 0 and 1 stand at x = 0 and x = W, walls 2 and 3 at z = 0 and z = W. Axis
                // is the fixed direction and Other the horizontal one along the wall; odd walls
                // are on the far side and face back towards 0.
                int Axis = w < 2 ? 0 : 2, Other = 2 - Axis;
                n[Axis] = (w & 1) ? -1.0f : 1.0f;
                float* P[4] = {a, b, c, d};
                // S and Y pair up to go around the quad: up at s0, across to s1, then down. The
                // order matters because cmw_Quad splits along the first and third corners.
                float S[4] = {s0, s0, s1, s1}, Y[4] = {y0, y1, y1, y0};
                for (int q = 0; q < 4; q++)
                {
                    P[q][Axis] = Fixed;
                    P[q][Other] = S[q];
                    P[q][1] = Y[q];
                }
                cmw_Quad(T, a, b, c, d, n);
            }
    // Ramp: a wedge rising along +x from x = 100 to x = 400, z 500..700.
    for (int i = 0; i < 3; i++)
    {
        float x0 = 100.0f + 100 * i, x1 = x0 + 100, y0 = 50.0f * i, y1 = y0 + 50;
        float a[3] = {x0, y0, 500}, b[3] = {x1, y1, 500}, c[3] = {x1, y1, 700}, d[3] = {x0, y0, 700};
        cmw_Quad(T, a, b, c, d, Up);
    }
    {
        // Closes the wedge with its vertical back face at x = 400 and a triangle on each side. It
        // has no underside, as the floor runs beneath it.
        const float PX[3] = {1, 0, 0}, NZ[3] = {0, 0, -1}, PZ[3] = {0, 0, 1};
        float a[3] = {400, 0, 500}, b[3] = {400, 150, 500}, c[3] = {400, 150, 700}, d[3] = {400, 0, 700};
        cmw_Quad(T, a, b, c, d, PX);
        float s0[3] = {100, 0, 500}, s1[3] = {400, 0, 500}, s2[3] = {400, 150, 500};
        cmw_Tri(T, s0, s1, s2, NZ);
        float t0[3] = {100, 0, 700}, t1[3] = {400, 0, 700}, t2[3] = {400, 150, 700};
        cmw_Tri(T, t0, t1, t2, PZ);
    }
    // Pillar.
    const float Lo[3] = {570, 0, 170}, Hi[3] = {630, 300, 230};
    // Three rows of four sides plus the top make 26 triangles; the bottom is open because it rests
    // on the floor.
    cmw_Box(T, Lo, Hi, 100.0f, true);
    return T;
}

// Returns one triangle list per tile. The target is rounded up to whole tiles: 1000 triangles need
// 5 tiles of 210, so 1050 come back, laid out in rows of 3. A target of 0 gives an empty level.
// The same arguments repeat the same crates, and seeds 0 and 1 are equivalent.
std::vector<std::vector<float>> collmesh_TestLevel(int TargetTriangles, uint32_t Seed)
{
    // Tiles of 10 x 10 terrain quads of 100 cm with one crate each; rolling
    // heights from a fixed function so neighbouring tiles meet.
    const int PerTile = 10 * 10 * 2 + 10;
    int Tiles = (TargetTriangles + PerTile - 1) / PerTile;
    int Side = (int)std::ceil(std::sqrt((double)Tiles));
    uint32_t State = Seed ? Seed : 1;
    auto Next = [&State]() {
        // A linear congruential step that relies on 32-bit wraparound. The top 24 bits are scaled
        // by 1/2^24; a float holds 24 bits exactly, so the result stays below 1.
        State = State * 1664525u + 1013904223u;
        return (State >> 8) * (1.0f / 16777216.0f);
    };
    auto Height = [](float x, float z) { return 40.0f * std::sin(x / 300.0f) * std::cos(z / 400.0f); };
    std::vector<std::vector<float>> Level;
    const float Up[3] = {0, 1, 0};
    for (int t = 0; t < Tiles; t++)
    {
        std::vector<float> T;
        // Tiles fill a row along x before moving on in z: with Side 3, tile 4 starts at (1000,
        // 1000).
        float ox = 1000.0f * (t % Side), oz = 1000.0f * (t / Side);
        for (int i = 0; i < 10; i++)
            for (int k = 0; k < 10; k++)
            {
                float x0 = ox + 100.0f * i, x1 = x0 + 100, z0 = oz + 100.0f * k, z1 = z0 + 100;
                float a[3] = {x0, Height(x0, z0), z0}, b[3] = {x0, Height(x0, z1), z1},
                      c[3] = {x1, Height(x1, z1), z1}, d[3] = {x1, Height(x1, z0), z0};
                cmw_Quad(T, a, b, c, d, Up);
            }
        // Centres lie 150 to 850 into the tile and half-widths are 40 to 100, so a crate keeps at
        // least 50 from the tile's edge. The order of the four draws is part of the result;
        // swapping or adding one changes every later crate for a given seed.
        float cx = ox + 150.0f + 700.0f * Next(), cz = oz + 150.0f + 700.0f * Next();
        float w = 40.0f + 60.0f * Next(), h = 60.0f + 140.0f * Next();
        // The crate starts 50 below the ground at its centre. Height changes by less than 25 from
        // there to a corner, so the open bottom stays buried on a slope.
        float Lo[3] = {cx - w, Height(cx, cz) - 50.0f, cz - w}, Hi[3] = {cx + w, Height(cx, cz) + h, cz + w};
        // A crate is at most 250 high, so a Step of 1000 keeps each side in one piece, as PerTile
        // assumes.
        cmw_Box(T, Lo, Hi, 1000.0f, true);
        Level.push_back(T);
    }
    return Level;
}

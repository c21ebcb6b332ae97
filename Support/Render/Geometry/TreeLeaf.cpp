// Tree-leaf file reader. Layout (little-endian):
//   u32 unused; 144-byte header: leaf count N, unused, five corners (3 floats
//   each), five texture pairs, unused, box (6 floats), 8 unused bytes;
//   u32 unused; N positions (3 floats); u32 unused; one stored material
//   record (texture prefix: the file's folder); u32 unused.
// N is checked against the data and against the 16-bit index range.
#include "Support/Render/Geometry/TreeLeaf.h"

#include <cstring>
#include <string>

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_reader.h"
#include "q_string.h"

// Turns the bytes of one ".tree" file into a leaf set ready to draw. The resource loader reads the
// whole file into memory, and the parser then checks the header, keeps a share of the leaves and
// loads the material. Last it widens the box and builds one buffer of texture pairs and indices. A
// refused file goes through the same release as destruction, so the material handle is given back
// once. The kept count sizes both the positions and the buffer, so the two must agree.
s32 treeleaf_KeptCount(s32 N, f32 Rate)
{
    if (N <= 0)
        return 0;
    s32 K = static_cast<s32>(Rate * static_cast<f32>(N));
    // A low rate cannot thin below a third: N = 10 at rate 0.2 gives 2, raised to 3. For N = 2 the
    // third is 0, so the next test lifts it to 1.
    if (K < N / 3)
        K = N / 3;
    if (K <= 0)
        K = 1;
    if (K > N)
        K = N;
    return K;
}

treeleaf::~treeleaf()
{
    Release();
}

void treeleaf::Release()
{
    // The handle is reset to -1 below, so a second call, as when a refused tree is deleted,
    // releases nothing twice.
    if (Material >= 0 && g_MaterialMgr.IsInitialised())
        g_MaterialMgr.ReleaseMaterial(Material);
    Material = -1;
    LeafCount = 0;
    Positions.clear();
    Buffer.clear();
}

qbool treeleaf::Read(qreader& In, const char* pName, f32 Rate)
{
    Release();
    if (!pName)
        pName = "";
    auto Refuse = [&](const char* pCheck) {
        q_DebugMsg("treeleaf_loader::Load: %s: %s\n", pName, pCheck);
        Release();
        return FALSE;
    };
    // 152 bytes: the leading word, the header and the word after it, which covers the fixed reads
    // down to the position count test.
    if (!In.Has(4 + TREELEAF_HEADER_SIZE + 4))
        return Refuse("file shorter than the header");
    // Corners, texture pairs, box and positions place every leaf drawn: a
    // value there that is no number refuses the file.
    const bool bWasRefusing = In.RefusesNonFinite();
    const s32 NonFiniteBefore = In.NonFiniteCount();
    In.RefuseNonFinite();
    // Puts the reader's earlier setting back before the refusal is reported.
    auto RefuseNonFinite = [&]() {
        In.RefuseNonFinite(bWasRefusing);
        return Refuse(qfs("%s at byte %zu is not a finite number", In.NonFiniteField(), In.NonFiniteOffset()));
    };
    In.Skip(4);
    const s32 N = In.ReadS32();
    In.Skip(4);
    for (vector3& C : Corners)
        C.x = In.ReadF32("corner"), C.y = In.ReadF32("corner"), C.z = In.ReadF32("corner");
    for (auto& UV : UVs)
        UV[0] = In.ReadF32("texture pair"), UV[1] = In.ReadF32("texture pair");
    In.Skip(4);
    f32 Box[6];
    for (f32& f : Box)
        f = In.ReadF32("box");
    In.Skip(8 + 4);
    if (In.NonFiniteCount() > NonFiniteBefore)
        return RefuseNonFinite();
    if (N < 0 || N > TREELEAF_MAX_LEAVES)
        return Refuse("leaf count outside 0..13107");
    // N is already capped here, so the product cannot overflow; the extra 4 bytes are the word
    // after the positions.
    if (!In.Has(static_cast<size_t>(N) * 12 + 4))
        return Refuse("leaf positions past the data");
    const s32 K = treeleaf_KeptCount(N, Rate);
    Positions.resize(static_cast<size_t>(K));
    // All N positions are read though only the first K are stored, so the reader ends up at the
    // material record and dropped leaves are checked too.
    for (s32 i = 0; i < N; ++i)
    {
        vector3 P;
        P.x = In.ReadF32("leaf position"), P.y = In.ReadF32("leaf position"), P.z = In.ReadF32("leaf position");
        if (i < K)
            Positions[static_cast<size_t>(i)] = P;
    }
    if (In.NonFiniteCount() > NonFiniteBefore)
        return RefuseNonFinite();
    In.RefuseNonFinite(bWasRefusing);
    In.Skip(4);
    std::string Prefix(pName);
    const size_t Slash = Prefix.find_last_of("\\/");
    // "trees\oak.tree" gives "trees\"; a name without a slash gives an empty prefix.
    Prefix = Slash == std::string::npos ? std::string() : Prefix.substr(0, Slash) + "\\";
    material2 Record;
    const bool bRegister = g_MaterialMgr.IsInitialised();
    if (!(bRegister ? Record.Load(In, Prefix.c_str(), pName) : Record.Read(In, Prefix.c_str(), pName)))
        return Refuse("bad material record");
    // The handle is stored before the last length check, so a refusal there releases it through
    // Release.
    Material = bRegister ? Record.m_Handle : -1;
    if (!In.Has(4))
        return Refuse("file ends inside the material");
    In.Skip(4);
    LeafCount = K;

    BBox.Min = vector3(Box[0], Box[1], Box[2]);
    BBox.Max = vector3(Box[3], Box[4], Box[5]);
    for (const vector3& P : Positions)
        BBox.AddPoint(P);
    f32 MinX = Corners[0].x, MaxX = MinX, MinY = Corners[0].y, MaxY = MinY;
    for (const vector3& C : Corners)
    {
        MinX = C.x < MinX ? C.x : MinX, MaxX = C.x > MaxX ? C.x : MaxX;
        MinY = C.y < MinY ? C.y : MinY, MaxY = C.y > MaxY ? C.y : MaxY;
    }
    const f32 Dx = MaxX - MinX, Dy = MaxY - MinY;
    // The leaf's x width widens z as well; the corners' own z is not measured.
    BBox.Min.x -= Dx, BBox.Max.x += Dx, BBox.Min.z -= Dx, BBox.Max.z += Dx;
    BBox.Min.y -= Dy, BBox.Max.y += Dy;
    Corners[4].z -= 0.1f * Dx;

    // Each leaf takes 40 bytes of texture pairs and 24 of indices. All pairs come first, so the
    // indices start at K * 40, where GetIndices looks.
    Buffer.assign(static_cast<size_t>(K) * 64, 0);
    for (s32 i = 0; i < K; ++i)
        std::memcpy(Buffer.data() + static_cast<size_t>(i) * 40, UVs, 40);
    u16* pIdx = reinterpret_cast<u16*>(Buffer.data() + static_cast<size_t>(K) * 40);
    // Four triangles around corner 4. The last leaf allowed, 13106, reaches index 5 * 13106 + 4 =
    // 65534, which still fits u16.
    static const u16 s_Pattern[12] = {0, 1, 4, 1, 2, 4, 4, 2, 3, 4, 3, 0};
    for (s32 i = 0; i < K; ++i)
        for (s32 j = 0; j < 12; ++j)
            *pIdx++ = static_cast<u16>(5 * i + s_Pattern[j]);
    return TRUE;
}

namespace
{
class treeleaf_loader : public rsc_loader
{
public:
    treeleaf_loader() : rsc_loader("TreeLeaf", ".tree") {}

    void* Load(Q_FILE* pFile, const char* pPath) override
    {
        qcontext Scope("treeleaf_loader:;Load");
        const s32 Length = q_flength(pFile);
        if (Length <= 0)
            return nullptr;
        std::vector<u8> Bytes(static_cast<size_t>(Length));
        if (q_fread(Bytes.data(), 1, Length, pFile) != Length)
            return nullptr;
        qreader In(Bytes.data(), Bytes.size());
        treeleaf* pTree = new treeleaf;
        if (!pTree->Read(In, pPath, render_GetDecimationRate()))
        {
            delete pTree;
            return nullptr;
        }
        return pTree;
    }

    void Unload(void* pData, const char*) override
    {
        q_DebugMsg("unloading treeleaf\n");
        delete static_cast<treeleaf*>(pData); // releases the material handle too
    }
};

treeleaf_loader s_TreeLeafLoader;
} // namespace

const void* treeleaf_GetLoader()
{
    return &s_TreeLeafLoader;
}

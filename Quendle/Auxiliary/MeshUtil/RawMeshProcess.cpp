// Raw mesh processing: checks, cleaning and welding, weight limits, normal
// smoothing, facet sorts, sub-mesh extraction and rebinding to another
// skeleton. Every operation works in place on the arrays of raw_mesh.
// Indices stored in the mesh (facet corners, materials, textures, bones) may
// come from a file: each is range-checked where it is used.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "RawAnim.h"
#include "RawMesh.h"
#include "RawText_local.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_sort.h"

namespace
{
// The sort callback receives only two facets and no user argument, so the mesh whose vertices
// rawproc_FirstBone must look up is handed over here. It is set just before a sort and cleared
// right after it.
const raw_mesh* s_pRawMeshSorting = nullptr; // the mesh the bone comparison looks at

// Bounds a stored count so that it can serve as a loop limit over a fixed array: with Max 16, -3
// gives 0 and 20 gives 16. The stored count itself is not changed.
s32 rawproc_Clamp(s32 v, s32 Max)
{
    return v < 0 ? 0 : (v > Max ? Max : v);
}

void rawproc_Report(s32& Count, raw_mesh_report_fn pReport, void* pUser, const char* pFormat, ...)
    Q_PRINTF_FORMAT(4, 5);
void rawproc_Report(s32& Count, raw_mesh_report_fn pReport, void* pUser, const char* pFormat, ...)
{
    // The text lives on the stack, so a callback that wants to keep a message must copy it.
    // Anything past 511 characters is cut off by vsnprintf.
    char Text[512];
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Text, sizeof(Text), pFormat, Args);
    va_end(Args);
    Count++;
    // The finished text goes through "%s" in the debug branch, so a percent sign in it is not read
    // as a format again.
    if (pReport)
        pReport(Text, pUser);
    else
        q_DebugMsg("%s\n", Text);
}

// Messages of the cleaning steps go to the debug output.
void rawproc_Trace(const char* pFormat, ...) Q_PRINTF_FORMAT(1, 2);
void rawproc_Trace(const char* pFormat, ...)
{
    char Text[512];
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Text, sizeof(Text), pFormat, Args);
    va_end(Args);
    q_DebugMsg("%s\n", Text);
}

// Largest weight first (selection sort, as the tools always did).
void rawproc_SortWeights(raw_mesh::vertex& V)
{
    // Slot 0 holds the heaviest bone afterwards, which the facet sort by bone and the rebinding
    // read as the vertex's main bone. A fixed order also lets rawproc_VertsEqual compare weights
    // slot by slot. Example: 0.2, 0.5, 0.3 becomes 0.5, 0.2, 0.3 after the first pass and 0.5,
    // 0.3, 0.2 after the second.
    s32 n = rawproc_Clamp(V.nWeights, RAWMESH_MAX_WEIGHTS);
    for (s32 i = 0; i < n; i++)
    {
        s32 Best = i;
        for (s32 j = i + 1; j < n; j++)
            if (V.Weight[j].Weight > V.Weight[Best].Weight)
                Best = j;
        if (Best != i)
        {
            raw_mesh::weight t = V.Weight[i];
            V.Weight[i] = V.Weight[Best];
            V.Weight[Best] = t;
        }
    }
}

// Scales the first n weights to sum to 1; a sum that gives no finite scale
// (all zero) shares the weight equally.
void rawproc_NormalizeWeights(raw_mesh::vertex& V)
{
    s32 n = rawproc_Clamp(V.nWeights, RAWMESH_MAX_WEIGHTS);
    if (n == 0)
        return;
    f32 Sum = 0.0f;
    for (s32 i = 0; i < n; i++)
        Sum += V.Weight[i].Weight;
    // Dividing by a zero sum gives infinity in floating point, and the test below then takes the
    // equal shares. Example: 2, 1, 1 sums to 4, the scale is 0.25 and the result is 0.5, 0.25,
    // 0.25; three zero weights become one third each.
    f32 Scale = 1.0f / Sum;
    if (Sum > 0.0f && q_IsValid(Scale))
    {
        for (s32 i = 0; i < n; i++)
            V.Weight[i].Weight *= Scale;
    }
    else
    {
        for (s32 i = 0; i < n; i++)
            V.Weight[i].Weight = 1.0f / static_cast<f32>(n);
    }
}

bool rawproc_VertsEqual(const raw_mesh::vertex& A, const raw_mesh::vertex& B)
{
    // The limit applies to the squared distance, so positions up to about 0.032 apart count as
    // equal. The weight, normal and UV tests below use the same squared limit.
    if ((A.Pos - B.Pos).LengthSquared() > 0.001f)
        return false;
    // The counts must match before the slots are compared, as the loops below run over the counts
    // of A alone.
    if (A.nWeights != B.nWeights || A.nNormals != B.nNormals || A.nUVSets != B.nUVSets || A.nColors != B.nColors)
        return false;
    // Weights are compared by slot, so both vertices need the same weight order. CleanMesh sorts
    // the weights of every vertex before it welds.
    for (s32 i = 0; i < rawproc_Clamp(A.nWeights, RAWMESH_MAX_WEIGHTS); i++)
    {
        if (A.Weight[i].iBone != B.Weight[i].iBone)
            return false;
        f32 d = A.Weight[i].Weight - B.Weight[i].Weight;
        if (d * d > 0.001f)
            return false;
    }
    for (s32 i = 0; i < rawproc_Clamp(A.nNormals, RAWMESH_MAX_NORMALS); i++)
        if ((A.Normal[i] - B.Normal[i]).LengthSquared() > 0.001f)
            return false;
    for (s32 i = 0; i < rawproc_Clamp(A.nUVSets, RAWMESH_MAX_UVSETS); i++)
    {
        f32 du = A.UV[i].x - B.UV[i].x;
        f32 dv = A.UV[i].y - B.UV[i].y;
        if (du * du + dv * dv > 0.001f)
            return false;
    }
    for (s32 i = 0; i < rawproc_Clamp(A.nColors, RAWMESH_MAX_COLORS); i++)
    {
        const qcolor& a = A.Color[i];
        const qcolor& b = B.Color[i];
        s32 dr = a.R - b.R, dg = a.G - b.G, db = a.B - b.B, da = a.A - b.A;
        // Three channels may each be off by one (sum 3), but a single channel off by two (sum 4)
        // already makes the colours different.
        if (dr * dr + dg * dg + db * db + da * da > 3)
            return false;
    }
    return true;
}

// Same sub-mesh, corner count and material, and one vertex cycle a rotation
// of the other (same winding).
bool rawproc_FacetsEqual(const raw_mesh::facet& A, const raw_mesh::facet& B)
{
    if (A.iMesh != B.iMesh || A.nVerts != B.nVerts || A.iMaterial != B.iMaterial)
        return false;
    s32 n = rawproc_Clamp(A.nVerts, RAWMESH_MAX_FACET_VERTS);
    if (n == 0)
        return true;
    // Finds where the cycle of B starts in A, then walks both together. Example: A = 4, 7, 9 and B
    // = 9, 4, 7 give Start 2, and A read from there is 9, 4, 7, so they are equal. B = 9, 7, 4 has
    // the opposite winding and fails at its second corner.
    s32 Start = -1;
    for (s32 i = 0; i < n && Start < 0; i++)
        if (A.iVertex[i] == B.iVertex[0])
            Start = i;
    if (Start < 0)
        return false;
    for (s32 i = 0; i < n; i++)
        if (A.iVertex[(Start + i) % n] != B.iVertex[i])
            return false;
    return true;
}

// Vertices hashed by x into buckets of singly linked lists, newest first.
struct rawproc_xhash
{
    // Head holds the first vertex of each bucket and Next the vertex that follows in the same
    // bucket; -1 ends a list. The lists are a snapshot of indices and positions, so a hash must be
    // built anew once vertices are renumbered or moved.
    std::vector<s32> Head;
    std::vector<s32> Next;

    explicit rawproc_xhash(const raw_mesh& M)
    {
        // Ten buckets per vertex keep the lists short, and the minimum of 20 gives even an empty
        // mesh a valid table.
        s32 B = 10 * M.NVertices;
        if (B < 20)
            B = 20;
        Head.assign(static_cast<size_t>(B), -1);
        Next.assign(static_cast<size_t>(M.NVertices), -1);
        // The first vertex sets both limits, so the starting zeros don't widen the range of a mesh
        // that lies away from the origin.
        f32 MinX = 0.0f, MaxX = 0.0f;
        for (s32 i = 0; i < M.NVertices; i++)
        {
            f32 x = M.Vertices[i].Pos.x;
            if (i == 0 || x < MinX)
                MinX = x;
            if (i == 0 || x > MaxX)
                MaxX = x;
        }
        for (s32 i = 0; i < M.NVertices; i++)
        {
            // Clamped, so a position that is not finite still lands in a bucket.
            f32 f = (M.Vertices[i].Pos.x - MinX) * static_cast<f32>(B) / (MaxX - MinX + 1.0f);
            // Example: 4 vertices with x from 0 to 3 give 40 buckets; x = 3 gives 3 * 40 / 4 = 30
            // and x = 0 stays in bucket 0. Bucket numbers grow with x, which is why callers can
            // look at the next bucket for near neighbours.
            s32 b = 0;
            if (f >= static_cast<f32>(B))
                b = B - 1;
            else if (f > 0.0f)
                b = static_cast<s32>(f);
            // Each vertex is put in front of its list, so a list runs from the highest vertex
            // index to the lowest.
            Next[i] = Head[b];
            Head[b] = i;
        }
    }
    s32 Buckets() const { return static_cast<s32>(Head.size()); }
};

// Corners must already be limited to the 16 slots of a facet; only the vertex indices are checked
// here. Zero corners count as valid.
bool rawproc_CornersValid(const raw_mesh& M, const raw_mesh::facet& F, s32 Corners)
{
    for (s32 j = 0; j < Corners; j++)
        if (F.iVertex[j] < 0 || F.iVertex[j] >= M.NVertices)
            return false;
    return true;
}

// The matrix comes from the bone's own three values and no parent is multiplied in, so rebinding
// relies on these values being in the same space as the vertices.
matrix4 rawproc_BoneBind(const raw_mesh::bone& B)
{
    return rawanim_BuildTransform(B.Scale, B.Rotate, B.Pos);
}
} // namespace

//==============================================================================
// Validate
//==============================================================================

s32 raw_mesh::Validate(raw_mesh_report_fn pReport, void* pUser) const
{
    // The checks are independent, so one fault can count several times: a facet with -1 vertices
    // is reported both as negative and as having fewer than 3. A mesh without findings returns 0.
    s32 n = 0;
    if (NTextures > RAWMESH_MAX_TEXTURES)
        rawproc_Report(n, pReport, pUser, "Found more than %d textures this is corrently not suported",
                       RAWMESH_MAX_TEXTURES);
    for (s32 i = 0; i < NFacets; i++)
    {
        const facet& F = Facets[i];
        if (F.nVerts < 0)
            rawproc_Report(n, pReport, pUser,
                           "I found a facet that had a negative number of indices to vertices Face#:%d", i);
        if (F.nVerts < 3)
            rawproc_Report(n, pReport, pUser, "I found a facet with less than 3 vertices Face#:%d", i);
        if (F.nVerts > RAWMESH_MAX_FACET_VERTS)
            rawproc_Report(n, pReport, pUser,
                           "I found a facet with more thatn 16 indices to vertices. The max is 16 this means memory "
                           "overwun Face#:%d",
                           i);
        if (F.iMaterial < 0)
            rawproc_Report(n, pReport, pUser,
                           "I found a facet with a negative material. That is not allow. Facet#:%d", i);
        if (F.iMaterial >= NMaterials)
            rawproc_Report(n, pReport, pUser,
                           "I found a facet that had an index to a material which is bad. Facet#:%d", i);
        if (F.iMesh < 0)
            rawproc_Report(n, pReport, pUser, "I found a facet indexing to a negative offset for the meshID Facet#:%d",
                           i);
        if (F.iMesh >= NMeshes)
            rawproc_Report(n, pReport, pUser, "I found a facet indexing to a not exiting mesh Facet#:%d", i);
        // The count may be one of those just reported, so it is limited before the corner slots
        // are read.
        const s32 Corners = rawproc_Clamp(F.nVerts, RAWMESH_MAX_FACET_VERTS);
        for (s32 j = 0; j < Corners; j++)
        {
            if (F.iVertex[j] < 0)
                rawproc_Report(n, pReport, pUser, "I found a facet with a negative index to vertices. Facet#:%d", i);
            if (F.iVertex[j] >= NVertices)
                rawproc_Report(n, pReport, pUser, "I found a facet with a index to a non-exiting vertex. Facet#:%d",
                               i);
        }
        // The UV check further down needs an existing material to count channels from. A bad index
        // was already reported above and only skips that check.
        const bool bMaterialValid = F.iMaterial >= 0 && F.iMaterial < NMaterials;
        for (s32 j = 0; j < Corners; j++)
        {
            // Already reported in the loop above; reading the vertex would go outside the array.
            if (F.iVertex[j] < 0 || F.iVertex[j] >= NVertices)
                continue;
            // Vertices are reached through the facets: one shared by several corners is examined
            // once for each of them, and one that no facet uses is not examined.
            const vertex& V = Vertices[F.iVertex[j]];
            if (!q_IsValid(V.Pos.x) || !q_IsValid(V.Pos.y) || !q_IsValid(V.Pos.z))
                rawproc_Report(n, pReport, pUser, "Just got a infinete vertex position: Vertex#:%d", j);
            if (V.nWeights < 0)
                rawproc_Report(n, pReport, pUser,
                               "We have a negative count of weights for one of the vertices. V#:%d", j);
            if (V.nWeights >= 16)
                rawproc_Report(n, pReport, pUser, "Found a vertex with way too many weights. V#:%d", j);
            if (V.nWeights > NBones)
                rawproc_Report(n, pReport, pUser, "Found a vertex pointing to a non-exiting bone: V#:d");
            if (V.nNormals < 0)
                rawproc_Report(n, pReport, pUser, "Found a vertex with a negative number of Normals. V#:%d", j);
            if (V.nNormals >= 8)
                rawproc_Report(n, pReport, pUser, "Found a vertex with way too many normals. V3:%d", j);
            if (V.nColors < 0)
                rawproc_Report(n, pReport, pUser, "I found a vertex with a negative number of colors. V#:%d", j);
            if (V.nColors >= 8)
                rawproc_Report(n, pReport, pUser, "I found a vertex with way too many colors. V#:%d", j);
            if (V.nUVSets < 0)
                rawproc_Report(n, pReport, pUser, "I found a vertex with a negative count for UVs. V#:%d", j);
            if (V.nUVSets > 8)
                rawproc_Report(n, pReport, pUser, "I found a vertex with way too many UVs. V#:%d", j);
            // A material's texture stages decide how many UV sets its vertices need: with stages
            // on channels 0 and 1 each vertex must have exactly 2.
            if (bMaterialValid && GetUVChannelCount(Materials[F.iMaterial]) != V.nUVSets)
                rawproc_Report(n, pReport, pUser,
                               "I found a vertex that didn't have the right number of UVs for the material been "
                               "used. V#:%d, F#:%d",
                               j, i);
        }
    }
    return n;
}

//==============================================================================
// CleanMesh
//==============================================================================

void raw_mesh::CleanMesh(s32 iRemoveMesh)
{
    // 1. Weights largest first.
    for (s32 i = 0; i < NVertices; i++)
        rawproc_SortWeights(Vertices[i]);

    // 2. Facets of the removed sub-mesh and degenerate ones out. A corner that
    // names no vertex is reported and its facet dropped: every later step
    // indexes the vertices through the corners.
    s32 Kept = 0;
    // Survivors are moved down within the same array. Kept never passes i, so a facet is not
    // overwritten before it has been read.
    for (s32 i = 0; i < NFacets; i++)
    {
        const facet& F = Facets[i];
        if (iRemoveMesh != -1 && F.iMesh == iRemoveMesh)
            continue;
        s32 Corners = rawproc_Clamp(F.nVerts, RAWMESH_MAX_FACET_VERTS);
        if (Corners < 3)
            Corners = 3; // the area test reads the first three corners
        bool bBad = false;
        for (s32 j = 0; j < Corners; j++)
            if (F.iVertex[j] < 0 || F.iVertex[j] >= NVertices)
            {
                rawproc_Trace("Found a facet that was indexing a vertex out of range! FaceID = %d VertexID = %d", i,
                              F.iVertex[j]);
                bBad = true;
            }
        if (bBad)
            continue;
        const vector3& A = Vertices[F.iVertex[0]].Pos;
        const vector3& B = Vertices[F.iVertex[1]].Pos;
        const vector3& C = Vertices[F.iVertex[2]].Pos;
        // The length of the cross product is twice the area of the triangle. Written as a negated
        // >=, the test also drops a facet whose area is not a number, which a plain < would keep.
        if (!((C - A).Cross(B - A).Length() >= 0.00001f))
            continue;
        Facets[Kept++] = F;
    }
    NFacets = Kept;

    // 3 and 4. Unused vertices out, order kept.
    std::vector<s32> Remap(static_cast<size_t>(NVertices), -1);
    // Marks each vertex in use with 0; the rest stay at -1. The next loop turns the mark into the
    // new index, and as it visits each entry once, a new index of 0 is not mistaken for a mark.
    for (s32 i = 0; i < NFacets; i++)
        for (s32 j = 0; j < rawproc_Clamp(Facets[i].nVerts, RAWMESH_MAX_FACET_VERTS); j++)
            Remap[Facets[i].iVertex[j]] = 0;
    s32 Used = 0;
    for (s32 i = 0; i < NVertices; i++)
        if (Remap[i] == 0)
        {
            Remap[i] = Used;
            // Example: with vertices 0, 2 and 3 of four in use, Remap becomes 0, -1, 1, 2 and the
            // three are moved to the front.
            Vertices[Used++] = Vertices[i];
        }
    NVertices = Used;
    for (s32 i = 0; i < NFacets; i++)
        for (s32 j = 0; j < rawproc_Clamp(Facets[i].nVerts, RAWMESH_MAX_FACET_VERTS); j++)
            Facets[i].iVertex[j] = Remap[Facets[i].iVertex[j]];

    // 5. Weld equal vertices found through the x hash (a vertex's own bucket
    // and the next one).
    if (NVertices > 0)
    {
        // Built only now because the hash stores vertex indices, and the step above has just
        // renumbered them.
        rawproc_xhash Hash(*this);
        std::vector<s32> MergedInto(static_cast<size_t>(NVertices), -1);
        for (s32 b = 0; b < Hash.Buckets(); b++)
            for (s32 v = Hash.Head[b]; v >= 0; v = Hash.Next[v])
            {
                // A vertex already merged takes no others in, so each entry of MergedInto names a
                // vertex that stays and chains cannot form.
                if (MergedInto[v] >= 0)
                    continue;
                // Only the rest of the list is searched: the vertices before v in this bucket have
                // already been compared with it. A vertex that has been passed as v is not merged
                // later, as the walk only looks ahead.
                for (s32 w = Hash.Next[v]; w >= 0; w = Hash.Next[w])
                    if (MergedInto[w] < 0 && rawproc_VertsEqual(Vertices[v], Vertices[w]))
                        MergedInto[w] = v;
                if (b + 1 < Hash.Buckets())
                    for (s32 w = Hash.Head[b + 1]; w >= 0; w = Hash.Next[w])
                        if (MergedInto[w] < 0 && rawproc_VertsEqual(Vertices[v], Vertices[w]))
                            MergedInto[w] = v;
            }
        std::vector<s32> NewIndex(static_cast<size_t>(NVertices), -1);
        s32 NewCount = 0;
        // The survivors are numbered first and the merged vertices looked up in a second loop,
        // because a vertex may be merged into one with a higher index that has no number yet in a
        // single pass.
        for (s32 i = 0; i < NVertices; i++)
            if (MergedInto[i] < 0)
                NewIndex[i] = NewCount++;
        for (s32 i = 0; i < NVertices; i++)
            if (MergedInto[i] >= 0)
                NewIndex[i] = NewIndex[MergedInto[i]];
        // Members are copied in ascending old order: the new vertex holds the
        // attributes of the group's last member.
        vertex* pNew = new vertex[static_cast<size_t>(NewCount)]();
        for (s32 i = 0; i < NVertices; i++)
            pNew[NewIndex[i]] = Vertices[i];
        delete[] Vertices;
        Vertices = pNew;
        NVertices = NewCount;
        // The corners still hold the old indices and must follow the new array before anything
        // reads vertices through them.
        for (s32 i = 0; i < NFacets; i++)
            for (s32 j = 0; j < rawproc_Clamp(Facets[i].nVerts, RAWMESH_MAX_FACET_VERTS); j++)
                Facets[i].iVertex[j] = NewIndex[Facets[i].iVertex[j]];
    }

    // 6. Duplicate facets out: of two equal facets the later one stays; a
    // facet that uses a vertex twice meets itself and goes.
    {
        // Equal facets share all their vertices, so each pair meets in the list of at least one
        // vertex and there is no need to compare every facet with every other. This works only
        // after the weld, since facets are compared by vertex index.
        std::vector<std::vector<s32>> Uses(static_cast<size_t>(NVertices));
        for (s32 i = 0; i < NFacets; i++)
            for (s32 j = 0; j < rawproc_Clamp(Facets[i].nVerts, RAWMESH_MAX_FACET_VERTS); j++)
                Uses[Facets[i].iVertex[j]].push_back(i);
        std::vector<u8> Drop(static_cast<size_t>(NFacets), 0);
        // Each entry is compared with those after it in the list, which hold equal or higher facet
        // numbers. Of three equal facets 2, 5 and 8, facet 5 falls to 8 and facet 2 to 5, so only
        // 8 remains.
        for (const std::vector<s32>& List : Uses)
            for (size_t p = List.size(); p-- > 0;)
                for (size_t q = p + 1; q < List.size(); q++)
                    if (rawproc_FacetsEqual(Facets[List[p]], Facets[List[q]]))
                    {
                        Drop[List[p]] = 1;
                        break;
                    }
        // The facets are removed only now, because the lists in Uses refer to them by position.
        Kept = 0;
        for (s32 i = 0; i < NFacets; i++)
            if (!Drop[i])
                Facets[Kept++] = Facets[i];
        NFacets = Kept;
    }

    // 7. Unused materials out.
    {
        std::vector<s32> MatRemap(static_cast<size_t>(NMaterials), -1);
        for (s32 i = 0; i < NFacets; i++)
        {
            s32 m = Facets[i].iMaterial;
            // A facet with an unknown material is reported but kept, and its index stays as it is.
            if (m < 0 || m >= NMaterials)
                rawproc_Trace("Found a face which was using an unknow material FaceID=%d MaterialID =%d", i, m);
            else
                MatRemap[m] = 0;
        }
        s32 Count = 0;
        for (s32 m = 0; m < NMaterials; m++)
            if (MatRemap[m] == 0)
            {
                MatRemap[m] = Count;
                Materials[Count++] = Materials[m];
            }
        NMaterials = Count;
        for (s32 i = 0; i < NFacets; i++)
        {
            s32 m = Facets[i].iMaterial;
            // NMaterials is already the reduced count, so the old range is taken from the size of
            // the table. Every index inside it was marked above and therefore has a new value.
            if (m >= 0 && m < static_cast<s32>(MatRemap.size()))
                Facets[i].iMaterial = MatRemap[m];
        }
    }

    // 8. Unused textures out.
    {
        // Runs after the materials have been reduced, so that a texture used only by a removed
        // material goes too.
        std::vector<s32> TexRemap(static_cast<size_t>(NTextures), -1);
        for (s32 m = 0; m < NMaterials; m++)
            for (s32 s = 0; s < rawproc_Clamp(Materials[m].nTexMaterials, RAWMESH_MAX_STAGES); s++)
            {
                const tex_stage& S = Materials[m].Stage[s];
                // A stage with TextureType 0 does not keep a texture alive, and its iTexture is
                // not renumbered below.
                if (S.TextureType == 0)
                    continue;
                if (S.iTexture < 0 || S.iTexture >= NTextures)
                    rawproc_Trace("Found a material which was using an unknow texmaterial\nMaterialID=%d "
                                  "TexMaterialID =%d TextureID=%d",
                                  m, s, S.iTexture);
                else
                    TexRemap[S.iTexture] = 0;
            }
        s32 Count = 0;
        for (s32 t = 0; t < NTextures; t++)
            if (TexRemap[t] == 0)
            {
                TexRemap[t] = Count;
                Textures[Count++] = Textures[t];
            }
        NTextures = Count;
        for (s32 m = 0; m < NMaterials; m++)
            for (s32 s = 0; s < rawproc_Clamp(Materials[m].nTexMaterials, RAWMESH_MAX_STAGES); s++)
            {
                tex_stage& S = Materials[m].Stage[s];
                if (S.TextureType == 0)
                    continue;
                // Checked against the size of the table, as NTextures has already shrunk. An index
                // that names no texture is reported a second time and left unchanged.
                if (S.iTexture < 0 || S.iTexture >= static_cast<s32>(TexRemap.size()) || TexRemap[S.iTexture] < 0)
                    rawproc_Trace("Found a problem material\nMaterialID=%d TexMaterialID =%d TextureID=%d", m, s,
                                  S.iTexture);
                else
                    S.iTexture = TexRemap[S.iTexture];
            }
    }

    // 9. Unused sub-meshes out.
    {
        std::vector<s32> MeshRemap(static_cast<size_t>(NMeshes), -1);
        for (s32 i = 0; i < NFacets; i++)
            if (Facets[i].iMesh >= 0 && Facets[i].iMesh < NMeshes)
                MeshRemap[Facets[i].iMesh] = 0;
        s32 Count = 0;
        // A sub-mesh without facets disappears and those behind it move down, so a sub-mesh index
        // held by a caller may name another one after cleaning.
        for (s32 k = 0; k < NMeshes; k++)
            if (MeshRemap[k] == 0)
            {
                MeshRemap[k] = Count;
                Meshes[Count++] = Meshes[k];
            }
        NMeshes = Count;
        for (s32 i = 0; i < NFacets; i++)
        {
            s32 k = Facets[i].iMesh;
            if (k >= 0 && k < static_cast<s32>(MeshRemap.size()))
                Facets[i].iMesh = MeshRemap[k];
        }
    }
}

//==============================================================================
// Weights, normals, sorting, boxes
//==============================================================================

void raw_mesh::LimitWeights(s32 MaxCount, f32 MinWeight)
{
    for (s32 i = 0; i < NVertices; i++)
    {
        vertex& V = Vertices[i];
        // With the largest weights in front, lowering the count cuts off the smallest ones.
        rawproc_SortWeights(V);
        if (V.nWeights > RAWMESH_MAX_WEIGHTS)
            V.nWeights = RAWMESH_MAX_WEIGHTS;
        if (V.nWeights > MaxCount)
        {
            V.nWeights = MaxCount < 0 ? 0 : MaxCount;
            // Scaled before the minimum is tested, so MinWeight applies to the share among the
            // weights that are left. Example with MaxCount 2 and MinWeight 0.25: 0.5, 0.2, 0.2,
            // 0.1 is cut to 0.5, 0.2 and scaled to about 0.71, 0.29, so the second weight stays
            // although it began below the minimum.
            rawproc_NormalizeWeights(V);
        }
        s32 Kept = 0;
        for (s32 j = 0; j < V.nWeights; j++)
            if (V.Weight[j].Weight >= MinWeight)
                V.Weight[Kept++] = V.Weight[j];
        // When no weight reaches the minimum nothing has been moved, so slot 0 still holds the
        // largest; it is kept alone and becomes 1. A MaxCount of 0 ends the same way, with one
        // weight.
        V.nWeights = Kept > 0 ? Kept : 1;
        // Needed again because the weights dropped by the minimum have left the sum below 1.
        rawproc_NormalizeWeights(V);
    }
}

void raw_mesh::SmoothNormals(f32 Angle)
{
    if (NVertices <= 0)
        return;
    rawproc_xhash Hash(*this);
    // The reverse of the hash lists: the bucket in which each vertex lies, so the search below
    // need not work out the hash again.
    std::vector<s32> BucketOf(static_cast<size_t>(NVertices), 0);
    for (s32 b = 0; b < Hash.Buckets(); b++)
        for (s32 v = Hash.Head[b]; v >= 0; v = Hash.Next[v])
            BucketOf[v] = b;
    // Comparing a dot product with the cosine avoids an arc cosine per pair, but needs normals of
    // length 1. For an angle of 60 degrees, given in radians, MinDot is 0.5, so two normals at
    // right angles (dot 0) are not averaged.
    const f32 MinDot = q_cos(Angle);
    // The results are collected apart and written back at the end. Written in place, later
    // vertices would average normals that are already smoothed, and the result would depend on the
    // vertex order.
    std::vector<vector3> New(static_cast<size_t>(NVertices));
    for (s32 i = 0; i < NVertices; i++)
    {
        const vertex& V = Vertices[i];
        vector3 Sum = V.Normal[0];
        for (s32 b = BucketOf[i]; b <= BucketOf[i] + 1 && b < Hash.Buckets(); b++)
            for (s32 w = Hash.Head[b]; w >= 0; w = Hash.Next[w])
            {
                if (w == i)
                    continue;
                const vertex& W = Vertices[w];
                // Both sides are squared, so the vertices must lie within 0.001 of each other,
                // much closer than welding asks for.
                if ((W.Pos - V.Pos).LengthSquared() > 0.001f * 0.001f)
                    continue;
                // The test uses the vertex's own normal, not the running sum, so a row of slightly
                // turned normals cannot pull in one that is beyond the angle.
                if (W.Normal[0].Dot(V.Normal[0]) >= MinDot)
                    Sum += W.Normal[0];
            }
        Sum.SafeNormalize();
        New[i] = Sum;
    }
    for (s32 i = 0; i < NVertices; i++)
        Vertices[i].Normal[0] = New[i];
}

namespace
{
// Sub-mesh first, then material, so that each sub-mesh forms one run of facets and each material
// one run within it. Indices are compared rather than subtracted, as a difference of extreme
// values could overflow.
s32 rawproc_CompareMaterial(const void* pA, const void* pB)
{
    const raw_mesh::facet& A = *static_cast<const raw_mesh::facet*>(pA);
    const raw_mesh::facet& B = *static_cast<const raw_mesh::facet*>(pB);
    if (A.iMesh != B.iMesh)
        return A.iMesh < B.iMesh ? -1 : 1;
    if (A.iMaterial != B.iMaterial)
        return A.iMaterial < B.iMaterial ? -1 : 1;
    return 0;
}

// Works only while s_pRawMeshSorting is set. The facet is judged by its first corner alone, and by
// that vertex's slot 0, which is its heaviest bone only if the weights were sorted before, as
// CleanMesh and LimitWeights do. A corner without a vertex gives -1 and sorts to the front of its
// material.
s32 rawproc_FirstBone(const raw_mesh::facet& F)
{
    const raw_mesh& M = *s_pRawMeshSorting;
    if (F.iVertex[0] < 0 || F.iVertex[0] >= M.NVertices)
        return -1;
    return M.Vertices[F.iVertex[0]].Weight[0].iBone;
}

// The bone only decides between facets of the same sub-mesh and material, so the runs made by
// rawproc_CompareMaterial stay whole.
s32 rawproc_CompareMaterialBone(const void* pA, const void* pB)
{
    s32 r = rawproc_CompareMaterial(pA, pB);
    if (r)
        return r;
    s32 a = rawproc_FirstBone(*static_cast<const raw_mesh::facet*>(pA));
    s32 b = rawproc_FirstBone(*static_cast<const raw_mesh::facet*>(pB));
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

void raw_mesh::SortFacetsByMaterial()
{
    s_pRawMeshSorting = this;
    q_qsort(Facets, NFacets, sizeof(facet), rawproc_CompareMaterial);
    s_pRawMeshSorting = nullptr;
}

void raw_mesh::SortFacetsByMaterialAndBone()
{
    s_pRawMeshSorting = this;
    q_qsort(Facets, NFacets, sizeof(facet), rawproc_CompareMaterialBone);
    s_pRawMeshSorting = nullptr;
}

// Counts every vertex, including those no facet uses. A mesh without vertices returns the box just
// as its constructor leaves it.
bbox raw_mesh::GetBBox() const
{
    bbox Box;
    for (s32 i = 0; i < NVertices; i++)
        Box.AddPoint(Vertices[i].Pos);
    return Box;
}

// Goes through the facets, as a vertex does not know its sub-mesh. An index that no facet carries
// leaves the box cleared.
void raw_mesh::GetMeshBBox(s32 iMesh, bbox& Box) const
{
    Box.Clear();
    for (s32 i = 0; i < NFacets; i++)
    {
        if (Facets[i].iMesh != iMesh)
            continue;
        for (s32 j = 0; j < rawproc_Clamp(Facets[i].nVerts, RAWMESH_MAX_FACET_VERTS); j++)
            if (Facets[i].iVertex[j] >= 0 && Facets[i].iVertex[j] < NVertices)
                Box.AddPoint(Vertices[Facets[i].iVertex[j]].Pos);
    }
}

bbox raw_mesh::GetMeshBBox(s32 iMesh) const
{
    bbox Box;
    GetMeshBBox(iMesh, Box);
    return Box;
}

//==============================================================================
// Sub-meshes
//==============================================================================

bool raw_mesh::ExtractMesh(s32 iMesh, raw_mesh& Out, bool bRemove)
{
    // Out must be another mesh: clearing it would otherwise free the arrays about to be copied.
    if (iMesh < 0 || iMesh >= NMeshes || &Out == this)
        return false;
    Out.Clear();
    // Gives Out its own array with a copy of each element, so both meshes can free theirs
    // independently. An empty source gives a null pointer and a count of 0.
    auto Copy = [](auto*& pDst, s32& DstCount, const auto* pSrc, s32 Count) {
        using T = std::remove_cv_t<std::remove_reference_t<decltype(*pSrc)>>;
        pDst = Count > 0 ? new T[static_cast<size_t>(Count)]() : nullptr;
        for (s32 i = 0; i < Count; i++)
            pDst[i] = pSrc[i];
        DstCount = Count;
    };
    // Bones, materials and textures are copied whole so that the indices in the copied weights,
    // facets and stages still fit; the cleaning at the end removes the unused materials and
    // textures, but not bones.
    Copy(Out.Bones, Out.NBones, Bones, NBones);
    Copy(Out.UVAnims, Out.NUVAnims, UVAnims, NUVAnims);
    Copy(Out.Materials, Out.NMaterials, Materials, NMaterials);
    Copy(Out.Textures, Out.NTextures, Textures, NTextures);
    Copy(Out.Meshes, Out.NMeshes, Meshes + iMesh, 1);

    // Every corner of every facet is copied (facets may have up to 16).
    s32 nFacets = 0, nCorners = 0;
    for (s32 i = 0; i < NFacets; i++)
        if (Facets[i].iMesh == iMesh)
        {
            nFacets++;
            nCorners += rawproc_Clamp(Facets[i].nVerts, RAWMESH_MAX_FACET_VERTS);
        }
    // Sized for all facets of the sub-mesh. Facets skipped below leave spare room at the end, and
    // NFacets and NVertices count only what was filled in.
    Out.Facets = nFacets > 0 ? new facet[static_cast<size_t>(nFacets)]() : nullptr;
    Out.Vertices = nCorners > 0 ? new vertex[static_cast<size_t>(nCorners)]() : nullptr;
    for (s32 i = 0; i < NFacets; i++)
    {
        const facet& F = Facets[i];
        if (F.iMesh != iMesh)
            continue;
        const s32 Corners = rawproc_Clamp(F.nVerts, RAWMESH_MAX_FACET_VERTS);
        if (!rawproc_CornersValid(*this, F, Corners))
            continue; // names no vertex: cleaning would drop it anyway
        facet& G = Out.Facets[Out.NFacets++];
        G = F;
        // Out holds a single sub-mesh, so its facets must point to entry 0.
        G.iMesh = 0;
        for (s32 j = 0; j < Corners; j++)
        {
            // Each corner first gets a vertex of its own, which needs no index table; the weld in
            // CleanMesh joins them again. Two triangles with a common edge give 6 vertices here
            // and normally 4 after cleaning.
            Out.Vertices[Out.NVertices] = Vertices[F.iVertex[j]];
            G.iVertex[j] = Out.NVertices++;
        }
    }
    // A sub-mesh with no usable facet still returns true, but cleaning then removes its entry as
    // well and leaves Out with no sub-meshes.
    Out.CleanMesh(-1);
    // Done last because it renumbers the arrays that were being copied. It cleans this whole mesh,
    // not only the extracted part, so indices held by a caller are no longer valid.
    if (bRemove)
        CleanMesh(iMesh);
    return true;
}

bool raw_mesh::ExtractMesh(const char* pName, raw_mesh& Out)
{
    if (!pName)
        return false;
    for (s32 i = 0; i < NMeshes; i++)
        if (!q_strcmp(Meshes[i].Name, pName))
            return ExtractMesh(i, Out, false);
    return false;
}

void raw_mesh::MergeMeshes(const char* pName)
{
    for (s32 i = 0; i < NFacets; i++)
        Facets[i].iMesh = 0;
    // Cleaning can bring the count to 0 without freeing the array, hence the delete before a new
    // entry is made. If there are sub-meshes, the first is reused and keeps its group name and
    // frame range.
    if (NMeshes == 0)
    {
        delete[] Meshes;
        Meshes = new mesh[1]();
        rawtext_CopyName(Meshes[0].GroupName, "NONE", sizeof(Meshes[0].GroupName));
    }
    NMeshes = 1;
    rawtext_CopyName(Meshes[0].Name, pName ? pName : "", sizeof(Meshes[0].Name));
}

// The result points into the Material passed in and is valid only as long as that is.
const raw_mesh::tex_stage* raw_mesh::FindStage(const material& Material, s32 TextureType) const
{
    for (s32 i = 0; i < rawproc_Clamp(Material.nTexMaterials, RAWMESH_MAX_STAGES); i++)
        if (Material.Stage[i].TextureType == TextureType)
            return &Material.Stage[i];
    return nullptr;
}

// Channels count from 0, so stages on channels 0 and 2 give 3. Stages of another ChanelType, such
// as generated coordinates, need no UV set and are passed over.
s32 raw_mesh::GetUVChannelCount(const material& Material) const
{
    s32 Count = 0;
    for (s32 i = 0; i < rawproc_Clamp(Material.nTexMaterials, RAWMESH_MAX_STAGES); i++)
        if (Material.Stage[i].ChanelType == RAWMESH_CHANEL_TEXTURE && Material.Stage[i].iChanel + 1 > Count)
            Count = Material.Stage[i].iChanel + 1;
    return Count;
}

//==============================================================================
// Bones
//==============================================================================

bool raw_mesh::IsBoneUsed(s32 iBone) const
{
    for (s32 i = 0; i < NVertices; i++)
        for (s32 j = 0; j < rawproc_Clamp(Vertices[i].nWeights, RAWMESH_MAX_WEIGHTS); j++)
            if (Vertices[i].Weight[j].iBone == iBone)
                return true;
    return false;
}

s32 raw_mesh::GetBoneIndex(const char* pName) const
{
    return rawtext_FindBone(Bones, NBones, pName);
}

void raw_mesh::DeleteBone(s32 k)
{
    if (k < 0 || k >= NBones)
        return;
    // Read before the shift below overwrites the entry. It is stored later as it is, which relies
    // on a parent standing before its children in the array.
    const s32 KParent = Bones[k].iParent;
    for (s32 b = k; b < NBones - 1; b++)
        Bones[b] = Bones[b + 1];
    NBones--;
    for (s32 b = 0; b < NBones; b++)
    {
        // Example: in the chain 0, 1, 2, 3 bone 1 is deleted. Old bone 2 had parent 1 and now gets
        // parent 0; old bone 3 had parent 2, which has moved to 1, so its parent is lowered by
        // one.
        if (Bones[b].iParent == k)
            Bones[b].iParent = KParent;
        else if (Bones[b].iParent > k)
            Bones[b].iParent--;
    }
}

void raw_mesh::DeleteBone(const char* pName)
{
    DeleteBone(GetBoneIndex(pName));
}

namespace
{
s32 rawproc_FindRebindBone(const raw_mesh& M, s32 iBone, const raw_anim* pAnim, const raw_mesh* pMesh)
{
    // The bone, then its ancestors; bone 0 when the chain ends. The walk is
    // bounded, as a hierarchy read from a file may loop.
    for (s32 Steps = 0; iBone >= 0 && iBone < M.NBones && Steps <= M.NBones; Steps++)
    {
        // Exactly one of pAnim and pMesh is set. The names come from the old bones of M, while the
        // index found belongs to the new skeleton. If a finger bone is missing there but its
        // parent is bone 5, the weight goes to 5.
        s32 Found = pAnim ? pAnim->GetBoneIndex(M.Bones[iBone].Name) : pMesh->GetBoneIndex(M.Bones[iBone].Name);
        if (Found >= 0)
            return Found;
        iBone = M.Bones[iBone].iParent;
    }
    return 0;
}
} // namespace

static s32 rawproc_Rebind(raw_mesh& M, const raw_anim* pAnim, const raw_mesh* pMesh)
{
    // 1. Into the space of the first weight's bone.
    for (s32 i = 0; i < M.NVertices; i++)
    {
        // The old skeleton and the old bone index are both needed here, so this must come before
        // the weights are renumbered. Only the slot 0 bone moves the position. Example without
        // rotation or scale: a vertex at x = 12 on a bone at 10 becomes 2, and a new bone at 15
        // later puts it at 17.
        s32 b = M.Vertices[i].Weight[0].iBone;
        if (b < 0 || b >= M.NBones)
            continue;
        matrix4 Inv = rawproc_BoneBind(M.Bones[b]);
        Inv.InvertAffine();
        M.Vertices[i].Pos = Inv.Transform(M.Vertices[i].Pos);
    }
    // 2. Every weight to the source bone of the same name or of its nearest
    // ancestor.
    for (s32 i = 0; i < M.NVertices; i++)
        for (s32 j = 0; j < rawproc_Clamp(M.Vertices[i].nWeights, RAWMESH_MAX_WEIGHTS); j++)
            M.Vertices[i].Weight[j].iBone = rawproc_FindRebindBone(M, M.Vertices[i].Weight[j].iBone, pAnim, pMesh);
    // A vertex without weights still moves with its slot 0 bone.
    for (s32 i = 0; i < M.NVertices; i++)
        if (M.Vertices[i].nWeights <= 0)
            M.Vertices[i].Weight[0].iBone = rawproc_FindRebindBone(M, M.Vertices[i].Weight[0].iBone, pAnim, pMesh);

    // 3. The source's hierarchy.
    const s32 Count = pAnim ? pAnim->NBones : pMesh->NBones;
    // Filled completely before the old array is freed, and owned by M from then on; the source
    // skeleton is only read.
    raw_mesh::bone* pBones = Count > 0 ? new raw_mesh::bone[static_cast<size_t>(Count)]() : nullptr;
    for (s32 b = 0; b < Count; b++)
    {
        if (pAnim)
        {
            // The bone of an animation is a different type from that of a mesh, so its fields are
            // copied one by one; a mesh bone can be assigned whole.
            const raw_anim::bone& S = pAnim->Bones[b];
            rawtext_CopyName(pBones[b].Name, S.Name, sizeof(pBones[b].Name));
            pBones[b].iParent = S.iParent;
            pBones[b].nChildren = S.nChildren;
            pBones[b].Scale = S.Scale;
            pBones[b].Rotate = S.Rotate;
            pBones[b].Pos = S.Pos;
        }
        else
            pBones[b] = pMesh->Bones[b];
    }
    // Possible only now, as the search for matching bones above reads the names and parents of the
    // old ones.
    delete[] M.Bones;
    M.Bones = pBones;
    M.NBones = Count;

    // 4. Back out of the new bone's space.
    for (s32 i = 0; i < M.NVertices; i++)
    {
        s32 b = M.Vertices[i].Weight[0].iBone;
        // A source without bones leaves no bone to apply, and the position then stays as step 1
        // left it.
        if (b < 0 || b >= M.NBones)
            continue;
        M.Vertices[i].Pos = rawproc_BoneBind(M.Bones[b]).Transform(M.Vertices[i].Pos);
    }
    return M.NVertices;
}

s32 raw_mesh::RebindToSkeleton(const raw_anim& Skeleton)
{
    return rawproc_Rebind(*this, &Skeleton, nullptr);
}

s32 raw_mesh::RebindToSkeleton(const raw_mesh& Skeleton)
{
    // A mesh is already bound to its own skeleton, so nothing is moved and only the count is
    // returned.
    if (&Skeleton == this)
        return NVertices;
    return rawproc_Rebind(*this, nullptr, &Skeleton);
}

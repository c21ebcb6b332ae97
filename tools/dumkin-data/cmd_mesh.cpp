// dumkin-data commands for raw meshes and raw animations: "mesh check",
// "mesh clean" and "anim dump".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Quendle/Auxiliary/MeshUtil/RawAnim.h"
#include "Quendle/Auxiliary/MeshUtil/RawMesh.h"
#include "tool_command.h"
#include "tool_args.h"

namespace
{
// Callback for raw_mesh::Validate, called with one message per finding. The second parameter is
// the caller's pointer, which is null here.
void meshcmd_PrintFinding(const char* pMessage, void*)
{
    std::printf("%s\n", pMessage);
}

int meshcmd_Check(int argc, char** argv)
{
    if (argc != 1)
        return tool_Usage("mesh", "check");
    raw_mesh Mesh;
    // The order matters: Load runs only once the input check has passed. The lambda fills the
    // outer Mesh, so the mesh that was judged is the one validated below.
    if (!tool_CheckInput("mesh", argv[0]) ||
        !tool_DumpVerdict("mesh", argv[0], tool_GameVerdict([&] { return Mesh.Load(argv[0]) != FALSE; }), false))
        return 1;
    // Validate reports through the callback to stdout and returns the count; the summary goes to
    // stderr so that it does not mix with the findings.
    s32 Findings = Mesh.Validate(meshcmd_PrintFinding, nullptr);
    std::fprintf(stderr, "mesh check: %s: %d bones, %d vertices, %d facets, %d sub-meshes, %d materials: %d %s\n",
                 argv[0], Mesh.NBones, Mesh.NVertices, Mesh.NFacets, Mesh.NMeshes, Mesh.NMaterials, Findings,
                 Findings == 1 ? "finding" : "findings");
    // The count itself is not returned, because an exit status keeps only 8 bits on this platform:
    // 256 findings would read as 0, which means success.
    return Findings ? 1 : 0;
}

// Used where only the number of findings matters and their text is not wanted.
void meshcmd_Quiet(const char*, void*) {}

int meshcmd_Clean(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("mesh", "clean");
    raw_mesh Mesh;
    if (!tool_CheckInput("mesh", argv[0]) ||
        !tool_DumpVerdict("mesh", argv[0], tool_GameVerdict([&] { return Mesh.Load(argv[0]) != FALSE; }), false))
        return 1;
    // CleanMesh changes the mesh in place, so the old counts have to be copied before it for the
    // closing summary.
    s32 Vertices = Mesh.NVertices, Facets = Mesh.NFacets;
    Mesh.CleanMesh(-1);
    // Cleaning mends what it can (degenerate and duplicate facets, unused
    // parts); a mesh it cannot mend is not written, so nothing that "mesh
    // check" refuses comes out of it.
    if (const s32 Findings = Mesh.Validate(meshcmd_Quiet, nullptr))
    {
        std::fprintf(stderr, "dumkin-data mesh: %s: the cleaned mesh still fails the mesh checks (%d %s, see "
                             "\"mesh check\"); %s is not written\n",
                     argv[0], Findings, Findings == 1 ? "finding" : "findings", argv[1]);
        return 1;
    }
    // Saving comes after the validation, so an existing output file stays as it was when the
    // cleaned mesh fails.
    if (!Mesh.Save(argv[1]))
    {
        std::fprintf(stderr, "dumkin-data mesh: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(stderr, "mesh clean: %d -> %d vertices, %d -> %d facets\n", Vertices, Mesh.NVertices, Facets,
                 Mesh.NFacets);
    return 0;
}

int meshcmd_AnimDump(int argc, char** argv)
{
    bool bBoneMajor = false;
    // The flag is accepted only in front of the file. Stepping argc and argv past it lets the rest
    // treat both forms alike, with FILE in argv[0]; "FILE --bones" keeps argc at 2 and gets the
    // usage message.
    if (argc == 2 && !std::strcmp(argv[0], "--bones"))
    {
        bBoneMajor = true;
        argc--;
        argv++;
    }
    if (argc != 1)
        return tool_Usage("anim", "dump");
    raw_anim Anim;
    if (!tool_CheckInput("anim", argv[0]) ||
        !tool_DumpVerdict("anim", argv[0], tool_GameVerdict([&] { return Anim.Load(argv[0]) != FALSE; }), false))
        return 1;
    // The dump goes to a file; pass it through a private temporary one.
    const char* pTmp = std::getenv("TMPDIR");
    // mkstemp needs a name ending in six X characters and overwrites them with the real ones,
    // hence the writable string. An unset or empty TMPDIR falls back to /tmp.
    std::string Path = std::string(pTmp && pTmp[0] ? pTmp : "/tmp") + "/dumkin-anim-XXXXXX";
    int fd = mkstemp(Path.data());
    if (fd < 0)
    {
        std::fprintf(stderr, "dumkin-data anim: cannot create a temporary file\n");
        return 1;
    }
    // Only the created file is needed, not the descriptor: Dump takes a path and the file is
    // opened again by name below.
    close(fd);
    Anim.Dump(Path.c_str(), bBoneMajor);
    FILE* f = std::fopen(Path.c_str(), "rb");
    // A file that cannot be reopened sets exit code 1 but does not return early, so the removal
    // below still runs.
    int Result = f ? 0 : 1;
    if (f)
    {
        char Buf[65536];
        size_t n;
        // Only the n bytes actually read are passed on: a dump of 70000 bytes goes out as 65536
        // and then 4464.
        while ((n = std::fread(Buf, 1, sizeof(Buf), f)) > 0)
            std::fwrite(Buf, 1, n, stdout);
        std::fclose(f);
    }
    // Every path after a successful mkstemp has to reach this line, or the temporary file stays
    // behind.
    std::remove(Path.c_str());
    // The summary goes to stderr, which leaves stdout with the dump alone for piping.
    std::fprintf(stderr, "anim dump: %s: %d bones, %d frames, %d events, %d super events, %d props\n", argv[0],
                 Anim.NBones, Anim.NFrames, Anim.NEvents, Anim.NSuperEvents, Anim.NProps);
    return Result;
}

tool_command s_MeshCheckCommand("mesh", "check", "FILE",
                                "Reads a raw mesh and prints every finding of its checks; exit 1 on findings",
                                meshcmd_Check);
tool_command s_MeshCleanCommand("mesh", "clean", "IN OUT",
                                "Cleans a raw mesh (degenerate and duplicate facets, unused parts, welding) and "
                                "writes it",
                                meshcmd_Clean);
tool_command s_AnimDumpCommand("anim", "dump", "[--bones] FILE",
                               "Prints the keys of a raw animation frame by frame (bone by bone with --bones)",
                               meshcmd_AnimDump);
} // namespace

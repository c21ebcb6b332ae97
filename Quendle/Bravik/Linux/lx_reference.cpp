// The reference drawer: fixed-function OpenGL 2.1, one buffer object for the
// static strips and one re-filled (orphaned) every frame for the dynamic list.

#include "Quendle/Bravik/Linux/lx_reference.h"

#include "Quendle/Bravik/Linux/Import/lx_sdl_local.h"

#define GL_GLEXT_PROTOTYPES 0
#include "Quendle/Bravik/Linux/Import/lx_gl_local.h"

#include <vector>

// The buffer names and the function pointers belong to the GL context that was current in
// lxgl_CreateReference, so the same context has to be current in the calls that use them.
struct lxgl_reference
{
    s32 Width, Height;
    GLuint StaticBuffer = 0, DynamicBuffer = 0;
    s32 StaticCount = 0, StripLength = 0;
    // Parallel arrays in the form glMultiDrawArrays takes: entry k of both describes strip k, as
    // its first vertex in the static buffer and its vertex count.
    std::vector<GLint> Firsts;
    std::vector<GLsizei> Counts;
    PFNGLGENBUFFERSPROC GenBuffers;
    PFNGLDELETEBUFFERSPROC DeleteBuffers;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLBUFFERDATAPROC BufferData;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLMULTIDRAWARRAYSPROC MultiDrawArrays;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray;
};

lxgl_reference* lxgl_CreateReference(s32 Width, s32 Height)
{
    lxgl_reference* p = new lxgl_reference;
    p->Width = Width;
    p->Height = Height;
    p->GenBuffers = (PFNGLGENBUFFERSPROC)SDL_GL_GetProcAddress("glGenBuffers");
    p->DeleteBuffers = (PFNGLDELETEBUFFERSPROC)SDL_GL_GetProcAddress("glDeleteBuffers");
    p->BindBuffer = (PFNGLBINDBUFFERPROC)SDL_GL_GetProcAddress("glBindBuffer");
    p->BufferData = (PFNGLBUFFERDATAPROC)SDL_GL_GetProcAddress("glBufferData");
    p->UseProgram = (PFNGLUSEPROGRAMPROC)SDL_GL_GetProcAddress("glUseProgram");
    p->MultiDrawArrays = (PFNGLMULTIDRAWARRAYSPROC)SDL_GL_GetProcAddress("glMultiDrawArrays");
    p->DisableVertexAttribArray =
        (PFNGLDISABLEVERTEXATTRIBARRAYPROC)SDL_GL_GetProcAddress("glDisableVertexAttribArray");
    // The buffer names are generated after this test, so a failed lookup has just the struct to
    // release.
    if (!p->GenBuffers || !p->DeleteBuffers || !p->BindBuffer || !p->BufferData || !p->UseProgram ||
        !p->MultiDrawArrays || !p->DisableVertexAttribArray)
    {
        delete p;
        return nullptr;
    }
    GLint OldArray = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &OldArray);
    p->GenBuffers(1, &p->StaticBuffer);
    p->GenBuffers(1, &p->DynamicBuffer);
    p->BindBuffer(GL_ARRAY_BUFFER, GLuint(OldArray));
    return p;
}

void lxgl_DestroyReference(lxgl_reference* pRef)
{
    if (pRef == nullptr)
        return;
    pRef->DeleteBuffers(1, &pRef->StaticBuffer);
    pRef->DeleteBuffers(1, &pRef->DynamicBuffer);
    delete pRef;
}

// Calling this again replaces the earlier strips. The GL copies the vertices during the upload, so
// the caller may free pVerts afterwards. A StripLength below 3 leaves the earlier strips in place,
// and the test also keeps the loop below from running forever on a step of 0.
void lxgl_ReferenceSetStatic(lxgl_reference* pRef, const lxgl_vertex* pVerts, s32 Count, s32 StripLength)
{
    if (pRef == nullptr || StripLength < 3)
        return;
    GLint OldArray = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &OldArray);
    pRef->BindBuffer(GL_ARRAY_BUFFER, pRef->StaticBuffer);
    pRef->BufferData(GL_ARRAY_BUFFER, GLsizeiptr(Count) * GLsizeiptr(sizeof(lxgl_vertex)), pVerts, GL_STATIC_DRAW);
    pRef->BindBuffer(GL_ARRAY_BUFFER, GLuint(OldArray));
    pRef->StaticCount = Count;
    pRef->StripLength = StripLength;
    pRef->Firsts.clear();
    pRef->Counts.clear();
    // Complete strips are listed and a shorter remainder is not drawn: Count 10 with StripLength 4
    // gives firsts 0 and 4 and leaves out vertices 8 and 9.
    for (s32 i = 0; i + StripLength <= Count; i += StripLength)
    {
        pRef->Firsts.push_back(i);
        pRef->Counts.push_back(StripLength);
    }
}

static void lxgl_Source(lxgl_reference* pRef, GLuint Buffer)
{
    // The pointer calls below record the buffer bound at that moment and read their last argument
    // as a byte offset into it, so the bind must come first. The colour sits at offset 12, behind
    // three 4-byte floats.
    pRef->BindBuffer(GL_ARRAY_BUFFER, Buffer);
    glVertexPointer(3, GL_FLOAT, sizeof(lxgl_vertex), (const void*)0);
    // 0xAARRGGBB read as bytes is B, G, R, A: the BGRA colour-array format.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(lxgl_vertex), (const void*)12);
}

void lxgl_ReferenceDrawTriangles(lxgl_reference* pRef, const lxgl_vertex* pDynamic, s32 DynamicCount)
{
    if (pRef == nullptr)
        return;
    // Everything the device may have set is saved and put back afterwards.
    GLint OldProgram = 0, OldArray = 0, OldElements = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &OldProgram);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &OldArray);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &OldElements);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // The attribute stack does not hold the matrices themselves, so both are pushed here and
    // popped by hand at the end.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The device's screen space: pixel centres at whole coordinates (half a
    // pixel left and up of GL's), nudged up by 1/256 pixel as the device does
    // so a pixel centre on a horizontal edge goes to the triangle below it;
    // depth the vertex's z as given (0 near, 1 far: near plane 0 and far
    // plane -1 map z to 2z - 1).
    const f64 Nudge = 1.0 / 256.0;
    glOrtho(-0.5, pRef->Width - 0.5, pRef->Height - 0.5 + Nudge, -0.5 + Nudge, 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Program 0 brings back the fixed-function pipeline. Generic attribute arrays left on could
    // stand in for the vertex and colour arrays, attribute 0 for the position, so they are turned
    // off.
    pRef->UseProgram(0);
    for (GLuint a = 0; a < 16; ++a)
        pRef->DisableVertexAttribArray(a);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so a static strip, drawn second, covers a dynamic triangle at the same
    // z. Depth is not cleared here; that is left to the caller.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glViewport(0, 0, pRef->Width, pRef->Height);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    if (pDynamic && DynamicCount > 0)
    {
        pRef->BindBuffer(GL_ARRAY_BUFFER, pRef->DynamicBuffer);
        // Replacing the whole store lets the GL hand out new memory while an earlier frame's draw
        // may still be reading the old one.
        pRef->BufferData(GL_ARRAY_BUFFER, GLsizeiptr(DynamicCount) * GLsizeiptr(sizeof(lxgl_vertex)), pDynamic,
                         GL_STREAM_DRAW);
        lxgl_Source(pRef, pRef->DynamicBuffer);
        glDrawArrays(GL_TRIANGLES, 0, DynamicCount);
    }
    if (!pRef->Firsts.empty())
    {
        lxgl_Source(pRef, pRef->StaticBuffer);
        pRef->MultiDrawArrays(GL_TRIANGLE_STRIP, pRef->Firsts.data(), pRef->Counts.data(),
                              GLsizei(pRef->Firsts.size()));
    }

    // The matrices are popped before glPopAttrib because that call also restores the caller's
    // matrix mode, which these glMatrixMode calls would otherwise overwrite.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    pRef->BindBuffer(GL_ARRAY_BUFFER, GLuint(OldArray));
    pRef->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(OldElements));
    // The current program is in no attribute group, so it is put back from the value read at the
    // start.
    pRef->UseProgram(GLuint(OldProgram));
}

// A time taken after this call includes the drawing itself; after lxgl_Flush it need not, since
// glFlush returns without waiting.
void lxgl_Finish()
{
    glFinish();
}

void lxgl_Flush()
{
    glFlush();
}

// The GL state the 3D device last gave its context, so that a draw hands the
// driver only the settings that changed: each call here reaches GL when its
// value differs from the one GL holds, or when that value is not known.
// Owned by one device, used on the main thread with its context current.
//
// Only the device and the reference drawer set state in the device's context,
// and the reference drawer puts back all it changes. Forget() makes every
// entry unknown, for the times the device cannot vouch for what the context
// holds; a texture name deleted is forgotten wherever it was bound, since GL
// unbinds it and may hand the name out again.
#pragma once

#include "Quendle/Bravik/Linux/gl_device_local.h"
#include "q_fnv.h"

#include <cstring>

class gldev_glstate
{
public:
    // The switches the device turns on and off (glEnable / glDisable).
    enum cap : u8
    {
        CAP_DEPTH_TEST,
        CAP_BLEND,
        CAP_STENCIL_TEST,
        CAP_CULL_FACE,
        CAP_POLYGON_OFFSET_FILL,
        CAP_POLYGON_OFFSET_LINE,
        CAP_POLYGON_OFFSET_POINT,
        CAP_DITHER,
        CAP_SCISSOR_TEST,
        CAP_COUNT
    };
    static constexpr u32 UNITS = 8;   // texture units the device binds
    static constexpr u32 ATTRIBS = 12; // generic vertex attributes the device feeds

    // The entry points of the context (kept, not copied: the device owns them).
    void Init(const gldev_api* pApi)
    {
        m_pApi = pApi;
        Forget();
    }

    void Forget()
    {
        m_Known = 0;
        m_CapKnown = 0;
        m_UnitKnown = 0;
        m_PointerKnown = 0;
        m_ArrayKnown = 0;
    }

    // Calls that reached GL through this shadow (and those counted by CountCall).
    u32 Calls() const { return m_Calls; }
    void CountCall() { m_Calls++; }

    void Enable(cap Cap, bool bOn)
    {
        static constexpr GLenum s_Caps[CAP_COUNT] = {
            GL_DEPTH_TEST,          GL_BLEND,  GL_STENCIL_TEST, GL_CULL_FACE, GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE,
            GL_POLYGON_OFFSET_POINT, GL_DITHER, GL_SCISSOR_TEST};
        const u32 Bit = 1u << Cap;
        if ((m_CapKnown & Bit) && ((m_CapOn & Bit) != 0) == bOn)
            return;
        m_CapKnown |= Bit;
        m_CapOn = bOn ? (m_CapOn | Bit) : (m_CapOn & ~Bit);
        m_Calls++;
        if (bOn)
            glEnable(s_Caps[Cap]);
        else
            glDisable(s_Caps[Cap]);
    }

    void DepthFunc(GLenum Func)
    {
        if (Same(KNOWN_DEPTH_FUNC, m_DepthFunc, Func))
            return;
        glDepthFunc(Func);
    }
    void DepthMask(GLboolean bWrite)
    {
        if (Same(KNOWN_DEPTH_MASK, m_DepthMask, bWrite))
            return;
        glDepthMask(bWrite);
    }
    void DepthRange(f64 Near, f64 Far)
    {
        const f64 Want[2] = {Near, Far};
        if (Same(KNOWN_DEPTH_RANGE, m_DepthRange, Want))
            return;
        glDepthRange(Near, Far);
    }
    void PolygonOffset(GLfloat Factor, GLfloat Units)
    {
        const GLfloat Want[2] = {Factor, Units};
        if (Same(KNOWN_POLYGON_OFFSET, m_PolygonOffset, Want))
            return;
        glPolygonOffset(Factor, Units);
    }
    void BlendFunc(GLenum Src, GLenum Dst)
    {
        const GLenum Want[2] = {Src, Dst};
        if (Same(KNOWN_BLEND_FUNC, m_BlendFunc, Want))
            return;
        glBlendFunc(Src, Dst);
    }
    void BlendEquation(GLenum Op)
    {
        if (Same(KNOWN_BLEND_EQUATION, m_BlendEquation, Op))
            return;
        m_pApi->BlendEquation(Op);
    }
    void ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
    {
        const GLboolean Want[4] = {r, g, b, a};
        if (Same(KNOWN_COLOR_MASK, m_ColorMask, Want))
            return;
        glColorMask(r, g, b, a);
    }
    void StencilFunc(GLenum Func, GLint Ref, GLuint Mask)
    {
        const u32 Want[3] = {Func, u32(Ref), Mask};
        if (Same(KNOWN_STENCIL_FUNC, m_StencilFunc, Want))
            return;
        glStencilFunc(Func, Ref, Mask);
    }
    void StencilOp(GLenum Fail, GLenum ZFail, GLenum Pass)
    {
        const GLenum Want[3] = {Fail, ZFail, Pass};
        if (Same(KNOWN_STENCIL_OP, m_StencilOp, Want))
            return;
        glStencilOp(Fail, ZFail, Pass);
    }
    void StencilMask(GLuint Mask)
    {
        if (Same(KNOWN_STENCIL_MASK, m_StencilMask, Mask))
            return;
        glStencilMask(Mask);
    }
    void FrontFace(GLenum Mode)
    {
        if (Same(KNOWN_FRONT_FACE, m_FrontFace, Mode))
            return;
        glFrontFace(Mode);
    }
    void CullFace(GLenum Mode)
    {
        if (Same(KNOWN_CULL_FACE, m_CullFace, Mode))
            return;
        glCullFace(Mode);
    }
    void PolygonMode(GLenum Mode) // front and back alike
    {
        if (Same(KNOWN_POLYGON_MODE, m_PolygonMode, Mode))
            return;
        glPolygonMode(GL_FRONT_AND_BACK, Mode);
    }
    void ShadeModel(GLenum Mode)
    {
        if (Same(KNOWN_SHADE_MODEL, m_ShadeModel, Mode))
            return;
        glShadeModel(Mode);
    }
    void PointSize(GLfloat Size)
    {
        if (Same(KNOWN_POINT_SIZE, m_PointSize, Size))
            return;
        glPointSize(Size);
    }
    void Viewport(GLint x, GLint y, GLsizei w, GLsizei h)
    {
        const s32 Want[4] = {x, y, w, h};
        if (Same(KNOWN_VIEWPORT, m_Viewport, Want))
            return;
        glViewport(x, y, w, h);
    }
    void UseProgram(GLuint Program)
    {
        if (Same(KNOWN_PROGRAM, m_Program, Program))
            return;
        m_pApi->UseProgram(Program);
    }

    // Texture units: the active one, and the 2D texture bound to each.
    void ActiveTexture(u32 Unit)
    {
        if (Same(KNOWN_UNIT, m_Unit, Unit))
            return;
        m_pApi->ActiveTexture(GL_TEXTURE0 + Unit);
    }
    // Binds Name to the active unit.
    void BindTexture(GLuint Name)
    {
        const bool bUnitKnown = (m_Known & (1u << KNOWN_UNIT)) && m_Unit < UNITS;
        if (bUnitKnown)
        {
            const u32 Bit = 1u << m_Unit;
            if ((m_UnitKnown & Bit) && m_Bound[m_Unit] == Name)
                return;
            m_UnitKnown |= Bit;
            m_Bound[m_Unit] = Name;
        }
        m_Calls++;
        glBindTexture(GL_TEXTURE_2D, Name);
    }
    // True when Name is known to be bound to Unit.
    bool IsBound(u32 Unit, GLuint Name) const
    {
        return Unit < UNITS && (m_UnitKnown & (1u << Unit)) && m_Bound[Unit] == Name;
    }
    // Name is being deleted: GL unbinds it from every unit.
    void ForgetTexture(GLuint Name)
    {
        for (u32 u = 0; u < UNITS; u++)
            if (m_Bound[u] == Name)
                m_UnitKnown &= ~(1u << u);
    }

    // Generic vertex attributes: the array of attribute Index, and which arrays are on.
    void VertexAttribPointer(u32 Index, GLint Size, GLenum Type, GLboolean bNormalized, GLsizei Stride,
                             const void* pData)
    {
        attrib_pointer& P = m_Pointers[Index];
        const u32 Bit = 1u << Index;
        if ((m_PointerKnown & Bit) && P.Size == Size && P.Type == Type && P.bNormalized == bNormalized &&
            P.Stride == Stride && P.pData == pData)
            return;
        m_PointerKnown |= Bit;
        P = {Size, Type, bNormalized, Stride, pData};
        m_Calls++;
        m_pApi->VertexAttribPointer(Index, Size, Type, bNormalized, Stride, pData);
    }
    // Attribute arrays on: bit a for attribute a, the rest of the ATTRIBS off.
    void EnableArrays(u32 Want)
    {
        for (u32 a = 0; a < ATTRIBS; a++)
        {
            const u32 Bit = 1u << a;
            if ((m_ArrayKnown & Bit) && (m_ArrayOn & Bit) == (Want & Bit))
                continue;
            m_Calls++;
            if (Want & Bit)
                m_pApi->EnableVertexAttribArray(a);
            else
                m_pApi->DisableVertexAttribArray(a);
        }
        m_ArrayKnown = (1u << ATTRIBS) - 1;
        m_ArrayOn = Want;
    }

    // A hash of what a draw made now would be drawn with, as far as the driver
    // builds code for it: the switches, functions and masks, the program and
    // the arrays' layouts (not the viewport, the depth range, where the arrays
    // are or which textures are bound, whose kinds the caller adds). Folded
    // into Hash (FNV-1a 64).
    u64 DrawStateHash(u64 Hash) const
    {
        const auto Add = [&Hash](const void* p, size_t Bytes) { Hash = q_Fnv1a64(p, Bytes, Hash); };
        const auto AddValue = [&Add](const auto& Value) { Add(&Value, sizeof(Value)); };
        // A function or mode whose switch is off is left out: what the
        // draws before left there changes nothing the driver builds.
        const auto On = [this](cap Cap) { return (m_CapOn & (1u << Cap)) != 0; };
        AddValue(m_CapOn);
        if (On(CAP_DEPTH_TEST))
            AddValue(m_DepthFunc);
        AddValue(m_DepthMask);
        if (On(CAP_POLYGON_OFFSET_FILL) || On(CAP_POLYGON_OFFSET_LINE) || On(CAP_POLYGON_OFFSET_POINT))
            AddValue(m_PolygonOffset);
        if (On(CAP_BLEND))
        {
            AddValue(m_BlendFunc);
            AddValue(m_BlendEquation);
        }
        AddValue(m_ColorMask);
        if (On(CAP_STENCIL_TEST))
        {
            AddValue(m_StencilFunc);
            AddValue(m_StencilOp);
        }
        AddValue(m_StencilMask);
        AddValue(m_FrontFace);
        if (On(CAP_CULL_FACE))
            AddValue(m_CullFace);
        AddValue(m_PolygonMode);
        AddValue(m_ShadeModel);
        AddValue(m_PointSize);
        AddValue(m_Program);
        AddValue(m_ArrayOn);
        for (u32 a = 0; a < ATTRIBS; a++)
            if (m_ArrayOn & (1u << a))
            {
                const attrib_pointer& P = m_Pointers[a];
                AddValue(P.Size);
                AddValue(P.Type);
                AddValue(P.bNormalized);
                AddValue(P.Stride);
            }
        return Hash;
    }

private:
    enum known : u8
    {
        KNOWN_DEPTH_FUNC,
        KNOWN_DEPTH_MASK,
        KNOWN_DEPTH_RANGE,
        KNOWN_POLYGON_OFFSET,
        KNOWN_BLEND_FUNC,
        KNOWN_BLEND_EQUATION,
        KNOWN_COLOR_MASK,
        KNOWN_STENCIL_FUNC,
        KNOWN_STENCIL_OP,
        KNOWN_STENCIL_MASK,
        KNOWN_FRONT_FACE,
        KNOWN_CULL_FACE,
        KNOWN_POLYGON_MODE,
        KNOWN_SHADE_MODEL,
        KNOWN_POINT_SIZE,
        KNOWN_VIEWPORT,
        KNOWN_PROGRAM,
        KNOWN_UNIT
    };
    struct attrib_pointer
    {
        GLint Size;
        GLenum Type;
        GLboolean bNormalized;
        GLsizei Stride;
        const void* pData;
    };

    // True when entry Which is known to hold Want already; otherwise records
    // Want as what GL will hold and counts the call the caller is about to make.
    // Values are compared byte for byte.
    template <typename T>
    bool Same(known Which, T& Held, const T& Want)
    {
        const u32 Bit = 1u << Which;
        if ((m_Known & Bit) && std::memcmp(&Held, &Want, sizeof(T)) == 0)
            return true;
        m_Known |= Bit;
        std::memcpy(&Held, &Want, sizeof(T));
        m_Calls++;
        return false;
    }

    const gldev_api* m_pApi = nullptr;
    u32 m_Calls = 0;
    u32 m_Known = 0; // bit per known entry
    u32 m_CapKnown = 0, m_CapOn = 0;
    GLenum m_DepthFunc = 0;
    GLboolean m_DepthMask = 0;
    f64 m_DepthRange[2] = {};
    GLfloat m_PolygonOffset[2] = {};
    GLenum m_BlendFunc[2] = {};
    GLenum m_BlendEquation = 0;
    GLboolean m_ColorMask[4] = {};
    u32 m_StencilFunc[3] = {};
    GLenum m_StencilOp[3] = {};
    GLuint m_StencilMask = 0;
    GLenum m_FrontFace = 0, m_CullFace = 0, m_PolygonMode = 0, m_ShadeModel = 0;
    GLfloat m_PointSize = 0;
    s32 m_Viewport[4] = {};
    GLuint m_Program = 0;
    u32 m_Unit = 0;
    u32 m_UnitKnown = 0; // bit per unit whose binding is known
    GLuint m_Bound[UNITS] = {};
    u32 m_PointerKnown = 0;
    attrib_pointer m_Pointers[ATTRIBS] = {};
    u32 m_ArrayKnown = 0, m_ArrayOn = 0;
};

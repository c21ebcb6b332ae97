// Shared set-up of the rendering tests: material records built with the tools'
// writer and read back through the engine's reader, and a render instance
// that records what the task manager asks of it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "material_writer.h"
#include "q_bbox.h"
#include "q_reader.h"

inline std::vector<u8> rtest_Bytes(const tool_material& M)
{
    std::vector<u8> Out;
    tool_MaterialWrite(M, Out);
    return Out;
}

// Reads a stored material into a record (no registration).
inline bool rtest_Read(const tool_material& M, material2& Out, const char* pPrefix = "")
{
    const std::vector<u8> Bytes = rtest_Bytes(M);
    qreader In(Bytes.data(), Bytes.size());
    return Out.Read(In, pPrefix, "test.rgeom") != FALSE;
}

// Registers a material of a type and sort order; returns its handle.
inline s32 rtest_Register(s32 Type, s32 SortOrder, const char* pName = "m")
{
    tool_material T;
    T.Name = pName;
    T.Type = Type;
    T.SortOrder = SortOrder;
    T.Colour.Values[0] = T.Colour.Values[1] = T.Colour.Values[2] = 255;
    T.Opacity.Values[0] = 255;
    material2 M;
    EXPECT_TRUE(rtest_Read(T, M));
    g_MaterialMgr.RegisterMaterial(M);
    return M.m_Handle;
}

// A render instance that logs "tag:key" for each drawn task.
class rtest_ri : public render_instance
{
public:
    explicit rtest_ri(std::vector<std::string>* pLog, const char* pTag, u8 Priority = 128)
        : m_pLog(pLog), m_Tag(pTag), m_Priority(Priority)
    {
    }
    void Render(void*) override {}
    void RenderDebug(void*) override {}
    void BeginTask(render_task*) override {}
    void DrawTask(render_task* pTask) override
    {
        if (m_pLog)
            m_pLog->push_back(m_Tag + ":" + std::to_string(pTask->SortKey));
    }
    void* GetBatchKey(render_task*) override { return this; }
    const bbox* GetBBox(render_task*) override { return &m_Box; }
    u8 GetSortPriority(render_task*) override { return m_Priority; }

    std::vector<std::string>* m_pLog;
    std::string m_Tag;
    u8 m_Priority;
    bbox m_Box;
};

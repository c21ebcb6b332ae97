// The parsing tests open files through the engine's file layer; make sure its
// default hooks are in place even where the test program's start-up leaves
// them out.
#include <gtest/gtest.h>

#include "q_file.h"

namespace
{
class parsing_file_env : public ::testing::Environment
{
public:
    void SetUp() override
    {
        q_fopen_fn Open = nullptr;
        q_GetFileHooks(&Open, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (!Open)
            q_FileInit();
    }
};

const ::testing::Environment* const s_ParsingFileEnv = ::testing::AddGlobalTestEnvironment(new parsing_file_env);
} // namespace

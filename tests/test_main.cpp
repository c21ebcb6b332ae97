// Test programs start the base library once around all their tests, as the
// engine's own entry does.
#include <gtest/gtest.h>

#include "q_memory.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    q_Init();
    int Result = RUN_ALL_TESTS();
    q_Kill();
    return Result;
}

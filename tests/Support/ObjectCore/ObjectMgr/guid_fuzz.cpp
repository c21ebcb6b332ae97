// guid_FromString over any text: never reads past the terminator, and the
// text form of its result parses back to the same value.
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_string.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    std::string Text(reinterpret_cast<const char*>(pData), Size);
    guid g = guid_FromString(Text.c_str());
    qstring S;
    guid_ToString(&S, g);
    if (guid_FromString(S.Get()) != g)
        abort();
    return 0;
}

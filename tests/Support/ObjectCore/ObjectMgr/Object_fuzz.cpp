// object::OnImport over any binary field file: every record of every header
// is imported into a stand-in object that keeps its name; the object's name,
// placement and properties must stay readable and its destruction clean.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
class objfuzz_named : public object
{
public:
    objfuzz_named() { m_FlagsA |= OBJECT_FLAG_A_MARKER; }
};
object_desc s_ObjFuzzDesc(53, "Trigger", obj_CreateInstance<objfuzz_named>, 0x28, sizeof(objfuzz_named), TRUE);
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size))
        return 0;
    s32 Records = 0;
    while (In.ReadHeader() && Records < 64)
    {
        for (s32 i = 0; i < 16 && Records < 64 && In.ReadFields(); i++, Records++)
        {
            guid g = g_ObjMgr.CreateObject(53, 1);
            object* p = g_ObjMgr.LockObject(g);
            if (!p)
                abort();
            p->OnImport(In);
            prop_query Q;
            p->GetProperty(&Q, "Name");
            if (Q.Kind != PROP_TYPE_STRING || strlen(Q.Data.Text) >= OBJECT_NAME_SIZE)
                abort();
            p->GetProperty(&Q, "Position");
            const vector3& P = p->GetPosition();
            if (!(P.x >= -1000000.0f && P.x <= 1000000.0f) && P.x == P.x)
                abort();
            g_ObjMgr.DestroyObject(g);
        }
    }
    In.CloseFile();
    return 0;
}

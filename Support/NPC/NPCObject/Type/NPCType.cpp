// Registers the non-player character's object type (28, "NPC") with the
// object manager. Kept in its own library so that programs opt in and test
// fixtures may register their own stand-in NPC under the same id.
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

static object* NPCCreator()
{
    return new NPCObject;
}

object_desc s_NPCDesc(NPC_TYPE_ID, "NPC", NPCCreator, NPC_ATTR_BITS, static_cast<s32>(sizeof(NPCObject)), TRUE);

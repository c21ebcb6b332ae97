// Registers the trigger's object type (53, "Trigger"). Kept in its own
// library so that programs opt in and test fixtures may stand their own
// objects in under the same id.
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/Trigger/Trigger.h"

OBJECT_DESC(s_TriggerDesc, TRIGGER_TYPE_ID, "Trigger", trigger, TRIGGER_ATTR_BITS, TRUE);

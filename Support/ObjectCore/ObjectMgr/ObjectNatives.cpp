// Script module "object": natives called as methods of an object (the object
// is the first word).
#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"

namespace
{
// Argument 0 is the object the script calls the method on. The result can be null, so each native
// tests it before use.
object* obj_NativeSelf(script_args& Args) { return static_cast<object*>(Args.Object(0)); }

void Native_ObjGetType(script_args& Args)
{
    object* pObj = obj_NativeSelf(Args);
    Args.ReturnInt(pObj ? pObj->GetType() : 0);
}

void Native_ObjGetTypeName(script_args& Args)
{
    object* pObj = obj_NativeSelf(Args);
    const char* pName = pObj ? pObj->GetTypeName() : nullptr;
    Args.ReturnString(pName ? pName : "");
}

void Native_ObjGetName(script_args& Args)
{
    object* pObj = obj_NativeSelf(Args);
    Args.ReturnString(pObj ? pObj->GetName() : "");
}

void Native_ObjSetName(script_args& Args)
{
    // With no object the name is dropped without an error. The new name is argument 1, after the
    // object.
    if (object* pObj = obj_NativeSelf(Args))
        pObj->SetName(Args.String(1));
}

// The signature lists the return type first, then the arguments after the object: "vS" returns
// nothing and takes one string.
script_native s_ObjNativeGetType("object", "GetType", "i", Native_ObjGetType);
script_native s_ObjNativeGetTypeName("object", "GetTypeName", "S", Native_ObjGetTypeName);
script_native s_ObjNativeGetName("object", "GetName", "S", Native_ObjGetName);
script_native s_ObjNativeSetName("object", "SetName", "vS", Native_ObjSetName);
} // namespace

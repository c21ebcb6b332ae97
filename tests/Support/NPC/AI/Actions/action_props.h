// The action tests' property queries: a query of one kind holding one value,
// an action's property path by its leaf, and setting or reading a leaf.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/AIManager/AIAction.h"

#include <string>

inline prop_query aiprops_Int(s32 v, s32 Kind = PROP_TYPE_INT)
{
    prop_query Q;
    Q.SetInt(v);
    Q.Kind = Kind;
    return Q;
}
inline prop_query aiprops_Bool(qbool b)
{
    prop_query Q;
    Q.SetBool(b);
    return Q;
}
inline prop_query aiprops_Text(const char* p, s32 Kind = PROP_TYPE_ENUM_BY_NAME)
{
    prop_query Q;
    Q.SetText(Kind, p);
    return Q;
}
inline prop_query aiprops_Guid(guid g, s32 Kind = PROP_TYPE_OBJECT_REF)
{
    prop_query Q;
    Q.SetGuid(g);
    Q.Kind = Kind;
    return Q;
}
inline std::string aiprops_Path(s32 Index, const char* pLeaf)
{
    return std::string(AIACTION_PATH_BASE) + std::to_string(Index) + "\\" + pLeaf;
}
// TRUE when the action stored the query under its leaf.
inline bool aiprops_Set(AIAction& A, const char* pLeaf, const prop_query& Q)
{
    return A.SetProperty(aiprops_Path(A.GetIndex(), pLeaf).c_str(), Q) != FALSE;
}
// The action's answer for its leaf (kind 0 when not answered).
inline prop_query aiprops_Get(AIAction& A, const char* pLeaf)
{
    prop_query Q;
    A.GetProperty(&Q, aiprops_Path(A.GetIndex(), pLeaf).c_str());
    return Q;
}

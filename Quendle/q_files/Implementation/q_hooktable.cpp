// The list of hook table records. Its head is a function-local static, so
// records may join it in any static-initialisation order.
#include "q_hooktable.h"

namespace
{
qhooktable*& qhooktable_Head()
{
    static qhooktable* s_pHead = nullptr;
    return s_pHead;
}
} // namespace

qhooktable::qhooktable(const char* pName) : m_pName(pName), m_pNext(qhooktable_Head())
{
    qhooktable_Head() = this;
}

qhooktable::~qhooktable()
{
    for (qhooktable** pp = &qhooktable_Head(); *pp; pp = &(*pp)->m_pNext)
        if (*pp == this)
        {
            *pp = m_pNext;
            break;
        }
}

const qhooktable* q_GetHookTables() { return qhooktable_Head(); }

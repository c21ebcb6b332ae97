// Stand-in until conversations land: no conversations; conversation level
// blocks are stepped over (header and first record).
#include "Support/Objects/Cinema/Cinema.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"

ConversationMgr g_ConversationMgr;

void ConversationMgr::Clear() {}
void ConversationMgr::OnAdvanceLogic(f32) {}

void ConversationMgr::OnImport(bin_in& In)
{
    if (In.ReadHeader())
        In.ReadFields();
}

// No conversations yet: the list is "NONE" alone.
const qarray<qstring>& ConversationMgr::GetConversationNameList()
{
    static qarray<qstring> s_Names;
    s_Names.Clear();
    s_Names.Append(qstring("NONE"));
    return s_Names;
}

qbool ConversationMgr::SetProperty(const char*, const prop_query&) { return FALSE; }
qbool ConversationMgr::GetProperty(prop_query*, const char*) { return FALSE; }

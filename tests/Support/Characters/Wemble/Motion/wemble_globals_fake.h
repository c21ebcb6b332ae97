// A stand-in for the level's globals object (type 48) in the synthetic level:
// it answers the level name the player asks for and keeps the object messages
// it hears. The type is registered once for the whole test program, beside
// the mine-cart tests (WembleCart_test.cpp).
#pragma once

#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_plus.h"

#include <string>
#include <vector>

struct wharn_globals_record
{
    std::string LevelName;
    std::vector<obj_message> Heard;
};

// The record every stand-in answers from (one level at a time).
inline wharn_globals_record& wharn_Globals()
{
    static wharn_globals_record s_Record;
    return s_Record;
}

class wharn_globals : public object
{
public:
    qbool GetProperty(prop_query* pOut, const char* pName) override
    {
        if (q_stricmp(pName, "Level Name") != 0)
            return object::GetProperty(pOut, pName);
        pOut->SetString(wharn_Globals().LevelName.c_str());
        return TRUE;
    }
    s32 OnMessage(obj_message* pMessage) override
    {
        wharn_Globals().Heard.push_back(*pMessage);
        return 1;
    }
};

// Creates the stand-in with a level name and clears what it heard.
inline guid wharn_AddGlobals(const char* pLevelName)
{
    wharn_Globals().LevelName = pLevelName;
    wharn_Globals().Heard.clear();
    return g_ObjMgr.CreateObject(GLOBALS_TYPE, 0);
}

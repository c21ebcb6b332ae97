// The editor listings of the cinema action kinds: each kind's own entries
// before or after the common ones, and the choice lists they offer (the
// camera types, the screen effect types, the AI's "Cinema Action" trigger
// names). None of these entries is kept in save states, so a saved-only
// enumeration lists each action's "Done" alone. Main thread only.
#include "Support/Story/Cinematics/CinemaAction.h"

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Story/Cinematics/CinemaEnv.h"
#include "q_array.h"
#include "q_plus.h"
#include "q_string.h"

namespace
{
// Attribute bits the editor's object pickers are limited to.
constexpr f32 CINLIST_FULL_TURN = 6.2831855f;

// The camera types offered to the editor, shared by every camera action: built
// at the first enumeration after start-up or after the last camera action
// went, freed with the last camera action.
struct cinlist_camera_types
{
    // Empty until the first enumeration fills it. The contents are only meaningful while bRebuild
    // is false.
    qarray<qstring> Names;
    // True whenever Names has to be filled before use. It starts true and is set again when the
    // list is dropped.
    bool bRebuild = true;
    // Number of camera actions that have been constructed and not yet destroyed. Only the
    // constructor and destructor of cinema_camera change it.
    s32 Live = 0;
};
// A function-local static is constructed on first use, so a camera action built during static
// initialization still finds a valid record.
cinlist_camera_types& cinlist_CameraTypes()
{
    static cinlist_camera_types s_Types;
    return s_Types;
}

// The screen effect types, shared by every fx action: filled by an
// enumeration that finds the list empty, emptied by every fx action's
// destructor.
qarray<qstring>& cinlist_FxTypes()
{
    static qarray<qstring> s_Types;
    return s_Types;
}

// Replaces the contents instead of adding to them, so filling the same list twice leaves no
// duplicate names.
void cinlist_Fill(qarray<qstring>& List, std::initializer_list<const char*> Names)
{
    List.Clear();
    for (const char* p : Names)
        List.Append(qstring(p));
}

// "<prefix>\<name>".
qfs cinlist_Path(const char* pPrefix, const char* pName) { return qfs("%s\\%s", pPrefix, pName); }
} // namespace

//---------------------------------------------------------------------------- cinema_camera

cinema_camera::cinema_camera()
{
    // Start and end share one value, so a new action holds a constant field of view until one of
    // them is edited. The value comes from the installed environment, which must therefore be
    // usable before any camera action is created.
    m_FovStart = m_FovEnd = cinema_Env().GetDefaultFov();
    cinlist_CameraTypes().Live++;
}

// Gives back this action's share of the type names. With two actions alive, the first destructor
// takes Live from 2 to 1 and keeps the list; the second takes it to 0 and drops it.
cinema_camera::~cinema_camera()
{
    cinlist_camera_types& T = cinlist_CameraTypes();
    if (--T.Live == 0)
    {
        T.Names = qarray<qstring>();
        // Has to go with dropping the names, otherwise the next enumeration would offer an empty
        // choice list.
        T.bRebuild = true;
    }
}

// The entries depend on the action's current values, so changing the type, the target or the
// static setting changes what the next enumeration lists. The camera's own entries come first and
// the common ones last.
void cinema_camera::EnumerateProperties(const char* pPrefix, prop_enum& List)
{
    cinlist_camera_types& T = cinlist_CameraTypes();
    if (T.bRebuild)
    {
        cinlist_Fill(T.Names, {"Path", "Programmatic"});
        T.bRebuild = false;
    }
    const vector3 VMin(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL);
    const vector3 VMax(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    // Every rotation component is offered from 0 to one full turn in radians, so a quarter turn
    // backwards is expressed as three quarters forwards, about 4.712.
    const radian3 RMin(0, 0, 0), RMax(CINLIST_FULL_TURN, CINLIST_FULL_TURN, CINLIST_FULL_TURN);
    // The path built by cinlist_Path is a temporary that lives only until the end of this
    // statement. The same holds for the other Add calls here.
    List.AddEnum(cinlist_Path(pPrefix, "Camera Type"), T.Names, PROP_FLAG_EDITOR_2);
    if (m_CameraType == CINEMA_CAMERA_PATH)
        List.AddObjectRef(cinlist_Path(pPrefix, "Camera Path"), CAMERA_PATH_TYPE, 0, 0, 0);
    else
    {
        List.AddObjectRefByAttributes(cinlist_Path(pPrefix, "Target"), OBJECT_ATTR_CHARACTERS, 1, 0);
        List.AddBool(cinlist_Path(pPrefix, "Static Camera"), PROP_FLAG_EDITOR_2);
        // The offset entries only make sense against an object, so they stay out of the list while
        // the target guid is zero.
        if (m_Target)
        {
            List.AddBool(cinlist_Path(pPrefix, "Relative To Target"), PROP_FLAG_EDITOR_2);
            List.AddVector3(cinlist_Path(pPrefix, "Target Offset"), PROP_FLAG_EDITOR_2, VMin, VMax);
            List.AddBool(cinlist_Path(pPrefix, "Edit Target Offset"), 0);
        }
        List.AddRotation(cinlist_Path(pPrefix, "Start Orient"), PROP_FLAG_EDITOR_2, RMin, RMax);
        List.AddVector3(cinlist_Path(pPrefix, "Start Offset"), PROP_FLAG_EDITOR_2, VMin, VMax);
        // A static camera has no end pose to move to. Its field of view can still change, since
        // both FOV entries below are listed for each camera type.
        if (!m_bStaticCamera)
        {
            List.AddRotation(cinlist_Path(pPrefix, "End Orient"), PROP_FLAG_EDITOR_2, RMin, RMax);
            List.AddVector3(cinlist_Path(pPrefix, "End Offset"), PROP_FLAG_EDITOR_2, VMin, VMax);
        }
    }
    List.AddAngle(cinlist_Path(pPrefix, "FOV Start"), PROP_FLAG_EDITOR_2, 0.0f, CINLIST_FULL_TURN);
    List.AddAngle(cinlist_Path(pPrefix, "FOV End"), PROP_FLAG_EDITOR_2, 0.0f, CINLIST_FULL_TURN);
    List.AddBool(cinlist_Path(pPrefix, "Transition"), PROP_FLAG_EDITOR_2);
    List.AddBool(cinlist_Path(pPrefix, "Looping"), PROP_FLAG_EDITOR_2);
    cinema_action::EnumerateProperties(pPrefix, List);
}

//---------------------------------------------------------------------------- cinema_dialog

void cinema_dialog::EnumerateProperties(const char* pPrefix, prop_enum& List)
{
    // The picker is narrowed by attribute rather than by one object type, so different kinds of
    // character can be the speaker.
    List.AddObjectRefByAttributes(cinlist_Path(pPrefix, "Speaker"), OBJECT_ATTR_CHARACTERS, 0, 0);
    List.AddBool(cinlist_Path(pPrefix, "Force End After Duration Expires"), PROP_FLAG_EDITOR_2);
    cinema_action::EnumerateProperties(pPrefix, List);
}

//---------------------------------------------------------------------------- cinema_popto

void cinema_popto::EnumerateProperties(const char* pPrefix, prop_enum& List)
{
    // The destination can be given as a character or as a volume, and the facing is a separate
    // reference, so each has its own picker.
    List.AddObjectRefByAttributes(cinlist_Path(pPrefix, "Target Object"), OBJECT_ATTR_CHARACTERS, 0, 0);
    List.AddObjectRef(cinlist_Path(pPrefix, "Target Location"), VOLUME_TYPE_ID, 1, 0, 0);
    List.AddObjectRef(cinlist_Path(pPrefix, "Target Facing"), NPC_TYPE_ID, 0, 0, 0);
    List.AddBool(cinlist_Path(pPrefix, "SetFacing"), 0);
    cinema_action::EnumerateProperties(pPrefix, List);
}

//---------------------------------------------------------------------------- cinema_script

void cinema_script::EnumerateProperties(const char* pPrefix, prop_enum& List)
{
    List.AddObjectRef(cinlist_Path(pPrefix, "Trigger Object"), TRIGGER_TYPE_ID, 0, PROP_FLAG_EDITOR_2, 0);
    cinema_action::EnumerateProperties(pPrefix, List);
}

//---------------------------------------------------------------------------- cinema_anim_inst

void cinema_anim_inst::EnumerateProperties(const char* pPrefix, prop_enum& List)
{
    List.AddObjectRef(cinlist_Path(pPrefix, "RigidInstance"), RIGID_INSTANCE_TYPE, 0, 0, 0);
    List.AddString(cinlist_Path(pPrefix, "AnimationName"), PROP_FLAG_EDITOR_2);
    // These four switches differ only in name, so one loop lists them with the same flags.
    for (const char* pName : {"Start Animating", "Looping", "HideAtShotEnd", "SetToEndOnSkip"})
        List.AddBool(cinlist_Path(pPrefix, pName), PROP_FLAG_EDITOR_2);
    cinema_action::EnumerateProperties(pPrefix, List);
}

//---------------------------------------------------------------------------- cinema_fx

cinema_fx::~cinema_fx() { cinlist_FxTypes() = qarray<qstring>(); }

// Unlike the camera, this lists the common entries first, then the effect type and the parameters
// of that type.
void cinema_fx::EnumerateProperties(const char* pPrefix, prop_enum& List)
{
    cinema_action::EnumerateProperties(pPrefix, List);
    qarray<qstring>& Types = cinlist_FxTypes();
    // An empty list is the only sign that a refill is due, so this check must precede AddEnum: any
    // fx action destroyed since the last enumeration has emptied the shared list.
    if (Types.GetCount() == 0)
        cinlist_Fill(Types, {"Shake", "Fade", "Wipe", "Cycle"});
    List.AddEnum(cinlist_Path(pPrefix, "Fx Type"), Types, 0);
    // Only the current effect's parameters are listed. A value outside the four cases adds nothing
    // beyond the type itself, which leaves the type editable.
    switch (m_FxType)
    {
    case CINEMA_FX_SHAKE:
        List.AddFloat(cinlist_Path(pPrefix, "Magnitude"), 0, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
        List.AddFloat(cinlist_Path(pPrefix, "Frequency"), 0, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
        List.AddBool(cinlist_Path(pPrefix, "Rolling"), 0);
        break;
    case CINEMA_FX_FADE:
        List.AddBool(cinlist_Path(pPrefix, "Fadeout"), 0);
        List.AddColor(cinlist_Path(pPrefix, "Color"), 0);
        break;
    case CINEMA_FX_WIPE:
        List.AddFloat(cinlist_Path(pPrefix, "Target (1=closed, 0=open)"), 0, 0.0f, 1.0f);
        List.AddColor(cinlist_Path(pPrefix, "Color"), 0);
        break;
    case CINEMA_FX_CYCLE: List.AddColor(cinlist_Path(pPrefix, "Color"), 0); break;
    default: break;
    }
}

//---------------------------------------------------------------------------- cinema_ai_trigger

void cinema_ai_trigger::EnumerateProperties(const char* pPrefix, prop_enum& List)
{
    cinema_action::EnumerateProperties(pPrefix, List);
    // The choices are asked of the environment on each enumeration rather than cached in this
    // file, so there is no list here to rebuild or free.
    List.AddEnumByName(cinlist_Path(pPrefix, "Trigger Name"), cinema_Env().GetCinemaActionTriggerNames(), 0);
}

//---------------------------------------------------------------------------- cinema_fxobj_trigger

void cinema_fxobj_trigger::EnumerateProperties(const char* pPrefix, prop_enum& List)
{
    cinema_action::EnumerateProperties(pPrefix, List);
    List.AddObjectRef(cinlist_Path(pPrefix, "FxObject"), FX_OBJECT_TYPE, 0, PROP_FLAG_EDITOR_2, 0);
    // Zero is a legal entry: the default StartFxObject applies a lifetime only when the value is
    // above zero.
    List.AddFloat(cinlist_Path(pPrefix, "Expire"), PROP_FLAG_EDITOR_2, 0.0f, PROP_FLOAT_MAX);
}

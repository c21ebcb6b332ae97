// The control map and its settings file.
//
// "WembleControlSetup3.bin" in the user's settings folder, little-endian:
//   s32 count          written as 83
//   s32 id[count]      the input id of slot 0, 1, 2 ... in slot order
// Reading is bounded: a negative count reads as 0, at most 83 ids are taken,
// reading stops at the end of the file (unread slots keep their defaults),
// and an id other than 0 or 91..395 gives that slot's default.
#include "Support/Characters/Wemble/ControlMap.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_hooktable.h"
#include "q_plus.h"
#include "q_reader.h"
#include "q_safefile.h"
#include "q_userfolder.h"

#include <cstring>

// Answers whether an action is pressed, released or deflected, and keeps the bindings behind those
// answers in a settings file. A query expands its slot to a group through ExpandAction, reads each
// member's input id from m_Slots and passes the ids of a fitting class to the current device
// table: buttons and keys for the digital queries, axes for GetValue. Load sets the defaults first
// and then lays the file over them through ReadImage, while Save writes what BuildImage produces.
// The device table and the dialog gate are pointers shared by every control_map object, so
// replacing one changes the answers of them all.
control_map g_ControlMap;

namespace {

bool cmap_IsPressed(s32 Id)
{
    return input_IsPressed(Id);
}
bool cmap_WasPressed(s32 Id)
{
    return input_WasPressed(Id);
}
bool cmap_WasReleased(s32 Id)
{
    return input_WasReleased(Id);
}
f32 cmap_GetValue(s32 Id)
{
    return input_GetValue(Id);
}
// Null means no gate is installed, and the platform table then reports that no dialog is on top.
bool (*s_pDialogGate)() = nullptr;
bool cmap_IsDialogOnTop()
{
    return s_pDialogGate && s_pDialogGate();
}

const control_map_devices s_PlatformDevices = {cmap_IsPressed, cmap_WasPressed, cmap_WasReleased, cmap_GetValue,
                                               cmap_IsDialogOnTop};
const control_map_devices* s_pDevices = &s_PlatformDevices;

// Default input id per slot; -1 marks the slots SetDefaults leaves alone.
// The keyboard's first attack key is E (175): Left Alt (213) is the mouse
// look key, and bound to attack as well every look would start a swing.
const s32 s_Defaults[CONTROL_MAP_SLOTS] = {
    93,  214, 0,   94,  94,  175, 139, 94,  185, 0,   // 0-9
    97,  204, 204, 95,  186, 199, 98,  200, 141, 92,  // 10-19
    203, 0,   91,  190, 0,   126, 159, 0,   123, 160, // 20-29
    0,   124, 161, 0,   -1,  -1,  -1,  128, 129, 130, // 30-39
    133, 170, 169, 0,   0,   360, 362, 357, 365, 187, // 40-49
    189, 148, 148, 174, 188, 0,   0,   215, 215, 366, // 50-59
    150, 358, 150, 158, 0,   180, 0,   173, 0,   182, // 60-69
    0,   192, 0,   194, 0,   358, 91,  187, 92,  189, // 70-79
    97,  206, 395,                                    // 80-82
};

// 0 is accepted because it marks an unbound slot. 1..90 are refused, matching GetInputClass, which
// gives ids below 91 no class.
bool cmap_IdAccepted(s32 Id)
{
    return Id == 0 || (Id >= 91 && Id <= 395);
}

// Keyboard ids that have a key name, in key-code order: a key's position here
// is its device index.
struct cmap_key_table
{
    s32 Count = 0;
    s32 Ids[INPUT_KBD_KEYS];
    const char* Names[INPUT_KBD_KEYS];
};

// Builds the key list on the first call and returns the same list afterwards. The names are kept
// as pointers into the platform's id table, not as copies.
const cmap_key_table& cmap_Keys()
{
    static cmap_key_table s_Table;
    static bool s_bBuilt = false;
    if (!s_bBuilt)
    {
        s_bBuilt = true;
        s32 Count = 0;
        const input_id_entry* pTable = input_GetIdTable(&Count);
        // The outer loop runs over ids, not table entries, so positions follow id order however
        // the table is sorted. Names starting with the 11 characters "INPUT_KBD__" are range
        // markers and are passed over; the search then goes on to a real key name with the same
        // id. The break keeps an id from taking two positions.
        for (s32 Id = INPUT_KBD__DIGITAL; Id < INPUT_KBD__END && s_Table.Count < INPUT_KBD_KEYS; Id++)
            for (s32 i = 0; i < Count; i++)
                if (pTable[i].Id == Id && std::strncmp(pTable[i].pName, "INPUT_KBD__", 11) != 0)
                {
                    s_Table.Ids[s_Table.Count] = Id;
                    s_Table.Names[s_Table.Count] = pTable[i].pName;
                    s_Table.Count++;
                    break;
                }
    }
    return s_Table;
}

const char* cmap_IdName(s32 Id)
{
    s32 Count = 0;
    const input_id_entry* pTable = input_GetIdTable(&Count);
    // A double underscore marks a range name rather than an input, so a marker that shares its id
    // with a real input is not returned as that input's name.
    for (s32 i = 0; i < Count; i++)
        if (pTable[i].Id == Id && std::strstr(pTable[i].pName, "__") == nullptr)
            return pTable[i].pName;
    return nullptr;
}

} // namespace

Q_HOOK_TABLE(controlmap_dialog_gate);
controlmap_gate_fn controlmap_GetDialogGate() { return s_pDialogGate; }

// The gate is reached only through the platform table's IsDialogOnTop. While another device table
// is installed, that table's own entry decides.
void controlmap_SetDialogGate(bool (*pGate)())
{
    s_pDialogGate = pGate;
}

void controlmap_SetDevices(const control_map_devices* pDevices)
{
    // Only the pointer is kept, so a table passed in must stay alive until it is replaced.
    s_pDevices = pDevices ? pDevices : &s_PlatformDevices;
}

const control_map_devices& controlmap_GetDevices()
{
    return *s_pDevices;
}

s32 controlmap_DefaultInput(s32 Slot)
{
    if (Slot < 0 || Slot >= CONTROL_MAP_SLOTS)
        return 0;
    // The -1 marker must not leave this function as an input id, so slots 34..36 report 0, the
    // unbound value.
    return s_Defaults[Slot] < 0 ? 0 : s_Defaults[Slot];
}

// Writes the slots that answer together with the given one and returns how many there are. Any
// member gives the same group in the same order, so asking for slot 8 or slot 3 both yields 3, 7,
// 8, 9. The largest group has four slots, which fits in CONTROL_MAP_GROUP_MAX entries. A return of
// 0 leaves pOut untouched.
s32 control_map::ExpandAction(s32 Slot, s32* pOut)
{
    auto Put = [pOut](std::initializer_list<s32> L) {
        s32 n = 0;
        for (s32 s : L)
            pOut[n++] = s;
        return n;
    };
    if (Slot < 0 || Slot >= CONTROL_MAP_SLOTS)
        return 0;
    if (Slot <= 33)
    {
        if (Slot == 3 || Slot == 7 || Slot == 8 || Slot == 9)
            return Put({3, 7, 8, 9});
        if (Slot >= 4 && Slot <= 6)
            return Put({4, 5, 6});
        // Groups of three: 0, then 10, 13, 16 ... 31.
        const s32 Base = Slot <= 2 ? 0 : 10 + ((Slot - 10) / 3) * 3;
        return Put({Base, Base + 1, Base + 2});
    }
    // With no group, the queries answer false or 0 for these slots whatever is bound to them;
    // GetInput still returns the binding. Slot 82 at the end behaves the same way.
    if (Slot >= 34 && Slot <= 36)
        return 0;
    if ((Slot >= 37 && Slot <= 40) || Slot == 75)
        return Put({Slot});
    if (Slot == 41 || Slot == 43)
        return Put({41, 43});
    if (Slot == 42 || Slot == 44)
        return Put({42, 44});
    if (Slot >= 45 && Slot <= 56)
    {
        // The partners lie six apart: slot 53 gives A = 47 and the pair 47, 53.
        const s32 A = Slot <= 50 ? Slot : Slot - 6;
        return Put({A, A + 6});
    }
    if (Slot >= 57 && Slot <= 74)
    {
        // Pairs start at odd slots here: slot 60 has (60 - 57) & 1 = 1, so A = 59 and the pair is
        // 59, 60. The 76..81 range below starts its pairs at even slots, hence its own offset.
        const s32 A = Slot - ((Slot - 57) & 1);
        return Put({A, A + 1});
    }
    if (Slot >= 76 && Slot <= 81)
    {
        const s32 A = Slot - ((Slot - 76) & 1);
        return Put({A, A + 1});
    }
    return 0; // 82
}

void control_map::ExpandAction(s32 Slot, qarray<s32>& List) const
{
    s32 Group[CONTROL_MAP_GROUP_MAX] = {};
    const s32 n = ExpandAction(Slot, Group);
    List.Clear();
    for (s32 i = 0; i < n; i++)
        List.Append(Group[i]);
}

s32 control_map::GetInputClass(s32 InputId)
{
    // The tests run from the highest range down, so each needs only its lower bound; reordering
    // them would misfile ids. 150 fails the first test and passes the second, making it a mouse
    // axis. There is no upper bound, so ids above 395 also count as keyboard.
    if (InputId >= 158)
        return CONTROL_CLASS_KEYBOARD;
    if (InputId >= 148)
        return CONTROL_CLASS_MOUSE_AXIS;
    if (InputId >= 139)
        return CONTROL_CLASS_MOUSE_BUTTON;
    if (InputId >= 128)
        return CONTROL_CLASS_PAD_AXIS;
    if (InputId >= 91)
        return CONTROL_CLASS_PAD_BUTTON;
    return CONTROL_CLASS_NONE;
}

s32 control_map::GetInputDevice(s32 InputId, s32* pClass)
{
    const s32 Class = GetInputClass(InputId);
    // pClass is left unwritten for an id without a class, so a caller that reads it must set it
    // beforehand.
    if (Class != CONTROL_CLASS_NONE && pClass)
        *pClass = Class;
    switch (Class)
    {
    case CONTROL_CLASS_KEYBOARD: {
        const cmap_key_table& Keys = cmap_Keys();
        for (s32 i = 0; i < Keys.Count; i++)
            if (Keys.Ids[i] == InputId)
                return i;
        return 0; // a keyboard id with no name uses the first key's
    }
    case CONTROL_CLASS_MOUSE_BUTTON: return InputId - 139;
    case CONTROL_CLASS_MOUSE_AXIS: return InputId - 148;
    case CONTROL_CLASS_PAD_BUTTON: return InputId - 91;
    case CONTROL_CLASS_PAD_AXIS: return InputId - 128;
    default: return 0;
    }
}

s32 control_map::GetInputDeviceIndex(s32 InputId)
{
    return GetInputDevice(InputId, nullptr);
}

const char* control_map::GetInputIdKey(s32 InputId)
{
    // The buffer is shared by all calls: a returned key is valid only until the next call that
    // formats one, so copy it to keep it.
    static char s_Key[96];
    const s32 Class = GetInputClass(InputId);
    if (InputId == 0 || Class == CONTROL_CLASS_NONE)
        return "";
    if (Class == CONTROL_CLASS_PAD_AXIS)
    {
        if (InputId == INPUT_PC_STICK_X || InputId == INPUT_PC_STICK_Y)
            return "IDS_INPUT_PC_LEFT_JOYSTICK";
        if (InputId == INPUT_PC_STICK_Z || InputId == INPUT_PC_STICK_RZ)
            return "IDS_INPUT_PC_RIGHT_JOYSTICK";
    }
    const char* pName = nullptr;
    if (Class == CONTROL_CLASS_KEYBOARD)
    {
        const cmap_key_table& Keys = cmap_Keys();
        // An unnamed keyboard id gets index 0 and therefore the first key's name. The count check
        // covers an empty key list, where index 0 would have no name to read.
        const s32 Index = GetInputDeviceIndex(InputId);
        pName = Keys.Count > 0 ? Keys.Names[Index] : nullptr;
    }
    else
        pName = cmap_IdName(InputId);
    if (!pName)
        return "";
    q_sprintf(s_Key, sizeof(s_Key), "IDS_%s", pName);
    return s_Key;
}

qwstring control_map::GetInputIdName(s32 InputId)
{
    const char* pKey = GetInputIdKey(InputId);
    if (!pKey[0])
        return qwstring();
    const qwchar* pText = g_StringMgr.GetString("ui", pKey);
    return pText ? qwstring(pText) : qwstring();
}

qwstring control_map::GetInputName(s32 Slot) const
{
    return GetInputIdName(GetInput(Slot));
}

s32 control_map::GetInput(s32 Slot) const
{
    if (Slot < 0 || Slot >= CONTROL_MAP_SLOTS)
        return 0;
    return m_Slots[Slot];
}

void control_map::SetInput(s32 Slot, s32 InputId)
{
    // The id is stored unchecked. One outside 0 and 91..395 would be saved but replaced by the
    // slot's default on the next load, and one input bound to more than CONTROL_MAP_MAX_SHARED
    // slots would make ReadImage refuse the saved file.
    if (Slot >= 0 && Slot < CONTROL_MAP_SLOTS)
        m_Slots[Slot] = InputId;
}

// pQuery selects which of the table's three digital queries to ask, so they share the dialog check
// and the group walk. IsDialogOnTop may be null in an installed table, but the query entries are
// called without a check.
bool control_map::AnyDigital(s32 Slot, bool (*control_map_devices::*pQuery)(s32)) const
{
    const control_map_devices& D = *s_pDevices;
    if (D.IsDialogOnTop && D.IsDialogOnTop())
        return false;
    s32 Group[CONTROL_MAP_GROUP_MAX] = {};
    const s32 n = ExpandAction(Slot, Group);
    for (s32 i = 0; i < n; i++)
    {
        const s32 Id = m_Slots[Group[i]];
        const s32 Class = GetInputClass(Id);
        // Axis bindings are skipped because they answer through GetValue; a group may mix both
        // kinds, and each query picks out its own.
        if (Id == 0 || Class == CONTROL_CLASS_NONE || Class == CONTROL_CLASS_MOUSE_AXIS ||
            Class == CONTROL_CLASS_PAD_AXIS)
            continue;
        if ((D.*pQuery)(Id))
            return true;
    }
    return false;
}

bool control_map::IsPressed(s32 Slot) const { return AnyDigital(Slot, &control_map_devices::IsPressed); }
bool control_map::WasPressed(s32 Slot) const { return AnyDigital(Slot, &control_map_devices::WasPressed); }
bool control_map::WasReleased(s32 Slot) const { return AnyDigital(Slot, &control_map_devices::WasReleased); }

f32 control_map::GetValue(s32 Slot) const
{
    const control_map_devices& D = *s_pDevices;
    if (D.IsDialogOnTop && D.IsDialogOnTop())
        return 0.0f;
    s32 Group[CONTROL_MAP_GROUP_MAX] = {};
    const s32 n = ExpandAction(Slot, Group);
    f32 Result = 0.0f;
    for (s32 i = 0; i < n; i++)
    {
        const s32 Id = m_Slots[Group[i]];
        const s32 Class = GetInputClass(Id);
        if (Class != CONTROL_CLASS_MOUSE_AXIS && Class != CONTROL_CLASS_PAD_AXIS)
            continue;
        const f32 v = D.GetValue(Id);
        if (v == 0.0f)
            continue;
        // Among values of one sign the larger magnitude wins; between signs
        // the later slot of the group wins.
        if (v > 0.0f && !(Result > v))
            Result = v;
        else if (v < 0.0f && !(Result < v))
            Result = v;
    }
    return Result;
}

void control_map::SetDefaults()
{
    // Written in slot order, the quest-log pair before the inventory pair;
    // the three unset slots keep what they hold.
    static const s32 s_Order[] = {67, 68, 65, 66};
    for (s32 Slot = 0; Slot < CONTROL_MAP_SLOTS; Slot++)
    {
        if (Slot >= 65 && Slot <= 68)
        {
            // All four slots are written when the loop reaches 65, so 66..68 have nothing left to
            // do.
            if (Slot == 65)
                for (s32 s : s_Order)
                    m_Slots[s] = s_Defaults[s];
            continue;
        }
        if (s_Defaults[Slot] >= 0)
            m_Slots[Slot] = s_Defaults[Slot];
    }
}

// Works in two stages: the count and ids are read into a local array and checked, and only then
// are slots written, so a refused file changes no binding. False does not always mean refusal:
// after a corrected count or a replaced id, the usable ids have still been applied.
bool control_map::ReadImage(const u8* pData, s32 Size, const char* pWhere)
{
    qreader R(pData, Size > 0 ? static_cast<size_t>(Size) : 0);
    s32 Count = R.ReadS32();
    if (R.Failed())
    {
        q_DebugMsg("control_map::Load: \"%s\" holds no count; the defaults stay\n", pWhere);
        return false;
    }
    bool bOk = true;
    if (Count < 0)
    {
        q_DebugMsg("control_map::Load: \"%s\" count %d is negative; read as 0\n", pWhere, Count);
        Count = 0;
        bOk = false;
    }
    if (Count > CONTROL_MAP_SLOTS)
    {
        q_DebugMsg("control_map::Load: \"%s\" count %d is above %d; the rest is skipped\n", pWhere, Count,
                   CONTROL_MAP_SLOTS);
        Count = CONTROL_MAP_SLOTS;
        bOk = false;
    }
    // Count must already be non-negative here, since the cast would turn a negative one into a
    // huge size. Only whole ids count: a 14-byte image has 10 bytes after the count, so two ids
    // are read and the last two bytes are ignored.
    if (R.Remaining() / 4 < static_cast<size_t>(Count))
    {
        q_DebugMsg("control_map::Load: \"%s\" ends after %d of %d ids; the other slots keep their bindings\n",
                   pWhere, static_cast<s32>(R.Remaining() / 4), Count);
        Count = static_cast<s32>(R.Remaining() / 4);
        bOk = false;
    }
    s32 Ids[CONTROL_MAP_SLOTS];
    for (s32 i = 0; i < Count; i++)
        Ids[i] = R.ReadS32();
    // The screens swap a taken input into the other command's place, and the
    // defaults share no input among more than three slots: a file that binds
    // more slots than CONTROL_MAP_MAX_SHARED to one input was made by no
    // screen and would leave the player one key for many actions.
    for (s32 i = 0; i < Count; i++)
    {
        // 0 may repeat freely, since many slots are unbound, and unaccepted ids are replaced
        // further down. Five slots bound to 175 give Shared = 5 and refuse the file; four pass.
        if (Ids[i] == 0 || !cmap_IdAccepted(Ids[i]))
            continue;
        s32 Shared = 0;
        for (s32 j = 0; j < Count; j++)
            Shared += Ids[j] == Ids[i] ? 1 : 0;
        if (Shared > CONTROL_MAP_MAX_SHARED)
        {
            q_DebugMsg("control_map::Load: \"%s\" binds %d slots to input %d, more than %d; the file is refused, "
                       "the bindings stay\n",
                       pWhere, Shared, Ids[i], CONTROL_MAP_MAX_SHARED);
            return false;
        }
    }
    s32 BadCount = 0;
    for (s32 i = 0; i < Count; i++)
    {
        if (cmap_IdAccepted(Ids[i]))
            m_Slots[i] = Ids[i];
        else
        {
            m_Slots[i] = controlmap_DefaultInput(i);
            BadCount++;
        }
    }
    if (BadCount)
    {
        q_DebugMsg("control_map::Load: \"%s\" holds %d ids outside 0 and 91..395; those slots keep their defaults\n",
                   pWhere, BadCount);
        bOk = false;
    }
    return bOk;
}

// pOut must have room for CONTROL_MAP_IMAGE_SIZE bytes, 4 + 4 * 83 = 336. Shifting out single
// bytes fixes the file's byte order on any machine: 395 is 0x18B and is written as 8B 01 00 00.
void control_map::BuildImage(u8* pOut) const
{
    auto Put = [&pOut](s32 v) {
        const u32 u = static_cast<u32>(v);
        *pOut++ = static_cast<u8>(u);
        *pOut++ = static_cast<u8>(u >> 8);
        *pOut++ = static_cast<u8>(u >> 16);
        *pOut++ = static_cast<u8>(u >> 24);
    };
    Put(CONTROL_MAP_SLOTS);
    for (s32 i = 0; i < CONTROL_MAP_SLOTS; i++)
        Put(m_Slots[i]);
}

void control_map::Load()
{
    // Must come first: each early return below, and a refused or short file, relies on the
    // defaults already being in place.
    SetDefaults();
    char Path[Q_USER_PATH_SIZE];
    if (!eng_GetSettingsPath(CONTROL_MAP_FILE_NAME, Path, static_cast<s32>(sizeof(Path))))
        return;
    Q_FILE* pFile = q_fopen(Path, "rb");
    if (!pFile)
        return;
    // The file is at most one count and 83 ids; anything longer is not read.
    u8 Image[CONTROL_MAP_IMAGE_SIZE];
    const s32 Size = q_fread(Image, 1, static_cast<s32>(sizeof(Image)), pFile);
    q_fclose(pFile);
    // The result is not needed, because ReadImage logs problems itself and leaves usable bindings
    // either way.
    ReadImage(Image, Size, Path);
}

bool control_map::Save() const
{
    char Path[Q_USER_PATH_SIZE];
    u8 Image[CONTROL_MAP_IMAGE_SIZE];
    BuildImage(Image);
    // The path is tested first, so no write is attempted when the settings folder cannot be
    // resolved.
    if (!eng_GetSettingsPath(CONTROL_MAP_FILE_NAME, Path, static_cast<s32>(sizeof(Path))) ||
        !q_SafeWriteFile(Path, Image, CONTROL_MAP_IMAGE_SIZE))
    {
        q_DebugMsg("WARNING: unable to save control map. Is WembleControls.bin writable?\n");
        return false;
    }
    return true;
}

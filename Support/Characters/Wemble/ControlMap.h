// The control map: 83 binding slots from the game's actions to input ids of
// the platform input table, asked by action group, with its settings file
// "WembleControlSetup3.bin". One global, g_ControlMap; main thread only.
#pragma once

#include "q_array.h"
#include "q_types.h"
#include "q_wstring.h"

constexpr s32 CONTROL_MAP_SLOTS = 83;
// Slots one input may drive in a settings file (the defaults share at most three).
constexpr s32 CONTROL_MAP_MAX_SHARED = 4;
constexpr s32 CONTROL_MAP_GROUP_MAX = 5;
constexpr const char* CONTROL_MAP_FILE_NAME = "WembleControlSetup3.bin";

// Input id classes the map accepts.
enum control_input_class : s32
{
    CONTROL_CLASS_NONE = -1,
    CONTROL_CLASS_KEYBOARD = 0,
    CONTROL_CLASS_MOUSE_BUTTON = 1,
    CONTROL_CLASS_MOUSE_AXIS = 2,
    CONTROL_CLASS_PAD_BUTTON = 3,
    CONTROL_CLASS_PAD_AXIS = 4,
};

// The device queries and the UI gate the map reads; tests install their own.
struct control_map_devices
{
    bool (*IsPressed)(s32 Id);
    bool (*WasPressed)(s32 Id);
    bool (*WasReleased)(s32 Id);
    f32 (*GetValue)(s32 Id);
    bool (*IsDialogOnTop)(); // the game's UI user has input enabled and a dialog open
};

class control_map
{
public:
    bool IsPressed(s32 Slot) const;   // any digital binding of the slot's group held
    bool WasPressed(s32 Slot) const;  // any digital binding of the group went down this frame
    bool WasReleased(s32 Slot) const; // any digital binding of the group went up this frame
    f32 GetValue(s32 Slot) const;     // analog bindings of the group; 0 when none is deflected

    s32 GetInput(s32 Slot) const;          // the slot's input id; 0 outside the map
    void SetInput(s32 Slot, s32 InputId);  // ignored outside the map

    // The slot's group into List (emptied first); Count of the fixed form.
    void ExpandAction(s32 Slot, qarray<s32>& List) const;
    static s32 ExpandAction(s32 Slot, s32* pOut); // pOut: CONTROL_MAP_GROUP_MAX entries

    static s32 GetInputDevice(s32 InputId, s32* pClass); // device index; class written when the id has one
    static s32 GetInputDeviceIndex(s32 InputId);
    static s32 GetInputClass(s32 InputId);               // CONTROL_CLASS_NONE below 91
    // The "ui" string-table key of an input id's name; "" for 0 and ids of no class.
    static const char* GetInputIdKey(s32 InputId);
    qwstring GetInputName(s32 Slot) const;           // UTF-16 name of a slot's input
    static qwstring GetInputIdName(s32 InputId);     // UTF-16 name; empty for 0 and ids of no class

    void SetDefaults();
    void Load();        // the settings file over the defaults
    bool Save() const;  // false (logged) when the file cannot be written
    // Applies a settings-file image over the current slots; false (logged)
    // when the image is short or holds a bad id (read slots still apply).
    bool ReadImage(const u8* pData, s32 Size, const char* pWhere);
    void BuildImage(u8* pOut) const; // 4 + 4 * 83 bytes

private:
    // Whether the device query answers yes for any digital binding of the
    // slot's group; false while a dialog of the game's UI is on top.
    bool AnyDigital(s32 Slot, bool (*control_map_devices::*pQuery)(s32)) const;

    s32 m_Slots[CONTROL_MAP_SLOTS] = {};
};
extern control_map g_ControlMap;

// The UI's answer to "a dialog of the game's user is open and takes input";
// the application installs it once the UI exists (none: never).
void controlmap_SetDialogGate(bool (*pGate)());
typedef bool (*controlmap_gate_fn)();
controlmap_gate_fn controlmap_GetDialogGate();
// The device queries the map uses (the platform input by default).
void controlmap_SetDevices(const control_map_devices* pDevices); // null restores the platform's
const control_map_devices& controlmap_GetDevices();
// The default input id of a slot (0 for the unset slots 34..36).
s32 controlmap_DefaultInput(s32 Slot);
constexpr s32 CONTROL_MAP_IMAGE_SIZE = 4 + 4 * CONTROL_MAP_SLOTS;

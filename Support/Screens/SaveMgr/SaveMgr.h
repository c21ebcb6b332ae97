// save_mgr g_SaveMgr: captures the state of the running level into one bit
// stream (GUID generator, layers, every saved object's saved properties by
// name table and templates, weather, level data) and puts it back; converts
// a capture to and from the block stored in save games. Main thread only.
#pragma once

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_types.h"

class level;

constexpr s32 SAVE_STREAM_BYTES = 10240;
constexpr s32 SAVE_NAME_TABLE_STEP = 1024;
constexpr s32 SAVE_BLOCK_PADDING = 11;
// Name offsets and entry indices are 16-bit in the stored block.
constexpr s32 SAVE_MAX_NAME_BYTES = 0xFFFF;
constexpr s32 SAVE_MAX_ENTRIES = 0xFFFF;
constexpr s32 SAVE_SOURCE_NAME_SIZE = 256; // what the log lines call the capture (a save file's name)

struct save_template
{
    u16 First; // first entry index
    u16 Count;
};

// The template store: templates and two parallel arrays of entries.
class save_template_store
{
public:
    s32 AppendTemplate(const u16* pKinds, const u16* pNames, s32 Count); // new index, -1 when full
    void Clear();
    s32 GetCount() const { return m_Templates.GetCount(); }
    s32 GetEntryCount() const { return m_Kinds.GetCount(); }
    const save_template& Get(s32 i) const { return m_Templates[i]; }
    u16 GetKind(s32 Entry) const { return m_Kinds[Entry]; }
    u16 GetName(s32 Entry) const { return m_Names[Entry]; }

private:
    qarray<save_template> m_Templates;
    qarray<u16> m_Kinds;
    qarray<u16> m_Names;
};

struct save_recreate
{
    u32 GuidLo;
    u32 GuidHi;
    s32 TypeId;
};

// The layer manager sits above this module and gives its part of the state
// through these hooks (installed by the layer manager).
struct save_layer_hooks
{
    void (*Save)(bitstream& BS);    // two flags per layer
    void (*Restore)(bitstream& BS); // reads them, requests the changes and carries them out at once
    s32 (*GetLayerCount)();
};

class save_mgr
{
public:
    save_mgr();
    ~save_mgr();
    save_mgr(const save_mgr&) = delete;
    save_mgr& operator=(const save_mgr&) = delete;

    void Reset();
    void Clear();
    void SaveState();
    // Applies the capture. A capture that does not hold together (counts,
    // indices, stream length) is refused before anything changes: FALSE. A
    // float value that is not a finite number is logged and not applied.
    qbool RestoreState();
    // The save block; size -1 and pointer NULL when it cannot be allocated.
    // The caller frees the block with q_free.
    void WriteBuffer(u8** ppBlock, s32* pSize);
    // Rebuilds the capture from a block of Size bytes. Every count, offset and
    // index is checked; a bad block leaves an empty capture, logs
    // "cannot load" and returns FALSE. pSource names the block in the log
    // lines about its values (the save game's file; null: "the save block").
    qbool ReadBuffer(const u8* pBlock, s32 Size, const char* pSource = nullptr);

    s32 AddPropName(const char* pName); // its offset, -1 when the table is full
    s32 FindPropName(const char* pName) const;
    const char* GetPropName(s32 Offset) const;
    void FreePropNames();
    s32 FindTemplate(const u16* pKinds, const u16* pNames, s32 Count) const;
    void ClearTemplates() { m_SaveTemplates.Clear(); }

    void SetLayerHooks(const save_layer_hooks& Hooks) { m_LayerHooks = Hooks; }
    const save_layer_hooks& GetLayerHooks() const { return m_LayerHooks; }
    void SetLevel(level* pLevel) { m_pLevel = pLevel; } // the running level, or NULL

    // Walks the captured stream as a restore reads it (with Layers layers;
    // -1: the count from the layer hooks), changing nothing: false, logged,
    // when a template index or a read falls outside it; each float value that
    // is not a finite number is logged (the restore does not apply it). The
    // save store checks a save against the level it restores into with it,
    // and the data tools judge save games with it. pObjects, when given,
    // receives the GUID of every object the stream restores, in order.
    bool ValidateStream(s32 Layers = -1, qarray<guid>* pObjects = nullptr);
    // Whether the latest RestoreState refused the capture (nothing changed).
    qbool LastRestoreFailed() const { return m_bLastRestoreFailed; }
    // Called when a restore refuses its capture (the save store tells the player).
    void SetRestoreFailedHook(void (*pHook)()) { m_pRestoreFailed = pHook; }

    // Inspection, for statistics and tests.
    s32 GetPropNameCount() const { return m_NameCount; }
    s32 GetPropNameBytes() const { return m_NameUsed; }
    const save_template_store& GetTemplates() const { return m_SaveTemplates; }
    s32 GetRecreateCount() const { return m_Recreate.GetCount(); }
    const save_recreate& GetRecreate(s32 i) const { return m_Recreate[i]; }
    bitstream& GetStream() { return m_Stream; }
    s32 GetObjectsSaved() const { return m_ObjectsSaved; }
    s32 GetObjectsMissing() const { return m_ObjectsMissing; }
    qbool IsSaving() const { return m_bSaving; }
    qbool IsRestoring() const { return m_bRestoring; }

    save_template_store m_SaveTemplates;

private:
    // A fresh owned stream of Bytes whose log lines call it pSource.
    void StartStream(s32 Bytes, const char* pSource);
    bool ReadValue(s32 Kind, const char* pName, struct prop_query& Q);
    void ReportMissing(s32 TypeId, guid Guid, s32 Template);
    static void WriteValue(class bitstream_packer& Out, s32 Kind, const struct prop_query& Q, s32* pKindBytes);
    void ReadAndApply(class object* pObject, s32 Kind, const char* pName);

    char* m_pNames = nullptr;
    s32 m_NameCapacity = 0;
    s32 m_NameUsed = 0;
    s32 m_NameCount = 0;
    qarray<save_recreate> m_Recreate;
    bitstream m_Stream;
    char m_Source[SAVE_SOURCE_NAME_SIZE] = "the captured state";
    qbool m_bSaving = FALSE;
    qbool m_bRestoring = FALSE;
    qbool m_bLastRestoreFailed = FALSE;
    void (*m_pRestoreFailed)() = nullptr;
    save_layer_hooks m_LayerHooks = {nullptr, nullptr, nullptr};
    level* m_pLevel = nullptr;
    s32 m_ObjectsSaved = 0;
    s32 m_ObjectsMissing = 0;
};

extern save_mgr g_SaveMgr;

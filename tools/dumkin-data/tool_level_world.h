// The game's world for the tool's checks of a level's records: data file
// names in any letter case below the data folder an export lies in
// (Levels/<level>/, with Common/ and the data root beside it), the object
// manager, the spatial database, the resource manager with those roots, the
// behaviour states and the pain table, as a level load has them. One at a
// time; the destructor takes it all down again.
#pragma once

#include <filesystem>

struct tool_level_world_hooks;

class tool_level_world
{
public:
    explicit tool_level_world(const std::filesystem::path& Export);
    ~tool_level_world();
    tool_level_world(const tool_level_world&) = delete;
    tool_level_world& operator=(const tool_level_world&) = delete;

    // The level's folder ("…/Levels/NAME/") and the data root.
    const std::filesystem::path& GetLevelFolder() const { return m_Level; }
    const std::filesystem::path& GetRoot() const { return m_Root; }

private:
    std::filesystem::path m_Level, m_Root;
    tool_level_world_hooks* m_pHooks;
};

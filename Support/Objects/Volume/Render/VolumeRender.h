// The render library's hooks of the volumes (drawing tasks, pain-table entries).
#pragma once

// Installs them; also done during static initialisation when this file is linked.
void volume_InstallRenderHooks();

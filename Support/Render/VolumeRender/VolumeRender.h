// The render library's hook of the volumes (their drawing tasks).
#pragma once

// Installs them; also done during static initialisation when this file is linked.
void volume_InstallRenderHooks();

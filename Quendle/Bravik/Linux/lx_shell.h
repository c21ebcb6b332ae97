// Opening a web address in the user's browser: the desktop's own opener
// ("xdg-open") started directly, never through a shell. Main thread only.
#pragma once

// Starts the opener on the address and returns at once (its output goes
// nowhere; the child is reaped in the background). False when it could not
// be started; the caller ignores the result of the page itself.
bool lx_OpenAddress(const char* pAddress);

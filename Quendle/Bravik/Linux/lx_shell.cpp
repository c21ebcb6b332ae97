// The browser opener: posix_spawnp of "xdg-open" with the address as its one
// argument (no shell, so nothing in the address is ever run as a command),
// its three streams on /dev/null, and a detached thread that waits for the
// child so no zombie is left behind.
#include "Quendle/Bravik/Linux/lx_shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "q_debug.h"

extern char** environ;

bool lx_OpenAddress(const char* pAddress)
{
    if (pAddress == nullptr || pAddress[0] == 0)
        return false;
    posix_spawn_file_actions_t Actions;
    if (posix_spawn_file_actions_init(&Actions) != 0)
        return false;
    for (int Fd = 0; Fd < 3; Fd++)
        posix_spawn_file_actions_addopen(&Actions, Fd, "/dev/null", Fd == 0 ? O_RDONLY : O_WRONLY, 0);
    char Program[] = "xdg-open";
    char* Argv[] = {Program, const_cast<char*>(pAddress), nullptr};
    pid_t Child = 0;
    const int Error = posix_spawnp(&Child, Program, &Actions, nullptr, Argv, environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Error != 0)
    {
        q_DebugMsg("lx_OpenAddress: xdg-open could not be started: %s\n", strerror(Error));
        return false;
    }
    try
    {
        std::thread([Child]() {
            int Status = 0;
            while (waitpid(Child, &Status, 0) < 0 && errno == EINTR)
            {
            }
        }).detach();
    }
    catch (...)
    {
        // No thread for the wait: reap it here rather than leave it behind.
        int Status = 0;
        waitpid(Child, &Status, 0);
    }
    return true;
}

// Data file names in any letter case, as the game's file device finds them,
// for the tools and the tests that run the game's readers outside the game:
// while a tool_any_case_files lives, a file opened for reading is found by
// io_ResolvePath (each folder and the file name matched without regard to
// case; absolute names only below a folder io_AllowRoot allowed), and the
// open hook installed before takes the name found. One at a time; main
// thread.
#pragma once

#include "q_file.h"

class tool_any_case_files
{
public:
    tool_any_case_files();
    ~tool_any_case_files(); // the hooks installed before come back
    tool_any_case_files(const tool_any_case_files&) = delete;
    tool_any_case_files& operator=(const tool_any_case_files&) = delete;

private:
    q_fopen_fn m_Open;
    q_fclose_fn m_Close;
    q_fread_fn m_Read;
    q_fwrite_fn m_Write;
    q_fseek_fn m_Seek;
    q_ftell_fn m_Tell;
    q_fflush_fn m_Flush;
    q_feof_fn m_Eof;
    q_flength_fn m_Length;
};

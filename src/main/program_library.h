#pragma once

// The program proper is a shared library beside the program's first stage, which loads it
// once the session-end signals are held (see main.cpp).

namespace kivora {

inline constexpr const char* kProgramLibrary = "kivora-program.so";
inline constexpr const char* kProgramEntry = "kivora_program_main";
using ProgramEntry = int(int argc, char** argv);

}  // namespace kivora

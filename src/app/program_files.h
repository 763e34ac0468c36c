// The files installed with the program: the window program (crosswell-window) and the pictures
// module (crosswell-pictures.so) of the headless one. They are found beside the running
// program, or in lib/crosswell/ beside its folder (an installation under a prefix).
#pragma once

#include <string>

namespace cw {

inline constexpr const char* kWindowProgram = "crosswell-window";
inline constexpr const char* kPicturesModule = "crosswell-pictures.so";

// The path of the installed file `name`, or empty when it is in neither place.
std::string ProgramFile(const std::string& name);

// Hands the process over to the window program with the same arguments (execv). Returns only
// on failure, with the exit status to end with after the message on standard error.
int RunWindowProgram(char** argv);

}  // namespace cw

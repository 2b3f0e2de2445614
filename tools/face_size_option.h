// --face-size N of the commands that turn a latitude-longitude picture into a
// cube cross. Held by tests/tools/command_environment_test.cpp.
#pragma once

#include <string>

#include "tools/cli_options.h"

inline constexpr OptionSpec kFaceSizeOption = {
    "face-size", "N",
    "faces of N x N texels, 1 to 8192, when the picture is a latitude-longitude\n"
    "               panorama (default: a quarter of its width, at most 2048)"};

// The value of --face-size, 0 when it is absent; false with `error` set.
bool ParseFaceSize(const ParsedArgs& args, int& faceSize, std::string& error);

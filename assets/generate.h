// Everything the generator writes, in one call.
#pragma once
#include <string>

bool GenerateAll(const std::string& gameDir);

// Writing finished pictures: PNG through libpng, JPEG through libjpeg.
#pragma once
#include "assets/canvas.h"
#include <string>

enum class Alpha { Keep, Opaque };

// Masked pictures (loaded with the black mask) must never hold an opaque pure
// black pixel: those are nudged to the darkest grey. Fully transparent pixels
// are written as transparent black, which both loaders read as empty.
bool WritePng(const std::string& path, const Canvas& c, Alpha alpha = Alpha::Keep, bool masked = false);
bool WriteJpeg(const std::string& path, const Canvas& c, int quality = 88);

// Creates the folder of a file path if needed.
void MakeParentDirs(const std::string& path);

// Every writer reports a file it could not write to standard error and
// counts it here.
void ReportWriteFailure(const std::string& path);
int WriteFailures();

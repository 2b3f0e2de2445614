// Allocation of a picture a reader is about to fill. A file's declared size is
// not a measure of what it holds (a few bytes of stacked repeat markers code
// millions of pixels), so the readers bound the allocation itself instead:
// nothing larger than half the machine's physical memory, or than another
// ceiling a caller sets (the fuzz targets set a lower one). Held by tests/image/picture_allocation_test.cpp.
#pragma once

#include <cstddef>
#include <string>

class FloatImage;

// The ceiling in bytes of one picture's pixels; 0 restores the default.
void SetPictureAllocationLimit(std::size_t bytes);
std::size_t PictureAllocationLimit();

// Allocates width x height pixels; false with "the picture needs N MB, more
// than can be allocated" (image empty) when over the ceiling or out of memory.
bool AllocatePicture(FloatImage& image, int width, int height, std::string& error);

// "the picture needs N MB, more than can be allocated", N rounded up.
std::string OutOfMemoryReason(std::size_t bytes);

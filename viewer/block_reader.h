// Bounded reads of the shared block, one field at a time. The publisher may change the block
// between two reads; each call reads its field once.
#pragma once

#include <string>

#include "info_block.h"

// text[index] up to its first NUL, and never past its 255 bytes; bytes taken as they are.
std::string ReadBlockText(const InfoBlock* block, int index);
// value[index] as a signed 32-bit integer in decimal ("%i"), taken in one aligned 32-bit read;
// `block` is a mapped view, so it starts on a page.
std::string ReadBlockNumber(const InfoBlock* block, int index);
// Whether all 1056 bytes from `block` are committed, readable memory (a view of a block made
// smaller, or of reserved pages, is not).
bool IsBlockReadable(const void* block);
